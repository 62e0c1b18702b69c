// The graph builder in a small world: a floor with its top at z 0, a wall
// at x 300..316 (y -100..100), a 40-high block at x 600..700 and a low
// ceiling over x -400..-300 (40 units above the floor).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_networkbuilder.h"
#include "server/ai_nav/ai_networkbuildhelper.h"
#include "server/core/level/entityfactory.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "spewcapture.h"
#include "tests/server/ai_nav/navworldtest.h"

namespace
{
// A game's build hook: it notes each node it is told of with the human
// hull's standing height at that moment.
class CNotingBuildHelper : public CAI_NetworkBuildHelper
{
public:
	// The builder makes the helper itself, so the constructor leaves the pointer here for the test
	// to find.
	CNotingBuildHelper() { s_pMade = this; }
	void PostInitNodePosition(CAI_Network *, CAI_GraphNode *node) override
	{
		// The height is copied at the time of the call; reading it after the build could not show
		// whether the drop to the floor came first.
		s_Noted.emplace_back(node->GetId(), node->GetHeight(HUMAN_HULL));
	}
	// Static, hence shared by all helpers and kept between tests: a test clears it before its
	// build.
	static inline std::vector<std::pair<int, float>> s_Noted;
	static inline CNotingBuildHelper *s_pMade = nullptr;
};
// Registered under a name of its own. The factory below borrows this one's global object to do the
// real creating and destroying.
REGISTER_ENTITY_FACTORY(test_noting_build_helper, CNotingBuildHelper);

// The hook's class exists in this program only while a test asks for it.
class CWantedBuildHelperFactory final : public IEntityFactory
{
public:
	// Takes the class name that the builder asks for. The dictionary is given this object's
	// address, so the object has to last as long as the dictionary may be asked.
	CWantedBuildHelperFactory() { GetEntityFactoryDictionary()->AddFactory(this, "ai_network_build_helper"); }
	IServerNetworkable *CreateEntity(const char *) override
	{
		// Null stands for a game that has no such class, which is what builds meet unless a test
		// sets m_bWanted.
		return m_bWanted ? g_EntityFactory_test_noting_build_helper.CreateEntity("ai_network_build_helper") : nullptr;
	}
	void DestroyEntity(IServerNetworkable *networkable) override
	{
		// The entity came from the other factory, so it goes back to that one.
		g_EntityFactory_test_noting_build_helper.DestroyEntity(networkable);
	}
	uint32 EntityObjectSize() override { return g_EntityFactory_test_noting_build_helper.EntityObjectSize(); }
	bool m_bWanted = false;
};
// A global, so the class name is registered before the first test starts.
CWantedBuildHelperFactory g_WantedBuildHelperFactory;

// Builds graphs with the real builder against the box world. The level network and its manager are
// made anew for each test, and ids again follow the order of the Node calls.
class GraphBuilderTest : public NavWorldTest
{
protected:
	// Each box is its lower corner followed by its upper one: "300 -100 0 316 100 200" is a wall
	// 16 thick, 200 wide and 200 high.
	GraphBuilderTest()
		: NavWorldTest("box -1024 -1024 -64 1024 1024 0\n"
					   "box 300 -100 0 316 100 200\n"
					   "box 600 400 0 700 500 40\n"
					   "box -400 -1024 40 -300 -900 60\n")
	{
	}
	void SetUp() override
	{
		NavWorldTest::SetUp();
		// A static flag that the partial rebuild test leaves true, so it is cleared before the new
		// network is made.
		CAI_NetworkManager::SetNetworksLoaded(false);
		CAI_NetworkManager::CreateLevelNetwork();
		ASSERT_NE(g_pNetworkManager, nullptr);
		m_Context.Track(g_pNetworkManager);
		m_pNetwork = g_pLevelNetwork;
	}
	void TearDown() override
	{
		// The debugged pair is static as well; -1 matches no node, so later builds print nothing
		// per pair.
		CAI_GraphBuilder::SetDebugPair(-1, -1);
		if (CAI_TestHull *hull = CAI_TestHull::GetTestHull())
		{
			// GetTestHull has just lent the hull out, so it must be returned here; a hull still on
			// loan draws a warning the next time it is asked for.
			CAI_TestHull::ReturnTestHull();
			m_Context.Track(hull);
		}
		CAI_NetworkManager::ResetLevelNetwork();
		NavWorldTest::TearDown();
	}
	int Node(const Vector &origin, NodeType_e type = NODE_GROUND, int info = 0)
	{
		CAI_GraphNode *node = m_pNetwork->AddNode(origin, 0.0f);
		node->SetType(type);
		// Overwrites the whole info word, so flags must be passed in together by the caller.
		node->m_eNodeInfo = info;
		return node->GetId();
	}
	CAI_GraphNode *At(int id) { return m_pNetwork->GetNode(id); }
	int Moves(int a, int b, int hull = HUMAN_HULL)
	{
		CAI_GraphLink *link = At(a)->FindLink(b);
		// A missing link and a link that this hull cannot use both give 0; tests that care about
		// the difference call FindLink themselves.
		return link ? link->m_iAcceptedMoveTypes[hull] : 0;
	}

