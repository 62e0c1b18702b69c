// The game's rules: what a kill scores and how team kills are punished, the
// death notice, team relations and chat tags, fall damage, the collision
// groups kept apart, the explosion damage and the friendly-fire settings.
#include <cstdio>

#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "engine/igameevents.h"
#include "game_shared/game/zyrteams.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/traces.h"
#include "server/game/zyrgamerules.h"
#include "server/game/zyrplayer.h"
#include "server/player/basecombatweapon.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

ConVar zyr_ff_scale("zyr_ff_scale", "0.25", 0, "Friendly fire scale.", true, 0.25f, true, 1.0f);
ConVar zyr_ff_feedback("zyr_ff_feedback", "0.25", 0, "Friendly fire feedback.", true, 0.0f, true, 4.0f);

namespace
{
// Seconds into a running round within which a team kill kicks at once, and
// the team kills a player may have before the next one kicks him.
constexpr float kTeamKillGraceSeconds = 30.0f;
constexpr int kTeamKillLimit = 4;
// Fall speed that does no harm, and the damage per unit of speed over it.
constexpr float kSafeFallSpeed = 580.0f;
constexpr float kFallDamagePerSpeed = 25.0f / 444.0f;
// Death notice: its director priority and the icons of a head shot, a blast
// and any other death.
constexpr int kDeathPriority = 7;
constexpr int kIconHeadShot = 2;
constexpr int kIconBlast = 4;
constexpr int kIconPlain = 1;
// The collision groups that never collide with one another.
constexpr int kApartGroups[] = {5, 8, 11};
// Explosion damage: the blast push.
constexpr float kExplosionForceScale = 1.5f;

// Removes the player from the server after this frame. The kick names the
// player by user id: a player name is the client's own text, and in a
// console line its quotes, ';' or line breaks would run commands of the
// client's choosing.
void KickPlayer(CBasePlayer *player)
{
	if (!engine || !player)
		return;
	char command[32];
	snprintf(command, sizeof(command), "kickid %d\n", player->UserId());
	engine->ServerCommand(command);
}

bool IsApartGroup(int group)
{
	for (int apart : kApartGroups)
	{
		if (group == apart)
			return true;
	}
	return false;
}

// The name a death notice shows for what killed: a weapon's, a character's
// or a brush's classname without its kind prefix.
const char *ShortWeaponName(const char *name)
{
	if (!name)
		return "";
	for (const char *prefix : {"weapon_", "npc_", "func_"})
	{
		const size_t length = strlen(prefix);
		if (!strncmp(name, prefix, length))
			return name + length;
	}
	return name;
}
} // namespace

float ZyrFriendlyFireScale()
{
	return zyr_ff_scale.GetFloat();
}

float ZyrFriendlyFireFeedback()
{
	return zyr_ff_feedback.GetFloat();
}

int CZYRGameRules::PointsForKill(CBasePlayer *attacker, CBasePlayer *victim)
{
	if (!victim)
		return 0;
	if (!attacker)
		return 1;
	if (attacker->TeamNumber() == TEAM_SPECTATOR)
		KickPlayer(attacker);
	if (attacker == victim || RelationBetweenPlayers(attacker, victim) != 1)
		return 1;

	// A team kill within the first 30 seconds of a round kicks at once. The
	// round start time is 0 until the first round starts, so the wait before
	// it (a negative span) counts as early too; the wait after a round has a
	// span past 30 seconds.
	if (m_flRoundStartTime - m_fRoundTimeLeft <= kTeamKillGraceSeconds)
		KickPlayer(attacker);
	if (CZYRPlayer *player = ToZYRPlayer(attacker))
	{
		++player->m_iTeamKills;
		if (player->m_iTeamKills > kTeamKillLimit)
			KickPlayer(attacker);
	}
	return -1;
}

