/*
 * Fills team entities from network data and answers which team a number or a player belongs to.
 * The receive table writes number, score and name straight into the object, while two proxies size
 * and fill the player list. Every query is a linear walk over g_TeamList, which the constructor
 * and destructor keep in step with the living objects.
 */
#include "client/world/team.h"

#include <cstddef>

#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/player/baseplayer.h"
#include "game/clientclass.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

CUtlVector<C_Team *> g_TeamList;

namespace
{
// The most players the team's array carries.
const int kMaxPlayerArray = 32;

C_Team *TeamOf(void *object)
{
	return static_cast<C_Team *>(object);
}

// An element: the player's entity index at its position.
void ReceivePlayerIndexProxy(const ReceiveProxyData *data, void *object, void *out)
{
	// The out pointer goes unused because the element property is declared at offset 0; the real
	// destination is the vector reached through the object.
	C_Team *team = TeamOf(object);
	const int element = data->m_iElement;
	if (element >= 0 && element < team->m_PlayerIndices.Count())
		team->m_PlayerIndices[element] = data->m_Value.m_Int;
}

// The array's length: a different length rebuilds the list at that length.
void ReceivePlayerCountProxy(void *object, int objectID, int currentLength)
{
	C_Team *team = TeamOf(object);
	if (currentLength < 0)
		currentLength = 0;
	if (currentLength > kMaxPlayerArray)
		currentLength = kMaxPlayerArray;
	// An equal length keeps the stored indices, and element updates overwrite them in place. Going
	// from 3 players to 5 drops all three and makes five slots for the element proxy to fill.
	if (team->m_PlayerIndices.Count() == currentLength)
		return;
	team->m_PlayerIndices.RemoveAll();
	team->m_PlayerIndices.SetCount(currentLength);
}

ReceiveProp s_TeamProps[6];
ReceivePropTable s_TeamTable;

#define TEAM_OFFSET(field) static_cast<int>(offsetof(C_Team, field))

struct TeamTable
{
	// Runs during static initialization, after the property array and table defined above it.
	TeamTable()
	{
		ReceiveProp *p = s_TeamProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(p[n++], "m_iTeamNum", TEAM_OFFSET(m_iTeamNum), 4);
		MakeReceivePropInteger(p[n++], "m_iScore", TEAM_OFFSET(m_iScore), 4);
		MakeReceivePropString(p[n++], "m_szTeamname", TEAM_OFFSET(m_szTeamname), MAX_TEAM_NAME_LENGTH);
		MakeReceivePropInteger(p[n++], "player_array_element", 0, 4, 0, ReceivePlayerIndexProxy);
		// Named as the server sends it: a name carrying quote characters
		// would never be matched, and no player would arrive.
		MakeReceivePropArray(p[n++], kMaxPlayerArray, 0, "player_array", ReceivePlayerCountProxy);
		// The first property is a placeholder, so the table starts at p + 1 and counts n - 1, here
		// 5 of 6.
		s_TeamTable.Setup(p + 1, n - 1, "DT_Team");
	}
} s_TeamTableBuilder;

CClientClassRecord s_TeamClass("CTeam", CreateNetworkedEntityOf<C_Team>, nullptr, &s_TeamTable);
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_Team, s_TeamClass, s_TeamTable)

C_Team::C_Team()
	: m_szTeamname{}, m_iScore(0), m_iDeathCount(0), m_iPingValue(0), m_iPacketLossValue(0), m_iTeamNum(0)
{
	g_TeamList.AddToTail(this);
}

C_Team::~C_Team()
{
	g_TeamList.FindAndRemove(this);
}

bool C_Team::HasPlayer(int playerIndex)
{
	for (int i = 0; i < m_PlayerIndices.Count(); i++)
	{
		if (m_PlayerIndices[i] == playerIndex)
			return true;
	}
	return false;
}

C_Team *FindTeamByNumber(int teamNumber)
{
	for (int i = 0; i < g_TeamList.Count(); i++)
	{
		if (g_TeamList[i]->GetTeamNumberValue() == teamNumber)
			return g_TeamList[i];
	}
	return nullptr;
}

C_Team *FindTeamOfPlayer(int playerIndex)
{
	for (int i = 0; i < g_TeamList.Count(); i++)
	{
		if (g_TeamList[i]->HasPlayer(playerIndex))
			return g_TeamList[i];
	}
	return nullptr;
}

C_Team *FindTeamOfPlayerEntity(C_BaseEntity *player)
{
	return player ? FindTeamOfPlayer(player->GetEntityIndex()) : nullptr;
}

// Both indices must be in the same team's list. An index paired with itself gives true as soon as
// some team holds it.
bool ArePlayersTeammates(int playerIndex1, int playerIndex2)
{
	for (int i = 0; i < g_TeamList.Count(); i++)
	{
		if (g_TeamList[i]->HasPlayer(playerIndex1) && g_TeamList[i]->HasPlayer(playerIndex2))
			return true;
	}
	return false;
}

C_Team *FindLocalPlayerTeam()
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	return local ? FindTeamOfPlayer(local->GetEntityIndex()) : nullptr;
}
