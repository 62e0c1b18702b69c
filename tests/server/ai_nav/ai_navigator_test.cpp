// The navigator: goals and their routes, moving along a route, stopping,
// and the pathfinder's route building beneath it, on a floor (top at z 0)
// with a wall whose face is at x 300 (y -100 .. 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/icollideable.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "game_shared/save/saverestore.h"
#include "levelregistries.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/triggers/utilitytriggers.h"
#include "spewcapture.h"
#include "testmodels.h"
#include "tests/server/ai_nav/navigatortest.h"

namespace
{
class NavigatorTest : public NavigatorWorldTest
{
protected:
	NavigatorTest() : NavigatorWorldTest("box -2048 -2048 -64 2048 2048 0\nbox 300 -100 0 316 100 200\n") {}
};

TEST_F(NavigatorTest, ALocationGoalIsWalkedToAndCompletesNavigation)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(200, 0, 0), ACT_RUN)));
	EXPECT_EQ(m_pNav->GetGoalType(), GOALTYPE_LOCATION);
	ASSERT_EQ(Route().size(), 1u) << "a straight local route";
	EXPECT_TRUE(m_pNav->CurrentWaypointIsGoal());
	EXPECT_EQ(m_pNav->GoalTolerance(), m_pNpc->DefaultGoalTolerance()) << "-1 with none before";

	// The model's run covers 100 units a second: about 2 s to the goal.
	const int thinks = WalkUntilDone(40);
	EXPECT_GE(thinks, 19);
	EXPECT_LE(thinks, 23);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, 200.0f, 0.07f);
	EXPECT_EQ(m_pNpc->m_nArrivals, 1);
	EXPECT_FALSE(m_pNav->HasActiveRoute());
}

TEST_F(NavigatorTest, APositionGoalThatNamesNoPlaceHasNoRoute)
{
	// Neither on a cleared path (whose goal position is the origin) nor after
	// a goal that had a place.
	for (const bool earlier : {false, true})
	{
		m_pNav->ClearGoal();
		if (earlier)
		{
			ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(200, 0, 0), ACT_RUN)));
		}
		for (const GoalType_t type : {GOALTYPE_LOCATION, GOALTYPE_LOCATION_NEAREST_NODE, GOALTYPE_COVER})
		{
			AI_NavigationGoal_t nowhere(AIN_NO_DEST);
			nowhere.type = type;
			EXPECT_FALSE(m_pNav->SetGoal(nowhere)) << earlier << " " << type;
			EXPECT_FALSE(m_pNav->HasActiveRoute()) << earlier << " " << type;
			EXPECT_EQ(m_pNav->GetGoalType(), GOALTYPE_NONE);
		}
	}
}

TEST_F(NavigatorTest, GoalToleranceAndTargetRules)
{
	CSpewCapture spew;
	Developer(1);
	m_pNpc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;

	// -1 keeps an earlier tolerance; with the clear-state flag the default.
	AI_NavigationGoal_t goal(Vector(100, 0, 0), ACT_RUN, 50.0f);
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	goal.tolerance = AIN_DEF_TOLERANCE;
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	EXPECT_EQ(m_pNav->GoalTolerance(), 50.0f);
	ASSERT_TRUE(m_pNav->SetGoal(goal, SETGOAL_CLEAR_STATE));
	EXPECT_EQ(m_pNav->GoalTolerance(), m_pNpc->DefaultGoalTolerance());
	goal.tolerance = AIN_HULL_TOLERANCE;
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	EXPECT_EQ(m_pNav->GoalTolerance(), AI_HullWidth(m_pNpc->GetHullType()));

	// A tiny tolerance is taken but reported.
	goal.tolerance = 0.05f;
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	EXPECT_EQ(m_pNav->GoalTolerance(), 0.05f);
	EXPECT_NE(spew.Text().find("Suspicious navigation goal tolerance specified"), std::string::npos);

	// A target entity goal aims at the target plus the destination offset.
	CBaseEntity *target = MakeNpc(Vector(150, 60, 0), 0.0f);
	m_pNpc->StoreTargetEntity(target);
	AI_NavigationGoal_t targetGoal(GOALTYPE_TARGETENT, ACT_RUN);
	targetGoal.dest = Vector(0, 0, 32);
	ASSERT_TRUE(m_pNav->SetGoal(targetGoal));
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(150, 60, 32));
	EXPECT_EQ(m_pNav->GetPath()->m_vecTargetOffset, Vector(0, 0, 32));
	EXPECT_EQ(m_pNav->PathTargetEntity(), target);

	// The default target (and none) leave the path's target alone.
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN)));
	EXPECT_EQ(m_pNav->PathTargetEntity(), target);
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN, -1.0f, 0, nullptr)));
	EXPECT_EQ(m_pNav->PathTargetEntity(), target);
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN), SETGOAL_CLEAR_TARGET));
	EXPECT_EQ(m_pNav->PathTargetEntity(), nullptr);

	// The goal report names the target by its entity index, not its address.
	Var("ai_debug_nav")->SetIntValue(1);
	spew.Clear();
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN, -1.0f, 0, target)));
	Var("ai_debug_nav")->Revert();
	EXPECT_TRUE(spew.Contains("[Nav]    Target:       " + std::to_string(target->EntityIndex()) + " "));
	EXPECT_TRUE(spew.Contains("[Nav] New goal set:"));
}

