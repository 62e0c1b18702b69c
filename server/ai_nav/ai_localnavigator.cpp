/*
 * Turns a movement goal into a step the motor can execute. MoveCalc probes the straight way first,
 * then offers the result to the sink hooks, to steering and finally to shortening, stopping at the
 * first that settles the step. The probe leaves its trace in the goal, where later stages read it,
 * and the clear verdict with the last target and direction carries over from one call to the next.
 * The goal itself is edited in place, so callers must use its direction, facing and maxDist as
 * they stand afterwards.
 */
#include "server/ai_nav/ai_localnavigator.h"

#include <cmath>

#include "engine/contents.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/geometryutils.h"
#include "tier1/angles.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

// Prints and draws the direct probes.
ConVar ai_debug_directnavprobe("ai_debug_directnavprobe", "0", 0);
// Turns steering round obstructions off.
ConVar ai_no_steer("ai_no_steer", "0", 0);

namespace
{
constexpr float kClearVerdictTime = 0.25f;
constexpr int kSpawnFlagNoSteering = 16;

// Compares axis by axis, so a target or direction that drifts by up to 0.1 on each axis still
// counts as the same and keeps the clear verdict alive.
bool Differs(const Vector &a, const Vector &b)
{
	return std::fabs(a.x - b.x) > 0.1f || std::fabs(a.y - b.y) > 0.1f || std::fabs(a.z - b.z) > 0.1f;
}
} // namespace

// CAI_Motor::MoveStop calls this, so the first probe after a stop cannot lean on a verdict from
// the earlier movement.
void CAI_LocalNavigator::ResetObstacleState()
{
	m_flClearUntil = -1.0f;
	m_bLastWasClear = false;
	m_pPlaneSolver->Reset();
}

