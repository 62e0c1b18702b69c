/*
 * Checks how a path built from linked waypoints is stored, walked, measured and given a goal.
 * Tests build a chain with Route and hand it to m_Path, which from then on answers for it and
 * releases it when cleared. The fixture compares the count of waypoints in use before and after
 * each test, so a leaked or doubly released one fails the test that caused it.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "server/ai_nav/ai_path.h"
#include "spewcapture.h"

namespace
{
class PathTest : public ::testing::Test
{
protected:
	void SetUp() override { m_nInUse = AI_WaypointsInUse(); }
	void TearDown() override
	{
		// Fixture members are destroyed only after TearDown, so the path must be emptied here for
		// its waypoints to be gone when the count is compared.
		m_Path.Clear();
		EXPECT_EQ(AI_WaypointsInUse(), m_nInUse);
	}
	// A route through the points (node waypoints when given ids).
	static AI_Waypoint_t *Route(std::initializer_list<Vector> points, Navigation_t navType = NAVTYPE_GROUND,
		int firstNode = -1)
	{
		AI_Waypoint_t *first = nullptr;
		AI_Waypoint_t *last = nullptr;
		int node = firstNode;
		for (const Vector &point : points)
		{
			AI_Waypoint_t *w = AI_Waypoint_t::New(point, 0.0f, navType, node >= 0 ? WPFLAG_NODE : 0, node);
			// Ids count up from firstNode: three points from 4 get 4, 5 and 6. A negative start
			// stays at -1, without the node flag.
			node = node >= 0 ? node + 1 : -1;
			if (last)
				LinkWaypointAfter(last, w);
			else
				first = w;
			last = w;
		}
		return first;
	}

	CAI_Path m_Path;
	int m_nInUse = 0;
};

TEST_F(PathTest, AnEmptyPathAnswersNeutralValues)
{
	EXPECT_TRUE(m_Path.IsEmpty());
	EXPECT_EQ(m_Path.CurrentWaypointPos(), Vector(0, 0, 0));
	EXPECT_EQ(m_Path.NextWaypointPos(), Vector(0, 0, 0));
	EXPECT_EQ(m_Path.CurrentWaypointYaw(), 0.0f);
	EXPECT_EQ(m_Path.CurrentWaypointNavType(), NAVTYPE_NONE);
	EXPECT_EQ(m_Path.CurrentWaypointFlags(), 0);
	EXPECT_FALSE(m_Path.CurrentWaypointIsGoal());
	EXPECT_EQ(m_Path.RemainingDistance(Vector(5, 5, 5)), 0.0f);
	EXPECT_EQ(m_Path.ArrivalActivity(), -1);
	m_Path.Advance();  // nothing to drop
	EXPECT_EQ(m_Path.m_routeStartTime, FLT_MAX);
	EXPECT_EQ(m_Path.m_waypointTolerance, 0.1f);
}

TEST_F(PathTest, AdvancingDropsWaypointsUntilTheGoal)
{
	m_Path.StoreWaypoints(Route({Vector(0, 0, 0), Vector(10, 0, 0), Vector(20, 0, 0)}, NAVTYPE_GROUND, 4), true);
	EXPECT_EQ(m_Path.GoalPosition(), Vector(20, 0, 0));
	m_Path.Advance();
	// The dropped waypoint stood for node 4, so that id is recorded, not the 5 now current.
	EXPECT_EQ(m_Path.LastNodeReached(), 4);
	EXPECT_EQ(m_Path.CurrentWaypointPos(), Vector(10, 0, 0));
	m_Path.Advance();
	EXPECT_TRUE(m_Path.CurrentWaypointIsGoal());
	m_Path.Advance();  // the goal stays
	EXPECT_EQ(m_Path.CurrentWaypointPos(), Vector(20, 0, 0));

	// A last waypoint without the goal flag is made the goal, with a message.
	m_Path.Clear();
	m_Path.StoreWaypoints(Route({Vector(1, 0, 0)}));
	CSpewCapture spew;
	m_Path.Advance();
	EXPECT_EQ(spew.Text(), "!!ERROR!! Force end of route with no goal!\n");
	EXPECT_TRUE(m_Path.CurrentWaypointIsGoal());
}

TEST_F(PathTest, RemainingDistanceFollowsEachMovesKind)
{
	// Ground moves measure horizontally, others straight.
	m_Path.StoreWaypoints(Route({Vector(0, 0, 0), Vector(30, 40, 100)}, NAVTYPE_GROUND), true);
	// 10 along y to the first waypoint, then a 30-40-50 triangle; the heights 50 and 100 add
	// nothing.
	EXPECT_FLOAT_EQ(m_Path.RemainingDistance(Vector(0, -10, 50)), 10.0f + 50.0f);
	m_Path.Clear();
	m_Path.StoreWaypoints(Route({Vector(0, 0, 0), Vector(0, 0, 100)}, NAVTYPE_CLIMB), true);
	EXPECT_FLOAT_EQ(m_Path.RemainingDistance(Vector(0, 0, -10)), 110.0f);
	// A prepended waypoint counts after the cache is reset.
	m_Path.PrependWaypoint(Vector(0, 0, -20), NAVTYPE_CLIMB, 0);
	// 10 to the new waypoint, 20 to the old first one and 100 to the goal.
	EXPECT_FLOAT_EQ(m_Path.RemainingDistance(Vector(0, 0, -30)), 130.0f);
	EXPECT_TRUE(m_Path.GetGoalWaypoint()->Flags() & WPFLAG_GOAL);
}

TEST_F(PathTest, OnlyAReplacedGoalStampsTheRouteStart)
{
	m_Path.StoreGoalType(GOALTYPE_LOCATION);
	// The first type stored on a fresh path replaces nothing; the ENEMY type below does.
	EXPECT_FALSE(m_Path.m_bGoalTypeSet);
	EXPECT_EQ(m_Path.m_routeStartTime, FLT_MAX);
	m_Path.StoreGoalType(GOALTYPE_ENEMY);
	EXPECT_TRUE(m_Path.m_bGoalTypeSet);
	EXPECT_NE(m_Path.m_routeStartTime, FLT_MAX);
	EXPECT_EQ(m_Path.GoalType(), GOALTYPE_ENEMY);
	m_Path.m_vecTargetOffset = Vector(0, 0, 8);
	m_Path.StoreGoalPosition(Vector(1, 2, 3));
	// z is the stored 3 plus the offset's 8.
	EXPECT_EQ(m_Path.GoalPosition(), Vector(1, 2, 11));
	m_Path.StoreMoveActivity(5);
	EXPECT_EQ(m_Path.m_sequence, -1);
}
} // namespace
