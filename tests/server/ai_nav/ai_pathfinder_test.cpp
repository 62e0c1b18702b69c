#include <gtest/gtest.h>

#include <vector>

#include "tests/server/ai/npctest.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "spewcapture.h"

namespace
{
class PathfinderTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		m_pNpc = MakeNpc(Vector(0, 0, 0), 0.0f);
		m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND;
		m_pNpc->GetPathfinder()->Init(&m_Network);
	}
	int Node(float x, float y)
	{
		return m_Network.AddNode(Vector(x, y, 0), 0.0f)->GetId();
	}
	CAI_GraphLink *Link(int a, int b, int moves = bits_CAP_MOVE_GROUND)
	{
		CAI_GraphLink *link = m_Network.CreateLink(a, b);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			link->m_iAcceptedMoveTypes[hull] = static_cast<unsigned char>(moves);
		return link;
	}
	// The node ids of the search's route (empty for none); the route is freed.
	std::vector<int> Route(int start, int end, std::vector<Navigation_t> *navTypes = nullptr)
	{
		std::vector<int> nodes;
		AI_Waypoint_t *route = m_pNpc->GetPathfinder()->SearchNodeGraph(start, end);
		for (AI_Waypoint_t *w = route; w; w = w->pNext)
		{
			nodes.push_back(w->iNodeID);
			EXPECT_TRUE(w->Flags() & WPFLAG_NODE);
			EXPECT_EQ(w->vecLocation, m_Network.GetNode(w->iNodeID)->PositionForHull(HUMAN_HULL));
			if (navTypes)
				navTypes->push_back(w->NavType());
		}
		DeleteWaypointsFrom(route);
		return nodes;
	}

	CAI_Network m_Network;
	CAI_BaseNPC *m_pNpc = nullptr;
};

TEST_F(PathfinderTest, TheCheapestRouteIsFoundAndEqualTotalsPickTheLowerNodeId)
{
	// A diamond: 0 to 3 through 1 or 2 costs the same.
	const int a = Node(0, 0), b = Node(100, 100), c = Node(100, -100), d = Node(200, 0);
	Link(a, c);
	Link(a, b);
	Link(c, d);
	Link(b, d);
	EXPECT_EQ(Route(a, d), (std::vector<int>{a, b, d}));
	EXPECT_EQ(Route(d, a), (std::vector<int>{d, b, a}));
	EXPECT_EQ(Route(a, a), (std::vector<int>{a}));
	// A shorter way round wins over fewer links.
	const int e = Node(0, 400);
	Link(a, e);
	Link(e, d);
	EXPECT_EQ(Route(a, d), (std::vector<int>{a, b, d}));
}

TEST_F(PathfinderTest, LinksTheNpcMayNotCrossAreLeftOut)
{
	const int a = Node(0, 0), b = Node(100, 0), c = Node(200, 0), detour = Node(100, 300);
	CAI_GraphLink *ab = Link(a, b);
	Link(b, c);
	Link(a, detour);
	Link(detour, c);
	const std::vector<int> direct{a, b, c};
	const std::vector<int> around{a, detour, c};
	EXPECT_EQ(Route(a, c), direct);

	// Switched off, stale, or of a kind the NPC cannot move.
	ab->m_LinkInfo = bits_LINK_OFF;
	EXPECT_EQ(Route(a, c), around);
	ab->m_LinkInfo = bits_LINK_STALE_SUGGESTED;
	EXPECT_EQ(Route(a, c), around);
	m_pNpc->GetPathfinder()->SetIgnoreStaleLinks();
	EXPECT_EQ(Route(a, c), direct);
	ab->m_LinkInfo = 0;
	ab->m_iAcceptedMoveTypes[HUMAN_HULL] = bits_CAP_MOVE_FLY;
	EXPECT_EQ(Route(a, c), around);
	// Only this hull's byte counts.
	m_pNpc->SetHullType(TINY_HULL);
	EXPECT_EQ(Route(a, c), direct);
	m_pNpc->SetHullType(HUMAN_HULL);
	// A jump link: taken while the NPC's limits allow the jump (at double
	// cost), left out once the far end is 100 units up (the limit is 80).
	ab->m_iAcceptedMoveTypes[HUMAN_HULL] = bits_CAP_MOVE_JUMP;
	m_pNpc->m_afCapability |= bits_CAP_MOVE_JUMP;
	EXPECT_EQ(Route(a, c), direct);
	m_Network.GetNode(b)->m_vOrigin.z = 100.0f;
	EXPECT_EQ(Route(a, c), around);

	// No way at all.
	m_pNpc->m_afCapability = 0;
	EXPECT_TRUE(Route(a, c).empty());
	EXPECT_EQ(m_pNpc->GetPathfinder()->SearchNodeGraph(a, 99), nullptr);
}

