// CBaseAnimating's motion queries (how far and which way its sequences
// move it), the hand-off of a dying entity to a client ragdoll, burning and
// dissolving, the timed width-scale change, distance fading, copying one
// entity's animation to another and the collision box of a sequence.
#include <cmath>

#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/geometryutils.h"
#include "server/effects/entitydissolve.h"
#include "server/effects/entityflame.h"

namespace
{
} // namespace

// ---------------------------------------------------------------------------
// Motion queries.

void CBaseAnimating::SequenceLinearMotion(int sequence, Vector &motion)
{
	// Without a model the output is zeroed, so callers can use it unchecked.
	StudioModelHeader *model = StudioHeader();
	if (!model)
	{
		motion = Vector(0.0f, 0.0f, 0.0f);
		return;
	}
	GetSequenceLinearMotion(model, sequence, m_flPoseParameter, motion);
}

// Straight-line length of the sequence's motion under the current pose parameters; a path that
// curves back on itself counts only from start to end.
float CBaseAnimating::SequenceMoveDistance(StudioModelHeader *model, int sequence)
{
	if (!model)
		return 0.0f;
	Vector motion(0.0f, 0.0f, 0.0f);
	GetSequenceLinearMotion(model, sequence, m_flPoseParameter, motion);
	return motion.Length();
}

// Distance over duration: 120 units in 1.5 seconds gives 80 units per second. A sequence without
// length gives 0 instead of a division by zero.
float CBaseAnimating::SequenceGroundSpeed(StudioModelHeader *model, int sequence)
{
	if (!model)
		return 0.0f;
	const float duration = SequenceDuration(model, sequence);
	return duration > 0.0f ? SequenceMoveDistance(model, sequence) / duration : 0.0f;
}

float CBaseAnimating::SequenceMoveYaw(int sequence)
{
	if (!StudioHeader())
		return 0.0f;
	Vector motion(0.0f, 0.0f, 0.0f);
	SequenceLinearMotion(sequence, motion);
	// 99999 marks a sequence that goes nowhere, a value no real yaw takes. A missing model gives 0
	// instead, so the two cases differ.
	if (motion.Length() <= 0.0f)
		return 99999.0f;
	return UTIL_DirectionYaw(motion);
}

Vector CBaseAnimating::SequenceGroundVelocity()
{
	if (!StudioHeader())
		return Vector(0.0f, 0.0f, 0.0f);
	// The sequence's yaw is relative to the entity, so the entity's own yaw is added before the
	// change to radians. The speed is the stored m_flGroundSpeed, not one worked out afresh here.
	const float yaw = (SequenceMoveYaw(m_nSequence) + GetLocalAngles().y) * 0.017453292f;
	return Vector(std::cos(yaw) * m_flGroundSpeed, std::sin(yaw) * m_flGroundSpeed, 0.0f);
}

// Speed at one point of the sequence. The entry and exit speeds are this same query at cycle 0 and
// cycle 1. The playback rate is not applied, unlike in SpeedAhead.
float CBaseAnimating::SequenceSpeedAtCycle(int sequence, float cycle)
{
	StudioModelHeader *model = StudioHeader();
	Vector velocity(0.0f, 0.0f, 0.0f);
	if (!model)
		return 0.0f;
	SequenceVelocity(model, sequence, cycle, m_flPoseParameter, velocity);
	return velocity.Length();
}

float CBaseAnimating::SequenceEntrySpeed(int sequence)
{
	return SequenceSpeedAtCycle(sequence, 0.0f);
}

float CBaseAnimating::SequenceExitSpeed(int sequence)
{
	return SequenceSpeedAtCycle(sequence, 1.0f);
}

// Returns false without a model and then leaves both deltas untouched, so callers must check the
// result before reading them.
bool CBaseAnimating::SequenceMovementBetween(int sequence, float fromCycle, float toCycle, Vector &deltaPosition,
	QAngle &deltaAngles)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return false;
	return SequenceMovement(model, sequence, fromCycle, toCycle, m_flPoseParameter, deltaPosition, deltaAngles);
}

// Asks for the movement over the whole cycle and keeps only the yes or no.
bool CBaseAnimating::SequenceHasMovement(int sequence)
{
	Vector position;
	QAngle angles;
	return SequenceMovementBetween(sequence, 0.0f, 1.0f, position, angles);
}

float CBaseAnimating::CycleAtDistance(float distance)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return 0.0f;
	return SequenceCycleAtDistance(model, m_nSequence, distance, m_flPoseParameter);
}

