/*
 * Exercises the AI node graph in memory: node and link limits, zones, standing positions, link
 * rotation and the nearest-node search. Each test builds its graph by hand, and since ids are
 * handed out from 0 in the order of adding, the expected ids are simply the order of the AddGround
 * calls. Searches given an NPC also pass through capability checks, engine traces faked by
 * SetTraceResult and a cache kept per hull. So the tests move the NPC, change its hull or advance
 * the clock whenever they need a fresh search.
 */
#include <gtest/gtest.h>

#include "tests/server/ai/npctest.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class NetworkTest : public NpcTest
{
protected:
	// The cache test turns this convar on; it is global, so it has to go back to its default or
	// later tests would search without the cache.
	void TearDown() override
	{
		if (ConVar *variable = dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_no_node_cache")))
			variable->Revert();
		NpcTest::TearDown();
	}
	// A ground node with every hull standing at its origin.
	int AddGround(const Vector &origin)
	{
		// Yaw 0 matters little for ground nodes, whose standing position below is just the origin
		// plus the hull's height.
		return m_Network.AddNode(origin, 0.0f)->GetId();
	}
	// An NPC on the network that moves by the capabilities; traces land on
	// the world halfway down, so that it can stand and fit anywhere.
	CAI_BaseNPC *MakeWalker(int capabilities)
	{
		CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0.0f);
		npc->m_afCapability = capabilities;
		npc->GetNavigator()->Init(&m_Network);
		m_Engine.SetTraceResult(0.5f, nullptr);
		return npc;
	}

	CAI_Network m_Network;
};

TEST_F(NetworkTest, TheNodeBeyondTheLimitReplacesTheLastOne)
{
	for (int i = 0; i < MAX_NODES; ++i)
		AddGround(Vector(static_cast<float>(i), 0, 0));
	// Capturing starts after the graph is full, so the text compared below comes from the one
	// extra AddNode.
	CSpewCapture spew;
	CAI_GraphNode *node = m_Network.AddNode(Vector(9, 9, 9), 45.0f);
	EXPECT_EQ(spew.Text(), "ERROR: too many nodes in map, deleting last node.\n");
	EXPECT_EQ(m_Network.NumNodes(), MAX_NODES);
	// The new node takes over the last slot and its id, so the count stays at MAX_NODES and
	// lookups by that id give the new node.
	EXPECT_EQ(node->GetId(), MAX_NODES - 1);
	EXPECT_EQ(m_Network.GetNode(MAX_NODES - 1), node);
	EXPECT_EQ(m_Network.GetNodeYaw(MAX_NODES - 1), 45.0f);
}

TEST_F(NetworkTest, LinksAreSharedAndRefusedForMissingSelfOrFullNodes)
{
	// Ids 0 to 32: enough to fill node 0 with links and still have node 32 without one.
	for (int i = 0; i < 33; ++i)
		AddGround(Vector(static_cast<float>(i) * 10.0f, 0, 0));
	CAI_GraphLink *link = m_Network.CreateLink(0, 1);
	ASSERT_NE(link, nullptr);
	// Both ends hold the same link object, so a change made through one node is seen through the
	// other.
	EXPECT_EQ(m_Network.GetNode(0)->FindLink(1), link);
	EXPECT_EQ(m_Network.GetNode(1)->FindLink(0), link);
	EXPECT_EQ(link->DestNodeID(1), 0);
	EXPECT_EQ(link->m_LinkInfo, 0);

	// The counter is global and may already be above zero, so the test compares with its earlier
	// value. Ids 99 and -1 each add one; the self link names a real node and adds none.
	const int badLookups = g_nAIBadNodeLookups;
	CSpewCapture spew;
	EXPECT_EQ(m_Network.CreateLink(0, 99), nullptr);
	EXPECT_EQ(m_Network.CreateLink(-1, 2), nullptr);
	EXPECT_EQ(m_Network.CreateLink(2, 2), nullptr);
	EXPECT_EQ(spew.Text(), "Attempted to create link to node that doesn't exist\n"
						   "Attempted to create link to node that doesn't exist\n"
						   "Attempted to link a node to itself\n");
	EXPECT_EQ(g_nAIBadNodeLookups, badLookups + 2);

	// Node 0 already has its link to node 1, so starting at 2 brings it to exactly
	// AI_MAX_NODE_LINKS.
	for (int i = 2; i <= AI_MAX_NODE_LINKS; ++i)
		ASSERT_NE(m_Network.CreateLink(0, i), nullptr);
	spew.Clear();
	// Here the full node is the destination. Node 32 must end up with no link either, or it would
	// hold one that node 0 does not know of.
	EXPECT_EQ(m_Network.CreateLink(32, 0), nullptr);
	EXPECT_EQ(spew.Text(), "Node 0 has too many links\n");
	EXPECT_EQ(m_Network.GetNode(32)->NumLinks(), 0);
}

