// The team-play rules: team-mates by team name, friendly fire, team-kill
// scoring with the "killer"/"victim" death notice, "menuselect", the team
// list with its frag totals.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entitytest.h"
#include "recordinggameevents.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/game/team.h"
#include "server/game/teamplayrules.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

namespace
{
// Runs CTeamplayRules with three players and three listed teams, two of which share a name in
// different letter cases, so players 0 and 1 are team-mates although their team numbers differ.
// The tests question the rules directly or report kills to them, then read the frags, the recorded
// game events and the team list. Client settings and command words come from the fake engine. The
// team list and the game-over state outlive a test, so TearDown resets both.
class TeamplayRulesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 3;
		for (int i = 0; i < 3; ++i)
		{
			m_Context.ReserveEdict(i + 1);
			m_pPlayers[i] = m_Context.Make<CBasePlayer>("player");
			// User ids 21 to 23 overlap neither the edicts 1 to 3 nor the array indices 0 to 2, so
			// an event that carries the wrong kind of number is noticed.
			m_Engine.SetUserId(i + 1, 21 + i);
		}
		// Teams 0 to 2 ("blue" twice, in other letter cases).
		const char *names[] = {"Unassigned", "Blue", "BLUE"};
		for (int i = 0; i < 3; ++i)
		{
			CTeam *team = m_Context.Make<CTeam>("team_manager");
			team->Init(names[i], i);
			// The teams are added in the order of their numbers, so a team's list index equals its
			// number.
			g_Teams.AddToTail(team);
		}
		m_pPlayers[0]->StoreTeamNumber(1);
		m_pPlayers[1]->StoreTeamNumber(2);
		m_pPlayers[2]->StoreTeamNumber(0);
		m_pRules = std::make_unique<CTeamplayRules>();
	}
	void TearDown() override
	{
		m_pRules.reset();
		g_Teams.RemoveAll();
		SetGameOver(false);
		EntityTest::TearDown();
	}

	// Must stay declared before m_InstalledEvents, which refers to it: members are destroyed in
	// reverse order, so the recorder outlives its installation.
	CRecordingEvents m_Events;
	CScopedGameEvents m_InstalledEvents{m_Events};
	CBasePlayer *m_pPlayers[3] = {};
	std::unique_ptr<CTeamplayRules> m_pRules;
};
} // namespace

TEST_F(TeamplayRulesTest, TeamMatesShareATeamNameInAnyLetterCase)
{
	EXPECT_TRUE(m_pRules->AreTeammates(m_pPlayers[0], m_pPlayers[1]));
	EXPECT_FALSE(m_pRules->AreTeammates(m_pPlayers[0], m_pPlayers[2]));
	EXPECT_FALSE(m_pRules->AreTeammates(m_pPlayers[0], nullptr));
	EXPECT_FALSE(m_pRules->AreTeammates(m_pPlayers[0], Make("info_target")));
	EXPECT_STREQ(m_pRules->PlayerTeamName(m_pPlayers[0]), "Blue");
	EXPECT_STREQ(m_pRules->GameDescription(), "Teamplay");
	EXPECT_TRUE(m_pRules->IsTeamGame());
}

TEST_F(TeamplayRulesTest, FriendlyFireOffSparesTeamMatesButNotOneself)
{
	ConVar *friendlyFire = static_cast<ConVar *>(ConVar_FindCommandBase("mp_friendlyfire"));
	ASSERT_NE(friendlyFire, nullptr);
	// This relies on mp_friendlyfire being 0 at the start.
	EXPECT_FALSE(m_pRules->CanPlayerBeHurtBy(m_pPlayers[0], m_pPlayers[1]));
	EXPECT_TRUE(m_pRules->CanPlayerBeHurtBy(m_pPlayers[0], m_pPlayers[0]));
	EXPECT_TRUE(m_pRules->CanPlayerBeHurtBy(m_pPlayers[0], m_pPlayers[2]));
	EXPECT_TRUE(m_pRules->CanPlayerBeHurtBy(m_pPlayers[0], nullptr));
	friendlyFire->SetIntValue(1);
	EXPECT_TRUE(m_pRules->CanPlayerBeHurtBy(m_pPlayers[0], m_pPlayers[1]));
	// Console variables are shared by the whole program, so the value goes back to 0 for later
	// tests; the aim checks below also run with it off.
	friendlyFire->SetIntValue(0);
	EXPECT_FALSE(m_pRules->AllowsAimAssistAt(m_pPlayers[0], m_pPlayers[1]));
	EXPECT_TRUE(m_pRules->AllowsAimAssistAt(m_pPlayers[0], m_pPlayers[2]));
}

