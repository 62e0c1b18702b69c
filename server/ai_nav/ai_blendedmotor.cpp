/*
 * Drives an NPC along its route from a planned script: a list of points with speeds, segment
 * lengths and times, played back by a distance cursor. A ground or fly step rebuilds the move part
 * and then the facing part when the route has changed, advances the cursor by the step's interval,
 * turns the body and then moves it. The resulting velocity sets the weight of a looping idle layer
 * that shows more as the NPC slows. While the NPC stands, yaw changes play turn gestures instead,
 * and the gestures for accumulated small turns wait for the larger ones. Stopping clears the
 * script and lets go of the layers.
 */
#include "server/ai_nav/ai_blendedmotor.h"

#include <algorithm>
#include <cmath>

#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/animation/npcactivitynames.h"
#include "server/core/engineinterfaces.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

ConVar ai_path_insert_pause_at_obstruction("ai_path_insert_pause_at_obstruction", "1", 0);
// Read twice in BuildMoveScript: it puts the first scripted point on the line the NPC is steered
// along now, and it scales the starting speed by how well the first segment agrees with that line.
ConVar ai_path_adjust_speed_on_immediate_turns("ai_path_adjust_speed_on_immediate_turns", "1", 0);
ConVar ai_path_insert_pause_at_est_end("ai_path_insert_pause_at_est_end", "1", 0);
// Lets AddTurnGesture prefer the flat turn variants while the NPC runs the generic scene schedule.
ConVar scene_flatturn("scene_flatturn", "1", 0);
extern ConVar npc_height_adjust;

// A description without fields (the macros name the class for fields).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_SIMPLE_DATADESC_WITH_BASE(CAI_BlendedMotor, CAI_Motor)
END_DATADESC()
#pragma GCC diagnostic pop

namespace
{
// The pause a stop inserted into the script lasts (seconds).
const float kScriptPause = 0.1f;

float HorizontalDistance(const Vector &a, const Vector &b)
{
	const float dx = b.x - a.x, dy = b.y - a.y;
	return std::sqrt(dx * dx + dy * dy);
}

// Coincident points give a zero vector instead of a division by zero. A dot product with it is 0,
// which the turn rule in BuildMoveScript treats like a right angle, a full stop.
Vector HorizontalDirection(const Vector &from, const Vector &to)
{
	Vector direction(to.x - from.x, to.y - from.y, 0.0f);
	const float length = direction.Length();
	return length > 0.0f ? direction * (1.0f / length) : Vector(0.0f, 0.0f, 0.0f);
}

float YawOf(const Vector &direction)
{
	if (direction.x == 0.0f && direction.y == 0.0f)
		return 0.0f;
	// atan2 yields -180 to 180, and negative results are moved up a full circle, so (0, -1)
	// becomes 270 rather than -90.
	float yaw = std::atan2(direction.y, direction.x) * (180.0f / 3.14159265358979f);
	if (yaw < 0.0f)
		yaw += 360.0f;
	return yaw;
}

// The signed shortest difference from one yaw to another.
float YawDifference(float from, float to)
{
	// fmod keeps the sign and leaves less than a full circle, so a single correction is enough:
	// from 350 to 10 gives -340, then 20.
	float difference = std::fmod(to - from, 360.0f);
	if (difference > 180.0f)
		difference -= 360.0f;
	else if (difference < -180.0f)
		difference += 360.0f;
	return difference;
}

// The sequence that a movement sequence's "interior" key block names:
// `interior { sequence <name> }`, or `interior { activity <activity> }` for
// the NPC's sequence of that activity; -1 when it names none.
int InteriorSequence(CAI_BaseNPC *npc, int sequence)
{
	// The loaded key values are owned here and destroyed before returning. A sequence name is
	// tried first; the activity is consulted when the name is missing or gave -1.
	KeyValues *values = sequence >= 0 ? npc->SequenceKeyValues(sequence) : nullptr;
	if (!values)
		return -1;
	int found = -1;
	if (KeyValues *interior = CBaseAnimating::SequenceKeyValueBlock(values, "interior"))
	{
		const char *name = interior->ReadString("sequence", "");
		if (name[0])
			found = npc->FindSequenceByName(name);
		const char *activityName = interior->ReadString("activity", "");
		const int activity = found == -1 && activityName[0] ? ActivityIndexForName(activityName) : -1;
		if (activity != -1)
			found = npc->SelectWeightedSequence(npc->ResolveActivity(activity));
	}
	values->Destroy();
	return found;
}
} // namespace

// Solves v² = u² + 2as for the distance. The result is negative when the end speed is the lower
// one: 100 to 0 at 100 gives -50. To get a braking distance as a positive number, pass the slow
// speed first. The acceleration must not be 0.
float AccelDistance(float startSpeed, float endSpeed, float accel)
{
	return (endSpeed * endSpeed - startSpeed * startSpeed) * 0.5f / accel;
}

CAI_BlendedMotor::CAI_BlendedMotor(CAI_BaseNPC *outer) : CAI_Motor(outer)
{
}

CAI_BlendedMotor::~CAI_BlendedMotor()
{
	m_scriptMove.Purge();
	m_scriptTurn.Purge();
}

// ---------------------------------------------------------------------------
// Yaw and turning.

float CAI_BlendedMotor::YawSpeedForActivity(int activity)
{
	if (m_bYawLocked)
		return 0.0f;
	if (activity == ACT_TURN_LEFT || activity == ACT_TURN_RIGHT)
		return 45.0f;
	return GetOuter()->IsMovingNow() ? 15.0f : 45.0f;
}

// Chooses between three sources of yaw speed: 0 while locked, the speed AddTurnGesture stored
// while its gesture window runs, and otherwise the base class's value.
void CAI_BlendedMotor::RecalculateYawSpeed()
{
	if (m_bYawLocked)
	{
		m_YawSpeed = 0.0f;
		return;
	}
	// A turn gesture sets the speed it needs; it keeps it while it plays.
	if (m_bTurnGesture && Now() < m_flNextTurnGesture)
		return;
	m_bTurnGesture = false;
	CAI_Motor::RecalculateYawSpeed();
}

