/*
 * Drives an idle NPC through its schedule choice: picking a schedule, running its tasks, breaking
 * off on a condition, failing, and choosing by state. Maintain does one round on the condition
 * bits the test has set, so tests put the NPC into a situation, call it, and look at the schedule,
 * state and printed text that follow. Other tests ask SelectSchedule, ShouldSelectIdealState or
 * PickNewSchedule directly, without running a task.
 */
#include <gtest/gtest.h>

#include "npctest.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"

namespace
{
class NpcScheduleTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
		m_pNpc->m_NPCState = NPC_STATE_IDLE;
	}
	// One AI step's schedule work, conditions taken as they are.
	void Maintain()
	{
		m_pNpc->m_bConditionsGathered = true;
		m_pNpc->MaintainSchedule();
	}
	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(NpcScheduleTest, TasksThatEndAtTheirStartAreChainedInOneThink)
{
	// The NPC has only its idle state so far; this one call picks the schedule, runs its first
	// task through and stops at the second.
	Maintain();
	ASSERT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_IDLE_STAND));
	// STOP_MOVING ends at once; SET_ACTIVITY waits for the idle sequence
	// (there is no model, so none comes).
	EXPECT_EQ(m_pNpc->CurrentTaskId(), TASK_SET_ACTIVITY);
	EXPECT_EQ(m_pNpc->GetIdealActivity(), ACT_IDLE);
}

TEST_F(NpcScheduleTest, ANewEnemyInterruptsAndTheStateChoosesAgain)
{
	CBaseEntity *enemy = Make("info_target");
	Maintain();
	// Set before the second round, whose debug lines are read from the capture below.
	m_pNpc->m_debugOverlays |= OVERLAY_TASK_TEXT_BIT;
	developer.SetIntValue(1);
	m_pNpc->m_pEnemies->NoteSighting(enemy, Vector(100, 0, 0), 0.0f, true);
	// ChangeEnemy is what raises COND_NEW_ENEMY; the sighting is put into the enemy memory before
	// it.
	m_pNpc->ChangeEnemy(enemy, true);
	ASSERT_TRUE(m_pNpc->HasConditionBit(COND_NEW_ENEMY));

	CSpewCapture spew;
	Maintain();
	EXPECT_NE(spew.Text().find("      Break condition -> COND_NEW_ENEMY\n"), std::string::npos);
	EXPECT_NE(spew.Text().find("Schedule: SCHED_WAKE_ANGRY (time: 1.50)\n"), std::string::npos);
	// Breaking off, the change from idle to combat and the new choice all happen within the one
	// Maintain call.
	EXPECT_EQ(m_pNpc->m_NPCState, NPC_STATE_COMBAT);
	EXPECT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_WAKE_ANGRY));
}

TEST_F(NpcScheduleTest, AFailedTaskLeadsToTheFailureSchedule)
{
	Maintain();
	// TaskFail only records the failure; the change to the failure schedule comes with the next
	// Maintain.
	m_pNpc->TaskFail(FAIL_NO_ROUTE);
	CSpewCapture spew;
	Maintain();
	EXPECT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_FAIL));
	// m_IdealSchedule holds the schedule number with 1000000000 added, while IsCurrentSchedule
	// takes the plain number.
	EXPECT_EQ(m_pNpc->m_IdealSchedule, 1000000000 + SCHED_FAIL);
	EXPECT_NE(spew.Text().find("Schedule (SCHED_IDLE_STAND) Failed at 1!\n"), std::string::npos);

	// With a failure schedule set, that one.
	m_pNpc->SetScheduleById(SCHED_IDLE_STAND);
	m_pNpc->m_failSchedule = SCHED_ALERT_STAND;
	m_pNpc->TaskFail(FAIL_NO_ROUTE);
	Maintain();
	EXPECT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_ALERT_STAND));
}