TEST_F(PathfinderTest, WaypointsCarryTheKindOfMoveIntoThem)
{
	const int a = Node(0, 0), b = Node(100, 0), c = Node(200, 0);
	Link(a, b, bits_CAP_MOVE_GROUND);
	Link(b, c, bits_CAP_MOVE_CLIMB | bits_CAP_MOVE_FLY);
	m_pNpc->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_MOVE_CLIMB;
	std::vector<Navigation_t> navTypes;
	EXPECT_EQ(Route(a, c, &navTypes), (std::vector<int>{a, b, c}));
	EXPECT_EQ(navTypes, (std::vector<Navigation_t>{NAVTYPE_GROUND, NAVTYPE_GROUND, NAVTYPE_CLIMB}));
	// A climb costs double: a ground way less than twice as long wins.
	const int d = Node(150, 20);
	Link(b, d);
	Link(d, c);
	EXPECT_EQ(Route(a, c), (std::vector<int>{a, b, d, c}));
}
} // namespace

namespace
{
TEST_F(PathfinderTest, AJumpTheNpcCannotMakeIsTakenDownBetweenTwoJumpHints)
{
	const int high = m_Network.AddNode(Vector(0, 0, 100), 0.0f)->GetId();
	const int low = m_Network.AddNode(Vector(100, 0, 0), 0.0f)->GetId();
	CAI_GraphLink *link = Link(high, low, bits_CAP_MOVE_JUMP);
	EXPECT_FALSE(m_pNpc->GetPathfinder()->IsLinkUsable(link, high)) << "no jump capability, no hints";

	// Server-only: no edict is reserved for them.
	CAI_Hint *top = m_Context.Make<CAI_Hint>("ai_hint");
	CAI_Hint *bottom = m_Context.Make<CAI_Hint>("ai_hint");
	top->ChangeHintType(HINT_JUMP_OVERRIDE);
	bottom->ChangeHintType(HINT_JUMP_OVERRIDE);
	top->SetAbsoluteOrigin(Vector(0, 0, 100));
	bottom->SetAbsoluteOrigin(Vector(100, 0, 0));
	m_Network.GetNode(high)->SetHint(top);
	m_Network.GetNode(low)->SetHint(bottom);
	EXPECT_TRUE(m_pNpc->GetPathfinder()->IsLinkUsable(link, high)) << "down";
	EXPECT_FALSE(m_pNpc->GetPathfinder()->IsLinkUsable(link, low)) << "never up";
	std::vector<Navigation_t> types;
	EXPECT_EQ(Route(high, low, &types), (std::vector<int>{high, low}));
	EXPECT_EQ(types.back(), NAVTYPE_JUMP);
	EXPECT_TRUE(m_Network.GetNode(low)->IsHeld()) << "the landing is held";

	// A route only looked at gives its holds back at once.
	AI_Waypoint_t *route = m_pNpc->GetPathfinder()->SearchNodeGraph(high, low);
	ASSERT_TRUE(m_Network.GetNode(low)->IsHeld());
	m_pNpc->GetPathfinder()->UnlockRouteNodes(route);
	EXPECT_FALSE(m_Network.GetNode(low)->IsHeld());
	DeleteWaypointsFrom(route);
}
} // namespace