TEST_F(NetworkTest, ZonesDecideConnection)
{
	// Equal zones connect, zone 3 connects with 6 in either order, and zone 1 connects neither
	// with itself nor with 3.
	const struct
	{
		int zoneA, zoneB;
		bool connected;
	} cases[] = {{5, 5, true}, {5, 6, false}, {3, 6, true}, {6, 3, true}, {1, 1, false}, {1, 3, false}};
	for (const auto &c : cases)
	{
		// A new network for each case, so the pair under test is always 0 and 1.
		CAI_Network network;
		network.AddNode(Vector(0, 0, 0), 0)->SetZone(c.zoneA);
		network.AddNode(Vector(1, 0, 0), 0)->SetZone(c.zoneB);
		EXPECT_EQ(network.IsConnected(0, 1), c.connected) << c.zoneA << " " << c.zoneB;
	}
	AddGround(Vector(0, 0, 0));
	m_Network.GetNode(0)->SetZone(AI_NODE_ZONE_SOLO);
	// A node reaches itself even in the solo zone, so equal ids are settled without the zone rule.
	EXPECT_TRUE(m_Network.IsConnected(0, 0));
	CSpewCapture spew;
	// This network holds node 0 alone, so id 1 is invalid: the answer is false, with a message.
	EXPECT_FALSE(m_Network.IsConnected(0, 1));
	EXPECT_EQ(spew.Text(), "IsConnected called with invalid node IDs!\n");
}

TEST_F(NetworkTest, PositionsForHullFollowTheNodeType)
{
	CAI_GraphNode *ground = m_Network.AddNode(Vector(10, 20, 30), 0.0f);
	ground->SetHeight(HUMAN_HULL, 2.5f);
	EXPECT_EQ(ground->PositionForHull(HUMAN_HULL), Vector(10, 20, 32.5f));
	// There is no node 7; the lookup gives the zero vector instead of failing.
	EXPECT_EQ(m_Network.GetNodePosition(HUMAN_HULL, 7), Vector(0, 0, 0));

	CAI_GraphNode *air = m_Network.AddNode(Vector(1, 2, 3), 0.0f);
	air->SetType(NODE_AIR);
	air->SetHeight(HUMAN_HULL, 5.0f);
	// The height of 5 is ignored for an air node: z stays 3 and does not become 8.
	EXPECT_EQ(air->PositionForHull(HUMAN_HULL), Vector(1, 2, 3));

	// HUMAN_HULL: length 26, so the climb spot is 21 from the origin.
	const struct
	{
		// At yaw 0 the hull hangs 21 behind the node on x. Bit 0x4 puts it in front, 0x8 moves it
		// 42 to one side and 0x10 42 to the other; with both side bits set, 0x8 wins. The z of 4
		// is the hull height set below.
		int info;
		Vector offset;
	} climbs[] = {{0, Vector(-21, 0, 4)}, {0x4, Vector(21, 0, 4)}, {0x8, Vector(-21, 42, 4)},
		{0x10, Vector(-21, -42, 4)}, {0x8 | 0x10, Vector(-21, 42, 4)}};
	for (const auto &c : climbs)
	{
		CAI_GraphNode *climb = m_Network.AddNode(Vector(100, 100, 0), 0.0f);
		climb->SetType(NODE_CLIMB);
		climb->m_eNodeInfo = c.info;
		climb->SetHeight(HUMAN_HULL, 4.0f);
		const Vector pos = climb->PositionForHull(HUMAN_HULL) - Vector(100, 100, 0);
		EXPECT_NEAR(pos.x, c.offset.x, 1e-3f) << c.info;
		EXPECT_NEAR(pos.y, c.offset.y, 1e-3f) << c.info;
		EXPECT_NEAR(pos.z, c.offset.z, 1e-3f) << c.info;
	}
}