void CAI_BlendedMotor::UpdateYaw(float yawSpeed)
{
	if (m_bYawLocked)
		return;
	GetOuter()->AddTurnGestureToIdealYaw();
	CAI_Motor::UpdateYaw(yawSpeed);
}

// Collects small yaw changes of a standing NPC until they add up to a visible turn, then plays one
// gesture for the sum and starts again from zero.
void CAI_BlendedMotor::MaintainTurnGestures(float interval)
{
	CAI_BaseNPC *npc = GetOuter();
	const float now = Now();
	const float yaw = npc->GetLocalAngles().y;
	if (m_flNextTurnGesture > now || m_flNextTurnAct > now || npc->IsMovingNow())
	{
		// While moving or while a gesture still runs, the sums are dropped but the previous yaw
		// keeps following the body. Without that, the yaw turned in the meantime would count as
		// one big change afterwards.
		m_doTurn = m_doLeft = m_doRight = 0.0f;
		m_prevYaw = yaw;
		return;
	}
	const float change = YawDifference(m_prevYaw, yaw);
	m_prevYaw = yaw;
	if (change != 0.0f)
	{
		if (change < 0.0f)
			m_doLeft += -change;
		else
			m_doRight += change;
		// The random extra lets many tiny changes reach the threshold sooner than their plain sum:
		// ten changes of 1 degree count as 14 to 16 and can already pass 15.
		m_doTurn += std::fabs(change) + RandomFloat(0.4f, 0.6f);
	}
	if (m_doTurn <= 15.0f)
		return;
	const int activity = m_doLeft > m_doRight ? ACT_GESTURE_TURN_LEFT : ACT_GESTURE_TURN_RIGHT;
	const int sequence = npc->SelectWeightedSequence(npc->ResolveActivity(activity));
	int layer = -1;
	if (sequence > 0)
		layer = npc->AddGestureSequence(sequence, true);
	if (layer >= 0)
	{
		npc->SetLayerPriority(layer, 100);
		// Sums above 90 degrees play half as fast again, which gives a rate between 1.35 and 1.95.
		float rate = RandomFloat(0.9f, 1.3f);
		if (m_doTurn > 90.0f)
			rate *= 1.5f;
		npc->SetLayerPlaybackRate(layer, rate);
		m_flNextTurnAct = now + npc->LayerDuration(layer);
	}
	else
	{
		// With no sequence or no free layer, the next attempt waits 0.3 seconds. The sums are
		// cleared below in this case too, so the turn is not made up for later.
		m_flNextTurnAct = now + 0.3f;
	}
	m_doTurn = m_doLeft = m_doRight = 0.0f;
}

// Plays one gesture for a known turn and matches the body's yaw speed to it. Positive deltas turn
// left, negative ones right. Returns false, with the yaw speed untouched, when the NPC is moving,
// crouching or still in a gesture window, when the turn is under 15 degrees, or when no sequence
// or layer is available.
bool CAI_BlendedMotor::AddTurnGesture(float yawDelta)
{
	CAI_BaseNPC *npc = GetOuter();
	const float now = Now();
	const float amount = std::fabs(yawDelta);
	if (m_flNextTurnGesture > now || npc->IsMovingNow() || npc->IsCrouchingNow() || amount < 15.0f)
		return false;

	int activity, flatActivity;
	float fraction, step;
	// Turns up to and including 45 degrees use the 45 gesture, larger ones the 90 gesture. The
	// fraction becomes the layer weight, so a turn of 30 plays the 45 gesture at 0.67 and a turn
	// of 60 plays the 90 gesture at 0.67.
	if (yawDelta < -45.0f)
	{
		activity = ACT_GESTURE_TURN_RIGHT90;
		flatActivity = ACT_GESTURE_TURN_RIGHT90_FLAT;
		fraction = amount / 90.0f;
		step = 0.36f;
	}
	else if (yawDelta < 0.0f)
	{
		activity = ACT_GESTURE_TURN_RIGHT45;
		flatActivity = ACT_GESTURE_TURN_RIGHT45_FLAT;
		fraction = amount / 45.0f;
		step = 0.4f;
	}
	else if (yawDelta <= 45.0f)
	{
		activity = ACT_GESTURE_TURN_LEFT45;
		flatActivity = ACT_GESTURE_TURN_LEFT45_FLAT;
		fraction = amount / 45.0f;
		step = 0.4f;
	}
	else
	{
		activity = ACT_GESTURE_TURN_LEFT90;
		flatActivity = ACT_GESTURE_TURN_LEFT90_FLAT;
		fraction = amount / 90.0f;
		step = 0.36f;
	}

	int sequence = -1;
	if (scene_flatturn.GetInt() != 0 && npc->IsCurrentSchedule(SCHED_SCENE_GENERIC, true))
		sequence = npc->SelectWeightedSequence(npc->ResolveActivity(flatActivity));
	// Reached with -1 when the flat variant was not wanted, or with its failed lookup; either way
	// the normal gesture is the fallback.
	if (sequence <= 0)
		sequence = npc->SelectWeightedSequence(npc->ResolveActivity(activity));
	if (sequence <= 0)
		return false;
	const int layer = npc->AddGestureSequence(sequence, true);
	if (layer < 0)
		return false;

	npc->SetLayerPriority(layer, 100);
	npc->SetLayerPlaybackRate(layer, 1.0f);
	const float duration = npc->LayerDuration(layer);
	const float randomness = RandomFloat(0.5f, 1.1f);
	// A turn of 90 with a duration of 1, a randomness of 1 and a step of 0.36 gives 90 / 0.36 *
	// 0.1 = 25, within the limits of 15 and 35. A layer without a duration takes the upper limit.
	float turnSpeed = duration > 0.0f ? amount / (duration / randomness * step) * 0.1f : 35.0f;
	turnSpeed = std::clamp(turnSpeed, 15.0f, 35.0f);
	// Takes effect for turns under 35 degrees, so that the yaw speed does not exceed the whole
	// turn. The amount is at least 15 here, so the division below has no zero divisor.
	if (turnSpeed > amount)
		turnSpeed = amount;
	// Worked back from the clamped speed so that gesture and body stay matched. In the example
	// above, 90 / (0.36 * 25) * 0.1 gives a rate of 1.
	const float rate = amount / (step * turnSpeed) * 0.1f;
	npc->SetLayerPlaybackRate(layer, rate);
	npc->SetLayerWeight(layer, std::clamp(fraction, 0.0f, 1.0f));
	// These three belong together: RecalculateYawSpeed leaves the speed alone while the flag is
	// set and the time has not come. The same time holds back further gestures here and in
	// MaintainTurnGestures.
	m_YawSpeed = turnSpeed;
	m_bTurnGesture = true;
	m_flNextTurnGesture = now + std::fmax(step * rate, 0.3f);
	return true;
}