bool CAI_LocalNavigator::ProbeDirect(AI_MoveGoal_t &goal, bool onlyThisThink, float *clearDistance, int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	CAI_Motor *motor = npc->GetMotor();
	*clearDistance = 0.0f;
	if (goal.speed == 0.0f)
	{
		*result = MOVE_ILLEGAL;
		return true;
	}
	float lookAhead = motor->LookAheadDistance();
	const float probeDistance = m_pPlaneSolver->ProbeDistance(goal.speed);
	if (probeDistance > lookAhead)
		lookAhead = probeDistance;
	// When the goal ends within the look-ahead, probing stops there, so that an obstacle behind
	// the destination does not block the approach to it.
	if ((goal.flags & (AILMG_TARGET_IS_GOAL | AILMG_TARGET_IS_TRANSITION)) && goal.maxDist <= lookAhead)
		lookAhead = goal.maxDist;
	if (lookAhead <= 0.0f)
	{
		*result = MOVE_OK;
		return true;
	}
	const float nearDist = motor->IntervalDistance();
	const float now = gpGlobals->m_flCurTime;
	const bool verdictRunning = m_flClearUntil >= now;
	// A verdict holds only for the way it was given for: a blocked last probe, a changed target or
	// direction, or a look-ahead too short for the near probe cancels it.
	if (verdictRunning && (!m_bLastWasClear || Differs(goal.target, m_vLastProbeStart) ||
							  Differs(goal.dir, m_vLastProbeDir) || lookAhead <= nearDist))
		m_flClearUntil = -1.0f;
	// This opens a verdict before anything is probed, so the far probe below is skipped and only
	// the near probe can report an obstruction.
	if (onlyThisThink)
		m_flClearUntil = now + kClearVerdictTime;

	const Vector origin = npc->CurrentAbsOrigin();
	const unsigned int testFlags = goal.navType == NAVTYPE_GROUND ? AITM_END_AS_GIVEN : 0;
	const bool debug = ai_debug_directnavprobe.GetInt() != 0;
	CAI_MoveProbe *probe = npc->GetMoveProbe();
	bool nearBlocked = false;
	goal.directTrace = AI_MoveTrace_t();
	if (lookAhead > nearDist)
	{
		if (!probe->TestMove(goal.navType, origin, origin + goal.dir * nearDist, MASK_NPCSOLID, goal.pMoveTarget,
				100.0f, testFlags, &goal.directTrace))
		{
			nearBlocked = true;
			// The near trace counts what is left of its own short distance; adding the untested
			// rest makes it relative to the look-ahead. With a look-ahead of 40, a near distance
			// of 10 and 4 obstructed, it becomes 34, and the clear distance below is 40 - 34 = 6.
			goal.directTrace.flDistObstructed += lookAhead - nearDist;
			if (debug)
				DevMsg("Close obstruction %f\n", goal.directTrace.flDistObstructed);
		}
	}
	if (!nearBlocked)
	{
		if (m_flClearUntil >= now)
		{
			if (debug)
				DevMsg("No obstruction (Near probe only)\n");
		}
		else
		{
			// The near distance as a percentage of the far probe: 10 of 40 gives 25.
			float standCheck = nearDist / lookAhead * 100.0f;
			if (standCheck > 100.0f)
				standCheck = 100.0f;
			const bool clear = probe->TestMove(goal.navType, origin, origin + goal.dir * lookAhead, MASK_NPCSOLID,
				goal.pMoveTarget, standCheck, testFlags, &goal.directTrace);
			if (debug)
			{
				if (clear)
					DevMsg("No obstruction\n");
				else
					DevMsg("Obstruction %f\n", goal.directTrace.flDistObstructed);
			}
		}
	}
	goal.bHasTraced = true;
	float clear = lookAhead - goal.directTrace.flDistObstructed;
	if (clear < 0.001f)
		clear = 0.0f;
	*clearDistance = clear;
	if (debug)
	{
		const bool blocked = IsMoveBlocked(goal.directTrace.fStatus);
		DebugDraw::Line(origin, origin + goal.dir * lookAhead, blocked ? 255 : 0, blocked ? 0 : 255, 0, true, 0.1f);
		// The entity in the way (not the world) is marked at its centre.
		CBaseEntity *obstruction = blocked ? goal.directTrace.pObstruction : nullptr;
		if (obstruction && obstruction->EntityIndex() != 0)
			DebugDraw::Cross(obstruction->GetWorldCentre(), 8.0f, 255, 0, 0, true, 0.1f);
	}

	bool decided;
	if (IsMoveBlocked(goal.directTrace.fStatus) &&
		!((goal.flags & (AILMG_TARGET_IS_GOAL | AILMG_TARGET_IS_TRANSITION)) && clear > goal.maxDist))
	{
		m_bLastWasClear = false;
		decided = false;
	}
	else
	{
		*result = MOVE_OK;
		m_bLastWasClear = true;
		decided = true;
	}
	m_vLastProbeStart = goal.target;
	m_vLastProbeDir = goal.dir;
	// A running verdict is not extended by a near probe that found the way clear; otherwise the
	// far probe would never come round again while the NPC keeps moving.
	if (decided && m_flClearUntil < now)
		m_flClearUntil = now + kClearVerdictTime;
	return decided;
}

bool CAI_LocalNavigator::ShortenToClear(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	// With maxDist 10 and 6 clear, the step becomes 6 long; under 0.1 clear there is no step worth
	// taking and the move is illegal.
	if (clearDistance < goal.maxDist)
	{
		if (clearDistance < 0.1f)
		{
			*result = MOVE_ILLEGAL;
			return true;
		}
		goal.maxDist = clearDistance;
	}
	*result = MOVE_OK;
	return true;
}