TEST_F(NetworkTest, LinksRotateFromAMovingStart)
{
	for (int i = 0; i < 4; ++i)
		AddGround(Vector(static_cast<float>(i), 0, 0));
	CAI_GraphLink *a = m_Network.CreateLink(0, 1);
	CAI_GraphLink *b = m_Network.CreateLink(0, 2);
	CAI_GraphLink *c = m_Network.CreateLink(0, 3);
	CAI_GraphNode *node = m_Network.GetNode(0);
	EXPECT_EQ(node->RotatedLink(0), a);
	node->RotateLinks();
	EXPECT_EQ(node->RotatedLink(0), b);
	// The index counts from the moving start and wraps: with three links and the start at 1, index
	// 2 is (1 + 2) % 3 = 0, which is a.
	EXPECT_EQ(node->RotatedLink(2), a);
	node->RotateLinks();
	node->RotateLinks();
	// Three rotations of three links come back to the first.
	EXPECT_EQ(node->RotatedLink(0), a);
	EXPECT_EQ(node->RotatedLink(1), b);
	(void)c;
}

TEST_F(NetworkTest, SearchesWithoutAnNpcScanTheBoxAndBreakTiesByNodeId)
{
	EXPECT_EQ(m_Network.FindNearestNode(Vector(0, 0, 0), false), -1);
	AddGround(Vector(730, 0, 0));
	// The box reaches 720 units from the search point, so 730 is outside it.
	EXPECT_EQ(m_Network.FindNearestNode(Vector(0, 0, 0), false), -1);
	// On the box's boundary: a candidate.
	AddGround(Vector(720, 0, 0));
	EXPECT_EQ(m_Network.FindNearestNode(Vector(0, 0, 0), false), 1);
	// Equally near: the lower id.
	AddGround(Vector(0, 50, 0));
	AddGround(Vector(0, -50, 0));
	AddGround(Vector(50, 0, 0));
	// Nodes 2, 3 and 4 are all 50 away. Once node 2 is marked deleted it is passed over and the
	// next lowest id answers.
	EXPECT_EQ(m_Network.FindNearestNode(Vector(0, 0, 0), false), 2);
	m_Network.GetNode(2)->SetType(NODE_DELETED);
	EXPECT_EQ(m_Network.FindNearestNode(Vector(0, 0, 0), false), 3);
}

TEST_F(NetworkTest, OnlyTheTenNearestCandidatesAreTried)
{
	for (int i = 0; i < 11; ++i)
		AddGround(Vector(10.0f * static_cast<float>(i + 1), 0, 0));
	// Every sight line is blocked but the one to the farthest node.
	struct OnlyFarthest : INearestNodeFilter
	{
		bool IsValid(CAI_GraphNode *node) override { return node->GetId() == 10; }
		bool ShouldContinue() override { return true; }
	} filter;
	// The accepted node, id 10 at 110 units, is the eleventh nearest. The search gives up after
	// ten, so it is never offered to the filter.
	EXPECT_EQ(m_Network.FindNearestNode(nullptr, Vector(0, 0, 0), false, &filter), -1);
	struct StopAtOnce : INearestNodeFilter
	{
		int asked = 0;
		bool IsValid(CAI_GraphNode *) override { return false; }
		bool ShouldContinue() override { return ++asked < 2; }
	} stop;
	EXPECT_EQ(m_Network.FindNearestNode(nullptr, Vector(0, 0, 0), false, &stop), -1);
	// The first ShouldContinue allows another candidate and the second stops the search, long
	// before the candidates run out.
	EXPECT_EQ(stop.asked, 2);
}

