/*
 * Checks how the AI network manager brings a level's node graph from creation to ready, and how it
 * draws that graph. The tests call DelayedInit and DrawNetworkOverlays by hand instead of running
 * thinks, so each call stands for one think, whatever the clock says. The first fixture fixes the
 * clock and checks that no manager or network pointer survives a test; the second adds a player
 * and a recording overlay. The loaded flag, edit mode, ai_norebuildgraph and debugoverlay live
 * outside the manager and must be put back.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai_nav/ai_hint.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_nodeent.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class NetworkManagerTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// Later numbers rest on this clock: from tick 0 the first think falls on tick 1, and a
		// time rounded to a tick can be off by up to 0.015 s.
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_nTickCount = 0;
		globals.m_flCurTime = 0.0f;  // a new game's load
		CAI_NetworkManager::SetNetworksLoaded(false);
	}
	void TearDown() override
	{
		// The flag is static and outlives the manager; left true, it would carry into whatever
		// runs next.
		CAI_NetworkManager::SetNetworksLoaded(false);
		EntityTest::TearDown();
		// Checked only after the base teardown, when the entities a test made or tracked should be
		// gone.
		EXPECT_EQ(g_pNetworkManager, nullptr);
		EXPECT_EQ(g_pLevelNetwork, nullptr);
	}
};

TEST_F(NetworkManagerTest, TheLevelsGraphIsReadyAtTheFirstTickThatThinks)
{
	CAI_NetworkManager::CreateLevelNetwork();
	ASSERT_NE(g_pNetworkManager, nullptr);
	m_Context.Track(g_pNetworkManager);
	EXPECT_STREQ(g_pNetworkManager->m_iName, "BigNet");
	EXPECT_EQ(g_pLevelNetwork, g_pNetworkManager->GetNetwork());
	EXPECT_EQ(g_pLevelNetwork->NumNodes(), 0);
	// Tick 0's thinks never run: the first think is due at tick 1.
	EXPECT_EQ(g_pNetworkManager->NextThinkTickOf(), 1);
	EXPECT_FALSE(CAI_NetworkManager::NetworksLoaded());
	// No cache file: the first think asks for a build a second later, the
	// next one builds (here nothing) and marks the graph ready.
	{
		CSpewCapture spew;
		g_pNetworkManager->DelayedInit();
		EXPECT_TRUE(spew.Contains("Node Graph out of Date. Rebuilding...\n"));
	}
	EXPECT_FALSE(CAI_NetworkManager::NetworksLoaded());
	EXPECT_TRUE(g_pNetworkManager->m_bNeedGraphRebuild);
	// One tick of tolerance: 1.0 / 0.015 is 66.7, so the nearest ticks lie at 0.99 and 1.005 s.
	EXPECT_NEAR(g_pNetworkManager->NextThinkTimeOrNever(), 1.0f, 0.015f) << "a second later, on a tick";
	// The clock has not moved since the first call, so the build follows from being called again
	// and not from the scheduled time having come.
	g_pNetworkManager->DelayedInit();
	EXPECT_TRUE(CAI_NetworkManager::NetworksLoaded());
	EXPECT_TRUE(g_pNetworkManager->IsInitialized());

	// A later level start (time going on) thinks at its own tick.
	CAI_NetworkManager *first = g_pNetworkManager;
	// Tick count and time must agree: 200 ticks of 0.015 s are 3.0 s.
	m_Engine.Globals().m_nTickCount = 200;
	m_Engine.Globals().m_flCurTime = 3.0f;
	CAI_NetworkManager::CreateLevelNetwork();
	m_Context.Track(g_pNetworkManager);
	EXPECT_NE(g_pNetworkManager, first);
	EXPECT_EQ(g_pNetworkManager->NextThinkTickOf(), 200);

	CAI_NetworkManager::ResetLevelNetwork();
	EXPECT_FALSE(CAI_NetworkManager::NetworksLoaded());
	EXPECT_EQ(g_pLevelNetwork, nullptr);
}

TEST_F(NetworkManagerTest, WithoutRebuildingAnOutOfDateGraphIsNeitherBuiltNorReady)
{
	ai_norebuildgraph.SetIntValue(1);
	CAI_NetworkManager::CreateLevelNetwork();
	m_Context.Track(g_pNetworkManager);
	g_pNetworkManager->DelayedInit();
	EXPECT_FALSE(g_pNetworkManager->m_bNeedGraphRebuild);
	EXPECT_FALSE(CAI_NetworkManager::NetworksLoaded());
	// Initialized means that the set-up has ended, not that there is a graph to use;
	// NetworksLoaded answers that.
	EXPECT_TRUE(g_pNetworkManager->IsInitialized());
	// The console variable outlives the fixture; left at 1 it would keep a later test from asking
	// for a rebuild.
	ai_norebuildgraph.Revert();
	CAI_NetworkManager::ResetLevelNetwork();
}

TEST_F(NetworkManagerTest, TheEditorIdTableOutlivesTheSetUpOnlyForTheLiveEditor)
{
	for (const bool editMode : {false, true})
	{
		m_Engine.SetEditMode(editMode);
		CAI_NetworkManager::CreateLevelNetwork();
		m_Context.Track(g_pNetworkManager);
		// Set after the manager is created, because creating one in edit mode puts the variable
		// back to 0.
		ai_norebuildgraph.SetIntValue(1);  // straight to the end of the set-up
		CAI_GraphEditTools *editOps = g_pNetworkManager->GetEditOps();
		g_pLevelNetwork->AddNode(Vector(0, 0, 0), 0.0f);
		editOps->SetWorldCraftID(0, 7);
		ASSERT_EQ(editOps->GetNodeIdFromWCId(7), 0);
		g_pNetworkManager->DelayedInit();
		EXPECT_TRUE(g_pNetworkManager->IsInitialized()) << editMode;
		CSpewCapture spew;
		// Without the editor the table is emptied at the end of the set-up, so the look-up that
		// just gave node 0 now gives -1 and an error.
		EXPECT_EQ(editOps->GetNodeIdFromWCId(7), editMode ? 0 : -1) << editMode;
		EXPECT_EQ(spew.Contains("ERROR: Trying to get WC ID with no table!\n"), !editMode) << editMode;
		EXPECT_EQ(editOps->m_pNodeIndexTable.Count(), editMode ? 1500 : 0) << editMode;
		ai_norebuildgraph.Revert();
		CAI_NetworkManager::ResetLevelNetwork();
		// The next pass makes its own manager, so this one's entities go first.
		m_Context.RemoveEntities();
	}
	m_Engine.SetEditMode(false);
}

TEST_F(NetworkManagerTest, EditingLiveWithoutTheEditorEndsTheRunInsteadOfBuilding)
{
	// Starts at 1 so that the 0 found after creation shows that edit mode overrode it.
	ai_norebuildgraph.SetIntValue(1);
	m_Engine.SetEditMode(true);
	CAI_NetworkManager::CreateLevelNetwork();
	m_Context.Track(g_pNetworkManager);
	EXPECT_EQ(ai_norebuildgraph.GetInt(), 0) << "a live edit always builds the graph";
	const int version = m_Engine.Globals().m_nMapVersion;
	{
		CSpewCapture spew;
		g_pNetworkManager->DelayedInit();
		EXPECT_TRUE(spew.Contains("\nAborting map_edit\nVavedodori not running...\n\n"));
		EXPECT_FALSE(spew.Contains("Node Graph out of Date"));
	}
	// Asserted, since back() on an empty list is undefined.
	ASSERT_FALSE(m_Engine.ServerCommands().empty());
	EXPECT_EQ(m_Engine.ServerCommands().back(), "disconnect\n");
	EXPECT_FALSE(g_pNetworkManager->m_bNeedGraphRebuild);
	// Unlike the set-up with rebuilding switched off, an aborted one leaves the manager
	// uninitialized, and without a think function nothing is scheduled to try again.
	EXPECT_FALSE(g_pNetworkManager->IsInitialized());
	EXPECT_EQ(g_pNetworkManager->m_pfnThink, nullptr) << "no build follows";
	EXPECT_EQ(m_Engine.Globals().m_nMapVersion, version);
	m_Engine.SetEditMode(false);
	ai_norebuildgraph.Revert();
	CAI_NetworkManager::ResetLevelNetwork();
}
} // namespace

namespace
{
class GraphDisplayTest : public NetworkManagerTest
{
protected:
	void SetUp() override
	{
		// The base set-up clears the loaded flag, so it must run before the flag is set below.
		NetworkManagerTest::SetUp();
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
		m_Engine.Globals().m_nMaxClients = 1;
		m_Context.ReserveEdict(1);
		m_Context.Make<CBasePlayer>("player", "viewer");  // the listen server's player at the origin
		CAI_NetworkManager::CreateLevelNetwork();
		m_Context.Track(g_pNetworkManager);
		// Set by hand, since these tests draw without going through DelayedInit.
		CAI_NetworkManager::SetNetworksLoaded(true);
	}
	void TearDown() override
	{
		// The global must not keep pointing at m_Overlay, which is destroyed with the fixture.
		debugoverlay = m_pSavedOverlay;
		// The test hull is a shared entity that the context did not make: it is given back after
		// being taken here, then tracked for removal with the others.
		if (CAI_TestHull *hull = CAI_TestHull::GetTestHull())
		{
			CAI_TestHull::ReturnTestHull();
			m_Context.Track(hull);
		}
		// Must come before the base teardown, which expects the network pointer to be null.
		CAI_NetworkManager::ResetLevelNetwork();
		NetworkManagerTest::TearDown();
	}
	int Flags() const { return g_pNetworkManager->GetEditOps()->m_debugNetOverlays; }

	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
};

TEST_F(GraphDisplayTest, TheNodeDisplayCyclesAndOtherBitsToggle)
{
	// The node bit steps through three states, 0x1, 0x3 and 0, where other bits just flip.
	g_pNetworkManager->SetDebugBits(bits_debugOverlayNodes);
	EXPECT_EQ(Flags(), 0x1);
	g_pNetworkManager->SetDebugBits(bits_debugOverlayNodes);
	EXPECT_EQ(Flags(), 0x3) << "with the ids";
	g_pNetworkManager->SetDebugBits(bits_debugOverlayNodes);
	EXPECT_EQ(Flags(), 0x0);
	// Connections are 0x08 and hints 0x80, so both give 0x88, and flipping connections again
	// leaves 0x80.
	g_pNetworkManager->SetDebugBits(bits_debugOverlayConnections | bits_debugOverlayHints);
	EXPECT_EQ(Flags(), 0x88);
	g_pNetworkManager->SetDebugBits(bits_debugOverlayConnections);
	EXPECT_EQ(Flags(), 0x80) << "a set bit clears";
}

TEST_F(GraphDisplayTest, OverlaysDrawTwentyNodesACallAndLastUntilTheSlicesComeRound)
{
	CAI_Network *network = g_pLevelNetwork;
	g_pNetworkManager->GetEditOps()->m_debugNetOverlays = bits_debugOverlayNodes | bits_debugOverlayNodesLev2 |
		bits_debugOverlayConnections;
	// Where the slices stand is the program's, left by an earlier drawing: a
	// graph of one node draws it whole and starts the next slice at node 0.
	network->AddNode(Vector(10.0f, 0, 0), 0.0f);
	g_pNetworkManager->DrawNetworkOverlays();
	// Drops what the one-node drawing recorded, so that the counts below start at zero.
	m_Overlay.Reset();
	for (int i = 1; i < 100; ++i)
		network->AddNode(Vector(10.0f + i, 0, 0), 0.0f);
	// Nodes 0 and 1 both lie in the first slice, so the first call draws this link, and as one
	// line although it touches two drawn nodes.
	network->CreateLink(0, 1)->m_LinkInfo = bits_LINK_STALE_SUGGESTED;

	g_pNetworkManager->DrawNetworkOverlays();
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 20u);
	// 0.495 s is 33 ticks of 0.015 s, the whole ticks that fit in 0.5 s.
	EXPECT_NEAR(m_Overlay.m_Boxes[0].duration, 0.495f, 1e-5f);
	ASSERT_EQ(m_Overlay.m_Lines.size(), 1u);
	EXPECT_EQ(m_Overlay.m_Lines[0].r, 255) << "a blocked link is red";
	bool labelled = false;
	// Node 19 is the last of the first slice, 0 to 19.
	for (const CRecordingOverlay::Text &text : m_Overlay.m_Texts)
		labelled = labelled || text.text == "19 (z:0)" || text.text == "19 (wc:-1; z:0)";
	EXPECT_TRUE(labelled);
	// The recorder adds up over calls: 5 times 20 boxes make 100, and a sixth call brings 120.
	for (int call = 1; call < 5; ++call)
		g_pNetworkManager->DrawNetworkOverlays();
	EXPECT_EQ(m_Overlay.m_Boxes.size(), 100u) << "five calls cover the graph";
	g_pNetworkManager->DrawNetworkOverlays();
	EXPECT_EQ(m_Overlay.m_Boxes.size(), 120u) << "and start again";
}

TEST_F(GraphDisplayTest, ClearingBadLinksIsACheatAndShowingANodeDrawsACross)
{
	CAI_Network *network = g_pLevelNetwork;
	network->AddNode(Vector(50, 0, 0), 0.0f);
	network->AddNode(Vector(90, 0, 0), 0.0f);
	CAI_GraphLink *link = network->CreateLink(0, 1);
	// Two bits are set so that the command can be seen to clear the stale one and leave the other.
	link->m_LinkInfo = bits_LINK_STALE_SUGGESTED | bits_LINK_OFF;
	ConCommand *clear = static_cast<ConCommand *>(ConVar_FindCommandBase("ai_clear_bad_links"));
	ASSERT_NE(clear, nullptr);
	EXPECT_TRUE(clear->HasFlags(FCVAR_CHEAT));
	clear->Run();
	EXPECT_EQ(link->m_LinkInfo, bits_LINK_OFF);

	ConCommand *show = static_cast<ConCommand *>(ConVar_FindCommandBase("ai_show_node"));
	// The graph holds nodes 0 and 1, so 2 is the first id past the end.
	for (const char *id : {"2", "-1", "1500"})
	{
		m_Engine.SetCommand({"ai_show_node", id});
		show->Run();
	}
	EXPECT_TRUE(m_Overlay.m_Lines.empty()) << "ids outside the graph draw nothing";
	m_Engine.SetCommand({"ai_show_node", "1"});
	show->Run();
	m_Engine.SetCommand({});
	ASSERT_EQ(m_Overlay.m_Lines.size(), 3u);
	EXPECT_EQ(m_Overlay.m_Lines[0].duration, 5.0f);
}

TEST_F(GraphDisplayTest, TheHintDisplayDrawsEveryHintForTheOverlaysDuration)
{
	HintNodeData data = {};
	data.vecPosition = Vector(40, 0, 0);
	data.nHintType = 100;
	data.nNodeID = -1;
	data.nTargetWCNodeID = -1;
	data.minState = 1;
	data.maxState = 3;
	CAI_Hint *hint = CAI_HintDirectory::CreateHint(data);
	ASSERT_NE(hint, nullptr);
	m_Context.Track(hint);

	// A level of placed hints and no nodes shows them for the shortest time.
	g_pNetworkManager->SetDebugBits(bits_debugOverlayHints);
	g_pNetworkManager->DrawNetworkOverlays();
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 1u);
	// The reference holds only until the Reset below empties the recorder's list.
	const CRecordingOverlay::Box &box = m_Overlay.m_Boxes[0];
	EXPECT_EQ(box.origin, Vector(40, 0, 0));
	EXPECT_EQ(box.maxs, Vector(3, 3, 3));
	EXPECT_EQ(std::make_tuple(box.r, box.g, box.b), std::make_tuple(0, 0, 255)) << "free";
	EXPECT_FLOAT_EQ(box.duration, 0.1f);
	ASSERT_EQ(m_Overlay.m_Texts.size(), 1u);
	// The label shows the hint type given above and stands 6 units aside from the hint and 8 above
	// it.
	EXPECT_EQ(m_Overlay.m_Texts[0].text, "(100)");
	EXPECT_EQ(m_Overlay.m_Texts[0].position, Vector(40, 6, 8));

	// With 100 nodes they last as long as the node slices take to come round.
	for (int i = 0; i < 100; ++i)
		g_pLevelNetwork->AddNode(Vector(100.0f + i, 0, 0), 0.0f);
	m_Overlay.Reset();
	g_pNetworkManager->DrawNetworkOverlays();
	ASSERT_EQ(m_Overlay.m_Boxes.size(), 1u) << "no node display asked for";
	EXPECT_NEAR(m_Overlay.m_Boxes[0].duration, 0.495f, 1e-5f);

	// The display off: nothing.
	g_pNetworkManager->SetDebugBits(bits_debugOverlayHints);
	// The hint bit was set, so asking for it a second time has switched the display off.
	m_Overlay.Reset();
	g_pNetworkManager->DrawNetworkOverlays();
	EXPECT_TRUE(m_Overlay.m_Boxes.empty());
	EXPECT_TRUE(m_Overlay.m_Texts.empty());
}
} // namespace
