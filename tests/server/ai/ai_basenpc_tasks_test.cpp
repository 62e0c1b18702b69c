/*
 * Runs single AI tasks on an NPC and checks their waits, turns, failures and side effects. Start
 * and Run hand one task entry straight to StartTask and RunTask, past the schedule's own list, and
 * Complete reads the status they leave. That status and the failure condition stay on the NPC
 * between calls, so a test that goes on to another task often resets them first. Time moves only
 * when a test sets the clock or the tick.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "npctest.h"
#include "server/ai_behaviors/ai_speech.h"
#include "server/ai_behaviors/ai_talksemaphore.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/gameinterface.h"
#include "spewcapture.h"

namespace
{
class NpcTaskTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
		// The tasks report into the state of a current schedule, so the NPC is given one before
		// any test begins.
		ASSERT_TRUE(m_pNpc->SetScheduleById(SCHED_IDLE_STAND));
	}
	void Start(int task, float data)
	{
		const AI_TaskEntry entry = {task, data};
		m_pNpc->StartTask(&entry);
	}
	void Run(int task, float data)
	{
		const AI_TaskEntry entry = {task, data};
		m_pNpc->RunTask(&entry);
	}
	bool Complete() const { return m_pNpc->TaskIsComplete(); }

	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(NpcTaskTest, WaitsAreWholeTenthsRoundedUp)
{
	// 0.25 is two and a half tenths and becomes 0.3, while 5.0 is whole already. A random wait of
	// up to 0.04 still becomes a full tenth, but a wait of 0 stays 0.
	const struct
	{
		int task;
		float data;
		float wait;
	} cases[] = {{TASK_WAIT, 0.25f, 0.3f}, {TASK_WAIT, 5.0f, 5.0f}, {TASK_WAIT_RANDOM, 0.04f, 0.1f},
		{TASK_WAIT_RANDOM, 0.0f, 0.0f}};
	for (const auto &c : cases)
	{
		Start(c.task, c.data);
		EXPECT_NEAR(m_pNpc->m_flWaitFinished - Now(), c.wait, 1e-4f) << c.task << " " << c.data;
	}
	Start(TASK_WAIT, 0.25f);
	// 0.2 seconds fall short of the rounded wait of 0.3; the further 0.1 below reaches it.
	SetTime(Now() + 0.2f);
	Run(TASK_WAIT, 0.25f);
	EXPECT_FALSE(Complete());
	SetTime(Now() + 0.1f);
	Run(TASK_WAIT, 0.25f);
	EXPECT_TRUE(Complete());
}

TEST_F(NpcTaskTest, TurnsGoOnTheYawGrid)
{
	m_pNpc->SetAbsoluteAngles(QAngle(0, 300, 0));
	Start(TASK_TURN_LEFT, 90.0f);
	// 300 + 90 wraps round to 30. On a grid of 65536 steps to the circle that lies between steps
	// 5461 and 5462, and the lower one is 5461 x 360 / 65536 = 29.998.
	EXPECT_NEAR(m_pNpc->GetMotor()->GetIdealYaw(), 29.998f, 1e-3f);
	EXPECT_FALSE(m_pNpc->FacingIdeal());
	// The motor turns at the NPC's yaw speed (45 x 10 degrees a second).
	m_pNpc->GetMotor()->RecalculateYawSpeed();
	// The count is bounded so that a turn that never ends fails the check below instead of hanging
	// the test.
	for (int i = 0; i < 20 && !Complete(); ++i)
	{
		SetTick(m_Engine.Globals().m_nTickCount + 7);
		Run(TASK_TURN_LEFT, 90.0f);
		// Stamped after the run, so that the next run has the time since this one to turn in.
		m_pNpc->StampLastThink(-1, Now());
	}
	EXPECT_TRUE(Complete());
	EXPECT_NEAR(m_pNpc->GetLocalAngles().y, 29.998f, 1e-3f);
}

TEST_F(NpcTaskTest, FacingThePlayerEndsOnTheSignedDifference)
{
	// As the turn has always been judged: the ideal minus the current yaw
	// below 10 degrees, so a turn still owed the other way counts as done.
	CBasePlayer *player = MakePlayer(Vector(0, -100, 0));  // at yaw 270
	m_pNpc->SetAbsoluteAngles(QAngle(0, 0, 0));
	Start(TASK_FACE_PLAYER, 0.0f);
	m_pNpc->GetMotor()->m_bYawLocked = true;  // keep the NPC where it is
	Run(TASK_FACE_PLAYER, 0.0f);
	// The player at yaw 270 is a quarter turn to the right, a difference of -90. That is below 10,
	// so the task is done although the locked NPC has not moved.
	EXPECT_NEAR(m_pNpc->GetMotor()->IdealYawDelta(), -90.0f, 0.01f);
	EXPECT_TRUE(Complete());

	// Setting the same schedule again wipes the completed status, which would otherwise still be
	// there for the second half. The yaw lock stays on, so the difference is now +90 and the task
	// goes on.
	m_pNpc->SetSchedule(m_pNpc->GetCurSchedule());
	player->SetAbsoluteOrigin(Vector(0, 100, 0));  // 90 degrees the other way
	Start(TASK_FACE_PLAYER, 0.0f);
	Run(TASK_FACE_PLAYER, 0.0f);
	EXPECT_FALSE(Complete());
}

TEST_F(NpcTaskTest, AnUnknownTaskIsReportedOnceAtItsStartAndOnceAtItsRun)
{
	CSpewCapture spew;
	// This task has no handler. Its start only reports that and leaves the task unfinished; its
	// run reports it again and completes, so the schedule is not stuck on it.
	Start(TASK_REACT_TO_COMBAT_SOUND, 0.0f);
	EXPECT_FALSE(Complete());
	Run(TASK_REACT_TO_COMBAT_SOUND, 0.0f);
	EXPECT_TRUE(Complete());
	EXPECT_EQ(spew.Text(),
		"No StartTask entry for TASK_REACT_TO_COMBAT_SOUND\nNo RunTask entry for TASK_REACT_TO_COMBAT_SOUND\n");
}

TEST_F(NpcTaskTest, OneShotTasksChangeTheirFieldsAndComplete)
{
	Start(TASK_SET_TOLERANCE_DISTANCE, 47.9f);
	// The tolerance is cut to a whole number, not rounded: 47.9 gives 47.
	EXPECT_EQ(m_pNpc->GetNavigator()->GoalTolerance(), 47.0f);
	EXPECT_TRUE(Complete());

	m_pNpc->m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	// The bits arrive as a float. 2147483648 is 2^31, which a float holds exactly but a signed int
	// does not, so the field is compared as unsigned.
	Start(TASK_REMEMBER, 2147483648.0f);
	EXPECT_EQ(static_cast<unsigned int>(m_pNpc->m_afMemory), bits_MEMORY_CUSTOM1);
	Start(TASK_FORGET, 2147483648.0f);
	EXPECT_EQ(m_pNpc->m_afMemory, 0);
	// The number is read as a state, and 2 is NPC_STATE_ALERT.
	Start(TASK_SUGGEST_STATE, 2.0f);
	EXPECT_EQ(m_pNpc->m_IdealNPCState, NPC_STATE_ALERT);
	Start(TASK_SET_FAIL_SCHEDULE, static_cast<float>(SCHED_COMBAT_FACE));
	EXPECT_EQ(m_pNpc->m_failSchedule, SCHED_COMBAT_FACE);
	Start(TASK_STORE_LASTPOSITION, 0.0f);
	EXPECT_EQ(m_pNpc->m_vecLastPosition.x, 0.0f);
}

TEST_F(NpcTaskTest, FailuresAreKeptAndBlockCompletion)
{
	Start(TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION, 0.0f);
	EXPECT_TRUE(m_pNpc->HasConditionBit(COND_TASK_FAILED));
	EXPECT_EQ(m_pNpc->m_ScheduleState.taskFailureCode, FAIL_NO_ENEMY);
	EXPECT_STREQ(TaskFailureText(m_pNpc->m_ScheduleState.taskFailureCode), "Don't have an enemy");
	// A plain CompleteTask has no effect while the failure condition is set; passing true
	// completes the task all the same.
	m_pNpc->CompleteTask();
	EXPECT_FALSE(Complete());
	m_pNpc->CompleteTask(true);
	EXPECT_TRUE(Complete());

	// A failure text is kept as it is.
	m_pNpc->SetSchedule(m_pNpc->GetCurSchedule());
	CSpewCapture spew;
	Start(TASK_STORE_BESTSOUND_IN_SAVEPOSITION, 0.0f);
	EXPECT_STREQ(TaskFailureText(m_pNpc->m_ScheduleState.taskFailureCode), "No Sound!");

	// A schedule that cannot be had (none is loaded) fails with code 5.
	m_pNpc->ClearScheduleState();
	m_pNpc->ClearConditionBit(COND_TASK_FAILED);
	// This empties the global manager, so it comes last, after the steps that still need a
	// schedule.
	g_AI_SchedulesManager.DeleteAllSchedules();
	Start(TASK_SET_SCHEDULE, static_cast<float>(SCHED_ALERT_FACE));
	EXPECT_EQ(m_pNpc->m_ScheduleState.taskFailureCode, FAIL_SCHEDULE_NOT_FOUND);
}

TEST_F(NpcTaskTest, RouteTasksWithoutTheirTargetOrCoverFail)
{
	// No player, no target, no cover anywhere (no node graph): each fails
	// with its own code rather than walking to the world's origin.
	const struct
	{
		int task;
		float data;
		int failure;
	} cases[] = {
		{TASK_GET_PATH_TO_PLAYER, 0.0f, FAIL_NO_TARGET},
		{TASK_MOVE_TO_TARGET_RANGE, 64.0f, FAIL_NO_TARGET},
		{TASK_MOVE_TO_GOAL_RANGE, 64.0f, FAIL_NO_TARGET},
		{TASK_FIND_COVER_FROM_ENEMY, 0.0f, FAIL_NO_COVER},
		{TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY, 300.0f, FAIL_NO_COVER},
		{TASK_FIND_FAR_NODE_COVER_FROM_ENEMY, 300.0f, FAIL_NO_COVER},
	};
	for (const auto &c : cases)
	{
		// One NPC serves all the rows. Without this reset, the condition and code of the row
		// before could pass for a failure of this one.
		m_pNpc->ClearScheduleState();
		m_pNpc->ClearConditionBit(COND_TASK_FAILED);
		Start(c.task, c.data);
		EXPECT_TRUE(m_pNpc->HasConditionBit(COND_TASK_FAILED)) << c.task;
		EXPECT_EQ(m_pNpc->m_ScheduleState.taskFailureCode, c.failure) << c.task;
	}
}

TEST_F(NpcTaskTest, ARangeTaskEndsAtItsTargetOrWithoutAGoal)
{
	// Half a unit away, so there is nothing to walk and the start itself completes the task.
	CAI_BaseNPC *target = MakeNpc(Vector(0.5f, 0, 0), 0.0f, "target");
	m_pNpc->StoreTargetEntity(target);
	Start(TASK_MOVE_TO_TARGET_RANGE, 64.0f);
	EXPECT_TRUE(Complete()) << "a target less than a unit away";

	target->SetAbsoluteOrigin(Vector(300, 0, 0));
	m_pNpc->ClearScheduleState();
	// Run without a Start, so no route was ever built; the task then ends as complete and not as
	// failed.
	Run(TASK_MOVE_TO_TARGET_RANGE, 64.0f);
	EXPECT_TRUE(Complete()) << "no route to follow";
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_TASK_FAILED));
}

TEST_F(NpcTaskTest, TaskSetScheduleReplacesTheSchedule)
{
	Start(TASK_SET_SCHEDULE, static_cast<float>(SCHED_ALERT_FACE_BESTSOUND));
	EXPECT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_ALERT_FACE_BESTSOUND));
	EXPECT_EQ(m_pNpc->m_IdealSchedule, 1000000000 + SCHED_ALERT_FACE_BESTSOUND);
	// The new schedule begins at its first task, and the replacement does not count as a failure
	// of the old one.
	EXPECT_EQ(m_pNpc->m_ScheduleState.iCurTask, 0);
	EXPECT_FALSE(m_pNpc->HasConditionBit(COND_TASK_FAILED));
}

// An NPC that speaks through an expresser of its own.
class CSpeakingNpc : public CAI_BaseNPC
{
public:
	CAI_Expresser *GetExpresser() override { return &m_Expresser; }
	// Built with a pointer to the NPC that holds it, so it lives exactly as long as its owner.
	CAI_Expresser m_Expresser{this};
};

TEST_F(NpcTaskTest, WaitingForSpeechEndsWithTheLineOrWhenTheNpcMaySpeakAgain)
{
	// Without an expresser there is nothing to wait for.
	Start(TASK_WAIT_FOR_SPEAK_FINISH, 0.0f);
	EXPECT_TRUE(Complete());

	CSpeakingNpc *speaker = MakeNpc<CSpeakingNpc>(Vector(100, 0, 0), 0.0f);
	ASSERT_TRUE(speaker->SetScheduleById(SCHED_IDLE_STAND));
	// Start, Run and Complete all work on m_pNpc, so pointing it at the speaker makes them act on
	// this NPC.
	m_pNpc = speaker;
	const float start = Now();
	// The line lasts 2 seconds and the block 3. Parameter 0 waits for the line alone and is done
	// at 2.1; parameter 1 waits for the block as well and is done only at 3.1.
	speaker->m_Expresser.NoteSpeaking(2.0f);
	speaker->m_Expresser.BlockSpeechUntil(start + 3.0f);
	for (float parameter : {0.0f, 1.0f})
	{
		SetTime(start);
		// The second round starts with the task completed by the first and the clock ahead, so
		// both are put back.
		speaker->m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_TASK;
		Start(TASK_WAIT_FOR_SPEAK_FINISH, parameter);
		EXPECT_FALSE(Complete()) << parameter;
		SetTime(start + 2.1f);  // the line is over
		Run(TASK_WAIT_FOR_SPEAK_FINISH, parameter);
		EXPECT_EQ(Complete(), parameter == 0.0f) << parameter;
		SetTime(start + 3.1f);  // and the block too
		Run(TASK_WAIT_FOR_SPEAK_FINISH, parameter);
		EXPECT_TRUE(Complete()) << parameter;
	}
	// The semaphore is global and outlives the test, so it is let go here.
	g_OtherTalkSemaphore.Release();
}

TEST_F(NpcTaskTest, FacingThePathTurnsToTheNextWaypointAndIsDoneWithin15Degrees)
{
	CSpewCapture spew;
	developer.SetIntValue(2);
	Start(TASK_FACE_PATH, 0.0f);
	EXPECT_EQ(m_pNpc->m_ScheduleState.taskFailureCode, FAIL_NO_ROUTE);
	EXPECT_EQ(spew.Text(), "No route to face!\n");
	m_pNpc->ClearConditionBit(COND_TASK_FAILED);

	CAI_Path *path = m_pNpc->GetNavigator()->GetPath();
	const struct
	{
		Vector waypoint;
		bool doneAtOnce;
	} cases[] = {{Vector(100, 17, 0), true}, {Vector(-100, 10, 0), false}};  // about 10 and 174 degrees
	for (const auto &c : cases)
	{
		m_pNpc->SetAbsoluteAngles(QAngle(0, 0, 0));
		// The motor's ideal yaw is reset along with the angles, since the waypoint of the case
		// before may have left its own.
		m_pNpc->GetMotor()->SetIdealYaw(0.0f);
		m_pNpc->m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_TASK;
		path->StoreGoalType(GOALTYPE_LOCATION);
		path->StoreWaypoints(AI_Waypoint_t::New(c.waypoint, 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1));
		Start(TASK_FACE_PATH, 0.0f);
		EXPECT_EQ(Complete(), c.doneAtOnce) << c.waypoint.x;
		m_pNpc->GetMotor()->RecalculateYawSpeed();
		for (int i = 0; i < 40 && !Complete(); ++i)
		{
			SetTick(m_Engine.Globals().m_nTickCount + 7);
			Run(TASK_FACE_PATH, 0.0f);
			m_pNpc->StampLastThink(-1, Now());
		}
		EXPECT_TRUE(Complete());
		// The near waypoint completes at the start, so the loop never runs and no turn is made;
		// only the far one has a final yaw to check, about 174.3 degrees.
		if (!c.doneAtOnce)
		{
			EXPECT_NEAR(m_pNpc->GetLocalAngles().y, std::atan2(10.0f, -100.0f) * 180.0f / 3.14159265f, 0.1f);
		}
		path->Clear();
	}
}

TEST_F(NpcTaskTest, TheSmallHullTaskGivesTheNpcItsHullsSmallBox)
{
	// The hull type is set first, because the task takes the small box that belongs to it.
	m_pNpc->SetHullType(HUMAN_HULL);
	Start(TASK_USE_SMALL_HULL, 0.0f);
	EXPECT_TRUE(Complete());
	EXPECT_EQ(m_pNpc->CollisionProp()->BoxMins(), AI_HullSmallMins(HUMAN_HULL));
	EXPECT_EQ(m_pNpc->CollisionProp()->BoxMaxs(), AI_HullSmallMaxs(HUMAN_HULL));
}
} // namespace
