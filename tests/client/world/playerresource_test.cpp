// The player resource: what it answers for connected, unconnected and
// out-of-range slots, names from the engine cut to 31 characters, team
// colours and team entities, and the one instance GetGameResources gives.
#include "client/world/playerresource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrteam.h"
#include "client/player/baseplayer.h"
#include "client/world/team.h"
#include "fakeengineclient.h"
#include "tier1/strtools.h"

namespace
{
// While a test runs, the global engine pointer names the fixture's fake, so the resource's name
// and bot queries read whatever EngineKnows has put in m_Players. Each test gets a fresh resource
// and fills its slot arrays directly, with no network update.
class PlayerResourceTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pEngineBefore = engine;
		engine = &m_Engine;
		m_pResource = new C_PlayerResource;
		// Index 40 keeps the resource clear of indexes 1 and 3, which tests give to their players.
		m_pResource->InitNetworkedEntity(40, 1);
	}
	void TearDown() override
	{
		// A test may release the resource itself; it must then null the pointer, or this would
		// release it a second time.
		if (m_pResource)
			m_pResource->ReleaseObject();
		// The fake stays in place until the resource is gone. The pointer must then be put back,
		// because m_Engine dies with the fixture.
		engine = m_pEngineBefore;
	}
	void EngineKnows(int index, const char *name, bool bot = false)
	{
		// The braces zero the array, so a short name ends in zeros. A name at least as long as the
		// array fills it completely and leaves no terminator, which is the case the 40-character
		// name tests.
		EnginePlayerInfo info{};
		memcpy(info.m_szName, name, std::min(strlen(name), sizeof(info.m_szName)));
		info.m_bFakePlayer = bot;
		m_Engine.m_Players.emplace_back(index, info);
	}

	CFakeEngineClient m_Engine;
	IEngineClient *m_pEngineBefore = nullptr;
	C_PlayerResource *m_pResource = nullptr;
};

// A plain TEST, because the fixture's SetUp would already have made an instance and the first
// expectation needs none.
TEST(PlayerResourceLifetime, GetGameResourcesAnswersTheLiveInstanceOnly)
{
	EXPECT_EQ(GetGameResources(), nullptr) << "before the entity exists";
	auto *first = new C_PlayerResource;
	auto *second = new C_PlayerResource;
	EXPECT_EQ(GetGameResources(), static_cast<IGameResources *>(second)) << "a later instance replaces an earlier";
	// The earlier instance goes first, though the later one is registered: the answer becomes null
	// while the second is still alive.
	first->ReleaseObject();
	EXPECT_EQ(GetGameResources(), nullptr) << "destroying any instance clears it";
	second->ReleaseObject();
	EXPECT_EQ(GetGameResources(), nullptr);
}

TEST_F(PlayerResourceTest, NamesComeFromTheEngineForConnectedSlotsOnly)
{
	const std::string forty(40, 'x');
	EngineKnows(3, forty.c_str());
	EngineKnows(4, "Still Known");
	EngineKnows(5, "Bot", true);
	m_pResource->m_bConnected[3] = true;
	m_pResource->m_bConnected[5] = true;
	m_pResource->m_bConnected[6] = true; // the engine has no record
	// Slots -1 and 33 are outside the table and answer differently from a valid slot that is
	// merely free.
	EXPECT_STREQ(m_pResource->PlayerNameOf(-1), "ERRORNAME");
	EXPECT_STREQ(m_pResource->PlayerNameOf(33), "ERRORNAME");
	EXPECT_EQ(m_pResource->PlayerNameOf(3), std::string(31, 'x')) << "a full engine name keeps 31 characters";
	EXPECT_STREQ(m_pResource->PlayerNameOf(4), "unconnected") << "the engine's name is not asked of a free slot";
	EXPECT_STREQ(m_pResource->PlayerNameOf(6), "unconnected");
	EXPECT_FALSE(m_pResource->IsPlayerBot(3));
	EXPECT_TRUE(m_pResource->IsPlayerBot(5));
	EXPECT_FALSE(m_pResource->IsPlayerBot(6));
	EXPECT_FALSE(m_pResource->IsPlayerBroadcastRelay(5));
}

