// Steering round obstructions (the move solver and the steering solver under
// the local navigator), the navigator's answers to the movement hooks, and
// route simplification, on a floor (top at z 0) with a pillar at x 100..132,
// y -16..16.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_movesolver.h"
#include "server/ai_nav/ai_planesolver.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "spewcapture.h"
#include "tests/server/ai_nav/navigatortest.h"

namespace
{
TEST(DirectionSolverTest, SuggestionsVoteForOneYaw)
{
	CAI_DirectionSolver solver;
	float yaw = -1.0f;
	EXPECT_FALSE(solver.Solve(nullptr, 0, &yaw)) << "nothing to vote on";

	// One desired direction alone is its own answer.
	const AI_MoveSuggestion_t desired(AIMST_MOVE, 1.0f, 37.5f, 90.0f);
	ASSERT_TRUE(solver.Solve(&desired, 1, &yaw));
	EXPECT_EQ(yaw, 37.5f);

	// A repulsion over the whole circle lowers every bin alike: the desired
	// arc still wins at its centre.
	solver.AddRegulation(AI_MoveSuggestion_t(AIMST_AVOID_WORLD, 0.2f, 0.0f, 360.0f));
	ASSERT_TRUE(solver.Solve(&desired, 1, &yaw));
	EXPECT_EQ(yaw, 37.5f);

	// A strong repulsion over the right half of the desired arc moves the
	// answer into its left half.
	solver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f, 37.5f - 22.5f, 45.0f));
	ASSERT_TRUE(solver.Solve(&desired, 1, &yaw));
	EXPECT_GT(yaw, 37.5f);
	EXPECT_LE(yaw, 37.5f + 45.0f);

	// Nothing positive left: no direction.
	solver.ClearRegulations();
	solver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f, 0.0f, 360.0f));
	EXPECT_FALSE(solver.Solve(&desired, 1, &yaw));
	CBaseEntity *none = nullptr;
	EXPECT_TRUE(solver.HasRegulationFor(none));
}

class SteeringTest : public NavigatorWorldTest
{
protected:
	SteeringTest() : NavigatorWorldTest("box -2048 -2048 -64 2048 2048 0\nbox 100 -16 0 132 16 100\n") {}

	// A goal route of one waypoint straight through the pillar to (x, 0, 0).
	void StoreStraightRoute(float x)
	{
		m_pNav->GetPath()->Clear();
		m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
		m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
		m_pNav->GetPath()->m_goalTolerance = 10.0f;
		m_pNav->GetPath()->StoreWaypoints(
			AI_Waypoint_t::New(Vector(x, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1), true);
	}
	// The move goal of a step toward (x, 0, 0) from where the NPC stands.
	AI_MoveGoal_t GoalToward(float x)
	{
		AI_MoveGoal_t goal;
		m_pNpc->GetMotor()->SetMoveInterval(0.1f);
		goal.navType = NAVTYPE_GROUND;
		goal.target = Vector(x, 0, 0);
		goal.maxDist = MoveDirectionByNavType(NAVTYPE_GROUND, m_pNpc->CurrentAbsOrigin(), goal.target, &goal.dir);
		goal.facing = goal.dir;
		goal.speed = 100.0f;
		goal.curExpectedDist = 10.0f;
		goal.flags = AILMG_TARGET_IS_GOAL;
		goal.pPath = m_pNav->GetPath();
		return goal;
	}
};

TEST_F(SteeringTest, ABlockedStepIsSteeredAsideUnlessSteeringIsOff)
{
	m_pNpc->SetAbsoluteOrigin(Vector(60, 0, 0));
	StoreStraightRoute(250.0f);
	CAI_LocalNavigator *local = m_pNpc->GetLocalNavigator();

	AI_MoveGoal_t goal = GoalToward(250.0f);
	EXPECT_EQ(local->MoveCalc(&goal), MOVE_OK);
	EXPECT_GT(std::fabs(goal.dir.y), 0.3f) << "turned away from the pillar";
	EXPECT_TRUE(local->PlaneSolver()->IsDetouring());

	// Steering off: the direction stays and the step ends at the pillar.
	local->ResetObstacleState();
	Var("ai_no_steer")->SetIntValue(1);
	goal = GoalToward(250.0f);
	EXPECT_EQ(local->MoveCalc(&goal), MOVE_OK);
	EXPECT_EQ(goal.dir, Vector(1, 0, 0));
	EXPECT_LT(goal.maxDist, 40.0f - 13.0f + 0.5f) << "shortened to the clear distance";
	EXPECT_FALSE(local->PlaneSolver()->IsDetouring());

	// A goal speed of 0 never steers.
	Var("ai_no_steer")->Revert();
	goal = GoalToward(250.0f);
	goal.speed = 0.0f;
	Vector direction;
	EXPECT_FALSE(local->PlaneSolver()->Solve(goal, 0.0f, &direction));
}

TEST_F(SteeringTest, TheDirectProbeDrawnForDebuggingMarksTheEntityInTheWay)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	MakePlayer(Vector(-200, 0, 0));  // the viewer, looking along +x
	Var("ai_debug_directnavprobe")->SetIntValue(1);
	CAI_BaseNPC *other = MakeNpc(Vector(80, 0, 0), 0.0f);
	other->CollisionProp()->SetSolidKind(SOLID_BBOX);
	m_pNpc->SetAbsoluteOrigin(Vector(30, 0, 0));
	StoreStraightRoute(250.0f);
	CSpewCapture spew;
	AI_MoveGoal_t goal = GoalToward(250.0f);
	m_pNpc->GetLocalNavigator()->MoveCalc(&goal);
	Var("ai_debug_directnavprobe")->Revert();
	debugoverlay = saved;