float CBaseAnimating::SpeedAhead(float interval)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return 0.0f;
	// Looks ahead by the interval: from cycle 0.5, with playback rate 2 and a cycle rate of 0.5
	// per second, 0.2 seconds leads to 0.7. The cycle is passed on without wrapping or clamping.
	// The playback rate is applied again to the speed below, because it also scales how fast the
	// motion is covered.
	const float cycle = m_flCycle + interval * m_flPlaybackRate * SequenceCycleRate(model, m_nSequence);
	Vector velocity(0.0f, 0.0f, 0.0f);
	SequenceVelocity(model, m_nSequence, cycle, m_flPoseParameter, velocity);
	return velocity.Length() * m_flPlaybackRate;
}

// Predicts where the sequence carries the entity over the interval without moving it. With no
// ready model the outputs, finished included, are left unset; when the sequence has no movement
// the result is also false, but the outputs hold the present placement.
bool CBaseAnimating::IntervalMovement(float interval, bool &finished, Vector &newOrigin, QAngle &newAngles)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !model->HasVirtualModelReady())
		return false;
	const float duration = SequenceDuration(model, m_nSequence);
	// A sequence without length is treated as lasting a tenth of a second, which avoids dividing
	// by zero.
	const float rate = duration > 0.0f ? 1.0f / duration : 10.0f;
	float cycle = m_flCycle + rate * m_flPlaybackRate * interval;
	finished = false;
	// Only a sequence that does not loop is stopped at its end. For a two-second sequence at rate
	// 1, cycle 0.95 and an interval of 0.3 give 1.1: cut to 1 with finished set, or passed on as
	// 1.1 when looping, so that the movement across the wrap is included.
	if (cycle > 1.0f && !m_bSequenceLoops)
	{
		cycle = 1.0f;
		finished = true;
	}
	Vector deltaPosition;
	QAngle deltaAngles;
	if (SequenceMovement(model, m_nSequence, m_flCycle, cycle, m_flPoseParameter, deltaPosition, deltaAngles))
	{
		// The movement is expressed in the sequence's own frame, so it is turned by the entity's
		// yaw before being added to the origin. Pitch and roll are left out here and come back as
		// zero in newAngles.
		Vector rotated;
		RotateVectorByAngles(deltaPosition, QAngle(0.0f, GetLocalAngles().y, 0.0f), rotated);
		newOrigin = GetLocalOrigin() + rotated;
		newAngles = QAngle(0.0f, GetLocalAngles().y + deltaAngles.y, 0.0f);
		return true;
	}
	newOrigin = GetLocalOrigin();
	newAngles = GetLocalAngles();
	return false;
}

void CBaseAnimating::QueryVelocity(Vector *velocity, Vector *angularVelocity)
{
	// Physics-driven or airborne entities are not carried by their sequence, so the base class
	// answers for them. On the ground the answer comes from the sequence's motion, turned by the
	// local angles; either pointer may be null on that path.
	if (m_MoveType == MOVETYPE_VPHYSICS || !(m_fFlags & FL_ONGROUND))
	{
		BaseClass::QueryVelocity(velocity, angularVelocity);
		return;
	}
	if (velocity)
	{
		Vector motion(0.0f, 0.0f, 0.0f);
		SequenceLinearMotion(m_nSequence, motion);
		Matrix3x4 rotation;
		AnglesToMatrix3x4(GetLocalAngles(), rotation);
		RotateVector3x4(motion, rotation, *velocity);
	}
	// The stored angular velocity is in pitch, yaw, roll order, while the caller gets rotation
	// about the x, y and z axes, hence roll, pitch, yaw.
	if (angularVelocity)
		*angularVelocity = Vector(m_vecAngVelocity.z, m_vecAngVelocity.x, m_vecAngVelocity.y);
}

// Fits the entity's size to the sequence's box after turning it by the entity's yaw. Limits of x
// -10 to 30 and y -5 to 5 at yaw 90 become x -5 to 5 and y -10 to 30. If the sequence has no box,
// the present size is kept.
void CBaseAnimating::SetSequenceBox()
{
	Vector mins, maxs;
	if (!SequenceBox(m_nSequence, mins, maxs))
		return;
	Matrix3x4 yaw;
	AnglesToMatrix3x4(QAngle(0.0f, GetLocalAngles().y, 0.0f), yaw);
	// Starts inside out so that the first corner sets both limits.
	Vector low(9999.0f, 9999.0f, 9999.0f), high(-9999.0f, -9999.0f, -9999.0f);
	for (int corner = 0; corner < 8; ++corner)
	{
		// The three low bits of corner choose between minimum and maximum per axis: corner 5
		// (binary 101) takes maxs.x, mins.y and maxs.z.
		const Vector point((corner & 1) ? maxs.x : mins.x, (corner & 2) ? maxs.y : mins.y,
			(corner & 4) ? maxs.z : mins.z);
		Vector rotated;
		RotateVector3x4(point, yaw, rotated);
		for (int axis = 0; axis < 3; ++axis)
		{
			if (rotated[axis] < low[axis])
				low[axis] = rotated[axis];
			if (rotated[axis] > high[axis])
				high[axis] = rotated[axis];
		}
	}
	// The box starts on the ground and is one unit high, whatever the
	// sequence's own box says about height: callers use it as a footprint.
	low.z = 0.0f;
	high.z = 1.0f;
	UTIL_SetEntitySize(this, low, high);
}