// ---------------------------------------------------------------------------
// Layers.

int CAI_BlendedMotor::AddLoopingLayer(int sequence, float weight)
{
	CAI_BaseNPC *npc = GetOuter();
	const int layer = npc->StartLayerSequence(sequence);
	if (layer < 0)
		return -1;
	// Movement layers loop for as long as the motor wants them, so they must not remove
	// themselves. MoveStop or a takeover in UpdateMovementLayers fades them out. The caller has to
	// handle -1 when no layer could be started.
	npc->SetLayerAutoRemove(layer, false);
	npc->SetLayerLooping(layer, true);
	npc->SetLayerWeight(layer, weight);
	return layer;
}

// Caches the sequences for the current movement activity so that they are not picked anew at each
// update, where a weighted choice could change from one update to the next.
void CAI_BlendedMotor::ResolveSequences()
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_Navigator *navigator = npc->GetNavigator();
	const int moveActivity = navigator ? navigator->GetMovementActivity() : ACT_WALK;
	m_nSavedGoalActivity = moveActivity;
	// UpdateMovementLayers compares this with the NPC's wanted weapon state and resolves again on
	// a difference, since the fitting idle may have changed.
	m_nSavedWeaponState = npc->m_iDesiredWeaponState;
	m_nSavedMoveSequence = npc->SelectWeightedSequence(npc->ResolveActivity(moveActivity));
	const int interior = InteriorSequence(npc, m_nSavedMoveSequence);
	if (interior != -1)
		m_nSavedMoveSequence = interior;
	int idle = ACT_IDLE;
	if (moveActivity == ACT_WALK_AIM || moveActivity == ACT_RUN_AIM)
		idle = ACT_IDLE_ANGRY;
	m_nSavedIdleSequence = npc->SelectWeightedSequence(npc->ResolveActivity(idle));
	// A model without the angry idle falls back to the plain one. If that is missing too, the
	// index stays negative and UpdateMovementLayers does no blending.
	if (m_nSavedIdleSequence < 0)
		m_nSavedIdleSequence = npc->SelectWeightedSequence(npc->ResolveActivity(ACT_IDLE));
}

void CAI_BlendedMotor::MoveStart()
{
	CAI_BaseNPC *npc = GetOuter();
	// A primary sequence of -1 means that no movement is in progress; MoveStop restores it. A
	// repeated start therefore does not stack a second layer.
	if (m_nPrimarySequence == -1 && npc->StudioHeader())
	{
		m_nPrimarySequence = npc->m_nSequence;
		m_iPrimaryLayer = AddLoopingLayer(m_nPrimarySequence, 0.0f);
		// The layer copies the body's sequence and cycle and starts at weight 0, so adding it does
		// not make the pose jump.
		if (m_iPrimaryLayer >= 0)
			npc->SetLayerCycle(m_iPrimaryLayer, npc->m_flCycle, npc->m_flCycle);
	}
	if (m_nSavedMoveSequence == -1 && npc->StudioHeader())
		ResolveSequences();
	// Restarts the slope measurement in BuildMoveScript, which would otherwise include ground
	// covered before this move.
	m_vecPrevOrigin1 = npc->CurrentAbsOrigin();
}

void CAI_BlendedMotor::MoveStop()
{
	CAI_Motor::MoveStop();
	CAI_BaseNPC *npc = GetOuter();
	if (m_iPrimaryLayer >= 0)
		npc->RemoveLayerOverTime(m_iPrimaryLayer, 0.2f, 0.1f);
	if (m_iSecondaryLayer >= 0)
		npc->RemoveLayerOverTime(m_iSecondaryLayer, 0.2f, 0.1f);
	// The layers are still fading for 0.2 seconds, but their indices are forgotten at once so that
	// no later update writes weights to them. The -1 values make the next MoveStart capture and
	// resolve everything afresh.
	m_iPrimaryLayer = m_iSecondaryLayer = -1;
	m_nPrimarySequence = m_nSecondarySequence = -1;
	m_flSecondaryWeight = 0.0f;
	m_nSavedIdleSequence = m_nSavedMoveSequence = m_nSavedGoalActivity = -1;
	// An empty script counts as stale, so the next step plans from the place and speed the NPC has
	// then.
	m_scriptMove.RemoveAll();
	m_scriptTurn.RemoveAll();
	m_pScriptWaypoint = nullptr;
	m_flCursorDist = 0.0f;
}

void CAI_BlendedMotor::MoveClimbStart(const Vector &destination, const Vector &direction, float distance, float yaw)
{
	CAI_BaseNPC *npc = GetOuter();
	// Climbing brings its own animation, so the movement layers are hidden first. They keep their
	// indices and can be faded back in by later updates. MoveJumpStart does the same.
	if (m_iPrimaryLayer >= 0)
		npc->SetLayerWeight(m_iPrimaryLayer, 0.0f);
	if (m_iSecondaryLayer >= 0)
		npc->SetLayerWeight(m_iSecondaryLayer, 0.0f);
	CAI_Motor::MoveClimbStart(destination, direction, distance, yaw);
}

void CAI_BlendedMotor::MoveJumpStart(const Vector &velocity)
{
	CAI_BaseNPC *npc = GetOuter();
	if (m_iPrimaryLayer >= 0)
		npc->SetLayerWeight(m_iPrimaryLayer, 0.0f);
	if (m_iSecondaryLayer >= 0)
		npc->SetLayerWeight(m_iSecondaryLayer, 0.0f);
	CAI_Motor::MoveJumpStart(velocity);
}