	// The probe in red, then a red cross of three lines at the NPC's centre.
	const Vector centre = other->GetWorldCentre();
	int crossLines = 0;
	for (const CRecordingOverlay::Line &line : overlay.m_Lines)
	{
		if (((line.from + line.to) * 0.5f - centre).Length() < 0.01f && line.r == 255 && line.g == 0)
			++crossLines;
	}
	EXPECT_EQ(crossLines, 3);
	ASSERT_FALSE(overlay.m_Lines.empty());
	EXPECT_EQ(overlay.m_Lines.front().from, Vector(30, 0, 0));
	EXPECT_EQ(overlay.m_Lines.front().r, 255);
}

TEST_F(SteeringTest, SteeringGivesUpOnATargetItDoesNotGetCloserTo)
{
	m_pNpc->SetAbsoluteOrigin(Vector(60, 0, 0));
	StoreStraightRoute(250.0f);
	CAI_SteeringSolver *solver = m_pNpc->GetLocalNavigator()->PlaneSolver();
	Vector direction;
	const AI_MoveGoal_t goal = GoalToward(250.0f);
	ASSERT_TRUE(solver->Solve(goal, 27.0f, &direction));
	SetTime(Now() + 0.5f);
	EXPECT_TRUE(solver->Solve(goal, 27.0f, &direction)) << "within 0.75 s";
	SetTime(Now() + 0.5f);
	EXPECT_FALSE(solver->Solve(goal, 27.0f, &direction)) << "a second without getting closer";
	EXPECT_FALSE(solver->Solve(goal, 27.0f, &direction));

	// A new target starts over.
	EXPECT_TRUE(solver->Solve(GoalToward(260.0f), 27.0f, &direction));
}

TEST_F(SteeringTest, AnNpcWalkingIntoThePillarIsSteeredRoundItToTheGoal)
{
	StoreStraightRoute(250.0f);
	EXPECT_LE(WalkUntilDone(120), 120);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, 250.0f, 10.5f);
	EXPECT_EQ(m_pNpc->m_nArrivals, 1);
}