TEST_F(NavigatorTest, RoutesAreLocalWhenCloseAndOverTheGraphBeyond600)
{
	CAI_Pathfinder *pathfinder = m_pNpc->GetPathfinder();
	// Start and goal within 0.0625: one waypoint, no probe.
	AI_Waypoint_t *route = pathfinder->BuildRoute(Vector(0, 0, 0), Vector(0.05f, 0, 0), nullptr, 10.0f, NAVTYPE_GROUND);
	ASSERT_NE(route, nullptr);
	EXPECT_EQ(route->GetNext(), nullptr);
	EXPECT_TRUE(route->Flags() & WPFLAG_GOAL);
	DeleteWaypointsFrom(route);

	// 601 away with no graph: no route; with nodes along the way, the graph.
	EXPECT_EQ(pathfinder->BuildRoute(Vector(0, 0, 0), Vector(-601, 0, 0), nullptr, 10.0f, NAVTYPE_GROUND), nullptr);
	const int a = Node(-50, 0), b = Node(-300, 0), c = Node(-560, 0);
	Link(a, b);
	Link(b, c);
	route = pathfinder->BuildRoute(Vector(0, 0, 0), Vector(-601, 0, 0), nullptr, 10.0f, NAVTYPE_GROUND);
	ASSERT_NE(route, nullptr);
	std::vector<int> nodes;
	for (AI_Waypoint_t *w = route; w; w = w->GetNext())
		nodes.push_back(w->iNodeID);
	EXPECT_EQ(nodes, (std::vector<int>{a, b, c, -1}));
	EXPECT_EQ(LastWaypoint(route)->vecLocation, Vector(-601, 0, 0));
	EXPECT_TRUE(LastWaypoint(route)->Flags() & WPFLAG_GOAL);
	DeleteWaypointsFrom(route);

	// Nodes in unconnected zones: no route (and no message).
	m_Network.GetNode(c)->SetZone(AI_NODE_FIRST_ZONE + 1);
	EXPECT_EQ(pathfinder->BuildRoute(Vector(0, 0, 0), Vector(-601, 0, 0), nullptr, 10.0f, NAVTYPE_GROUND), nullptr);
}

TEST_F(NavigatorTest, AWallIsPassedByADetourPoint)
{
	// The wall stands between, near its end: a detour waypoint leads round.
	m_pNpc->SetAbsoluteOrigin(Vector(200, 95, 0));
	AI_Waypoint_t *detour = m_pNpc->GetPathfinder()->BuildRoute(Vector(200, 95, 0), Vector(450, 95, 0), nullptr,
		m_pNpc->DefaultGoalTolerance(), NAVTYPE_GROUND);
	ASSERT_NE(detour, nullptr);
	EXPECT_TRUE(detour->Flags() & WPFLAG_DETOUR);
	EXPECT_GT(detour->vecLocation.y, 100.0f + 13.0f) << "the hull clears the wall's end";
	DeleteWaypointsFrom(detour);

	// The navigator's route may already cut the detour's corner: its first
	// point still clears the wall's end.
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(450, 95, 0), ACT_RUN)));
	const std::vector<Vector> route = Route();
	ASSERT_EQ(route.size(), 2u);
	EXPECT_GT(route[0].y, 100.0f + 13.0f) << "the hull clears the wall's end";
	EXPECT_LE(WalkUntilDone(80), 80);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().x, 450.0f, 0.1f);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().y, 95.0f, 0.1f);
}

// With the NPC's detour overlay on, a detour search keeps its legs: red with
// a cross where a blocked leg stopped, green for the open pair; the NPC's
// shapes draw them until the overlay is turned off.
TEST_F(NavigatorTest, TheDetourOverlayDrawsTheLegsTheSearchTried)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	MakePlayer(Vector(0, 95, 0));  // the viewer, looking along +x
	m_pNpc->SetAbsoluteOrigin(Vector(200, 95, 0));
	m_pNpc->m_debugOverlays |= OVERLAY_NPC_TRIANGULATE_BIT;
	AI_Waypoint_t *detour = m_pNpc->GetPathfinder()->BuildRoute(Vector(200, 95, 0), Vector(450, 95, 0), nullptr,
		m_pNpc->DefaultGoalTolerance(), NAVTYPE_GROUND);
	ASSERT_NE(detour, nullptr);
	const Vector point = detour->vecLocation;
	DeleteWaypointsFrom(detour);
	overlay.m_Lines.clear();
	m_pNpc->DrawDebugShapes();
	int red = 0, green = 0;
	bool greenToPoint = false;
	for (const CRecordingOverlay::Line &line : overlay.m_Lines)
	{
		if (line.r == 255 && line.g == 0 && line.b == 0)
			++red;
		if (line.r == 0 && line.g == 255 && line.b == 0)
		{
			++green;
			greenToPoint |= line.from == Vector(200, 95, 0) && line.to == point;
		}
	}
	EXPECT_EQ(green, 2);
	EXPECT_TRUE(greenToPoint);
	// Each refused candidate: its two legs and a cross of two lines.
	EXPECT_GT(red, 0);
	EXPECT_EQ(red % 4, 0);

	m_pNpc->m_debugOverlays &= ~OVERLAY_NPC_TRIANGULATE_BIT;
	overlay.m_Lines.clear();
	m_pNpc->DrawDebugShapes();
	m_pNpc->m_debugOverlays |= OVERLAY_NPC_TRIANGULATE_BIT;
	m_pNpc->DrawDebugShapes();
	debugoverlay = saved;
	EXPECT_TRUE(overlay.m_Lines.empty()) << "turning the overlay off clears the lines";
}

