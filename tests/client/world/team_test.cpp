// The client's teams: the team list in construction order, the lookups by
// number and by player, and the player array received under the server's
// property names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/game/zyrteam.h"
#include "client/player/baseplayer.h"
#include "client/world/team.h"
#include "game/receivetable.h"

namespace
{
// Feeds player lists into team objects through their receive tables and checks the lookups that
// read them. FindProp searches a table by name, and ReceivePlayers uses it to call the length
// proxy and then the element proxy. Teams enter the global g_TeamList when constructed and leave
// it when destroyed, so each test has to remove its own.
const ReceiveProp *FindProp(const ReceivePropTable *table, const char *name, int *index = nullptr)
{
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		if (!strcmp(table->GetProp(i)->GetName(), name))
		{
			if (index)
				*index = i;
			return table->GetProp(i);
		}
	}
	return nullptr;
}

// Receives a player array as the engine does: its length first, then each
// element through the element property right before the array.
void ReceivePlayers(C_Team *team, const std::vector<int> &players)
{
	const ReceivePropTable *table = C_Team::GetReceiveTable();
	int arrayIndex = -1;
	const ReceiveProp *array = FindProp(table, "player_array", &arrayIndex);
	ASSERT_NE(array, nullptr);
	// The element property is taken from the place just before the array, so the array may not
	// come first in the table.
	ASSERT_GT(arrayIndex, 0);
	const ReceiveProp *element = table->GetProp(arrayIndex - 1);
	// Sets the length before the elements are written; an empty list ends here, as the loop then
	// has nothing to do.
	array->GetArrayLengthProxy()(team, 0, static_cast<int>(players.size()));
	for (size_t i = 0; i < players.size(); i++)
	{
		ReceiveProxyData data{};
		data.m_pRecvProp = element;
		data.m_Value.m_Int = players[i];
		data.m_iElement = static_cast<int>(i);
		// Slot i lies at the element's offset plus i strides. The stride comes from the array
		// property, the offset from the element property.
		char *out = reinterpret_cast<char *>(team) + element->GetOffset() +
			static_cast<int>(i) * array->GetElementStride();
		element->GetProxyFn()(&data, team, out);
	}
}

C_Team *NumberedTeam(int number)
{
	// The caller owns the team and must delete it. It joins the list on construction, before its
	// number is set.
	C_Team *team = new C_ZYRTeam;
	team->m_iTeamNum = number;
	return team;
}
} // namespace

TEST(ClientTeams, WithoutTeamsEveryLookupIsNone)
{
	// The list is global, so a team left behind by another test would make the checks below
	// meaningless.
	ASSERT_EQ(g_TeamList.Count(), 0);
	EXPECT_EQ(FindTeamByNumber(2), nullptr);
	EXPECT_EQ(FindTeamOfPlayer(1), nullptr);
	EXPECT_EQ(FindTeamOfPlayerEntity(nullptr), nullptr);
	EXPECT_EQ(FindLocalPlayerTeam(), nullptr);
	EXPECT_FALSE(ArePlayersTeammates(1, 2));
}

TEST(ClientTeams, TheFirstConstructedTeamAnswersForANumberOrAPlayer)
{
	C_Team *first = NumberedTeam(2);
	C_Team *second = NumberedTeam(2);
	C_Team *third = NumberedTeam(3);
	EXPECT_EQ(FindTeamByNumber(2), first);
	EXPECT_EQ(FindTeamByNumber(3), third);
	EXPECT_EQ(FindTeamByNumber(4), nullptr);
	ReceivePlayers(first, {5});
	// Player 5 is now in both teams with number 2, so the lookup has to choose by construction
	// order.
	ReceivePlayers(second, {5, 6});
	EXPECT_EQ(FindTeamOfPlayer(5), first);
	EXPECT_EQ(FindTeamOfPlayer(6), second);
	// The two players are in different team objects that share number 2, so teammates are judged
	// by number.
	EXPECT_TRUE(ArePlayersTeammates(5, 6));
	EXPECT_FALSE(ArePlayersTeammates(5, 7));
	// Destroyed, a team leaves the list; the others keep their order.
	delete first;
	EXPECT_EQ(FindTeamByNumber(2), second);
	EXPECT_EQ(FindTeamOfPlayer(5), second);
	// Deleted out of construction order on purpose of nothing but the count below: removal works
	// from any place in the list.
	delete third;
	delete second;
	EXPECT_EQ(g_TeamList.Count(), 0);
}