void CAI_BlendedMotor::ResetMovement()
{
	// Drops the plan but leaves the animation layers running, unlike MoveStop. The next step finds
	// no script and builds one.
	m_scriptMove.RemoveAll();
	m_scriptTurn.RemoveAll();
	m_pScriptWaypoint = nullptr;
	m_flCursorDist = 0.0f;
}

void CAI_BlendedMotor::MovePaused()
{
	UpdateMovementLayers(nullptr);
}

void CAI_BlendedMotor::UpdateMovementLayers(const AI_MoveTrace_t *trace)
{
	CAI_BaseNPC *npc = GetOuter();
	if (!npc->StudioHeader())
		return;
	// The idle weight is the share of the animation's ground speed that the NPC is missing: moving
	// at 50 with a ground speed of 200 gives 0.75, full speed gives 0. A sequence without ground
	// speed gets 0 as well.
	const float groundSpeed = npc->CurrentGroundSpeed();
	const float speed = m_vecVelocity.Length();
	float w = groundSpeed > 0.0f ? 1.0f - speed / groundSpeed : 0.0f;
	w = std::clamp(w, 0.0f, 1.0f);
	if (m_nSavedWeaponState != npc->m_iDesiredWeaponState)
		ResolveSequences();
	const int target = m_nSavedIdleSequence;
	if (target < 0)
		return;

	// A secondary that finished blending in (or became the target) takes
	// over as the primary.
	if (m_iSecondaryLayer >= 0 && (m_flSecondaryWeight >= 1.0f || m_nSecondarySequence == target))
	{
		if (m_iPrimaryLayer >= 0)
			npc->RemoveLayerOverTime(m_iPrimaryLayer, 0.2f, 0.0f);
		// The old primary fades out on its own while the secondary's slot is emptied, ready for
		// the next change of idle sequence.
		m_iPrimaryLayer = m_iSecondaryLayer;
		m_nPrimarySequence = m_nSecondarySequence;
		m_iSecondaryLayer = -1;
		m_nSecondarySequence = -1;
		m_flSecondaryWeight = 0.0f;
	}
	if (m_iPrimaryLayer < 0)
	{
		m_nPrimarySequence = target;
		m_iPrimaryLayer = AddLoopingLayer(target, w);
		// If the layer could not be added, the index is still -1 and the next update tries again.
		return;
	}
	if (m_nPrimarySequence == target)
	{
		// Moves halfway to the wanted weight at each update to smooth sudden speed changes: from 0
		// toward 0.8 the steps are 0.4, 0.6 and 0.7.
		npc->SetLayerWeight(m_iPrimaryLayer, (npc->LayerWeight(m_iPrimaryLayer) + w) * 0.5f);
		return;
	}
	if (m_iSecondaryLayer < 0)
	{
		m_nSecondarySequence = target;
		m_iSecondaryLayer = AddLoopingLayer(target, w > 0.5f ? 1.0f : 0.0f);
		m_flSecondaryWeight = 0.0f;
		if (m_iSecondaryLayer < 0)
			return;
	}
	// A secondary that still plays the target sequence was promoted above, so an older one gets
	// here when the target changed during its blend. It goes on in steps of 0.3 until it is full,
	// and the new target starts after that.
	m_flSecondaryWeight = std::fmin(m_flSecondaryWeight + 0.3f, 1.0f);
	const float b = m_flSecondaryWeight;
	if (b < 1.0f)
	{
		// Splits the weight so that the secondary laid over the primary still leaves 1 - w of the
		// body's own pose. With w 0.8 and b 0.3 the secondary gets 0.24 and the primary 0.56 /
		// 0.76 = 0.74; the rest is 0.26 * 0.76, about 0.2.
		const float denominator = 1.0f - w * b;
		npc->SetLayerWeight(m_iPrimaryLayer, denominator > 0.0f ? (w - w * b) / denominator : 0.0f);
		npc->SetLayerWeight(m_iSecondaryLayer, w * b);
	}
	else
	{
		npc->SetLayerWeight(m_iPrimaryLayer, 0.0f);
		npc->SetLayerWeight(m_iSecondaryLayer, w);
	}
}

// ---------------------------------------------------------------------------
// The move script.

