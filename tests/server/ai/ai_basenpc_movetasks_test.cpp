// The route tasks that go for a target weapon, a sound or a scent, wander,
// flee, strafe and follow a route for a time, a distance or a number of
// units, on an open floor (top at z 0) with the navigator test's NPC
// marching (models/march.mdl: a walk and a run of 100 units a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "server/ai/ai_senses.h"
#include "server/ai_nav/ai_hint.h"
#include "server/effects/soundent.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"
#include "tests/server/ai_nav/navigatortest.h"
#include "vstdlib/random.h"
#include "weapontest.h"

namespace
{
class MoveTaskTest : public RouteTaskWorldTest
{
protected:
	MoveTaskTest() : RouteTaskWorldTest("box -2048 -2048 -64 2048 2048 0\n") {}

	void SetUp() override
	{
		RouteTaskWorldTest::SetUp();
		ASSERT_NE(m_Models.Add("models/march.mdl", testmodels::MarchModel()), 0);
		m_pNpc->AssignModel("models/march.mdl");
	}
	float DistanceTo(const Vector &point) const { return (m_pNpc->GetLocalOrigin() - point).Length(); }
	std::string FailureText() const { return TaskFailureText(Failure()); }
};

TEST_F(MoveTaskTest, ATargetWeaponIsReachedByWayOfItsNodeOrLockedWhenItLiesTooFarFromIt)
{
	const int node = Node(200, 0);
	CWieldableWeapon *weapon = Make<CWieldableWeapon>("weapon_loose");
	weapon->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 4));
	m_pNpc->StoreTargetEntity(weapon);
	const Vector nodePosition = m_Network.GetNode(node)->PositionForHull(m_pNpc->GetHullType());
	const struct
	{
		Vector offset;  // from the node
		const char *failure;
		bool toNode;
	} cases[] = {
		{Vector(0, 0, 80), "Target not within Z_LENIENCY!\n", false},
		{Vector(70, 0, 20), "Target not within XY_LENIENCY!\n", false},
		{Vector(40, 0, 20), nullptr, true},
		{Vector(40, 0, 10), nullptr, false},
	};
	for (const auto &c : cases)
	{
		weapon->m_flUnlockTime = 0.0f;
		weapon->SetAbsoluteOrigin(nodePosition + c.offset);
		Start(TASK_GET_PATH_TO_TARGET_WEAPON);
		if (c.failure)
		{
			EXPECT_EQ(FailureText(), c.failure);
			// Locked for 30 s against every character, this one included.
			SetTime(Now() + 29.0f);
			EXPECT_TRUE(weapon->IsLockedAgainst(m_pNpc));
			SetTime(Now() + 1.5f);
			EXPECT_FALSE(weapon->IsLockedAgainst(m_pNpc));
			continue;
		}
		EXPECT_EQ(Failure(), NO_TASK_FAILURE) << c.offset.x;
		EXPECT_EQ(m_pNav->GoalPositionWithoutOffset(), c.toNode ? nodePosition : weapon->CurrentAbsOrigin());
	}

	// No target: fail 1; no node near it: no route.
	m_pNpc->StoreTargetEntity(nullptr);
	Start(TASK_GET_PATH_TO_TARGET_WEAPON);
	EXPECT_EQ(Failure(), FAIL_NO_TARGET);
	m_pNpc->StoreTargetEntity(weapon);
	m_pNav->Init(nullptr);
	Start(TASK_GET_PATH_TO_TARGET_WEAPON);
	EXPECT_EQ(Failure(), FAIL_NO_ROUTE);
}