TEST_F(NavigatorTest, MovingCapsTheIntervalAndStopsAnEndlessRoute)
{
	// From a standstill, a think of 2.5 s moves as far as one of 1 s.
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 300, 0), ACT_RUN)));
	m_pNav->Move(2.5f);
	const float capped = m_pNpc->GetLocalOrigin().Length();
	m_pNav->StopMoving(true);
	m_pNpc->AssignLocalOrigin(Vector(0, 0, 0));
	m_pNpc->GetMotor()->MoveStop();
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 300, 0), ACT_RUN)));
	m_pNav->Move(1.0f);
	EXPECT_GT(capped, 10.0f);
	EXPECT_NEAR(capped, m_pNpc->GetLocalOrigin().Length(), 0.01f);

	// Twenty waypoints 0.01 apart at the NPC's feet: each is reached without
	// moving, and the 17th sub-step ends the think.
	CSpewCapture spew;
	Developer(1);
	m_pNav->ClearGoal();
	const Vector at = m_pNpc->GetLocalOrigin();
	AI_Waypoint_t *route = nullptr;
	for (int i = 19; i >= 0; --i)
	{
		AI_Waypoint_t *w = AI_Waypoint_t::New(at + Vector(0.001f * i, 0, 0), 0.0f, NAVTYPE_GROUND, i == 19 ? WPFLAG_GOAL : 0, -1);
		if (route)
			LinkWaypointAfter(w, route);
		route = w;
	}
	m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
	m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
	m_pNav->GetPath()->StoreWaypoints(route);
	m_pNav->m_flNextSimplifyTime = Now() + 10.0f;  // no shortcut takes waypoints away
	m_pNav->Move(0.1f);
	EXPECT_NE(spew.Text().find("navigation not terminating. Possibly bad cyclical solving?"), std::string::npos);
	int left = 0;
	for (AI_Waypoint_t *w = m_pNav->GetPath()->GetCurWaypoint(); w; w = w->GetNext())
		++left;
	EXPECT_EQ(left, 20 - 17 - 1) << "17 waypoints passed, and the blocked move's hook passed the one at the NPC's feet";
}

TEST_F(NavigatorTest, AStoppingPathCopiesTheFirstWaypointAndEndsOnTheNextSegment)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN)));
	m_pNav->GetPath()->ClearWaypoints();
	AI_Waypoint_t *first = AI_Waypoint_t::New(Vector(20, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_NODE, 3);
	AI_Waypoint_t *second = AI_Waypoint_t::New(Vector(20, 100, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1);
	LinkWaypointAfter(first, second);
	m_pNav->GetPath()->StoreWaypoints(first);

	// Stopping distance v^2 / 2a = 30.
	m_pNpc->GetMotor()->m_vecVelocity = Vector(std::sqrt(6000.0f), 0, 0);
	CAI_WaypointList list;
	ASSERT_TRUE(m_pNav->BuildStoppingPath(&list));
	AI_Waypoint_t *copy = list.GetFirst();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->vecLocation, Vector(20, 0, 0));
	EXPECT_EQ(copy->iNodeID, -1);
	EXPECT_EQ(copy->Flags() & (WPFLAG_NODE | WPFLAG_GOAL), 0);
	ASSERT_NE(copy->GetNext(), nullptr);
	EXPECT_NEAR(copy->GetNext()->vecLocation.y, 10.0f, 0.01f);
	EXPECT_TRUE(copy->GetNext()->Flags() & WPFLAG_GOAL);
	EXPECT_EQ(copy->GetNext()->GetNext(), nullptr);
	list.RemoveAll();

	// Standing still: no stopping path.
	m_pNpc->GetMotor()->m_vecVelocity = Vector(0, 0, 0);
	EXPECT_FALSE(m_pNav->BuildStoppingPath(&list));
}

TEST_F(NavigatorTest, StoppingWalksTheStoppingPathOrCompletesAtOnce)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(400, 400, 0), ACT_RUN)));
	m_pNav->Move(0.5f);
	ASSERT_GT(m_pNpc->GetMotor()->GetCurVel().Length(), 50.0f);
	const int arrivals = m_pNpc->m_nArrivals;

	// Not immediate: the NPC finishes on its stopping path.
	EXPECT_TRUE(m_pNav->StopMoving(false));
	EXPECT_TRUE(m_pNav->HasActiveRoute());
	EXPECT_EQ(m_pNav->GoalTolerance(), 6.0f);
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN);
	EXPECT_LT(m_pNav->RemainingDistance(), 100.0f);
	EXPECT_EQ(m_pNpc->m_nArrivals, arrivals);

	// Immediate: navigation completes at once.
	EXPECT_TRUE(m_pNav->StopMoving(true));
	EXPECT_FALSE(m_pNav->HasActiveRoute());
	EXPECT_EQ(m_pNpc->m_nArrivals, arrivals + 1);

	// With clipped paths off a walking NPC keeps none.
	Var("ai_use_clipped_paths")->SetIntValue(0);
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(400, 400, 0), ACT_RUN)));
	m_pNav->Move(0.5f);
	m_pNav->ClearGoal();
	EXPECT_TRUE(m_pNav->StoppingPath()->IsEmpty());
}

