// A fixture for guns that fire through FX_FireBullets: the named guns'
// scripts and view and world models from the game's own content, a game
// player on the ground holding one gun at a time with reserve rounds, and a
// command seed of 0x1234.
#pragma once

#include <string>
#include <vector>

#include "memoryfilesystem.h"
#include "server/core/level/mapentities.h"
#include "tier1/appsystems.h"
#include "game_shared/entity/bullets.h"
#include "server/game/zyrplayer.h"
#include "game_shared/player/zyrweaponbase.h"
#include "testpaths.h"
#include "weapontest.h"

// A game player that records the volleys the weapon base fires for it
// instead of tracing them.
class CVolleyRecordingPlayer : public CZYRPlayer
{
public:
	void FireBulletVolley(const BulletVolleyInfo &info) override { m_Volleys.push_back(info.m_iShots); }
	std::vector<int> m_Volleys;
};

class ZyrGunTest : public WeaponTestBase
{
protected:
	// The guns by alias ("mx" for "weapon_mx").
	template <class Aliases>
	void LoadGuns(const Aliases &aliases)
	{
		m_Engine.Globals().m_nMaxClients = 4;
		const std::string source = std::string(ZYR_SOURCE_DIR) + "/game/";
		for (const char *alias : aliases)
		{
			const std::string name = std::string("weapon_") + alias;
			ASSERT_TRUE(m_Files.AddFileFromDisk("scripts/" + name + ".txt", source + "scripts/" + name + ".txt"));
			for (const char *kind : {"v_", "w_"})
			{
				MdlModel model;
				std::string error;
				const std::string path = std::string("models/weapons/") + kind + alias;
				ASSERT_TRUE(testmodels::ModelFromTextFile(source + path + ".tmdl", model, error)) << error;
				ASSERT_NE(m_Models.Add((path + ".mdl").c_str(), model, &error), 0) << error;
			}
		}
		if (!m_bFilesSwapped)
			m_pSavedFiles = g_pFullFileSystem;
		m_bFilesSwapped = true;
		g_pFullFileSystem = &m_Files;
		CBaseEntity::SetPredictionSeed(0x1234);
	}
	void TearDown() override
	{
		CBaseEntity::SetPredictionSeed(-1);
		if (m_bFilesSwapped)
			g_pFullFileSystem = m_pSavedFiles;
		WeaponTestBase::TearDown();
	}
	void Advance(float seconds) { SetTime(Now() + seconds); }

	// A live game player on the ground at (0, 0, 64) with its view model.
	CVolleyRecordingPlayer *MakePlayer()
	{
		m_Context.ReserveEdict(1);
		CVolleyRecordingPlayer *player = Make<CVolleyRecordingPlayer>("player");
		player->m_fFlags |= FL_NOTARGET | FL_ONGROUND;
		player->m_iLives = 1;
		player->m_lifeState = ZYR_LIFE_ALIVE;
		player->SetAbsoluteOrigin(Vector(0, 0, 64));
		player->MakeViewModel(0);
		return player;
	}
	// A gun made by its classname; none when the class is unknown or not a
	// Gun.
	template <class Gun>
	Gun *MakeGun(const char *classname)
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			return nullptr;
		m_Context.Track(entity);
		return dynamic_cast<Gun *>(entity);
	}
	// The player holding only a fresh gun of that classname, with reserve
	// rounds, the deploy over.
	template <class Gun>
	Gun *Armed(const char *classname, int reserve = 60)
	{
		if (!m_pPlayer)
			m_pPlayer = MakePlayer();
		m_pPlayer->RemoveAllWeapons();
		Gun *gun = MakeGun<Gun>(classname);
		EXPECT_NE(gun, nullptr) << classname;
		if (!gun)
			return nullptr;
		gun->SpawnEntity();
		gun->DefaultTouch(m_pPlayer);
		EXPECT_EQ(m_pPlayer->ActiveWeapon(), gun) << classname;
		m_pPlayer->AddAmmo(reserve, gun->GetPrimaryAmmoType(), true);
		Advance(2.0f);
		return gun;
	}
	// One command's buttons and the weapon steps after its movement.
	void Command(int buttons) { WeaponTestBase::Command(m_pPlayer, buttons); }

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	bool m_bFilesSwapped = false;
	CVolleyRecordingPlayer *m_pPlayer = nullptr;
};
