// Team entities: membership, names and the team list; the team spawn choice
// and the team spawn points.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "entitytest.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/serverclass.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "vstdlib/random.h"

// Checks teams from three sides: the member list and the global g_Teams list, the choice of a
// spawn point, and the network table. The spawn tests replace random_stream with a fixed one, so
// that the walk from the team's m_iLastSpawn cursor can be worked out by hand, and move the
// players about to make points refuse. Points reach a team either through AddSpawnPoint or through
// ActivateOnLevelStart, which goes by the point's team number. TearDown empties g_Teams so that no
// team pointer carries over into the next test.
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
	// The name is cut to 31 characters, which fill 32 bytes with the terminator.
	EXPECT_STREQ(team->TeamName(), "A very long team name that does");
	EXPECT_EQ(team->TeamNumber(), 2);
	EXPECT_EQ(team->GetScore(), 0);

	m_Context.ReserveEdict(1);
	CBasePlayer *alice = Make<CBasePlayer>("player");
	m_Context.ReserveEdict(2);
	CBasePlayer *bob = Make<CBasePlayer>("player");
	team->AddPlayer(alice);
	team->AddPlayer(bob);
	EXPECT_EQ(team->GetNumPlayers(), 2);
	EXPECT_EQ(team->PlayerAt(0), alice);
	EXPECT_EQ(team->PlayerAt(2), nullptr);
	EXPECT_EQ(team->PlayerAt(-1), nullptr);
	team->RemovePlayer(alice);
	EXPECT_EQ(team->GetNumPlayers(), 1);
	// Removal closes the gap: bob moves from index 1 to 0, so an index is no lasting handle to a
	// member.
	EXPECT_EQ(team->PlayerAt(0), bob);

	// Make and Init do not list a team; TeamByIndex finds it only after AddToTail. An index
	// outside the list, negative ones included, gives null.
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

namespace
{
// A random stream whose integers are all one chosen value (clamped).
class CFixedRandom : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float) override { return lo; }
	// Clamping keeps the result inside the range the caller asked for: with m_nValue 3 and a range
	// of 0 to 1 it returns 1.
	int RandomInt(int lo, int hi) override { return m_nValue < lo ? lo : (m_nValue > hi ? hi : m_nValue); }
	float RandomFloatExp(float lo, float, float) override { return lo; }
	int m_nValue = 1;
};

class TeamSpawnTest : public TeamTest
{
protected:
	void SetUp() override
	{
		m_pSavedRandom = random_stream;
		// The stream pointer is global and m_Random dies with the fixture, so TearDown must put
		// the saved one back.
		random_stream = &m_Random;
		m_pTeam = Make<CZYRTeam>("zyr_team_manager");
		m_pTeam->Init("Vodadi", 2);
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		// Both players wait 5000 units from the points, far beyond the 128 at which someone blocks
		// one, until a test moves them.
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, -5000));
		m_Context.ReserveEdict(2);
		m_pOther = Make<CBasePlayer>("player");
		m_pOther->SetAbsoluteOrigin(Vector(0, 0, 5000));
	}
	void TearDown() override
	{
		random_stream = m_pSavedRandom;
		TeamTest::TearDown();
	}

	// Pass add as false to leave the point out of the team, for tests in which
	// ActivateOnLevelStart has to register it. The cast gives the conditional a common type, since
	// pointers to two sibling classes have none.
	CTeamSpawnPointBase *Point(const char *classname, const Vector &origin, bool add = true)
	{
		CTeamSpawnPointBase *point = strcmp(classname, "info_vehicle_groundspawn") == 0
			? static_cast<CTeamSpawnPointBase *>(Make<CTeamVehicleSpawnPoint>(classname))
			: Make<CTeamSpawnPoint>(classname);
		point->SetAbsoluteOrigin(origin);
		if (add)
			m_pTeam->AddSpawnPoint(point);
		return point;
	}

	CFixedRandom m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	CTeam *m_pTeam = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
	CBasePlayer *m_pOther = nullptr;
};
} // namespace