TEST_F(NavigatorTest, ARouteSearchTimeHoldsTheFailureBack)
{
	// An NPC boxed in by a wall of no graph: no route to the far side.
	m_pNpc->m_ScheduleState = {};
	m_pNav->m_timePathRebuildMax = 5.0f;
	AI_NavigationGoal_t goal(Vector(1500, 0, 0), ACT_RUN);
	EXPECT_FALSE(m_pNav->SetGoal(goal));
	EXPECT_TRUE(m_pNpc->m_afMemory & bits_MEMORY_PATH_FAILED);
	EXPECT_FALSE(m_pNav->m_bLastNavFailed) << "no failure notice yet";

	// Three seconds later a route exists: the bit is cleared.
	SetTime(Now() + 3.0f);
	m_pNav->m_timePathRebuildMax = 5.0f;
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 300, 0), ACT_RUN)));
	EXPECT_FALSE(m_pNpc->m_afMemory & bits_MEMORY_PATH_FAILED);

	// Failing again, then past the search time: the navigation fails.
	m_pNav->m_timePathRebuildMax = 5.0f;
	EXPECT_FALSE(m_pNav->SetGoal(goal));
	SetTime(Now() + 5.5f);
	EXPECT_FALSE(m_pNav->FindPath(false, false));
	EXPECT_TRUE(m_pNav->m_bLastNavFailed);
}

TEST_F(NavigatorTest, UpdatingTheGoalWhileJumpingIsRefused)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(100, 0, 0), ACT_RUN)));
	m_pNav->SetNavType(NAVTYPE_JUMP);
	EXPECT_FALSE(m_pNav->UpdateGoalPos(Vector(0, 100, 0)));
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(100, 0, 0));
	m_pNav->SetNavType(NAVTYPE_GROUND);
	EXPECT_TRUE(m_pNav->UpdateGoalPos(Vector(0, 100, 0)));
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(0, 100, 0));
}

TEST_F(NavigatorTest, ANearestNodeGoalEndsAtTheNodeNearestTheGoal)
{
	const int a = Node(40, 0), b = Node(300, 300), c = Node(600, 300);
	Link(a, b);
	Link(b, c);
	AI_NavigationGoal_t goal(Vector(620, 340, 0), ACT_RUN);
	goal.type = GOALTYPE_LOCATION_NEAREST_NODE;
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	EXPECT_EQ(m_pNav->GetPath()->GetGoalWaypoint()->iNodeID, c);
	EXPECT_EQ(m_pNav->GetGoalPos(), m_Network.GetNode(c)->PositionForHull(m_pNpc->GetHullType()));
}

// West of the NPC two ways lead past a node of hint group "beta" (the
// short one) or of group "alpha"; an ai_changehintgroup puts the NPC in
// group "alpha" with or without limiting its navigation to it.
TEST_F(NavigatorTest, AHintGroupLimitKeepsRoutesAndNearestNodesOffOtherGroups)
{
	const int a = Node(-50, 0), b = Node(-350, 0), c = Node(-350, 300), e = Node(-650, 0);
	Link(a, b);
	Link(b, e);
	Link(a, c);
	Link(c, e);
	CAI_Hint *hints[4] = {};
	const int nodes[4] = {a, b, c, e};
	for (int i = 0; i < 4; ++i)
	{
		HintNodeData data = {};
		data.nNodeID = nodes[i];
		data.nTargetWCNodeID = -1;
		data.strGroup = nodes[i] == b ? "beta" : "alpha";
		data.vecPosition = m_Network.GetNode(nodes[i])->GetOrigin();
		hints[i] = CAI_HintDirectory::CreateHint(data);
		m_Context.Track(hints[i]);
		m_Network.GetNode(nodes[i])->SetHint(hints[i]);
	}
	auto routeNodes = [this]() {
		std::vector<int> ids;
		for (AI_Waypoint_t *w = m_pNav->GetPath()->GetCurWaypoint(); w; w = w->GetNext())
		{
			if (w->iNodeID >= 0)
				ids.push_back(w->iNodeID);
		}
		return ids;
	};
	// Each nearest-node search below is made afresh.
	Var("ai_no_node_cache")->SetIntValue(1);
	auto *change = Make<CAI_ChangeHintGroup>("ai_changehintgroup");
	change->ApplyKeyValue("SearchName", "walker");
	change->ApplyKeyValue("NewHintGroup", "alpha");
	const struct
	{
		const char *limiting;
		int through;
		int nearestToB;
	} cases[] = {
		{"1", c, c},
		{"0", b, b},
	};
	for (const auto &k : cases)
	{
		change->ApplyKeyValue("hintlimiting", k.limiting);
		inputdata_t data{};
		change->InputActivate(data);
		ASSERT_STREQ(m_pNpc->HintGroup(), "alpha");
		m_pNpc->SetAbsoluteOrigin(Vector(0, 0, 0));
		ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(-700, 0, 0), ACT_RUN))) << k.limiting;
		// (The route may leave out the node beside the NPC.)
		const std::vector<int> route = routeNodes();
		const int avoided = k.through == c ? b : c;
		EXPECT_NE(std::find(route.begin(), route.end(), k.through), route.end()) << "limiting " << k.limiting;
		EXPECT_EQ(std::find(route.begin(), route.end(), avoided), route.end()) << "limiting " << k.limiting;
		EXPECT_EQ(route.back(), e);
		EXPECT_EQ(m_Network.FindNearestNode(m_pNpc, Vector(-350, 10, 0)), k.nearestToB) << "limiting " << k.limiting;
		m_pNav->ClearGoal();
	}

	// Limited with no group at all: nothing is refused.
	m_pNpc->SetHintGroup(nullptr, true);
	EXPECT_FALSE(m_pNpc->IsUnusableNode(b, hints[1]));
	// A node without a hint is refused to a limited NPC.
	m_pNpc->SetHintGroup("alpha", true);
	EXPECT_TRUE(m_pNpc->IsUnusableNode(b, nullptr));
	EXPECT_FALSE(m_pNpc->IsUnusableNode(a, hints[0]));
	for (int node : nodes)
		m_Network.GetNode(node)->SetHint(nullptr);
	Var("ai_no_node_cache")->Revert();
}