TEST_F(MoveTaskTest, RunningToAWeaponEndsWhenItIsGoneTakenOrReached)
{
	CWieldableWeapon *weapon = Make<CWieldableWeapon>("weapon_loose");
	Start(TASK_WEAPON_RUN_PATH);
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN);
	Run(TASK_WEAPON_RUN_PATH);
	EXPECT_EQ(Failure(), FAIL_ITEM_NO_FIND);

	m_pNpc->StoreTargetEntity(weapon);
	weapon->StoreOwnerEntity(MakeNpc(Vector(300, 0, 0), 0.0f));
	Start(TASK_ITEM_RUN_PATH);
	Run(TASK_ITEM_RUN_PATH);
	EXPECT_EQ(Failure(), FAIL_WEAPON_OWNED);

	weapon->StoreOwnerEntity(nullptr);
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(200, 0, 0))));
	Start(TASK_WEAPON_RUN_PATH);
	EXPECT_EQ(Run(TASK_WEAPON_RUN_PATH), TASKSTATUS_NEW) << "still on the way";
	m_pNav->ClearGoal();
	EXPECT_EQ(Run(TASK_WEAPON_RUN_PATH), TASKSTATUS_COMPLETE);
}

TEST_F(MoveTaskTest, TheWalkAndRunFormsEndOnTimeDistanceLeftOrUnitsCovered)
{
	const struct
	{
		int task;
		float parameter;
		int activity;
	} cases[] = {
		{TASK_WALK_PATH_TIMED, 1.0f, ACT_WALK},
		{TASK_RUN_PATH_TIMED, 1.0f, ACT_RUN},
		{TASK_WALK_PATH_WITHIN_DIST, 150.0f, ACT_WALK},
		{TASK_RUN_PATH_WITHIN_DIST, 150.0f, ACT_RUN},
		{TASK_WALK_PATH_FOR_UNITS, 80.0f, ACT_WALK},
		{TASK_RUN_PATH_FOR_UNITS, 80.0f, ACT_RUN},
	};
	for (const auto &c : cases)
	{
		m_pNpc->SetAbsoluteOrigin(Vector(0, 0, 0));
		m_pNpc->m_vecLastPosition = Vector(0, 0, 0);
		ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(400, 0, 0))));
		const float started = Now();
		Start(c.task, c.parameter);
		EXPECT_EQ(m_pNav->GetMovementActivity(), c.activity) << c.task;
		int thinks = 0;
		while (Run(c.task, c.parameter) != TASKSTATUS_COMPLETE && thinks++ < 60)
		{
			SetTime(Now() + 0.1f);
			m_pNav->Move(0.1f);
		}
		ASSERT_EQ(m_pNpc->m_ScheduleState.fTaskStatus, TASKSTATUS_COMPLETE) << c.task;
		// 100 units a second: the end came with the time, 150 units left or
		// 80 covered, a think late at most.
		const float x = m_pNpc->GetLocalOrigin().x;
		if (c.task == TASK_WALK_PATH_TIMED || c.task == TASK_RUN_PATH_TIMED)
			EXPECT_NEAR(Now() - started, 1.0f, 0.11f) << c.task;
		else if (c.task == TASK_WALK_PATH_WITHIN_DIST || c.task == TASK_RUN_PATH_WITHIN_DIST)
			EXPECT_NEAR(x, 250.0f, 11.0f) << c.task;
		else
			EXPECT_NEAR(x, 80.0f, 11.0f) << c.task;
		m_pNav->ClearGoal();
	}
}

TEST_F(MoveTaskTest, AFleeShorterThanItsParameterFailsWithItsText)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0))));
	Start(TASK_RUN_PATH_FLEE, 200.0f);
	EXPECT_EQ(FailureText(), "Flee path shorter than task parameter");
	EXPECT_FALSE(m_pNav->IsGoalActive()) << "stopped";

	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 0, 0))));
	Start(TASK_RUN_PATH_FLEE, 200.0f);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE);
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN);
	EXPECT_EQ(Run(TASK_RUN_PATH_FLEE, 200.0f), TASKSTATUS_NEW);
	m_pNpc->SetAbsoluteOrigin(Vector(150, 0, 0));
	EXPECT_EQ(Run(TASK_RUN_PATH_FLEE, 200.0f), TASKSTATUS_COMPLETE) << "200 units or less from the goal";
}