TEST_F(TeamSpawnTest, WalkStartsPastTheCursorAndSkipsRefusingPoints)
{
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), nullptr) << "no spawn points";
	CTeamSpawnPointBase *a = Point("info_player_teamspawn", Vector(0, 0, 0));
	CTeamSpawnPointBase *b = Point("info_player_teamspawn", Vector(1000, 0, 0));
	CTeamSpawnPointBase *c = Point("info_player_teamspawn", Vector(2000, 0, 0));

	// Cursor 0 + 2: c; then 2 + 2 = 4, reduced to 1: b.
	m_Random.m_nValue = 2;
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), c);
	// The chosen index becomes the cursor from which the next call counts.
	EXPECT_EQ(m_pTeam->m_iLastSpawn, 2);
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), b);

	// Someone within 128 units of b: the walk moves on to c, wrapping to a.
	m_pOther->SetAbsoluteOrigin(Vector(1100, 0, 0));
	m_Random.m_nValue = 3;
	m_pTeam->m_iLastSpawn = 1;
	// 1 + 3 = 4, less the count of 3, starts at b. The other player stands 100 units from it, so c
	// is taken and the cursor becomes 2.
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), c) << "start 1 refuses; c next";
	m_pOther->SetAbsoluteOrigin(Vector(2100, 0, 0));
	m_Random.m_nValue = 1;
	// 2 + 1 = 3 equals the count and is reduced to 0, so the walk begins at a and does not need to
	// pass the blocked c.
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), a) << "start 0 after wrap";

	// The player himself does not block; a disabled team spawn still takes him.
	a->m_iDisabled = 1;
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	m_pOther->SetAbsoluteOrigin(Vector(0, 0, 5000));
	// Cursor 2 plus the draw of 1 leads to index 0 again, so a is the first point asked.
	m_pTeam->m_iLastSpawn = 2;
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), a);

	m_pTeam->RemoveSpawnPoint(b);
	ASSERT_EQ(m_pTeam->m_SpawnPoints.Count(), 2);
	// Removing the middle point keeps the order of the others: c moves from index 2 to 1.
	EXPECT_EQ(m_pTeam->m_SpawnPoints[0], a);
	EXPECT_EQ(m_pTeam->m_SpawnPoints[1], c);
}

TEST_F(TeamSpawnTest, SingleRefusingPointByStartIndex)
{
	CTeamSpawnPointBase *only = Point("info_player_teamspawn", Vector(0, 0, 0));
	m_pOther->SetAbsoluteOrigin(Vector(50, 0, 0));
	// Cursor 0 + 2 = 2, reduced once to 1: past the end, wraps, refused,
	// and is back at the start: none.
	m_Random.m_nValue = 2;
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), nullptr);
	// After the failed walk the cursor still reads 0.
	EXPECT_EQ(m_pTeam->m_iLastSpawn, 0);
	// Start 0 (cursor 0 + 1, reduced) or 2: taken after the fourth wrap.
	for (int value : {1, 3})
	{
		m_pTeam->m_iLastSpawn = 0;
		// A draw of 3 gives start 2, because the count of 1 is taken off only once. From start 0
		// or 2 the point is taken in the end although the other player still stands 50 units away.
		m_Random.m_nValue = value;
		EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), only) << value;
	}
	// Free again: always chosen.
	m_pOther->SetAbsoluteOrigin(Vector(500, 0, 0));
	// This is the start of 1 that found nothing above; it works now because the other player is
	// 500 units away.
	m_Random.m_nValue = 2;
	EXPECT_EQ(m_pTeam->SpawnPlayer(m_pPlayer), only);
}

TEST_F(TeamSpawnTest, SpawnPointsRegisterByTeamNumberAndLeaveWhenRemoved)
{
	// Two plain teams go in first so that m_pTeam, team number 2, also sits at list index 2.
	g_Teams.AddToTail(Make<CTeam>("team_manager"));
	g_Teams.AddToTail(Make<CTeam>("team_manager"));
	g_Teams.AddToTail(m_pTeam);

	// Passing false here means that an entry in m_SpawnPoints can come only from
	// ActivateOnLevelStart. The key value has to be applied before that call, which acts on the
	// number.
	CTeamSpawnPointBase *good = Point("info_player_teamspawn", Vector(0, 0, 0), false);
	EXPECT_TRUE(good->ApplyKeyValue("TeamNum", "2"));
	good->ActivateOnLevelStart();
	ASSERT_EQ(m_pTeam->m_SpawnPoints.Count(), 1);
	EXPECT_EQ(m_pTeam->m_SpawnPoints[0], good);

	// A valid number without a team entity: kept, not registered.
	CTeamSpawnPointBase *teamless = Point("info_player_teamspawn", Vector(0, 0, 0), false);
	EXPECT_TRUE(teamless->ApplyKeyValue("TeamNum", "7"));
	teamless->ActivateOnLevelStart();
	EXPECT_FALSE(teamless->IsMarkedForDeletion());

	struct BadCase
	{
		const char *classname;
		const char *team;
		const char *warning;
	};
	// Unlike the unused 7 above, these numbers are invalid in themselves: the point warns under
	// its own class name and is marked for deletion.
	for (const BadCase &bad : {BadCase{"info_player_teamspawn", "0", "info_player_teamspawn with invalid team number: 0"},
			 BadCase{"info_player_teamspawn", "33", "info_player_teamspawn with invalid team number: 33"},
			 BadCase{"info_vehicle_groundspawn", "-1", "info_vehicle_groundspawn with invalid team number: -1"}})
	{
		CTeamSpawnPointBase *point = Point(bad.classname, Vector(0, 0, 0), false);
		EXPECT_TRUE(point->ApplyKeyValue("TeamNum", bad.team));
		CSpewCapture spew;
		point->ActivateOnLevelStart();
		EXPECT_NE(spew.Text().find(bad.warning), std::string::npos) << spew.Text();
		EXPECT_TRUE(point->IsMarkedForDeletion()) << bad.classname << " " << bad.team;
	}
	// Neither the teamless point nor the invalid ones joined the list.
	EXPECT_EQ(m_pTeam->m_SpawnPoints.Count(), 1);

	// Removal takes the point out of its team's list.
	good->RemoveMe();
	EXPECT_EQ(m_pTeam->m_SpawnPoints.Count(), 0);
}

