// CBaseEntity: step movement (move type 3).
//
// A step entity moves only when its main think is due: the whole time since
// its last think is integrated in one interval (gravity in two halves,
// ground friction, a clip move against up to four surfaces and a ground
// probe under the box's corners). While its next think is more than half a
// second away, or it has none, it still falls and slides every tick with the
// frame time.
//
// Because it jumps between think times, each think also records where it
// stood before and where it stands now, with the tick of its next think, in
// its step-simulation record; the network proxies then send an origin and
// angles interpolated tick by tick between the two.
#include "server/animation/baseanimating.h"
#include "server/core/entity/baseentity.h"

#include "engine/icvar.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/bullets.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/serverframe.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/quaternion.h"
#include "tier1/splines.h"

ConVar sv_teststepsimulation("sv_teststepsimulation", "1", 0);
ConVar npc_vphysics("npc_vphysics", "0", 0);


ConVar step_spline("step_spline", "0", 0);

namespace
{
// More main-think delay than this and the entity moves every tick instead.
const float STEP_THINK_HORIZON = 0.5f;
// A floor: a plane whose normal's z is above this.
const float STEP_FLOOR_NORMAL_Z = 0.7f;
// The squared speed (4096 units per second) from which a step is a teleport.
const float STEP_TELEPORT_SPEED_SQR = 16777216.0f;
const int STEP_MAX_BUMPS = 4;
const int STEP_MAX_CLIP_PLANES = 5;

StepSimulationData *StepRecordOf(CBaseEntity *entity)
{
	return static_cast<StepSimulationData *>(entity->FindAttachedDataObject(DATAOBJECT_STEPSIMULATION));
}

// The fraction of the way from the start step's tick to the end step's at
// the tick count, clamped to [0, 1]; the fallback when the span is below one
// tick.
float StepFraction(const StepSimulationStep &start, const StepSimulationStep &end, int tickCount, float fallback)
{
	int span = end.m_nTickCount - start.m_nTickCount;
	if (span < 1)
		return fallback;
	float f = static_cast<float>(tickCount - start.m_nTickCount) / static_cast<float>(span);
	if (f < 0.0f)
		return 0.0f;
	if (f > 1.0f)
		return 1.0f;
	return f;
}

// Picks the two steps to interpolate between at the tick count, and the
// fraction between them. False when the three-point spline applies instead
// (a previous step exists and "step_spline" is on).
bool ChooseStepSpan(const StepSimulationData &record, int tickCount, const StepSimulationStep *&start,
	const StepSimulationStep *&end, float &f)
{
	f = StepFraction(record.m_Current, record.m_Next, tickCount, 1.0f);
	start = &record.m_Current;
	end = &record.m_Next;

	const bool hasPrevious =
		record.m_Previous.m_nTickCount != 0 && record.m_Previous.m_nTickCount < record.m_Current.m_nTickCount;
	if (!hasPrevious)
		return true;
	if (step_spline.GetFloat() != 0.0f)
		return false;
	if (record.m_Discontinuity.m_nTickCount > record.m_Current.m_nTickCount)
	{
		if (record.m_Discontinuity.m_nTickCount < tickCount)
		{
			start = &record.m_Discontinuity;
			end = &record.m_Next;
		}
		else
		{
			start = &record.m_Current;
			end = &record.m_Discontinuity;
		}
		f = StepFraction(*start, *end, tickCount, f);
	}
	return true;
}

void StoreStep(StepSimulationStep &step, int tick, const Vector &origin, const QAngle &angles)
{
	step.m_nTickCount = tick;
	step.m_vecOrigin = origin;
	AnglesToQuaternion(angles, step.m_qRotation);
}
} // namespace

// ---------------------------------------------------------------------------
// The step of move type 3.

