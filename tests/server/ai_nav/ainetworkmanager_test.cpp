#include <gtest/gtest.h>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class NetworkManagerTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_nTickCount = 0;
		globals.m_flCurTime = 0.0f;  // a new game's load
		CAI_NetworkManager::SetNetworksLoaded(false);
	}
	void TearDown() override
	{
		CAI_NetworkManager::SetNetworksLoaded(false);
		EntityTest::TearDown();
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
	EXPECT_NEAR(g_pNetworkManager->NextThinkTimeOrNever(), 1.0f, 0.015f) << "a second later, on a tick";
	g_pNetworkManager->DelayedInit();
	EXPECT_TRUE(CAI_NetworkManager::NetworksLoaded());
	EXPECT_TRUE(g_pNetworkManager->IsInitialized());

	// A later level start (time going on) thinks at its own tick.
	CAI_NetworkManager *first = g_pNetworkManager;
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
	EXPECT_TRUE(g_pNetworkManager->IsInitialized());
	ai_norebuildgraph.Revert();
	CAI_NetworkManager::ResetLevelNetwork();
}
} // namespace
