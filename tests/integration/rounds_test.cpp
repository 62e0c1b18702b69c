// A match of plain rounds on test_rounds with two_teams.cfg: alice (team 2)
// and bob (team 3) choose class and loadout and spawn within a second; the
// first round starts 15 s after the rules' first think; bob's "kill" ends
// it for team 2; 15 s later the map resets (the "info_player_vodadi" in its
// load-time edict slot) and round 2, attacked by team 3, starts frozen
// until 45 s are left.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/edict.h"
#include "game/iserverentity.h"
#include "host/core/enginehost.h"
#include "host/core/journal.h"
#include "serverhost.h"

namespace
{
std::string Field(const CHostJournal::Entry &entry, const char *name)
{
	for (const auto &field : entry.m_Fields)
	{
		if (field.first == name)
			return field.second;
	}
	return "";
}

NO_DYNAMIC_TYPE_CHECK int EdictOfClass(CEngineServer &engine, const char *classname)
{
	for (int index = 0; index < MAX_EDICTS; ++index)
	{
		ServerEdict *edict = engine.PEntityOfEntIndex(index);
		if (!edict || edict->IsFree() || !edict->GetNetworkable())
			continue;
		const char *name = edict->GetNetworkable()->GetClassnameText();
		if (name && std::string(name) == classname)
			return index;
	}
	return -1;
}

class ServerRounds : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrrounds");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap(MapName()));
	}
	virtual const char *MapName() const { return "test_rounds"; }
	int Tick() const { return m_pHost->GetGlobals().m_nTickCount; }
	// Ticks for the seconds of game time.
	// The journal's entries of a kind and name after a tick.
	std::vector<CHostJournal::Entry> Entries(const char *kind, const char *name, int afterTick) const
	{
		std::vector<CHostJournal::Entry> found;
		for (const CHostJournal::Entry &entry : m_pHost->GetJournal().Entries())
		{
			if (entry.m_Kind == kind && Field(entry, "name") == name && entry.m_nTick > afterTick)
				found.push_back(entry);
		}
		return found;
	}
	// The first tick after afterTick a centre text went out to both clients,
	// -1 for none.
	int CentreText(const std::string &text, const std::string &param, int afterTick) const
	{
		for (const CHostJournal::Entry &entry : Entries("usermsg", "TextMsg", afterTick))
		{
			if (Field(entry, "destination") == "4" && Field(entry, "text") == text &&
				Field(entry, "param1") == param && entry.m_Recipients == std::vector<int>({1, 2}))
				return entry.m_nTick;
		}
		return -1;
	}
};
} // namespace

TEST_F(ServerRounds, TwoTeamsPlayRoundsWithResetsBetween)
{
	const int start = Tick();
	const std::string joined = Run("developer 1\nexec two_teams\n");
	// Before they join a team they start at the hall's "info_player_start".
	EXPECT_EQ(joined.find("PutClientInServer: no info_player_start"), std::string::npos) << joined;
	const int ready = Tick();
	m_pHost->RunTicks(TicksOf(1.0f));

	// Each ready player spawns within a second.
	const std::vector<CHostJournal::Entry> spawned = Entries("event", "player_spawn", ready);
	std::vector<std::string> ids;
	for (const CHostJournal::Entry &entry : spawned)
		ids.push_back(Field(entry, "userid"));
	ASSERT_EQ(ids.size(), 2u) << Run("host_journal event\n");
	EXPECT_NE(ids[0], ids[1]);

	const int vodadiSlot = EdictOfClass(m_pHost->GetEngineServer(), "info_player_vodadi");
	ASSERT_GT(vodadiSlot, 0);

	// The first round 15 s after the rules' first think (at the level start).
	m_pHost->RunTicks(TicksOf(15.0f));
	const int roundOne = CentreText("- ROUND %s1 STARTED -", "1", start);
	ASSERT_NE(roundOne, -1) << Run("host_journal usermsg\n");
	EXPECT_NEAR(roundOne - start, TicksOf(15.0f), 2);
	EXPECT_EQ(Entries("event", "game_round_restart", start).size(), 1u);

	// The round sent both back to the loadout choice: they confirm it again
	// and spawn within a second.
	const int readyAgain = Tick();
	Run("client_command 1 playerready\nclient_command 2 playerready\n");
	m_pHost->RunTicks(TicksOf(1.0f));
	EXPECT_EQ(Entries("event", "player_spawn", readyAgain).size(), 2u);

	// Bob dies: team 2 wins the round.
	const int killed = Tick();
	Run("client_command 2 kill\n");
	m_pHost->RunTicks(2);
	const std::vector<CHostJournal::Entry> deaths = Entries("event", "player_death", killed - 1);
	ASSERT_EQ(deaths.size(), 1u) << Run("host_journal event\n");
	const std::string scores = Run("scores\n");
	EXPECT_NE(scores.find("team 2 \"Vodadi\" score 1\n"), std::string::npos) << scores;
	EXPECT_NE(scores.find("team 3 \"DIZ\" score 0\n"), std::string::npos) << scores;
	EXPECT_NE(scores.find("client 2 \"bob\" userid 2 team 3 frags -1 deaths 1\n"), std::string::npos) << scores;

	// 15 s later the map is reset and round 2 starts, frozen for 15 s.
	m_pHost->RunTicks(TicksOf(15.5f));
	EXPECT_EQ(Entries("event", "game_round_restart", start).size(), 2u);
	const int roundTwo = CentreText("- ROUND %s1 STARTED -", "2", killed);
	ASSERT_NE(roundTwo, -1);
	EXPECT_NEAR(roundTwo - killed, TicksOf(15.0f), 3);
	EXPECT_EQ(EdictOfClass(m_pHost->GetEngineServer(), "info_player_vodadi"), vodadiSlot);

	m_pHost->RunTicks(TicksOf(15.5f));
	const int go = CentreText("- GO! GO! GO! -", "", roundTwo);
	ASSERT_NE(go, -1);
	EXPECT_NEAR(go - roundTwo, TicksOf(15.0f), 2);
}

