/*
 * Checks the functions that join, cut, copy and free doubly linked waypoint lists. List builds a
 * chain ending in a goal, and Nodes and GoalFlags read it back after each operation to verify
 * order, back links and the single goal flag. Lists registered in m_Lists are freed in TearDown,
 * which then expects the count of waypoints in use to be back at its starting value.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "server/ai_nav/ai_waypoint.h"

namespace
{
class WaypointTest : public ::testing::Test
{
protected:
	void SetUp() override { m_nInUse = AI_WaypointsInUse(); }
	void TearDown() override
	{
		// Only the heads are remembered, so a test must not free the first waypoint of a
		// registered list.
		for (AI_Waypoint_t *list : m_Lists)
			DeleteWaypointsFrom(list);
		EXPECT_EQ(AI_WaypointsInUse(), m_nInUse);
	}
	// A list of waypoints along x standing for the nodes (-1: no node);
	// freed at the end unless taken.
	AI_Waypoint_t *List(std::initializer_list<int> nodes, bool keep = true)
	{
		AI_Waypoint_t *first = nullptr;
		AI_Waypoint_t *last = nullptr;
		float x = 0.0f;
		for (int node : nodes)
		{
			AI_Waypoint_t *waypoint =
				AI_Waypoint_t::New(Vector(x, 0, 0), x, NAVTYPE_GROUND, node >= 0 ? WPFLAG_NODE : 0, node);
			x += 10.0f;
			if (last)
				LinkWaypointAfter(last, waypoint);
			else
				first = waypoint;
			last = waypoint;
		}
		if (last)
			last->ModifyFlags(WPFLAG_GOAL, true);
		// Pass keep as false for a list handed to AppendWaypointList: its waypoints are then freed
		// with the first list, and registering both would free them twice.
		if (keep && first)
			m_Lists.push_back(first);
		return first;
	}
	static std::vector<int> Nodes(AI_Waypoint_t *list)
	{
		std::vector<int> nodes;
		for (AI_Waypoint_t *w = list; w; w = w->pNext)
		{
			nodes.push_back(w->iNodeID);
			if (w->pNext)
			{
				EXPECT_EQ(w->pNext->pPrev, w);
			}
		}
		return nodes;
	}
	// Counts over the whole list, so a goal flag left in the middle by a join shows up as 2.
	static int GoalFlags(AI_Waypoint_t *list)
	{
		int goals = 0;
		for (AI_Waypoint_t *w = list; w; w = w->pNext)
			goals += (w->Flags() & WPFLAG_GOAL) ? 1 : 0;
		return goals;
	}

	std::vector<AI_Waypoint_t *> m_Lists;
	int m_nInUse = 0;
};

TEST_F(WaypointTest, AppendingAListThatRepeatsTheLastNodeKeepsOneWaypointForIt)
{
	AI_Waypoint_t *list = List({1, 2});
	AI_Waypoint_t *shared = list->pNext;
	const int inUse = AI_WaypointsInUse();
	AppendWaypointList(list, List({2, 3, 4}, false));
	EXPECT_EQ(Nodes(list), (std::vector<int>{1, 2, 3, 4}));
	EXPECT_EQ(list->pNext, shared);  // the first list's record stays
	// Three waypoints were made after the count was taken and the repeated 2 was freed: 3 - 1 = 2.
	EXPECT_EQ(AI_WaypointsInUse(), inUse + 2);
	EXPECT_EQ(GoalFlags(list), 1);
	EXPECT_TRUE(LastWaypoint(list)->Flags() & WPFLAG_GOAL);

	// Without a node id nothing is dropped.
	AI_Waypoint_t *plain = List({-1});
	AppendWaypointList(plain, List({-1, 5}, false));
	EXPECT_EQ(Nodes(plain), (std::vector<int>{-1, -1, 5}));
	EXPECT_EQ(GoalFlags(plain), 1);
}

TEST_F(WaypointTest, AppendingAnEmptyListOnlyRestoresTheGoalFlag)
{
	for (int node : {-1, 7})
	{
		AI_Waypoint_t *list = List({3, node});
		AppendWaypointList(list, nullptr);
		EXPECT_EQ(Nodes(list), (std::vector<int>{3, node}));
		EXPECT_EQ(GoalFlags(list), 1);
		EXPECT_TRUE(LastWaypoint(list)->Flags() & WPFLAG_GOAL);
	}
	// A single repeated node: the list ends at its own record.
	AI_Waypoint_t *list = List({4});
	// The appended waypoint is dropped along with its goal flag, so the remaining one must carry
	// the flag itself.
	AppendWaypointList(list, List({4}, false));
	EXPECT_EQ(Nodes(list), (std::vector<int>{4}));
	EXPECT_EQ(GoalFlags(list), 1);
}

TEST_F(WaypointTest, UnlinkingAndRelinkingKeepTheNeighboursJoined)
{
	AI_Waypoint_t *list = List({1, 2, 3});
	AI_Waypoint_t *middle = list->pNext;
	UnlinkAndFreeWaypoint(middle);
	EXPECT_EQ(Nodes(list), (std::vector<int>{1, 3}));
	EXPECT_EQ(LastWaypoint(list)->pPrev, list);
	EXPECT_EQ(LastWaypoint(nullptr), nullptr);

	AI_Waypoint_t *copy = AI_Waypoint_t::NewCopy(*list);
	EXPECT_EQ(copy->pNext, nullptr);
	EXPECT_EQ(copy->flPathDistGoal, -1.0f);
	EXPECT_EQ(copy->iNodeID, 1);
	// Saved before linking, which overwrites list->pNext and would leave no way to reach node 3.
	AI_Waypoint_t *cut = list->pNext;
	LinkWaypointAfter(list, copy);
	EXPECT_EQ(Nodes(list), (std::vector<int>{1, 1}));
	// The old successor is cut loose.
	EXPECT_EQ(cut->pPrev, nullptr);
	// No longer reachable from a registered head, so it has to be freed by hand or the final count
	// is one too high.
	DeleteWaypointsFrom(cut);
}

TEST_F(WaypointTest, DeletingFromAWaypointEndsTheListAtTheOneBefore)
{
	AI_Waypoint_t *list = List({1, 2, 3, 4});
	const int inUse = AI_WaypointsInUse();
	// Starts at node 3 and takes 4 with it, hence two fewer in use.
	DeleteWaypointsFrom(list->pNext->pNext);
	EXPECT_EQ(Nodes(list), (std::vector<int>{1, 2}));
	EXPECT_EQ(list->pNext->pNext, nullptr);
	EXPECT_EQ(AI_WaypointsInUse(), inUse - 2);
	DeleteWaypointsFrom(nullptr);
}

TEST_F(WaypointTest, ADefaultWaypointIsNowhereAndStandsForNoNode)
{
	const AI_Waypoint_t waypoint;
	EXPECT_EQ(waypoint.vecLocation, Vector(FLT_MAX, FLT_MAX, FLT_MAX));
	// 0 would not do for "no node", since List treats ids from 0 up as real nodes.
	EXPECT_EQ(waypoint.iNodeID, -1);
	EXPECT_EQ(waypoint.flPathDistGoal, -1.0f);
	EXPECT_EQ(waypoint.Flags(), 0);
	EXPECT_EQ(waypoint.pNext, nullptr);
	EXPECT_EQ(waypoint.pPrev, nullptr);
}
} // namespace
