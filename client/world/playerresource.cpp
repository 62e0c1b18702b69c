/*
 * Decodes the per-slot player arrays sent by the server and answers queries from them. The receive
 * table is filled during static initialisation, and the arrays then change only through received
 * updates in the code here. Player queries that read an array check the slot range first, and the
 * numeric ones other than the team also need the connected flag, so an unusable index gives false,
 * zero or a fixed text. Bot, relay and name queries go on to ask the engine on each call, while
 * team names and scores are fetched from team entities.
 */
#include "client/world/playerresource.h"

#include <cstddef>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/player/baseplayer.h"
#include "client/world/team.h"
#include "engine/iengineclient.h"
#include "game/clientclass.h"
#include "game_shared/game/zyrteams.h"
#include "tier1/strtools.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
C_PlayerResource *s_pGameResources = nullptr;

// Any team number outside 0..31 has this colour.
const Color s_NoTeamColour(0, 0, 0, 0);

// The table starts with the placeholder property that Setup leaves out.
ReceiveProp s_PlayerResourceProps[11];
ReceivePropTable s_PlayerResourceTable;

#define RESOURCE_OFFSET(field) static_cast<int>(offsetof(C_PlayerResource, field))

// One indexed array of the player manager: "name[0]" elements, one per
// slot, integers of the element's size.
void MakeResourceArray(ReceiveProp &prop, const char *name, const char *elementName, int offset, int elementSize)
{
	ReceiveProp element;
	MakeReceivePropInteger(element, elementName, 0, elementSize);
	// The stride equals the element size, so the received elements land in a plain packed int
	// array. The element itself has offset 0 because the array's offset and the stride place it.
	MakeReceivePropIndexedTable(prop, name, offset, elementSize, PLAYER_RESOURCE_SLOTS, element);
}

// The same for a boolean array: each element is stored through its setter,
// so it holds 0 or 1 whatever value arrives.
void MakeResourceFlagArray(ReceiveProp &prop, const char *name, const char *elementName, int offset)
{
	ReceiveProp element;
	MakeReceivePropIntegerWithSetter<bool>(element, elementName, 0);
	MakeReceivePropIndexedTable(prop, name, offset, static_cast<int>(sizeof(bool)), PLAYER_RESOURCE_SLOTS, element);
}

// Its constructor runs when the static object below is initialised. The property array and the
// table are defined earlier in the same source, so they are constructed before it uses them.
struct PlayerResourceTable
{
	PlayerResourceTable()
	{
		ReceiveProp *p = s_PlayerResourceProps;
		// Counts the entries as they are made. The placeholder and ten arrays fill all 11 elements
		// of s_PlayerResourceProps, so a further property needs a larger array. Setup then
		// receives 10, the count without the placeholder.
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeResourceArray(p[n++], "m_iPing", "m_iPing[0]", RESOURCE_OFFSET(m_iPing), 4);
		MakeResourceArray(p[n++], "m_iScore", "m_iScore[0]", RESOURCE_OFFSET(m_iScore), 4);
		MakeResourceArray(p[n++], "m_iDeaths", "m_iDeaths[0]", RESOURCE_OFFSET(m_iDeaths), 4);
		MakeResourceFlagArray(p[n++], "m_bConnected", "m_bConnected[0]", RESOURCE_OFFSET(m_bConnected));
		MakeResourceArray(p[n++], "m_iTeam", "m_iTeam[0]", RESOURCE_OFFSET(m_iTeam), 4);
		MakeResourceFlagArray(p[n++], "m_bAlive", "m_bAlive[0]", RESOURCE_OFFSET(m_bAlive));
		MakeResourceArray(p[n++], "m_iHealth", "m_iHealth[0]", RESOURCE_OFFSET(m_iHealth), 4);
		MakeResourceArray(p[n++], "m_iClassType", "m_iClassType[0]", RESOURCE_OFFSET(m_iClassType), 4);
		MakeResourceArray(p[n++], "m_iStar", "m_iStar[0]", RESOURCE_OFFSET(m_iStar), 4);
		MakeResourceArray(p[n++], "m_iRank", "m_iRank[0]", RESOURCE_OFFSET(m_iRank), 4);
		s_PlayerResourceTable.Setup(p + 1, n - 1, "DT_PlayerResource");
	}
} s_PlayerResourceTableSetup;

CClientClassRecord s_PlayerResourceClass("CPlayerResource", CreateNetworkedEntityOf<C_PlayerResource>, nullptr,
	&s_PlayerResourceTable);

// Must hold before any slot array is indexed. With slots 0..32, index 32 passes, while -1 and 33
// do not. Slot 0 passes too, although it never holds a player.
bool IsSlot(int index)
{
	return index >= 0 && index < PLAYER_RESOURCE_SLOTS;
}

bool EnginePlayerInfoOf(int index, EnginePlayerInfo &info)
{
	// Cleared first, so a failed or skipped engine call leaves no uninitialised fields behind.
	info = EnginePlayerInfo{};
	return engine && engine->GetPlayerInfo(index, &info);
}
} // namespace

// Null until an instance has been constructed, so callers have to test the result.
IGameResources *GetGameResources()
{
	return s_pGameResources;
}