TEST_F(NavigatorTest, ABlockedLinkIsMarkedStaleAndTestedAgainAtMostOnceASecond)
{
	const int a = Node(0, 0), b = Node(600, 0);
	CAI_GraphLink *link = Link(a, b);
	// The wall stands across the link.
	AI_Waypoint_t *first = AI_Waypoint_t::New(Vector(0, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_NODE, a);
	AI_Waypoint_t *second = AI_Waypoint_t::New(Vector(600, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_NODE | WPFLAG_GOAL, b);
	LinkWaypointAfter(first, second);
	m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
	m_pNav->GetPath()->StoreGoalPosition(Vector(600, 0, 0));
	m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
	m_pNav->GetPath()->StoreWaypoints(first);
	m_pNav->GetPath()->Advance();
	EXPECT_EQ(m_pNav->GetPath()->LastNodeReached(), a);
	EXPECT_TRUE(m_pNav->MarkStaleLinks());
	EXPECT_TRUE(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED);
	EXPECT_FLOAT_EQ(link->m_timeStaleExpires, Now() + 4.0f);

	// Before the time runs out the link stays unusable without a test.
	CAI_Pathfinder *pathfinder = m_pNpc->GetPathfinder();
	EXPECT_FALSE(pathfinder->IsLinkUsable(link, a));
	// After it, one re-test: the wall still blocks, so another second.
	SetTime(Now() + 4.5f);
	EXPECT_FALSE(pathfinder->IsLinkUsable(link, a));
	EXPECT_FLOAT_EQ(link->m_timeStaleExpires, Now() + 1.0f);
	EXPECT_EQ(pathfinder->m_flLastStaleLinkCheckTime, Now());
	// The way opens (the NPC walks round nothing: the link runs beside the
	// wall now); a second later the re-test clears the bit for everyone.
	m_Network.GetNode(a)->m_vOrigin = Vector(0, 200, 0);
	m_Network.GetNode(b)->m_vOrigin = Vector(600, 200, 0);
	SetTime(Now() + 0.5f);
	EXPECT_FALSE(pathfinder->IsLinkUsable(link, a)) << "not before its second";
	SetTime(Now() + 0.6f);
	EXPECT_TRUE(pathfinder->IsLinkUsable(link, a));
	EXPECT_FALSE(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED);
}

TEST_F(NavigatorTest, PathCornerGoalsFollowTheChain)
{
	CBaseEntity *first = Make("path_corner", "c1");
	CBaseEntity *second = Make("path_corner", "c2");
	first->SetAbsoluteOrigin(Vector(100, 0, 0));
	second->SetAbsoluteOrigin(Vector(100, 150, 0));
	first->ApplyKeyValue("target", "c2");
	m_pNpc->m_hGoalEnt = first;

	// Direct: exactly the corner and the next one.
	AI_NavigationGoal_t goal(GOALTYPE_PATHCORNER, ACT_RUN, -1.0f, GOALFLAG_DIRECT_PATHCORNERS);
	ASSERT_TRUE(m_pNav->SetGoal(goal));
	EXPECT_EQ(Route(), (std::vector<Vector>{Vector(100, 0, 0), Vector(100, 150, 0)}));
	EXPECT_EQ(m_pNav->GetPath()->GetCurWaypoint()->hPathCorner.Get(), first);

	// Routed: the corner's route, then the next corner as the goal; passing
	// the first sets the goal entity to the second.
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(GOALTYPE_PATHCORNER, ACT_RUN), SETGOAL_CLEAR_STATE));
	ASSERT_EQ(Route().size(), 2u);
	EXPECT_TRUE(m_pNav->GetPath()->GetGoalWaypoint()->Flags() & WPFLAG_PATHCORNER);
	EXPECT_LE(WalkUntilDone(60), 60);
	EXPECT_EQ(m_pNpc->m_hGoalEnt.Get(), second);
	EXPECT_NEAR(m_pNpc->GetLocalOrigin().y, 150.0f, 0.1f);
}

