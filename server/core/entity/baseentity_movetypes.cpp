// The server's per-tick simulation step that picks the move by move type,
// the moves of entities that fly, fall and slide, the swept move with its
// trigger touches and impacts, conveyors and stuck checks. The integrator
// steps and collision responses it uses are shared with the client
// (game_shared/entity/baseentity_movement.cpp). Step movers and pushers have
// their own files; entities of the physics move type are moved by the
// physics engine and only think here.
#include <cmath>

#include "engine/ivphysics.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/physics/physicshook.h"
#include "tier0/dbg.h"

// Registered for the profiler's entity scope; nothing reads it.
ConVar vprof_scope_entity_gamephys("vprof_scope_entity_gamephys", "0", 0);

namespace
{
bool EdictFreed(const CBaseEntity *entity)
{
	ServerEdict *edict = entity->GetEdict();
	return !edict || edict->IsFree();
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
		if (!(m_fFlags & FL_BASEVELOCITY) && !IsZeroVector(m_vecBaseVelocity))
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
	TossMove();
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

// ---------------------------------------------------------------------------
// Water and conveyors.

bool CBaseEntity::IsDeepInWater() const
{
	return m_nWaterLevel > 1;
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