void CAI_BlendedMotor::BuildMoveScript(const AI_MoveGoal_t &goal)
{
	// Plans in stages that depend on their order: collect the points with a speed limit for each,
	// insert stops, make the limits reachable by accelerating and braking, add the points where
	// the speed profile bends, and compute the times last. BuildFacingScript has to run afterwards
	// because it copies the finished entries.
	CAI_BaseNPC *npc = GetOuter();
	float idealSpeed = npc->CurrentGroundSpeed();
	if (idealSpeed <= 0.0f)
		idealSpeed = 50.0f;
	float accel = npc->CurrentGroundAccel();
	if (accel <= 0.0f)
		accel = 100.0f;

	m_scriptMove.RemoveAll();
	AI_MoveScriptEntry_t start;
	start.vecLocation = npc->CurrentAbsOrigin();
	// The plan starts at the speed the NPC has now, so rebuilding in the middle of a move does not
	// restart it from standstill.
	start.flMaxVelocity = m_vecVelocity.Length();
	m_scriptMove.AddToTail(start);

	CAI_Path *path = goal.pPath;
	AI_Waypoint_t *waypoint = path ? path->GetCurWaypoint() : nullptr;
	// ScriptIsStale compares this waypoint and target with later goals. The cursor returns to 0
	// because script distances count from the NPC's present position.
	m_pScriptWaypoint = waypoint;
	m_vecScriptTarget = goal.target;
	m_flCursorDist = 0.0f;

	// Slopes slow the NPC: the route's ahead, and its own recent movement.
	if (npc_height_adjust.GetInt() != 0)
	{
		const Vector origin = npc->CurrentAbsOrigin();
		if (waypoint)
		{
			const Vector &end = goal.target;
			const float across = HorizontalDistance(origin, end);
			// Uphill and downhill count alike: a height change of 40 over 100 units gives 1.1 -
			// 0.4 = 0.7. Slopes up to 0.1 cost nothing and slopes from 0.6 on are held at half
			// speed.
			if (across > 1.0f && std::fabs(end.z - origin.z) > 0.1f)
				m_flPredictiveSlowdown = std::clamp(1.1f - std::fabs((end.z - origin.z) / across), 0.5f, 1.0f);
			else
				m_flPredictiveSlowdown = 1.0f;
		}
		const float moved = HorizontalDistance(m_vecPrevOrigin1, origin);
		float reactive = 1.0f;
		if (moved > 1.0f)
			reactive = std::clamp(1.1f - std::fabs((origin.z - m_vecPrevOrigin1.z) / moved), 0.5f, 1.0f);
		// Slowing follows quickly and recovery is gentler: from 1.0 a measured 0.5 gives 0.4 + 0.2
		// = 0.6, and flat ground after that gives 0.8.
		m_flReactiveSlowdown =
			reactive < m_flReactiveSlowdown ? 0.8f * reactive + 0.2f * m_flReactiveSlowdown
											: (reactive + m_flReactiveSlowdown) * 0.5f;
		m_vecPrevOrigin1 = origin;
		idealSpeed *= std::fmin(m_flPredictiveSlowdown, m_flReactiveSlowdown);
	}

	// One entry per waypoint while they are ground or fly waypoints.
	bool first = true;
	for (; waypoint; waypoint = waypoint->GetNext())
	{
		// Jump and climb waypoints are taken too, but each ends the script after its own entry,
		// because the movement beyond it is not a ground or fly step.
		const Navigation_t navType = waypoint->NavType();
		if (navType != NAVTYPE_GROUND && navType != NAVTYPE_FLY && navType != NAVTYPE_JUMP && navType != NAVTYPE_CLIMB)
			break;
		AI_MoveScriptEntry_t entry;
		entry.pWaypoint = waypoint;
		entry.vecLocation = waypoint->vecLocation;
		// The first point follows the direction the NPC is really being steered in, which can
		// differ from the straight line to the waypoint.
		if (first && ai_path_adjust_speed_on_immediate_turns.GetInt() != 0)
			entry.vecLocation = start.vecLocation + goal.dir * goal.maxDist;
		first = false;
		const AI_MoveScriptEntry_t &previous = m_scriptMove.Tail();
		// Points less than one unit apart would give an arbitrary turn angle and with it a
		// needless stop. The route's last waypoint is kept even so, because it carries the goal
		// speed.
		if (navType == NAVTYPE_GROUND && HorizontalDistance(previous.vecLocation, entry.vecLocation) < 1.0f &&
			waypoint->GetNext())
			continue;
		if (navType == NAVTYPE_JUMP)
		{
			const float gravity = npc->m_flGravity * (sv_gravity.GetFloat() > 0.0f ? sv_gravity.GetFloat() : 800.0f);
			float maxSpeed = m_vecVelocity.Length();
			if (maxSpeed <= 0.0f)
				maxSpeed = 100.0f;
			float minHeight = 0.0f;
			Vector velocity;
			ComputeJumpLaunch(&velocity, previous.vecLocation, entry.vecLocation, gravity, &minHeight, maxSpeed, nullptr);
			// Just the horizontal part of the launch velocity counts, since script distances and
			// speeds are horizontal.
			entry.flMaxVelocity = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
		}
		else if (navType == NAVTYPE_CLIMB)
		{
			// The NPC has to come to rest where the climb starts; the backward pass below turns
			// this into braking ahead of it.
			entry.flMaxVelocity = 0.0f;
		}
		else if (!waypoint->GetNext())
		{
			entry.flMaxVelocity = path ? path->GoalSpeed(start.vecLocation) : 0.0f;
			if (entry.flMaxVelocity < 0.0f)
				entry.flMaxVelocity = 0.0f;
		}
		else
		{
			const Vector in = HorizontalDirection(previous.vecLocation, entry.vecLocation);
			const Vector out = HorizontalDirection(entry.vecLocation, waypoint->GetNext()->vecLocation);
			const float cosine = in.x * out.x + in.y * out.y;
			// The sharper the turn, the slower the corner: at an ideal speed of 200, going
			// straight on keeps 200, a turn of 60 degrees allows 100 and one of 90 or more demands
			// a stop.
			entry.flMaxVelocity = cosine > 0.0001f ? idealSpeed * cosine : 0.0f;
		}
		m_scriptMove.AddToTail(entry);
		if (navType == NAVTYPE_JUMP || navType == NAVTYPE_CLIMB)
			break;
	}

	// Segment lengths.
	float length = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		m_scriptMove[i].flDist = HorizontalDistance(m_scriptMove[i].vecLocation, m_scriptMove[i + 1].vecLocation);
		length += m_scriptMove[i].flDist;
	}
	m_bCannotReachSpeed = m_scriptMove.Count() > 1 &&
						  AccelDistance(m_scriptMove.Head().flMaxVelocity, m_scriptMove.Tail().flMaxVelocity, accel) <
							  -accel;

	// Pauses before an obstruction and at the estimated end.
	if (ai_path_insert_pause_at_obstruction.GetInt() != 0 && goal.directTrace.pObstruction &&
		IsMoveBlocked(goal.directTrace.fStatus))
	{
		InsertSlowdown(HorizontalDistance(start.vecLocation, goal.directTrace.vEndPosition) + 16.0f, kScriptPause, false);
	}
	// For a route of 300 with a stopping distance of 64, the stop goes in at 236 and the points
	// behind it get speed 0. A stopping distance longer than the route gives a negative position,
	// which InsertSlowdown ignores.
	if (ai_path_insert_pause_at_est_end.GetInt() != 0 && path && path->m_goalStoppingDistance > 0.0f)
		InsertSlowdown(length - path->m_goalStoppingDistance, kScriptPause, true);

	if (ai_path_adjust_speed_on_immediate_turns.GetInt() != 0 && m_scriptMove.Count() >= 2)
	{
		// The factor is normally 1 because the first point was placed along the goal direction. It
		// matters when that point was dropped as too near and the first segment leads to a later
		// waypoint.
		const Vector segment = HorizontalDirection(m_scriptMove[0].vecLocation, m_scriptMove[1].vecLocation);
		const Vector wanted = HorizontalDirection(Vector(0.0f, 0.0f, 0.0f), goal.dir);
		m_scriptMove[0].flMaxVelocity *= std::clamp(segment.x * wanted.x + segment.y * wanted.y, 0.0f, 1.0f);
	}

	// Forward pass: speeds rise no faster than the acceleration allows;
	// backward pass: every slower point ahead can be reached by braking.
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		// From rest, 50 units at an acceleration of 100 allow sqrt(2 * 100 * 50) = 100, so a
		// higher limit at the next point is cut to that.
		const float reachable = std::sqrt(m_scriptMove[i].flMaxVelocity * m_scriptMove[i].flMaxVelocity +
										  2.0f * accel * m_scriptMove[i].flDist);
		if (m_scriptMove[i + 1].flMaxVelocity > reachable)
			m_scriptMove[i + 1].flMaxVelocity = reachable;
	}
	// Runs second because it just lowers speeds, and a lowered point stays at least as fast as its
	// successor, so the forward limits still hold. It includes the first entry, so the plan may
	// begin below the NPC's present speed when a stop is close.
	for (int i = m_scriptMove.Count() - 2; i >= 0; --i)
	{
		const float reachable = std::sqrt(m_scriptMove[i + 1].flMaxVelocity * m_scriptMove[i + 1].flMaxVelocity +
										  2.0f * accel * m_scriptMove[i].flDist);
		if (m_scriptMove[i].flMaxVelocity > reachable)
			m_scriptMove[i].flMaxVelocity = reachable;
	}

	// Profile points: where the acceleration ends and the braking begins, or
	// the peak of a segment too short to reach the ideal speed.
	CUtlVector<AI_MoveScriptEntry_t> profiled;
	for (int i = 0; i < m_scriptMove.Count(); ++i)
	{
		profiled.AddToTail(m_scriptMove[i]);
		if (i + 1 >= m_scriptMove.Count())
			break;
		const float v0 = m_scriptMove[i].flMaxVelocity;
		const float v1 = m_scriptMove[i + 1].flMaxVelocity;
		const float segment = m_scriptMove[i].flDist;
		const Vector from = m_scriptMove[i].vecLocation;
		const Vector to = m_scriptMove[i + 1].vecLocation;
		auto addPoint = [&](float distance, float speed) {
			AI_MoveScriptEntry_t inserted;
			inserted.vecLocation = from + (to - from) * (distance / segment);
			inserted.flMaxVelocity = speed;
			profiled.AddToTail(inserted);
		};
		// Must come before the points are added, because addPoint divides by the segment's length.
		if (segment <= 0.0f)
			continue;
		// With both ends at 0, an ideal speed and acceleration of 100 and a segment of 200,
		// acceleration ends at 50 and braking begins at 150. Both points are added at speed 100,
		// and the NPC cruises between them.
		const float accelEnd = AccelDistance(v0, idealSpeed, accel);
		const float brakeStart = segment - AccelDistance(v1, idealSpeed, accel);
		if (accelEnd <= brakeStart)
		{
			if (brakeStart - accelEnd > 1.0f)
			{
				if (idealSpeed - v0 > 0.1f && accelEnd > 0.0f)
					addPoint(accelEnd, idealSpeed);
				if (idealSpeed - v1 > 0.1f && brakeStart < segment)
					addPoint(brakeStart, idealSpeed);
			}
		}
		else
		{
			// The two ramps overlap, so they meet below the ideal speed. With the same values and
			// a segment of 80 the peak is sqrt(100 * 80), about 89, reached at 40.
			const float peak = std::sqrt(accel * segment + v0 * v0 * 0.5f + v1 * v1 * 0.5f);
			const float at = AccelDistance(v0, peak, accel);
			if (peak - v0 > 0.1f && peak - v1 > 0.1f && at > 0.0f && at < segment)
				addPoint(at, peak);
		}
	}
	m_scriptMove.Swap(profiled);
	// The added points split segments, so the lengths copied along with the entries no longer fit
	// and are measured again.
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
		m_scriptMove[i].flDist = HorizontalDistance(m_scriptMove[i].vecLocation, m_scriptMove[i + 1].vecLocation);
	if (m_scriptMove.Count())
		m_scriptMove.Tail().flDist = 0.0f;

	// Times.
	float elapsed = 0.0f;
	for (int i = 0; i < m_scriptMove.Count(); ++i)
	{
		AI_MoveScriptEntry_t &entry = m_scriptMove[i];
		if (entry.flMaxVelocity < 0.0f)
			entry.flMaxVelocity = 0.0f;
		entry.flElapsedTime = elapsed;
		if (i + 1 >= m_scriptMove.Count())
		{
			entry.flTime = 0.0f;
			break;
		}
		AI_MoveScriptEntry_t &next = m_scriptMove[i + 1];
		if (next.flMaxVelocity < 0.0f)
			next.flMaxVelocity = 0.0f;
		// Two neighbouring points at rest would have a mean speed of 0 and no usable time. A crawl
		// speed of 1 at the second one makes the gap passable: 10 units then take 20 seconds.
		if (entry.flMaxVelocity == 0.0f && next.flMaxVelocity == 0.0f)
			next.flMaxVelocity = 1.0f;
		// Under constant acceleration the time is the distance over the mean speed: braking from
		// 100 to 0 over 50 units takes 1 second.
		const float mean = (entry.flMaxVelocity + next.flMaxVelocity) * 0.5f;
		entry.flTime = mean > 0.0f ? entry.flDist / mean : 0.0f;
		elapsed += entry.flTime;
	}
}

