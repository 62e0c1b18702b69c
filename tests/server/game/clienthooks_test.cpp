// The client hooks: a client's player entering the server and its
// announcement, respawning outside deathmatch, the frame start's team-play
// flag, and the new-game map-load records with their limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/level/entitylist.h"
#include "game_shared/core/usermessages.h"
#include "server/game/clienthooks.h"
#include "server/game/gamerules.h"
#include "server/game/multiplayrules.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/convar.h"

namespace
{
class ClientHooksTest : public EntityTest<>
{
protected:
	void SetUp() override { m_Engine.Globals().m_nMaxClients = 2; }
};
} // namespace

TEST_F(ClientHooksTest, APlayerEntersRespawnableAndIsAnnouncedWithoutPercentSigns)
{
	// The percent sign in the name is printed as a space, "50 s off", so the name cannot act as a
	// format marker in the message.
	CBasePlayer *player = ClientPutInServer(m_Engine.CreateEdict(1), "50%s off");
	ASSERT_NE(player, nullptr);
	// The hook made this player, not the fixture, so it has to be handed to the context
	// explicitly.
	m_Context.Track(player);
	EXPECT_EQ(player->EntityIndex(), 1);
	EXPECT_STREQ(player->GetClassname(), "player");

	// Teams 0 to 2; the player leaves team 2 for team 0.
	for (int i = 0; i < 3; ++i)
	{
		CTeam *team = m_Context.Make<CTeam>("team_manager");
		team->Init("team", i);
		// Adding the teams in order makes each list index equal to its team number.
		g_Teams.AddToTail(team);
	}
	// Starts on team 2 so that the 0 read after ClientActive shows a real change.
	player->StoreTeamNumber(2);
	ClientActive(player->GetEdict(), false);
	EXPECT_EQ(player->GetConnectionState(), PlayerConnected);
	EXPECT_EQ(player->m_takedamage, 2);
	EXPECT_EQ(player->m_lifeState, 3);
	EXPECT_FALSE(player->pl.deadflag);
	EXPECT_EQ(player->TeamNumber(), 0);
	// Each message is a list of strings: the format first, then its arguments. The last message is
	// the announcement just made.
	const std::vector<std::vector<std::string>> messages = m_Engine.PrintedMessages(1);
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages.back()[0], "%s1 connected");
	EXPECT_EQ(messages.back()[1], "50 s off");

	// A nameless player is "<unconnected>".
	player->SetPlayerName("");
	// Calls the announcing step alone, on a player already in the server, to see which name it
	// picks up now.
	FinishClientPutInServer(player);
	EXPECT_EQ(m_Engine.PrintedMessages(1).back()[1], "<unconnected>");
	// The list is global and holds pointers to this test's teams, so it is emptied before they go
	// away.
	g_Teams.RemoveAll();
}

TEST_F(ClientHooksTest, OutsideDeathmatchAndCooperativePlayARespawnReloadsTheMap)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *player = m_Context.Make<CBasePlayer>("player");
	// Both flags must be off for the reload; with deathmatch on, the second call below adds no
	// command, so the count stays at 1.
	m_Engine.Globals().m_bDeathmatch = false;
	m_Engine.Globals().m_bCoop = false;
	RespawnPlayer(player, true);
	EXPECT_EQ(m_Engine.ServerCommands(), std::vector<std::string>{"reload\n"});

	m_Engine.Globals().m_bDeathmatch = true;
	RespawnPlayer(player, false);
	EXPECT_EQ(m_Engine.ServerCommands().size(), 1u) << "in deathmatch the player spawns again";
	m_Engine.Globals().m_bDeathmatch = false;
}

TEST_F(ClientHooksTest, TheFrameStartCopiesTeamplayUnlessTheGameIsOver)
{
	// The cast down to ConVar holds only because this name belongs to a variable and not to a
	// command.
	ConVar *teamplay = static_cast<ConVar *>(ConVar_FindCommandBase("mp_teamplay"));
	ASSERT_NE(teamplay, nullptr);
	teamplay->SetIntValue(1);
	GameStartFrame();
	EXPECT_TRUE(m_Engine.Globals().m_bTeamplay);
	// With the game over, the variable changes to 0 but the flag keeps its 1. Once the state is
	// cleared, the next frame start copies the 0.
	SetGameOver(true);
	teamplay->SetIntValue(0);
	GameStartFrame();
	EXPECT_TRUE(m_Engine.Globals().m_bTeamplay) << "frozen while the game is over";
	SetGameOver(false);
	GameStartFrame();
	EXPECT_FALSE(m_Engine.Globals().m_bTeamplay);
	m_Engine.Globals().m_bTeamplay = false;
}

