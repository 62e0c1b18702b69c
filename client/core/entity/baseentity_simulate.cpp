// C_BaseEntity: the client's simulation of the entities it moves itself:
// one engine tick of thinks and movement by move type, the think runner
// with its time limit, the swept move, and the movement steps of tossed and
// flying entities (gravity, velocity limits, water, collision responses).
// The water state the movement keeps is here too.
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/clientphysics.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/watertype.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/convar.h"

ConVar think_limit("think_limit", "10", FCVAR_REPLICATED,
	"Maximum think time in milliseconds, warning is printed if this is exceeded.");

namespace
{
// The label of the entity base class in the overlong-think message.
const char *const THINK_TYPE_LABEL = "C_BaseEntity";
// The contents mask of movement traces.
const unsigned int kSolidMask = 0x0200400B;
// A move that leaves less than this speed (30 units a second) settles.
const float kRestSpeedSquared = 900.0f;
// Surfaces whose normal z is above this are floors.
const float kFloorNormalZ = 0.7f;
// The most elastic a bounce may be.
const float kMaxElasticity = 0.9f;
// Water-type bits that must all be present for a current to push, and the
// current's direction bits.
const int kCurrentMask = 0xFC4030;
const struct
{
	int bit;
	Vector direction;
} kCurrentDirections[] = {{0x40000, Vector(1, 0, 0)}, {0x80000, Vector(0, 1, 0)}, {0x100000, Vector(-1, 0, 0)},
	{0x200000, Vector(0, -1, 0)}, {0x400000, Vector(0, 0, 1)}, {0x800000, Vector(0, 0, -1)}};
// Speed a current adds per water level.
const float kCurrentSpeed = 50.0f;

int TickCount()
{
	return gpGlobals ? gpGlobals->m_nTickCount : 0;
}

float FrameTime()
{
	return gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
}

float CurrentTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

bool IsZero(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Friction and elasticity of a surface-properties index; 1 and 1 without
// the surface properties.
void SurfaceFrictionAndElasticity(int surfaceProps, float &friction, float &elasticity)
{
	friction = 1.0f;
	elasticity = 1.0f;
	if (physprops)
		physprops->GetPhysicsProperties(surfaceProps, nullptr, nullptr, &friction, &elasticity);
}

// Whether a vertical speed is less than gravity takes away in one frame.
bool RestsOnGround(const C_BaseEntity *entity, float verticalSpeed)
{
	return verticalSpeed < entity->EffectiveGravity() * FrameTime();
}

void ComeToRest(C_BaseEntity *entity)
{
	entity->SetAbsoluteVelocity(Vector(0, 0, 0));
	entity->m_vecAngVelocity = Vector(0, 0, 0);
}

// The entity a trace hit: the client's traces record client entities.
C_BaseEntity *HitEntity(const CTraceResult &trace)
{
	return reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
}

// Stands the entity on what the trace hit, when that can be stood on.
void StandOnHitEntity(C_BaseEntity *entity, const CTraceResult &trace)
{
	C_BaseEntity *hit = HitEntity(trace);
	if (hit && hit->CanBeStoodOn())
		entity->AssignGroundEntity(hit);
}

// The velocity with its component into the plane taken away, overbounce
// times; components that end up within 0.1 of 0 become 0.
void ClipVelocity(const Vector &in, const Vector &normal, Vector &out, float overbounce)
{
	const float backoff = DotProduct(in, normal) * overbounce;
	for (int i = 0; i < 3; ++i)
	{
		float value = in[i] - normal[i] * backoff;
		if (value > -0.1f && value < 0.1f)
			value = 0.0f;
		out[i] = value;
	}
}

// Whether the entity leaves its ground before a toss or custom move: when
// it rises, or its ground is gone or cannot be stood on.
bool LeavesGround(C_BaseEntity *entity, float verticalSpeed)
{
	C_BaseEntity *ground = entity->GroundEntity();
	return verticalSpeed > 0.0f || !ground || !ground->CanBeStoodOn();
}
} // namespace

// ---------------------------------------------------------------------------
// One tick.

void C_BaseEntity::PhysicsSimulate()
{
	const int tick = TickCount();
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;

	C_BaseEntity *parent = GetMoveParentEntity();
	if ((m_MoveType == MOVETYPE_NONE && !parent) || m_MoveType == MOVETYPE_VPHYSICS)
	{
		RunThinkFunctions(THINK_RUN_ALL);
		return;
	}
	if (!GroundEntity())
		m_fFlags &= ~FL_ONGROUND;

	if (parent)
		parent->PhysicsSimulate();
	else
	{
		if (!(m_fFlags & FL_BASEVELOCITY) && !IsZero(m_vecBaseVelocity))
		{
			SetAbsoluteVelocity(CurrentAbsVelocity() + m_vecBaseVelocity * (1.0f + FrameTime() * 0.5f));
			m_vecBaseVelocity = Vector(0, 0, 0);
		}
		m_fFlags &= ~FL_BASEVELOCITY;
	}

	switch (m_MoveType)
	{
	case MOVETYPE_NONE:
		// Parented: its place follows the parent's.
		GetAbsoluteOrigin();
		RunThinkFunctions(THINK_RUN_ALL);
		break;
	case MOVETYPE_STEP:
		// A stepping entity is not moved by the client.
		RunThinkFunctions(THINK_RUN_CONTEXTS_ONLY);
		RunThinkFunctions(THINK_RUN_MAIN_ONLY);
		break;
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		SimulateTossMove();
		break;
	case MOVETYPE_VPHYSICS:
		break;
	case MOVETYPE_PUSH:
	case MOVETYPE_NOCLIP:
		// Pushers and noclip entities are not moved by the client.
		RunThinkFunctions(THINK_RUN_ALL);
		break;
	case MOVETYPE_CUSTOM:
		SimulateCustomMove();
		break;
	default:
		Warning("PhysicsSimulate: %s bad movetype %d", GetClassname(), m_MoveType);
		break;
	}
}

unsigned int C_BaseEntity::GetSolidMask()
{
	return kSolidMask;
}

void C_BaseEntity::SimulateTossMove()
{
	ApplyWaterCurrent();
	// A think may release the entity: nothing of it is read after that.
	if (!RunThinkFunctions(THINK_RUN_ALL))
		return;

	if (LeavesGround(this, CurrentAbsVelocity().z))
		AssignGroundEntity(nullptr);

	if ((m_fFlags & FL_ONGROUND) && IsZero(CurrentAbsVelocity()))
	{
		m_vecAngVelocity = Vector(0, 0, 0);
		if (IsZero(m_vecBaseVelocity))
			return;
	}

	ClampVelocity();
	Vector move;
	if (m_MoveType == MOVETYPE_FLY || (m_fFlags & FL_FLY))
	{
		move = (CurrentAbsVelocity() + m_vecBaseVelocity) * FrameTime();
		ClampVelocity();
	}
	else
		AddGravityMove(move);
	IntegrateAngles(FrameTime());

	CTraceResult trace;
	PushEntityBy(move, trace);
	ClampVelocity();
	if (trace.m_bAllSolid)
	{
		ComeToRest(this);
		return;
	}
	if (trace.m_flFraction != 1.0f)
		ResolveFlyCollisionByMode(trace, move);
	CheckWaterTransition();
}

void C_BaseEntity::SimulateCustomMove()
{
	ApplyWaterCurrent();
	if (!RunThinkFunctions(THINK_RUN_ALL))
		return;

	if (LeavesGround(this, m_vecVelocity.z))
		AssignGroundEntity(nullptr);

	Vector position = GetAbsoluteOrigin();
	Vector velocity = m_vecVelocity;
	QAngle angles = GetAbsoluteAngles();
	Vector angularVelocity = m_vecAngVelocity;
	CustomPhysicsStep(position, velocity, angles, angularVelocity);
	m_vecVelocity = velocity;
	m_vecAngVelocity = angularVelocity;
	SetAbsoluteAngles(angles);

	CTraceResult trace;
	PushEntityBy(position - GetAbsoluteOrigin(), trace);
	ClampVelocity();
	if (trace.m_bAllSolid)
	{
		m_vecVelocity = Vector(0, 0, 0);
		m_vecAngVelocity = Vector(0, 0, 0);
	}
	else
		CheckWaterTransition();
}

// ---------------------------------------------------------------------------
// Thinking.

bool C_BaseEntity::RunThinkFunctions(int kind)
{
	if (m_iEFlags & EFL_NO_THINK_FUNCTION)
		return true;
	if (kind != THINK_RUN_CONTEXTS_ONLY && !RunOneThink(-1, &C_BaseEntity::RunThink))
		return false;
	if (kind == THINK_RUN_MAIN_ONLY)
		return true;
	// The count is read at every step: contexts a think adds are visited too.
	for (int i = 0; i < m_aThinkFunctions.Count(); i++)
	{
		if (!RunOneThink(i, m_aThinkFunctions[i].m_pfnThink))
			return false;
	}
	return true;
}

bool C_BaseEntity::RunOneThink(int index, THINKPTR function)
{
	const int tick = NextThinkTickAt(index);
	if (tick <= 0 || tick > TickCount())
		return true;
	ScheduleThinkAt(index, -1.0f);
	// A think may release the entity (a particle entity's expiry): then its
	// handle no longer resolves and nothing of it may be read.
	const CBaseHandle self = m_RefEHandle;
	DispatchThinkTimed(function);
	if (self.IsValid() && ResolveClientHandle(self) != this)
		return false;
	StampLastThink(index, CurrentTime());
	return !IsMarkedForDeletion();
}

void C_BaseEntity::DispatchThinkTimed(THINKPTR function)
{
	const float limit = think_limit.GetFloat();
	if (limit == 0.0f)
	{
		if (function)
			(this->*function)();
		return;
	}
	// The message names the entity, read before a think that may release it.
	const CBaseHandle self = m_RefEHandle;
	const double start = Plat_FloatTime();
	if (function)
		(this->*function)();
	const float elapsed = static_cast<float>((Plat_FloatTime() - start) * 1000.0);
	if (elapsed > limit)
	{
		const bool gone = self.IsValid() && ResolveClientHandle(self) != this;
		Msg("CLIENT:  %s(%s) thinking for %.02f ms!!!\n", gone ? "" : GetClassname(), THINK_TYPE_LABEL, elapsed);
	}
}

void C_BaseEntity::RunThink()
{
	if (m_pfnThink)
		(this->*m_pfnThink)();
}

// ---------------------------------------------------------------------------
// Moving.

void C_BaseEntity::SweepEntityBox(const Vector &start, const Vector &delta, CTraceResult &trace)
{
	unsigned int mask = GetSolidMask();
	if (GetSolidKind() == SOLID_NONE || (GetSolidFlagBits() & (FSOLID_NOT_SOLID | FSOLID_VOLUME_CONTENTS)))
		mask &= ~CONTENTS_MONSTER;
	UTIL_TraceHullIgnore(start, start + delta, GetBoxMins(), GetBoxMaxs(), mask, this, m_CollisionGroup, &trace);
}

void C_BaseEntity::PushEntityBy(const Vector &delta, CTraceResult &trace)
{
	SweepEntityBox(GetAbsoluteOrigin(), delta, trace);
	if (trace.m_flFraction != 0.0f)
		SetAbsoluteOrigin(trace.m_vecEnd);
	m_vecNetworkOrigin = m_vecOrigin;
	m_angNetworkAngles = m_angRotation;
	if (C_BaseEntity *hit = HitEntity(trace))
		ReportImpact(hit, trace);
}

// ---------------------------------------------------------------------------
// Movement steps.

float C_BaseEntity::EffectiveGravity() const
{
	const float scale = m_flGravity != 0.0f ? m_flGravity : 1.0f;
	return sv_gravity.GetFloat() * scale;
}

bool C_BaseEntity::CanBeStoodOn() const
{
	if (GetSolidFlagBits() & FSOLID_NOT_STANDABLE)
		return false;
	const int type = GetSolidKind();
	if (type == SOLID_BSP || type == SOLID_BBOX || type == SOLID_VPHYSICS)
		return true;
	// Other solid kinds stand by their model: a brush model can be stood on.
	const EngineModel *model = GetModelPointer();
	return model && modelinfoclient && modelinfoclient->GetModelType(model) == MODEL_TYPE_BRUSH;
}

bool C_BaseEntity::ApplyWaterCurrent()
{
	const int waterType = GetWaterContents();
	if (!GetMoveParentEntity() && (waterType & kCurrentMask) == kCurrentMask)
	{
		Vector direction(0, 0, 0);
		for (const auto &current : kCurrentDirections)
		{
			if (waterType & current.bit)
				direction += current.direction;
		}
		m_vecBaseVelocity += direction * (kCurrentSpeed * m_nWaterLevel);
	}
	return m_nWaterLevel > 1;
}

void C_BaseEntity::UpdateWaterLevel()
{
	m_nWaterLevel = 0;
	m_nWaterType = 0;
	if (!enginetrace)
		return;
	Vector point;
	m_Collision.BoxFractionToWorld(Vector(0.5f, 0.5f, 0.0f), &point);
	const int contents = enginetrace->GetPointContents(point);
	if (!(contents & MASK_WATER))
		return;
	SetWaterContents(contents);
	m_nWaterLevel = 1;
	if (m_Collision.BoundingRadius() == 0.0f)
	{
		m_nWaterLevel = 3;
		return;
	}
	point.z = GetWorldCentre().z;
	if (!(enginetrace->GetPointContents(point) & MASK_WATER))
		return;
	m_nWaterLevel = 2;
	point.z = GetEyePoint().z;
	if (enginetrace->GetPointContents(point) & MASK_WATER)
		m_nWaterLevel = 3;
}

void C_BaseEntity::CheckWaterTransition()
{
	const int before = GetWaterContents();
	UpdateWaterLevel();
	const int after = GetWaterContents();
	if (GetMoveParentEntity())
		return;
	if (after & MASK_WATER)
	{
		if (before == 0)
		{
			CLocalPlayerFilter filter;
			EmitSound(filter, GetEntityIndex(), "BaseEntity.EnterWater");
			Vector velocity = CurrentAbsVelocity();
			velocity.z *= 0.5f;
			SetAbsoluteVelocity(velocity);
		}
	}
	else if (before != 0)
	{
		CLocalPlayerFilter filter;
		EmitSound(filter, GetEntityIndex(), "BaseEntity.ExitWater");
	}
}

void C_BaseEntity::ClampVelocity()
{
	Vector velocity = CurrentAbsVelocity();
	Vector origin = GetAbsoluteOrigin();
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

void C_BaseEntity::AddGravityMove(Vector &move)
{
	const float dt = FrameTime();
	Vector velocity = CurrentAbsVelocity();
	move.x = (velocity.x + m_vecBaseVelocity.x) * dt;
	move.y = (velocity.y + m_vecBaseVelocity.y) * dt;
	if (m_fFlags & FL_ONGROUND)
	{
		move.z = m_vecBaseVelocity.z * dt;
		return;
	}
	const float oldZ = velocity.z;
	const float newZ = oldZ - EffectiveGravity() * dt;
	move.z = (m_vecBaseVelocity.z + (oldZ + newZ) * 0.5f) * dt;
	m_vecBaseVelocity.z = 0.0f;
	velocity.z = newZ;
	SetAbsoluteVelocity(velocity);
	ClampVelocity();
}

void C_BaseEntity::IntegrateAngles(float time)
{
	const QAngle &angles = m_angRotation;
	SetLocalOrientation(QAngle(angles.x + m_vecAngVelocity.x * time, angles.y + m_vecAngVelocity.y * time,
		angles.z + m_vecAngVelocity.z * time));
}

// ---------------------------------------------------------------------------
// Collision responses.

void C_BaseEntity::ResolveFlyCollisionByMode(CTraceResult &trace, Vector &move)
{
	switch (m_MoveCollide)
	{
	case 0: // default
	case 3: // slide
		ResolveSlideCollision(trace, move);
		break;
	case 1: // bounce
		ResolveBounceCollision(trace, move, 0.0f);
		break;
	case 2: // custom
		ResolveFlyCollision(trace, move);
		break;
	default:
		break;
	}
}

void C_BaseEntity::ResolveBounceCollision(CTraceResult &trace, Vector &move, float minimumElasticity)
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
	ClipVelocity(CurrentAbsVelocity(), normal, v, 2.0f);
	v = v * total;
	move = v + base;
	float speedSquared = DotProduct(move, move);
	if (normal.z > kFloorNormalZ)
	{
		if (RestsOnGround(this, move.z))
		{
			v.z = 0.0f;
			move = v + base;
			speedSquared = DotProduct(move, move);
		}
		SetAbsoluteVelocity(v);
		if (speedSquared < kRestSpeedSquared)
		{
			StandOnHitEntity(this, trace);
			ComeToRest(this);
			return;
		}
		// On for the rest of the frame.
		const float left = (1.0f - trace.m_flFraction) * FrameTime();
		Vector baseDirection = base;
		VectorNormalize(baseDirection);
		const float scale = DotProduct(base - v, baseDirection);
		PushEntityBy(v * left + base * (scale * left), trace);
		return;
	}
	if (speedSquared < kRestSpeedSquared)
		ComeToRest(this);
	else
		SetAbsoluteVelocity(v);
}

void C_BaseEntity::ResolveSlideCollision(CTraceResult &trace, Vector &move)
{
	float surfaceFriction, surfaceElasticity;
	SurfaceFrictionAndElasticity(trace.m_Surface.m_nSurfaceProps, surfaceFriction, surfaceElasticity);
	const Vector normal = trace.m_Plane.normal;
	Vector v;
	ClipVelocity(CurrentAbsVelocity(), normal, v, 1.0f);
	if (normal.z <= kFloorNormalZ)
	{
		SetAbsoluteVelocity(v);
		return;
	}
	const Vector base = m_vecBaseVelocity;
	move = v + base;
	if (RestsOnGround(this, move.z))
	{
		v.z = 0.0f;
		move = v + base;
	}
	const float speedSquared = DotProduct(move, move);
	SetAbsoluteVelocity(v);
	if (speedSquared < kRestSpeedSquared)
	{
		StandOnHitEntity(this, trace);
		ComeToRest(this);
		return;
	}
	PushEntityBy((v + base) * ((1.0f - trace.m_flFraction) * FrameTime() * surfaceFriction), trace);
}

void C_BaseEntity::ResolveFlyCollision(CTraceResult &trace, Vector &move)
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
// Network placement and water state.

void C_BaseEntity::ApplyNetworkedPlacement(bool force)
{
	if (force || m_vecOrigin != m_vecNetworkOrigin)
		SetLocalPosition(m_vecNetworkOrigin);
	if (force || m_angRotation != m_angNetworkAngles)
		SetLocalOrientation(m_angNetworkAngles);
}

int C_BaseEntity::GetWaterContents() const
{
	return WaterTypeContents(m_nWaterType);
}

void C_BaseEntity::SetWaterContents(int contents)
{
	m_nWaterType = ContentsWaterType(contents);
}

bool C_BaseEntity::FloatsInFluid()
{
	// The density of water, in kilograms per cubic metre.
	const float kWaterDensity = 1000.0f;
	if (!(m_iEFlags & EFL_FLOATS_BY_DENSITY) || !m_pPhysicsObject || !physprops)
		return false;
	float density = 0.0f;
	physprops->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	return density < kWaterDensity;
}

bool C_BaseEntity::CollidesWithGroup(int collisionGroup, int contentsMask) const
{
	if (m_CollisionGroup == COLLISION_GROUP_DEBRIS)
		return (contentsMask & CONTENTS_DEBRIS) != 0;
	return true;
}

bool C_BaseEntity::BeginTickSimulation()
{
	if (C_BaseEntity *parent = GetMoveParentEntity())
		parent->PhysicsSimulate();
	const int tick = TickCount();
	if (m_nSimulationTick == tick)
		return false;
	m_nSimulationTick = tick;
	return true;
}