TEST_F(ServerRounds, TheScoreLimitChangesToTheNextLevelOfTheCycleAfterTheRound)
{
	Run("developer 1\nexec two_teams\nzyr_score_limit 1\n");
	m_pHost->RunTicks(TicksOf(16.0f));
	Run("client_command 1 playerready\nclient_command 2 playerready\n");
	m_pHost->RunTicks(TicksOf(1.0f));
	const int killed = Tick();
	Run("client_command 2 kill\n");
	m_pHost->RunTicks(2);
	bool changing = false;
	for (const CHostJournal::Entry &entry : Entries("usermsg", "TextMsg", killed))
		changing = changing || (Field(entry, "destination") == "3" && Field(entry, "text") == "Changing level...");
	EXPECT_TRUE(changing) << Run("host_journal usermsg\n");

	std::string early;
	std::string late;
	{
		CSpewCapture spew;
		m_pHost->RunTicks(TicksOf(14.0f));
		early = spew.Text();
		m_pHost->RunTicks(TicksOf(1.5f));
		late = spew.Text();
	}
	EXPECT_EQ(early.find("CHANGE LEVEL: "), std::string::npos) << "not before 15 s";
	// test_rounds is not in the cycle: its first level comes next. The one
	// request prints once, and the ending level restarts no round.
	EXPECT_NE(late.find("CHANGE LEVEL: test_room\n"), std::string::npos) << late;
	EXPECT_EQ(late.find("CHANGE LEVEL: "), late.rfind("CHANGE LEVEL: ")) << late;
	EXPECT_EQ(late.find("game_round_restart"), std::string::npos) << late;
	EXPECT_STREQ(m_pHost->GetMapName(), "test_room");
	Run("zyr_score_limit 10\n");
}

TEST_F(ServerRounds, AnEmptyTeamKeepsTheGameWaitingWithTheDelayedMessage)
{
	const int start = Tick();
	Run("developer 1\nzyr_round_timelimit 1\nclient_connect alice\nclient_activate 1\nclient_command 1 jointeam 2\n");
	m_pHost->RunTicks(TicksOf(31.0f));
	std::vector<int> delayed;
	for (const CHostJournal::Entry &entry : Entries("usermsg", "TextMsg", start))
	{
		if (Field(entry, "text") == "- NEW ROUND START DELAYED - ONE OR BOTH TEAMS HAS NO PLAYERS -")
			delayed.push_back(entry.m_nTick);
	}
	ASSERT_EQ(delayed.size(), 2u) << Run("host_journal usermsg\n");
	EXPECT_NEAR(delayed[1] - delayed[0], TicksOf(15.0f), 2);
	EXPECT_EQ(CentreText("- ROUND %s1 STARTED -", "1", start), -1);
	EXPECT_TRUE(Entries("event", "game_round_restart", start).empty());
}

namespace
{
// A capture-the-ghost round on test_ctg with the teams of ctg_teams.cfg.
class ServerCTGRound : public ServerRounds
{
protected:
	const char *MapName() const override { return "test_ctg"; }
};
} // namespace

// The map's configuration makes the game type "CTG": the first round starts
// with its own message and the ghost, read from its script, placed 32 units
// above the ghost spawn point at (0, 0, 8); from there it falls to the floor.
TEST_F(ServerCTGRound, TheRoundStartsWithTheGhostAboveItsSpawnPoint)
{
	const int start = Tick();
	Run("developer 1\nsv_cheats 1\nexec ctg_teams\n");
	int roundOne = -1;
	std::string startText;
	{
		// A ghost whose script failed would try to read it again here.
		CSpewCapture spew;
		for (int tick = 0; tick < TicksOf(16.0f) && roundOne == -1; ++tick)
		{
			m_pHost->RunTicks(1);
			roundOne = CentreText("- CTG ROUND %s1 STARTED -", "1", start);
		}
		startText = spew.Text();
	}
	EXPECT_EQ(startText.find("Error reading weapon data file for: weapon_ghost"), std::string::npos) << startText;
	EXPECT_EQ(startText.find("no valid ghost spawn points"), std::string::npos) << startText;
	ASSERT_NE(roundOne, -1) << Run("host_journal usermsg\n");
	EXPECT_NEAR(roundOne - start, TicksOf(15.0f), 2);

	// One tick of falling has passed since the placement.
	const std::string placed = Run("sv_listghosts\n");
	float x = -1.0f, y = -1.0f, z = -1.0f;
	const size_t at = placed.find("Ghost 0 ");
	ASSERT_NE(at, std::string::npos) << placed;
	ASSERT_EQ(sscanf(placed.c_str() + at, "Ghost 0 %f/%f/%f", &x, &y, &z), 3) << placed;
	EXPECT_FLOAT_EQ(x, 0.0f);
	EXPECT_FLOAT_EQ(y, 0.0f);
	EXPECT_GT(z, 39.0f);
	EXPECT_LE(z, 40.0f);
	EXPECT_EQ(placed.find("Ghost 1 "), std::string::npos) << "one ghost";

	m_pHost->RunTicks(TicksOf(3.0f));
	const std::string landed = Run("sv_listghosts\n");
	EXPECT_NE(landed.find("Ghost 0 0.000000/0.000000/6.031250 \n"), std::string::npos) << landed;
}
