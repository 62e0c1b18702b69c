// The game's rules and the objectives: the registered ghost spawn points and
// control points, the ghost's placement at round start, the ghost ping, the
// capture of "CTG" and the escape of "VIP", and "sv_listcontrolpoints".
#include <algorithm>

#include "engine/edict.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/sound/soundvocabulary.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/game/team.h"
#include "server/game/zyrgamerules.h"
#include "game_shared/player/zyrghost.h"
#include "server/game/zyrobjectives.h"
#include "server/game/zyrplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
// The ghost starts this far above its spawn point.
const float kGhostSpawnHeight = 32.0f;
// The ping: enemies within this distance, at most every 1 to 10 s.
const float kGhostPingRange = 1800.0f;
const float kGhostPingMaxInterval = 10.0f;
const float kGhostPingMinInterval = 1.0f;
const float kGhostPingVolume = 0.75f;
const int kGhostPingSoundLevel = 75;
const int kGhostPingPitch = 100;
// What the nearest enemy distance is forgotten to after a check.
const float kNoGhostEnemy = 3600.0f;
const float kObjectiveBetweenRoundsSeconds = 15.0f;

// Without the globals the count is 0, and the slot loops from 1 run no pass at all.
int ObjectiveMaxClients()
{
	return gpGlobals ? gpGlobals->m_nMaxClients : 0;
}

// Takes out the first match and keeps the cursor on the entry it pointed to. With the cursor at 3,
// removing index 1 shifts that entry down to 2, so the cursor drops to 2 as well. Removing the
// cursor's own entry or a later one leaves the cursor alone.
template <class T> void RemoveFromList(CUtlVector<T *> &list, int &cursor, T *point)
{
	const int index = list.Find(point);
	if (index == -1)
		return;
	list.Remove(index);
	if (cursor > index)
		--cursor;
}
} // namespace

// ----------------------------------------------------------------------
// Registration.

void CZYRGameRules::RegisterGhostSpawnPoint(CZyrGhostSpawnPoint *spawnPoint)
{
	// Null is ignored but duplicates are not looked for: a point filed twice would need two
	// removals, since each removal takes one entry.
	if (spawnPoint)
		m_GhostSpawns.AddToTail(spawnPoint);
}

void CZYRGameRules::UnregisterGhostSpawnPoint(CZyrGhostSpawnPoint *spawnPoint)
{
	RemoveFromList(m_GhostSpawns, m_iNextGhostSpawn, spawnPoint);
}

void CZYRGameRules::RegisterControlPoint(CZyrControlPoint *controlPoint)
{
	if (controlPoint)
		m_ControlPoints.AddToTail(controlPoint);
}

void CZYRGameRules::UnregisterControlPoint(CZyrControlPoint *controlPoint)
{
	// No cursor walks this list, so a plain removal is enough here.
	m_ControlPoints.FindAndRemove(controlPoint);
}

// ----------------------------------------------------------------------
// The ghost.

CZyrGhostSpawnPoint *CZYRGameRules::PickGhostSpawnPoint()
{
	// The walk gets the list only as a count and a test per index, and answers -1 when no point
	// can take the ghost. The cursor then keeps its old value.
	const int index = WalkSpawnList(m_GhostSpawns.Count(), m_iNextGhostSpawn,
		[this](int candidate) { return m_GhostSpawns[candidate]->CanSpawnGhost(); });
	if (index == -1)
		return nullptr;
	m_iNextGhostSpawn = index;
	return m_GhostSpawns[index];
}

void CZYRGameRules::AssignRetrievalPointTeams()
{
	// The owner is stored on the point, not worked out at capture time, so this has to run again
	// whenever the attacking team changes. Any key other than 0 counts as the defenders'.
	for (CZyrGhostRetrievalPoint *point : g_GhostRetrievalPoints)
		point->SetOwningTeamNumber(point->m_iTeamKey ? DefendingTeam() : m_iAttackingTeam);
}

void CZYRGameRules::PlaceGhost()
{
	CZyrGhostSpawnPoint *spawnPoint = PickGhostSpawnPoint();
	if (!spawnPoint)
	{
		Msg("Game type is CTG yet there are no valid ghost spawn points!\n");
		return;
	}
	const Vector place = spawnPoint->CurrentAbsOrigin() + Vector(0.0f, 0.0f, kGhostSpawnHeight);

	CWeaponGhost *ghost = g_Ghosts.Count() ? g_Ghosts[0] : nullptr;
	// Only the first ghost is considered for reuse. While someone carries it, it stays with him
	// and a new one is made below.
	if (ghost && !ghost->OwnerCharacter())
	{
		ghost->SetAbsoluteOrigin(place);
		ghost->InitFallToGround();
		return;
	}

	CBaseEntity *created = CreateEntityByName("weapon_ghost");
	if (!created)
	{
		Msg("weapon_ghost spawn failed in StartNewRound()!\n");
		return;
	}
	created->SetAbsoluteOrigin(place);
	// Position and flags are set before the spawn call so that the entity's own spawn code already
	// finds them.
	created->OrSpawnFlags(SF_WEAPON_NO_RESPAWN);
	RunEntitySpawn(created);
	if (CWeaponGhost *newGhost = ToGhost(created))
		newGhost->InitFallToGround();
}