TEST_F(MoveTaskTest, AWanderGoalLiesBetweenTheTwoDistancesItsParameterPacks)
{
	RandomSeed(7);
	for (int i = 0; i < 8; ++i)
	{
		m_pNav->ClearGoal();
		ASSERT_EQ(Start(TASK_WANDER, 1000500.0f), TASKSTATUS_COMPLETE);
		const float distance = DistanceTo(m_pNav->GetGoalPos());
		EXPECT_GE(distance, 100.0f - 1.0f);
		EXPECT_LE(distance, 500.0f + 1.0f);
	}
	// Nowhere to go: fail 22.
	m_pNpc->SetAbsoluteOrigin(Vector(0, 0, -1000));
	Start(TASK_WANDER, 1000500.0f);
	EXPECT_EQ(Failure(), FAIL_NO_REACHABLE_NODE);
}

TEST_F(MoveTaskTest, PathsToTheBestSoundScentCorpseAndCommandGoal)
{
	MakeSoundList();
	Start(TASK_GET_PATH_TO_BESTSOUND);
	EXPECT_EQ(Failure(), FAIL_NO_SOUND);
	Start(TASK_GET_PATH_TO_BESTSCENT);
	EXPECT_EQ(Failure(), FAIL_NO_SCENT);

	CSoundEnt::InsertSound(SOUND_WORLD, Vector(-300, 0, 0), 1000, 10.0f);
	m_pNpc->GetSenses()->ListenAround();
	EXPECT_EQ(Start(TASK_GET_PATH_TO_BESTSOUND), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(-300, 0, 0));

	// The corpse: 64 units short of where the enemy was last seen.
	CBaseEntity *enemy = MakeNpc(Vector(300, 0, 0), 0.0f);
	m_pNpc->ChangeEnemy(enemy, true);
	m_pNpc->RecordEnemySighting(enemy, Vector(300, 0, 0), nullptr);
	EXPECT_EQ(Start(TASK_GET_PATH_TO_ENEMY_CORPSE), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(236, 0, 0));

	// The commanded goal: marked, walked to, cleared; one that cannot be
	// reached fails the task.
	m_pNpc->SetCommandGoal(Vector(0, -200, 0));
	EXPECT_EQ(Start(TASK_MARK_COMMAND_GOAL_POS), TASKSTATUS_COMPLETE);
	EXPECT_TRUE(m_pNpc->m_CommandMoveMonitor.IsMarkSet());
	EXPECT_EQ(Start(TASK_GET_PATH_TO_COMMAND_GOAL), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(0, -200, 0));
	EXPECT_EQ(Start(TASK_CLEAR_COMMAND_GOAL), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNpc->m_vecCommandGoal, Vector(FLT_MAX, FLT_MAX, FLT_MAX));
	Start(TASK_GET_PATH_TO_COMMAND_GOAL);
	EXPECT_EQ(Failure(), FAIL_NO_ROUTE) << "a cleared goal is no place to go";
	EXPECT_FALSE(m_pNav->HasActiveRoute());
	m_pNpc->SetCommandGoal(Vector(5000, 0, 0));  // off the floor
	Start(TASK_GET_PATH_TO_COMMAND_GOAL);
	EXPECT_EQ(Failure(), FAIL_NO_ROUTE);
}