// ---------------------------------------------------------------------------
// Ragdoll hand-off.

bool CBaseAnimating::CanTurnIntoRagdoll()
{
	// The model must offer a sequence for ACT_DIERAGDOLL, and the entity must not have been handed
	// over already. The lock lasts until the function returns and so covers the lookups.
	CModelCacheLock lock;
	const int dieRagdoll = ActivityNumberOfName("ACT_DIERAGDOLL");
	if (dieRagdoll < 0 || SelectWeightedSequence(dieRagdoll) < 0)
		return false;
	return (m_fFlags & FL_TRANSRAGDOLL) == 0;
}

bool CBaseAnimating::TurnIntoClientRagdoll(const Vector &force)
{
	if (!CanTurnIntoRagdoll())
		return false;
	ReleasePhysicsObject();
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	StoreRenderFX(kRenderFxRagdoll);
	// Starts as the given force, so that it still holds a proper value if AdjustRagdollForce
	// leaves it alone.
	Vector adjusted = force;
	AdjustRagdollForce(force, adjusted);
	StoreForce(adjusted);
	AttachToParent(nullptr, -1);
	AddEntityFlags(FL_TRANSRAGDOLL);
	SetMoveKind(MOVETYPE_NONE, 0);
	// The old think is dropped before the removal is set up. The entity remains for two seconds,
	// which gives clients time to receive the ragdoll state, and then SUB_Remove takes it away.
	SetThinkContext(nullptr, 0.0f, nullptr);
	ScheduleThink(Now() + 2.0f);
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	return true;
}

void CBaseAnimating::CopyAnimationFrom(CBaseAnimating *source)
{
	if (!source)
		return;
	// The model goes first because the sequence, body and skin numbers below have meaning only
	// within it.
	AssignModel(source->GetModelPath());
	SetModelNumber(source->GetModelNumber());
	RefreshTransmitState();
	StoreCycle(source->m_flCycle);
	// EF_NOINTERP keeps clients from blending between the old pose and the copied one.
	SetEffectFlags(source->m_fEffects | EF_NOINTERP);
	AssignSequence(source->m_nSequence);
	StoreAnimTime(source->m_flAnimTime);
	AssignBody(source->m_nBody);
	AssignSkin(source->m_nSkin);
}

// ---------------------------------------------------------------------------
// Effects.

void CBaseAnimating::InputIgnite(inputdata_t &data)
{
	// Burns for 30 seconds. A size of 0 keeps the flame's own size, and the last argument bypasses
	// the NPC's say in SetOnFire.
	SetOnFire(30.0f, false, 0.0f, true);
}

void CBaseAnimating::SetOnFire(float lifetime, bool charactersOnly, float size, bool byLevelDesigner)
{
	// An entity already burning is left as it is: the lifetime is not extended and m_OnIgnite does
	// not fire again.
	if (IsOnFire())
		return;
	const bool character = (m_fFlags & FL_NPC) != 0 || IsNonPlayerCharacter();
	if (charactersOnly && !character)
		return;
	// An NPC whose ReservedHook350 returns false does not catch fire, unless byLevelDesigner is
	// set.
	if (IsNonPlayerCharacter() && !byLevelDesigner)
	{
		CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
		if (npc && !npc->ReservedHook350())
			return;
	}
	if (CEntityFlame *flame = CEntityFlame::CreateOnEntity(this))
	{
		flame->BurnFor(lifetime);
		AddEntityFlags(FL_ONFIRE);
		StoreEffectEntity(flame);
		if (size > 0.0f)
			flame->StoreSize(size);
	}
	m_OnIgnite.FireWithoutValue(this, this);
}