bool CAI_LocalNavigator::SteerAround(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	if ((goal.flags & AILMG_NO_STEER) || ai_no_steer.GetInt() != 0 ||
		(GetOuter()->m_spawnflags & kSpawnFlagNoSteering))
		return false;
	Vector direction;
	if (!m_pPlaneSolver->Solve(goal, clearDistance, &direction))
		return false;
	const float probe = m_pPlaneSolver->ProbeDistance(goal.speed);
	// A dot product above 0.966 means a turn of less than about 15 degrees, given unit directions.
	// Such a turn is left out while the step is short and the obstruction still far: with a probe
	// of 60, maxDist 15 and 45 clear, 20 > 15 and 40 < 45 hold, so the NPC keeps its course.
	const bool slightTurn = direction != goal.dir && DotProduct(direction, goal.dir) > 0.966f;
	if (!(slightTurn && probe * 0.33333f > goal.maxDist && probe * 0.6666f < clearDistance))
	{
		goal.dir = direction;
		goal.facing = direction;
	}
	*result = MOVE_OK;
	return true;
}

int CAI_LocalNavigator::MoveCalc(AI_MoveGoal_t *goal, bool onlyThisThink)
{
	int result = MOVE_OK;
	float clear = 0.0f;
	const bool detouring = m_pPlaneSolver->IsDetouring();
	// A detour needs the far probe to learn when the straight way is open again.
	if (detouring)
		onlyThisThink = false;
	const bool decided = ProbeDirect(*goal, onlyThisThink, &clear, &result);
	bool done = OnBeforeMoveCalc(*goal, clear, &result);
	if (!done)
	{
		// Steering runs for a blocked way, and for a clear one only while a
		// detour is running (it brings the NPC back on course).
		const bool maySteer = !(goal->flags & AILMG_NO_STEER) && !(decided && !detouring);
		if (decided)
		{
			done = true;
			if (maySteer)
				SteerAround(*goal, clear, &result);
		}
		else if (maySteer)
		{
			done = OnObstructionBeforeSteer(*goal, clear, &result) || SteerAround(*goal, clear, &result);
		}
	}
	if (!done)
	{
		// Reached only when neither the probe, the early hooks nor steering settled the step. The
		// hooks run in this order and the first to return true keeps the result it wrote;
		// shortening comes last because it accepts a blocked way.
		done = OnSteerFailed(*goal, clear, &result) || OnLocalNavFailed(*goal, clear, &result);
		if (!done && GetOuter()->GetMotor()->MinStoppingDistance(10.0f) > clear)
			done = OnStopDistanceShort(*goal, clear, &result);
		if (!done)
			done = ShortenToClear(*goal, clear, &result);
	}
	if (!done)
	{
		if (clear > goal->maxDist)
			result = MOVE_OK;
		else if (IsMoveBlocked(goal->directTrace.fStatus))
			result = goal->directTrace.fStatus;
		else
			result = MOVE_ILLEGAL;
	}

	// What the step is expected to cover never exceeds what it may cover.
	if (goal->curExpectedDist > goal->maxDist)
		goal->curExpectedDist = goal->maxDist;

	// A facing far from the body's yaw is turned toward it.
	if (result == MOVE_OK && (goal->facing.x != 0.0f || goal->facing.y != 0.0f))
	{
		CAI_BaseNPC *npc = GetOuter();
		const float bodyYaw = AI_QuantizeYaw(npc->GetLocalAngles().y);
		const float facingYaw = AI_QuantizeYaw(UTIL_DirectionYaw(goal->facing));
		const float difference = AngleDifference180(facingYaw, bodyYaw);
		if (std::fabs(difference) > 15.0f)
		{
			// The turn rate is four times the remaining angle per second, so it slows as the
			// facing comes closer. With the body at 0, a facing of 90 and an interval of 0.1 s,
			// the rate is 360 and the facing for this step becomes 36 degrees.
			const float yaw = ApproachYaw(std::fabs(difference) * 4.0f, bodyYaw, facingYaw,
				npc->GetMotor()->GetMoveInterval());
			const float radians = yaw * static_cast<float>(M_PI) / 180.0f;
			goal->facing = Vector(std::cos(radians), std::sin(radians), 0.0f);
		}
	}
	return result;
}

// A description without fields (the macros name the class for fields).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
BEGIN_SIMPLE_DATADESC(CAI_LocalNavigator)
END_DATADESC()
#pragma GCC diagnostic pop
