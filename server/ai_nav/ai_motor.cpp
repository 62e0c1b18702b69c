/*
 * Carries out the NPC's movement: it turns the body, walks, flies, climbs and jumps, and blends
 * the requests for where to look meanwhile. A ground or fly step enters through ExecuteMoveStep,
 * which sets the facing, works out a distance from speed and the move interval, probes it and
 * moves the origin to where the probe ended. The move interval is the time budget these methods
 * share: each movement spends it, and what an early arrival leaves over stays available for
 * further movement. Climbs and jumps are start, execute and stop sequences, in which execute is
 * repeated until the movement ends.
 */
#include "game_shared/save/utlvectordataops.h"
#include "server/ai_nav/ai_motor.h"

#include <algorithm>
#include <cmath>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/ivphysics.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/geometryutils.h"
#include "tier0/dbg.h"
#include "tier1/angles.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

// Maps a yaw onto 65536 steps per turn, which also wraps it into 0 up to but not including 360:
// -90 becomes step -16384, the mask makes that 49152, and the result is 270. Yaws on this grid can
// be compared with == after rounding.
float AI_QuantizeYaw(float yaw)
{
	return static_cast<float>(static_cast<int>(yaw * 182.04445f) & 0xFFFF) * 0.0054931640625f;
}

// Turns the shorter way round by at most rate * dt. From 350 to 10 the difference of -340 becomes
// 20; with a rate of 100 and dt 0.1 the step is 10, and the result of 360 wraps to 0. Only one
// full turn is corrected, so both yaws should lie in the same 0 to 360 range.
float ApproachYaw(float rate, float current, float target, float dt)
{
	if (current == target)
		return target;
	float difference = target - current;
	if (target > current)
	{
		if (difference >= 180.0f)
			difference -= 360.0f;
	}
	else if (difference <= -180.0f)
	{
		difference += 360.0f;
	}
	const float step = rate * dt;
	if (difference > step)
		difference = step;
	else if (difference < -step)
		difference = -step;
	return AI_QuantizeYaw(current + difference);
}

// Two speeds are reserved: -1 recalculates the yaw speed and -2 keeps the present one. Anything
// else is stored and stays in force for later turns.
void CAI_Motor::SetIdealYawAndTurn(float yaw, float yawSpeed)
{
	m_IdealYaw = yaw;
	if (yawSpeed == -1.0f)
		RecalculateYawSpeed();
	else if (yawSpeed != -2.0f)
		m_YawSpeed = yawSpeed;
	UpdateYaw(-1.0f);
}

// Sets only the ideal yaw; the body turns at the next UpdateYaw.
void CAI_Motor::SetIdealYawToward(const Vector &position, float spread, float offset)
{
	float yaw = GetOuter()->FaceTowardsYaw(position) + offset;
	if (spread > 0.0f)
	{
		// The spread is the full width of the random range, so 30 gives up to 15 degrees to either
		// side.
		yaw += RandomFloat(-spread * 0.5f, spread * 0.5f);
		yaw = std::fmod(yaw, 360.0f);
		if (yaw < 0.0f)
			yaw += 360.0f;
	}
	m_IdealYaw = yaw;
}

void CAI_Motor::FaceTowardAndTurn(const Vector &position, float yawSpeed)
{
	SetIdealYawAndTurn(GetOuter()->FaceTowardsYaw(position), yawSpeed);
}

// The signed turn still to make, above -180 and up to 180. Both yaws are quantized first, so a
// difference smaller than a grid step can count as facing the ideal.
float CAI_Motor::IdealYawDelta()
{
	const float current = AI_QuantizeYaw(GetOuter()->GetLocalAngles().y);
	const float ideal = AI_QuantizeYaw(m_IdealYaw);
	if (current == ideal)
		return 0.0f;
	float difference = ideal - current;
	if (difference > 180.0f)
		difference -= 360.0f;
	else if (difference <= -180.0f)
		difference += 360.0f;
	return difference;
}

