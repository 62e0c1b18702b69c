// The event log: the lines it writes for the engine's and the game's player
// events (a golden file for a player's arrival, team join, name change and
// chat), suicides by the world, team changes by disconnect, unknown user ids,
// the events it listens to and the prefixes it takes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/core/gameinterface.h"
#include "server/game/eventlog.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "zyrgamerulestest.h"

namespace
{
// A manager that keeps the listeners registered with it.
class CListeningEvents final : public IGameEventManager
{
public:
	int LoadEventsFromFile(const char *) override { return 0; }
	IGameEvent *CreateEvent(const char *name) override { return new CRecordedEvent(name); }
	// Takes over the event and deletes it, as firing ends its life. The cast is valid because
	// events handed to this manager come from its own CreateEvent.
	bool FireEvent(IGameEvent *event) override
	{
		delete static_cast<CRecordedEvent *>(event);
		return true;
	}
	void FreeEvent(IGameEvent *event) override { delete static_cast<CRecordedEvent *>(event); }
	// Joins the name and the side into one string, in the order of the calls, so that one
	// comparison covers all three.
	bool AddListener(IGameEventListener2 *listener, const char *name, bool serverSide) override
	{
		m_Added.push_back(std::string(name) + (serverSide ? " server" : " client"));
		return true;
	}
	// Counts calls, not registrations: a single removal is expected for all six events.
	void RemoveListener(IGameEventListener2 *) override { ++m_nRemoved; }
	std::vector<std::string> m_Added;
	int m_nRemoved = 0;
};

class EventLogTest : public ZyrGameRulesTest
{
protected:
	// The player must be made first, because the slot number read afterwards is that player's own.
	// User ids are 10 plus the slot: the first player is 11 with "ID_1", the second 12 with
	// "ID_2".
	CZYRPlayer *Named(int team, const char *name)
	{
		CZYRPlayer *player = Player(team);
		player->SetPlayerName(name);
		m_Engine.SetUserId(m_iNextSlot, 10 + m_iNextSlot, "ID_" + std::to_string(m_iNextSlot));
		return player;
	}
	// Hands the event to the log as the engine's manager would; what was
	// logged by it.
	std::string Fire(const char *name, const std::vector<std::pair<const char *, int>> &ints,
		const std::vector<std::pair<const char *, const char *>> &strings = {})
	{
		// The event lives on the stack and goes straight to the log, so no manager may take it
		// over and delete it.
		CRecordedEvent event(name);
		for (const auto &[key, value] : ints)
			event.SetInt(key, value);
		for (const auto &[key, value] : strings)
			event.SetString(key, value);
		// Remembers how many lines exist already, so only those added by this event are returned;
		// an empty string means nothing was logged.
		const size_t before = m_Engine.LogTexts().size();
		GameEventLog()->FireGameEvent(&event);
		std::string logged;
		for (size_t i = before; i < m_Engine.LogTexts().size(); ++i)
			logged += m_Engine.LogTexts()[i];
		return logged;
	}
};
} // namespace

TEST_F(EventLogTest, AnArrivalTeamJoinRenameAndChatLogAsTheGoldenFile)
{
	CZYRPlayer *alice = Named(0, "alice");
	Fire("player_connect", {{"userid", 11}},
		{{"name", "alice"}, {"networkid", "ID_1"}, {"address", "loopback"}});
	Fire("player_activate", {{"userid", 11}});
	alice->ChangeTeam(2);
	Fire("player_team", {{"userid", 11}, {"team", 2}, {"oldteam", 0}, {"disconnect", 0}});
	// Fires before the player is renamed, so the player still carries the old name while this
	// event is handled.
	Fire("player_changename", {{"userid", 11}}, {{"oldname", "alice"}, {"newname", "Alice"}});
	alice->SetPlayerName("Alice");
	// The command source counts clients from 0, so 0 is the player in slot 1; -1 at the end sets
	// it back to no client.
	g_ServerGameClients.SetCommandSourceClient(0);
	m_Engine.SetCommand({"say", "hi"}, "hi");
	static_cast<ConCommand *>(ConVar_FindCommandBase("say"))->Run();
	m_Engine.SetCommand({"say_team", "\"go", "go\""}, "\"go go\"");
	// Moves the clock on by a second so the two chat commands do not fall at the same moment.
	m_Engine.Globals().m_flCurTime += 1.0f;
	static_cast<ConCommand *>(ConVar_FindCommandBase("say_team"))->Run();
	m_Engine.SetCommand({});
	g_ServerGameClients.SetCommandSourceClient(-1);
	Fire("player_disconnect", {{"userid", 11}},
		{{"name", "Alice"}, {"networkid", "ID_1"}, {"reason", "Disconnect by user."}});

	// Takes the whole log and not what Fire returned, because the chat lines come from the console
	// commands.
	std::string logged;
	for (const std::string &line : m_Engine.LogTexts())
		logged += line;
	// Opened as binary so that line ends are compared exactly as stored.
	std::ifstream file(std::string(ZYR_FIXTURE_DIR) + "/logs/arrival.log", std::ios::binary);
	ASSERT_TRUE(file.good());
	std::stringstream golden;
	golden << file.rdbuf();
	EXPECT_EQ(logged, golden.str());
}

