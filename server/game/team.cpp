/*
 * Keeps the teams with their members, scores and spawn points, describes them to the clients, and
 * picks where a player spawns. Spawn points enter themselves at level start, either with their
 * team or with the game rules, and take themselves out before removal so that no list holds a dead
 * pointer. A spawn request walks the team's list from a remembered cursor, asking each point
 * whether it accepts the player. Score and member changes mark the edict changed.
 */
#include "server/game/team.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/game/zyrgamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// TeamByIndex reads this by position and spawn points look up their team by number, so a team has
// to sit at the position equal to its number.
CUtlVector<CTeam *> g_Teams;

REGISTER_ENTITY_FACTORY(team_manager, CTeam);
REGISTER_ENTITY_FACTORY(zyr_team_manager, CZYRTeam);
REGISTER_ENTITY_FACTORY(info_player_teamspawn, CTeamSpawnPoint);
REGISTER_ENTITY_FACTORY(info_vehicle_groundspawn, CTeamVehicleSpawnPoint);
REGISTER_ENTITY_FACTORY(info_player_attacker, CZYRSpawnPoint);
REGISTER_ENTITY_FACTORY(info_player_defender, CZYRSpawnPoint);

namespace
{
// Seconds between the network updates of a team.
constexpr float kTeamUpdateInterval = 0.5f;
constexpr float kZYRTeamUpdateInterval = 0.75f;
// Team numbers a team spawn point may carry.
constexpr int kFirstSpawnTeam = 1;
constexpr int kLastSpawnTeam = 32;
// The team spawn choice stops asking after this many wraps of its walk.
constexpr int kSpawnWrapsBeforeTaking = 4;
// A team spawn point refuses a player when another stands this close.
constexpr float kTeamSpawnClearance = 128.0f;
// The game's spawn points refuse a player when another stands this close.
constexpr float kZYRSpawnClearance = 32.0f;

// The player being placed does not count, so one already standing on the point does not block
// himself.
bool AnotherPlayerWithin(const Vector &centre, float radius, CBasePlayer *player)
{
	for (CBaseEntity *other = gEntList.FindEntityInSphere(nullptr, centre, radius); other;
		 other = gEntList.FindEntityInSphere(other, centre, radius))
	{
		if (other->IsPlayerClass() && other != player)
			return true;
	}
	return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Network tables: the team's number, score, name and members (each member
// as its entity index, as many elements as the team has members).

#define TEAM_OFFSET(field) static_cast<int>(offsetof(CTeam, field))

// Most members the member array sends.
constexpr int kMaxTeamMembers = 32;

namespace
{
// The value comes from the team and the element number; the data pointer is not used. An element
// without a player sends 0, the world's index, which no player has.
void SendProxyTeamMember(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	const CTeam *team = static_cast<const CTeam *>(structBase);
	CBasePlayer *player = team->PlayerAt(element);
	out->m_Int = player ? player->EntityIndex() : 0;
}

int SendProxyTeamMemberCount(const void *structBase, int objectID)
{
	return static_cast<const CTeam *>(structBase)->GetNumPlayers();
}
} // namespace

// The array takes the property declared just before it as its element, so those two must stay
// adjacent and in this order.
BEGIN_SEND_TABLE(DT_Team)
	MakeSendPropInteger("m_iTeamNum", TEAM_OFFSET(m_iTeamNum), 4, 5),
	MakeSendPropInteger("m_iScore", TEAM_OFFSET(m_iScore), 4, 32),
	MakeSendPropString("m_szTeamname", TEAM_OFFSET(m_szTeamname), MAX_TEAM_NAME_LENGTH),
	MakeSendPropInteger("player_array_element", 0, 4, 10, SPROP_UNSIGNED, SendProxyTeamMember),
	MakeSendPropArray(kMaxTeamMembers, 4, "player_array", SendProxyTeamMemberCount),
END_SEND_TABLE(DT_Team)

BEGIN_SEND_TABLE(DT_ZYRTeam)
	MakeSendPropTable("baseclass", 0, &DT_Team),
END_SEND_TABLE(DT_ZYRTeam)

IMPLEMENT_SERVER_CLASS_RECORD(CTeam, DT_Team)
IMPLEMENT_SERVER_CLASS_RECORD(CZYRTeam, DT_ZYRTeam)

CServerClassRecord *CTeam::GetNetworkClass()
{
	return &g_CTeam_ServerClass;
}

CServerClassRecord *CZYRTeam::GetNetworkClass()
{
	return &g_CZYRTeam_ServerClass;
}

void CTeam::AddScore(int amount)
{
	SetScore(m_iScore + amount);
}

void CTeam::SetScore(int score)
{
	// An unchanged score returns early, so it causes no network update.
	if (m_iScore == score)
		return;
	m_iScore = score;
	MarkEdictChanged();
}

CTeam::CTeam() : m_iScore(0), m_iLastSpawn(0)
{
	m_szTeamname[0] = '\0';
}

CTeam::~CTeam()
{
	g_Teams.FindAndRemove(this);
}

int CTeam::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

void CTeam::Init(const char *name, int number)
{
	ResetSpawnCursor();
	// The hook runs before the score, name and number are stored, so whatever it sets in those
	// fields is overwritten below.
	InitHook();
	m_iScore = 0;
	V_CopyString(m_szTeamname, name ? name : "", sizeof(m_szTeamname));
	StoreTeamNumber(number);
	NetworkProp()->SetUpdateInterval(kTeamUpdateInterval);
}

void CTeam::AddSpawnPoint(CTeamSpawnPointBase *spawnPoint)
{
	m_SpawnPoints.AddToTail(spawnPoint);
}

void CTeam::RemoveSpawnPoint(CTeamSpawnPointBase *spawnPoint)
{
	m_SpawnPoints.FindAndRemove(spawnPoint);
}

CTeamSpawnPointBase *CTeam::SpawnPlayer(CBasePlayer *player)
{
	return ChooseTeamSpawnPoint(m_SpawnPoints, m_iLastSpawn, player);
}

// The walk starts 1 to 3 points past the cursor and asks each point in
// turn, wrapping to the first past the end. Coming back to the start gives
// none; after the fourth wrap the point reached is taken without asking
// (a start past the end, possible with very few points, wraps at once).
int WalkSpawnList(int count, int cursor, const std::function<bool(int)> &accepts)
{
	if (count == 0)
		return -1;

	// With 5 points, cursor 4 and a roll of 2, the start is 6 - 5 = 1; the walk asks 1, 2, 3, 4, 0
	// and gives -1 if all refuse.
	int start = cursor + (random_stream ? random_stream->RandomInt(1, 3) : 1);
	if (start >= count)
		start -= count;

	int index = start;
	int wraps = 0;
	for (;;)
	{
		if (index >= count || index < 0)
		{
			index = 0;
			++wraps;
		}
		// The wrap count is tested first, so the point taken after the fourth wrap is never asked.
		// With 1 point, cursor 0 and a roll of 3, the start is 2: point 0 is asked after each of
		// three wraps and taken on the fourth.
		if (wraps >= kSpawnWrapsBeforeTaking || accepts(index))
			return index;
		++index;
		// This compares before the index wraps, so a walk that started at 0 never matches here; it
		// ends through the wrap limit instead, with point 0.
		if (index == start)
			return -1;
	}
}

CTeamSpawnPointBase *ChooseTeamSpawnPoint(const CUtlVector<CTeamSpawnPointBase *> &points, int &cursor,
	CBasePlayer *player)
{
	const int index =
		WalkSpawnList(points.Count(), cursor, [&](int candidate) { return points[candidate]->AcceptsPlayer(player); });
	if (index == -1)
		return nullptr;
	CTeamSpawnPointBase *chosen = points[index];
	chosen->m_OnPlayerSpawn.FireWithoutValue(player, chosen);
	// The cursor is the team's own m_iLastSpawn, passed by reference, so the next spawn starts
	// beyond this point. When no point is found it keeps its old value.
	cursor = index;
	return chosen;
}

void CTeam::AddPlayer(CBasePlayer *player)
{
	// The list is not searched first, so add a player only once; a second entry would be sent to
	// the clients as another member.
	m_Players.AddToTail(player);
	MarkEdictChanged();
}

void CTeam::RemovePlayer(CBasePlayer *player)
{
	if (m_Players.FindAndRemove(player))
		MarkEdictChanged();
}

CBasePlayer *CTeam::PlayerAt(int index) const
{
	return index >= 0 && index < m_Players.Count() ? m_Players[index] : nullptr;
}

void CZYRTeam::Init(const char *name, int number)
{
	BaseClass::Init(name, number);
	// Must follow the base Init, which sets the interval to 0.5 seconds and would otherwise
	// overwrite this one.
	NetworkProp()->SetUpdateInterval(kZYRTeamUpdateInterval);
}

BEGIN_DATADESC(CTeamSpawnPointBase)
	DEFINE_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
	DEFINE_OUTPUT(m_OnPlayerSpawn, "OnPlayerSpawn"),
END_DATADESC()

BEGIN_DATADESC(CTeamVehicleSpawnPoint)
	DEFINE_OUTPUT(m_OnVehicleSpawn, "OnVehicleSpawn"),
END_DATADESC()

bool CTeamSpawnPoint::ActivateForTeam(const char *classname)
{
	const int team = TeamNumber();
	if (team >= kFirstSpawnTeam && team <= kLastSpawnTeam)
		return true;
	Warning("%s with invalid team number: %d\n", classname, team);
	// A point with a bad number, such as 0 or 33, removes itself, and the false answer keeps the
	// caller from listing it with a team.
	RemoveMe();
	return false;
}

void CTeamSpawnPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!ActivateForTeam("info_player_teamspawn"))
		return;
	// A number in range may still have no team; the point then stays in the level but on no team's
	// list.
	if (CTeam *team = TeamByIndex(TeamNumber()))
		team->AddSpawnPoint(this);
}