TEST_F(NavigatorTest, AHintChainGoesOnThroughTheHintOfItsTargetNode)
{
	HintNodeData data = {};
	data.nNodeID = -1;
	data.nTargetWCNodeID = -1;
	data.vecPosition = Vector(100, 0, 0);
	CAI_Hint *first = CAI_HintDirectory::CreateHint(data);
	data.vecPosition = Vector(100, 150, 0);
	CAI_Hint *second = CAI_HintDirectory::CreateHint(data);
	first->SetAbsoluteOrigin(Vector(100, 0, 0));
	second->SetAbsoluteOrigin(Vector(100, 150, 0));
	const int node = Node(100, 150);
	m_Network.GetNode(node)->SetHint(second);
	first->m_nTargetNodeID = node;
	m_pNpc->m_hGoalEnt = first;

	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(GOALTYPE_PATHCORNER, ACT_RUN, -1.0f, GOALFLAG_DIRECT_PATHCORNERS)));
	EXPECT_EQ(Route(), (std::vector<Vector>{Vector(100, 0, 0), Vector(100, 150, 0)}));
	EXPECT_EQ(m_pNav->GetPath()->GetCurWaypoint()->GetNext()->hPathCorner.Get(), second);
	// A hint without a target node ends the chain.
	first->m_nTargetNodeID = -1;
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(GOALTYPE_PATHCORNER, ACT_RUN, -1.0f, GOALFLAG_DIRECT_PATHCORNERS)));
	EXPECT_EQ(Route().size(), 1u);
	m_Network.GetNode(node)->SetHint(nullptr);
	m_Context.Track(first);
	m_Context.Track(second);
}
} // namespace

namespace
{
class RouteTaskTest : public RouteTaskWorldTest
{
protected:
	RouteTaskTest() : RouteTaskWorldTest("box -2048 -2048 -64 2048 2048 0\nbox 300 -100 0 316 100 200\n") {}
};

TEST_F(RouteTaskTest, APathToTheEnemyIsRunAndWaitedForUntilArrival)
{
	Start(TASK_GET_PATH_TO_ENEMY);
	EXPECT_EQ(Failure(), FAIL_NO_ENEMY);

	CBaseEntity *enemy = MakeNpc(Vector(250, 200, 0), 0.0f);
	m_pNpc->ChangeEnemy(enemy, true);
	ASSERT_TRUE(m_pNpc->RecordEnemySighting(enemy, Vector(250, 200, 0), nullptr));
	EXPECT_EQ(Start(TASK_GET_PATH_TO_ENEMY), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetGoalType(), GOALTYPE_ENEMY);
	EXPECT_EQ(m_pNav->GetGoalPos(), Vector(250, 200, 0));
	EXPECT_EQ(Start(TASK_RUN_PATH), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GetMovementActivity(), ACT_RUN);

	// Waiting: the navigator walks; arrival ends the movement, the next run
	// completes the wait.
	EXPECT_EQ(Start(TASK_WAIT_FOR_MOVEMENT), TASKSTATUS_NEW);
	int thinks = 0;
	while (m_pNpc->m_ScheduleState.fTaskStatus != TASKSTATUS_COMPLETE && thinks++ < 60)
	{
		SetTime(Now() + 0.1f);
		m_pNav->Move(0.1f);
		Run(TASK_WAIT_FOR_MOVEMENT);
	}
	EXPECT_EQ(m_pNpc->m_ScheduleState.fTaskStatus, TASKSTATUS_COMPLETE);
	EXPECT_LT((m_pNpc->GetLocalOrigin() - Vector(250, 200, 0)).Length(), m_pNpc->DefaultGoalTolerance() + 30.0f);
	EXPECT_EQ(Failure(), NO_TASK_FAILURE);
}

TEST_F(RouteTaskTest, StoppingClearsTheGoalAndCompletesOnTheNextRun)
{
	ASSERT_TRUE(m_pNav->SetGoal(AI_NavigationGoal_t(Vector(300, 300, 0), ACT_RUN)));
	m_pNav->Move(0.2f);
	EXPECT_EQ(Start(TASK_STOP_MOVING), TASKSTATUS_NEW);
	EXPECT_FALSE(m_pNav->IsGoalActive());
	Run(TASK_STOP_MOVING);
	EXPECT_EQ(m_pNpc->m_ScheduleState.fTaskStatus, TASKSTATUS_COMPLETE);

	// With nothing to stop, the task completes at once.
	EXPECT_EQ(Start(TASK_STOP_MOVING), TASKSTATUS_COMPLETE);
}

TEST_F(RouteTaskTest, GoalsToTheLastPositionAndToARandomNode)
{
	m_pNpc->m_vecLastPosition = Vector(-100, 50, 0);
	EXPECT_EQ(Start(TASK_GET_PATH_TO_LASTPOSITION), TASKSTATUS_COMPLETE);
	EXPECT_EQ(m_pNav->GoalTolerance(), 48.0f);

	// No graph: no random node.
	Start(TASK_GET_PATH_TO_RANDOM_NODE, 100.0f);
	EXPECT_EQ(Failure(), FAIL_NO_REACHABLE_NODE);
	const int a = Node(30, 0), b = Node(200, 0), c = Node(400, 0);
	Link(a, b);
	Link(b, c);
	EXPECT_EQ(Start(TASK_GET_PATH_TO_RANDOM_NODE, 300.0f), TASKSTATUS_COMPLETE);
	ASSERT_TRUE(m_pNav->HasActiveRoute());
	EXPECT_EQ(m_pNav->GetPath()->GetGoalWaypoint()->iNodeID, c) << "the walk goes on until 300 units are covered";
	EXPECT_EQ(m_pNav->GetGoalPos(), m_Network.GetNode(c)->PositionForHull(m_pNpc->GetHullType()));
}
} // namespace