TEST_F(EventLogTest, DeathsNameTheKillerTheSuicideOrTheWorld)
{
	Named(2, "alice");
	Named(3, "bob");
	struct Case
	{
		int attacker;
		const char *line;
	};
	// The attacker is a user id: 12 is bob, 11 is the victim herself, and 99 and 0 match nobody.
	// The event always names "mp5", so "world" shows that the log replaces the weapon when no
	// attacker is found.
	const Case cases[] = {
		{12, "\"bob<12><ID_2><DIZ>\" killed \"alice<11><ID_1><Vodadi>\" with \"mp5\"\n"},
		{11, "\"alice<11><ID_1><Vodadi>\" committed suicide with \"mp5\"\n"},
		{99, "\"alice<11><ID_1><Vodadi>\" committed suicide with \"world\"\n"},   // no such player
		{0, "\"alice<11><ID_1><Vodadi>\" committed suicide with \"world\"\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Fire("player_death", {{"userid", 11}, {"attacker", c.attacker}}, {{"weapon", "mp5"}}), c.line);
}

TEST_F(EventLogTest, DisconnectTeamChangesUnknownPlayersAndOtherEventsLogNothing)
{
	Named(2, "alice");
	// The same event without the disconnect mark is logged as a team join; here the mark alone
	// silences it.
	EXPECT_EQ(Fire("player_team", {{"userid", 11}, {"team", 0}, {"oldteam", 2}, {"disconnect", 1}}), "");
	CSpewCapture spew;
	EXPECT_EQ(Fire("player_activate", {{"userid", 77}}), "");
	EXPECT_EQ(spew.DevText(), "CEventLog::PrintPlayerEvent: Failed to find player (userid: 77, event: player_activate)\n");
	for (const char *name : {"server_cvar", "team_score", "game_round_restart", "round_end", "player_hurt"})
		EXPECT_EQ(Fire(name, {{"userid", 11}}), "") << name;
	// The return value tells whether the event was recognised, not whether a line was written:
	// "server_cvar" gives true although the loop above saw no output from it.
	CRecordedEvent cvar("server_cvar");
	EXPECT_TRUE(GameEventLog()->PrintEvent(&cvar));
	CRecordedEvent other("round_end");
	EXPECT_FALSE(GameEventLog()->PrintEvent(&other));
}

TEST_F(EventLogTest, NamesCannotForgeALine)
{
	// The name holds quotes and a line break that would end the real entry and start a false one.
	// Both are written with a backslash, so the whole name stays inside one quoted field on one
	// line.
	Named(2, "x\"<1><2><>\" entered the game\n\"y");
	EXPECT_EQ(Fire("player_activate", {{"userid", 11}}),
		"\"x\\\"<1><2><>\\\" entered the game\\n\\\"y<11><ID_1><>\" entered the game\n");
}

TEST_F(EventLogTest, StartingListensToTheSixPlayerEventsOnTheServerSide)
{
	CListeningEvents manager;
	// The log registers through this global pointer, so it is swapped for the recording manager.
	IGameEventManager *saved = gameeventmanager;
	gameeventmanager = &manager;
	CEventLog log;
	EXPECT_TRUE(log.InitSystem());
	log.ShutdownSystem();
	// Put back before the checks and before the local manager goes out of scope, so the global
	// never points at a dead object.
	gameeventmanager = saved;
	EXPECT_EQ(manager.m_Added, (std::vector<std::string>{"player_changename server", "player_activate server",
								   "player_death server", "player_team server", "player_disconnect server",
								   "player_connect server"}));
	EXPECT_EQ(manager.m_nRemoved, 1);
}
