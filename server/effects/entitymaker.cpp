/*
 * Makes copies of a template's entities on request or on a half-second poll, and keeps them from
 * piling up on one spot. The request and the poll do their own checks and then meet in the one
 * method that makes the copy. That method records the new entity as current instance and blocker
 * and measures its bounds, all of which later attempts read. Polling starts only once a copy has
 * been made under the autospawn flag.
 */
#include "server/effects/entitymaker.h"

#include <vector>

#include "engine/ivphysics.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/entityutils.h"
#include "server/effects/effectrandom.h"
#include "server/mapents/pointtemplate.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_entity_maker, CEnvEntityMaker);

BEGIN_DATADESC(CEnvEntityMaker)
	DEFINE_FIELD(m_hCurrentInstance, FIELD_EHANDLE),
	DEFINE_FIELD(m_hCurrentBlocker, FIELD_EHANDLE),
	DEFINE_FIELD(m_vecBlockerOrigin, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_iszTemplate, FIELD_STRING, "EntityTemplate"),
	DEFINE_KEYFIELD(m_angPostSpawnDirection, FIELD_VECTOR, "PostSpawnDirection"),
	DEFINE_KEYFIELD(m_flPostSpawnDirectionVariance, FIELD_FLOAT, "PostSpawnDirectionVariance"),
	DEFINE_KEYFIELD(m_flPostSpawnSpeed, FIELD_FLOAT, "PostSpawnSpeed"),
	DEFINE_OUTPUT(m_pOutputOnSpawned, "OnEntitySpawned"),
	DEFINE_OUTPUT(m_pOutputOnFailedSpawn, "OnEntityFailedSpawn"),
	DEFINE_INPUTFUNC(FIELD_VOID, "ForceSpawn", InputForceSpawn),
	DEFINE_FUNCTION(CheckSpawnThink),
END_DATADESC()

void CEnvEntityMaker::SpawnEntity()
{
	// Bounds that are all zero mean "not measured yet" to SpawnCopy.
	m_vecEntityMins.Init(0.0f, 0.0f, 0.0f);
	m_vecEntityMaxs.Init(0.0f, 0.0f, 0.0f);
	m_hCurrentInstance = nullptr;
	m_hCurrentBlocker = nullptr;
	m_vecBlockerOrigin.Init(0.0f, 0.0f, 0.0f);
}

void CEnvEntityMaker::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	if (!m_iszTemplate || !*m_iszTemplate)
	{
		Warning("env_entity_maker %s has no template entity!\n", GetEntityName());
		UTIL_RemoveEntity(this);
		return;
	}
	// The first automatic copy is made without the room or the look test.
	if (m_spawnflags & SF_ENTITYMAKER_AUTOSPAWN)
		SpawnCopy();
}

CPointTemplate *CEnvEntityMaker::FindTemplate()
{
	CPointTemplate *found =
		dynamic_cast<CPointTemplate *>(gEntList.FindEntityNamed(nullptr, m_iszTemplate ? m_iszTemplate : ""));
	// The template is searched by name on each use and not kept, so one that is missing now may
	// still be found later.
	if (!found)
		Warning("env_entity_maker %s failed to find template %s.\n", GetEntityName(), m_iszTemplate ? m_iszTemplate : "");
	return found;
}

void CEnvEntityMaker::InputForceSpawn(inputdata_t &)
{
	// Checked first so that a missing template gives just the warning and does not fire the
	// failure output.
	if (!FindTemplate())
		return;
	if (((m_spawnflags & SF_ENTITYMAKER_CHECK_FOR_SPACE) && !HasRoomToSpawn()) ||
		((m_spawnflags & SF_ENTITYMAKER_CHECK_PLAYER_LOOKING) && IsPlayerLooking()))
	{
		m_pOutputOnFailedSpawn.FireWithoutValue(this, this);
		return;
	}
	SpawnCopy();
}

void CEnvEntityMaker::CheckSpawnThink()
{
	// Scheduled before the tests, so that a refused or failed attempt does not end the polling.
	ScheduleThink(gpGlobals->m_flCurTime + kCheckInterval);
	if (m_hCurrentInstance.Get() && (m_spawnflags & SF_ENTITYMAKER_WAITFORDESTRUCTION))
		return;
	if (HasRoomToSpawn() && ((m_spawnflags & SF_ENTITYMAKER_IGNOREFACING) || !IsPlayerLooking()))
		SpawnCopy();
}

