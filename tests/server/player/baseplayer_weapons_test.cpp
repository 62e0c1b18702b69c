// The player's response criteria, its auto-aim switch and the movement
// constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entitytest.h"
#include "server/core/entity/responsecriteria.h"
#include "server/core/level/entitylistsystems.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier1/matrix3x4.h"

namespace
{
class PlayerItemsTest : public EntityTest<>
{
protected:
	CBasePlayer *Player()
	{
		m_Context.ReserveEdict(1);
		return Make<CBasePlayer>("player");
	}
	static std::string Value(const AI_ResponseCriteria &criteria, const char *name)
	{
		const int index = criteria.FindCriterion(name);
		return index < 0 ? "<absent>" : criteria.GetValue(index);
	}
};

TEST_F(PlayerItemsTest, ResponseCriteriaDescribeThePlayer)
{
	CBasePlayer *player = Player();
	player->m_iHealth = 40;
	player->m_iMaxHealth = 120;
	player->SetAbsoluteVelocity(Vector(3, 4, 0));
	AI_ResponseCriteria criteria;
	player->AddPlayerCriteria(criteria);
	EXPECT_EQ(Value(criteria, "playerhealth"), "40");
	EXPECT_EQ(Value(criteria, "playerhealthfrac"), "0.333");
	EXPECT_EQ(Value(criteria, "playerweapon"), "none");
	EXPECT_EQ(Value(criteria, "playerspeed"), "5.000");
	EXPECT_NE(Value(criteria, "playeractivity"), "<absent>");

	// No maximum health: the fraction is 0, not a division by zero.
	player->m_iMaxHealth = 0;
	AI_ResponseCriteria again;
	player->AddPlayerCriteria(again);
	EXPECT_EQ(Value(again, "playerhealthfrac"), "0.000");
}

// No auto-aim when more than one client may connect; in single player all
// but skill 3.
TEST_F(PlayerItemsTest, AutoAimOnlyForASinglePlayer)
{
	CBasePlayer *player = Player();
	CTestGameRules rules;
	for (int maxClients : {2, 32})
	{
		m_Engine.Globals().m_nMaxClients = maxClients;
		EXPECT_FALSE(player->UsesAutoAim()) << maxClients;
	}
	m_Engine.Globals().m_nMaxClients = 1;
	const int saved = rules.CurrentSkillLevel();
	for (int skill : {1, 2, 3})
	{
		rules.ChangeSkillLevel(skill);
		EXPECT_EQ(player->UsesAutoAim(), skill != 3) << skill;
	}
	rules.ChangeSkillLevel(saved);
}

TEST_F(PlayerItemsTest, ClearingTheConstraintKeepsWidthAndSpeedFactor)
{
	CBasePlayer *player = Player();
	player->SetMovementConstraint(player, Vector(1, 2, 3), 100.0f, 8.0f, 0.5f);
	EXPECT_EQ(player->m_hConstraintEntity.Get(), player);
	player->ClearMovementConstraint();
	EXPECT_EQ(player->m_hConstraintEntity.Get(), nullptr);
	EXPECT_EQ(player->m_flConstraintRadius, 0.0f);
	EXPECT_EQ(player->m_vecConstraintCenter, Vector(0, 0, 0));
	EXPECT_EQ(player->m_flConstraintWidth, 8.0f);
	EXPECT_EQ(player->m_flConstraintSpeedFactor, 0.5f);
}
} // namespace

namespace
{
// Auto-aim over a small world: a wall at x = 300 .. 310 to the left of the
// view line (y 100 .. 300).
class AutoAimTest : public PlayerItemsTest
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(m_World.Problems(), 0);
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(0);
		m_Context.Make("worldspawn")->CollisionProp()->SetSolidKind(SOLID_BSP);
		m_pPlayer = Player();
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 100.0f));
		m_pPlayer->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
		// The list is the library's: no target another test left behind.
		AimTargetList_Rebuild();
	}

	void TearDown() override
	{
		PlayerItemsTest::TearDown();
		AimTargetList_Rebuild();
	}

	// A small non-solid aim target whose centre lies at the offset from the
	// player's eye.
	CBaseEntity *Target(const Vector &offset)
	{
		CBaseEntity *target = Make("aim_probe");
		target->SetCollisionBounds(Vector(-4.0f, -4.0f, -4.0f), Vector(4.0f, 4.0f, 4.0f));
		target->SetAbsoluteOrigin(m_pPlayer->GetEyePoint() + offset);
		target->AddEntityFlags(0x10000);
		return target;
	}

	CTestWorld m_World{"box -2048 -2048 -64 2048 2048 0\nbox 300 100 0 310 300 400\n"};
	CTestGameRules m_Rules;
	CBasePlayer *m_pPlayer = nullptr;
};
} // namespace