TEST_F(TeamSpawnTest, InputsAndTeamInit)
{
	CTeamSpawnPointBase *point = Point("info_vehicle_groundspawn", Vector(0, 0, 0), false);
	EXPECT_TRUE(point->ApplyKeyValue("StartDisabled", "1"));
	EXPECT_EQ(point->m_iDisabled, 1);
	variant_t none;
	point->ReceiveInput("Enable", nullptr, nullptr, none, 0);
	EXPECT_EQ(point->m_iDisabled, 0);
	point->ReceiveInput("Disable", nullptr, nullptr, none, 0);
	EXPECT_EQ(point->m_iDisabled, 1);

	// A stale cursor and score are planted so that their reset by Init shows. Init also replaces
	// the name and number but leaves the class name alone.
	m_pTeam->m_iLastSpawn = 5;
	m_pTeam->SetScore(7);
	m_pTeam->Init("DIZ", 3);
	EXPECT_EQ(m_pTeam->m_iLastSpawn, 0);
	EXPECT_EQ(m_pTeam->GetScore(), 0);
	EXPECT_EQ(m_pTeam->TeamNumber(), 3);
	EXPECT_STREQ(m_pTeam->GetClassname(), "zyr_team_manager");
}

TEST_F(TeamTest, TheTeamTableSendsNumberScoreNameAndTheMembersIndices)
{
	m_Context.ReserveEdict(1);
	CBasePlayer *alice = Make<CBasePlayer>("player");
	// Edict 3 rather than 2 keeps bob's entity index apart from his place in the team (1) and from
	// the team's size (2), so sending the wrong number would show.
	m_Context.ReserveEdict(3);
	CBasePlayer *bob = Make<CBasePlayer>("player");
	CZYRTeam *team = Make<CZYRTeam>("zyr_team_manager");
	team->Init("Vodadi", 2);
	team->AddPlayer(alice);
	team->AddPlayer(bob);
	team->AddScore(4);
	EXPECT_EQ(team->GetScore(), 4);

	EXPECT_STREQ(team->GetNetworkClass()->GetName(), "CZYRTeam");
	SendPropTable *zyrTable = team->GetNetworkClass()->GetTable();
	// The derived table holds nothing but the link to its base table, so the five props are read
	// one level down.
	ASSERT_EQ(zyrTable->GetNumProps(), 1);
	EXPECT_STREQ(zyrTable->GetProp(0)->GetName(), "baseclass");
	SendPropTable *table = zyrTable->GetProp(0)->GetDataTable();
	ASSERT_NE(table, nullptr);
	EXPECT_STREQ(table->GetName(), "DT_Team");
	ASSERT_EQ(table->GetNumProps(), 5);
	const char *names[] = {"m_iTeamNum", "m_iScore", "m_szTeamname", "player_array_element", "player_array"};
	// The order matters as well as the names: below, prop 3 is taken as the array's element and
	// prop 4 as the array itself.
	for (int i = 0; i < 5; ++i)
		EXPECT_STREQ(table->GetProp(i)->GetName(), names[i]);

	// The array is as long as the team; element i is member i's index.
	const SendProp *array = table->GetProp(4);
	ASSERT_NE(array->GetArrayLengthProxy(), nullptr);
	EXPECT_EQ(array->GetArrayLengthProxy()(team, 0), 2);
	const SendProp *element = table->GetProp(3);
	SendProxyValue value;
	// The 1 asks for the second member, bob, whose entity index is 3.
	element->GetProxyFn()(element, team, team, &value, 1, 0);
	EXPECT_EQ(value.m_Int, 3);
}