TEST(ClientTeams, AnEntityFindsItsTeamObjectAndComparesTeamsThroughIt)
{
	C_Team *red = NumberedTeam(2);
	C_Team *blue = NumberedTeam(3);
	ReceivePlayers(red, {1});
	auto *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	player->m_iTeamNum = 2;
	C_BaseEntity::SetLocalPlayerEntity(player);
	C_BaseEntity &local = *player;
	const struct
	{
		int team;
		C_Team *object;
		bool sameAsLocal;
	} cases[] = {
		{2, red, true},
		{3, blue, false},
		{5, nullptr, false}, // a number no team has
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.team);
		C_BaseEntity other;
		other.m_iTeamNum = c.team;
		EXPECT_EQ(other.GetTeamObject(), c.object);
		EXPECT_EQ(other.GetTeamForRendering(), c.team);
		EXPECT_EQ(other.InSameTeamAs(&local), c.sameAsLocal);
		EXPECT_EQ(local.InSameTeamAs(&other), c.sameAsLocal);
		EXPECT_EQ(other.IsOnLocalTeam(), c.sameAsLocal);
	}
	EXPECT_FALSE(local.InSameTeamAs(nullptr));
	// Two entities whose numbers lead to no team count as one team.
	C_BaseEntity a;
	C_BaseEntity b;
	a.m_iTeamNum = 7;
	b.m_iTeamNum = 8;
	// Both lookups give null, and the two nulls compare equal although 7 and 8 differ.
	EXPECT_TRUE(a.InSameTeamAs(&b));
	// Cleared before the release, so the static pointer does not outlive the player.
	C_BaseEntity::SetLocalPlayerEntity(nullptr);
	player->ReleaseObject();
	delete blue;
	delete red;
}

TEST(ClientTeams, PlayersArriveUnderTheServersArrayName)
{
	const ReceivePropTable *table = C_ZYRTeam::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_ZYRTeam");
	const ReceiveProp *base = FindProp(table, "baseclass");
	ASSERT_NE(base, nullptr);
	const ReceivePropTable *team = base->GetDataTable();
	EXPECT_STREQ(team->GetName(), "DT_Team");
	std::vector<const char *> names;
	for (int i = 0; i < team->GetNumProps(); i++)
		names.push_back(team->GetProp(i)->GetName());
	// The order matters too: ReceivePlayers depends on the element standing right before the
	// array.
	const std::vector<std::string> expected = {
		"m_iTeamNum", "m_iScore", "m_szTeamname", "player_array_element", "player_array"};
	ASSERT_EQ(names.size(), expected.size());
	for (size_t i = 0; i < names.size(); i++)
		EXPECT_EQ(names[i], expected[i]);

	C_ZYRTeam receiver;
	ReceivePlayers(&receiver, {3, 9, 12});
	EXPECT_EQ(receiver.GetPlayerCount(), 3);
	EXPECT_TRUE(receiver.HasPlayer(9));
	EXPECT_EQ(receiver.GetDeathCount(), 0);
	EXPECT_EQ(receiver.GetPingValue(), 0);
}

TEST(ClientTeams, TheSameLengthOverwritesInPlaceAndAnotherRebuilds)
{
	C_Team team;
	ReceivePlayers(&team, {1, 2, 3});
	// Remembered to show that an update of equal length keeps the same memory.
	const int *storage = team.m_PlayerIndices.Base();
	ReceivePlayers(&team, {1, 7, 3});
	EXPECT_EQ(team.m_PlayerIndices.Base(), storage);
	EXPECT_TRUE(team.HasPlayer(7));
	EXPECT_FALSE(team.HasPlayer(2));
	ReceivePlayers(&team, {4});
	EXPECT_EQ(team.GetPlayerCount(), 1);
	EXPECT_TRUE(team.HasPlayer(4));
	ReceivePlayers(&team, {});
	EXPECT_EQ(team.GetPlayerCount(), 0);
	for (int index : {0, 1, 4})
		EXPECT_FALSE(team.HasPlayer(index));
	// A length past the array's 32 elements is held to 32.
	int arrayIndex = -1;
	const ReceiveProp *array = FindProp(C_Team::GetReceiveTable(), "player_array", &arrayIndex);
	// Only the length arrives here, with no elements after it, so the limit is applied by the
	// length proxy itself.
	array->GetArrayLengthProxy()(&team, 0, 1000);
	EXPECT_EQ(team.GetPlayerCount(), 32);
}
