/*
 * Team scoring for the multiplayer rules, built on one file-wide list of team names and frag
 * totals. RecountTeams throws the list away and refills it from the fixed names and the connected
 * players, and a kill triggers this once the base rules have handled it. Think, the name lookups
 * and the free functions read the totals of the last recount, so frags gained in between don't
 * show yet. Damage, aim assist and kill points ask AreTeammates, while RelationBetweenPlayers
 * compares team name text.
 */
#include "server/game/teamplayrules.h"

#include <cstring>

#include "engine/iengineserver.h"
#include "engine/igameevents.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

REGISTER_GAMERULES_CLASS(CTeamplayRules);

ConVar mp_friendlyfire("mp_friendlyfire", "0", FCVAR_NOTIFY | FCVAR_REPLICATED);

extern ConVar mp_fraglimit;

namespace
{
struct TeamListEntry
{
	char m_szName[MAX_TEAMNAME_LENGTH];
	int m_iFrags;
};
TeamListEntry g_TeamList[MAX_TEAMS];
int g_nTeamCount = 0;

constexpr int kTeamDeathPriority = 7;

// Linear search over the live entries. Case is ignored, so "Red" and "red" share one entry and one
// frag total.
int FindTeam(const char *name)
{
	for (int i = 0; i < g_nTeamCount; ++i)
	{
		if (!V_CompareNoCase(g_TeamList[i].m_szName, name))
			return i;
	}
	return -1;
}

// Appends a name (cut to the entry's length); -1 when the list is full.
int AppendTeam(const char *name)
{
	// The count doubles as the index of the next free entry, so this test must come before the
	// write: at 32 teams, index 32 would lie past the array.
	if (g_nTeamCount >= MAX_TEAMS)
		return -1;
	V_CopyString(g_TeamList[g_nTeamCount].m_szName, name, sizeof(g_TeamList[g_nTeamCount].m_szName));
	g_TeamList[g_nTeamCount].m_iFrags = 0;
	// Returns the new entry's index, which is the count before it grows.
	return g_nTeamCount++;
}
} // namespace

int TeamplayTeamCount()
{
	return g_nTeamCount;
}

const char *TeamplayTeamName(int index)
{
	// The bound is the live count and not the array size, because a reset leaves old names behind
	// in the array.
	return index >= 0 && index < g_nTeamCount ? g_TeamList[index].m_szName : "";
}

int TeamplayTeamFrags(int index)
{
	return index >= 0 && index < g_nTeamCount ? g_TeamList[index].m_iFrags : 0;
}

CTeamplayRules::CTeamplayRules()
{
	// The list outlives the rules object, so new rules must drop the teams of the previous ones.
	// Zeroing the count is enough, as readers stop there.
	g_nTeamCount = 0;
}

void CTeamplayRules::PrecacheAssets()
{
	for (int i = 0; i < TeamCount(); ++i)
	{
		if (CTeam *team = TeamByIndex(i))
			team->PrecacheAssets();
	}
}

void CTeamplayRules::Think()
{
	CMultiplayRules::Think();
	if (IsGameOver())
	{
		CMultiplayRules::Think();
		return;
	}
	if (TimeLimitReached())
	{
		ChangeToNextLevel();
		return;
	}
	const int fragLimit = mp_fraglimit.GetInt();
	// Zero means no frag limit. Without this exit, a team with 0 frags would meet the limit at
	// once and end the level.
	if (fragLimit == 0)
		return;
	for (int i = 0; i < g_nTeamCount; ++i)
	{
		if (g_TeamList[i].m_iFrags >= fragLimit)
		{
			// Returns at the first team over the limit, so that one think asks for the level
			// change once.
			ChangeToNextLevel();
			return;
		}
	}
}

void CTeamplayRules::OnClientDisconnect(ServerEdict *edict)
{
	// A null edict stands for entity 0, the world, which is not a player and so skips the
	// connection state below.
	if (!edict && engine)
		edict = engine->PEntityOfEntIndex(0);
	if (CBaseEntity *entity = EntityFromEdict(edict))
	{
		// Set before ChangeTeam, so that code run by the team change can tell that the player is
		// leaving.
		if (CBasePlayer *player = ToBasePlayer(entity))
			player->SetConnectionState(PlayerDisconnecting);
		if (entity->TeamEntity())
			entity->ChangeTeam(TEAM_UNASSIGNED);
	}
	CMultiplayRules::OnClientDisconnect(edict);
}

bool CTeamplayRules::CanPlayerBeHurtBy(CBasePlayer *player, CBaseEntity *attacker)
{
	// All four conditions must hold to refuse the damage. With friendly fire at 0, a team-mate's
	// shot is refused, but a player's own grenade, an enemy or a null attacker passes.
	if (attacker && AreTeammates(player, attacker) && mp_friendlyfire.GetInt() == 0 && attacker != player)
		return false;
	return true;
}

bool CTeamplayRules::AllowsAimAssistAt(CBasePlayer *player, CBaseEntity *target)
{
	if (!target && engine)
		target = EntityFromEdict(engine->PEntityOfEntIndex(0));
	return !(target && target->IsPlayerClass() && AreTeammates(player, target));
}

