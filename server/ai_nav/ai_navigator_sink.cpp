// The navigator's answers to the movement hooks: a waypoint blocked within
// its tolerance counts as reached, an NPC in the way is slid past, waited
// for briefly or stepped round sideways, a close obstacle gets a short
// detour, an NPC standing on a player or physics prop that blocks its own
// step is let off it, and an NPC that makes no progress is declared stuck.
// The NPC's own hooks (doors) are asked first, or where the route's own
// rules leave the decision open.
#include <cfloat>
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicsprop.h"
#include "tier1/mathlib.h"

namespace
{
constexpr int kSpawnFlagNoAvoidance = 16;

bool TimerExpired(const AI_NavTimer_t &timer)
{
	// Counts as run out up to a millisecond early.
	return Now() - timer.next > -0.001f;
}

void TimerRestart(AI_NavTimer_t &timer)
{
	timer.next = Now() + timer.interval;
}

bool IsPlayerOrPhysicsProp(CBaseEntity *entity)
{
	return entity->IsPlayerClass() || dynamic_cast<CPhysicsProp *>(entity) != nullptr;
}

// The goal direction with its part along the normal removed, normalised.
Vector SlideDirection(const Vector &dir, const Vector &normal)
{
	// For dir (0.8, 0.6) against normal (-1, 0) the part along the normal goes, leaving (0, 0.6),
	// which normalises to (0, 1).
	Vector slide = dir - normal * DotProduct(dir, normal);
	VectorNormalize(slide);
	return slide;
}
} // namespace

float CAI_Navigator::YawSpeedOverride()
{
	CAI_BaseNPC *npc = GetOuter();
	const float own = npc->MovementSink()->YawSpeedOverride();
	// A negative value from the NPC means it has no speed of its own to give.
	if (own >= 0.0f)
		return own;
	const float yawSpeed = npc->DefaultYawSpeed();
	if (IsGoalActive() && npc->CurrentGroundSpeed() > 0.0f && m_pPath->GetCurWaypoint())
	{
		const float distance = (npc->CurrentAbsOrigin() - m_pPath->CurrentWaypointPos()).Length();
		// Turning speeds up evenly over the last 100 units before a waypoint: 1.5 times at 50
		// units, nearly twice on top of it.
		if (distance < 100.0f)
			return yawSpeed * ((100.0f - distance) * 0.01f + 1.0f);
	}
	return yawSpeed;
}

bool CAI_Navigator::OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	return GetOuter()->MovementSink()->OnBeforeMoveCalc(goal, clearDistance, result);
}