void CAI_Motor::UpdateYaw(float yawSpeed)
{
	// A locked yaw returns before the NPC is told of a yaw update, so the task does not count as
	// having turned it.
	if (m_bYawLocked)
		return;
	CAI_BaseNPC *npc = GetOuter();
	npc->NoteTaskUpdatedYaw();
	const float speed = yawSpeed == -1.0f ? m_YawSpeed : yawSpeed;
	// The time since the last think is held between 0 and 0.2 s, so a long gap between thinks does
	// not make the body snap round.
	float dt = gpGlobals->m_flCurTime - npc->LastThinkSeconds();
	if (dt > 0.2f)
		dt = 0.2f;
	if (dt < 0.0f)
		dt = 0.0f;
	const QAngle &angles = npc->GetLocalAngles();
	// The yaw speed is in tenths of the degrees turned per second: a speed of 10 over 0.1 s turns
	// at most 10 degrees.
	const float yaw = ApproachYaw(speed * 10.0f, angles.y, m_IdealYaw, dt);
	if (yaw != angles.y)
		npc->AssignLocalAngles(QAngle(angles.x, yaw, angles.z));
}

void CAI_Motor::RecalculateYawSpeed()
{
	const float speed = YawSpeedOverride();
	m_YawSpeed = speed != -1.0f ? speed : GetOuter()->DefaultYawSpeed();
}

// ---------------------------------------------------------------------------
// Facing requests.

float AI_FacingTarget_t::Weight(float time) const
{
	// Also keeps the division below from dividing by zero for a request without duration.
	if (endTime <= startTime)
		return 0.0f;
	const float a = (time - startTime) / (endTime - startTime);
	if (a < 0.0f || a > 1.0f)
		return 0.0f;
	// The rise is exponential and goes on until the fall begins, not just for one ramp length: it
	// reaches 0.8 of the importance after one ramp and 0.96 after two.
	if (ramp != 0.0f && a < 1.0f - ramp)
		return importance * (1.0f - std::pow(0.2f, a / ramp));
	if (ramp != 0.0f && a > 1.0f - ramp)
	{
		// The fall is a smooth curve over the last ramp. With a ramp of 0.25 and 0.875 of the time
		// gone, g is 0.5 and the weight is half the importance.
		const float g = (1.0f - a) / ramp;
		return importance * (3.0f * g * g - 2.0f * g * g * g);
	}
	return importance;
}

// Kind 0 follows an entity's eye point, kind 1 is a fixed position and kind 2 is a position tied
// to an entity only for finding the request again.
void CAI_Motor::AddFacingTarget(int kind, CBaseEntity *entity, const Vector &position, float importance,
	float duration, float ramp)
{
	const float now = gpGlobals->m_flCurTime;
	// A request replaces the one for the same entity (by entity alone: only
	// an unramped one) or, by position, the one at the same position; an
	// entity's request made this moment keeps its importance.
	for (int i = 0; i < m_facingQueue.Count(); ++i)
	{
		const AI_FacingTarget_t &old = m_facingQueue[i];
		const bool same = kind == 1 ? old.kind == 1 && old.position == position
									: old.hEntity.Get() == entity && (kind == 2 || old.ramp == 0.0f);
		if (!same)
			continue;
		// The importance must be read before the removal, since old refers to the element being
		// removed.
		if (kind != 1 && old.startTime == now && old.importance > importance)
			importance = old.importance;
		m_facingQueue.Remove(i);
		break;
	}
	AI_FacingTarget_t request;
	request.kind = kind;
	request.hEntity = entity;
	request.position = position;
	request.startTime = now;
	request.endTime = now + duration;
	// The ramp is kept as a fraction of the duration, which Weight expects: 0.5 s of a 2 s request
	// is stored as 0.25.
	request.ramp = duration > 0.0f ? ramp / duration : 0.0f;
	request.importance = importance;
	// New requests go to the tail, where the blending gives them the last word over older ones.
	m_facingQueue.AddToTail(request);
}

