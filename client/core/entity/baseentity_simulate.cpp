// C_BaseEntity: the client's simulation of the entities it moves itself:
// one engine tick of thinks and movement by move type, the think runner
// with its time limit and the swept move. The integrator steps and collision
// responses are shared with the server (game_shared/entity/
// baseentity_movement.cpp). The water state the movement keeps is here too.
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
#include "game_shared/util/gametime.h"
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
// Water-type bits that must all be present for a current to push, and the
// current's direction bits.
const int kCurrentMask = MASK_WATER | CONTENTS_CURRENT_0 | CONTENTS_CURRENT_90 | CONTENTS_CURRENT_180 |
	CONTENTS_CURRENT_270 | CONTENTS_CURRENT_UP | CONTENTS_CURRENT_DOWN;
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

bool IsZero(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The entity a trace hit: the client's traces record client entities.
C_BaseEntity *HitEntity(const CTraceResult &trace)
{
	return reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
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
		SimulateParentedNone();
		break;
	case MOVETYPE_STEP:
		SimulateStepThinks();
		break;
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		SimulateTossMove();
		break;
	case MOVETYPE_VPHYSICS:
		break;
	case MOVETYPE_PUSH:
	case MOVETYPE_NOCLIP:
		SimulateThinkOnly();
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
	return MASK_SOLID_BASE;
}

void C_BaseEntity::SimulateParentedNone()
{
	// Parented: its place follows the parent's.
	GetAbsoluteOrigin();
	RunThinkFunctions(THINK_RUN_ALL);
}

void C_BaseEntity::SimulateStepThinks()
{
	// A stepping entity is not moved by the client.
	RunThinkFunctions(THINK_RUN_CONTEXTS_ONLY);
	RunThinkFunctions(THINK_RUN_MAIN_ONLY);
}

void C_BaseEntity::SimulateThinkOnly()
{
	// Pushers and noclip entities are not moved by the client.
	RunThinkFunctions(THINK_RUN_ALL);
}

void C_BaseEntity::SimulateTossMove()
{
	ApplyWaterCurrent();
	// A think may release the entity: nothing of it is read after that.
	if (!RunThinkFunctions(THINK_RUN_ALL))
		return;
	TossMove();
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
	SweepMove(position - GetAbsoluteOrigin(), trace);
	SanitizeMotion();
	if (trace.m_bAllSolid)
	{
		m_vecVelocity = Vector(0, 0, 0);
		m_vecAngVelocity = Vector(0, 0, 0);
	}
	else
		CheckWaterCrossing();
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
	StampLastThink(index, Now());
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

void C_BaseEntity::SweepMove(const Vector &push, CTraceResult &trace)
{
	SweepEntityBox(GetAbsoluteOrigin(), push, trace);
	if (trace.m_flFraction != 0.0f)
		SetAbsoluteOrigin(trace.m_vecEnd);
	m_vecNetworkOrigin = m_vecOrigin;
	m_angNetworkAngles = m_angRotation;
	if (C_BaseEntity *hit = HitEntity(trace))
		ReportImpact(hit, trace);
}

// ---------------------------------------------------------------------------
// Movement steps.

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