bool CTeamplayRules::HandleClientCommand(const char *command, CBaseEntity *entity)
{
	if (CMultiplayRules::HandleClientCommand(command, entity))
		return true;
	return command && !V_CompareNoCase(command, "menuselect");
}

void CTeamplayRules::OnClientSettingsChanged(CBasePlayer *player)
{
	char newName[MAX_PLAYER_NAME_LENGTH];
	if (!ReadNameChange(player, newName, sizeof(newName)))
		return;
	// Fired before the rename, while the player still carries the old name.
	FirePlayerChangeName(player, newName);
	player->SetPlayerName(newName);
}

int CTeamplayRules::PointsForKill(CBasePlayer *attacker, CBasePlayer *victim)
{
	if (!victim)
		return 0;
	// The attacker != victim test keeps a suicide out of the team-kill case: it yields 1 here, as
	// does a kill without an attacker.
	if (attacker && attacker != victim && AreTeammates(attacker, victim))
		return -1;
	return 1;
}

void CTeamplayRules::OnPlayerKilled(CBasePlayer *victim, const CTakeDamageInfo &info)
{
	CMultiplayRules::OnPlayerKilled(victim, info);
	// Must follow the base call, so that the totals include any frags it hands out for this kill.
	RecountTeams();
}

void CTeamplayRules::AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info)
{
	CBasePlayer *attacker = ToBasePlayer(info.AttackerEntity());
	// Suicides, deaths without a player attacker and enemy kills take the base notice; what
	// remains below is a kill by a team-mate.
	if (!attacker || attacker == victim || !AreTeammates(victim, attacker))
	{
		CMultiplayRules::AnnounceDeath(victim, info);
		return;
	}
	if (!gameeventmanager)
		return;
	if (IGameEvent *event = gameeventmanager->CreateEvent("player_death"))
	{
		event->SetInt("killer", attacker->UserId());
		event->SetInt("victim", victim->UserId());
		event->SetInt("priority", kTeamDeathPriority);
		// FireEvent takes over the event, so it must not be touched afterwards.
		gameeventmanager->FireEvent(event);
	}
}

const char *CTeamplayRules::PlayerTeamName(CBaseEntity *player)
{
	if (!player || !player->GetEdict())
		return "";
	return player->TeamNameText();
}

int CTeamplayRules::RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other)
{
	if (!player || !other || !other->IsPlayerClass())
		return 0;
	const char *mine = PlayerTeamName(player);
	const char *theirs = PlayerTeamName(other);
	// Two players without a team both have an empty name, which would compare equal and make them
	// team-mates.
	if (!mine[0] || !theirs[0])
		return 0;
	return V_CompareNoCase(mine, theirs) == 0 ? 1 : 0;
}

int CTeamplayRules::TeamIndexByName(const char *name)
{
	if (!name || !name[0])
		return -1;
	return FindTeam(name);
}

const char *CTeamplayRules::TeamNameByIndex(int index)
{
	return TeamplayTeamName(index);
}

bool CTeamplayRules::IsValidTeamName(const char *name)
{
	return !m_bTeamLimit || TeamIndexByName(name) != -1;
}

const char *CTeamplayRules::DefaultTeamForPlayer(CBasePlayer *player)
{
	if (!player || !player->IsConnectedClient() || !engine)
		return "default";
	// The client's own text: kept to a team name's length.
	V_CopyString(m_szDefaultTeam, engine->GetClientConVarValue(player->EntityIndex(), "cl_team"),
		sizeof(m_szDefaultTeam));
	// The result points into this object's buffer, so the next call for a client overwrites it.
	// Copy it to keep it.
	return m_szDefaultTeam;
}

void CTeamplayRules::RecountTeams()
{
	g_nTeamCount = 0;
	// The fixed list: names separated by ';'.
	char list[sizeof(m_szTeamList)];
	// Splitting writes terminators into the text, so it works on a copy and m_szTeamList stays
	// whole for the next recount.
	V_CopyString(list, m_szTeamList, sizeof(list));
	for (char *name = list; name && *name;)
	{
		// Cuts one name off per pass. "red;blue;red" gives red and blue: the second red is already
		// found and skipped. The last name has no ';' after it, so next is null and the loop ends.
		char *next = strchr(name, ';');
		if (next)
			*next++ = '\0';
		if (name[0] && FindTeam(name) < 0)
			AppendTeam(name);
		name = next;
	}
	// One name alone makes no team game, so a list of "red" is dropped as if empty. The limit goes
	// off with it, and the teams then come from the players.
	if (g_nTeamCount < 2)
	{
		g_nTeamCount = 0;
		m_bTeamLimit = false;
	}
	for (TeamListEntry &entry : g_TeamList)
		entry.m_iFrags = 0;

	// Player indices start at 1, since entity 0 is the world.
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (!player)
			continue;
		const char *teamName = PlayerTeamName(player);
		int index = FindTeam(teamName);
		// Without the limit, an unknown team name gets its own entry. With the limit on, or with
		// the list full, the index stays -1 and the player's frags count for no team.
		if (index < 0 && !m_bTeamLimit)
			index = AppendTeam(teamName);
		if (index >= 0)
			g_TeamList[index].m_iFrags += player->FragCount();
	}
}