void CAI_Motor::AddFacingTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp)
{
	// With no entity the position is only a placeholder: the next QueuedFacingDirection drops such
	// a request before using it.
	AddFacingTarget(0, entity, entity ? entity->GetEyePoint() : Vector(0.0f, 0.0f, 0.0f), importance, duration, ramp);
}

void CAI_Motor::AddFacingTargetEntityPos(CBaseEntity *entity, const Vector &position, float importance,
	float duration, float ramp)
{
	AddFacingTarget(2, entity, position, importance, duration, ramp);
}

void CAI_Motor::AddFacingTargetPos(const Vector &position, float importance, float duration, float ramp)
{
	AddFacingTarget(1, nullptr, position, importance, duration, ramp);
}

// Returns the blended direction with a total weight that tells the caller how far to follow it; an
// empty queue gives a zero direction and 0.
float CAI_Motor::QueuedFacingDirection(Vector &direction)
{
	const float now = gpGlobals->m_flCurTime;
	// Runs backwards so that a removal does not make the loop skip an element. Requests of kind 2
	// outlive their entity, because they need only their stored position.
	for (int i = m_facingQueue.Count() - 1; i >= 0; --i)
	{
		const AI_FacingTarget_t &request = m_facingQueue[i];
		if (request.endTime < now || (request.kind == 0 && !request.hEntity.Get()))
			m_facingQueue.Remove(i);
	}
	direction = Vector(0.0f, 0.0f, 0.0f);
	float total = 0.0f;
	const Vector &origin = GetOuter()->GetLocalOrigin();
	for (int i = 0; i < m_facingQueue.Count(); ++i)
	{
		AI_FacingTarget_t &request = m_facingQueue[i];
		if (request.kind == 0)
			request.position = request.hEntity.Get()->GetEyePoint();
		const float weight = request.Weight(now);
		Vector toward = request.position - origin;
		VectorNormalize(toward);
		// Each request covers the blend of the earlier ones by its weight, so one of weight 1
		// replaces them entirely.
		direction = toward * weight + direction * (1.0f - weight);
		VectorNormalize(direction);
		// Weights combine without passing 1 as long as each lies between 0 and 1: two of 0.5 give
		// 0.75.
		total = 1.0f - (1.0f - weight) * (1.0f - total);
	}
	return total;
}

// ---------------------------------------------------------------------------
// Movement.

float CAI_Motor::IntervalDistance()
{
	// Averages the present speed and the ground speed over the interval: 100 and 200 over 0.1 s
	// give 15. It must be read before a step overwrites the velocity.
	return (m_vecVelocity.Length() + GetOuter()->CurrentGroundSpeed()) * m_flMoveInterval * 0.5f;
}

float CAI_Motor::MinStoppingDistance(float minimum)
{
	const float accel = GetOuter()->CurrentGroundAccel();
	if (accel <= 0.0f)
		return minimum;
	const float speed = m_vecVelocity.Length();
	const float t = speed / accel;
	// The distance covered while braking evenly to rest: a speed of 200 with a deceleration of 400
	// takes 0.5 s and 100 - 50 = 50 units.
	const float distance = speed * t - 0.5f * accel * t * t;
	return distance > minimum ? distance : minimum;
}

float CAI_Motor::LookAheadDistance()
{
	CAI_BaseNPC *npc = GetOuter();
	float distance = npc->CurrentGroundSpeed() * m_flMoveInterval;
	const float stopping = MinStoppingDistance(10.0f);
	if (stopping > distance)
		distance = stopping;
	const float width = AI_HullWidth(npc->GetHullType());
	// At least one hull width is probed, even when the NPC is slow or has no interval left.
	return width > distance ? width : distance;
}

