// The player manager: per-slot facts refreshed every pass (the game
// player's class, star and rank among them), a left slot keeping its last
// values, health shown from 0, and the ping moving a fifth of the way
// towards the measured one every 20th pass.
#include <gtest/gtest.h>

#include <vector>

#include "entitytest.h"
#include "server/game/zyrplayer.h"
#include "server/player/baseplayer.h"
#include "server/player/playerresource.h"

namespace
{
class PlayerResourceTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 2;
		m_Engine.Globals().m_flIntervalPerTick = 0.015f;
		m_Context.ReserveEdict(1);
		m_pPlayer = m_Context.Make<CBasePlayer>("player");
		// Entities take edicts past the client slots, as in a game.
		m_Context.ReserveEdict(3);
		m_pResource = m_Context.Make<CPlayerResource>("player_manager");
	}
	CBasePlayer *m_pPlayer = nullptr;
	CPlayerResource *m_pResource = nullptr;
};
} // namespace

TEST_F(PlayerResourceTest, SlotsShowTheirPlayersAndALeftSlotKeepsItsLastValues)
{
	m_pPlayer->AddFrags(3);
	m_pPlayer->AddDeaths(2);
	m_pPlayer->StoreTeamNumber(2);
	m_pPlayer->m_iHealth = -20;
	m_pPlayer->m_lifeState = 0;
	m_pResource->ResourceThink();
	EXPECT_EQ(m_pResource->m_iScore[1], 3);
	EXPECT_EQ(m_pResource->m_iDeaths[1], 2);
	EXPECT_EQ(m_pResource->m_iTeam[1], 2);
	EXPECT_EQ(m_pResource->m_bConnected[1], 1);
	EXPECT_EQ(m_pResource->m_bAlive[1], 1);
	EXPECT_EQ(m_pResource->m_iHealth[1], 0) << "negative health shows as 0";
	EXPECT_EQ(m_pResource->m_bConnected[2], 0) << "an empty slot";
	EXPECT_EQ(m_pResource->m_iScore[0], 0) << "slot 0 is never written";

	m_pPlayer->SetConnectionState(PlayerDisconnected);
	m_pPlayer->AddFrags(5);
	m_pResource->ResourceThink();
	EXPECT_EQ(m_pResource->m_bConnected[1], 0);
	EXPECT_EQ(m_pResource->m_iScore[1], 3) << "the last values stay";

	// No client slots: nothing is refreshed.
	m_pPlayer->SetConnectionState(PlayerConnected);
	m_Engine.Globals().m_nMaxClients = 0;
	m_pResource->ResourceThink();
	EXPECT_EQ(m_pResource->m_bConnected[1], 0);
}

TEST_F(PlayerResourceTest, SpawningSchedulesTheFirstPassAndEachPassTheNext)
{
	// Spawned at a level's start (tick 0): the first pass runs in the first
	// frame.
	m_Engine.Globals().m_nTickCount = 0;
	m_Engine.Globals().m_flCurTime = 0.0f;
	m_pResource->SpawnEntity();
	EXPECT_EQ(m_pResource->NextThinkTickOf(), 1);
	m_Engine.Globals().m_flCurTime = 3.0f;
	m_pResource->ResourceThink();
	EXPECT_NEAR(m_pResource->NextThinkTimeOrNever(), m_Engine.Globals().m_flCurTime + 0.1f, 0.015f);
}

TEST_F(PlayerResourceTest, TheGamePlayersClassStarAndRankAreShown)
{
	m_Context.ReserveEdict(2);
	CZYRPlayer *assault = m_Context.Make<CZYRPlayer>("player");
	assault->m_iClassType = 2;
	assault->m_iStar = 3;
	assault->m_iRank = 4;
	m_pResource->ResourceThink();
	EXPECT_EQ(m_pResource->m_iClassType[2], 2);
	EXPECT_EQ(m_pResource->m_iStar[2], 3);
	EXPECT_EQ(m_pResource->m_iRank[2], 4);
	EXPECT_EQ(m_pResource->m_iClassType[1], 0) << "the base player has no class";
}

TEST_F(PlayerResourceTest, ThePingMovesAFifthOfTheWayEveryTwentiethPass)
{
	// A measured ping of 100 ms at 100 commands a second.
	m_Engine.SetClientSetting(1, "cl_cmdrate", "100");
	m_Engine.SetNetInfo(1, 0.1275f + 0.00001f, 0.0f);
	std::vector<int> pings;
	for (int pass = 1; pass <= 60; ++pass)
	{
		m_pResource->ResourceThink();
		if (pass % 20 == 0)
		{
			pings.push_back(m_pResource->m_iPing[1]);
		}
		else if (pass % 20 == 19)
		{
			EXPECT_EQ(m_pResource->m_iPing[1], pings.empty() ? 0 : pings.back()) << "only every 20th pass";
		}
	}
	EXPECT_EQ(pings, (std::vector<int>{20, 36, 48}));
}