TEST_F(NpcScheduleTest, StateChoicesOfTheBaseNpc)
{
	CBaseEntity *enemy = Make("info_target");
	m_pNpc->AddEntityRelationship(enemy, D_HT, 0);
	// A condition of -1 means that no bit is set for the row.
	const struct
	{
		int state;
		int condition;
		bool hasEnemy;
		int schedule;
	} cases[] = {
		{NPC_STATE_IDLE, -1, false, SCHED_IDLE_STAND},
		{NPC_STATE_IDLE, COND_HEAR_COMBAT, false, SCHED_ALERT_FACE_BESTSOUND},
		{NPC_STATE_ALERT, -1, false, SCHED_ALERT_STAND},
		{NPC_STATE_ALERT, COND_HEAR_WORLD, false, SCHED_ALERT_FACE_BESTSOUND},
		{NPC_STATE_COMBAT, COND_SEE_ENEMY, true, SCHED_TAKE_COVER_FROM_ENEMY},
		{NPC_STATE_COMBAT, -1, true, SCHED_COMBAT_FACE},
		{NPC_STATE_COMBAT, COND_LOW_PRIMARY_AMMO, true, SCHED_HIDE_AND_RELOAD},
		{NPC_STATE_COMBAT, COND_FLOATING_OFF_GROUND, true, SCHED_FALL_TO_GROUND},
		{NPC_STATE_PRONE, -1, false, SCHED_IDLE_STAND},
	};
	m_pNpc->m_pEnemies->NoteSighting(enemy, Vector(100, 0, 0), 0.0f, true);
	SetTime(Now() + 10.0f);  // the sighting is old: no angry wake-up
	for (const auto &c : cases)
	{
		// One NPC serves all the rows, so bits left from the row before must go first. State and
		// enemy are then written straight into their fields, which raises no condition such as
		// COND_NEW_ENEMY.
		m_pNpc->m_Conditions.ClearAll();
		m_pNpc->m_NPCState = c.state;
		m_pNpc->m_hEnemy = c.hasEnemy ? enemy : nullptr;
		if (c.condition != -1)
			m_pNpc->SetConditionBit(c.condition);
		EXPECT_EQ(m_pNpc->SelectSchedule(), c.schedule) << c.state << " " << c.condition;
	}
	// With an innate ranged attack the occluded enemy is flanked for a line of fire.
	m_pNpc->m_Conditions.ClearAll();
	// The last table row set m_hEnemy to null, so the two answers below rest on the condition bit
	// and the capability, not on an enemy handle.
	m_pNpc->m_NPCState = NPC_STATE_COMBAT;
	m_pNpc->SetConditionBit(COND_ENEMY_OCCLUDED);
	EXPECT_EQ(m_pNpc->SelectSchedule(), SCHED_TAKE_COVER_FROM_ENEMY);
	m_pNpc->m_afCapability = bits_CAP_INNATE_RANGE_ATTACK1;
	EXPECT_EQ(m_pNpc->SelectSchedule(), SCHED_ESTABLISH_LINE_OF_FIRE);
}

TEST_F(NpcScheduleTest, ACombatNpcWhoseEnemyDiedAndFindsNoOtherEndsAlert)
{
	CBaseEntity *enemy = Make("info_target");
	m_pNpc->m_NPCState = NPC_STATE_COMBAT;
	m_pNpc->m_hEnemy = enemy;
	// The enemy entity still exists; the condition bit alone reports it dead.
	m_pNpc->SetConditionBit(COND_ENEMY_DEAD);
	// Still COND_ENEMY_DEAD: the victory scan (without a model every
	// activity answers sequence 0).
	EXPECT_EQ(m_pNpc->SelectSchedule(), SCHED_ALERT_SCAN);
	// SelectSchedule does more than choose here: it has dropped the enemy and moved the state from
	// combat to alert by the time it returns.
	EXPECT_EQ(m_pNpc->m_NPCState, NPC_STATE_ALERT);
	EXPECT_EQ(m_pNpc->GetEnemy(), nullptr);
}

TEST_F(NpcScheduleTest, AnIdealStateOfDeathOrScriptIsNotRecomputed)
{
	m_pNpc->m_IdealNPCState = NPC_STATE_DEAD;
	EXPECT_FALSE(m_pNpc->ShouldSelectIdealState());
	m_pNpc->m_IdealNPCState = NPC_STATE_SCRIPT;
	EXPECT_FALSE(m_pNpc->ShouldSelectIdealState());
	m_pNpc->m_IdealNPCState = NPC_STATE_IDLE;
	EXPECT_TRUE(m_pNpc->ShouldSelectIdealState());
	// The ideal state is still idle, which allowed a choice one line earlier, so the finished
	// schedule alone turns the answer to false.
	m_pNpc->SetConditionBit(COND_SCHEDULE_DONE);
	EXPECT_FALSE(m_pNpc->ShouldSelectIdealState());
}
TEST_F(NpcScheduleTest, TheWalkToAForcedInteractionsMarkIsTheBaseNpcsToChooseFor)
{
	// Its own answer differs from the base class's SCHED_IDLE_STAND, so the schedule that comes
	// out shows which of the two made the choice.
	class CWanderer : public CAI_BaseNPC
	{
	public:
		int SelectSchedule() override { return SCHED_IDLE_WANDER; }
	};
	struct Case
	{
		int interactionState;
		int schedule;
	} cases[] = {{NPCINT_NOT_RUNNING, SCHED_IDLE_WANDER}, {NPCINT_MOVING_TO_MARK, SCHED_IDLE_STAND},
		{NPCINT_RUNNING_ACTIVE, SCHED_IDLE_WANDER}};
	for (const Case &c : cases)
	{
		CWanderer *npc = MakeNpc<CWanderer>(Vector(100, 0, 0), 0.0f);
		npc->m_NPCState = NPC_STATE_IDLE;
		npc->m_iInteractionState = c.interactionState;
		CAI_Schedule *schedule = npc->PickNewSchedule();
		ASSERT_NE(schedule, nullptr);
		// Schedules are compared by pointer: looking one up by number gives the same object that
		// PickNewSchedule returned.
		EXPECT_EQ(schedule, npc->GetScheduleOfType(c.schedule)) << c.interactionState << ": " << schedule->GetName();
	}
}
} // namespace
