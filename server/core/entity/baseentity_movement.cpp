// Movement by move type: the game's own integrator for entities that fly,
// fall, bounce and slide (gravity, base velocity from conveyors, swept hull
// traces, water crossings), and the per-tick simulation step that picks the
// move. Step movers and pushers have their own files; entities of the
// physics move type are moved by the physics engine and only think here.
#include <cmath>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"

// "sv_gravity", "sv_stopspeed", "sv_friction", "sv_bounce", "sv_stepsize" and
// "sv_maxvelocity" are registered with the player movement (both libraries
// read them).
// Registered for the profiler's entity scope; nothing reads it.
ConVar vprof_scope_entity_gamephys("vprof_scope_entity_gamephys", "0", 0);

namespace
{
// A move that leaves this little speed (30 units per second) comes to rest.
const float kRestSpeedSquared = 900.0f;
// Surfaces whose normal z is above this are floors.
const float kFloorNormalZ = 0.7f;
// The most elastic a bounce may be.
const float kMaxElasticity = 0.9f;

float FrameTime()
{
	return gpGlobals->m_flFrameTime;
}

bool EdictFreed(const CBaseEntity *entity)
{
	ServerEdict *edict = entity->GetEdict();
	return !edict || edict->IsFree();
}

bool IsZero(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Whether a vertical speed counts as resting on the ground: gravity takes
// more than that away in one frame.
bool RestsOnGround(CBaseEntity *entity, float verticalSpeed)
{
	return verticalSpeed < EffectiveGravity(entity) * FrameTime();
}

// Friction and elasticity of a surface-properties index, from the physics
// engine's surface properties; without them a surface has 1 for both.
void SurfaceFrictionAndElasticity(int surfaceProps, float &friction, float &elasticity)
{
	friction = 1.0f;
	elasticity = 1.0f;
	if (g_pSurfaceProps)
		g_pSurfaceProps->GetPhysicsProperties(surfaceProps, nullptr, nullptr, &friction, &elasticity);
}

void StoreBaseVelocity(CBaseEntity *entity, const Vector &velocity)
{
	if (entity->m_vecBaseVelocity == velocity)
		return;
	entity->BaseVelocityChangedAt(&entity->m_vecBaseVelocity);
	entity->m_vecBaseVelocity = velocity;
}

// Stands the entity on what the trace hit, when that can be stood on.
void StandOnHitEntity(CBaseEntity *entity, const CTraceResult &trace)
{
	CBaseEntity *hit = trace.m_pEnt;
	if (hit && hit->CanBeStoodOn())
		entity->AssignGroundEntity(hit);
}

void ComeToRest(CBaseEntity *entity)
{
	entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
	entity->AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
}

// The physics shadow follows the entity's new place over the frame.
void FollowWithShadow(CBaseEntity *entity, const QAngle &angles)
{
	if (IPhysicsObject *object = entity->m_pPhysicsObject)
		object->UpdateShadow(entity->CurrentAbsOrigin(), angles, true, FrameTime());
}

// Whether the ground entity is missing or cannot be stood on.
bool LacksStandableGround(CBaseEntity *entity)
{
	CBaseEntity *ground = entity->m_hGroundEntity.Get();
	return !ground || !ground->CanBeStoodOn();
}
} // namespace

// ---------------------------------------------------------------------------
// Free helpers.

float EffectiveGravity(CBaseEntity *entity)
{
	float scale = entity->m_flGravity != 0.0f ? entity->m_flGravity : 1.0f;
	return sv_gravity.GetFloat() * scale;
}

int ClipVelocityToPlane(const Vector &in, const Vector &normal, Vector &out, float overbounce)
{
	const float backoff = DotProduct(in, normal) * overbounce;
	for (int i = 0; i < 3; ++i)
	{
		float value = in[i] - normal[i] * backoff;
		if (value > -0.1f && value < 0.1f)
			value = 0.0f;
		out[i] = value;
	}
	if (normal.z > 0.0f)
		return 1;
	if (normal.z == 0.0f)
		return 2;
	return 0;
}

void TraceEntityMove(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult &trace)
{
	mask = entity->GetSolidMask();
	const CCollisionProperty *collision = entity->CollisionProp();
	const bool notSolid = collision->SolidKind() == SOLID_NONE ||
		(collision->SolidFlagBits() & (FSOLID_NOT_SOLID | FSOLID_VOLUME_CONTENTS)) != 0;
	if (notSolid)
	{
		if (entity->MoveParentEntity())
		{
			// Nothing is traced: the move goes the whole way unhindered.
			UTIL_ClearTrace(trace);
			trace.m_vecStart = start;
			trace.m_vecEnd = end;
			return;
		}
		mask &= ~CONTENTS_MONSTER;
	}
	UTIL_TraceEntityHull(entity, start, end, mask, &trace);
}

// ---------------------------------------------------------------------------
// The simulation step.

void CBaseEntity::PhysicsSimulate()
{
	if (m_nSimulationTick == gpGlobals->m_nTickCount)
		return;
	m_nSimulationTick = gpGlobals->m_nTickCount;

	CBaseEntity *parent = MoveParentEntity();
	if ((m_MoveType == MOVETYPE_NONE && !parent) || m_MoveType == MOVETYPE_VPHYSICS)
	{
		PhysicsRunDueThinks(this, THINK_RUN_ALL);
		return;
	}

	if (!m_hGroundEntity.Get())
		RemoveEntityFlags(FL_ONGROUND);

	if (parent)
	{
		// Children move after their parent; the parent's own step runs at
		// most once this tick whoever asks first.
		parent->PhysicsSimulate();
	}
	else
	{
		TakeConveyorVelocity();
		if (!(m_fFlags & FL_BASEVELOCITY) && !IsZero(m_vecBaseVelocity))
		{
			SetAbsoluteVelocity(CurrentAbsVelocity() + m_vecBaseVelocity * (1.0f + FrameTime() * 0.5f));
			StoreBaseVelocity(this, Vector(0.0f, 0.0f, 0.0f));
		}
		RemoveEntityFlags(FL_BASEVELOCITY);
	}

	switch (m_MoveType)
	{
	case MOVETYPE_NONE:
		MoveStepNone();
		break;
	case MOVETYPE_STEP:
		MoveStepStepping();
		break;
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		MoveStepFly();
		break;
	case MOVETYPE_VPHYSICS:
		break;
	case MOVETYPE_PUSH:
		MovePusher();
		break;
	case MOVETYPE_NOCLIP:
		MoveStepNoclip();
		break;
	case MOVETYPE_CUSTOM:
		MoveStepCustom();
		break;
	default:
		Warning("PhysicsSimulate: %s bad movetype %d", GetClassname(), m_MoveType);
		break;
	}
}

// ---------------------------------------------------------------------------
// Steps by move type.

void CBaseEntity::MoveStepNone()
{
	const Vector before = CurrentAbsOrigin();
	if (!PhysicsRunDueThinks(this, THINK_RUN_ALL))
		return;
	TouchTriggersHere(&before);
	if (m_pPhysicsObject)
	{
		const int solid = m_Collision.SolidKind();
		const bool zeroAngles = solid == SOLID_NONE || solid == SOLID_BBOX;
		FollowWithShadow(this, zeroAngles ? QAngle(0.0f, 0.0f, 0.0f) : CurrentAbsAngles());
	}
}

void CBaseEntity::MoveStepNoclip()
{
	if (!PhysicsRunDueThinks(this, THINK_RUN_ALL))
		return;
	AdvanceAngles(FrameTime());
	AssignLocalOrigin(m_vecOrigin + m_vecVelocity * FrameTime());
}

void CBaseEntity::MoveStepFly()
{
	if (!PhysicsRunDueThinks(this, THINK_RUN_ALL))
		return;

	if (CurrentAbsVelocity().z > 0.0f || LacksStandableGround(this))
		AssignGroundEntity(nullptr);

	if ((m_fFlags & FL_ONGROUND) && IsZero(CurrentAbsVelocity()))
	{
		AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
		if (IsZero(m_vecBaseVelocity))
			return;
	}

	SanitizeMotion();

	Vector move;
	if (m_MoveType == MOVETYPE_FLY || (m_fFlags & FL_FLY))
	{
		move = (CurrentAbsVelocity() + m_vecBaseVelocity) * FrameTime();
		SanitizeMotion();
	}
	else
	{
		ComputeGravityMove(move);
	}

	AdvanceAngles(FrameTime());

	CTraceResult trace;
	SweepMove(move, trace);
	FollowWithShadow(this, QAngle(0.0f, 0.0f, 0.0f));
	SanitizeMotion();

	if (trace.m_bAllSolid)
	{
		ComeToRest(this);
		return;
	}
	if (EdictFreed(this))
		return;
	if (trace.m_flFraction != 1.0f)
		ResolveFlyHit(trace, move);
	CheckWaterCrossing();
}

void CBaseEntity::MoveStepCustom()
{
	if (!PhysicsRunDueThinks(this, THINK_RUN_ALL))
		return;

	if (m_vecVelocity.z > 0.0f || LacksStandableGround(this))
		AssignGroundEntity(nullptr);

	Vector origin = CurrentAbsOrigin();
	Vector velocity = CurrentAbsVelocity();
	QAngle angles = CurrentAbsAngles();
	QAngle angularVelocity = m_vecAngVelocity;
	CustomPhysicsStep(origin, velocity, angles, angularVelocity);

	SetAbsoluteVelocity(velocity);
	SetAbsoluteAngles(angles);
	AssignAngularVelocity(angularVelocity);
	CTraceResult trace;
	SweepMove(origin - CurrentAbsOrigin(), trace);
	SanitizeMotion();

	if (trace.m_bAllSolid)
		ComeToRest(this);
	else if (!EdictFreed(this))
		CheckWaterCrossing();
}

// ---------------------------------------------------------------------------
// Moving and motion checks.

void CBaseEntity::SweepMove(const Vector &push, CTraceResult &trace)
{
	if (MoveParentEntity())
		Warning("pushing entity (%s) that has m_pMoveParent!\n", GetClassname());

	// A push that is not a finite number (an overflowed velocity or
	// gravity) moves nothing along that axis rather than sending the entity
	// to a place that is not a number.
	Vector delta = push;
	for (int i = 0; i < 3; ++i)
	{
		if (!std::isfinite(delta[i]))
			delta[i] = 0.0f;
	}

	const Vector start = CurrentAbsOrigin();
	TraceEntityMove(this, start, start + delta, GetSolidMask(), trace);
	if (trace.m_flFraction != 0.0f)
		SetAbsoluteOrigin(trace.m_vecEnd);
	TouchTriggersHere(&start);
	if (trace.m_pEnt)
		NoteImpact(trace.m_pEnt, trace);
}

bool CBaseEntity::IsStuckInPlace(CBaseEntity **stuckIn)
{
	const Vector origin = CurrentAbsOrigin();
	CTraceResult trace;
	TraceEntityMove(this, origin, origin, GetSolidMask(), trace);
	if (stuckIn)
		*stuckIn = trace.m_pEnt;
	return trace.m_bStartSolid;
}

void CBaseEntity::SanitizeMotion()
{
	Vector velocity = CurrentAbsVelocity();
	Vector origin = CurrentAbsOrigin();
	const float maxVelocity = sv_maxvelocity.GetFloat();
	bool changed = false;
	for (int i = 0; i < 3; ++i)
	{
		if (!std::isfinite(velocity[i]))
		{
			Msg("Got a NaN velocity on %s\n", GetClassname());
			velocity[i] = 0.0f;
			changed = true;
		}
		if (!std::isfinite(origin[i]))
		{
			Msg("Got a NaN origin on %s\n", GetClassname());
			origin[i] = 0.0f;
			changed = true;
		}
		if (velocity[i] > maxVelocity)
		{
			velocity[i] = maxVelocity;
			changed = true;
		}
		else if (velocity[i] < -maxVelocity)
		{
			velocity[i] = -maxVelocity;
			changed = true;
		}
	}
	if (changed)
	{
		SetAbsoluteOrigin(origin);
		SetAbsoluteVelocity(velocity);
	}
}

void CBaseEntity::ComputeGravityMove(Vector &move)
{
	const float dt = FrameTime();
	Vector velocity = CurrentAbsVelocity();
	Vector base = m_vecBaseVelocity;
	move.x = (velocity.x + base.x) * dt;
	move.y = (velocity.y + base.y) * dt;
	if (m_fFlags & FL_ONGROUND)
	{
		move.z = base.z * dt;
		return;
	}
	const float oldZ = velocity.z;
	const float newZ = oldZ - EffectiveGravity(this) * dt;
	move.z = (base.z + (oldZ + newZ) * 0.5f) * dt;
	base.z = 0.0f;
	StoreBaseVelocity(this, base);
	velocity.z = newZ;
	SetAbsoluteVelocity(velocity);
	SanitizeMotion();
}

void CBaseEntity::AdvanceAngles(float timeStep)
{
	const QAngle &angles = m_angRotation;
	const QAngle &rate = m_vecAngVelocity;
	AssignLocalAngles(QAngle(angles.x + rate.x * timeStep, angles.y + rate.y * timeStep, angles.z + rate.z * timeStep));
}

// ---------------------------------------------------------------------------
// Hits.

void CBaseEntity::ResolveFlyHit(CTraceResult &trace, Vector &move)
{
	switch (m_MoveCollide)
	{
	case 0:  // default
	case 3:  // slide
		ResolveFlyHitSlide(trace, move);
		break;
	case 1:  // bounce
		ResolveFlyHitBounce(trace, move, 0.0f);
		break;
	case 2:  // custom
		ResolveFlyCollision(trace, move);
		break;
	default:
		break;
	}
}

void CBaseEntity::ResolveFlyHitBounce(CTraceResult &trace, Vector &velocity, float minimumElasticity)
{
	float surfaceFriction, surfaceElasticity;
	SurfaceFrictionAndElasticity(trace.m_Surface.m_nSurfaceProps, surfaceFriction, surfaceElasticity);
	if (minimumElasticity > kMaxElasticity)
		minimumElasticity = kMaxElasticity;
	float total = surfaceElasticity * m_flElasticity;
	if (total > kMaxElasticity)
		total = kMaxElasticity;
	if (total < minimumElasticity)
		total = minimumElasticity;

	const Vector normal = trace.m_Plane.normal;
	const Vector base = m_vecBaseVelocity;
	Vector v;
	ClipVelocityToPlane(CurrentAbsVelocity(), normal, v, 2.0f);
	v = v * total;
	velocity = v + base;
	float speedSquared = DotProduct(velocity, velocity);

	if (normal.z > kFloorNormalZ)
	{
		if (RestsOnGround(this, velocity.z))
		{
			v.z = 0.0f;
			velocity = v + base;
			speedSquared = DotProduct(velocity, velocity);
		}
		SetAbsoluteVelocity(v);
		if (speedSquared < kRestSpeedSquared)
		{
			StandOnHitEntity(this, trace);
			ComeToRest(this);
			return;
		}
		// Keep moving for the rest of the frame.
		const float left = (1.0f - trace.m_flFraction) * FrameTime();
		Vector baseDirection = base;
		VectorNormalize(baseDirection);
		const float scale = DotProduct(base - v, baseDirection);
		const Vector push = v * left + base * (scale * left);
		SweepMove(push, trace);
		return;
	}

	if (speedSquared < kRestSpeedSquared)
		ComeToRest(this);
	else
		SetAbsoluteVelocity(v);
}

void CBaseEntity::ResolveFlyHitSlide(CTraceResult &trace, Vector &velocity)
{
	float surfaceFriction, surfaceElasticity;
	SurfaceFrictionAndElasticity(trace.m_Surface.m_nSurfaceProps, surfaceFriction, surfaceElasticity);
	const Vector normal = trace.m_Plane.normal;
	Vector v;
	ClipVelocityToPlane(CurrentAbsVelocity(), normal, v, 1.0f);
	if (normal.z <= kFloorNormalZ)
	{
		SetAbsoluteVelocity(v);
		return;
	}

	const Vector base = m_vecBaseVelocity;
	velocity = v + base;
	if (RestsOnGround(this, velocity.z))
	{
		v.z = 0.0f;
		velocity = v + base;
	}
	const float speedSquared = DotProduct(velocity, velocity);
	SetAbsoluteVelocity(v);
	if (speedSquared < kRestSpeedSquared)
	{
		StandOnHitEntity(this, trace);
		ComeToRest(this);
		return;
	}
	const Vector push = (v + base) * ((1.0f - trace.m_flFraction) * FrameTime() * surfaceFriction);
	SweepMove(push, trace);
}

void CBaseEntity::ResolveFlyCollision(CTraceResult &trace, Vector &velocity)
{
	if (trace.m_Plane.normal.z <= kFloorNormalZ)
		return;
	Vector current = CurrentAbsVelocity();
	if (RestsOnGround(this, current.z + m_vecBaseVelocity.z))
	{
		current.z = 0.0f;
		SetAbsoluteVelocity(current);
	}
	StandOnHitEntity(this, trace);
}

// ---------------------------------------------------------------------------
// Water and conveyors.

bool CBaseEntity::IsDeepInWater() const
{
	return m_nWaterLevel > 1;
}

void CBaseEntity::CheckWaterCrossing()
{
	const int before = GetWaterContents();
	RecomputeWaterLevel();
	const int after = GetWaterContents();
	if (MoveParentEntity())
		return;

	if (after & MASK_WATER)
	{
		if (before == 0)
		{
			ReservedHookG();
			EmitSound("BaseEntity.EnterWater");
			Vector velocity = CurrentAbsVelocity();
			velocity.z *= 0.5f;
			SetAbsoluteVelocity(velocity);
		}
	}
	else if (before != 0)
	{
		EmitSound("BaseEntity.ExitWater");
	}
}

void CBaseEntity::TakeConveyorVelocity()
{
	if (!(m_fFlags & FL_ONGROUND))
		return;
	CBaseEntity *ground = m_hGroundEntity.Get();
	if (!ground || !(ground->m_fFlags & FL_CONVEYOR))
		return;
	Vector velocity = ground->GetGroundVelocityForRiders();
	if (m_fFlags & FL_BASEVELOCITY)
		velocity += m_vecBaseVelocity;
	AddEntityFlags(FL_BASEVELOCITY);
	StoreBaseVelocity(this, velocity);
}

// ---------------------------------------------------------------------------
// Touches after a move.

void CBaseEntity::TouchTriggersHere(const Vector *previousOrigin)
{
	ServerEdict *edict = GetEdict();
	if (!edict || engine->IndexOfEdict(edict) == 0)
		return;
	const int flags = m_Collision.SolidFlagBits();
	const bool solid = m_Collision.SolidKind() != SOLID_NONE && !(flags & FSOLID_NOT_SOLID) && m_Collision.IsSolid();
	const bool trigger = (flags & FSOLID_TRIGGER) != 0;
	if (!solid && !trigger)
		return;
	if (m_Collision.SolidKind() == SOLID_BSP && !ModelHandle() && (!m_ModelName || !m_ModelName[0]))
	{
		Warning("Inserted %s with no model\n", GetClassname());
		return;
	}
	SetCheckUntouch(true);
	if (solid)
		engine->SolidMoved(edict, &m_Collision, previousOrigin, false);
	if (trigger)
		engine->TriggerMoved(edict, false);
}