void CAI_BlendedMotor::InsertSlowdown(float distance, float pauseTime, bool atEnd)
{
	// The distance counts from the script's start. A negative one, or one beyond the last point,
	// inserts nothing. Segment lengths must be set already, and the speed passes must still
	// follow, since they create the braking into the stop.
	if (distance < 0.0f || m_scriptMove.Count() < 2)
		return;
	float walked = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		const float segment = m_scriptMove[i].flDist;
		if (walked + segment < distance)
		{
			walked += segment;
			continue;
		}
		const float fraction = segment > 0.0f ? (distance - walked) / segment : 0.0f;
		AI_MoveScriptEntry_t stop;
		stop.vecLocation = m_scriptMove[i].vecLocation + (m_scriptMove[i + 1].vecLocation - m_scriptMove[i].vecLocation) * fraction;
		stop.flMaxVelocity = 0.0f;
		stop.flAngularTime = pauseTime;
		// After the insertion the old end of the segment sits at i + 2. Both halves need their own
		// length, or the later walks along the script would go wrong.
		m_scriptMove.InsertAt(i + 1, stop);
		m_scriptMove[i].flDist = HorizontalDistance(m_scriptMove[i].vecLocation, stop.vecLocation);
		m_scriptMove[i + 1].flDist = HorizontalDistance(stop.vecLocation, m_scriptMove[i + 2].vecLocation);
		if (atEnd)
		{
			// With the rest at speed 0, the script plans no renewed acceleration past the stop.
			for (int j = i + 2; j < m_scriptMove.Count(); ++j)
				m_scriptMove[j].flMaxVelocity = 0.0f;
		}
		return;
	}
}