void CBaseEntity::MoveStepStepping()
{
	// The proxies interpolate these every tick, so they count as changed.
	NoteNetworkVarChanged(&m_vecOrigin);
	NoteNetworkVarChanged(&m_angRotation);
	StoreSimulationTime(gpGlobals->m_flCurTime);

	PhysicsRunDueThinks(this, THINK_RUN_CONTEXTS_ONLY);

	const int thinkTick = m_nNextThinkTick;
	float thinkTime = TickToTime(thinkTick);
	if (thinkTime <= 0.0f || thinkTime - gpGlobals->m_flCurTime > STEP_THINK_HORIZON)
	{
		// No main think soon: move with the frame time now.
		StepRunInterval(gpGlobals->m_flFrameTime);
		CheckWaterCrossing();
		StampLastThink(-1, gpGlobals->m_flCurTime);
		return;
	}
	if (thinkTick > gpGlobals->m_nTickCount)
		return;

	const Vector oldOrigin = CurrentAbsOrigin();
	IPhysicsObject *object = PhysicsObject();
	if (npc_vphysics.GetInt() != 0 && object && !m_pParent.Get())
	{
		// Follow the physics shadow when something pushed it away (or when
		// the entity is stuck where it stands).
		Vector shadowOrigin;
		QAngle shadowAngles;
		if (object->GetShadowPosition(&shadowOrigin, &shadowAngles))
		{
			Vector delta = shadowOrigin - oldOrigin;
			bool take = DotProduct(delta, delta) >= 1.0f;
			if (!take)
			{
				CTraceResult trace;
				TraceEntityMove(this, oldOrigin, oldOrigin, GetSolidMask(), trace);
				take = trace.m_bStartSolid;
			}
			if (take)
			{
				SetAbsoluteOrigin(shadowOrigin);
				TouchTriggersHere(nullptr);
			}
		}
	}

	if (thinkTime < gpGlobals->m_flCurTime)
		thinkTime = gpGlobals->m_flCurTime;
	const float dt = thinkTime - LastThinkSeconds(nullptr);

	StepRecordAndRun(dt);
	CheckWaterCrossing();

	object = PhysicsObject();
	if (object && CurrentAbsOrigin() != oldOrigin)
		object->UpdateShadow(CurrentAbsOrigin(), QAngle(0.0f, 0.0f, 0.0f), (m_fFlags & FL_FLY) != 0, dt);

	RelinkChildren(gpGlobals->m_flFrameTime);
}

// ---------------------------------------------------------------------------
// One interval.

void CBaseEntity::StepRecordAndRun(float dt)
{
	StepCheckTestFlag();
	StepSimulationData *record = StepRecordOf(this);
	if (!record)
	{
		StepRunInterval(dt);
		PhysicsRunDueThinks(this, THINK_RUN_MAIN_ONLY);
		return;
	}

	record->m_bOriginActive = 1;
	record->m_bAnglesActive = 1;
	record->m_nLastProcessTickCount = -1;
	record->m_vecNetworkOrigin.Init();
	record->m_angNetworkAngles.Init();
	record->m_Previous = record->m_Current;
	StoreStep(record->m_Current, gpGlobals->m_nTickCount, GetSteppedOrigin(), GetSteppedAngles());

	StepRunInterval(dt);
	PhysicsRunDueThinks(this, THINK_RUN_MAIN_ONLY);

	if (CBaseAnimating *animating = AsAnimating())
		animating->UpdateFloorEstimate();

	// The think may have changed what the entity carries: look the record up
	// again rather than write through a pointer that may be gone.
	record = StepRecordOf(this);
	if (!record)
		return;

	int nextTick = m_nNextThinkTick;
	if (IsSimulatingOnAlternateTicks())
		nextTick++;
	const QAngle &steppedAngles = GetSteppedAngles();
	StoreStep(record->m_Next, nextTick, GetSteppedOrigin(), steppedAngles);
	record->m_angNextRotation = steppedAngles;

	if (dt > 0.0f)
	{
		Vector moved = record->m_Next.m_vecOrigin - record->m_Current.m_vecOrigin;
		if (DotProduct(moved, moved) / (dt * dt) >= STEP_TELEPORT_SPEED_SQR)
		{
			record->m_bOriginActive = 0;
			record->m_bAnglesActive = 0;
		}
	}
}