namespace
{
TEST_F(RouteTaskTest, AForcedGoRunsTheSelectedNpcToTheAimPointThroughItsThinks)
{
	m_pNpc->OrSpawnFlags(SF_NPC_FALL_TO_GROUND);
	m_pNpc->SetThinkContext(static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink), 0.0f, nullptr);
	Var("ai_use_efficiency")->SetIntValue(0);
	m_pNpc->m_NPCState = NPC_STATE_IDLE;
	m_pNpc->RunNPCThink();
	SetTime(Now() + 0.1f);
	CAI_BaseNPC *other = MakeNpc(Vector(-300, -300, 0), 0.0f);

	m_pNpc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	CAI_BaseNPC::ForceSelectedGo(nullptr, Vector(250, 150, 0), Vector(1, 0, 0), true);
	EXPECT_EQ(m_pNpc->m_vecLastPosition, Vector(250, 150, 0));
	EXPECT_EQ(other->m_vecLastPosition, Vector(0, 0, 0)) << "not selected";
	ASSERT_TRUE(m_pNpc->IsCurrentSchedule(SCHED_FORCED_GO_RUN, true));

	bool wentOn = false;
	for (int i = 0; i < 80 && !wentOn; ++i)
	{
		m_pNpc->RunNPCThink();
		SetTime(Now() + 0.1f);
		wentOn = m_pNpc->GetCurSchedule() && m_pNpc->GetCurSchedule()->GetId() != SCHED_FORCED_GO_RUN &&
			!m_pNpc->IsCurrentSchedule(SCHED_FORCED_GO_RUN, true);
	}
	EXPECT_TRUE(wentOn) << "arrival ends the schedule";
	EXPECT_LT((m_pNpc->GetLocalOrigin() - Vector(250, 150, 0)).Length(), 48.0f + 1.0f);
	Var("ai_use_efficiency")->Revert();
}
} // namespace