void CAI_Motor::MoveFacing(const AI_MoveGoal_t &goal)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->OverrideMoveFacing(m_flMoveInterval))
		return;
	const float moveYaw = UTIL_DirectionYaw(goal.dir);
	StudioModelHeader *model = npc->StudioHeader();
	const int poseIndex = model ? npc->FindPoseParameter(model, "move_yaw") : -1;
	if (poseIndex < 0)
	{
		float sequenceYaw = model ? npc->SequenceMoveYaw(npc->m_nSequence) : 0.0f;
		if (sequenceYaw == 99999.0f)
			sequenceYaw = 0.0f;
		// Without a "move_yaw" pose the body itself must be turned so that the sequence carries it
		// along the path: a path yaw of 90 and a sequence that moves at 30 need a body yaw of 60.
		SetIdealYawAndTurn(AI_QuantizeYaw(moveYaw - sequenceYaw), -1.0f);
		return;
	}
	Vector queued;
	const float weight = QueuedFacingDirection(queued);
	Vector facing = queued * weight + goal.facing * (1.0f - weight);
	VectorNormalize(facing);
	SetIdealYawAndTurn(AI_QuantizeYaw(UTIL_DirectionYaw(facing)), -1.0f);
	// With the pose, body and path directions are independent. This comes after the turn because
	// the pose bridges the yaw actually reached: a path at 90 and a body at 60 need 30.
	npc->AssignPoseParameter(poseIndex, AngleDifference180(moveYaw, npc->GetLocalAngles().y));
}

int CAI_Motor::ExecuteMoveStep(const AI_MoveGoal_t &goal)
{
	AI_MoveTrace_t trace;
	const int motorResult = goal.navType == NAVTYPE_FLY ? MoveFlyExecute(goal, &trace) : MoveGroundExecute(goal, &trace);
	int result;
	switch (motorResult)
	{
	case MOTOR_SUCCESS:
		return MOVE_OK;
	case MOTOR_PARTIAL_BLOCKED_BY_NPC:
		result = MOVE_BLOCKED_BY_NPC;
		break;
	case MOTOR_PARTIAL_BLOCKED:
	// Touching the target is also reported as a block; the hook below gets the motor result, can
	// tell the two apart and may change the outcome.
	case MOTOR_REACHED_TARGET:
		result = MOVE_BLOCKED_BY_WORLD;
		break;
	default:
		result = MOVE_ILLEGAL;
		break;
	}
	OnMoveStepFailed(goal, trace, motorResult, &result);
	// A step that did not succeed gives up its remaining time, so this think makes no further
	// movement from it.
	m_flMoveInterval = 0.0f;
	return result;
}

int CAI_Motor::MoveGroundExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace)
{
	// Facing comes first because it uses the move interval, which the walk then spends.
	MoveFacing(goal);
	return MoveGroundWalk(goal, GetOuter()->CurrentGroundSpeed(), IntervalDistance(), trace);
}

int CAI_Motor::MoveGroundWalk(const AI_MoveGoal_t &goal, float speed, float distance, AI_MoveTrace_t *trace)
{
	bool checkHeight = false;
	if (distance > goal.maxDist)
	{
		// Only the share of time needed to reach maxDist is spent: if 0.1 s would cover 20 units
		// and 5 are allowed, 0.075 s remain. AILMG_CONSUME_INTERVAL gives that remainder up.
		m_flMoveInterval = (goal.flags & AILMG_CONSUME_INTERVAL) ? 0.0f
																  : m_flMoveInterval * (1.0f - goal.maxDist / distance);
		distance = goal.maxDist;
		checkHeight = true;
	}
	else
	{
		m_flMoveInterval = 0.0f;
	}
	m_vecVelocity = goal.dir * speed;
	int result;
	if (distance <= 0.0f)
	{
		result = OnMoveStalled(goal) ? MOTOR_SUCCESS : MOTOR_FAILED;
	}
	else
	{
		const Vector newPos = GetOuter()->GetLocalOrigin() + goal.dir * distance;
		// Moving as far as possible turns a block into a partial result, so here a plain failure
		// comes only from a stall that OnMoveStalled did not accept.
		result = MoveGroundStep(newPos, goal.pMoveTarget, -1.0f, true, checkHeight, trace);
	}
	if (result == MOTOR_FAILED)
		MoveStop();
	return result;
}