TEST_F(SteeringTest, AnotherNpcInTheWayIsAvoidedButOneWalkingAheadIsNot)
{
	CNavNpc *other = MakeNpc<CNavNpc>(Vector(-300, 200, 0), 0.0f);
	m_pNpc->SetAbsoluteOrigin(Vector(-300, 0, 0));
	StoreStraightRoute(-100.0f);
	m_pNpc->GetMotor()->m_vecVelocity = Vector(100, 0, 0);
	CAI_SteeringSolver *solver = m_pNpc->GetLocalNavigator()->PlaneSolver();

	// Standing 40 ahead and 20 to the left: the NPC turns right of it.
	other->SetAbsoluteOrigin(Vector(-260, 20, 0));
	Vector direction;
	AI_MoveGoal_t goal = GoalToward(-100.0f);
	ASSERT_TRUE(solver->Solve(goal, 100.0f, &direction));
	EXPECT_LT(direction.y, -0.3f);

	// Walking the same way as fast: no repulsion, straight on.
	solver->Reset();
	other->GetMotor()->m_vecVelocity = Vector(100, 0, 0);
	goal = GoalToward(-100.0f);
	ASSERT_TRUE(solver->Solve(goal, 100.0f, &direction));
	EXPECT_NEAR(direction.y, 0.0f, 0.01f);
}