	CAI_Network *m_pNetwork = nullptr;
};

TEST_F(GraphBuilderTest, NodesInALineLinkOnlyToTheirNearestNeighbourInEachDirection)
{
	// Stops at once if the world text did not parse, since the results below would then mean
	// nothing.
	ASSERT_EQ(m_World.Problems(), 0);
	const int a = Node(Vector(0, -500, 10)), b = Node(Vector(100, -500, 10)), c = Node(Vector(200, -500, 10));
	CSpewCapture spew;
	g_AINetworkBuilder.Build(m_pNetwork);

	EXPECT_TRUE(spew.Contains("Building AI node graph...\n"));
	EXPECT_TRUE(spew.Contains("...done building AI node graph, "));
	// Dropped to the floor: the human hull stands 0.1 above it.
	EXPECT_NEAR(At(a)->GetHeight(HUMAN_HULL), -9.9f, 0.05f);
	EXPECT_NEAR(At(a)->PositionForHull(HUMAN_HULL).z, 0.1f, 0.05f);
	EXPECT_EQ(Moves(a, b), bits_CAP_MOVE_GROUND);
	EXPECT_EQ(Moves(b, c), bits_CAP_MOVE_GROUND);
	EXPECT_EQ(At(a)->FindLink(c), nullptr) << "the farther of two in the same direction is revoked";
	// Node b keeps both neighbours because they lie in opposite directions.
	EXPECT_EQ(At(b)->NumLinks(), 2);
	EXPECT_EQ(At(a)->GetZone(), AI_NODE_FIRST_ZONE);
	// Nodes a and c share a zone through b, although they have no direct link.
	EXPECT_EQ(At(c)->GetZone(), AI_NODE_FIRST_ZONE);
	// Nothing per pair is printed without a debugged pair.
	EXPECT_FALSE(spew.Contains("Testing connection"));
}

TEST_F(GraphBuilderTest, AGamesBuildHelperIsToldOfEachNodeOnceItIsPlaced)
{
	const int a = Node(Vector(0, -500, 10)), b = Node(Vector(100, -500, 30));
	g_WantedBuildHelperFactory.m_bWanted = true;
	CNotingBuildHelper::s_Noted.clear();
	CNotingBuildHelper::s_pMade = nullptr;
	g_AINetworkBuilder.Build(m_pNetwork);
	// Switched off before the first assertion: a failing ASSERT leaves the test at once and the
	// flag would then stay on for later tests.
	g_WantedBuildHelperFactory.m_bWanted = false;

	ASSERT_NE(CNotingBuildHelper::s_pMade, nullptr);
	m_Context.Track(CNotingBuildHelper::s_pMade);
	ASSERT_EQ(CNotingBuildHelper::s_Noted.size(), 2u);
	EXPECT_EQ(CNotingBuildHelper::s_Noted[0].first, a);
	EXPECT_NEAR(CNotingBuildHelper::s_Noted[0].second, -9.9f, 0.05f) << "told after the drop to the floor";
	EXPECT_EQ(CNotingBuildHelper::s_Noted[1].first, b);
	// Placed 20 higher than a, so it drops 20 further: 0.1 - 30 = -29.9.
	EXPECT_NEAR(CNotingBuildHelper::s_Noted[1].second, -29.9f, 0.05f);
	// Only marked for deletion at this point, so the object can still be read through the pointer.
	EXPECT_TRUE(CNotingBuildHelper::s_pMade->IsMarkedForDeletion()) << "removed when the build ends";

	// Without the game's class nothing is made and nothing is said about it.
	CNotingBuildHelper::s_pMade = nullptr;
	CSpewCapture spew;
	// With the flag off the factory returns null, and the builder has to go on quietly without a
	// helper.
	g_AINetworkBuilder.Build(m_pNetwork);
	EXPECT_EQ(CNotingBuildHelper::s_pMade, nullptr);
	EXPECT_FALSE(spew.Contains("unknown entity type"));
}

TEST_F(GraphBuilderTest, DuplicatesFallenNodesWallsAndLedgesStayUnlinked)
{
	const int a = Node(Vector(0, 0, 10));
	const int duplicate = Node(Vector(0, 0, 10));
	// Placed 150 above the floor, past the limit of 100 that the error message names.
	const int fallen = Node(Vector(0, -200, 150));
	const int behindWall = Node(Vector(400, 0, 10));
	const int onBlock = Node(Vector(650, 450, 50));
	// On the floor 100 short of the block's near side, which starts at y 400; the block's top is
	// 40 higher.
	const int belowBlock = Node(Vector(650, 300, 10));
	CSpewCapture spew;
	g_AINetworkBuilder.Build(m_pNetwork);

	// The later of the two nodes is dropped and the first one stays in use.
	EXPECT_EQ(At(duplicate)->GetType(), NODE_DELETED);
	EXPECT_TRUE(spew.Contains("Probable duplicate node placed at (0.000000, 0.000000, 10.000000)\n"));
	EXPECT_EQ(At(duplicate)->NumLinks(), 0);

	EXPECT_TRUE(At(fallen)->m_eNodeInfo & bits_NODE_FALLEN);
	EXPECT_TRUE(spew.Contains("ERROR: Node 0 -200 150, WC ID# -1, is either too low (fell through floor) or too high "
							  "(>100 units above floor)\n"));
	// The node is still moved down to the floor, 0.1 - 150 = -149.9; the fallen flag, not its
	// height, marks it as unusable.
	EXPECT_NEAR(At(fallen)->GetHeight(HUMAN_HULL), -149.9f, 0.05f);
	EXPECT_EQ(At(fallen)->NumLinks(), 0);
	EXPECT_EQ(At(fallen)->GetZone(), AI_NODE_ZONE_SOLO);

	// The wall hides the node: not even a neighbour.
	EXPECT_EQ(At(a)->FindLink(behindWall), nullptr);
	// 40 units up is no step: the block's top is reached by jumping, and
	// only where the hull fits in the jump's arc.
	EXPECT_EQ(Moves(belowBlock, onBlock) & bits_CAP_MOVE_GROUND, 0);
	EXPECT_EQ(Moves(belowBlock, onBlock), bits_CAP_MOVE_JUMP);
	EXPECT_NE(At(a)->GetZone(), At(fallen)->GetZone());
}

TEST_F(GraphBuilderTest, AirNodesLinkByFlyingAndOnlyToAirNodes)
{
	const int high = Node(Vector(-600, 500, 300), NODE_AIR);
	const int far = Node(Vector(400, 500, 300), NODE_AIR);  // 1000 away
	const int ground = Node(Vector(-600, -300, 10));        // 800 below and aside
	g_AINetworkBuilder.Build(m_pNetwork);
	EXPECT_EQ(Moves(high, far), bits_CAP_MOVE_FLY);
	// Flying is accepted for the large hull too, not just for the human one.
	EXPECT_EQ(Moves(high, far, LARGE_HULL), bits_CAP_MOVE_FLY);
	// No link at all, rather than a link without moves.
	EXPECT_EQ(At(high)->FindLink(ground), nullptr);
	EXPECT_EQ(At(high)->GetHeight(HUMAN_HULL), 0.0f) << "air nodes keep their placed height";
}

TEST_F(GraphBuilderTest, TheFitTestIsSkippedForTheHullsThePlacementFlagsName)
{
	// Under the 40-high ceiling no human fits; the first node skips the
	// human hull's fit test (placement flag 0x1 is info bit 0x20).
	const int under = Node(Vector(-350, -950, 10), NODE_GROUND, 0x20);
	const int other = Node(Vector(-350, -1000, 10));
	// Turns on the messages for this pair, which is how the test sees at which node each hull
	// fails.
	CAI_GraphBuilder::SetDebugPair(under, other);
	CSpewCapture spew;
	g_AINetworkBuilder.Build(m_pNetwork);
	// The human hull passes node 0 by its flag and fails at node 1, which has none; the next
	// hull's line follows directly.
	EXPECT_TRUE(spew.Contains("      Cannot fit at node 1\n   Testing for hull SMALL_CENTERED_HULL\n"));
	// The flag covers the human hull alone, so the wide human hull already fails at node 0.
	EXPECT_TRUE(spew.Contains("   Testing for hull WIDE_HUMAN_HULL\n      Cannot fit at node 0\n"));
	EXPECT_EQ(Moves(under, other, TINY_HULL), bits_CAP_MOVE_GROUND);
	// Skipping the test at one end is not enough: both ends must accept the hull.
	EXPECT_EQ(Moves(under, other, HUMAN_HULL), 0);
}

TEST_F(GraphBuilderTest, TheDebuggedPairAlonePrintsItsMessages)
{
	Node(Vector(0, -500, 10));
	Node(Vector(100, -500, 10));
	Node(Vector(200, -500, 10));
	CSpewCapture spew;
	// The command reads its arguments from the engine, so they are set before Run. The first entry
	// is the command's own name.
	m_Engine.SetCommand({"ai_debug_node_connect", "2", "1"});
	static_cast<ConCommand *>(ConVar_FindCommandBase("ai_debug_node_connect"))->Run();
	EXPECT_TRUE(spew.Contains("ai_debug_node_connect: debugging enbabled for 2 <--> 1\n"));
	g_AINetworkBuilder.Build(m_pNetwork);
	// The pair was given as 2 and 1 but is reported from node 1 first, so the order of the
	// arguments does not matter.
	EXPECT_TRUE(spew.Contains("Testing connection between 1 and 2:\n   Testing for hull HUMAN_HULL\n"));
	EXPECT_TRUE(spew.Contains("      Nodes connect for ground movement\n"));
	// Node 2 meets the pair again from its side and finds the link that node 1 made, which both
	// ends share.
	EXPECT_TRUE(spew.Contains("   Added link\nTesting connection between 2 and 1:\n   Nodes already connected\n"));
	EXPECT_FALSE(spew.Contains("Testing connection between 0"));
	EXPECT_FALSE(spew.Contains("Testing connection between 1 and 0"));
}
TEST_F(GraphBuilderTest, AnEditedGraphIsRebuiltAroundTheChangedNodesOnly)
{
	const int a = Node(Vector(0, -500, 10)), b = Node(Vector(100, -500, 10));
	// A second pair 1000 units away in y, out of reach of the change made around b.
	const int far1 = Node(Vector(0, 500, 10)), far2 = Node(Vector(100, 500, 10));
	g_AINetworkBuilder.Build(m_pNetwork);
	CAI_NetworkManager::SetNetworksLoaded(true);
	// The address is kept on purpose: finding the same object after the rebuild shows that the
	// link was left alone, not removed and made again.
	const CAI_GraphLink *farLink = At(far1)->FindLink(far2);
	ASSERT_NE(farLink, nullptr);
	const int farZone = At(far1)->GetZone();

	// The editor places a node beside b: the graph is marked changed and a
	// connection display asks for the partial rebuild, once.
	const int placed = Node(Vector(200, -500, 10), NODE_GROUND, bits_NODE_WC_CHANGED);
	g_pNetworkManager->GraphChanged();
	g_pNetworkManager->SetDebugBits(bits_debugOverlayConnections);
	// Drawing with a changed graph is what schedules the rebuild; nothing has been relinked yet.
	g_pNetworkManager->DrawNetworkOverlays();
	EXPECT_EQ(g_pNetworkManager->m_pfnThink, static_cast<BASEPTR>(&CAI_NetworkManager::RebuildThink));
	const float due = g_pNetworkManager->NextThinkTimeOrNever();
	EXPECT_NEAR(due, m_Engine.Globals().m_flCurTime + 0.1f, 0.02f);
	g_pNetworkManager->StartPartialRebuild();
	EXPECT_EQ(g_pNetworkManager->NextThinkTimeOrNever(), due) << "a pending rebuild is not restarted";

	// Called directly instead of waiting for the think time to come.
	g_pNetworkManager->RebuildThink();
	EXPECT_EQ(Moves(b, placed), bits_CAP_MOVE_GROUND);
	EXPECT_EQ(Moves(a, b), bits_CAP_MOVE_GROUND) << "rebuilt near the change";
	// A partial rebuild does not number the groups again: touched nodes get the universal zone,
	// while far1 keeps its number.
	EXPECT_EQ(At(placed)->GetZone(), AI_NODE_ZONE_UNIVERSAL);
	EXPECT_EQ(At(a)->GetZone(), AI_NODE_ZONE_UNIVERSAL);
	EXPECT_EQ(At(far1)->FindLink(far2), farLink) << "far from the change nothing was rebuilt";
	EXPECT_EQ(At(far1)->GetZone(), farZone);
	// Both marks must be cleared, or the next partial rebuild would take these nodes as changed
	// again.
	EXPECT_EQ(At(placed)->m_eNodeInfo & (bits_NODE_WC_CHANGED | bits_NODE_WC_NEED_REBUILD), 0);
	const int flags = g_pNetworkManager->GetEditOps()->m_debugNetOverlays;
	EXPECT_EQ(flags & bits_debugNeedRebuild, 0);
	EXPECT_NE(flags & bits_debugOverlayConnections, 0);
	// The think runs once and then clears itself, so nothing repeats the rebuild.
	EXPECT_EQ(g_pNetworkManager->m_pfnThink, nullptr);
}
} // namespace