void CAI_BlendedMotor::BuildFacingScript(const AI_MoveGoal_t &goal)
{
	// Makes one facing entry for each move entry, with the same segment lengths, so one cursor
	// serves both scripts. A point faces along the segment that leaves it; the last has none and
	// repeats the yaw before it.
	m_scriptTurn.RemoveAll();
	const float currentYaw = GetOuter()->GetLocalAngles().y;
	for (int i = 0; i < m_scriptMove.Count(); ++i)
	{
		AI_MoveScriptEntry_t entry = m_scriptMove[i];
		if (i + 1 < m_scriptMove.Count())
			entry.flYaw = AI_QuantizeYaw(YawOf(HorizontalDirection(entry.vecLocation, m_scriptMove[i + 1].vecLocation)));
		else
			entry.flYaw = i > 0 ? m_scriptTurn.Tail().flYaw : AI_QuantizeYaw(currentYaw);
		// A requested facing replaces the yaw at the starting point alone, so the body turns from
		// it toward the path's direction over the first segment.
		if (i == 0 && (goal.facing.x != 0.0f || goal.facing.y != 0.0f))
			entry.flYaw = AI_QuantizeYaw(YawOf(goal.facing));
		m_scriptMove[i].flYaw = entry.flYaw;
		m_scriptTurn.AddToTail(entry);
	}
}

float CAI_BlendedMotor::ScriptLength()
{
	float length = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
		length += m_scriptMove[i].flDist;
	return length;
}

float CAI_BlendedMotor::SpeedAtScriptDistance(int *entryOut)
{
	// Interpolates between the two points around the cursor, linearly over distance. Past the end
	// it reports the last point's speed, and 0 for an empty script.
	float walked = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		const AI_MoveScriptEntry_t &entry = m_scriptMove[i];
		if (walked + entry.flDist >= m_flCursorDist)
		{
			if (entryOut)
				*entryOut = i;
			const float fraction = entry.flDist > 0.0f ? (m_flCursorDist - walked) / entry.flDist : 0.0f;
			return entry.flMaxVelocity + (m_scriptMove[i + 1].flMaxVelocity - entry.flMaxVelocity) * fraction;
		}
		walked += entry.flDist;
	}
	if (entryOut)
		*entryOut = m_scriptMove.Count() - 1;
	return m_scriptMove.Count() ? m_scriptMove.Tail().flMaxVelocity : 0.0f;
}

float CAI_BlendedMotor::YawAtScriptDistance()
{
	float walked = 0.0f;
	for (int i = 0; i + 1 < m_scriptTurn.Count(); ++i)
	{
		const AI_MoveScriptEntry_t &entry = m_scriptTurn[i];
		if (walked + entry.flDist >= m_flCursorDist)
		{
			const float fraction = entry.flDist > 0.0f ? (m_flCursorDist - walked) / entry.flDist : 0.0f;
			// Interpolating over the shortest difference keeps the turn on the short side: halfway
			// from 350 to 10 is north at 0, not 180.
			return AI_QuantizeYaw(entry.flYaw + YawDifference(entry.flYaw, m_scriptTurn[i + 1].flYaw) * fraction);
		}
		walked += entry.flDist;
	}
	// Past the end, or with fewer than two entries, the body keeps the yaw it has.
	return GetOuter()->GetLocalAngles().y;
}

float CAI_BlendedMotor::ScriptTimeAtDistance(float distance)
{
	float walked = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		const AI_MoveScriptEntry_t &entry = m_scriptMove[i];
		if (walked + entry.flDist >= distance)
		{
			const float covered = distance - walked;
			const float v0 = entry.flMaxVelocity;
			const float v1 = m_scriptMove[i + 1].flMaxVelocity;
			const float fraction = entry.flDist > 0.0f ? covered / entry.flDist : 0.0f;
			const float speedThere = v0 + (v1 - v0) * fraction;
			const float mean = (v0 + speedThere) * 0.5f;
			return entry.flElapsedTime + (mean > 0.0f ? covered / mean : 0.0f);
		}
		walked += entry.flDist;
	}
	// Distances beyond the script get the time of its last point.
	return m_scriptMove.Count() ? m_scriptMove.Tail().flElapsedTime : 0.0f;
}

float CAI_BlendedMotor::ScriptDistanceAtTime(float time)
{
	float walked = 0.0f;
	for (int i = 0; i + 1 < m_scriptMove.Count(); ++i)
	{
		const AI_MoveScriptEntry_t &entry = m_scriptMove[i];
		if (entry.flElapsedTime + entry.flTime >= time)
		{
			// Constant acceleration over the segment.
			const float tau = time - entry.flElapsedTime;
			// A segment from 0 to 100 that takes 1 second is 50 units long; after half a second
			// 0.5 * 100 * 0.25 = 12.5 of them are covered. The clamp keeps rounding from leaving
			// the segment.
			const float v0 = entry.flMaxVelocity;
			const float a = entry.flTime > 0.0f ? (m_scriptMove[i + 1].flMaxVelocity - v0) / entry.flTime : 0.0f;
			const float covered = v0 * tau + 0.5f * a * tau * tau;
			return walked + std::clamp(covered, 0.0f, entry.flDist);
		}
		walked += entry.flDist;
	}
	// Times past the end give the full length, so the cursor stops at the last point.
	return walked;
}

