/*
 * Turns map inputs and a repeating think into pushes on entities, with the settings read from key
 * fields and spawn flags. The blast and the repeating push gather entities around a point, filter
 * them by how they move and can test a line of sight through shared helpers; the impact follows
 * one trace instead. Physics objects receive damage forces or direct forces, while players hit by
 * the blast and walking or stepping entities are moved through their base velocity. Enabling the
 * repeating push installs its think, which reschedules itself until the think is cleared.
 */
#include "server/physics/physexplosion.h"

#include "engine/contents.h"
#include "engine/ienginerandom.h"
#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"
#include "tier1/remapvalue.h"

REGISTER_ENTITY_FACTORY(env_physexplosion, CPhysExplosion);
REGISTER_ENTITY_FACTORY(env_physimpact, CPhysImpact);
REGISTER_ENTITY_FACTORY(point_push, CPointPush);

ConVar debug_physimpact("debug_physimpact", "0", 0);

namespace
{
constexpr float kImpactInfiniteLength = 56755.84086242099f;
constexpr float kImpactDefaultDistance = 256.0f;
constexpr float kPushInterval = 0.05f;
constexpr int kMaxPushEntities = 256;

// The start of a line-of-sight test: the origin, moved innerRadius towards
// the target.
Vector LineOfSightStart(const Vector &origin, const Vector &target, float innerRadius)
{
	// With no inner radius the direction isn't needed. Otherwise the start slides along the line
	// to the target: a radius of 32 and a target 100 units away leave 68 units to trace, so solid
	// brushes within the first 32 units don't block the view.
	if (innerRadius == 0.0f)
		return origin;
	Vector toward = target - origin;
	VectorNormalize(toward);
	return origin + toward * innerRadius;
}

// Whether a line from start towards the entity's body target reaches it or
// hits the entity itself.
bool CanSee(CBaseEntity *looker, const Vector &start, CBaseEntity *entity)
{
	CTraceResult trace;
	// The mask stops the line at brushes only, so props or characters standing in between don't
	// hide the entity. The second half of the result is needed for brush entities, which stop the
	// line themselves.
	UTIL_TraceLineIgnore(start, entity->GetAimPointBody(start, false), MASK_SOLID_BRUSHONLY, looker, COLLISION_GROUP_NONE,
		&trace);
	return trace.m_flFraction == 1.0f || trace.m_pEnt == entity;
}

// Pushes a walking entity through its base velocity: several pushes in one
// tick add up; an upward push lifts it off the ground.
void PushThroughBaseVelocity(CBaseEntity *entity, Vector push)
{
	// The flag marks a base velocity already waiting to be used, and only then is the stored value
	// added. Pushes of (100, 0, 0) and (0, 50, 0) in one tick thus become (100, 50, 0).
	if (entity->m_fFlags & FL_BASEVELOCITY)
		push = push + entity->m_vecBaseVelocity;
	// The summed push decides, not the new one alone: -50 already stored plus 30 now gives -20,
	// and the entity stays on the ground. Clearing the ground entity and raising the origin by one
	// unit breaks the contact that would otherwise hold the entity down.
	if (push.z > 0.0f && (entity->m_fFlags & FL_ONGROUND))
	{
		entity->AssignGroundEntity(nullptr);
		Vector origin = entity->CurrentAbsOrigin();
		origin.z += 1.0f;
		entity->SetAbsoluteOrigin(origin);
	}
	StoreBaseVelocity(entity, push);
	entity->AddEntityFlags(FL_BASEVELOCITY);
}
}  // namespace

BEGIN_DATADESC(CPhysExplosion)
	DEFINE_KEYFIELD(m_damage, FIELD_FLOAT, "magnitude"),
	DEFINE_KEYFIELD(m_radius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_targetEntityName, FIELD_STRING, "targetentityname"),
	DEFINE_KEYFIELD(m_flInnerRadius, FIELD_FLOAT, "inner_radius"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Explode", InputExplode),
	DEFINE_OUTPUT(m_OnPushedPlayer, "OnPushedPlayer"),
END_DATADESC()

BEGIN_DATADESC(CPhysImpact)
	DEFINE_KEYFIELD(m_damage, FIELD_FLOAT, "magnitude"),
	DEFINE_KEYFIELD(m_distance, FIELD_FLOAT, "distance"),
	DEFINE_KEYFIELD(m_directionEntityName, FIELD_STRING, "directionentityname"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Impact", InputImpact),
	DEFINE_FUNCTION(PointAtEntity),
END_DATADESC()

BEGIN_DATADESC(CPointPush)
	DEFINE_KEYFIELD(m_bEnabled, FIELD_BOOLEAN, "enabled"),
	DEFINE_KEYFIELD(m_flMagnitude, FIELD_FLOAT, "magnitude"),
	DEFINE_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius"),
	DEFINE_KEYFIELD(m_flInnerRadius, FIELD_FLOAT, "inner_radius"),
	DEFINE_FUNCTION(PushThink),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputEnable),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputDisable),