void CBaseEntity::StepRunInterval(float dt)
{
	SanitizeMotion();
	const bool wasOnGround = (m_fFlags & FL_ONGROUND) != 0;
	const bool inWater = IsDeepInWater();

	bool falling = false;
	const bool swimming = (m_fFlags & FL_SWIM) && m_nWaterLevel > 0;
	if (!wasOnGround && !(m_fFlags & FL_FLY) && !swimming && !inWater)
	{
		AddHalfGravity(dt);
		falling = true;
	}

	if (!(m_fFlags & FL_STEPMOVEMENT) &&
		(!IsZeroVector(CurrentAbsVelocity()) || !IsZeroVector(m_vecBaseVelocity)))
	{
		AssignGroundEntity(nullptr);

		if (wasOnGround)
		{
			Vector velocity = CurrentAbsVelocity();
			const float speed = velocity.Length();
			if (speed != 0.0f)
			{
				const float friction = sv_friction.GetFloat() * m_flFriction;
				const float stopSpeed = sv_stopspeed.GetFloat();
				const float control = speed < stopSpeed ? stopSpeed : speed;
				float newSpeed = speed - dt * control * friction;
				if (newSpeed < 0.0f)
					newSpeed = 0.0f;
				const float scale = newSpeed / speed;
				velocity.x *= scale;
				velocity.y *= scale;
				SetAbsoluteVelocity(velocity);
			}
		}

		SetAbsoluteVelocity(CurrentAbsVelocity() + m_vecBaseVelocity);
		AdvanceAngles(dt);
		SanitizeMotion();
		PhysicsTryMove(this, dt, nullptr);
		SanitizeMotion();
		SetAbsoluteVelocity(CurrentAbsVelocity() - m_vecBaseVelocity);
		SanitizeMotion();

		if (!(m_fFlags & FL_ONGROUND))
			StepFindGroundUnderCorners();

		TouchTriggersHere(nullptr);
	}

	if (!(m_fFlags & FL_ONGROUND) && falling)
		AddHalfGravity(dt);
}

void CBaseEntity::AddHalfGravity(float dt)
{
	Vector velocity = CurrentAbsVelocity();
	velocity.z -= EffectiveGravity(this) * dt * 0.5f;
	velocity.z += m_vecBaseVelocity.z * gpGlobals->m_flFrameTime;
	SetAbsoluteVelocity(velocity);
	StoreBaseVelocity(this, Vector(m_vecBaseVelocity.x, m_vecBaseVelocity.y, 0.0f));
	SanitizeMotion();
}

// ---------------------------------------------------------------------------
// The clip move.