TEST_F(TeamplayRulesTest, ATeamKillScoresMinusOneAndNamesKillerAndVictim)
{
	EXPECT_EQ(m_pRules->PointsForKill(m_pPlayers[1], nullptr), 0);
	EXPECT_EQ(m_pRules->PointsForKill(m_pPlayers[2], m_pPlayers[0]), 1);

	// Player 1 of "BLUE" kills player 0 of "Blue", a team kill worth -1. Player 2 of "Unassigned"
	// then kills the same victim for an ordinary +1.
	m_pRules->OnPlayerKilled(m_pPlayers[0], CTakeDamageInfo(m_pPlayers[1], m_pPlayers[1], 50.0f, 0));
	EXPECT_EQ(m_pPlayers[1]->FragCount(), -1);
	m_pRules->OnPlayerKilled(m_pPlayers[0], CTakeDamageInfo(m_pPlayers[2], m_pPlayers[2], 50.0f, 0));
	EXPECT_EQ(m_pPlayers[2]->FragCount(), 1);

	const std::vector<CRecordedEvent> deaths = m_Events.Named("player_death");
	ASSERT_EQ(deaths.size(), 2u);
	// The events carry user ids, which are 21 plus the array index: killer 1 is 22 and victim 0 is
	// 21.
	EXPECT_EQ(deaths[0].GetInt("killer", -1), 22);
	EXPECT_EQ(deaths[0].GetInt("victim", -1), 21);
	EXPECT_EQ(deaths[0].GetInt("priority", -1), 7);
	EXPECT_EQ(deaths[0].GetInt("userid", -1), -1) << "the team-kill form names killer and victim only";
	EXPECT_EQ(deaths[1].GetInt("userid", -1), 21);
	EXPECT_EQ(deaths[1].GetInt("attacker", -1), 23);

	// The team list counts each team name once with its frag total.
	ASSERT_EQ(TeamplayTeamCount(), 2);
	EXPECT_STREQ(TeamplayTeamName(0), "Blue");
	// Player 0 has 0 frags and player 1 has -1; the two spellings are added up under one name.
	EXPECT_EQ(TeamplayTeamFrags(0), -1);
	EXPECT_STREQ(TeamplayTeamName(1), "Unassigned");
	EXPECT_EQ(TeamplayTeamFrags(1), 1);
	// Letter case does not matter here either. An unknown index such as 5 gives an empty string,
	// not null.
	EXPECT_EQ(m_pRules->TeamIndexByName("blue"), 0);
	EXPECT_EQ(m_pRules->TeamIndexByName(""), -1);
	EXPECT_STREQ(m_pRules->TeamNameByIndex(5), "");
}

TEST_F(TeamplayRulesTest, TheDefaultTeamIsTheClientsBoundedSetting)
{
	struct Case
	{
		std::string setting, team;
	};
	const Case cases[] = {
		{"", ""},
		{"red", "red"},
		{"%s%s%n", "%s%s%n"},                       // text, never a format
		{std::string(200, 'r'), std::string(15, 'r')}, // cut to a team name's length
	};
	for (const Case &c : cases)
	{
		m_Engine.SetClientSetting(1, "cl_team", c.setting);
		// The expected side is a std::string, so this compares the text and not the pointers. Of
		// the 200 characters 15 remain.
		EXPECT_EQ(m_pRules->DefaultTeamForPlayer(m_pPlayers[0]), c.team);
	}
	// Only a missing player gets "default"; an empty setting stays empty, as the first case shows.
	EXPECT_STREQ(m_pRules->DefaultTeamForPlayer(nullptr), "default");
}

TEST_F(TeamplayRulesTest, MenuselectIsTakenAndDoesNothingMore)
{
	m_Engine.SetCommand({"menuselect", "3"});
	EXPECT_TRUE(m_pRules->HandleClientCommand("MenuSelect", m_pPlayers[0]));
	EXPECT_FALSE(m_pRules->HandleClientCommand("jointeam", m_pPlayers[0]));
	m_Engine.SetCommand({});
	// The "3" in the command is not taken as a team choice: the player stays on team 1.
	EXPECT_EQ(m_pPlayers[0]->TeamNumber(), 1);
}