void CZYRGameRules::AnnounceDeath(CBasePlayer *victim, const CTakeDamageInfo &info)
{
	if (!gameeventmanager || !victim)
		return;
	CBaseEntity *inflictor = info.InflictorEntity();
	CBasePlayer *killer = FindKiller(info.AttackerEntity(), inflictor);

	int attackerId = killer ? killer->UserId() : 0;
	const char *weapon = "world";
	if (info.GetCustomKillType())
	{
		weapon = CustomDamageName(info);
	}
	else if (killer && inflictor)
	{
		if (inflictor != killer)
			weapon = inflictor->GetClassname();
		else if (CBaseCombatWeapon *active = killer->ActiveWeapon())
			weapon = active->GetClassname();
	}
	else if (!killer && inflictor)
	{
		attackerId = 0;
		weapon = inflictor->GetClassname();
	}

	int icon = kIconPlain;
	if (info.m_bHeadHit)
		icon = kIconHeadShot;
	else if (info.GetDamageType() & DMG_BLAST)
		icon = kIconBlast;

	if (IGameEvent *event = gameeventmanager->CreateEvent("player_death"))
	{
		event->SetInt("userid", victim->UserId());
		event->SetInt("attacker", attackerId);
		event->SetString("weapon", ShortWeaponName(weapon));
		event->SetInt("icon", icon);
		event->SetInt("priority", kDeathPriority);
		gameeventmanager->FireEvent(event);
	}
}

int CZYRGameRules::RelationBetweenPlayers(CBaseEntity *player, CBaseEntity *other)
{
	if (!IsTeamGame())
		return 0;
	return BaseClass::RelationBetweenPlayers(player, other);
}

const char *CZYRGameRules::ChatPrefix(bool teamOnly, CBasePlayer *speaker)
{
	switch (speaker ? speaker->TeamNumber() : TEAM_UNASSIGNED)
	{
	case TEAM_SPECTATOR:
		return "[Spectator]";
	case TEAM_VODADI:
		return "[Vodadi]";
	case TEAM_DIZ:
		return "[DIZ]";
	default:
		return "[G33K]";
	}
}

void CZYRGameRules::EquipSpawnedPlayer(CBasePlayer *player)
{
	if (player)
		player->PutOnSuit();
}

float CZYRGameRules::FallDamageAmount(CBasePlayer *player)
{
	player->StoreNetworked(player->m_Local.m_flFallVelocity, player->m_Local.m_flFallVelocity - kSafeFallSpeed);
	return player->m_Local.m_flFallVelocity * kFallDamagePerSpeed;
}

bool CZYRGameRules::CollisionGroupsCollide(int groupA, int groupB)
{
	if (groupA != groupB && IsApartGroup(groupA) && IsApartGroup(groupB))
		return false;
	return BaseClass::CollisionGroupsCollide(groupA, groupB);
}

void CZYRGameRules::ApplyExplosionDamage(const CTakeDamageInfo &info, const Vector &sourceIn, float radius,
	int classToIgnore)
{
	const float falloff = radius != 0.0f ? info.GetDamage() / radius : 1.0f;
	const bool sourceInWater = IsBlastSourceInWater(sourceIn);
	const Vector source = sourceIn + Vector(0.0f, 0.0f, 1.0f);
	CBaseEntity *inflictor = info.InflictorEntity();

	for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, source, radius); entity;
		 entity = gEntList.FindEntityInSphere(entity, source, radius))
	{
		if (RadiusDamageSkipsEntity(entity, classToIgnore, sourceInWater))
			continue;

		CTraceResult trace;
		UTIL_TraceLineIgnore(source, entity->GetAimPointBody(source, false), MASK_SOLID_BRUSHONLY, inflictor,
			COLLISION_GROUP_NONE, &trace);
		if (trace.m_bStartSolid)
		{
			trace.m_vecEnd = source;
			trace.m_flFraction = 0.0f;
		}
		if (trace.m_flFraction != 1.0f && trace.m_pEnt != entity)
			continue;

		const Vector spot = trace.m_vecEnd;
		const float damage = info.GetDamage() - (spot - source).Length() * falloff;
		if (damage <= 0.0f)
			continue;

		CTakeDamageInfo hit = info;
		hit.SetDamage(damage);
		Vector direction = spot - source;
		VectorNormalize(direction);
		const Vector zero(0.0f, 0.0f, 0.0f);
		if (hit.GetDamageForce() == zero || hit.GetDamagePosition() == zero)
		{
			ComputeBlastDamageForce(&hit, direction, source, kExplosionForceScale);
		}
		else
		{
			hit.SetDamageForce(direction * (hit.GetDamageForce().Length() * falloff));
			hit.SetDamagePosition(source);
		}
		entity->TakeDamage(hit);
		TraceDamageToTriggers(hit, source, spot, direction);
	}
}