namespace
{
// A step climbed by the movement lifts the NPC's physics shadow at once, so
// that the shadow is not left to push itself up the step.
void LiftShadowOverStep(CAI_BaseNPC *npc, float height)
{
	IPhysicsObject *object = npc->PhysicsObject();
	if (!object || !object->GetShadowController())
		return;
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	object->SetPosition(origin + Vector(0.0f, 0.0f, height), angles, false);
}
} // namespace

// Probes to newPos and puts the NPC where the probe ended. Unless asFarAsCan is set, a blocked
// probe leaves it where it was, except when the move target is what it hit. A yaw of -1 keeps the
// present one.
int CAI_Motor::MoveGroundStep(const Vector &newPos, CBaseEntity *moveTarget, float yaw, bool asFarAsCan,
	bool testHeight, AI_MoveTrace_t *traceOut)
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_MoveProbe *probe = m_pMoveProbe ? m_pMoveProbe : npc->GetMoveProbe();
	AI_MoveTrace_t trace;
	const unsigned int flags = testHeight ? AITGM_NO_STAND_CHECKS : AITGM_NO_STAND_CHECKS | AITGM_END_AS_GIVEN;
	const bool clear = probe->ProbeGroundSteps(npc->GetLocalOrigin(), newPos, MASK_NPCSOLID, 100.0f, flags, &trace);
	if (traceOut)
		*traceOut = trace;
	const bool hitTarget = moveTarget && trace.pObstruction == moveTarget;
	if (!clear && !asFarAsCan && !hitTarget)
		return MOTOR_FAILED;

	// The origin must be set before triggers are touched, since they are tested at the NPC's new
	// place.
	npc->AssignLocalOrigin(trace.vEndPosition);
	if (npc->m_fFlags & FL_ONGROUND)
		npc->TouchTriggersHere(nullptr);
	if (trace.flStepUpDistance > 0.1f)
		LiftShadowOverStep(npc, std::clamp(trace.flStepUpDistance, 0.0f, npc->MaxStepUp()));
	if (yaw != -1.0f)
	{
		const QAngle &angles = npc->GetLocalAngles();
		npc->AssignLocalAngles(QAngle(angles.x, yaw, angles.z));
	}
	if (hitTarget)
		return MOTOR_REACHED_TARGET;
	if (!clear)
		return trace.fStatus == MOVE_BLOCKED_BY_NPC ? MOTOR_PARTIAL_BLOCKED_BY_NPC : MOTOR_PARTIAL_BLOCKED;
	return MOTOR_SUCCESS;
}

int CAI_Motor::MoveFlyExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *traceOut)
{
	CAI_BaseNPC *npc = GetOuter();
	MoveFacing(goal);
	const float speed = npc->CurrentGroundSpeed();
	m_vecVelocity = goal.dir * speed;
	float distance = (speed + m_vecVelocity.Length()) * m_flMoveInterval * 0.5f;
	if (distance > goal.maxDist)
	{
		m_flMoveInterval *= 1.0f - goal.maxDist / distance;
		distance = goal.maxDist;
	}
	else
	{
		m_flMoveInterval = 0.0f;
	}
	CAI_MoveProbe *probe = m_pMoveProbe ? m_pMoveProbe : npc->GetMoveProbe();
	AI_MoveTrace_t trace;
	const Vector origin = npc->GetLocalOrigin();
	probe->TestMove(NAVTYPE_FLY, origin, origin + goal.dir * distance, MASK_NPCSOLID, nullptr, 100.0f, 0, &trace);
	if (traceOut)
		*traceOut = trace;
	// When the obstructed part is within 0.1 of the whole distance, the NPC stays put. The move
	// target counts as reached only in this case; meeting it after some progress returns a partial
	// block.
	if (std::fabs(trace.flDistObstructed - distance) <= 0.1f)
		return goal.pMoveTarget && trace.pObstruction == goal.pMoveTarget ? MOTOR_REACHED_TARGET : MOTOR_FAILED;
	npc->AssignLocalOrigin(trace.vEndPosition);
	return IsMoveBlocked(trace.fStatus) ? MOTOR_PARTIAL_BLOCKED : MOTOR_SUCCESS;
}

