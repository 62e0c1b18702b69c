// Point entities that act on players: the weapon strip and the speed
// modifier find their player (the activator, else the single-player host
// outside deathmatch, else nobody), and a speed of another type is 0; the
// pickers.
#include <gtest/gtest.h>

#include "server/core/io/entityoutput.h"
#include "server/core/level/entitylist.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/player/playerpointentities.h"
#include "engine/icollideable.h"
#include "recordingtempents.h"
#include "testworld.h"
#include "weapontest.h"

namespace
{
const char *const kModel = "models/weapons/w_zpe.mdl";

class PlayerPointEntityTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		m_Models.Add(kModel, testmodels::WeaponViewModel());
		TestAmmoType("zw_rounds", 100, 8);
		TestWeaponScript("weapon_zpe", kModel, kModel, 10, 10, "zw_rounds");
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->m_fFlags |= FL_NOTARGET;
		m_pPlayer->MakeViewModel(0);
	}
	void Arm()
	{
		CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>("weapon_zpe");
		weapon->SpawnEntity();
		weapon->DefaultTouch(m_pPlayer);
		m_pPlayer->PutOnSuit();
	}
	static inputdata_t Input(CBaseEntity *activator)
	{
		inputdata_t data{};
		data.pActivator = activator;
		return data;
	}
	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(PlayerPointEntityTest, StripFromANonPlayerTakesTheHostsWeaponsOnlyOutsideDeathmatch)
{
	CStripWeapons *strip = Make<CStripWeapons>("player_weaponstrip");
	CBaseEntity *trigger = Make("info_target", "trigger");
	for (const bool deathmatch : {true, false})
	{
		Arm();
		ASSERT_NE(m_pPlayer->ActiveWeapon(), nullptr);
		m_Rules.m_bMultiplayer = deathmatch;
		inputdata_t data = Input(trigger);
		strip->InputStripWeapons(data);
		EXPECT_EQ(m_pPlayer->ActiveWeapon() == nullptr, !deathmatch) << deathmatch;
		EXPECT_TRUE(m_pPlayer->IsSuitEquipped());
	}
	// The player as activator, with the suit.
	Arm();
	inputdata_t data = Input(m_pPlayer);
	strip->InputStripWeaponsAndSuit(data);
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), nullptr);
	EXPECT_FALSE(m_pPlayer->IsSuitEquipped());
	m_Rules.m_bMultiplayer = false;
}

TEST_F(PlayerPointEntityTest, ModifySpeedTakesAFloatAndMakesAnyOtherValueZero)
{
	CMovementSpeedMod *speed = Make<CMovementSpeedMod>("player_speedmod");
	inputdata_t data = Input(m_pPlayer);
	data.value.AssignFloat(0.5f);
	speed->InputSpeedMod(data);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLaggedMovementValue, 0.5f);
	data.value.AssignString(MakePooledString("fast"));
	speed->InputSpeedMod(data);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flLaggedMovementValue, 0.0f);
}

TEST_F(PlayerPointEntityTest, LoadSavedFreezesTheHostThenReloadsOutsideDeathmatchOnly)
{
	for (const bool deathmatch : {false, true})
	{
		m_Rules.m_bMultiplayer = deathmatch;
		m_pPlayer->pl.deadflag = false;
		m_pPlayer->m_fFlags &= ~0x8020;
		CRevertSaved *revert = CreateRevertSaved(Vector(0, 0, 0), 1.0f, 2.0f, 3.0f);
		ASSERT_NE(revert, nullptr);
		m_Context.Track(revert);
		EXPECT_FLOAT_EQ(revert->m_loadTime, 3.0f);
		inputdata_t data = Input(nullptr);
		revert->InputReload(data);
		EXPECT_TRUE(m_pPlayer->pl.deadflag);
		EXPECT_EQ(m_pPlayer->m_fFlags & 0x8020, 0x8020);
		EXPECT_NEAR(revert->NextThinkTimeOrNever(), Now() + 3.0f, 0.015f) << "on a tick";
		const size_t before = m_Engine.ServerCommands().size();
		revert->LoadThink();
		const bool reloaded = m_Engine.ServerCommands().size() == before + 1 &&
			m_Engine.ServerCommands().back() == "reload\n";
		EXPECT_EQ(reloaded, !deathmatch) << deathmatch;
	}
	m_Rules.m_bMultiplayer = false;
}

TEST_F(PlayerPointEntityTest, TheNodeAndLinkPickersFindNoneWithoutANodeGraph)
{
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer), nullptr);
	EXPECT_EQ(FindAINodeUnderAim(m_pPlayer, 2), nullptr);
	EXPECT_EQ(FindAILinkUnderAim(m_pPlayer), nullptr);
	EXPECT_EQ(g_EntityListServices.m_pfnFindEntityUnderAim, &FindEntityUnderAim) << "the entity list's picker";
}
} // namespace

namespace
{
// A wall 100 units east of a player at the origin.
class SprayCanTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(0);
		Make("worldspawn")->CollisionProp()->SetSolidKind(SOLID_BSP);
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		m_pPlayer->AssignLocalAngles(QAngle(0, 0, 0));
		m_pPlayer->pl.v_angle = QAngle(0, 0, 0);
	}
	CTestWorld m_World{"box 100 -256 -64 132 256 256\n"};
	CRecordingTempEnts m_TempEnts;
	CBasePlayer *m_pPlayer = nullptr;
};

TEST_F(SprayCanTest, ASprayCanStartedForAPlayerSpraysItsDecalOnTheWallAheadThenGoes)
{
	CSprayCan *can = Make<CSprayCan>("spraycan");
	EXPECT_NE(can->GetCapabilityFlags() & FCAP_DONT_SAVE, 0) << "never saved";
	can->StartFor(m_pPlayer);
	EXPECT_EQ(can->CurrentAbsOrigin(), m_pPlayer->GetWorldCentre() + Vector(0, 0, 32));
	can->SprayThink();
	ASSERT_EQ(m_TempEnts.m_PlayerDecals.size(), 1u);
	EXPECT_EQ(m_TempEnts.m_PlayerDecals[0].first, m_pPlayer->EntityIndex());
	EXPECT_TRUE(can->IsMarkedForDeletion());
}
} // namespace
