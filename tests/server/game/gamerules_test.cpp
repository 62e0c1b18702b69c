// The base game rules: the collision rule between groups, the view vectors,
// the rules pointer, and the end-of-frame check for unapplied multi-damage.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "server/core/entity/multidamage.h"
#include "server/game/gamerules.h"
#include "spewcapture.h"
#include "testgamerules.h"

TEST(GameRules, CollisionGroupRule)
{
	CTestGameRules rules;
	struct Case
	{
		int a, b;
		bool collide;
	};
	const Case cases[] = {
		{17, 1, true},  {17, 5, false}, {17, 8, false}, {10, 0, false}, {10, 9, false}, {0, 10, false},
		{12, 7, true},  {12, 0, false}, {16, 0, true},  {16, 3, false}, {1, 0, true},   {1, 2, false},
		{14, 9, true},  {14, 5, false}, {5, 15, false}, {3, 5, false},  {6, 6, false},  {4, 0, true},
		{3, 4, false},  {4, 5, true},   {13, 11, false}, {11, 9, false}, {11, 0, true},  {0, 0, true},   {5, 5, true},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(rules.CollisionGroupsCollide(c.a, c.b), c.collide) << c.a << " " << c.b;
		EXPECT_EQ(rules.CollisionGroupsCollide(c.b, c.a), c.collide) << c.b << " " << c.a;
	}
}

TEST(GameRules, PointerFollowsTheObjectAndBaseAnswers)
{
	ASSERT_EQ(g_pGameRules, nullptr);
	{
		CTestGameRules rules;
		EXPECT_EQ(g_pGameRules, &rules);
		EXPECT_STREQ(rules.GetDeclaredClassName(), "CGameRules");
		EXPECT_FALSE(rules.CGameRules::IsTeamGame());
		EXPECT_FLOAT_EQ(rules.ScaleDamageDealtByPlayer(12.5f), 12.5f);
		const CViewVectors *view = rules.PlayerViewVectors();
		EXPECT_EQ(view->m_vView, Vector(0, 0, 64));
		EXPECT_EQ(view->m_vHullMin, Vector(-16, -16, 0));
		EXPECT_EQ(view->m_vHullMax, Vector(16, 16, 72));
		EXPECT_EQ(view->m_vDeadViewHeight, Vector(0, 0, 14));
	}
	EXPECT_EQ(g_pGameRules, nullptr);
}

namespace
{
class CDamageCounter : public CBaseEntity
{
public:
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Damage.push_back(info.GetDamage());
		return 1;
	}
	std::vector<float> m_Damage;
};
} // namespace

class GameRulesFrameTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		ResetMultiDamage();
		EntityTest::TearDown();
	}
	CTestGameRules m_Rules;
};

TEST_F(GameRulesFrameTest, FinishFrameAppliesDamageLeftOver)
{
	CDamageCounter *target = m_Context.Make<CDamageCounter>("npc_target");
	CBaseEntity *gun = Make("weapon_gun");
	target->StoreTakeDamageMode(2);
	target->m_iHealth = 100;
	ResetMultiDamage();
	AddMultiDamage(CTakeDamageInfo(gun, nullptr, Vector(1, 0, 0), Vector(1, 1, 1), 7.5f, 0x1000), target);

	CSpewCapture spew;
	m_Rules.FinishFrame();
	EXPECT_EQ(spew.Text(), "Unapplied multidamage left in the system:\nTarget: npc_target\nInflictor: weapon_gun\n"
						   "Attacker: weapon_gun\nDamage: 7.50\n");
	EXPECT_EQ(target->m_Damage, std::vector<float>{7.5f});

	// Nothing pending: nothing said, nothing applied.
	spew.Clear();
	m_Rules.FinishFrame();
	EXPECT_EQ(spew.Text(), "");
	EXPECT_EQ(target->m_Damage.size(), 1u);
}
