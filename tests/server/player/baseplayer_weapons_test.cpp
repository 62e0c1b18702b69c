// The player's response criteria, its auto-aim switch and the movement
// constraint.
#include <gtest/gtest.h>

#include <string>

#include "entitytest.h"
#include "server/core/entity/responsecriteria.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"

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
	EXPECT_EQ(player->UsesAutoAim(), !rules.SkillLevelEquals(3));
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