TEST_F(AutoAimTest, TheViewTurnsTowardsTheBestTargetInReachWithinItsLimits)
{
	struct Case
	{
		const char *name;
		Vector offset;
		float scale, maxDistance;
		int maxClients;
		float yaw;       // the stored deflection's yaw; 0: none
	} cases[] = {
		{"in reach", Vector(500.0f, 10.0f, 0.0f), 1.0f, 2160.0f, 1, 0.9f * 1.1457628f},
		{"too far", Vector(500.0f, 10.0f, 0.0f), 1.0f, 400.0f, 1, 0.0f},
		{"outside its radius", Vector(500.0f, 30.0f, 0.0f), 1.0f, 2160.0f, 1, 0.0f},
		{"behind the wall", Vector(500.0f, 250.0f, 0.0f), 20.0f, 2160.0f, 1, 0.0f},
		{"behind the player", Vector(-500.0f, 10.0f, 0.0f), 1.0f, 2160.0f, 1, 0.0f},
		{"held to 12 degrees of yaw", Vector(100.0f, 60.0f, 0.0f), 10.0f, 2160.0f, 1, 0.9f * 12.0f},
		{"more than one client", Vector(500.0f, 10.0f, 0.0f), 1.0f, 2160.0f, 2, 0.0f},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		m_Engine.Globals().m_nMaxClients = c.maxClients;
		CBaseEntity *target = Target(c.offset);
		AutoAimRecord record;
		record.m_flScale = c.scale;
		record.m_flMaxDistance = c.maxDistance;
		m_pPlayer->ComputeAutoAim(record);
		EXPECT_NEAR(m_pPlayer->m_vecAutoAim.y, c.yaw, 1e-3f);
		EXPECT_EQ(m_pPlayer->m_vecAutoAim.x, 0.0f);
		const bool found = c.yaw != 0.0f;
		EXPECT_EQ(record.m_bOnTarget, found);
		EXPECT_EQ(record.m_iEntityIndex, found ? target->EntityIndex() : -1);
		Vector expected;
		AnglesToForward(QAngle(0.0f, c.yaw, 0.0f), expected);
		EXPECT_NEAR(record.m_vecDirection.y, expected.y, 1e-4f);
		// Out of the aim-target list for the next case.
		target->RemoveEntityFlags(0x10000);
		m_pPlayer->ResetAutoAim();
	}
}

TEST_F(AutoAimTest, ResettingADeflectedAimCentresTheCrosshair)
{
	Target(Vector(500.0f, 10.0f, 0.0f));
	EXPECT_NEAR(m_pPlayer->AutoAimDirectionWithRange(1.0f, 2160.0f).y, std::sin(1.031186f * 3.14159265f / 180.0f), 1e-4f);
	EXPECT_TRUE(m_pPlayer->m_fOnTarget);
	m_Engine.m_Crosshairs.clear();
	m_pPlayer->ResetAutoAim();
	EXPECT_FALSE(m_pPlayer->m_fOnTarget);
	ASSERT_EQ(m_Engine.m_Crosshairs.count(m_pPlayer->EntityIndex()), 1u);
	EXPECT_EQ(m_Engine.m_Crosshairs[m_pPlayer->EntityIndex()].y, 0.0f);
	// Nothing deflected: nothing to reset.
	m_Engine.m_Crosshairs.clear();
	m_pPlayer->ResetAutoAim();
	EXPECT_TRUE(m_Engine.m_Crosshairs.empty());
}

// Eyes under water aim only at targets in the water; eyes above it only at
// targets whose eyes are above it.
TEST_F(AutoAimTest, OnlyTargetsOnThePlayersSideOfTheWaterSurface)
{
	struct Case
	{
		int playerLevel, targetLevel;
		bool found;
	} cases[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {3, 3, true}, {3, 1, true}, {3, 0, false}};
	CBaseEntity *target = Target(Vector(500.0f, 10.0f, 0.0f));
	for (const Case &c : cases)
	{
		m_pPlayer->m_nWaterLevel = static_cast<uint8>(c.playerLevel);
		target->m_nWaterLevel = static_cast<uint8>(c.targetLevel);
		AutoAimRecord record;
		record.m_flScale = 1.0f;
		record.m_flMaxDistance = 2160.0f;
		m_pPlayer->ComputeAutoAim(record);
		EXPECT_EQ(record.m_iEntityIndex, c.found ? target->EntityIndex() : -1)
			<< "player " << c.playerLevel << " target " << c.targetLevel;
		m_pPlayer->ResetAutoAim();
	}
}

// The player's answers that follow its vehicle or its weapon: its body
// faces its eyes, its smoothed velocity is the one its think keeps.
TEST_F(PlayerItemsTest, BodyAnglesAndSmoothedVelocityAreThePlayersOwn)
{
	CBasePlayer *player = Player();
	player->pl.v_angle = QAngle(30.0f, 45.0f, 0.0f);
	player->SetAbsoluteAngles(QAngle(0.0f, 10.0f, 0.0f));
	EXPECT_EQ(player->GetBodyAngles(), QAngle(30.0f, 45.0f, 0.0f));
	player->SetAbsoluteVelocity(Vector(300.0f, 0.0f, 0.0f));
	player->m_vecSmoothedVelocity = Vector(30.0f, 0.0f, 0.0f);
	EXPECT_EQ(player->GetSmoothVelocity(), Vector(30.0f, 0.0f, 0.0f));
}