void CEnvEntityMaker::SpawnCopy()
{
	CPointTemplate *pointTemplate = FindTemplate();
	if (!pointTemplate)
		return;
	std::vector<CBaseEntity *> created;
	// A failed or empty instance changes no state and fires no output.
	if (!pointTemplate->CreateInstance(CurrentAbsOrigin(), CurrentAbsAngles(), created) || created.empty())
		return;

	CBaseEntity *first = created.front();
	// The first entity stands for the whole copy: once it is gone the copy counts as gone, even if
	// others of it remain.
	m_hCurrentInstance = first;
	// The copy blocks the spot until it has moved.
	m_hCurrentBlocker = first;
	m_vecBlockerOrigin = first->CurrentAbsOrigin();

	if (m_vecEntityMins == Vector(0.0f, 0.0f, 0.0f) && m_vecEntityMaxs == Vector(0.0f, 0.0f, 0.0f))
	{
		first->CollisionProp()->LocalBoxToWorldBox(first->CollisionProp()->BoxMins(),
			first->CollisionProp()->BoxMaxs(), &m_vecEntityMins, &m_vecEntityMaxs);
		const Vector origin = first->CurrentAbsOrigin();
		// Turns the world box into one about the origin: with the entity at x = 100 and a box from
		// 84 to 116, it keeps -16 to 16, which the room test can place at the maker.
		m_vecEntityMins = m_vecEntityMins - origin;
		m_vecEntityMaxs = m_vecEntityMaxs - origin;
	}

	m_pOutputOnSpawned.FireWithoutValue(this, this);

	if (m_spawnflags & SF_ENTITYMAKER_AUTOSPAWN)
	{
		SetThinkContext(static_cast<BASEPTR>(&CEnvEntityMaker::CheckSpawnThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kCheckInterval);
	}

	// Zero means no push at all; a negative speed pushes backwards.
	if (m_flPostSpawnSpeed == 0.0f)
		return;
	Vector forward, right, up;
	AnglesToVectors(m_angPostSpawnDirection, &forward, &right, &up);
	for (CBaseEntity *entity : created)
	{
		if (entity->m_MoveType == MOVETYPE_NONE)
			continue;
		const float r1 = EffectRandomFloat(-1.0f, 1.0f);
		const float r2 = EffectRandomFloat(-1.0f, 1.0f);
		const float r3 = EffectRandomFloat(-1.0f, 1.0f);
		const float variance = m_flPostSpawnDirectionVariance;
		// With variance 0.5 and draws of 1, 0 and 0 this is forward plus half of right, about 27
		// degrees off. Normalizing afterwards leaves the spread to change the direction and not
		// the speed.
		Vector direction = forward + right * (r1 * variance) + forward * (r2 * variance) + up * (r3 * variance);
		VectorNormalize(direction);
		const Vector velocity = direction * m_flPostSpawnSpeed;
		// A physics object gains this on top of its present velocity; any other entity has its
		// velocity replaced.
		if (IPhysicsObject *object = entity->PhysicsObject())
			object->AddVelocity(&velocity, nullptr);
		else
			entity->SetAbsoluteVelocity(velocity);
	}
}

bool CEnvEntityMaker::HasRoomToSpawn()
{
	CBaseEntity *blocker = m_hCurrentBlocker.Get();
	// An exact match of positions: the slightest move lifts this block and leaves the decision to
	// the trace.
	if (blocker && blocker->CurrentAbsOrigin() == m_vecBlockerOrigin)
		return false;

	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	// Start and end are the same, so this asks whether the box fits where the maker stands; the
	// maker itself is ignored.
	UTIL_TraceHullIgnore(origin, origin, m_vecEntityMins, m_vecEntityMaxs, MASK_SOLID_BASE, this,
		COLLISION_GROUP_NONE, &trace);
	if (trace.m_pEnt || trace.m_bStartSolid)
	{
		// Remembered so that the next attempts can refuse without tracing. With no entity hit the
		// handle empties and the next attempt traces again.
		m_hCurrentBlocker = trace.m_pEnt;
		if (CBaseEntity *found = m_hCurrentBlocker.Get())
			m_vecBlockerOrigin = found->CurrentAbsOrigin();
		return false;
	}
	return true;
}

bool CEnvEntityMaker::IsPlayerLooking()
{
	const Vector origin = CurrentAbsOrigin();
	// Player slots count from 1; empty ones are skipped.
	for (int i = 1; gpGlobals && i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player || !player->IsPlayerClass())
			continue;
		Vector toMaker = origin - player->GetEyePoint();
		VectorNormalize(toMaker);
		Vector facing;
		AnglesToForward(player->GetEyeOrientation(), facing);
		// Positive means less than 90 degrees off the view direction: 45 degrees gives about 0.71
		// and counts, exactly sideways gives 0 and does not.
		if (DotProduct(toMaker, facing) > 0.0f)
			return true;
	}
	return false;
}