// The result tells whether a ragdoll was created, not whether dissolving began: false can mean a
// refusal, a failure or a dissolve without a ragdoll. FL_DISSOLVING stops a second dissolver from
// being attached.
bool CBaseAnimating::Dissolve(const char *materialName, float startTime, bool charactersOnly, int dissolveType,
	const Vector &dissolverOrigin, int magnitude)
{
	if (charactersOnly && !(m_fFlags & FL_NPC))
		return false;
	if (m_fFlags & FL_DISSOLVING)
		return false;
	bool ragdollCreated = false;
	CEntityDissolve *dissolver =
		CEntityDissolve::DissolveEntity(this, materialName, startTime, dissolveType, &ragdollCreated);
	if (dissolver)
	{
		StoreEffectEntity(dissolver);
		AddEntityFlags(FL_DISSOLVING);
		m_flDissolveStartTime = startTime;
		dissolver->StoreDissolverOrigin(dissolverOrigin);
		dissolver->StoreMagnitude(magnitude);
	}
	return ragdollCreated;
}

// Carries a running dissolve from one entity over to this one, for instance from a body to its
// replacement. The start time is copied too, so the effect continues instead of beginning again.
void CBaseAnimating::TransferDissolveEffect(CBaseEntity *source)
{
	if (!source || !(source->m_fFlags & FL_DISSOLVING))
		return;
	CEntityDissolve *made = CEntityDissolve::DissolveLikeSource(this, source);
	if (!made)
		return;
	AddEntityFlags(FL_DISSOLVING);
	if (CBaseAnimating *animating = source->AsAnimating())
		m_flDissolveStartTime = animating->m_flDissolveStartTime;
	// The source's effect entity gives the new dissolver its origin and kind
	// (a core dissolve also its magnitude, and short fades).
	CEntityDissolve *from = dynamic_cast<CEntityDissolve *>(source->m_hEffectEntity.Get());
	// Without the source's effect entity this one still dissolves, with the settings
	// DissolveLikeSource gave it.
	if (!from)
		return;
	made->StoreDissolverOrigin(from->m_vDissolverOrigin);
	made->StoreDissolveType(from->m_nDissolveType);
	if (from->m_nDissolveType == ENTITY_DISSOLVE_CORE)
	{
		made->StoreMagnitude(from->m_nMagnitude);
		made->StoreFadeOutStart(0.2f);
		made->StoreFadeOutModelStart(0.1f);
		made->StoreFadeOutModelLength(0.05f);
		made->StoreFadeInLength(0.1f);
	}
}

// A positive changeTime records a gradual change for UpdateModelWidthScale to carry out; otherwise
// the scale is set at once.
void CBaseAnimating::SetModelWidthScale(float scale, float changeTime)
{
	if (changeTime > 0.0f)
	{
		ModelWidthScale *change =
			static_cast<ModelWidthScale *>(CreateAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE));
		if (!change)
			return;
		// The change starts from the present scale, so a new request in the middle of an earlier
		// change does not make the width jump.
		change->m_flModelWidthScaleStart = m_flModelWidthScale;
		change->m_flModelWidthScaleGoal = scale;
		change->m_flModelWidthScaleStartTime = Now();
		change->m_flModelWidthScaleEndTime = Now() + changeTime;
		return;
	}
	StoreModelWidthScale(scale);
	// A pending change must go, or the next UpdateModelWidthScale would overwrite the scale just
	// set.
	if (HasAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE))
		DestroyAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE);
}

void CBaseAnimating::UpdateModelWidthScale()
{
	ModelWidthScale *change =
		static_cast<ModelWidthScale *>(FindAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE));
	if (!change)
		return;
	const float now = Now();
	// At the end the goal itself is stored, free of rounding, and the data object is destroyed.
	// The return is needed because change no longer points to a live object.
	if (now >= change->m_flModelWidthScaleEndTime)
	{
		StoreModelWidthScale(change->m_flModelWidthScaleGoal);
		DestroyAttachedDataObject(DATAOBJECT_MODELWIDTHSCALE);
		return;
	}
	// Linear blend by elapsed time: from 1 to 2 over four seconds, one second in gives 1.25. A
	// span of zero counts as complete.
	const float span = change->m_flModelWidthScaleEndTime - change->m_flModelWidthScaleStartTime;
	float fraction = span > 0.0f ? (now - change->m_flModelWidthScaleStartTime) / span : 1.0f;
	fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
	StoreModelWidthScale(change->m_flModelWidthScaleStart +
						 fraction * (change->m_flModelWidthScaleGoal - change->m_flModelWidthScaleStart));
}

// Reports a network change just for a value that differs, so repeated calls with the same
// distances cause no traffic.
void CBaseAnimating::SetFadeDistances(float minimum, float maximum)
{
	if (m_fadeMinDist != minimum)
	{
		NoteNetworkVarChanged(&m_fadeMinDist);
		m_fadeMinDist = minimum;
	}
	if (m_fadeMaxDist != maximum)
	{
		NoteNetworkVarChanged(&m_fadeMaxDist);
		m_fadeMaxDist = maximum;
	}
}