END_DATADESC()

// ---------------------------------------------------------------------------
// env_physexplosion
// ---------------------------------------------------------------------------

void CPhysExplosion::SpawnEntity()
{
	SetMoveKind(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	m_ModelName = nullptr;
}

float CPhysExplosion::SearchRadius() const
{
	// The factor 2.5 is the inverse of the 0.4 damage lost per unit in Explode. A magnitude of 100
	// gives a radius of 250, just where 100 - 0.4 x 250 reaches 0.
	return m_radius > 0.0f ? m_radius : m_damage * 2.5f;
}

CBaseEntity *CPhysExplosion::FindNextTarget(CBaseEntity *previous, CBaseEntity *activator, CBaseEntity *caller)
{
	// Names go first on each call, so once they run out the class search carries on from the same
	// previous entity. The name search has no distance limit of its own, while the class search
	// keeps to the search radius.
	if (m_targetEntityName && m_targetEntityName[0])
	{
		CBaseEntity *named = gEntList.FindEntityNamed(previous, m_targetEntityName, this, activator, caller);
		if (named)
			return named;
		return gEntList.FindEntityOfClassNear(previous, m_targetEntityName, CurrentAbsOrigin(), SearchRadius());
	}
	return gEntList.FindEntityInSphere(previous, CurrentAbsOrigin(), SearchRadius());
}

void CPhysExplosion::Explode(CBaseEntity *activator, CBaseEntity *caller)
{
	const Vector origin = CurrentAbsOrigin();
	for (CBaseEntity *entity = FindNextTarget(nullptr, activator, caller); entity;
		 entity = FindNextTarget(entity, activator, caller))
	{
		if (entity->m_takedamage == 0)  // takes no damage
			continue;
		// A walking player passes this test through its physics object, as its move type is not
		// MOVETYPE_VPHYSICS.
		if (entity->m_MoveType != MOVETYPE_VPHYSICS && !entity->PhysicsObject())
			continue;

		// A fresh copy for each entity, because the radial flag changes its height. With a target
		// 30 units aside and 40 up, the distance drops from 50 to 30, so a magnitude of 100 deals
		// 88 instead of 80 and the push is level.
		Vector blastPoint = origin;
		const Vector target = entity->GetAimPointBody(blastPoint, true);
		if (m_spawnflags & SF_PHYSEXPLOSION_RADIAL)
			blastPoint.z = target.z;
		const float distance = (blastPoint - target).Length();
		// Entities found by name may be at any distance, so the radius is tested again here. A
		// radius of 0 skips the test, and a far named entity then still takes the minimum damage.
		if (m_radius != 0.0f && distance > m_radius)
			continue;

		if (m_spawnflags & SF_PHYSEXPLOSION_TEST_LOS)
		{
			// The sight line starts from the true origin, not from the height-adjusted blast
			// point.
			const Vector start = LineOfSightStart(origin, entity->GetAimPointBody(origin, false), m_flInnerRadius);
			if (!CanSee(this, start, entity))
				continue;
		}

		// For a magnitude of 100, an entity 200 units away takes 100 - 80 = 20. Beyond 247.5 units
		// the result would fall under 1 and is raised to it.
		float damage = m_damage - 0.4f * distance;
		if (damage < 1.0f)
			damage = 1.0f;
		CTakeDamageInfo info(this, this, damage, DMG_BLAST);
		// The force has to be in the info before it is handed on, since the no-damage branch
		// passes it on just for the push.
		ComputeBlastDamageForce(&info, target - blastPoint, blastPoint, 1.0f);

		// This branch leaves the damage info unused, so a player who is pushed takes no damage
		// from the blast.
		if ((m_spawnflags & SF_PHYSEXPLOSION_PUSH_PLAYER) && entity->IsPlayerClass())
		{
			PushPlayer(entity, activator, caller);
			continue;
		}
		if (m_spawnflags & SF_PHYSEXPLOSION_NODAMAGE)
			entity->PhysicsApplyDamage(info);
		else
			entity->TakeDamage(info);
	}
}

void CPhysExplosion::PushPlayer(CBaseEntity *player, CBaseEntity *activator, CBaseEntity *caller)
{
	// Direction and distance are measured again from the true origin, so the radial flag doesn't
	// flatten a player's push.
	const Vector origin = CurrentAbsOrigin();
	Vector direction = player->GetAimPointBody(origin, false) - origin;
	const float length = VectorNormalize(direction);
	// VectorNormalize returned the length before normalizing, which serves as the distance here.
	// With a radius of 400 the factor is 1 up to 300 units, 0.5 at 350 and 0 at 400.
	const float falloff = RemapValueClamped(length, m_radius, 0.75f * m_radius, 0.0f, 1.0f);

	if (m_spawnflags & SF_PHYSEXPLOSION_DISORIENT_PLAYER)
	{
		QAngle offset(0.0f, 0.0f, 0.0f);
		if (random_stream)
		{
			offset.x = static_cast<float>(random_stream->RandomInt(-30, 30));
			offset.y = static_cast<float>(random_stream->RandomInt(-30, 30));
		}
		if (CBasePlayer *asPlayer = ToBasePlayer(player))
		{
			// The view is turned to the explosion entity's own angles plus the random offset,
			// whatever way the player was looking. Without a random stream the offset stays zero,
			// but the view is still turned.
			const QAngle &own = GetLocalAngles();
			asPlayer->ForceViewAngles(QAngle(own.x + offset.x, own.y + offset.y, own.z + offset.z));
			asPlayer->AddViewPunch(offset);
		}
	}

	// A magnitude of 200 at half falloff gives 200 x 0.5 x 2 = 200 units per second.
	PushThroughBaseVelocity(player, direction * (m_damage * falloff * 2.0f));
	m_OnPushedPlayer.FireWithoutValue(this, this);
}

void CPhysExplosion::InputExplode(inputdata_t &data)
{
	Explode(data.pActivator, data.pCaller);
}

// ---------------------------------------------------------------------------
// env_physimpact
// ---------------------------------------------------------------------------

void CPhysImpact::SpawnEntity()
{
	SetMoveKind(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	m_ModelName = nullptr;
	if (m_distance == 0.0f)
		m_distance = kImpactDefaultDistance;
}

void CPhysImpact::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
}

void CPhysImpact::PointAtEntity()
{
	UTIL_PointEntityAtName(this, m_directionEntityName);
}

void CPhysImpact::Impact()
{
	// Aiming again on each impact lets the direction follow a target that has moved. It has to
	// come before the forward vector is taken from the angles.
	if (m_directionEntityName && m_directionEntityName[0])
		PointAtEntity();

	Vector forward;
	AnglesToForward(CurrentAbsAngles(), forward);
	const float length = (m_spawnflags & SF_PHYSIMPACT_INFINITE_LENGTH) ? kImpactInfiniteLength : m_distance;
	const Vector start = CurrentAbsOrigin();
	const Vector end = start + forward * length;

	CTraceResult trace;
	UTIL_TraceLineIgnore(start, end, MASK_SHOT, this, COLLISION_GROUP_NONE, &trace);
	if (debug_physimpact.GetInt())
	{
		DebugDraw::Cross(start, 24.0f, 255, 255, 255, false, 30.0f);
		DebugDraw::Line(start, trace.m_vecEnd, 0, 255, 0, false, 30.0f);
	}
	if (trace.m_flFraction == 1.0f || !trace.m_pEnt)
		return;
	IPhysicsObject *object = trace.m_pEnt->PhysicsObject();
	if (!object)
		return;
	// From inside a wall there is no surface to push away from: push along
	// the impact's own direction.
	const Vector normal = trace.m_bStartSolid ? forward * -1.0f : trace.m_Plane.normal;

	// A hit of zero damage goes through the entity's normal handling of traced hits without
	// hurting it. The pending damage is then applied at once, so that it isn't left to mix with a
	// later hit.
	CTakeDamageInfo info(this, this, 0.0f, 0);
	trace.m_pEnt->TakeTracedHit(info, forward, &trace);
	ApplyPendingMultiDamage();

	// The trace fraction is the share of the length travelled before the hit. With a distance of
	// 256 and a hit at 64 units it is 0.25, so a magnitude of 1000 gives 750.
	float strength = m_damage;
	if (!(m_spawnflags & (SF_PHYSIMPACT_NOFALLOFF | SF_PHYSIMPACT_INFINITE_LENGTH)))
		strength = (1.0f - trace.m_flFraction) * m_damage;
	// Scaling by the mass gives light and heavy objects the same change of speed.
	if (m_spawnflags & SF_PHYSIMPACT_IGNORE_MASS)
		strength *= object->GetMass();

	if (debug_physimpact.GetInt())
		DebugDraw::Line(trace.m_vecEnd, trace.m_vecEnd - normal * 128.0f, 255, 0, 0, false, 30.0f);

	// The normal points out of the surface, so the minus sign pushes into it, even when the trace
	// arrives at a slant. Applying the force at the hit point rather than the centre can also make
	// the object spin.
	object->ApplyForceOffset(normal * (-strength * phys_pushscale.GetFloat()), trace.m_vecEnd);
}

void CPhysImpact::InputImpact(inputdata_t &)
{
	Impact();
}

// ---------------------------------------------------------------------------
// point_push
// ---------------------------------------------------------------------------

void CPointPush::ActivateOnLevelStart()
{
	if (m_bEnabled)
	{
		SetThinkContext(static_cast<BASEPTR>(&CPointPush::PushThink), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + kPushInterval);
	}
	BaseClass::ActivateOnLevelStart();
}

void CPointPush::PushThink()
{
	CBaseEntity *list[kMaxPushEntities];
	CFlaggedEntitiesEnum found(list, kMaxPushEntities, 0);
	const Vector origin = CurrentAbsOrigin();
	const int count = UTIL_CollectEntitiesInSphere(origin, m_flRadius, &found);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity *entity = list[i];
		// An entity with a parent takes its movement from the parent, so it is left out.
		if (!entity->CollisionProp()->IsSolid() || entity->MoveParentEntity())
			continue;
		if (entity->m_MoveType != MOVETYPE_VPHYSICS && entity->m_MoveType != MOVETYPE_WALK &&
			entity->m_MoveType != MOVETYPE_STEP)
			continue;
		if (m_spawnflags & SF_PUSH_TEST_LOS)
		{
			const Vector start = LineOfSightStart(origin, entity->GetAimPointBody(origin, false), m_flInnerRadius);
			if (!CanSee(this, start, entity))
				continue;
		}
		PushEntity(entity);
	}
	// The think doesn't read m_bEnabled; it goes on until InputDisable clears the think function.
	ScheduleThink(gpGlobals->m_flCurTime + kPushInterval);
}