void CAI_Motor::MoveStop()
{
	m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	if (CAI_LocalNavigator *local = GetOuter()->GetLocalNavigator())
		local->ResetObstacleState();
}

// ---------------------------------------------------------------------------
// Climbing and jumping.

namespace
{
int PathMovementActivity(CAI_BaseNPC *npc)
{
	return npc->GetNavigator() ? npc->GetNavigator()->GetMovementActivity() : ACT_INVALID;
}
} // namespace

void CAI_Motor::MoveClimbStart(const Vector &destination, const Vector &direction, float distance, float yaw)
{
	CAI_BaseNPC *npc = GetOuter();
	if (std::fabs(direction.z) >= 0.1f)
		npc->SetActivity(direction.z > -0.01f ? ACT_CLIMB_UP : ACT_CLIMB_DOWN);
	else
		npc->SetActivity(PathMovementActivity(npc));
	m_nDismountSequence = npc->StudioHeader() ? npc->SelectWeightedSequence(ACT_CLIMB_DISMOUNT) : -1;
	m_vecDismount = Vector(0.0f, 0.0f, 0.0f);
	if (m_nDismountSequence >= 0)
		npc->SequenceLinearMotion(m_nDismountSequence, m_vecDismount);
	// Flying, without gravity or a ground entity, the NPC is held on the climb by its velocity
	// alone. MoveClimbStop takes the flag off and restores normal gravity.
	npc->AddEntityFlags(FL_FLY);
	npc->CollisionProp()->SetSolidKind(SOLID_BBOX);
	npc->m_flGravity = 0.0f;
	npc->AssignGroundEntity(nullptr);
}

// Returns 0 while the climb goes on and 1 once the NPC has been placed at the destination; any
// activity that is not a climb ends it with MOVE_ILLEGAL.
int CAI_Motor::MoveClimbExecute(const Vector &destination, const Vector &direction, float distance, float yaw)
{
	CAI_BaseNPC *npc = GetOuter();
	if (std::fabs(direction.z) > 0.1f)
	{
		if (npc->GetActivity() != ACT_CLIMB_DISMOUNT)
		{
			const int climb = direction.z > -0.01f ? ACT_CLIMB_UP : ACT_CLIMB_DOWN;
			if (npc->GetActivity() != climb)
				npc->SetActivity(climb);
		}
		if (npc->GetActivity() == ACT_CLIMB_UP && m_nDismountSequence >= 0 && m_vecDismount.z != 0.0f &&
			std::fabs(m_vecDismount.z) > distance)
		{
			// The dismount takes over where its own movement covers the
			// remaining height.
			npc->SetActivity(ACT_CLIMB_DISMOUNT);
			// Starts the dismount part way in, so that what is left of it matches the height to
			// go: with a dismount of 64 and 16 remaining, the cycle starts at 0.75.
			npc->m_flCycle = (m_vecDismount.z - distance) / m_vecDismount.z;
		}
	}
	const int activity = npc->GetActivity();
	if (activity != ACT_CLIMB_UP && activity != ACT_CLIMB_DOWN && activity != ACT_CLIMB_DISMOUNT)
	{
		DevMsg("Climber not in a climb activity!\n");
		return MOVE_ILLEGAL;
	}
	float speed = 100.0f;
	if (m_nDismountSequence >= 0)
	{
		speed = npc->StudioHeader() ? npc->SequenceGroundSpeed(npc->m_nSequence) : 0.0f;
		if (speed < 30.0f)
			speed = 30.0f;
	}
	m_vecVelocity = direction * speed;
	// If this interval cannot carry the NPC past the destination, the velocity does the moving and
	// the whole interval is spent.
	if (distance >= speed * m_flMoveInterval)
	{
		m_flMoveInterval = 0.0f;
		SetIdealYawAndTurn(yaw, -1.0f);
		npc->AssignLocalVelocity(m_vecVelocity);
		return 0;
	}
	npc->AssignLocalOrigin(destination);
	// Arriving early leaves time over: 2 units at a speed of 100 take 0.02 s of a 0.1 s interval,
	// so 0.08 s remain.
	m_flMoveInterval = distance <= 0.01f ? m_flMoveInterval : m_flMoveInterval - distance / speed;
	return 1;
}

