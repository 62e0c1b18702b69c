#include "server/game/team.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

CUtlVector<CTeam *> g_Teams;

REGISTER_ENTITY_FACTORY(team_manager, CTeam);
REGISTER_ENTITY_FACTORY(zyr_team_manager, CZYRTeam);
REGISTER_ENTITY_FACTORY(info_player_teamspawn, CTeamSpawnPoint);
REGISTER_ENTITY_FACTORY(info_vehicle_groundspawn, CTeamVehicleSpawnPoint);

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

// The walk starts 1 to 3 points past the cursor and asks each point in
// turn, wrapping to the first past the end. Coming back to the start gives
// none; after the fourth wrap the point reached is taken without asking
// (a start past the end, possible with very few points, wraps at once).
CTeamSpawnPointBase *CTeam::SpawnPlayer(CBasePlayer *player)
{
	const int count = m_SpawnPoints.Count();
	if (count == 0)
		return nullptr;

	int start = m_iLastSpawn + (random_stream ? random_stream->RandomInt(1, 3) : 1);
	if (start >= count)
		start -= count;

	CTeamSpawnPointBase *chosen = nullptr;
	int index = start;
	int wraps = 0;
	for (;;)
	{
		if (index >= count || index < 0)
		{
			index = 0;
			++wraps;
		}
		if (wraps >= kSpawnWrapsBeforeTaking || m_SpawnPoints[index]->AcceptsPlayer(player))
		{
			chosen = m_SpawnPoints[index];
			break;
		}
		++index;
		if (index == start)
			return nullptr;
	}

	chosen->m_OnPlayerSpawn.FireWithoutValue(player, chosen);
	m_iLastSpawn = index;
	return chosen;
}

void CTeam::AddPlayer(CBasePlayer *player)
{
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
	RemoveMe();
	return false;
}

void CTeamSpawnPoint::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!ActivateForTeam("info_player_teamspawn"))
		return;
	if (CTeam *team = TeamByIndex(TeamNumber()))
		team->AddSpawnPoint(this);
}

void CTeamSpawnPoint::PrepareForRemoval()
{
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
	if (team < kFirstSpawnTeam || team > kLastSpawnTeam)
		Warning("info_vehicle_groundspawn with invalid team number: %d\n", team);
}

CTeam *TeamByIndex(int index)
{
	return index >= 0 && index < g_Teams.Count() ? g_Teams[index] : nullptr;
}

int TeamCount()
{
	return g_Teams.Count();
}