// As in the other hooks here, true means the matter is settled and result holds the answer, while
// false leaves it to the caller.
bool CAI_Navigator::OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	// A transition waypoint that is not the goal gets no tolerance, as the next kind of travel
	// starts from it.
	if (!(goal.flags & AILMG_TARGET_IS_TRANSITION) || (goal.flags & AILMG_TARGET_IS_GOAL))
	{
		float tolerance;
		const bool atGoal = (goal.flags & AILMG_TARGET_IS_GOAL) != 0;
		if (atGoal)
			tolerance = m_pPath->m_goalTolerance;
		else
		{
			tolerance = m_pPath->m_waypointTolerance;
			// Close to the waypoint, what counts is the distance left after the clear part. With
			// maxDist 30, clearDistance 20 and tolerance 12, the 10 left is within tolerance, so
			// it is raised to 31 and the test below passes.
			if (goal.maxDist < 48.0f && tolerance > goal.maxDist - clearDistance)
				tolerance = goal.maxDist + 1.0f;
		}
		if (goal.maxDist < clearDistance)
		{
			*result = MOVE_OK;  // the obstruction lies beyond this step
			return true;
		}
		// A walking NPC on the goal may still clear it, so the goal does not count as reached yet.
		const bool blockerWalks = goal.directTrace.fStatus == MOVE_BLOCKED_BY_NPC && goal.directTrace.pObstruction &&
			goal.directTrace.pObstruction->IsMovingNow();
		if (goal.maxDist < tolerance && !(atGoal && blockerWalks))
		{
			goal.maxDist = clearDistance;
			*result = MOVE_OK;
			// A waypoint is passed and the route goes on. At the goal, with practically no room to
			// move, the blocked status is reported instead of success.
			if (!atGoal)
				AdvancePath();
			else if (clearDistance < 0.025f)
				*result = goal.directTrace.fStatus;
			return true;
		}
	}
	if (npc->MovementSink()->OnObstructionBeforeSteer(goal, clearDistance, result))
		return true;
	// One exempted ground entity at a time; while it is set, this answer is not given again.
	if (m_hBigStepGroundEnt.Get())
		return false;
	CBaseEntity *obstruction = goal.directTrace.pObstruction;
	// The thing in the way is also what the NPC stands on, so steering round it would not help.
	if (obstruction && clearDistance < AI_HullWidth(npc->GetHullType()) && obstruction == npc->GroundEntity() &&
		IsPlayerOrPhysicsProp(obstruction))
	{
		m_hBigStepGroundEnt = obstruction;
		*result = MOVE_CHANGED_ROUTE;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnSteerFailed(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->MovementSink()->OnSteerFailed(goal, clearDistance, result))
		return true;
	if (goal.flags & AILMG_TARGET_IS_GOAL)
	{
		// The goal is nearer than the obstruction, so the move can finish.
		if (DistanceToGoalViaWaypoint() <= clearDistance)
		{
			*result = MOVE_OK;
			return true;
		}
		// The clear part ends within the goal tolerance: with maxDist 50 and tolerance 20, a clear
		// 35 is enough and the step is cut to 35.
		if (clearDistance > goal.maxDist - m_pPath->m_goalTolerance)
		{
			if (clearDistance < goal.maxDist)
				goal.maxDist = clearDistance;
			// No travel is left to make, so the navigation ends now.
			if (clearDistance < 0.125f)
				OnNavComplete();
			goal.flags |= AILMG_CONSUME_INTERVAL;
			*result = MOVE_OK;
			return true;
		}
	}
	const float width = AI_HullWidth(npc->GetHullType());
	if (!(goal.flags & AILMG_TARGET_IS_TRANSITION))
	{
		const float distance = DistanceToCurrentWaypoint();
		// For a hull 32 wide, a waypoint 10 away passes when more than 26 units are clear.
		if (distance < width * 0.5f && clearDistance > distance + width * 0.5f)
		{
			*result = MOVE_OK;  // the waypoint is right ahead, the obstruction well behind it
			return true;
		}
	}

	// Slide past an NPC along the plane it was met on.
	const Vector &normal = goal.directTrace.vHitNormal;
	// A zero normal gives no plane to slide along.
	if (goal.directTrace.fStatus == MOVE_BLOCKED_BY_NPC && normal != Vector(0.0f, 0.0f, 0.0f))
	{
		const Vector slide = SlideDirection(goal.dir, normal);
		// The slide must stay within about 45 degrees of the wanted direction, so the NPC does not
		// drift off its route.
		if (slide.x * goal.dir.x + slide.y * goal.dir.y > 0.7f)
		{
			const Vector origin = npc->CurrentAbsOrigin();
			if (m_pMoveProbe->TestMove(m_navType, origin, origin + slide * goal.curExpectedDist, MASK_NPCSOLID, nullptr,
					100.0f, 0, nullptr))
			{
				goal.dir = slide;
				// Only this far was tested, so the step may go no farther.
				goal.maxDist = goal.curExpectedDist;
				*result = MOVE_OK;
				return true;
			}
		}
	}

	// Stuck: a second of failed steering at speed within a 12-unit circle.
	const Vector origin = npc->CurrentAbsOrigin();
	const Vector moved = origin - m_vPosBeginFailedSteer;
	// FLT_MAX marks that no failure has been noted yet. Leaving the circle restarts the clock, so
	// an NPC that is getting somewhere is not taken for stuck.
	if (m_vPosBeginFailedSteer.x == FLT_MAX || DotProduct(moved, moved) > 144.0f)
	{
		m_vPosBeginFailedSteer = origin;
		m_timeBeginFailedSteer = Now();
	}
	else if (m_navType == NAVTYPE_GROUND && Now() - m_timeBeginFailedSteer > 1.0f && npc->m_flGroundSpeed > 12.0f)
	{
		*result = MOVE_ILLEGAL;
		return true;
	}

	if (goal.flags & AILMG_NO_AVOIDANCE_PATHS)
		return false;
	// An obstruction beyond this step needs no detour yet.
	if (clearDistance < goal.maxDist && PrependLocalAvoidance(clearDistance, goal.directTrace))
	{
		*result = MOVE_CHANGED_ROUTE;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnLocalNavFailed(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	if (GetOuter()->MovementSink()->OnLocalNavFailed(goal, clearDistance, result))
		return true;
	// Waiting reports success with the step cut to the clear distance, so a brief block by an NPC
	// does not fail the navigation.
	if (!WaitForBlockingNPC(goal.directTrace))
		return false;
	*result = MOVE_OK;
	goal.flags |= AILMG_CONSUME_INTERVAL;
	goal.maxDist = clearDistance;
	return true;
}

bool CAI_Navigator::OnStopDistanceShort(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->MovementSink()->OnStopDistanceShort(goal, clearDistance, result))
		return true;
	// The remedies go from mildest to strongest: let the blocker walk on, accept the goal as
	// reached, step aside, and only then report the block.
	if (IsBlockerMovingAway(goal, clearDistance))
	{
		*result = MOVE_OK;
		goal.flags |= AILMG_CONSUME_INTERVAL;
		goal.maxDist = clearDistance;
		return true;
	}
	const Vector origin = npc->CurrentAbsOrigin();
	if (MoveDistanceByNavType(m_navType, origin, m_pPath->GoalPosition()) < m_pPath->m_goalTolerance + 0.01f)
	{
		goal.flags |= AILMG_CONSUME_INTERVAL;
		goal.maxDist = clearDistance;
		OnNavComplete();
		*result = MOVE_OK;
		return true;
	}

	if (TimerExpired(m_NextSidestepTimer))
	{
		// Restarted before the tests, so a failed sidestep also waits for the interval.
		TimerRestart(m_NextSidestepTimer);
		const Vector slide = SlideDirection(goal.dir, goal.directTrace.vHitNormal);
		// Two hull widths to one side, then the other: 64 units for a hull 32 wide.
		const float reach = 2.0f * AI_HullWidth(npc->GetHullType());
		for (int side = 1; side >= -1; side -= 2)
		{
			AI_MoveTrace_t aside;
			if (!m_pMoveProbe->TestMove(m_navType, origin, origin + slide * (reach * static_cast<float>(side)),
					MASK_NPCSOLID, nullptr, 100.0f, 0, &aside))
				continue;
			// From the side position only brushes count against the way to the target; entities
			// there may move or be steered round later.
			if (!m_pMoveProbe->TestMove(m_navType, aside.vEndPosition, goal.target, MASK_NPCSOLID_BRUSHONLY, nullptr,
					100.0f, 0, nullptr))
				continue;
			m_pPath->PrependWaypoint(aside.vEndPosition, m_navType, WPFLAG_DETOUR);
			*result = MOVE_CHANGED_ROUTE;
			return true;
		}
	}

	// Less than a unit of room is no move at all, so the block is reported. With more room the
	// caller decides.
	if (clearDistance < 1.0f)
	{
		*result = goal.directTrace.fStatus;
		goal.maxDist = 0.0f;
		return true;
	}
	return false;
}

bool CAI_Navigator::OnMoveBlocked(int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	// Asked before the NPC's own hook: the waypoint's m_hData holds the door to open and wait for.
	if (*result == MOVE_BLOCKED_BY_NPC && current && (current->Flags() & WPFLAG_DOOR) && current->m_hData.Get())
	{
		npc->OpenDoorAndWait(current->m_hData.Get());
		*result = MOVE_OK;
		return true;
	}
	if (npc->MovementSink()->OnMoveBlocked(result))
		return true;
	const Vector origin = npc->CurrentAbsOrigin();
	// Close to a waypoint that may be simplified away, the NPC goes for the next one, which may
	// lie clear of the block.
	if (current && !m_pPath->CurrentWaypointIsGoal() && current->GetNext() &&
		current->GetNext()->NavType() == current->NavType() && !(current->Flags() & WPFLAGS_NO_SIMPLIFY) &&
		MoveDistanceByNavType(m_navType, origin, current->vecLocation) < AI_HullWidth(npc->GetHullType()))
	{
		AdvancePath();
		*result = MOVE_CHANGED_ROUTE;
	}
	npc->SetActivity(npc->StoppedActivity());
	if (MoveDistanceByNavType(m_navType, origin, m_pPath->GoalPosition()) < m_pPath->m_goalTolerance + 0.1f)
	{
		OnNavComplete();
		*result = MOVE_OK;
		return true;
	}
	// False can come with result already changed to MOVE_CHANGED_ROUTE above.
	return false;
}

bool CAI_Navigator::OnMoveStalled(const AI_MoveGoal_t &)
{
	CAI_BaseNPC *npc = GetOuter();
	npc->SetActivity(npc->StoppedActivity());
	return true;
}

bool CAI_Navigator::OnMoveStepFailed(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, int motorResult,
	int *result)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->MovementSink()->OnMoveStepFailed(goal, trace, motorResult, result))
		return true;
	// Total less obstructed distance is the clear part of the trace; the rule is the same as in
	// OnObstructionBeforeSteer.
	if (!m_hBigStepGroundEnt.Get() && trace.pObstruction &&
		trace.flTotalDist - trace.flDistObstructed < AI_HullWidth(npc->GetHullType()) &&
		trace.pObstruction == npc->GroundEntity() && IsPlayerOrPhysicsProp(trace.pObstruction))
	{
		m_hBigStepGroundEnt = trace.pObstruction;
		*result = MOVE_CHANGED_ROUTE;
		return true;
	}
	if (motorResult == MOTOR_REACHED_TARGET)
	{
		OnNavComplete();
		*result = MOVE_OK;
		return true;
	}
	if (motorResult == MOTOR_PARTIAL_BLOCKED_BY_NPC && WaitForBlockingNPC(trace))
	{
		*result = MOVE_OK;
		return true;
	}
	// When none of the cases applied, result keeps the value it came in with.
	return true;
}