TEST_F(NetworkTest, ANodeOutOfAGroundNpcsReachIsFoundByAFlyer)
{
	AddGround(Vector(730, 0, 0));
	CAI_BaseNPC *walker = MakeWalker(bits_CAP_MOVE_GROUND);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(0, 0, 0), false, nullptr), -1);
	walker->m_afCapability = bits_CAP_MOVE_GROUND | bits_CAP_MOVE_FLY;
	// Another hull: the cached -1 is not used.
	walker->SetHullType(TINY_HULL);
	// The same node at 730 is found now, so flight widens the area searched.
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(0, 0, 0), false, nullptr), 0);
	// Air nodes need flight; ground nodes need ground movement.
	m_Network.GetNode(0)->SetType(NODE_AIR);
	walker->m_afCapability = bits_CAP_MOVE_GROUND;
	walker->SetHullType(WIDE_HUMAN_HULL);
	// From 500 the node is only 230 away, so distance is no reason to refuse it; the missing
	// flight capability is.
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(500, 0, 0), false, nullptr), -1);
}

TEST_F(NetworkTest, ASearchNearARecentOneAnswersFromTheCacheForTheSameHull)
{
	AddGround(Vector(100, 0, 0));
	CAI_BaseNPC *walker = MakeWalker(bits_CAP_MOVE_GROUND);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(0, 0, 0), false, nullptr), 0);
	// A nearer node now exists, but 20 units away the cache still answers.
	AddGround(Vector(25, 0, 0));
	// From x 20 node 1 is 5 away and node 0 is 80 away, so an answer of 0 can only come from the
	// earlier search.
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(20, 0, 0), false, nullptr), 0);
	// Another hull searches again.
	walker->SetHullType(MEDIUM_HULL);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(20, 0, 0), false, nullptr), 1);
	// Ten seconds later the entries are gone.
	walker->SetHullType(HUMAN_HULL);
	SetTime(Now() + 10.5f);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(20, 0, 0), false, nullptr), 1);
	// Without the cache every search runs in full.
	dynamic_cast<ConVar *>(ConVar_FindCommandBase("ai_no_node_cache"))->SetIntValue(1);
	m_Network.GetNode(1)->SetType(NODE_DELETED);
	// The last search from this spot gave node 1. With that node deleted and the cache off, the
	// search falls back to node 0.
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(20, 0, 0), false, nullptr), 0);
}

TEST_F(NetworkTest, NodesTheNpcCannotFitAtAreSkipped)
{
	AddGround(Vector(50, 0, 0));
	AddGround(Vector(200, 0, 0));
	CAI_BaseNPC *walker = MakeWalker(bits_CAP_MOVE_GROUND);
	// Traces start in solid: the hull fits nowhere.
	m_Engine.SetTraceResult(0.5f, nullptr, true);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(0, 0, 0), false, nullptr), -1);
	// Nothing below: it cannot stand at a ground node.
	m_Engine.SetTraceResult(1.0f, nullptr);
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(300, 0, 0), false, nullptr), -1);
	m_Engine.SetTraceResult(0.5f, nullptr);
	// The searches start 300 units apart so that an earlier cached -1 does not answer this one.
	// From 600, node 1 at 200 is nearer than node 0 at 50.
	EXPECT_EQ(m_Network.FindNearestNode(walker, Vector(600, 0, 0), false, nullptr), 1);
}
} // namespace

namespace
{
TEST_F(NetworkTest, ZonesNumberTheConnectedGroupsInNodeOrder)
{
	for (int i = 0; i < 6; ++i)
		AddGround(Vector(10.0f * i, 0, 0));
	m_Network.CreateLink(1, 3);
	m_Network.CreateLink(3, 5);
	m_Network.CreateLink(2, 4);
	m_Network.ComputeZones();
	// Node 0 has no link and is solo. Node 1 opens the first group, numbered 4, which takes in 3
	// and then 5 through 3; node 2 opens group 5 with node 4.
	const int zones[] = {AI_NODE_ZONE_SOLO, 4, 5, 4, 5, 4};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(m_Network.GetNode(i)->GetZone(), zones[i]) << i;
}
} // namespace
