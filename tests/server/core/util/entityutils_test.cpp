// Entity and player helpers: lookups by slot, index, name and user id, the
// command owner, ping and loss, and the simulation clock.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/core/gameinterface.h"
#include "server/core/serverframe.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

class EntityUtilsTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 3;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	}
	void TearDown() override
	{
		g_ServerGameClients.SetCommandSourceClient(-1);
		sv_alternateticks.SetIntValue(0);
		EntityTest::TearDown();
	}
	CBasePlayer *Player(int slot, const char *name)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = Make<CBasePlayer>("player");
		player->SetPlayerName(name);
		return player;
	}
};

TEST_F(EntityUtilsTest, PlayersAndEntitiesByIndex)
{
	CBasePlayer *alice = Player(1, "alice");
	CBaseEntity *door = Make("func_door");
	for (int index : {0, -1, 4})
		EXPECT_EQ(UTIL_PlayerAtIndex(index), nullptr) << index;
	EXPECT_EQ(UTIL_PlayerAtIndex(1), alice);
	EXPECT_EQ(UTIL_PlayerAtIndex(3), nullptr);
	EXPECT_EQ(UTIL_EntityAtIndex(door->EntityIndex()), door);
	EXPECT_EQ(UTIL_EntityAtIndex(0), nullptr);
	EXPECT_EQ(UTIL_EntityIndexOf(door), door->EntityIndex());
	EXPECT_EQ(UTIL_EntityIndexOf(nullptr), 0);
}

TEST_F(EntityUtilsTest, PlayersByNameAndUserId)
{
	CBasePlayer *gone = Player(1, "Alice");
	gone->SetConnectionState(PlayerDisconnected);
	CBasePlayer *alice = Player(2, "ALICE");
	m_Engine.SetUserId(1, 7);
	m_Engine.SetUserId(2, 9);
	EXPECT_EQ(UTIL_PlayerByName("alice"), alice);
	EXPECT_EQ(UTIL_PlayerByName(""), nullptr);
	EXPECT_EQ(UTIL_PlayerByName(nullptr), nullptr);
	EXPECT_EQ(UTIL_PlayerByName("bob"), nullptr);
	EXPECT_EQ(UTIL_PlayerByUserId(9), alice);
	EXPECT_EQ(UTIL_PlayerByUserId(7), nullptr) << "disconnected";
	EXPECT_EQ(UTIL_PlayerByUserId(3), nullptr);
}

TEST_F(EntityUtilsTest, CommandsFromTheServerOwner)
{
	EXPECT_TRUE(UTIL_CommandFromServerOwner());  // the server console
	g_ServerGameClients.SetCommandSourceClient(0);  // client 1
	EXPECT_TRUE(UTIL_CommandFromServerOwner());
	m_Engine.SetDedicated(true);
	EXPECT_FALSE(UTIL_CommandFromServerOwner());
	m_Engine.SetDedicated(false);
	g_ServerGameClients.SetCommandSourceClient(1);  // client 2
	EXPECT_FALSE(UTIL_CommandFromServerOwner());
}

TEST_F(EntityUtilsTest, PingAndLossComeFromTheChannel)
{
	Player(1, "alice");
	CBasePlayer *bot = Player(2, "bot");
	bot->m_fFlags |= FL_FAKECLIENT;
	struct Case
	{
		float latency, loss;
		int ping, lossPercent;
	};
	// cl_cmdrate 0 counts as 1: ping = latency - (0.5 + 0.015) - 0.0075.
	const Case cases[] = {
		{0.6f, 0.25f, 77, 25},
		{0.1f, 0.0f, 5, 0},     // below 5 ms
		{3.0f, 2.0f, 1000, 100},  // clamped
	};
	for (const Case &c : cases)
	{
		m_Engine.SetNetInfo(1, c.latency, c.loss);
		int ping = -1, loss = -1;
		UTIL_PlayerPingAndLoss(1, ping, loss);
		EXPECT_EQ(ping, c.ping) << c.latency;
		EXPECT_EQ(loss, c.lossPercent) << c.loss;
	}
	m_Engine.SetNetInfo(2, 0.6f, 0.5f);
	int ping = -1, loss = -1;
	UTIL_PlayerPingAndLoss(2, ping, loss);
	EXPECT_EQ(ping, 0) << "a bot";
	EXPECT_EQ(loss, 0);
	UTIL_PlayerPingAndLoss(3, ping, loss);
	EXPECT_EQ(ping, 0) << "no player";
	m_Engine.SetNetInfo(1, -1.0f, 0.0f);
	UTIL_PlayerPingAndLoss(1, ping, loss);
	EXPECT_EQ(ping, 0) << "no channel";
}

TEST_F(EntityUtilsTest, SimulationClock)
{
	m_Engine.Globals().m_flCurTime = 12.5f;
	EXPECT_EQ(UTIL_CurrentTime(), 12.5f);
	EXPECT_EQ(UTIL_SimulationInterval(), 0.015f);
	m_Engine.Globals().m_nMaxClients = 1;
	sv_alternateticks.SetIntValue(1);
	EXPECT_EQ(UTIL_SimulationInterval(), 0.03f);
}