namespace
{
TEST_F(NavigatorTest, TheRouteIsDrawnColouredByWhatEachWaypointIs)
{
	CRecordingOverlay overlay;
	IDebugOverlay *saved = debugoverlay;
	debugoverlay = &overlay;
	MakePlayer(Vector(-100, 0, 0));  // the viewer, looking along +x
	AI_Waypoint_t *node = AI_Waypoint_t::New(Vector(100, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_NODE, 1);
	AI_Waypoint_t *jump = AI_Waypoint_t::New(Vector(200, 0, 0), 0.0f, NAVTYPE_JUMP, 0, -1);
	AI_Waypoint_t *goal = AI_Waypoint_t::New(Vector(300, 0, 0), 0.0f, NAVTYPE_GROUND, WPFLAG_GOAL, -1);
	LinkWaypointAfter(node, jump);
	LinkWaypointAfter(jump, goal);
	m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
	m_pNav->GetPath()->StoreWaypoints(node);
	m_pNpc->m_debugOverlays |= OVERLAY_NPC_ROUTE_BIT;
	m_pNpc->DrawDebugShapes();
	debugoverlay = saved;

	ASSERT_GE(overlay.m_Lines.size(), 3u);
	const std::vector<std::array<int, 3>> lineColours{{0, 0, 255}, {255, 0, 0}, {200, 0, 255}};
	for (size_t i = 0; i < 3; ++i)
	{
		EXPECT_EQ((std::array<int, 3>{overlay.m_Lines[i].r, overlay.m_Lines[i].g, overlay.m_Lines[i].b}),
			lineColours[i]) << i;
		EXPECT_TRUE(overlay.m_Lines[i].noDepthTest);
	}
	ASSERT_EQ(overlay.m_Boxes.size(), 3u);
	EXPECT_EQ(overlay.m_Boxes[1].r, 255);
	EXPECT_EQ(overlay.m_Boxes[1].g, 90) << "a jump waypoint's box";
	EXPECT_EQ(overlay.m_Boxes[0].maxs, Vector(3, 3, 3));
}
} // namespace

namespace
{
TEST_F(NavigatorTest, AClimbingNpcsStoppingPathCoversTheWholeClimbAndStopsAtTheNextJump)
{
	AI_Waypoint_t *route = nullptr;
	AI_Waypoint_t *last = nullptr;
	const std::pair<Vector, Navigation_t> points[] = {{Vector(0, 0, 50), NAVTYPE_CLIMB}, {Vector(0, 0, 100), NAVTYPE_CLIMB},
		{Vector(40, 0, 100), NAVTYPE_GROUND}, {Vector(80, 0, 100), NAVTYPE_JUMP}, {Vector(120, 0, 100), NAVTYPE_GROUND}};
	for (const auto &point : points)
	{
		AI_Waypoint_t *w = AI_Waypoint_t::New(point.first, 0.0f, point.second, 0, -1);
		if (last)
			LinkWaypointAfter(last, w);
		else
			route = w;
		last = w;
	}
	last->ModifyFlags(WPFLAG_GOAL, true);
	m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
	m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
	m_pNav->GetPath()->StoreWaypoints(route);

	// Standing still, with clipped paths off: a climbing NPC still gets one,
	// 50 + 50 of climb and two hull widths (52) beyond.
	Var("ai_use_clipped_paths")->SetIntValue(0);
	m_pNav->ComputeStoppingPath();
	std::vector<Vector> stops;
	for (AI_Waypoint_t *w = m_pNav->StoppingPath()->GetFirst(); w; w = w->GetNext())
		stops.push_back(w->vecLocation);
	EXPECT_EQ(stops, (std::vector<Vector>{Vector(0, 0, 50), Vector(0, 0, 100), Vector(40, 0, 100)}));
	EXPECT_GT(m_pNav->m_flTimeClipped, 0.0f);
	// Only a walking stopping path is discarded.
	m_pNav->DiscardWalkingStoppingPath();
	EXPECT_FALSE(m_pNav->StoppingPath()->IsEmpty()) << "a climb's stopping path is kept";
}
} // namespace

namespace
{
TEST_F(NavigatorTest, ARadialRouteStepsRoundTheCircleAndEndsAtTheGoal)
{
	AI_Waypoint_t *route = m_pNpc->GetPathfinder()->BuildRadialRoute(Vector(100, 0, 0), Vector(0, 0, 0),
		Vector(0, 100, 0), 100.0f, 90.0f, 50.0f, false, 10.0f, false);
	ASSERT_NE(route, nullptr);
	const float step = 2.0f * std::atan(0.25f);
	int i = 1;
	for (AI_Waypoint_t *w = route; w->GetNext(); w = w->GetNext(), ++i)
	{
		EXPECT_NEAR(w->vecLocation.x, 100.0f * std::cos(step * i), 0.01f) << i;
		EXPECT_NEAR(w->vecLocation.y, 100.0f * std::sin(step * i), 0.01f) << i;
		EXPECT_TRUE(w->Flags() & WPFLAG_KEEP) << i;
	}
	EXPECT_EQ(i, 4) << "three points before 90 degrees";
	AI_Waypoint_t *goal = LastWaypoint(route);
	EXPECT_EQ(goal->vecLocation, Vector(0, 100, 0));
	EXPECT_EQ(goal->Flags() & (WPFLAG_GOAL | WPFLAG_KEEP), WPFLAG_GOAL);
	DeleteWaypointsFrom(route);

	// A leg into the wall fails the whole route.
	EXPECT_EQ(m_pNpc->GetPathfinder()->BuildRadialRoute(Vector(250, 0, 0), Vector(350, 0, 0), Vector(450, 0, 0),
				  100.0f, 180.0f, 50.0f, true, 10.0f, false),
		nullptr);
}
} // namespace

namespace
{
// The navigator's route block: a climbing NPC's stopping path goes into the
// save and comes back, in its order, as the stopping path the next route
// starts with (kept 1000 s); a walking NPC saves an empty route.
TEST_F(NavigatorTest, AClimbersStoppingPathSurvivesASaveAndAWalkersRouteIsNotSaved)
{
	struct Case
	{
		Navigation_t firstType;
		std::vector<Vector> expected;
	};
	const Case cases[] = {
		{NAVTYPE_CLIMB, {Vector(0, 0, 50), Vector(0, 0, 100), Vector(40, 0, 100)}},
		{NAVTYPE_GROUND, {}},
	};
	Var("ai_use_clipped_paths")->SetIntValue(0);
	for (const Case &c : cases)
	{
		AI_Waypoint_t *route = AI_Waypoint_t::New(Vector(0, 0, 50), 0.0f, c.firstType, 0, -1);
		AI_Waypoint_t *last = route;
		const std::pair<Vector, Navigation_t> rest[] = {{Vector(0, 0, 100), c.firstType},
			{Vector(40, 0, 100), NAVTYPE_GROUND}, {Vector(80, 0, 100), NAVTYPE_JUMP}, {Vector(120, 0, 100), NAVTYPE_GROUND}};
		for (const auto &point : rest)
		{
			AI_Waypoint_t *w = AI_Waypoint_t::New(point.first, 0.0f, point.second, 0, -1);
			LinkWaypointAfter(last, w);
			last = w;
		}
		last->ModifyFlags(WPFLAG_GOAL, true);
		m_pNav->GetPath()->StoreGoalType(GOALTYPE_LOCATION);
		m_pNav->GetPath()->StoreMoveActivity(ACT_RUN);
		m_pNav->GetPath()->StoreWaypoints(route);

		CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
		ASSERT_NE(buffer, nullptr);
		{
			CSave save(buffer);
			m_pNav->Save(save);
		}
		CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
		ASSERT_NE(copy, nullptr);
		memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
		memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);

		m_pNav->GetPath()->Clear();
		m_pNav->StoppingPath()->RemoveAll();
		m_pNav->m_flTimeClipped = -1.0f;
		{
			CRestore restore(copy);
			m_pNav->Restore(restore);
		}
		FreeSaveRestoreBuffer(copy);
		FreeSaveRestoreBuffer(buffer);

		std::vector<Vector> stops;
		for (AI_Waypoint_t *w = m_pNav->StoppingPath()->GetFirst(); w; w = w->GetNext())
		{
			stops.push_back(w->vecLocation);
			EXPECT_EQ(w->GetNodeId(), -1);
		}
		EXPECT_EQ(stops, c.expected) << c.firstType;
		EXPECT_FLOAT_EQ(m_pNav->m_flTimeClipped, c.expected.empty() ? -1.0f : Now() + 1000.0f);
		m_pNav->StoppingPath()->RemoveAll();
	}
}
} // namespace
