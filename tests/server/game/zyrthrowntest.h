// A fixture for the game's grenades, knife and detpack: their weapon
// scripts and models read from game/ as the host would, a floor, and a game
// player on it with a view model, so the weapons play their real sequences.
//
//   class KnifeTest : public ZyrThrownWeaponTest {};
//   TEST_F(KnifeTest, Swings) { CWeaponKnife *knife = Hold<CWeaponKnife>("weapon_knife"); ... }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "memoryfilesystem.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/game/zyrplayer.h"
#include "testpaths.h"
#include "testworld.h"
#include "tier1/appsystems.h"
#include "weapontest.h"

class ZyrThrownWeaponTest : public WeaponTestBase
{
protected:
	ZyrThrownWeaponTest() : m_Floor("box -2048 -2048 -64 2048 2048 0\n") {}

	void SetUp() override
	{
		ASSERT_EQ(m_Floor.Problems(), 0);
		m_Context.ReserveEdict(0);
		CBaseEntity *world = m_Context.Make("worldspawn");
		world->CollisionProp()->SetSolidKind(SOLID_BSP);
		WeaponTestBase::SetUp();
		// Entities enter the traces' partition as they move.
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		ASSERT_TRUE(g_DirtySpatialPartitionEntityList.InitSystem());
		m_Engine.Globals().m_nMaxClients = 4;
		m_Engine.Globals().m_flFrameTime = 0.015f;
		const std::string source = std::string(ZYR_SOURCE_DIR) + "/game/";
		for (const char *name : {"weapon_grenade", "weapon_smokegrenade", "weapon_knife", "weapon_remotedet"})
			ASSERT_TRUE(m_Files.AddFileFromDisk(std::string("scripts/") + name + ".txt",
				source + "scripts/" + name + ".txt"));
		// The thrown and placed charges live under "Weapons", as the game
		// names them.
		for (const char *model : {"weapons/v_grenade", "weapons/w_grenade", "weapons/v_smokegrenade",
				 "weapons/w_smokegrenade", "Weapons/w_frag_thrown", "Weapons/w_smokenade_thrown", "weapons/v_knife",
				 "weapons/w_knife", "weapons/v_remotedet", "Weapons/w_detpack", "Weapons/w_detremote"})
		{
			MdlModel mdl;
			std::string error;
			const std::string path = std::string("models/") + model;
			ASSERT_TRUE(testmodels::ModelFromTextFile(source + path + ".tmdl", mdl, error)) << error;
			ASSERT_NE(m_Models.Add((path + ".mdl").c_str(), mdl, &error), 0) << error;
		}
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override
	{
		g_pFullFileSystem = m_pSavedFiles;
		WeaponTestBase::TearDown();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	void Advance(float seconds) { SetTime(Now() + seconds); }

	// A living game player standing at the point, with a view model.
	CZYRPlayer *MakePlayer(int slot, const Vector &origin)
	{
		m_Context.ReserveEdict(slot);
		CZYRPlayer *player = Make<CZYRPlayer>("player");
		player->m_fFlags |= FL_NOTARGET | FL_ONGROUND;
		player->m_iLives = 1;
		player->m_lifeState = ZYR_LIFE_ALIVE;
		player->m_iHealth = 100;
		player->StoreTakeDamageMode(2);
		player->SetAbsoluteOrigin(origin);
		player->AssignViewOffset(Vector(0, 0, 64));
		player->MakeViewModel(0);
		return player;
	}
	// The player holding a fresh weapon of that classname, its deploy over.
	template <class Weapon>
	Weapon *Hold(CZYRPlayer *player, const char *classname)
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			return nullptr;
		m_Context.Track(entity);
		Weapon *weapon = dynamic_cast<Weapon *>(entity);
		if (!weapon)
			return nullptr;
		weapon->SpawnEntity();
		weapon->DefaultTouch(player);
		EXPECT_EQ(player->ActiveWeapon(), weapon) << classname;
		Advance(2.0f);
		return weapon;
	}
	// One command with the buttons and the view angles, then the weapon
	// steps.
	void Step(CZYRPlayer *player, int buttons, const QAngle &view = QAngle(0, 0, 0))
	{
		player->pl.v_angle = view;
		Command(player, buttons);
	}

	// The live entities of the class.
	int Count(const char *classname)
	{
		int count = 0;
		for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, classname); entity;
			 entity = gEntList.FindEntityOfClass(entity, classname))
		{
			if (!entity->IsMarkedForDeletion())
				++count;
		}
		return count;
	}
	const CFakeEngine::TempEntitySent *Explosion()
	{
		for (const CFakeEngine::TempEntitySent &sent : m_Engine.TempEntities())
		{
			if (sent.table == "DT_TEExplosion")
				return &sent;
		}
		return nullptr;
	}

	CTestWorld m_Floor;
	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};
