// The move-and-shoot overlay driven by the NPC's task hooks: an NPC with an
// innate ranged attack running to a place while its enemy stands in the
// open, on the navigator test's floor.
#include <gtest/gtest.h>

#include "server/ai_nav/ai_moveshoot.h"
#include "tests/server/ai_nav/navigatortest.h"

namespace
{
class MoveShootTest : public NavigatorWorldTest
{
protected:
	MoveShootTest() : NavigatorWorldTest("box -2048 -2048 -64 2048 2048 0\n") {}

	void SetUp() override
	{
		NavigatorWorldTest::SetUp();
		ASSERT_NE(m_Models.Add("models/march.mdl", testmodels::MarchModel()), 0);
		m_pNpc->AssignModel("models/march.mdl");
		m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_MOVE_SHOOT;
		m_pNpc->m_NPCState = NPC_STATE_COMBAT;
		m_pEnemy = MakeNpc(Vector(300, 300, 0), 0.0f);
		m_pNpc->ChangeEnemy(m_pEnemy, true);
		// The conditions of this think stand as the test sets them.
		m_pNpc->m_bConditionsGathered = true;
		m_pNpc->SetConditionBit(COND_CAN_RANGE_ATTACK1);
		ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(400, 0, 0), ACT_RUN)));
		m_pNpc->m_flLastAttackTime = -1.0f;
	}
	// The task hooks of a moving task (without a schedule every task moves):
	// the start, then runs a tenth of a second apart; whether it fired.
	bool Move(int runs)
	{
		m_pNpc->StartTaskOverlay();
		for (int i = 0; i < runs; ++i)
		{
			SetTime(Now() + 0.1f);
			m_pNpc->RunTaskOverlay();
		}
		return m_pNpc->m_flLastAttackTime > 0.0f;
	}
	CAI_MoveAndShootOverlay &Overlay() { return m_pNpc->m_MoveAndShootOverlay; }

	CAI_BaseNPC *m_pEnemy = nullptr;
};

TEST_F(MoveShootTest, ANpcThatShootsWhileMovingFiresOnTheMoveAndEachSwapDelaysTheShot)
{
	m_pNpc->StartTaskOverlay();
	SetTime(Now() + 0.1f);
	m_pNpc->RunTaskOverlay();
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN_AIM);
	EXPECT_FLOAT_EQ(m_pNpc->m_ShotRegulator.NextShotTime(), Now() + 0.3f);
	EXPECT_FALSE(Overlay().IsMovingAndShooting()) << "not before the swap's delay";

	SetTime(Now() + 0.31f);
	m_pNpc->RunTaskOverlay();
	EXPECT_TRUE(Overlay().IsMovingAndShooting());
	EXPECT_EQ(m_pNpc->m_flLastAttackTime, Now());
	EXPECT_TRUE(m_pNpc->HasLayerOfActivity(ACT_GESTURE_RANGE_ATTACK1));

	// The enemy out of sight: the plain run again, the burst over.
	m_pNpc->ClearConditionBit(COND_CAN_RANGE_ATTACK1);
	m_pNpc->SetConditionBit(COND_ENEMY_OCCLUDED);
	SetTime(Now() + 0.1f);
	m_pNpc->RunTaskOverlay();
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN);
	EXPECT_FLOAT_EQ(m_pNpc->m_ShotRegulator.NextShotTime(), Now() + 0.3f);
	EXPECT_FALSE(Overlay().IsMovingAndShooting());

	// The end of the task ends a running burst.
	m_pNpc->ClearConditionBit(COND_ENEMY_OCCLUDED);
	m_pNpc->SetConditionBit(COND_CAN_RANGE_ATTACK1);
	SetTime(Now() + 0.5f);
	m_pNpc->RunTaskOverlay();
	SetTime(Now() + 0.5f);
	m_pNpc->RunTaskOverlay();
	ASSERT_TRUE(Overlay().IsMovingAndShooting());
	m_pNpc->CompleteTask();
	EXPECT_FALSE(Overlay().IsMovingAndShooting());
}

TEST_F(MoveShootTest, WithoutTheCapabilityInAScriptOrWithoutAnAimingRunItNeverFiresOnTheMove)
{
	const struct
	{
		const char *what;
		int capabilities;
		int state;
		const char *model;
	} cases[] = {
		{"no 0x40", bits_CAP_MOVE_GROUND | bits_CAP_INNATE_RANGE_ATTACK1, NPC_STATE_COMBAT, "models/march.mdl"},
		{"scripted", m_pNpc->m_afCapability, NPC_STATE_SCRIPT, "models/march.mdl"},
		{"no ACT_RUN_AIM", m_pNpc->m_afCapability, NPC_STATE_COMBAT, "models/anim.mdl"},
	};
	for (const auto &c : cases)
	{
		m_pNpc->m_afCapability = c.capabilities;
		m_pNpc->m_NPCState = c.state;
		m_pNpc->AssignModel(c.model);
		m_pNav->StoreMoveActivity(ACT_RUN);
		EXPECT_FALSE(Move(10)) << c.what;
		EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN) << c.what;
	}
}
} // namespace
