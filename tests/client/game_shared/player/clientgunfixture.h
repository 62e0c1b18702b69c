// A client gun test: the local game player (on the ground) with the fake
// engine client, and guns it holds with a script of a 30-round clip and a
// 0.1 s cycle. The weapon script table is emptied before and after.
//
//   class ClientMyGunTest : public ClientGunTest {};
//   C_WeaponKyla *kyla = Held<C_WeaponKyla>("weapon_kyla");
#pragma once

#include "../../animation/animationfixture.h"
#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/game/zyrviewmodel.h"
#include "client/input/prediction.h"
#include "fakeengineclient.h"

class ClientGunTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		ResetWeaponInfoTable();
		m_pSavedEngine = engine;
		engine = &m_Engine;
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		m_pPlayer->m_fFlags |= FL_ONGROUND;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		if (prediction)
		{
			prediction->SetPredicting(false);
			prediction->SetFirstPredictionOfCommand(true);
		}
		C_BaseEntity::SetPredictionSeed(-1);
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		engine = m_pSavedEngine;
		ClientAnimationTest::TearDown();
		ResetWeaponInfoTable();
	}
	// A gun held by the player with a full clip of 30 and a cycle time.
	template <class Gun>
	Gun *Held(const char *classname)
	{
		Gun *gun = Make<Gun>("models/weapons/v_mpn.mdl");
		gun->m_hWeaponScript = AcquireWeaponInfoSlot(classname);
		FileWeaponInfo_t *script = WeaponInfoFromHandle(gun->m_hWeaponScript);
		script->iMaxClip1 = 30;
		script->iMaxClip2 = -1;
		static_cast<CZYRWeaponInfo *>(script)->m_flCycleTime = 0.1f;
		gun->m_hOwner = m_pPlayer->GetRefEHandle();
		gun->m_iClip1 = 30;
		gun->m_iState = WEAPON_IS_ACTIVE;
		m_pPlayer->m_hActiveWeapon = gun;
		return gun;
	}
	// The game's view model as the player's first, with its first-person
	// muzzle flash made.
	C_ZyrViewModel *GameViewModel()
	{
		C_ZyrViewModel *viewModel = Make<C_ZyrViewModel>("models/weapons/v_mpn.mdl");
		m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
		viewModel->m_hOwner = m_pPlayer->GetRefEHandle();
		viewModel->UpdateFrameEffects();
		return viewModel;
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine = nullptr;
	C_ZYRPlayer *m_pPlayer = nullptr;
};