bool CAI_Navigator::WaitForBlockingNPC(const AI_MoveTrace_t &trace)
{
	CAI_BaseNPC *blocker = trace.pObstruction ? ToNPC(trace.pObstruction->AsNonPlayerCharacter()) : nullptr;
	// A wait under way on the same NPC simply continues; its timers are not restarted.
	if (m_fPeerMoveWait && blocker && blocker == m_hPeerWaitingOn.Get())
		return true;
	// Without an NPC in the way, the answer is whether a wait is already on.
	if (!blocker)
		return m_fPeerMoveWait;
	// The wait on this NPC was ended but is still remembered. It may be resumed until the move
	// timer runs out; after that the answer is false until the clear timer allows a new wait, so
	// two NPCs do not wait on each other without end.
	if (blocker == m_hPeerWaitingOn.Get() && !TimerExpired(m_PeerWaitClearTimer))
	{
		if (TimerExpired(m_PeerWaitMoveTimer))
			return m_fPeerMoveWait;
		m_fPeerMoveWait = true;
		return true;
	}
	// A different blocker, or the same one after the clear timer ran out, starts a new wait.
	m_fPeerMoveWait = true;
	m_hPeerWaitingOn = blocker;
	TimerRestart(m_PeerWaitMoveTimer);
	TimerRestart(m_PeerWaitClearTimer);

	// A blocker standing on this NPC is lifted off it when there is room.
	if (blocker->GroundEntity() == GetOuter() && blocker->GetMoveProbe())
	{
		const Vector from = blocker->CurrentAbsOrigin();
		const Vector to = from + Vector(0.0f, 0.0f, 2.0f);
		CTraceResult sweep;
		blocker->GetMoveProbe()->SweepOwnHull(from, to, MASK_NPCSOLID, &sweep);
		// The blocker is raised two units only if its hull fits the whole way and did not start
		// inside something.
		if (sweep.m_flFraction == 1.0f && !sweep.m_bStartSolid && !sweep.m_bAllSolid)
			UTIL_SetEntityOrigin(blocker, to, true);
	}
	return true;
}

