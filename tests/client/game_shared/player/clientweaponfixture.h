// A fixture for the client's builds of the game's weapons: a local game
// player on the ground at the clock's 10 s, holding one weapon at a time on
// its own view model (from the game's content) with a script of the
// weapon's classname, a clip and reserve rounds of ammunition type 1.
//   C_WeaponShotgun *gun = Held<C_WeaponShotgun>("weapon_supa7", "v_supa7", 7, 7, 20);
#pragma once

#include <string>

#include "../../animation/animationfixture.h"
#include "client/game/zyrplayer.h"
#include "client/player/basecombatweapon.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/player/weaponinfo.h"

class GameWeaponClientTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		// The view models' activity names resolve against a fresh registry.
		FreeActivityRegistry();
		RegisterSharedActivities();
		ResetWeaponInfoTable();
		m_pPlayer = Make<C_ZYRPlayer>("models/player.mdl");
		m_pPlayer->m_fFlags |= FL_ONGROUND;
		C_BaseEntity::SetLocalPlayerEntity(m_pPlayer);
	}
	void TearDown() override
	{
		C_BaseEntity::SetLocalPlayerEntity(nullptr);
		FreeActivityRegistry();
		ClientAnimationTest::TearDown();
		ResetWeaponInfoTable();
	}
	// The weapon of the class on "models/weapons/<model>.mdl", active in the
	// player's hand, with the clip size and clip given and the reserve.
	template <class Weapon>
	Weapon *Held(const char *classname, const char *model, int clipSize, int clip, int reserve)
	{
		Weapon *weapon = Make<Weapon>(("models/weapons/" + std::string(model) + ".mdl").c_str());
		weapon->m_hWeaponScript = AcquireWeaponInfoSlot(classname);
		FileWeaponInfo_t *script = WeaponInfoFromHandle(weapon->m_hWeaponScript);
		script->iMaxClip1 = clipSize;
		script->iMaxClip2 = -1;
		weapon->m_hOwner = m_pPlayer->GetRefEHandle();
		weapon->m_iClip1 = clip;
		weapon->m_iPrimaryAmmoType = kAmmoType;
		weapon->m_iState = WEAPON_IS_ACTIVE;
		m_pPlayer->m_hActiveWeapon = weapon;
		m_pPlayer->SetAmmoCount(reserve, kAmmoType);
		return weapon;
	}
	void Advance(float seconds) { gpGlobals->m_flCurTime += seconds; }
	// Runs the idle step every 0.05 s until the weapon's idle time has
	// passed once and the step ran.
	template <class Weapon>
	void IdleOnce(Weapon *weapon)
	{
		while (weapon->m_flTimeWeaponIdle > Now())
			Advance(0.05f);
		Advance(0.01f);
		weapon->IdleUpdate();
	}

	static constexpr int kAmmoType = 1;
	C_ZYRPlayer *m_pPlayer = nullptr;
};