TEST_F(ClientHooksTest, TheMapLoadRecordsWhereEachEntityWasMadeAndAFailedOne)
{
	ParseNewGameMapEntities("{ \"classname\" \"info_target\" }\n"
							"{ \"classname\" \"no_such_class\" }\n"
							"{ \"classname\" \"player_manager\" }\n");
	const CUtlVector<MapLoadRecord> &records = MapLoadRecords();
	// A failed entity keeps its place with -1 for both numbers, so the record index still matches
	// the entity's position in the map text.
	ASSERT_EQ(records.Count(), 3);
	EXPECT_EQ(records[1].m_iEdict, -1);
	EXPECT_EQ(records[1].m_iSerialNumber, -1);
	CBaseEntity *manager = gEntList.FindEntityOfClass(nullptr, "player_manager");
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(records[2].m_iEdict, manager->EntityIndex());
	EXPECT_EQ(records[2].m_iSerialNumber, manager->GetEdict()->m_NetworkSerialNumber);
	m_Context.RemoveListedEntities();

	// The next new game starts the records afresh.
	ParseNewGameMapEntities("");
	EXPECT_EQ(MapLoadRecords().Count(), 0);
}

TEST_F(ClientHooksTest, MoreMapEntitiesThanTheRecordsHoldFailTheLoad)
{
	std::string text;
	// The <= writes one entity more than the limit. The unknown class lets every entry use up a
	// record without making an entity.
	for (int i = 0; i <= MAX_MAP_LOAD_RECORDS; ++i)
		text += "{ \"classname\" \"no_such_class\" }\n";
	CSpewCapture spew;
	ParseNewGameMapEntities(text.c_str());
	EXPECT_EQ(MapLoadRecords().Count(), MAX_MAP_LOAD_RECORDS);
	EXPECT_TRUE(m_Engine.Globals().m_bMapLoadFailed);
	EXPECT_NE(spew.Text().find("Map load: too many map entities (more than 65535); the load stops\n"),
		std::string::npos);
	// The failure flag is cleared by hand, and an empty new game drops the full set of records, so
	// neither reaches another test.
	m_Engine.Globals().m_bMapLoadFailed = false;
	ParseNewGameMapEntities("");
}

TEST_F(ClientHooksTest, InstallingTheRulesPublishesTheGamesRulesClass)
{
	// The table has to exist before the rules are installed, because installing them writes the
	// class name into it.
	CreateGameRulesCreationTable();
	auto *table = static_cast<CFakeStringTable *>(GameRulesCreationTable());
	ASSERT_NE(table, nullptr);
	InstallGameRules();
	ASSERT_NE(g_pGameRules, nullptr);
	EXPECT_STREQ(g_pGameRules->GetDeclaredClassName(), "CZYRGameRules");
	ASSERT_EQ(table->m_Strings, std::vector<std::string>{"classname"});
	// sizeof counts the terminating zero, so the stored user data must include it: 14 bytes for
	// the 13 letters.
	EXPECT_EQ(table->m_UserData[0], std::string("CZYRGameRules", sizeof("CZYRGameRules")));
	// One "zyr_gamerules" and the four teams came with the rules.
	int proxies = 0;
	// Passing the previous entity back in continues the search after it; the loop ends when none
	// is left.
	for (CBaseEntity *entity = gEntList.FindEntityOfClass(nullptr, "zyr_gamerules"); entity;
		 entity = gEntList.FindEntityOfClass(entity, "zyr_gamerules"))
		++proxies;
	EXPECT_EQ(proxies, 1);
	EXPECT_EQ(TeamCount(), 4);
	delete g_pGameRules;
	m_Context.RemoveListedEntities();
}