void CZYRGameRules::GhostPing()
{
	// The distance is taken and reset before any early return, so a report serves one check only,
	// even one that falls inside the waiting time.
	const float distance = m_flNearestGhostEnemy;
	m_flNearestGhostEnemy = kNoGhostEnemy;
	if (distance > kGhostPingRange || g_Ghosts.Count() == 0)
		return;
	// At 900 units the interval is 5 seconds and the volume below (1 - 0.5) * 0.75 = 0.375. From
	// 180 units inwards the interval stays at 1 second and the volume at 0.675.
	const float interval = std::max(kGhostPingMinInterval, distance / kGhostPingRange * kGhostPingMaxInterval);
	const float now = gpGlobals->m_flCurTime;
	// The wait is measured with the current distance, not the one at the last ping: an enemy
	// closing from 900 to 360 units cuts a running wait from 5 seconds to 2.
	if (m_flLastGhostPing + interval >= now)
		return;
	m_flLastGhostPing = now;
	CWeaponGhost *ghost = g_Ghosts[0];
	// The ping grows louder as the enemy comes closer: the volume must
	// replace the sound script's own, which only the volume flag does.
	UTIL_EmitAmbientSound(ghost->EntityIndex(), ghost->CurrentAbsOrigin(), "ZyrPlayer.GhostPing",
		(1.0f - interval * 0.1f) * kGhostPingVolume, kGhostPingSoundLevel, SND_CHANGE_VOL, kGhostPingPitch);
}

bool CZYRGameRules::CheckGhostCapture()
{
	CWeaponGhost *ghost = g_Ghosts.Count() ? g_Ghosts[0] : nullptr;
	// Having no ghost gives -1, which the test below rejects together with the teams that do not
	// play.
	const int team = ghost ? ghost->GetCarrierTeam() : -1;
	if (team <= TEAM_SPECTATOR)
		return false;
	const Vector &place = ghost->CurrentAbsOrigin();
	for (CZyrGhostRetrievalPoint *point : g_GhostRetrievalPoints)
	{
		if (point->m_OwningTeamNumber != team || !point->Contains(place))
			continue;
		SetGameState(ZYR_GAMESTATE_OVER);
		AwardWin(team);
		SetRoundTimeLeft(kObjectiveBetweenRoundsSeconds);
		// The owner is used untested, which relies on a playing carrier team meaning that the
		// ghost has an owner.
		SetMVP(ghost->OwnerCharacter()->EntityIndex());
		for (int slot = 1; slot <= ObjectiveMaxClients(); ++slot)
		{
			CZYRPlayer *player = ToZYRPlayer(UTIL_PlayerAtIndex(slot));
			if (!player || player->TeamNumber() != team)
				continue;
			// Team members with a life left are promoted; those without one get a single frag
			// instead.
			if (player->m_iLives != 0)
				player->PromoteRank();
			else
				player->AddFrags(1);
		}
		// Leaving at the first matching point keeps overlapping points from awarding the same win
		// twice.
		return true;
	}
	return false;
}

bool CZYRGameRules::CheckVIPEscape()
{
	for (int slot = 1; slot <= ObjectiveMaxClients(); ++slot)
	{
		CZYRPlayer *player = ToZYRPlayer(UTIL_PlayerAtIndex(slot));
		// A life state of 0 means alive, so a dead VIP lying in an escape point wins nothing.
		if (!player || player->m_lifeState != 0 || !player->m_bIsVIP)
			continue;
		const Vector &place = player->CurrentAbsOrigin();
		for (CZyrEscapePoint *point : g_EscapePoints)
		{
			if (!point->Contains(place))
				continue;
			SetGameState(ZYR_GAMESTATE_OVER);
			SetRoundTimeLeft(kObjectiveBetweenRoundsSeconds);
			AwardWin(DefendingTeam());
			// Only the VIP receives frags here, unlike a capture, which rewards the carrier's
			// whole team.
			player->AddFrags(3);
			SetMVP(player->EntityIndex());
			return true;
		}
	}
	return false;
}

// ----------------------------------------------------------------------
// "sv_listcontrolpoints".

static void ListControlPoints()
{
	CZYRGameRules *rules = ZYRGameRules();
	DevMsg("Server list of control points:\n");
	if (!rules)
		return;
	const CUtlVector<CZyrControlPoint *> &points = rules->ControlPoints();
	for (int i = 0; i < points.Count(); ++i)
	{
		const Vector &origin = points[i]->CurrentAbsOrigin();
		// The number is the current list position, so it can change once a point leaves. An
		// unnamed point prints an empty name, because a null must not reach the %s.
		DevMsg("CP %i %s %f/%f/%f \n", i, points[i]->m_Name ? points[i]->m_Name : "", origin.x, origin.y, origin.z);
	}
}
static ConCommand sv_listcontrolpoints("sv_listcontrolpoints", ListControlPoints, "List control points.", FCVAR_CHEAT);
