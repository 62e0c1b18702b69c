/*
 * Checks the speeds, turn gestures, movement sequence and facing that the blended motor plans for
 * a route. The tests build a humanoid or actor, hand its motor a goal or a stored activity, and
 * read the result back from the move script, the animation layers or the ideal yaw. The first
 * tests plan or start something without moving the NPC. The last one steps the motor along a real
 * floor, advancing the clock and the move interval together, because the plan unfolds over the
 * steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "convarscope.h"
#include "levelregistries.h"
#include "server/ai/ai_basehumanoid.h"
#include "server/ai_nav/ai_blendedmotor.h"
#include "server/ai_nav/ai_movesink.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "tests/server/ai/actortest.h"
#include "testmodels.h"
#include "tests/server/ai_nav/navworldtest.h"

// Both are defined with the motor's code. The route tests set them to 0 for their own scope, so
// that the expected speeds and yaws depend on the corners alone.
extern ConVar ai_path_adjust_speed_on_immediate_turns;
extern ConVar ai_path_insert_pause_at_est_end;

namespace
{
class BlendedMotorTest : public ActorTest
{
};

// The move script's speed at the entry made for the waypoint.
float SpeedAtWaypoint(CAI_BlendedMotor *motor, const AI_Waypoint_t *waypoint)
{
	// The first entry that points at the waypoint answers. Entries are matched by pointer, so the
	// waypoint must be the same object that was linked into the path.
	for (int i = 0; i < motor->ScriptCount(); ++i)
	{
		if (motor->ScriptEntry(i).pWaypoint == waypoint)
			return motor->ScriptEntry(i).flMaxVelocity;
	}
	ADD_FAILURE() << "no entry for the waypoint";
	// ADD_FAILURE doesn't leave the function, so a value must be returned. -1 also misses the
	// expected speeds, which are 0 or more.
	return -1.0f;
}

TEST_F(BlendedMotorTest, ACornerSlowsTheRouteByTheCosineOfItsTurn)
{
	CVarScope immediate(ai_path_adjust_speed_on_immediate_turns, "0");
	CVarScope end(ai_path_insert_pause_at_est_end, "0");
	CAI_BaseHumanoid *npc = MakeNpc<CAI_BaseHumanoid>(Vector(0, 0, 0), 0.0f);
	CAI_BlendedMotor *motor = npc->GetBlendedMotor();
	ASSERT_NE(motor, nullptr);

	// Long legs (no acceleration limit binds): a right angle at the first
	// corner, 60 degrees at the second, then straight on.
	const float rad = 3.14159265f / 180.0f;
	// The NPC stands at the origin, so the legs head 0, 90, 150 and 150 degrees. The turns are 90
	// at a, 60 at b and 0 at c, with cosines 0, 0.5 and 1; times 50 that gives speeds of 0, 25 and
	// 50.
	const Vector a(1000, 0, 0), b(1000, 1000, 0);
	const Vector c = b + Vector(std::cos(150 * rad), std::sin(150 * rad), 0) * 1000.0f;
	const Vector d = c + Vector(std::cos(150 * rad), std::sin(150 * rad), 0) * 1000.0f;
	AI_Waypoint_t *wa = AI_Waypoint_t::New(a, 0.0f, NAVTYPE_GROUND, 0, -1);
	AI_Waypoint_t *wb = AI_Waypoint_t::New(b, 0.0f, NAVTYPE_GROUND, 0, -1);
	AI_Waypoint_t *wc = AI_Waypoint_t::New(c, 0.0f, NAVTYPE_GROUND, 0, -1);
	AI_Waypoint_t *wd = AI_Waypoint_t::New(d, 0.0f, NAVTYPE_GROUND, 0, -1);
	LinkWaypointAfter(wa, wb);
	LinkWaypointAfter(wb, wc);
	LinkWaypointAfter(wc, wd);
	CAI_Path path;
	path.StoreWaypoints(wa, true);

	AI_MoveGoal_t goal;
	goal.pPath = &path;
	goal.target = a;
	goal.dir = Vector(1, 0, 0);
	goal.maxDist = 1000.0f;
	motor->BuildMoveScript(goal);
	const float ideal = 50.0f;  // the ground speed of an NPC without a model
	EXPECT_NEAR(SpeedAtWaypoint(motor, wa), 0.0f, 1e-3f) << "90 degrees";
	EXPECT_NEAR(SpeedAtWaypoint(motor, wb), ideal * 0.5f, 1e-3f) << "60 degrees";
	EXPECT_NEAR(SpeedAtWaypoint(motor, wc), ideal, 1e-3f) << "straight on";
	EXPECT_NEAR(SpeedAtWaypoint(motor, wd), 0.0f, 1e-3f) << "the goal";
}

TEST_F(BlendedMotorTest, AFlatTurnInASceneWeighsItsGestureByTheTurn)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	// The scene schedule has to be running before the gesture is requested: the test expects the
	// flat variant of the turn.
	ASSERT_TRUE(actor->SetScheduleById(SCHED_SCENE_GENERIC));
	CAI_BlendedMotor *motor = actor->GetBlendedMotor();
	EXPECT_FALSE(motor->AddTurnGesture(14.0f)) << "below 15 degrees no gesture plays";
	EXPECT_FALSE(actor->HasActiveLayer());

	// A negative yaw change is a turn to the right. The 90 degree gesture is played at 60 / 90,
	// about 0.67 of its weight.
	ASSERT_TRUE(motor->AddTurnGesture(-60.0f));
	// The gesture starts by its sequence: the one active layer plays it.
	int layer = -1;
	for (int i = 0; i < actor->LayerCount(); ++i)
	{
		if (actor->IsActiveLayerIndex(i))
		{
			EXPECT_EQ(layer, -1) << "a second active layer";
			layer = i;
		}
	}
	ASSERT_GE(layer, 0);
	EXPECT_STREQ(actor->SequenceName(actor->LayerSequence(layer)), "gesture_turn_right90_flat");
	EXPECT_NEAR(actor->LayerWeight(layer), 60.0f / 90.0f, 1e-3f);
}

TEST_F(BlendedMotorTest, TheMovementSequenceIsTheOneTheRunsInteriorBlockNames)
{
	// With no block, or with a sequence the model lacks, the run itself is the answer. A sequence
	// is looked up by label, an activity by the sequence that plays it.
	const struct
	{
		const char *keyValues;
		const char *expected;
	} cases[] = {
		{"", "run"},
		{"\"interior\" { \"sequence\" \"slow\" }", "slow"},
		{"\"interior\" { \"activity\" \"ACT_IDLE\" }", "idle"},
		{"\"interior\" { \"sequence\" \"nothing\" }", "run"},
	};
	int index = 0;
	for (const auto &c : cases)
	{
		MdlModel model = testmodels::AnimModel();
		for (MdlSequence &sequence : model.sequences)
		{
			if (sequence.label == "run")
				sequence.keyValues = c.keyValues;
		}
		// The paths are numbered from interior0 to interior3, so each case has its own model and
		// key values.
		const std::string path = "models/interior" + std::to_string(index++) + ".mdl";
		ASSERT_NE(m_Models.Add(path.c_str(), model), 0);
		CAI_BaseHumanoid *npc = MakeNpc<CAI_BaseHumanoid>(Vector(0, 0, 0), 0.0f);
		npc->AssignModel(path.c_str());
		// The activity must be stored before MoveStart, which picks the sequence from it.
		npc->GetNavigator()->StoreMoveActivity(ACT_RUN);
		CAI_BlendedMotor *motor = npc->GetBlendedMotor();
		motor->MoveStart();
		EXPECT_EQ(motor->MovementSequence(), npc->FindSequenceByName(c.expected)) << c.keyValues;
	}
}

// A humanoid whose model can face away from its movement ("move_yaw")
// walks a route with a right-angle corner, on a floor (top at z 0).
class BlendedMotorWalkTest : public NavWorldTest
{
protected:
	BlendedMotorWalkTest() : NavWorldTest("box -2048 -2048 -64 2048 2048 0\n") {}
	void SetUp() override
	{
		// The base fixture comes first, since the registries and the model are set up on top of
		// what it prepares.
		NavWorldTest::SetUp();
		m_Registries.Precache();
		MdlModel model = testmodels::AnimModel();
		MdlPoseParameter moveYaw;
		moveYaw.name = "move_yaw";
		moveYaw.start = -180.0f;
		moveYaw.end = 180.0f;
		model.poseParameters.push_back(moveYaw);
		ASSERT_NE(m_Models.Add("models/moveyaw.mdl", model), 0);
	}
	testlevel::CWorld m_Registries;
	CTestModels m_Models{m_Engine};
};

TEST_F(BlendedMotorWalkTest, TheBodyTurnsIntoTheCornerAsTheFacingScriptPlans)
{
	CVarScope immediate(ai_path_adjust_speed_on_immediate_turns, "0");
	CVarScope end(ai_path_insert_pause_at_est_end, "0");
	CAI_BaseHumanoid *npc = MakeNpc<CAI_BaseHumanoid>(Vector(0, 0, 0), 0.0f);
	npc->AssignModel("models/moveyaw.mdl");
	npc->m_afCapability = bits_CAP_MOVE_GROUND;
	npc->m_fFlags |= FL_ONGROUND;
	CAI_BlendedMotor *motor = npc->GetBlendedMotor();
	ASSERT_NE(motor, nullptr);

	AI_Waypoint_t *corner = AI_Waypoint_t::New(Vector(200, 0, 0), 0.0f, NAVTYPE_GROUND, 0, -1);
	LinkWaypointAfter(corner, AI_Waypoint_t::New(Vector(200, 200, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1));
	CAI_Path path;
	path.StoreWaypoints(corner, true);
	AI_MoveGoal_t goal;
	goal.pPath = &path;
	goal.target = corner->vecLocation;
	goal.dir = Vector(1, 0, 0);
	goal.facing = Vector(1, 0, 0);
	goal.maxDist = 1000.0f;
	goal.navType = NAVTYPE_GROUND;

	// The first leg: the body keeps facing east while it speeds up and
	// runs, and turns toward the second leg (90) while it brakes for the
	// corner, before it gets there.
	float earlyYaw = -1.0f, lateYaw = -1.0f;
	// The cap of 100 steps is 10 seconds of game time and ends the loop if the NPC gets stuck.
	// Otherwise it stops one unit short of the corner at x 200.
	for (int step = 0; step < 100 && npc->GetLocalOrigin().x < 199.0f; ++step)
	{
		// The clock advances by the same 0.1 s as the move interval, so that anything timed agrees
		// with the distance covered.
		SetTime(Now() + 0.1f);
		motor->SetMoveInterval(0.1f);
		AI_MoveTrace_t trace;
		ASSERT_EQ(motor->MoveGroundExecute(goal, &trace), MOTOR_SUCCESS) << step;
		const float x = npc->GetLocalOrigin().x;
		// The largest ideal yaw is kept for each part of the leg. If no step lands between 150 and
		// 199, lateYaw stays at -1 and the check below fails.
		if (x < 150.0f)
			earlyYaw = std::max(earlyYaw, motor->GetIdealYaw());
		else if (x < 199.0f)
			lateYaw = std::max(lateYaw, motor->GetIdealYaw());
	}
	EXPECT_EQ(earlyYaw, 0.0f);
	EXPECT_GT(lateYaw, 10.0f);
	EXPECT_LT(lateYaw, 90.0f);
}
} // namespace
