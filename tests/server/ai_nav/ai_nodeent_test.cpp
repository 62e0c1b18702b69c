/*
 * Spawns node and hint entities as a map would and checks what they leave in the level network. A
 * node entity reads its origin, yaw and keys during its spawn, adds a graph node, records its
 * editor id and then deletes itself, so results are read from g_pLevelNetwork and the manager's
 * edit tools. The network, the loaded flag and the node counter are global, which is why the
 * fixture sets the level up for each test. The last tests cover the shared test hull and nodes
 * placed from the editor.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tests/server/ai/npctest.h"

namespace
{
class NodeEntityTest : public NpcTest
{
protected:
	void SetUp() override
	{
		NpcTest::SetUp();
		// The network must exist before the first node entity spawns, since spawning adds to it.
		CAI_NetworkManager::CreateLevelNetwork();
		m_Context.Track(g_pNetworkManager);
		// With the flag on, node entities would only be counted, as a later test shows.
		CAI_NetworkManager::SetNetworksLoaded(false);
	}
	void TearDown() override
	{
		// The hints node entities made stay in the level.
		const CUtlVector<CAI_Hint *> &hints = CAI_HintDirectory::AllHints();
		// Hints outlive the node entities that made them, so each is handed to the context here,
		// before the network goes away.
		for (int i = 0; i < hints.Count(); ++i)
			m_Context.Track(hints[i]);
		CAI_NetworkManager::ResetLevelNetwork();
		NpcTest::TearDown();
	}
	// Spawns a node entity with the keys; true when it deleted itself.
	bool Spawn(const char *classname, const Vector &origin, float yaw,
		std::initializer_list<std::pair<const char *, const char *>> keys = {})
	{
		// Server-only: no edict is reserved for it.
		CBaseEntity *entity = m_Context.Make<CNodeEnt>(classname);
		// Taken before the spawn: afterwards the entity may be gone and must not be touched.
		const CBaseHandle handle = entity->GetEntityHandle();
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
		// Origin, angles and keys have to be in place first, because the node is made from them
		// during the spawn.
		for (const auto &key : keys)
			entity->ApplyKeyValue(key.first, key.second);
		RunEntitySpawn(entity);
		// Looks the entity up by handle and compares addresses only, so a deleted entity is never
		// read.
		return gEntList.LookupEntity(handle) != entity;
	}
};

TEST_F(NodeEntityTest, NodeEntitiesAddTheirNodesAndLeave)
{
	EXPECT_TRUE(Spawn("info_node", Vector(10, 20, 30), 90.0f, {{"spawnflags", "3"}, {"nodeid", "7"}}));
	EXPECT_TRUE(Spawn("info_node_air", Vector(0, 0, 200), 0.0f, {{"nodeid", "12"}}));
	EXPECT_TRUE(Spawn("info_node_climb", Vector(50, 0, 0), 180.0f));
	EXPECT_TRUE(Spawn("info_node_hint", Vector(80, 0, 0), 0.0f));
	CAI_Network *network = g_pLevelNetwork;
	ASSERT_EQ(network->NumNodes(), 4);
	const CAI_GraphNode *ground = network->GetNode(0);
	EXPECT_EQ(ground->GetOrigin(), Vector(10, 20, 30));
	EXPECT_EQ(ground->GetYaw(), 90.0f);
	EXPECT_EQ(ground->GetType(), NODE_GROUND);
	// The spawnflags move up five bits: 3 << 5 = 0x60, one bit for each hull.
	EXPECT_EQ(ground->m_eNodeInfo, 0x60);  // hulls 0 and 1 skip the fit test
	EXPECT_EQ(network->GetNode(1)->GetType(), NODE_AIR);
	EXPECT_EQ(network->GetNode(2)->GetType(), NODE_CLIMB);
	EXPECT_EQ(network->GetNode(3)->GetType(), NODE_GROUND);
	CAI_GraphEditTools *editOps = g_pNetworkManager->GetEditOps();
	EXPECT_EQ(editOps->GetWorldCraftID(0), 7);
	EXPECT_EQ(editOps->GetWorldCraftID(1), 12);
	EXPECT_EQ(editOps->GetNodeIdFromWCId(12), 1);
	// One above the largest id seen: 12 + 1. The nodes without an id do not change it.
	EXPECT_EQ(editOps->m_nNextWCIndex, 13);
	EXPECT_EQ(CNodeEnt::m_nNodeCount, 4);
	EXPECT_EQ(editOps->m_pWCPosition.Count(), 0) << "editor positions only in edit mode";

	// Re-creating the map's entities numbers them from 0 again.
	ASSERT_NE(g_EntityListSystemServices.m_pfnResetNodeEntityCounter, nullptr);
	// The level code reaches the counter through this function pointer. Without the reset, a
	// second pass over the map's entities would go on from 4.
	g_EntityListSystemServices.m_pfnResetNodeEntityCounter();
	EXPECT_EQ(CNodeEnt::m_nNodeCount, 0);
}

TEST_F(NodeEntityTest, InEditModeANodeKeepsWhereTheEditorPlacedIt)
{
	m_Engine.SetEditMode(true);
	EXPECT_TRUE(Spawn("info_node", Vector(10, 20, 30), 0.0f, {{"nodeid", "7"}}));
	EXPECT_TRUE(Spawn("info_node", Vector(-40, 0, 8), 0.0f, {{"nodeid", "8"}}));
	// Turned off before the assertions, so a failing one cannot leave edit mode on.
	m_Engine.SetEditMode(false);
	const CUtlVector<Vector> &positions = g_pNetworkManager->GetEditOps()->m_pWCPosition;
	// Guards the two index reads below.
	ASSERT_GE(positions.Count(), 2);
	EXPECT_EQ(positions[0], Vector(10, 20, 30));
	EXPECT_EQ(positions[1], Vector(-40, 0, 8));
}

TEST_F(NodeEntityTest, AMapsNodesAreNumberedInTheOrderOfItsText)
{
	// More node entities than a sort of equal records keeps in order.
	const int kNodes = 24;
	std::string map;
	for (int i = 0; i < kNodes; ++i)
		map += "{ \"classname\" \"info_node\" \"origin\" \"" + std::to_string(i * 64) + " 0 0\" }\n";
	MapEntity_ParseAllEntities(map.c_str(), nullptr, false);
	CAI_Network *network = g_pLevelNetwork;
	ASSERT_EQ(network->NumNodes(), kNodes);
	for (int i = 0; i < kNodes; ++i)
		EXPECT_EQ(network->GetNode(i)->GetOrigin(), Vector(i * 64.0f, 0, 0)) << i;
}

TEST_F(NodeEntityTest, TheLargestEditorIdKeepsTheNextIdAtTheIntLimit)
{
	// One more than this id would overflow an int, so the next id stays at the limit; the smaller
	// 5 that follows must not lower it.
	EXPECT_TRUE(Spawn("info_node", Vector(0, 0, 0), 0.0f, {{"nodeid", "2147483647"}}));
	EXPECT_TRUE(Spawn("info_node", Vector(64, 0, 0), 0.0f, {{"nodeid", "5"}}));
	CAI_GraphEditTools *editOps = g_pNetworkManager->GetEditOps();
	EXPECT_EQ(editOps->GetWorldCraftID(0), 2147483647);
	EXPECT_EQ(editOps->GetNodeIdFromWCId(2147483647), 0);
	EXPECT_EQ(editOps->m_nNextWCIndex, 2147483647);
}

TEST_F(NodeEntityTest, AnEditorIdLookupBeforeAnyNodeReportsTheMissingNetwork)
{
	dynamic_cast<ConVar *>(ConVar_FindCommandBase("developer"))->SetIntValue(1);
	CAI_GraphEditTools *editOps = g_pNetworkManager->GetEditOps();
	{
		// A block of its own ends this capture before the next one starts.
		CSpewCapture spew;
		EXPECT_EQ(editOps->GetNodeIdFromWCId(7), -1);
		EXPECT_TRUE(spew.Contains("ERROR: Trying to get WC ID with no network!\n")) << spew.Text();
	}
	EXPECT_TRUE(Spawn("info_node", Vector(0, 0, 0), 0.0f, {{"nodeid", "7"}}));
	CSpewCapture spew;
	EXPECT_EQ(editOps->GetNodeIdFromWCId(7), 0);
	// -1 stands for no id, so it finds no node.
	EXPECT_EQ(editOps->GetNodeIdFromWCId(-1), -1);
	EXPECT_FALSE(spew.Contains("no network"));
}

TEST_F(NodeEntityTest, WithAGraphFromTheCacheFileNodeEntitiesOnlyCount)
{
	EXPECT_TRUE(Spawn("info_node", Vector(0, 0, 0), 0.0f));
	// Stands in for a loaded graph file: from here on the spawns add no nodes, but each still
	// raises the count, giving 1 node and a count of 3.
	CAI_NetworkManager::SetNetworksLoaded(true);
	EXPECT_TRUE(Spawn("info_node", Vector(100, 0, 0), 0.0f));
	EXPECT_TRUE(Spawn("info_node_hint", Vector(200, 0, 0), 0.0f, {{"hinttype", "2"}}));
	EXPECT_EQ(g_pLevelNetwork->NumNodes(), 1);
	EXPECT_EQ(CNodeEnt::m_nNodeCount, 3);
}

TEST_F(NodeEntityTest, AHintEntityWithoutATypeIsReported)
{
	CSpewCapture spew;
	EXPECT_TRUE(Spawn("info_hint", Vector(1, 2, 3), 0.0f, {{"nodeid", "44"}}));
	EXPECT_EQ(spew.Text(), "info_hint (HammerID: 44, position (1.00, 2.00, 3.00)) with no hint type.\n");
	// A plain hint entity is not a node, so neither the network nor the counter changes.
	EXPECT_EQ(g_pLevelNetwork->NumNodes(), 0);
	EXPECT_EQ(CNodeEnt::m_nNodeCount, 0);
}

TEST_F(NodeEntityTest, TheTestHullIsLentSolidAndComesBackWithoutSize)
{
	CAI_TestHull *hull = CAI_TestHull::GetTestHull();
	ASSERT_NE(hull, nullptr);
	m_Context.Track(hull);
	EXPECT_FALSE(hull->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	EXPECT_EQ(hull->GetHullType(), HUMAN_HULL);
	EXPECT_TRUE(hull->m_fFlags & FL_NPC);
	EXPECT_TRUE(hull->m_fEffects & EF_NODRAW);
	// Its jumps reach 1024 units where an NPC's stop at 80 up and 250 away.
	EXPECT_TRUE(hull->JumpWithinLimits(Vector(0, 0, 0), Vector(0, 0, 900), Vector(300, 0, 900)));
	EXPECT_FALSE(hull->JumpWithinLimits(Vector(0, 0, 0), Vector(0, 0, 0), Vector(1100, 0, 0)));
	{
		CSpewCapture spew;
		// Asking again without a return gives the same hull and a warning, not a second hull.
		EXPECT_EQ(CAI_TestHull::GetTestHull(), hull) << "one test hull, lent again";
		EXPECT_TRUE(spew.Contains("WARNING: TestHull used and never returned!\n"));
	}
	CAI_TestHull::ReturnTestHull();
	EXPECT_FALSE(hull->m_bInUse);
	// Once returned, the hull stays in the level but is not solid and has no size, so it cannot
	// get in the way of other traces.
	EXPECT_TRUE(hull->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	EXPECT_EQ(hull->CollisionProp()->BoxMaxs(), Vector(0, 0, 0));
}
} // namespace

namespace
{
TEST_F(NodeEntityTest, ANodePlacedThroughTheEditorMarksTheGraphChanged)
{
	g_pNetworkManager->GetEditOps()->m_debugNetOverlays = bits_debugOverlayNodes | bits_debugOverlayConnections;
	CBaseEntity *entity = m_Context.Make<CNodeEnt>("info_node");
	entity->SetAbsoluteOrigin(Vector(0, 0, 40));
	// Set before the spawn, as the node is made, and its info bits chosen, while the entity
	// spawns.
	entity->m_debugOverlays |= 0x01000000;
	RunEntitySpawn(entity);
	ASSERT_EQ(g_pLevelNetwork->NumNodes(), 1);
	EXPECT_TRUE(g_pLevelNetwork->GetNode(0)->m_eNodeInfo & bits_NODE_WC_CHANGED);
	// The node display stays on, while the connection bit is replaced by the request for a
	// rebuild.
	EXPECT_EQ(g_pNetworkManager->GetEditOps()->m_debugNetOverlays, bits_debugOverlayNodes | bits_debugNeedRebuild)
		<< "the connection display waits for the rebuild";
}
} // namespace