void CAI_Motor::MoveClimbStop()
{
	CAI_BaseNPC *npc = GetOuter();
	const int activity = PathMovementActivity(npc);
	// Without a usable path activity the NPC falls back to idle rather than staying in its
	// climbing pose.
	npc->SetActivity(activity >= 1 ? activity : ACT_IDLE);
	npc->RemoveEntityFlags(FL_FLY);
	m_vecVelocity = Vector(0.0f, 0.0f, 0.0f);
	npc->AssignLocalVelocity(m_vecVelocity);
	npc->m_flGravity = 1.0f;
}

void CAI_Motor::MoveJumpStart(const Vector &velocity)
{
	CAI_BaseNPC *npc = GetOuter();
	npc->AssignLocalVelocity(velocity);
	// Gravity is scaled for the jump, so the arc depends on this scale together with the launch
	// velocity.
	npc->m_flGravity = npc->JumpGravityScale();
	npc->AssignGroundEntity(nullptr);
	npc->SetActivity(ACT_JUMP);
	SetIdealYawAndTurn(UTIL_DirectionYaw(velocity), -1.0f);
}

// The flight itself follows from the velocity set at the start; this only keeps turning the body
// and changes to the glide once the jump animation is done.
int CAI_Motor::MoveJumpExecute()
{
	CAI_BaseNPC *npc = GetOuter();
	UpdateYaw(-1.0f);
	if (npc->GetActivity() == ACT_JUMP && npc->IsActivityDone())
		npc->SetActivity(ACT_GLIDE);
	m_flMoveInterval = 0.0f;
	return 0;
}

// Call this again until it returns true: while the landing animation plays it returns false and
// spends the interval. An NPC that is not gliding, or whose model has no landing sequence, is
// released without that wait.
bool CAI_Motor::MoveJumpStop()
{
	CAI_BaseNPC *npc = GetOuter();
	npc->AssignLocalVelocity(Vector(0.0f, 0.0f, 0.0f));
	if (npc->GetActivity() == ACT_GLIDE)
	{
		npc->m_flGroundChangeTime = gpGlobals->m_flCurTime;
		if (npc->StudioHeader() && npc->SelectWeightedSequence(ACT_LAND) >= 0)
			npc->SetActivity(ACT_LAND);
	}
	if (npc->GetActivity() == ACT_LAND && !npc->IsActivityDone())
	{
		m_flMoveInterval = 0.0f;
		npc->m_flPlaybackRate = 1.0f;
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// Saved form.

BEGIN_SIMPLE_DATADESC(AI_FacingTarget_t)
	DEFINE_FIELD(kind, FIELD_INTEGER),
	DEFINE_FIELD(hEntity, FIELD_EHANDLE),
	DEFINE_FIELD(position, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(startTime, FIELD_TIME),
	DEFINE_FIELD(endTime, FIELD_TIME),
	DEFINE_FIELD(ramp, FIELD_FLOAT),
	DEFINE_FIELD(importance, FIELD_FLOAT),
END_DATADESC()

namespace
{
CUtlVectorDataOps<AI_FacingTarget_t> s_FacingQueueOps;
} // namespace

// The move interval and the probe override are not listed here, so the saved form carries neither
// of them.
BEGIN_SIMPLE_DATADESC(CAI_Motor)
	DEFINE_FIELD(m_IdealYaw, FIELD_FLOAT),
	DEFINE_FIELD(m_YawSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_vecVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_vecAngularVelocity, FIELD_VECTOR),
	DEFINE_FIELD(m_nDismountSequence, FIELD_INTEGER),
	DEFINE_FIELD(m_vecDismount, FIELD_VECTOR),
	DEFINE_CUSTOM_FIELD(m_facingQueue, &s_FacingQueueOps),
	DEFINE_FIELD(m_bYawLocked, FIELD_BOOLEAN),
END_DATADESC()