void CPointPush::PushEntity(CBaseEntity *entity)
{
	const Vector origin = CurrentAbsOrigin();
	Vector direction;
	if (m_spawnflags & SF_PUSH_DIRECTIONAL)
		AnglesToForward(CurrentAbsAngles(), direction);
	else
		direction = entity->GetAimPointBody(origin, false) - origin;
	const float length = VectorNormalize(direction);
	// For a push away from the entity with a radius of 400, the factor is 1 up to 100 units, 0.5
	// at 250 and 0 at 400.
	const float falloff =
		(m_spawnflags & SF_PUSH_NO_FALLOFF) ? 1.0f : RemapValueClamped(length, m_flRadius, 0.25f * m_flRadius, 0.0f, 1.0f);

	switch (entity->m_MoveType)
	{
	case MOVETYPE_NONE:
	case MOVETYPE_PUSH:
	case MOVETYPE_NOCLIP:
		return;
	case MOVETYPE_VPHYSICS:
		if (IPhysicsObject *object = entity->PhysicsObject())
		{
			// The mass factor cancels the object's own mass, so the speed gained doesn't depend on
			// it. Magnitude 10, falloff 0.5, mass 50 and a frame of 0.015 s give 375, which is 7.5
			// per unit of mass.
			object->ApplyForceCenter(direction * (falloff * m_flMagnitude * 100.0f * object->GetMass() *
												  gpGlobals->m_flFrameTime));
		}
		return;
	case MOVETYPE_STEP:
		// The height is dropped after normalizing, so a push from below moves a stepping entity
		// less instead of lifting it.
		direction.z = 0.0f;
		break;
	default:
		break;
	}
	PushThroughBaseVelocity(entity, direction * (m_flMagnitude * falloff));
}

void CPointPush::InputEnable(inputdata_t &)
{
	m_bEnabled = true;
	// Enabling twice does no harm: the same think is set again and its next run moves to one
	// interval from now.
	SetThinkContext(static_cast<BASEPTR>(&CPointPush::PushThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kPushInterval);
}

void CPointPush::InputDisable(inputdata_t &)
{
	m_bEnabled = false;
	SetThinkContext(nullptr, 0.0f, nullptr);
}