float CAI_BlendedMotor::GetMoveScriptTotalTime()
{
	if (m_scriptMove.Count() < 2)
		return -1.0f;
	// Gives the time left from the cursor, not that of the whole script. It is known just when the
	// script reaches the route's goal; one that ends at a jump or climb short of it returns -1, as
	// does a missing script.
	const AI_Waypoint_t *last = m_scriptMove.Tail().pWaypoint;
	if (!last || !(last->Flags() & WPFLAG_GOAL))
		return -1.0f;
	return m_scriptMove.Tail().flElapsedTime - ScriptTimeAtDistance(m_flCursorDist);
}

// ---------------------------------------------------------------------------
// Execution.

bool CAI_BlendedMotor::ScriptIsStale(const AI_MoveGoal_t &goal)
{
	if (m_scriptMove.Count() < 2)
		return true;
	AI_Waypoint_t *current = goal.pPath ? goal.pPath->GetCurWaypoint() : nullptr;
	// Only the pointers are compared, so a waypoint that has since been freed is not read.
	if (current != m_pScriptWaypoint)
		return true;
	// The target may move while the waypoint stays the same; shifts up to 0.1 keep the running
	// script and its cursor.
	return (goal.target - m_vecScriptTarget).Length() > 0.1f;
}

int CAI_BlendedMotor::MoveScriptedStep(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace, bool fly)
{
	CAI_BaseNPC *npc = GetOuter();
	if (ScriptIsStale(goal))
	{
		BuildMoveScript(goal);
		BuildFacingScript(goal);
	}

	const float interval = m_flMoveInterval;
	// The cursor holds a distance, so the step goes from distance to time, adds the interval and
	// goes back to a distance.
	const float startTime = ScriptTimeAtDistance(m_flCursorDist);
	const float reached = ScriptDistanceAtTime(startTime + interval);
	float distance = reached - m_flCursorDist;
	m_flCursorDist = reached;

	// The body faces the yaw the facing script plans where this step ends,
	// so that it turns into a corner while it brakes for it; a facing
	// request still blends in over it, and a model that cannot face away
	// from its movement (no "move_yaw") still faces the way it moves.
	AI_MoveGoal_t facingGoal = goal;
	if (m_scriptTurn.Count() > 1)
	{
		const float radians = YawAtScriptDistance() * (3.14159265358979f / 180.0f);
		facingGoal.facing = Vector(std::cos(radians), std::sin(radians), 0.0f);
	}
	MoveFacing(facingGoal);
	float speed = SpeedAtScriptDistance(nullptr);
	if (distance <= 0.0f && speed <= 0.0f)
	{
		// A stop in the script: the NPC moves on from it at once.
		speed = m_scriptMove.Count() > 1 ? m_scriptMove[1].flMaxVelocity : npc->CurrentGroundSpeed();
		distance = speed * interval * 0.5f;
	}

	bool checkHeight = false;
	if (distance > goal.maxDist)
	{
		// The unused share of the interval is left for the caller to spend on the next stretch: a
		// planned 20 units cut to 5 in 0.1 seconds leaves 0.075. The flag gives that remainder up.
		m_flMoveInterval = (goal.flags & AILMG_CONSUME_INTERVAL) ? 0.0f : interval * (1.0f - goal.maxDist / distance);
		distance = goal.maxDist;
		checkHeight = true;
	}
	else
	{
		m_flMoveInterval = 0.0f;
	}
	// Set before the move because UpdateMovementLayers reads its length at the end of this step,
	// and the next script starts from it.
	m_vecVelocity = goal.dir * speed;

	int result;
	if (distance <= 0.0f)
	{
		result = OnMoveStalled(goal) ? MOTOR_SUCCESS : MOTOR_FAILED;
	}
	else if (fly)
	{
		CAI_MoveProbe *probe = m_pMoveProbe ? m_pMoveProbe : npc->GetMoveProbe();
		AI_MoveTrace_t flyTrace;
		const Vector origin = npc->GetLocalOrigin();
		probe->TestMove(NAVTYPE_FLY, origin, origin + goal.dir * distance, MASK_NPCSOLID, nullptr, 100.0f, 0, &flyTrace);
		if (trace)
			*trace = flyTrace;
		// An obstruction as long as the step itself means there was no room to move, so the NPC
		// stays put. That counts as success when the thing in the way is the move target.
		if (std::fabs(flyTrace.flDistObstructed - distance) <= 0.1f)
			result = goal.pMoveTarget && flyTrace.pObstruction == goal.pMoveTarget ? MOTOR_REACHED_TARGET : MOTOR_FAILED;
		else
		{
			npc->AssignLocalOrigin(flyTrace.vEndPosition);
			result = IsMoveBlocked(flyTrace.fStatus) ? MOTOR_PARTIAL_BLOCKED : MOTOR_SUCCESS;
		}
	}
	else
	{
		const Vector newPos = npc->GetLocalOrigin() + goal.dir * distance;
		result = MoveGroundStep(newPos, goal.pMoveTarget, -1.0f, true, checkHeight, trace);
	}
	// The qualified call runs the base class's stop alone; this class's override would also
	// discard the script and fade out the layers that are updated next.
	if (result == MOTOR_FAILED)
		CAI_Motor::MoveStop();
	UpdateMovementLayers(trace);
	return result;
}

int CAI_BlendedMotor::MoveGroundExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace)
{
	return MoveScriptedStep(goal, trace, false);
}

int CAI_BlendedMotor::MoveFlyExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace)
{
	return MoveScriptedStep(goal, trace, true);
}
