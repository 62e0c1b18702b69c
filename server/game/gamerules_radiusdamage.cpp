// Radius damage: every entity within the radius that the blast can see takes
// the damage less the distance times the fall-off. Blockers between the
// blast and the entity shield it: the world and doors stop it (unless the
// rules go round them), other objects take a share by their mass.
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/traces.h"
#include "server/effects/soundent.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

ConVar old_radiusdamage("old_radiusdamage", "0.0", FCVAR_REPLICATED);

namespace
{
// What the line from the blast to the entity is traced against: solid,
// windows, moveable, monsters, debris.
constexpr unsigned int kRadiusDamageMask = CONTENTS_SOLID | CONTENTS_WINDOW | CONTENTS_MOVEABLE | CONTENTS_MONSTER | CONTENTS_DEBRIS;
// Water levels: dry, and fully under.
constexpr int kWaterLevelDry = 0;
constexpr int kWaterLevelUnder = 3;
// The blocker's mass that stops the whole blast.
constexpr float kBlockingMassScale = 1.0f / 350.0f;
// A blocker without a physics object takes this share.
constexpr float kUnknownBlockerShare = 0.25f;
// The AI sound a blast makes (a combat sound from an explosion), its least
// volume and how long it lasts.
constexpr int kBlastSoundType = SOUND_COMBAT | SOUND_CONTEXT_EXPLOSION;
constexpr int kMinBlastVolume = 128;
constexpr float kBlastSoundDuration = 0.25f;
// How far the robust test steps round a world blocker.
constexpr float kRobustStep = 16.0f;

bool IsDoorBlocker(CBaseEntity *entity)
{
	if (!entity || entity->m_MoveType != MOVETYPE_PUSH)
		return false;
	const char *classname = entity->GetClassname();
	return !V_CompareNoCase(classname, "prop_door_rotating") || !V_CompareNoCase(classname, "func_door") ||
		!V_CompareNoCase(classname, "func_door_rotating");
}

bool StoppedShortOnWorld(const CTraceResult &trace)
{
	return trace.m_flFraction != 1.0f && trace.HitWorld();
}
} // namespace

bool IsBlastSourceInWater(const Vector &point)
{
	return enginetrace && (enginetrace->GetPointContents(point) & MASK_WATER) != 0;
}

bool RadiusDamageSkipsEntity(CBaseEntity *entity, int classToIgnore, bool sourceInWater)
{
	if (entity->m_takedamage == 0)
		return true;
	if (classToIgnore != 0 && entity->GetRelationshipClass() == classToIgnore)
		return true;
	if (!sourceInWater && entity->m_nWaterLevel == kWaterLevelUnder)
		return true;
	return sourceInWater && entity->m_nWaterLevel == kWaterLevelDry;
}