bool CAI_Navigator::IsBlockerMovingAway(const AI_MoveGoal_t &goal, float clearDistance)
{
	CBaseEntity *obstruction = goal.directTrace.pObstruction;
	CAI_BaseNPC *blocker = obstruction ? ToNPC(obstruction->AsNonPlayerCharacter()) : nullptr;
	if (!blocker || !blocker->IsMovingNow())
		return false;
	// Most of the step is clear, so the blocker's direction no longer matters: for an expected 20
	// units, more than 15.
	if (clearDistance > 0.75f * goal.curExpectedDist)
		return true;
	Vector velocity = blocker->GetMotor() ? blocker->GetMotor()->GetCurVel() : Vector(0.0f, 0.0f, 0.0f);
	velocity.z = 0.0f;
	VectorNormalize(velocity);
	// Sideways movement counts as moving away too. Only a blocker coming more than about 14
	// degrees past sideways towards this NPC is refused.
	return DotProduct(velocity, goal.dir) > -0.25f;
}

bool CAI_Navigator::PrependLocalAvoidance(float clearDistance, const AI_MoveTrace_t &)
{
	CAI_BaseNPC *npc = GetOuter();
	if (npc->m_spawnflags & kSpawnFlagNoAvoidance)
		return false;
	// One attempt per moment of game time, whether it succeeds or not, since the hooks may ask
	// repeatedly during one move.
	if (m_flTimeLastAvoidanceTriangulate >= Now())
		return false;
	m_flTimeLastAvoidanceTriangulate = Now();

	const Vector origin = npc->CurrentAbsOrigin();
	const unsigned int testFlags = m_navType == NAVTYPE_GROUND ? AITM_END_AS_GIVEN : 0;
	const float width = AI_HullWidth(npc->GetHullType());
	Vector start = origin;
	AI_Waypoint_t *backOff = nullptr;
	// With less than half a hull of room the NPC first backs off one hull width, away from the
	// waypoint, and the detour is built from there. If it cannot back off, the detour starts where
	// it stands.
	if (clearDistance < width * 0.5f)
	{
		Vector away = m_pPath->CurrentWaypointPos() - origin;
		VectorNormalize(away);
		AI_MoveTrace_t trace;
		if (m_pMoveProbe->TestMove(m_navType, origin, origin - away * width, MASK_NPCSOLID, NavTargetEntity(), 100.0f,
				testFlags, &trace))
		{
			start = trace.vEndPosition;
			backOff = AI_Waypoint_t::New(start, 0.0f, m_navType, WPFLAG_DETOUR, -1);
		}
	}

	AI_Waypoint_t *route = npc->GetPathfinder()->BuildTriangulationRoute(start, m_pPath->CurrentWaypointPos(),
		NavTargetEntity(), WPFLAG_DETOUR, -1, 0.0f, clearDistance, m_navType);
	if (!route)
	{
		// The back-off point is not linked to anything yet, so it is freed on its own.
		if (backOff)
			AI_Waypoint_t::Free(backOff);
		return false;
	}
	if (backOff)
	{
		LinkWaypointAfter(backOff, route);
		route = backOff;
	}

	// The first leg must be walkable for this think's travel at least.
	Vector check = route->vecLocation;
	Vector toCheck = check - origin;
	const float interval = m_pMotor->IntervalDistance();
	// A leg longer than one interval is tested only up to that distance; the rest is left to later
	// thinks.
	if (toCheck.Length() > interval)
	{
		VectorNormalize(toCheck);
		check = origin + toCheck * interval;
	}
	if (!m_pMoveProbe->TestMove(m_navType, origin, check, MASK_NPCSOLID, NavTargetEntity(), 100.0f, testFlags,
			nullptr))
	{
		// The back-off point heads this list by now, so it is freed along with the rest.
		DeleteWaypointsFrom(route);
		return false;
	}
	AI_NavDebugLine(npc, "Adding triangulation\n");
	// The path takes over the waypoints here, after which they must not be freed in this method.
	m_pPath->PrependWaypoints(route);
	return true;
}