C_PlayerResource::C_PlayerResource()
{
	// Every team gets light grey first and the named teams then replace their own entries; the
	// other order would wipe their colours.
	for (int team = 0; team < PLAYER_RESOURCE_TEAMS; ++team)
		m_TeamColours[team] = Color(204, 204, 204, 255);
	m_TeamColours[TEAM_SPECTATOR] = Color(255, 178, 0, 255);
	m_TeamColours[TEAM_VODADI] = Color(153, 255, 153, 255);
	m_TeamColours[TEAM_DIZ] = Color(153, 204, 255, 255);
	s_pGameResources = this;
}

C_PlayerResource::~C_PlayerResource()
{
	s_pGameResources = nullptr;
}

const char *C_PlayerResource::TeamNameOf(int team)
{
	// Looked up on each call, so a team whose entity does not exist answers "Unknown" until it
	// does.
	C_Team *entity = FindTeamByNumber(team);
	return entity ? entity->GetTeamName() : "Unknown";
}

int C_PlayerResource::TeamScoreOf(int team)
{
	C_Team *entity = FindTeamByNumber(team);
	// A zero can mean either a team without points or a team without an entity.
	return entity ? entity->GetTeamScore() : 0;
}

// The reference points into this object for a valid team, so it must not outlive the entity.
const Color &C_PlayerResource::TeamColourOf(int team)
{
	return team >= 0 && team < PLAYER_RESOURCE_TEAMS ? m_TeamColours[team] : s_NoTeamColour;
}

bool C_PlayerResource::IsPlayerConnected(int index)
{
	return IsSlot(index) && m_bConnected[index];
}

bool C_PlayerResource::IsPlayerAlive(int index)
{
	// Does not consult the connected flag: a slot without a connected player answers the life flag
	// last received for it.
	return IsSlot(index) && m_bAlive[index];
}

bool C_PlayerResource::IsPlayerBot(int index)
{
	EnginePlayerInfo info;
	// The order matters: the connection test rejects bad indices before the engine is asked, and
	// info is read only once the engine has filled it.
	return IsPlayerConnected(index) && EnginePlayerInfoOf(index, info) && info.m_bFakePlayer;
}

bool C_PlayerResource::IsPlayerBroadcastRelay(int index)
{
	EnginePlayerInfo info;
	return IsPlayerConnected(index) && EnginePlayerInfoOf(index, info) && info.m_bIsHLTV;
}

bool C_PlayerResource::IsLocalPlayerIndex(int index)
{
	C_BasePlayer *local = C_BasePlayer::LocalPlayer();
	return local && local->EntityIndex() == index;
}

const char *C_PlayerResource::PlayerNameOf(int index)
{
	// This test comes first because the connected flag and the name buffer are both indexed by
	// slot.
	if (!IsSlot(index))
		return "ERRORNAME";
	if (!IsPlayerConnected(index))
		return "unconnected";
	EnginePlayerInfo info;
	if (!EnginePlayerInfoOf(index, info))
		return "unconnected";
	// The engine's name may fill its whole field: at most 31 characters.
	char name[sizeof(info.m_szName) + 1] = {};
	// The local buffer is one byte longer than the engine's field and starts zeroed, so the text
	// is terminated even when the field is full.
	memcpy(name, info.m_szName, sizeof(info.m_szName));
	V_CopyString(m_szPlayerNames[index], name, sizeof(m_szPlayerNames[index]));
	// Points into the slot's scratch buffer, which the next successful query for the same slot
	// overwrites. Names of different slots can be held side by side.
	return m_szPlayerNames[index];
}

// Taking the array by reference fixes its length at compile time, and the connection test includes
// the range check, so values is never read outside its bounds.
int C_PlayerResource::ConnectedValue(const int (&values)[PLAYER_RESOURCE_SLOTS], int index)
{
	return IsPlayerConnected(index) ? values[index] : 0;
}

int C_PlayerResource::PlayerScoreOf(int index)
{
	return ConnectedValue(m_iScore, index);
}

int C_PlayerResource::PlayerPingOf(int index)
{
	return ConnectedValue(m_iPing, index);
}

int C_PlayerResource::PlayerDeathsOf(int index)
{
	return ConnectedValue(m_iDeaths, index);
}

// Answers the same stored number as PlayerScoreOf; no separate frag count is received.
int C_PlayerResource::PlayerFragsOf(int index)
{
	return ConnectedValue(m_iScore, index);
}

int C_PlayerResource::PlayerTeamOf(int index)
{
	// Needs only a valid slot, so a team is still answered while the connected flag is clear.
	return IsSlot(index) ? m_iTeam[index] : 0;
}

int C_PlayerResource::PlayerHealthOf(int index)
{
	return ConnectedValue(m_iHealth, index);
}

int C_PlayerResource::PlayerClassOf(int index)
{
	return ConnectedValue(m_iClassType, index);
}

int C_PlayerResource::PlayerStarOf(int index)
{
	return ConnectedValue(m_iStar, index);
}

int C_PlayerResource::PlayerRankOf(int index)
{
	return ConnectedValue(m_iRank, index);
}

DEFINE_CLASS_RECORD_ACCESSORS(C_PlayerResource, s_PlayerResourceClass, s_PlayerResourceTable)
