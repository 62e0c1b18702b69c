// The integrator steps and collision responses of entities that fly, fall,
// bounce and slide, for both libraries: gravity over a frame, the velocity
// and position sanity limits, turning by the angular velocity, the responses
// to a hit by move-collide mode (slide, bounce, the class's own), the water
// level and the crossing into and out of water, and the move of a flying or
// tossed entity (move types 4 and 5) once its thinks ran. Each library runs its own
// simulation step around them: the server's picks the move by move type
// (server/core/entity/baseentity_movetypes.cpp), the client's moves the
// entities it simulates itself (client/core/entity/baseentity_simulate.cpp);
// each has its own swept move (SweepMove), which these steps call to go on
// after a hit.
#include <cmath>

#include "game_shared/util/gametime.h"
#include "sharedentity.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game_shared/movement/gamemovement.h"
#include "tier0/dbg.h"
#ifdef CLIENT_DLL
#include "game_shared/util/recipientfilter.h"
#endif

namespace
{
// A move that leaves this little speed (30 units per second) comes to rest.
const float kRestSpeedSquared = 900.0f;
// Surfaces whose normal z is above this are floors.
const float kFloorNormalZ = 0.7f;
// The most elastic a bounce may be.
const float kMaxElasticity = 0.9f;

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
#ifdef CLIENT_DLL
	IPhysicsSurfaceProps *surfaces = physprops;
#else
	IPhysicsSurfaceProps *surfaces = g_pSurfaceProps;
#endif
	if (surfaces)
		surfaces->GetPhysicsProperties(surfaceProps, nullptr, nullptr, &friction, &elasticity);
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

CBaseEntity *MoveParentOf(CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	return entity->GetMoveParentEntity();
#else
	return entity->MoveParentEntity();
#endif
}

// The sounds of entering and leaving water: the server's entity plays them
// (after its class's hook on entering), the client's to the local player.
void EnterWaterSound(CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	CLocalPlayerFilter filter;
	CBaseEntity::EmitSound(filter, entity->GetEntityIndex(), "BaseEntity.EnterWater");
#else
	entity->ReservedHookG();
	entity->EmitSound("BaseEntity.EnterWater");
#endif
}

void ExitWaterSound(CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	CLocalPlayerFilter filter;
	CBaseEntity::EmitSound(filter, entity->GetEntityIndex(), "BaseEntity.ExitWater");
#else
	entity->EmitSound("BaseEntity.ExitWater");
#endif
}
} // namespace

// ---------------------------------------------------------------------------
// Free helpers.

void StoreBaseVelocity(CBaseEntity *entity, const Vector &velocity)
{
	if (entity->m_vecBaseVelocity == velocity)
		return;
#ifndef CLIENT_DLL
	entity->BaseVelocityChangedAt(&entity->m_vecBaseVelocity);
#endif
	entity->m_vecBaseVelocity = velocity;
}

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

// ---------------------------------------------------------------------------
// Integrator steps and hits.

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
	const auto &rate = m_vecAngVelocity;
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
// Water.

void CBaseEntity::RecomputeWaterLevel()
{
	Vector point;
	m_Collision.BoxFractionToWorld(Vector(0.5f, 0.5f, 0.0f), &point);
	SetWaterLevelTo(0);
	m_nWaterType = 0;
	if (!enginetrace)
		return;
	int contents = enginetrace->GetPointContents(point);
	if (!(contents & MASK_WATER))
		return;
	int waterType = 0;
	if (contents & CONTENTS_WATER)
		waterType |= 1;
	if (contents & CONTENTS_SLIME)
		waterType |= 2;
	m_nWaterType = static_cast<uint8>(waterType);
	SetWaterLevelTo(1);
	if (m_Collision.BoundingRadius() == 0.0f)
	{
		SetWaterLevelTo(3);
		return;
	}
	point.z = GetWorldCentre().z;
	if (!(enginetrace->GetPointContents(point) & MASK_WATER))
		return;
	SetWaterLevelTo(2);
	point.z = GetEyePoint().z;
	if (enginetrace->GetPointContents(point) & MASK_WATER)
		SetWaterLevelTo(3);
}

void CBaseEntity::CheckWaterCrossing()
{
	const int before = GetWaterContents();
	RecomputeWaterLevel();
	const int after = GetWaterContents();
	if (MoveParentOf(this))
		return;

	if (after & MASK_WATER)
	{
		if (before == 0)
		{
			EnterWaterSound(this);
			Vector velocity = CurrentAbsVelocity();
			velocity.z *= 0.5f;
			SetAbsoluteVelocity(velocity);
		}
	}
	else if (before != 0)
	{
		ExitWaterSound(this);
	}
}

void CBaseEntity::TossMove()
{
	// The ground is left when rising, or when it is gone or cannot be stood on.
	CBaseEntity *ground = GroundEntity();
	if (CurrentAbsVelocity().z > 0.0f || !ground || !ground->CanBeStoodOn())
		AssignGroundEntity(nullptr);

	if ((m_fFlags & FL_ONGROUND) && IsZeroVector(CurrentAbsVelocity()))
	{
		AssignAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
		if (IsZeroVector(m_vecBaseVelocity))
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
#ifndef CLIENT_DLL
	// The physics shadow follows the entity's new place over the frame.
	if (IPhysicsObject *object = m_pPhysicsObject)
		object->UpdateShadow(CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f), true, FrameTime());
#endif
	SanitizeMotion();

	if (trace.m_bAllSolid)
	{
		ComeToRest(this);
		// Stuck in the world (a weapon dropped from a dead player's low eye
		// reaches into the floor): it lies where it is, on the world, so the
		// next ticks find it at rest instead of sweeping it again, all-solid,
		// every tick. A new velocity moves it again.
		if (trace.HitWorld())
			StandOnHitEntity(this, trace);
		return;
	}
#ifndef CLIENT_DLL
	// What the sweep touched may have removed the entity.
	ServerEdict *edict = GetEdict();
	if (!edict || edict->IsFree())
		return;
#endif
	if (trace.m_flFraction != 1.0f)
		ResolveFlyHit(trace, move);
	CheckWaterCrossing();
}