int PhysicsTryMove(CBaseEntity *entity, float time, CTraceResult *stepTrace)
{
	const unsigned int mask = entity->GetSolidMask();
	const Vector entryVelocity = entity->CurrentAbsVelocity();
	Vector velocity = entryVelocity;
	Vector clipSource = entryVelocity;
	Vector planes[STEP_MAX_CLIP_PLANES];
	int planeCount = 0;
	float timeLeft = time;
	int blocked = 0;

	for (int bump = 0; bump < STEP_MAX_BUMPS && !IsZeroVector(velocity); bump++)
	{
		const Vector start = entity->CurrentAbsOrigin();
		Vector end;
		VectorMultiplyAdd(start, timeLeft, velocity, end);
		CTraceResult trace;
		UTIL_TraceEntityHull(entity, start, end, mask, &trace);

		if (trace.m_bAllSolid)
		{
			entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
			return STEPMOVE_BLOCKED_STUCK;
		}
		if (trace.m_flFraction > 0.0f)
		{
			entity->SetAbsoluteOrigin(trace.m_vecEnd);
			clipSource = velocity;
			planeCount = 0;
		}
		if (trace.m_flFraction == 1.0f)
			break;

		CBaseEntity *hit = trace.m_pEnt;
		if (!hit)
		{
			entity->SetAbsoluteVelocity(velocity);
			Warning("PhysicsTryMove: !trace.u.ent");
			return STEPMOVE_BLOCKED_STUCK;
		}

		const Vector &normal = trace.m_Plane.normal;
		if (normal.z > STEP_FLOOR_NORMAL_Z)
		{
			blocked |= STEPMOVE_BLOCKED_FLOOR;
			if (entity->MayStandOn(hit))
			{
				if (hit != entity->m_hGroundEntity.Get())
				{
					entity->m_flGroundChangeTime =
						gpGlobals->m_flCurTime + time - (1.0f - trace.m_flFraction) * timeLeft;
				}
				entity->AssignGroundEntity(hit);
			}
		}
		if (normal.z == 0.0f)
		{
			blocked |= STEPMOVE_BLOCKED_WALL;
			if (stepTrace)
				*stepTrace = trace;
		}

		entity->NoteImpact(hit, trace);
		ServerEdict *edict = entity->GetEdict();
		if (entity->IsMarkedForDeletion() || (edict && edict->IsFree()))
			break;

		timeLeft -= timeLeft * trace.m_flFraction;

		if (planeCount >= STEP_MAX_CLIP_PLANES)
		{
			entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
			return blocked;
		}
		planes[planeCount++] = normal;

		if (entity->m_MoveType == MOVETYPE_WALK &&
			(!(entity->m_fFlags & FL_ONGROUND) || entity->m_flFriction != 1.0f))
		{
			const float bounce = 1.0f + sv_bounce.GetFloat() * (1.0f - entity->m_flFriction);
			Vector clipped = clipSource;
			for (int i = 0; i < planeCount; i++)
			{
				if (planes[i].z > STEP_FLOOR_NORMAL_Z)
				{
					ClipVelocityToPlane(clipSource, planes[i], clipped, 1.0f);
					clipSource = clipped;
				}
				else
				{
					ClipVelocityToPlane(clipSource, planes[i], clipped, bounce);
				}
			}
			velocity = clipped;
			clipSource = clipped;
		}
		else
		{
			int i = 0;
			Vector clipped;
			for (; i < planeCount; i++)
			{
				ClipVelocityToPlane(clipSource, planes[i], clipped, 1.0f);
				int j = 0;
				for (; j < planeCount; j++)
				{
					if (j != i && DotProduct(clipped, planes[j]) < 0.0f)
						break;
				}
				if (j == planeCount)
					break;
			}
			if (i != planeCount)
			{
				velocity = clipped;
			}
			else
			{
				if (planeCount != 2)
				{
					entity->SetAbsoluteVelocity(velocity);
					return blocked;
				}
				// Slide along the crease of the two planes.
				Vector crease;
				VectorCrossProduct(planes[0], planes[1], crease);
				velocity = crease * DotProduct(velocity, crease);
			}
			if (DotProduct(velocity, entryVelocity) <= 0.0f)
			{
				// Never turn back: that oscillates in corners.
				entity->SetAbsoluteVelocity(Vector(0.0f, 0.0f, 0.0f));
				return blocked;
			}
		}
	}

	entity->SetAbsoluteVelocity(velocity);
	return blocked;
}

// ---------------------------------------------------------------------------
// The ground under the corners.