void CGameRules::ApplyRadiusDamage(const CTakeDamageInfo &info, const Vector &sourceIn, float radius,
	int classToIgnore, CBaseEntity *entityToIgnore)
{
	const float falloff = radius != 0.0f ? info.GetDamage() / radius : 1.0f;
	const bool sourceInWater = IsBlastSourceInWater(sourceIn);
	const Vector source = sourceIn + Vector(0.0f, 0.0f, 1.0f);
	const float halfRadiusSqr = (radius * 0.5f) * (radius * 0.5f);
	CBaseEntity *inflictor = info.InflictorEntity();

	for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, source, radius); entity;
		 entity = gEntList.FindEntityInSphere(entity, source, radius))
	{
		if (entity == entityToIgnore || RadiusDamageSkipsEntity(entity, classToIgnore, sourceInWater))
			continue;

		const Vector spot = entity->GetAimPointBody(source, false);
		CTraceResult trace;
		UTIL_TraceLineIgnore(source, spot, kRadiusDamageMask, inflictor, COLLISION_GROUP_NONE, &trace);

		float blockedShare = 0.0f;
		if (old_radiusdamage.GetFloat() != 0.0f)
		{
			if (trace.m_flFraction != 1.0f && trace.m_pEnt != entity)
				continue;
		}
		else if (trace.m_flFraction != 1.0f)
		{
			if (trace.HitWorld() || IsDoorBlocker(trace.m_pEnt))
			{
				if (!UsesRobustRadiusDamage(entity))
					continue;
				const Vector toSpot = spot - source;
				if (DotProduct(toSpot, toSpot) > halfRadiusSqr)
					continue;
				// Go round the blocker: along its surface towards the spot,
				// then straight to the spot.
				Vector direction = spot - trace.m_vecEnd;
				VectorNormalize(direction);
				const Vector normal = trace.m_Plane.normal;
				Vector across;
				Vector along;
				VectorCrossProduct(direction, normal, across);
				VectorCrossProduct(normal, across, along);
				VectorNormalize(along);
				CTraceResult step;
				UTIL_TraceLineIgnore(trace.m_vecEnd, trace.m_vecEnd + along * kRobustStep, kRadiusDamageMask,
					inflictor, COLLISION_GROUP_NONE, &step);
				UTIL_TraceLineIgnore(step.m_vecEnd, spot, kRadiusDamageMask, inflictor, COLLISION_GROUP_NONE, &trace);
				if (StoppedShortOnWorld(trace))
					continue;
			}
			if (trace.m_flFraction != 1.0f && trace.m_pEnt && trace.m_pEnt != entity &&
				trace.m_pEnt->OwnerEntity() != entity)
			{
				// Something else stands between: a solid one shields fully,
				// a loose one by its mass.
				CTraceResult solid;
				UTIL_TraceLineIgnore(source, spot, CONTENTS_SOLID, inflictor, COLLISION_GROUP_NONE, &solid);
				if (solid.m_flFraction != 1.0f)
					continue;
				if (IPhysicsObject *object = trace.m_pEnt->PhysicsObject())
				{
					blockedShare = object->GetMass() * kBlockingMassScale;
					if (blockedShare >= 1.0f)
						continue;
				}
				else
				{
					blockedShare = kUnknownBlockerShare;
				}
			}
		}

		if (trace.m_bStartSolid)
		{
			trace.m_vecEnd = source;
			trace.m_flFraction = 0.0f;
		}
		const float distance = (source - trace.m_vecEnd).Length();
		const float adjusted = info.GetDamage() - distance * falloff;
		if (adjusted <= 0.0f)
			continue;

		CTakeDamageInfo hit = info;
		hit.SetDamage(adjusted - adjusted * blockedShare);
		CBaseEntity *attacker = info.AttackerEntity();
		if (attacker && attacker->IsPlayerClass() && entity->IsNonPlayerCharacter())
		{
			hit.SetBaseDamage(hit.GetDamage());
			hit.SetDamage(ScaleDamageDealtByPlayer(hit.GetDamage()));
		}

		Vector direction = spot - source;
		VectorNormalize(direction);
		const Vector zero(0.0f, 0.0f, 0.0f);
		if (hit.GetDamageForce() == zero || hit.GetDamagePosition() == zero)
		{
			ComputeBlastDamageForce(&hit, direction, source, 1.0f);
		}
		else
		{
			hit.SetDamageForce(direction * (hit.GetDamageForce().Length() * falloff));
			hit.SetDamagePosition(source);
		}

		if (trace.m_flFraction != 1.0f && trace.m_pEnt == entity)
		{
			ResetMultiDamage();
			entity->FilteredTracedHit(hit, direction, &trace);
			ApplyPendingMultiDamage();
		}
		else
		{
			entity->TakeDamage(hit);
		}
		TraceDamageToTriggers(hit, source, trace.m_vecEnd, direction);
	}
}

void ApplyRadiusDamage(const CTakeDamageInfo &info, const Vector &centre, float radius, int classToIgnore,
	CBaseEntity *entityToIgnore)
{
	if (g_pGameRules)
		g_pGameRules->ApplyRadiusDamage(info, centre, radius, classToIgnore, entityToIgnore);
	// A blast is heard by the characters around it.
	if (info.GetDamageType() & DMG_BLAST)
	{
		// A radius from a map key may be huge: the volume is held to the int
		// range rather than overflow.
		const int volume = ClampToInt(radius * 1.5f);
		CSoundEnt::InsertSound(kBlastSoundType, centre, volume < kMinBlastVolume ? kMinBlastVolume : volume,
			kBlastSoundDuration, info.AttackerEntity());
	}
}