void CTeamSpawnPoint::PrepareForRemoval()
{
	// Every team is asked rather than only the one numbered here, so the pointer goes even if the
	// point's team number has changed since it was listed.
	for (CTeam *team : g_Teams)
		team->RemoveSpawnPoint(this);
	BaseClass::PrepareForRemoval();
}

bool CTeamSpawnPoint::AcceptsPlayer(CBasePlayer *player)
{
	return !AnotherPlayerWithin(CurrentAbsOrigin(), kTeamSpawnClearance, player);
}

void CTeamVehicleSpawnPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	const int team = TeamNumber();
	// Unlike the player spawn point, a vehicle point with a bad number only warns and stays in the
	// level.
	if (team < kFirstSpawnTeam || team > kLastSpawnTeam)
		Warning("info_vehicle_groundspawn with invalid team number: %d\n", team);
}

void CZYRSpawnPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// These points go to the game rules instead of a team's own list; without rules the point is
	// simply not registered.
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->RegisterTeamSpawnPoint(this);
}

void CZYRSpawnPoint::PrepareForRemoval()
{
	if (CZYRGameRules *rules = ZYRGameRules())
		rules->UnregisterTeamSpawnPoint(this);
	BaseClass::PrepareForRemoval();
}

bool CZYRSpawnPoint::AcceptsPlayer(CBasePlayer *player)
{
	// Only the value 1 closes the point. The flag is tested first, which spares a disabled point
	// the sphere search.
	return m_iDisabled != 1 && !AnotherPlayerWithin(CurrentAbsOrigin(), kZYRSpawnClearance, player);
}

CTeam *TeamByIndex(int index)
{
	// Any index outside the list, negative ones included, gives null, so callers must test the
	// result.
	return index >= 0 && index < g_Teams.Count() ? g_Teams[index] : nullptr;
}

int TeamCount()
{
	return g_Teams.Count();
}