void CBaseEntity::StepFindGroundUnderCorners()
{
	const Vector &origin = CurrentAbsOrigin();
	const Vector mins = origin + m_Collision.BoxMins();
	const Vector maxs = origin + m_Collision.BoxMaxs();
	const unsigned int mask = GetSolidMask();
	const bool npc = IsNonPlayerCharacter();
	const float z = mins.z - 1.0f;
	const Vector corners[4] = {
		Vector(mins.x, mins.y, z),
		Vector(mins.x, maxs.y, z),
		Vector(maxs.x, mins.y, z),
		Vector(maxs.x, maxs.y, z),
	};
	for (const Vector &point : corners)
	{
		CTraceResult trace;
		if (npc)
		{
			UTIL_TraceLineForEntity(this, point, point, mask, m_CollisionGroup, &trace);
		}
		else
		{
			CTraceFilterSimple filter(this, COLLISION_GROUP_NONE);
			CTraceRay ray;
			ray.InitLine(point, point);
			enginetrace->TraceRay(ray, mask, &filter, &trace);
			// The probe is drawn depth-tested (the shared trace helpers draw
			// over geometry).
			if (r_visualizetraces.GetInt() != 0)
				DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, false, -1.0f);
		}
		if (trace.m_bStartSolid)
		{
			AssignGroundEntity(trace.m_pEnt);
			return;
		}
	}
}

// ---------------------------------------------------------------------------
// The step-simulation record.

void CBaseEntity::StepCheckTestFlag()
{
	const bool flag = g_bTestStepSimulation;
	if (flag != m_bSimulatedEveryTick)
		StoreSimulatedEveryTick(flag);
	const bool hasRecord = HasAttachedDataObject(DATAOBJECT_STEPSIMULATION);
	if (flag)
	{
		if (!hasRecord)
			CreateAttachedDataObject(DATAOBJECT_STEPSIMULATION);
	}
	else if (hasRecord)
	{
		DestroyAttachedDataObject(DATAOBJECT_STEPSIMULATION);
	}
}

bool CBaseEntity::StepNetworkOrigin(StepSimulationData *record)
{
	if (!record || !record->m_bOriginActive)
		return false;
	const int tickCount = gpGlobals->m_nTickCount;
	record->m_nLastProcessTickCount = tickCount;

	if (GetSteppedOrigin() != record->m_Next.m_vecOrigin)
	{
		// Moved outside the step (a teleport): no interpolation until the
		// next think records a fresh step.
		record->m_bOriginActive = 0;
		return false;
	}

	const StepSimulationStep *start;
	const StepSimulationStep *end;
	float f;
	if (!ChooseStepSpan(*record, tickCount, start, end, f))
	{
		HermiteSplineThreePoints(record->m_Previous.m_vecOrigin, record->m_Current.m_vecOrigin,
			record->m_Next.m_vecOrigin, f, record->m_vecNetworkOrigin);
		return true;
	}
	VectorMultiplyAdd(start->m_vecOrigin, f, end->m_vecOrigin - start->m_vecOrigin, record->m_vecNetworkOrigin);
	return true;
}

bool CBaseEntity::StepNetworkAngles(StepSimulationData *record)
{
	if (!record || !record->m_bAnglesActive)
		return false;
	const int tickCount = gpGlobals->m_nTickCount;
	record->m_nLastProcessTickCount = tickCount;

	if (GetSteppedAngles() != record->m_angNextRotation)
	{
		record->m_bAnglesActive = 0;
		return false;
	}

	const StepSimulationStep *start;
	const StepSimulationStep *end;
	float f;
	Quaternion rotation;
	if (!ChooseStepSpan(*record, tickCount, start, end, f))
		QuaternionSpline(record->m_Previous.m_qRotation, record->m_Current.m_qRotation, record->m_Next.m_qRotation,
			f, rotation);
	else
		QuaternionSlerp(start->m_qRotation, end->m_qRotation, f, rotation);
	QuaternionToAngles(rotation, record->m_angNetworkAngles);
	return true;
}

bool CBaseEntity::RecordStepDiscontinuity(float time, const Vector &origin, const QAngle &angles)
{
	if (m_MoveType != MOVETYPE_STEP)
		return false;
	StepSimulationData *record = StepRecordOf(this);
	if (!record)
		return false;
	StoreStep(record->m_Discontinuity, TimeToTick(time), origin, angles);
	return true;
}