// Slots 2 and 7 hold the same values and differ only in the connected flag, so slot 7's zeros come
// from the flag and not from empty fields.
TEST_F(PlayerResourceTest, NumericQueriesAnswerZeroForUnconnectedOrOutOfRangeSlotsButTheTeamIsAlwaysRead)
{
	for (int index : {2, 7})
	{
		m_pResource->m_iPing[index] = 50;
		m_pResource->m_iScore[index] = 3;
		m_pResource->m_iDeaths[index] = 4;
		m_pResource->m_iTeam[index] = 2;
		m_pResource->m_iHealth[index] = 90;
		m_pResource->m_iClassType[index] = 1;
		m_pResource->m_iStar[index] = 5;
		m_pResource->m_iRank[index] = 2;
	}
	m_pResource->m_bConnected[2] = true;
	IGameResources *r = m_pResource;
	struct Case
	{
		// Frags have no field of their own here: slot 2 expects 3, the value written to its score.
		int index, ping, score, deaths, frags, team, health, classType, star, rank;
		bool connected;
	};
	const Case cases[] = {
		{2, 50, 3, 4, 3, 2, 90, 1, 5, 2, true},
		{7, 0, 0, 0, 0, 2, 0, 0, 0, 0, false},
		{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
		{33, 0, 0, 0, 0, 0, 0, 0, 0, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.index);
		EXPECT_EQ(r->IsPlayerConnected(c.index), c.connected);
		EXPECT_EQ(r->PlayerPingOf(c.index), c.ping);
		EXPECT_EQ(r->PlayerScoreOf(c.index), c.score);
		EXPECT_EQ(r->PlayerDeathsOf(c.index), c.deaths);
		EXPECT_EQ(r->PlayerFragsOf(c.index), c.frags);
		EXPECT_EQ(r->PlayerTeamOf(c.index), c.team);
		EXPECT_EQ(r->PlayerHealthOf(c.index), c.health);
		EXPECT_EQ(r->PlayerClassOf(c.index), c.classType);
		EXPECT_EQ(r->PlayerStarOf(c.index), c.star);
		EXPECT_EQ(r->PlayerRankOf(c.index), c.rank);
		// False even for slot 2 with health 90: neither being connected nor having health makes a
		// player alive.
		EXPECT_FALSE(r->IsPlayerAlive(c.index));
	}
}

TEST_F(PlayerResourceTest, TeamColoursNamesAndScores)
{
	struct Case
	{
		int team;
		Color colour;
	};
	// Teams 0 and 31 share the grey. 32 and -1 lie just past either end and give a colour of all
	// zeros.
	const Case cases[] = {
		{0, Color(204, 204, 204, 255)}, {1, Color(255, 178, 0, 255)}, {2, Color(153, 255, 153, 255)},
		{3, Color(153, 204, 255, 255)}, {31, Color(204, 204, 204, 255)}, {32, Color(0, 0, 0, 0)},
		{-1, Color(0, 0, 0, 0)},
	};
	for (const Case &c : cases)
		EXPECT_EQ(m_pResource->TeamColourOf(c.team), c.colour) << c.team;

	EXPECT_STREQ(m_pResource->TeamNameOf(2), "Unknown");
	EXPECT_EQ(m_pResource->TeamScoreOf(2), 0);
	// Making the team and setting its number is enough for the resource to find it; nothing is
	// handed over. It must be released below, or later tests would find a team 2.
	C_Team *team = new C_ZYRTeam;
	team->m_iTeamNum = 2;
	V_CopyString(team->m_szTeamname, "Vodadi", sizeof(team->m_szTeamname));
	team->m_iScore = 7;
	EXPECT_STREQ(m_pResource->TeamNameOf(2), "Vodadi");
	EXPECT_EQ(m_pResource->TeamScoreOf(2), 7);
	team->ReleaseObject();
}

TEST_F(PlayerResourceTest, TheLocalPlayerIsKnownByItsEntityIndex)
{
	EXPECT_FALSE(m_pResource->IsLocalPlayerIndex(1)) << "no local player";
	auto *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	C_BaseEntity::SetLocalPlayerEntity(player);
	EXPECT_TRUE(m_pResource->IsLocalPlayerIndex(1));
	EXPECT_FALSE(m_pResource->IsLocalPlayerIndex(2));
	// Cleared before the release, so the static pointer never names a destroyed player.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
}
} // namespace

TEST_F(PlayerResourceTest, APlayersNameIsTheResourcesNameOfItsIndex)
{
	EngineKnows(3, "alice");
	m_pResource->m_bConnected[3] = true;
	auto *player = new C_BasePlayer;
	player->InitNetworkedEntity(3, 1);
	EXPECT_STREQ(player->PlayerName(), "alice");
	m_pResource->ReleaseObject();
	// Tells TearDown that the resource is already gone.
	m_pResource = nullptr;
	EXPECT_STREQ(player->PlayerName(), "") << "without a player resource";
	player->ReleaseObject();
}