TEST_F(MoveTaskTest, AFlyingNpcsGoalsAtAnEntityAimAtItsEyes)
{
	CBaseEntity *enemy = MakeNpc(Vector(300, 0, 0), 0.0f);
	m_pNpc->ChangeEnemy(enemy, true);
	m_pNpc->RecordEnemySighting(enemy, Vector(300, 0, 0), nullptr);
	// On the ground the goal is where the enemy was seen.
	EXPECT_EQ(m_pNpc->ComputeFlyingOffset(enemy), Vector(0, 0, 0));
	EXPECT_EQ(Start(TASK_GET_PATH_TO_ENEMY_LKP), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(300, 0, 0));

	// Flying, it is the enemy's eyes there (its eye offset is 64 up).
	m_pNav->ClearGoal();
	m_pNpc->m_afCapability = bits_CAP_MOVE_FLY;
	m_pNpc->SetAbsoluteOrigin(Vector(0, 0, 100));
	m_pNav->SetNavType(NAVTYPE_FLY);
	EXPECT_EQ(m_pNpc->ComputeFlyingOffset(enemy), Vector(0, 0, 64));
	EXPECT_EQ(m_pNpc->ComputeFlyingOffset(nullptr), Vector(0, 0, 0));
	EXPECT_EQ(Start(TASK_GET_PATH_TO_ENEMY_LKP), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(300, 0, 64));
}

TEST_F(MoveTaskTest, AStrafeGoesTowardTheSideTheWaypointLiesOn)
{
	for (float y : {-200.0f, 200.0f})
	{
		ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(0, y, 0))));
		EXPECT_EQ(Start(TASK_STRAFE_PATH), TASKSTATUS_COMPLETE);
		EXPECT_EQ(m_pNav->GetMovementActivity(), y < 0.0f ? ACT_STRAFE_RIGHT : ACT_STRAFE_LEFT) << y;
	}
	// A movement step with nothing left to walk is done at once.
	m_pNav->ClearGoal();
	EXPECT_EQ(Start(TASK_WAIT_FOR_MOVEMENT_STEP), TASKSTATUS_COMPLETE);
}

TEST_F(MoveTaskTest, AGuardInvestigatesASoundBehindItAndWalksBack)
{
	MakeSoundList();
	m_pNpc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
	Var("ai_use_efficiency")->SetIntValue(0);
	m_pNpc->m_NPCState = NPC_STATE_IDLE;
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(-300, 0, 0), 1000, 60.0f);
	m_pNpc->GetSenses()->ListenAround();
	ASSERT_TRUE(m_pNpc->SetScheduleById(SCHED_INVESTIGATE_SOUND));

	float nearest = DistanceTo(Vector(-300, 0, 0));
	bool done = false;
	for (int i = 0; i < 300 && !done; ++i)
	{
		m_pNpc->RunNPCThink();
		SetTime(Now() + 0.1f);
		nearest = std::min(nearest, DistanceTo(Vector(-300, 0, 0)));
		done = !m_pNpc->IsCurrentSchedule(SCHED_INVESTIGATE_SOUND);
	}
	EXPECT_TRUE(done);
	EXPECT_LT(nearest, m_pNpc->DefaultGoalTolerance() + 30.0f) << "went to the sound";
	EXPECT_LT(DistanceTo(Vector(0, 0, 0)), 48.0f + 30.0f) << "and walked back";
	Var("ai_use_efficiency")->Revert();
}

// The NPC, starting between them at (400, 200), runs to cover east of a
// wall 200 high (x 300 .. 316, y -100 .. 100) or of a low one, 50 high
// (y 300 .. 500), from an enemy on the west.
class CoverRunTest : public RouteTaskWorldTest
{
protected:
	CoverRunTest()
		: RouteTaskWorldTest("box -2048 -2048 -64 2048 2048 0\n"
							 "box 300 -100 0 316 100 200\n"
							 "box 300 300 0 316 500 50\n")
	{
	}
	CBaseEntity *Enemy(const Vector &origin)
	{
		CBaseEntity *enemy = MakeNpc(origin, 0.0f);
		m_pNpc->ChangeEnemy(enemy, true);
		return enemy;
	}
	void SetUp() override
	{
		RouteTaskWorldTest::SetUp();
		m_pNpc->SetAbsoluteOrigin(Vector(400, 200, 0));
		m_pNpc->m_vDefaultEyeOffset = Vector(0, 0, 64);  // as its spawn takes from a model
	}
	bool RunToCover(const Vector &spot)
	{
		AI_NavigationGoal_t goal(GOALTYPE_COVER, ACT_RUN, AIN_HULL_TOLERANCE);
		goal.dest = spot;
		return m_pNav->SetGoal(goal, SETGOAL_NO_TASK_SIGNAL);
	}
};