TEST_F(SteeringTest, ObstructionsNearAWaypointCountAsArrivalAndStuckNpcsFail)
{
	// Waypoint tolerance 13: an intermediate waypoint 40 ahead with the way
	// blocked 39.5 ahead is reached; 60 ahead it is not.
	m_pNav->GetPath()->Clear();
	m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
	m_pNav->GetPath()->m_waypointTolerance = 13.0f;
	AI_Waypoint_t *first = AI_Waypoint_t::New(Vector(40, 0, 0), 0.0f, NAVTYPE_GROUND, 0, -1);
	LinkWaypointAfter(first, AI_Waypoint_t::New(Vector(40, 100, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1));
	m_pNav->GetPath()->StoreWaypoints(first, true);
	AI_MoveGoal_t goal;
	goal.maxDist = 60.0f;
	int result = MOVE_BLOCKED_BY_WORLD;
	EXPECT_FALSE(m_pNav->OnObstructionBeforeSteer(goal, 39.5f, &result));
	goal.maxDist = 40.0f;
	EXPECT_TRUE(m_pNav->OnObstructionBeforeSteer(goal, 39.5f, &result));
	EXPECT_EQ(result, MOVE_OK);
	EXPECT_EQ(goal.maxDist, 39.5f);
	EXPECT_EQ(m_pNav->CurrentWaypointPos(), Vector(40, 100, 0)) << "the waypoint was passed";

	// Turning speeds up near the waypoint: 25 units away, 45 becomes 78.75.
	m_pNpc->SetAbsoluteOrigin(Vector(40, 75, 0));
	m_pNpc->m_flGroundSpeed = 100.0f;
	EXPECT_FLOAT_EQ(m_pNav->YawSpeedOverride(), 78.75f);

	// Steering failing for over a second at speed within 12 units: stuck.
	goal = AI_MoveGoal_t();
	goal.maxDist = 25.0f;
	goal.flags = AILMG_NO_AVOIDANCE_PATHS;
	result = MOVE_BLOCKED_BY_WORLD;
	EXPECT_FALSE(m_pNav->OnSteerFailed(goal, 0.0f, &result));
	SetTime(Now() + 0.6f);
	m_pNpc->SetAbsoluteOrigin(Vector(40, 80, 0));
	EXPECT_FALSE(m_pNav->OnSteerFailed(goal, 0.0f, &result));
	SetTime(Now() + 0.6f);
	m_pNav->SetNavType(NAVTYPE_FLY);
	EXPECT_FALSE(m_pNav->OnSteerFailed(goal, 0.0f, &result)) << "a flyer is never stuck this way";
	m_pNav->SetNavType(NAVTYPE_GROUND);
	EXPECT_TRUE(m_pNav->OnSteerFailed(goal, 0.0f, &result));
	EXPECT_EQ(result, MOVE_ILLEGAL);
}

TEST_F(SteeringTest, ABlockingNpcIsWaitedForAQuarterSecondInEveryThree)
{
	CNavNpc *blocker = MakeNpc<CNavNpc>(Vector(40, 0, 0), 0.0f);
	AI_MoveTrace_t trace;
	trace.fStatus = MOVE_BLOCKED_BY_NPC;
	trace.pObstruction = blocker;
	const float start = Now();
	// Each sub-step clears the waiting flag before the hooks run.
	const struct
	{
		float at;
		bool waits;
	} steps[] = {{0.0f, true}, {0.1f, true}, {0.3f, false}, {2.9f, false}, {3.1f, true}};
	for (const auto &step : steps)
	{
		SetTime(start + step.at);
		m_pNav->m_fPeerMoveWait = false;
		EXPECT_EQ(m_pNav->WaitForBlockingNPC(trace), step.waits) << "at " << step.at;
	}
}

// A route of waypoints every 50 units along x from the NPC at the origin.
class SimplifyTest : public SteeringTest
{
protected:
	void StoreRoute(const std::vector<Vector> &points, int flagsOfFirst = 0)
	{
		AI_Waypoint_t *route = nullptr;
		for (size_t i = points.size(); i-- > 0;)
		{
			int flags = i + 1 == points.size() ? WPFLAG_GOAL : 0;
			if (i == 0)
				flags |= flagsOfFirst;
			AI_Waypoint_t *w = AI_Waypoint_t::New(points[i], 0.0f, NAVTYPE_GROUND, flags, -1);
			if (route)
				LinkWaypointAfter(w, route);
			route = w;
		}
		m_pNav->GetPath()->Clear();
		m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
		m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
		m_pNav->GetPath()->StoreWaypoints(route, true);
	}
};

TEST_F(SimplifyTest, AStraightWayAheadReplacesTheWaypointsBeforeIt)
{
	m_pNpc->SetAbsoluteOrigin(Vector(-200, 300, 0));
	const std::vector<Vector> zigzag = {
		Vector(-150, 320, 0), Vector(-100, 300, 0), Vector(-50, 320, 0), Vector(0, 300, 0), Vector(50, 300, 0)};
	StoreRoute(zigzag);
	ASSERT_TRUE(m_pNav->SimplifyPath(true, -1.0f));
	const std::vector<Vector> route = Route();
	ASSERT_LT(route.size(), zigzag.size());
	EXPECT_EQ(route.back(), zigzag.back()) << "the goal stays";
	EXPECT_GT(route.front().x, -100.0f) << "the scan reached past the first corners";

	// Not due again for a second without COND_IN_PVS; nothing in between.
	StoreRoute(zigzag);
	EXPECT_FALSE(m_pNav->SimplifyPath(false, -1.0f));
	EXPECT_EQ(Route().size(), zigzag.size());

	// A route held at its first waypoint is left alone.
	m_pNav->m_flNextSimplifyTime = 0.0f;
	StoreRoute(zigzag, WPFLAG_KEEP);
	EXPECT_FALSE(m_pNav->SimplifyPath(true, -1.0f));
	EXPECT_EQ(Route().size(), zigzag.size());

	// The point ahead on the route, and the last waypoint beyond its end.
	Vector point;
	ASSERT_TRUE(m_pNav->PathPointAhead(&point, 50.0f, false));
	EXPECT_NEAR((point - m_pNpc->CurrentAbsOrigin()).Length(), 50.0f, 0.01f);
	ASSERT_TRUE(m_pNav->PathPointAhead(&point, 5000.0f, false));
	EXPECT_EQ(point, zigzag.back());
}

TEST_F(SimplifyTest, ANodeWalkedWellPastIsReplacedByALocalRouteToTheSegment)
{
	m_pNpc->SetAbsoluteOrigin(Vector(-180, 330, 0));
	StoreRoute({Vector(-300, 300, 0), Vector(-100, 300, 0), Vector(0, 300, 0)});
	AI_Waypoint_t *c = m_pNav->GetPath()->GetCurWaypoint();
	c->ModifyFlags(WPFLAG_NODE, true);
	c->GetNext()->ModifyFlags(WPFLAG_NODE, true);
	ASSERT_TRUE(m_pNav->CutBackToSegment());
	const std::vector<Vector> route = Route();
	ASSERT_EQ(route.size(), 3u);
	EXPECT_EQ(route[0], Vector(-180, 300, 0)) << "the foot point beside the NPC";
	EXPECT_EQ(route[1], Vector(-100, 300, 0));
	EXPECT_TRUE(m_pNav->GetPath()->GetCurWaypoint()->Flags() & WPFLAG_DETOUR);
	EXPECT_EQ(m_pNav->GetPath()->LastNodeReached(), -1) << "no node is recorded for the replaced ones";

	// Not yet halfway past: nothing.
	m_pNpc->SetAbsoluteOrigin(Vector(-290, 330, 0));
	StoreRoute({Vector(-300, 300, 0), Vector(-100, 300, 0), Vector(0, 300, 0)});
	m_pNav->GetPath()->GetCurWaypoint()->ModifyFlags(WPFLAG_NODE, true);
	m_pNav->GetPath()->GetCurWaypoint()->GetNext()->ModifyFlags(WPFLAG_NODE, true);
	EXPECT_FALSE(m_pNav->CutBackToSegment());
}
TEST_F(SimplifyTest, AFlyerProgressesByTolerancesAndClearLines)
{
	m_pNav->SetNavType(NAVTYPE_FLY);
	m_pNpc->m_afCapability = bits_CAP_MOVE_FLY;
	m_pNpc->SetAbsoluteOrigin(Vector(-500, 300, 100));
	const auto flyRoute = [&](std::vector<Vector> points, int flagsOfFirst = 0) {
		StoreRoute(points, flagsOfFirst);
		for (AI_Waypoint_t *w = m_pNav->GetPath()->GetCurWaypoint(); w; w = w->GetNext())
			w->m_iWPType = NAVTYPE_FLY;
		m_pNav->GetPath()->m_goalTolerance = 0.0f;
	};
	AI_ProgressFlyPathParams_t params;
	params.collisionMask = 0x0202400B;
	params.strictPointTolerance = 32.0f;

	// Within 100 of an intermediate waypoint with a clear line on: passed.
	flyRoute({Vector(-420, 300, 100), Vector(-200, 300, 100), Vector(0, 300, 100)});
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_ADVANCED);
	EXPECT_EQ(m_pNav->CurrentWaypointPos(), Vector(-200, 300, 100));

	// A kept waypoint counts only within the strict tolerance.
	flyRoute({Vector(-420, 300, 100), Vector(-200, 300, 100)}, WPFLAG_KEEP);
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_NO_CHANGE) << "80 from a kept waypoint";
	params.strictPointTolerance = 90.0f;
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_ADVANCED);
	params.strictPointTolerance = 32.0f;

	// Out of reach of the waypoint, a flyer that simplifies takes a shortcut
	// along the route, at most once per 0.3 s.
	SetTime(Now() + 0.5f);
	params.bTrySimplify = true;
	flyRoute({Vector(-350, 300, 100), Vector(-200, 300, 100), Vector(0, 300, 100)});
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_ADVANCED);
	EXPECT_GT(m_pNav->CurrentWaypointPos().x, -350.0f);
	flyRoute({Vector(-350, 300, 100), Vector(-200, 300, 100), Vector(0, 300, 100)});
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_NO_CHANGE) << "not again within 0.3 s";
	params.bTrySimplify = false;

	// The goal counts within the larger of the two tolerances.
	flyRoute({Vector(-490, 300, 100)});
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_COMPLETE);
	flyRoute({Vector(-400, 300, 100)});
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_NO_CHANGE);
	m_pNav->GetPath()->m_goalTolerance = 120.0f;
	EXPECT_EQ(m_pNav->ProgressFlyPath(params), AINPP_COMPLETE);
}
} // namespace
