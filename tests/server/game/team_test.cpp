// Team entities: membership, names and the team list.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"

class TeamTest : public EntityTest<>
{
protected:
	void TearDown() override
	{
		g_Teams.RemoveAll();
		EntityTest::TearDown();
	}
};

TEST_F(TeamTest, MembersNamesAndTheList)
{
	CTeam *team = Make<CTeam>("team_manager");
	team->Init("A very long team name that does not fit", 2);
	EXPECT_STREQ(team->TeamName(), "A very long team name that does");
	EXPECT_EQ(team->TeamNumber(), 2);
	EXPECT_EQ(team->GetScore(), 0);

	m_Context.ReserveEdict(1);
	CBasePlayer *alice = Make<CBasePlayer>("player");
	m_Context.ReserveEdict(2);
	CBasePlayer *bob = Make<CBasePlayer>("player");
	team->AddPlayer(alice);
	team->AddPlayer(bob);
	EXPECT_EQ(team->PlayerCount(), 2);
	EXPECT_EQ(team->PlayerAt(0), alice);
	EXPECT_EQ(team->PlayerAt(2), nullptr);
	EXPECT_EQ(team->PlayerAt(-1), nullptr);
	team->RemovePlayer(alice);
	EXPECT_EQ(team->PlayerCount(), 1);
	EXPECT_EQ(team->PlayerAt(0), bob);

	EXPECT_EQ(TeamByIndex(0), nullptr);
	g_Teams.AddToTail(team);
	EXPECT_EQ(TeamCount(), 1);
	EXPECT_EQ(TeamByIndex(0), team);
	EXPECT_EQ(TeamByIndex(1), nullptr);
	EXPECT_EQ(TeamByIndex(-1), nullptr);
	// A team that goes leaves the list.
	m_Context.RemoveEntities();
	EXPECT_EQ(TeamCount(), 0);
}