TEST_F(CoverRunTest, TheMovementWaitsFailOnceTheEnemySeesTheCoverSpot)
{
	CBaseEntity *enemy = Enemy(Vector(-300, 0, 0));
	ASSERT_TRUE(RunToCover(Vector(400, 0, 0)));
	EXPECT_EQ(Start(TASK_WAIT_FOR_MOVEMENT), TASKSTATUS_NEW);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE) << "the wall hides the spot";
	SetTime(Now() + 0.1f);
	m_pNav->Move(0.1f);
	EXPECT_EQ(Run(TASK_WAIT_FOR_MOVEMENT), TASKSTATUS_NEW);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE);

	// The enemy walks round the wall's end: the spot is exposed, and each
	// wait gives up on it, at its start and while it runs.
	enemy->SetAbsoluteOrigin(Vector(400, 400, 0));
	EXPECT_FALSE(m_pNpc->ValidateCoverGoalWhileMoving());
	EXPECT_EQ(Failure(), FAIL_BAD_PATH_GOAL);
	EXPECT_EQ(TaskFailureText(Failure()), std::string("Route Destination No Longer Valid"));
	for (int task : {TASK_WAIT_FOR_MOVEMENT, TASK_WAIT_FOR_MOVEMENT_STEP})
	{
		Start(task);
		EXPECT_EQ(Failure(), FAIL_BAD_PATH_GOAL) << "start of " << task;
		m_pNpc->m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE_AND_TASK;
		m_pNpc->ClearConditionBit(COND_TASK_FAILED);
		Run(task);
		EXPECT_EQ(Failure(), FAIL_BAD_PATH_GOAL) << "run of " << task;
	}

	// Only a cover goal with an enemy is checked.
	Start(TASK_WAIT_FOR_MOVEMENT);
	m_pNpc->ChangeEnemy(nullptr, true);
	Start(TASK_WAIT_FOR_MOVEMENT);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE) << "no enemy";
	m_pNpc->ChangeEnemy(enemy, true);
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(400, 0, 0), ACT_RUN), SETGOAL_NO_TASK_SIGNAL));
	Start(TASK_WAIT_FOR_MOVEMENT);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE) << "a plain location goal";
}

TEST_F(CoverRunTest, TheSpotIsSeenFromTheFloorAtTheEyesOfTheHintsPosture)
{
	// Behind the low wall a standing NPC's eyes (64) show over it; crouched
	// at a low cover hint (40) they do not.
	Enemy(Vector(-300, 400, 0));
	m_pNpc->m_afCapability |= bits_CAP_DUCK;
	CAI_Hint *low = Make<CAI_Hint>("ai_hint");
	low->ChangeHintType(101);
	const struct
	{
		float spotHeight;  // above the floor
		bool atLowHint;
		bool exposed;
	} cases[] = {
		{0.0f, false, true},
		{0.0f, true, false},
		// A spot given above the floor is looked at from the floor under it.
		{30.0f, true, false},
	};
	for (const auto &c : cases)
	{
		m_pNpc->SetHintNode(c.atLowHint ? low : nullptr);
		ASSERT_TRUE(RunToCover(Vector(400, 400, c.spotHeight))) << c.spotHeight;
		ASSERT_EQ(m_pNav->GetGoalPos().z, c.spotHeight);
		Start(TASK_WAIT_FOR_MOVEMENT_STEP);
		EXPECT_EQ(Failure(), c.exposed ? FAIL_BAD_PATH_GOAL : NO_TASK_FAILURE) << c.spotHeight << " " << c.atLowHint;
	}
	m_pNpc->SetHintNode(nullptr);
}
} // namespace
