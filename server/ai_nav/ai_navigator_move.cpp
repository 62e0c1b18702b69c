// The navigator moving along its route: the think's move split into
// sub-steps (walking or flying through the local navigator and the motor,
// jumping, climbing), arrival at each waypoint, passing waypoints (path
// corners fire "InPass"), re-planning round links that proved blocked,
// stopping, and the route's debug drawing.
#include <cfloat>
#include <cmath>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_localnavigator.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

// Spends one think's time on walking the route. Move gives the motor a time interval and repeats
// sub-steps until that time is used up, the navigation completes or a sub-step answers a negative
// result; each sub-step is chosen by the movement kind of the path's current waypoint. m_navType
// holds how the NPC is moving now, which can differ from the waypoint's kind, and the jump and
// climb steps use the difference to start and stop those movements. MoveExecute records what
// blocked the NPC, and MarkStaleLinks later uses it to mark graph links so that Move can plan
// another route before it reports failure.
extern ConVar npc_vphysics;

namespace
{
// Checked after a sub-step has run: sixteen pass freely, and a seventeenth runs and then ends the
// loop.
constexpr int kMaxSubSteps = 16;

} // namespace

// Answers whether at least one sub-step returned MOVE_OK, so progress made before a failure still
// counts as movement. An overridden move also answers true.
bool CAI_Navigator::Move(float interval)
{
	CAI_BaseNPC *npc = GetOuter();
	// A long gap between thinks is worth at most one second of movement: an interval of 2.5
	// becomes 1.0.
	if (interval > 1.0f)
		interval = 1.0f;
	if (npc->OverrideMoveProgress(interval))
		return true;

	bool stop = false;
	if (!IsGoalActive())
	{
		// Forgotten together with the goal, so that a later goal does not pick up this one's
		// movement activity in the fallback below.
		m_PreviousMoveActivity = 0;
		m_PreviousArrivalActivity = 0;
		stop = true;
	}
	else
	{
		// The turning memory is dropped once the route is more than five seconds old.
		if ((npc->m_afMemory & bits_MEMORY_TURNING) && Now() - m_pPath->m_routeStartTime > 5.0f)
		{
			npc->m_afMemory &= ~bits_MEMORY_TURNING;
			AI_NavDebugLine(npc, "NPC appears stuck turning. Proceeding.\n");
		}
		// An activity at or below ACT_IDLE cannot carry the NPC along. The previous movement
		// activity replaces it when there was one; otherwise the NPC halts for this think, with
		// its goal left in place.
		if (m_PreviousMoveActivity > ACT_IDLE && m_pPath->m_activity <= ACT_IDLE)
			m_pPath->StoreMoveActivity(npc->ResolveActivity(m_PreviousMoveActivity));
		if (m_pPath->m_activity <= ACT_IDLE)
			stop = true;
	}
	if (stop)
	{
		// The climb is ended before the general stop, and m_navType must follow, or the next think
		// would still take the NPC for a climber.
		if (m_navType == NAVTYPE_CLIMB)
		{
			m_pMotor->MoveClimbStop();
			m_navType = NAVTYPE_GROUND;
		}
		m_pMotor->MoveStop();
		return false;
	}

	// The motor keeps the remaining time, and the loop below reads it back to know when the think
	// is spent, so this must come before the first sub-step.
	m_pMotor->SetMoveInterval(interval);
	if (m_pPath->IsEmpty())
	{
		DevWarning("Move goal with no route!\n");
		m_pPath->Clear();
		OnNavFailedWithTask(FAIL_NO_ROUTE, false);
		return false;
	}
	// A waiting NPC keeps its goal and route; only the motor pauses.
	if (npc->m_flMoveWaitFinished > Now())
	{
		m_pMotor->MovePaused();
		return false;
	}

	int result = MOVE_CHANGED_ROUTE;
	// Cleared here because a completion left from an earlier think would end the loop before its
	// first sub-step.
	m_fNavComplete = false;
	int count = 0;
	bool moved = false;
	for (;;)
	{
		if (m_fNavComplete || m_pMotor->GetMoveInterval() <= 0.0f)
			return moved;
		if (!m_bCalledStartMove)
		{
			m_pMotor->MoveStart();
			m_bCalledStartMove = true;
		}
		if (m_hBigStepGroundEnt.Get() && m_hBigStepGroundEnt.Get() != npc->GroundEntity())
			m_hBigStepGroundEnt = nullptr;

		// Read again on each pass, since the previous sub-step may have advanced or replaced the
		// route.
		const Navigation_t type = m_pPath->CurrentWaypointNavType();
		switch (type)
		{
		case NAVTYPE_GROUND:
		case NAVTYPE_FLY:
			result = MoveGroundOrFly();
			break;
		case NAVTYPE_JUMP:
			result = MoveJump();
			break;
		case NAVTYPE_CLIMB:
			result = MoveClimb();
			break;
		default:
			DevMsg("Bogus route move type!");
			result = MOVE_ILLEGAL;
			break;
		}
		if (result == MOVE_OK)
			moved = true;

		// Sub-steps that change the route without using any time could otherwise repeat forever.
		if (++count > kMaxSubSteps)
		{
			DevMsg("ERROR: %s navigation not terminating. Possibly bad cyclical solving?\n",
				CBaseEntity::GetDebugLabel(npc));
			result = MOVE_ILLEGAL;
			// On ground and in flight OnMoveBlocked may replace the illegal result; if it is no
			// longer negative, the think ends without failing the navigation. Jumps and climbs go
			// straight to the failure handling.
			const Navigation_t current = m_pPath->CurrentWaypointNavType();
			if (current == NAVTYPE_GROUND || current == NAVTYPE_FLY)
				OnMoveBlocked(&result);
			if (result >= 0)
				return moved;
			break;
		}
		if (result < 0)
			break;
	}

	// The loop failed: re-plan round links that proved blocked, else fail.
	const bool blockedOnGroundByNpc = result == MOVE_BLOCKED_BY_NPC && m_navType != NAVTYPE_CLIMB &&
		m_navType != NAVTYPE_JUMP && m_pPath->CurrentWaypointNavType() != NAVTYPE_JUMP;
	// The order of the tests matters, because MarkStaleLinks changes the graph's links. An NPC in
	// the way of a walker or flyer leaves the links unmarked.
	if (!blockedOnGroundByNpc && MarkStaleLinks() && HasActiveRoute())
	{
		// The old route is detached, not deleted, while FindPath builds another. Success frees it;
		// failure clears whatever the search left and puts the old route back before the failure
		// is reported.
		AI_Waypoint_t *oldRoute = m_pPath->GetCurWaypoint();
		m_pPath->m_Waypoints = nullptr;
		if (FindPath(false, true))
		{
			DeleteWaypointsFrom(oldRoute);
			return moved;
		}
		m_pPath->ClearWaypoints();
		m_pPath->m_Waypoints = oldRoute;
	}
	OnNavFailedWithTask(result == MOVE_ILLEGAL ? FAIL_NO_ROUTE_ILLEGAL : FAIL_NO_ROUTE_BLOCKED, true);
	return moved;
}

// Gets the NPC into the right movement kind for the waypoint. A fly waypoint is refused unless the
// NPC already flies, while a ground waypoint is recovered from by ending the jump or climb still
// in progress.
bool CAI_Navigator::PrepareGroundOrFlyStep()
{
	CAI_BaseNPC *npc = GetOuter();
	m_fPeerMoveWait = false;
	const Navigation_t type = m_pPath->CurrentWaypointNavType();
	if (type == NAVTYPE_FLY && m_navType != NAVTYPE_FLY)
		return false;
	if (type == NAVTYPE_GROUND && m_navType != NAVTYPE_GROUND)
	{
		DevMsg("Warning: %s(%s) appears to have wrong nav type in CAI_Navigator::MoveGround()\n",
			npc->GetClassname(), npc->GetEntityName());
		if (m_navType == NAVTYPE_JUMP)
			m_pMotor->MoveJumpStop();
		else if (m_navType == NAVTYPE_CLIMB)
			m_pMotor->MoveClimbStop();
		m_navType = NAVTYPE_GROUND;
	}
	// May change the current waypoint, so callers must read the waypoint only after this call.
	SimplifyPath(false, -1.0f);
	return true;
}

int CAI_Navigator::MoveGroundOrFly()
{
	if (!PrepareGroundOrFlyStep())
		return MOVE_ILLEGAL;
	int result = MOVE_OK;
	if (CheckArrival(&result))
		return result;

	CAI_BaseNPC *npc = GetOuter();
	// Taken before SetActivity, which can change the sequence and with it the ground speed; the
	// fallback at the end needs the old values.
	const float speedBefore = npc->CurrentGroundSpeed();
	const int activityBefore = npc->GetActivity();
	const int sequenceBefore = npc->m_nSequence;
	const Vector originBefore = npc->CurrentAbsOrigin();

	npc->SetActivity(m_pPath->m_activity);
	if (m_bValidateActivitySpeed && npc->CurrentGroundSpeed() <= 0.0f)
	{
		if (npc->GetActivity() == ACT_TRANSITION)
			return MOVE_OK;
		const char *sequenceName = npc->SequenceName(npc->m_nSequence);
		DevMsg("%s moving with speed <= 0 (%s)\n", npc->GetClassname(), sequenceName ? sequenceName : "");
	}

	AI_MoveGoal_t moveGoal;
	FillMoveGoal(&moveGoal);
	result = MoveExecute(moveGoal);

	// Both conditions are needed: an NPC that was already walking keeps its walking animation even
	// when one step gains no ground.
	if (result == MOVE_OK && speedBefore < 0.01f && (npc->CurrentAbsOrigin() - originBefore).Length() < 0.01f)
	{
		// An NPC that stood still and cannot move keeps its standing animation.
		npc->AssignSequence(sequenceBefore);
		npc->SetActivity(activityBefore);
	}
	return result;
}

// Answers true when the waypoint was reached and handled, with the sub-step's answer in the
// result; on false the result is left untouched.
bool CAI_Navigator::CheckArrival(int *result)
{
	const float distance =
		MoveDistanceByNavType(m_navType, GetOuter()->CurrentAbsOrigin(), m_pPath->CurrentWaypointPos());
	// The arrival distance is four times larger with npc_vphysics on: with 0.1 units left the NPC
	// has arrived when it is on, and still has to move when it is off.
	const float arrival = npc_vphysics.GetInt() != 0 ? 0.25f : 0.0625f;
	if (distance > arrival)
		return false;
	if (m_pPath->CurrentWaypointIsGoal())
	{
		OnNavComplete();
		*result = MOVE_OK;
	}
	else
	{
		// A changed route is not a failure, so Move loops again and spends the remaining time on
		// the next waypoint.
		AdvancePath();
		*result = MOVE_CHANGED_ROUTE;
	}
	return true;
}

void CAI_Navigator::FillMoveGoal(AI_MoveGoal_t *moveGoal)
{
	CAI_BaseNPC *npc = GetOuter();
	moveGoal->navType = m_navType;
	moveGoal->target = m_pPath->CurrentWaypointPos();
	moveGoal->maxDist = MoveDirectionByNavType(m_navType, npc->CurrentAbsOrigin(), moveGoal->target, &moveGoal->dir);
	moveGoal->facing = moveGoal->dir;
	moveGoal->speed = npc->SequenceGroundSpeed(MovementSequence());
	// The distance the remaining time allows, cut to what is left to the waypoint: speed 200 for
	// 0.1 s gives 20 units, but with the waypoint 12 units away the step plans 12.
	moveGoal->curExpectedDist = moveGoal->speed * m_pMotor->GetMoveInterval();
	moveGoal->pMoveTarget = NavTargetEntity();
	if (moveGoal->curExpectedDist > moveGoal->maxDist)
		moveGoal->curExpectedDist = moveGoal->maxDist;
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	// The goal flag wins. The transition flag is set only on an intermediate waypoint whose
	// successor uses another movement kind.
	if (m_pPath->CurrentWaypointIsGoal())
		moveGoal->flags |= AILMG_TARGET_IS_GOAL;
	else if (current && current->GetNext() && current->GetNext()->NavType() != current->NavType())
		moveGoal->flags |= AILMG_TARGET_IS_TRANSITION;
	if (npc->CurrentTaskId() == TASK_STOP_MOVING)
		moveGoal->flags |= AILMG_NO_STEER | AILMG_NO_AVOIDANCE_PATHS;
	moveGoal->pPath = m_pPath;
}

int CAI_Navigator::MoveExecute(const AI_MoveGoal_t &moveGoal)
{
	// MoveCalc works on a copy, because it fills in and may adjust the goal, including the trace
	// read just below.
	AI_MoveGoal_t goal = moveGoal;
	int result = m_pLocalNavigator->MoveCalc(&goal, m_flLastSuccessfulSimplifyTime == Now());
	// Reset on success as well, so that MarkStaleLinks does not blame an obstruction from an
	// earlier step.
	m_hLastBlockingEnt = result != MOVE_OK ? goal.directTrace.pObstruction : nullptr;
	if (result == MOVE_OK)
	{
		// The local navigator can complete the navigation through the movement hooks; the NPC then
		// stops instead of taking one more step.
		if (m_fNavComplete)
			m_pMotor->MoveStop();
		else
			result = m_pMotor->ExecuteMoveStep(goal);
	}
	else if (result != MOVE_CHANGED_ROUTE)
	{
		// Not done for a changed route, so that the NPC does not halt between two sub-steps.
		m_pMotor->MoveStop();
	}
	// Covers a block found by the motor as well as one found by the local navigator. OnMoveBlocked
	// may replace the result that goes back to Move.
	if (IsMoveBlocked(result))
		OnMoveBlocked(&result);
	return result;
}

// The phase follows from m_navType and the ground flag: on the ground and not yet jumping starts
// the jump, on the ground while jumping is the landing, and anything else continues the flight.
int CAI_Navigator::MoveJump()
{
	CAI_BaseNPC *npc = GetOuter();
	const bool onGround = (npc->m_fFlags & FL_ONGROUND) != 0;
	if (m_navType != NAVTYPE_JUMP && onGround)
	{
		AI_MoveTrace_t trace;
		// This test also yields the launch velocity for the motor. When it is blocked, the NPC has
		// not left the ground and m_navType is unchanged.
		m_pMoveProbe->TestMove(NAVTYPE_JUMP, npc->CurrentAbsOrigin(), m_pPath->CurrentWaypointPos(), MASK_NPCSOLID,
			NavTargetEntity(), 100.0f, 0, &trace);
		if (IsMoveBlocked(trace.fStatus))
			return trace.fStatus;
		m_navType = NAVTYPE_JUMP;
		AI_NavDebugLine(npc, "Jump start\n");
		m_pMotor->MoveJumpStart(trace.vJumpVelocity);
		return MOVE_OK;
	}
	if (m_navType == NAVTYPE_JUMP && onGround)
	{
		AI_NavDebugLine(npc, "Jump stop\n");
		// While the motor has not finished the landing, the jump kind stays and this branch runs
		// again on the next sub-step.
		if (!m_pMotor->MoveJumpStop())
			return MOVE_OK;
		// Set before advancing, since a ground waypoint met while still marked as jumping would
		// raise the wrong-type warning and stop the jump a second time.
		m_navType = NAVTYPE_GROUND;
		if (m_pPath->CurrentWaypointIsGoal())
		{
			OnNavComplete();
			return MOVE_OK;
		}
		AdvancePath();
		return MOVE_CHANGED_ROUTE;
	}
	m_pMotor->MoveJumpExecute();
	return MOVE_OK;
}

int CAI_Navigator::MoveClimb()
{
	CAI_BaseNPC *npc = GetOuter();
	const Vector target = m_pPath->CurrentWaypointPos();
	const float yaw = m_pPath->CurrentWaypointYaw();
	Vector dir = target - npc->CurrentAbsOrigin();
	// Normalizes dir in place and returns its former length, so from here dir is a unit vector.
	const float dist = VectorNormalize(dir);

	// Shared exit for failures: the motor leaves the climb and m_navType returns to ground before
	// the answer goes back to Move.
	auto climbFail = [&](const char *line, int answer) {
		AI_NavDebugLine(npc, "%s", line);
		m_pMotor->MoveClimbStop();
		m_navType = NAVTYPE_GROUND;
		return answer;
	};

	if (m_navType != NAVTYPE_CLIMB)
	{
		AI_NavDebugLine(npc, "Climb start\n");
		m_pMotor->MoveClimbStart(target, dir, dist, yaw);
	}
	m_navType = NAVTYPE_CLIMB;

	if (dist > 0.01f)
	{
		// Probes at most 0.1 units ahead and stays 0.005 short of the target: 0.05 left gives a
		// step of 0.045. The check above keeps the step positive.
		const float step = std::fmin(dist - 0.005f, 0.1f);
		const Vector origin = npc->CurrentAbsOrigin();
		AI_MoveTrace_t trace;
		if (!m_pMoveProbe->TestMove(NAVTYPE_CLIMB, origin, origin + dir * step, MASK_NPCSOLID, NavTargetEntity(), 100.0f,
				0, &trace))
		{
			// Only a blocking NPC is dealt with here; for any other obstruction the motor's own
			// answer below decides.
			if (CAI_BaseNPC *blocker = ToNPC(trace.pObstruction))
			{
				if (!blocker->IsMovingNow())
					return climbFail("Climb fail\n", MOVE_BLOCKED_BY_NPC);
				CAI_Navigator *other = blocker->GetNavigator();
				// Of two climbers meeting, the one not going up gives way; the other skips this
				// branch and keeps climbing.
				if (other && other->m_navType == NAVTYPE_CLIMB && dir.z <= 0.01f)
				{
					Vector otherDir = other->CurrentWaypointPos() - blocker->CurrentAbsOrigin();
					VectorNormalize(otherDir);
					// A negative product means the two head towards opposite ends: straight down
					// against straight up gives -1. Climbers going the same way do not re-plan.
					if (DotProduct(otherDir, dir) < 0.0f)
					{
						// The other NPC's stopping path is written into this NPC's own list, and
						// the time noted with it.
						if (!other->BuildStoppingPath(m_pClippedWaypoints))
							return climbFail("Climb fail\n", MOVE_BLOCKED_BY_NPC);
						m_flTimeClipped = Now();
						// The search runs with the NPC posing as a walker under normal gravity.
						// Both values are put back before the outcome is looked at, because the
						// climb still goes on if a route was found.
						m_navType = NAVTYPE_GROUND;
						npc->m_flGravity = 1.0f;
						const bool found = FindPath(false, false);
						npc->m_flGravity = 0.0f;
						m_navType = NAVTYPE_CLIMB;
						if (!found)
							return climbFail("Climb fail\n", MOVE_BLOCKED_BY_NPC);
					}
				}
			}
		}
	}

	const int r = m_pMotor->MoveClimbExecute(target, dir, dist, yaw);
	// The motor answers 1 when the climb target is reached and 0 while still on the way; any other
	// value is a failure passed on to Move.
	if (r == 1)
	{
		AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
		if (current && current->GetNext())
			AdvancePath();
		else
			OnNavComplete();
		// Read again, because the waypoint has just changed. The climb continues without a stop
		// only if the new waypoint is also a climb with another one after it.
		current = m_pPath->GetCurWaypoint();
		if (current && current->GetNext() && current->NavType() == NAVTYPE_CLIMB)
			return 1;
		AI_NavDebugLine(npc, "Climb stop\n");
		m_pMotor->MoveClimbStop();
		m_navType = NAVTYPE_GROUND;
		return 1;
	}
	if (r != 0)
		return climbFail("Climb fail (2)\n", r);
	return MOVE_OK;
}

// Passes the current waypoint. The corner's output and the door come first, while the waypoint
// that holds their handles is still current. The goal waypoint is never removed here: its corner
// still fires, then the method answers true.
bool CAI_Navigator::AdvancePath()
{
	CAI_BaseNPC *npc = GetOuter();
	AI_NavDebugLine(npc, "Advancing path\n");
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current)
		return false;
	// Remembered now, since the waypoint must not be read again after the path has advanced.
	const bool wasPathCorner = (current->Flags() & WPFLAG_PATHCORNER) != 0;
	if (wasPathCorner)
	{
		if (CBaseEntity *corner = current->hPathCorner.Get())
		{
			variant_t empty;
			corner->ReceiveInput("InPass", npc, corner, empty, 0);
		}
	}
	if (m_pPath->CurrentWaypointIsGoal())
		return true;
	if (current->Flags() & WPFLAG_DOOR)
	{
		if (CBaseEntity *door = current->m_hData.Get())
			npc->OpenDoorAndWait(door);
		else
			DevMsg("%s trying to open a door that has been deleted!\n", CBaseEntity::GetDebugLabel(npc));
	}
	m_pPath->Advance();
	if (wasPathCorner)
	{
		AI_Waypoint_t *next = m_pPath->GetCurWaypoint();
		if (!next)
			return false;
		// The chain of path corners is followed one link at a time: passing a corner makes the
		// next one the NPC's goal entity and builds the route from there.
		CBaseEntity *nextCorner = next->hPathCorner.Get();
		npc->m_hGoalEnt = nextCorner;
		return BuildPathCornerRoute(nextCorner);
	}
	return true;
}

// Answers whether a link was marked, which is Move's condition for trying another route. It needs
// a current waypoint that belongs to a graph node.
bool CAI_Navigator::MarkStaleLinks()
{
	if (!m_fRememberStaleNodes || !m_pNetwork)
		return false;
	AI_Waypoint_t *current = m_pPath->GetCurWaypoint();
	if (!current || current->iNodeID == -1)
		return false;
	CAI_GraphNode *node = m_pNetwork->GetNode(current->iNodeID);
	if (!node)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	// The marks carry an expiry four seconds ahead, so a blocked link is not given up for good.
	const float until = Now() + 4.0f;

	CBaseEntity *blocker = m_hLastBlockingEnt.Get();
	if (blocker && !blocker->IsPlayerClass() && !blocker->IsNonPlayerCharacter() &&
		blocker->m_MoveType == MOVETYPE_VPHYSICS && blocker->PhysicsObject())
	{
		IPhysicsObject *object = blocker->PhysicsObject();
		// Only objects the NPC cannot be expected to shift count: fixed ones, or those with a mass
		// above 200.
		if (!object->IsMoveable() || object->GetMass() > 200.0f)
		{
			const Vector size = blocker->CollisionProp()->BoxMaxs() - blocker->CollisionProp()->BoxMins();
			// At least one side over 40 and no side under 30: a 60 by 50 by 35 crate qualifies, a
			// 60 by 60 by 10 board does not.
			const bool big = size.x > 40.0f || size.y > 40.0f || size.z > 40.0f;
			const bool thin = size.x < 30.0f || size.y < 30.0f || size.z < 30.0f;
			if (big && !thin)
			{
				const Vector position = node->PositionForHull(npc->GetHullType()) + Vector(0.0f, 0.0f, 0.01f);
				CTraceRay ray;
				// A box of the NPC's hull size that does not move, tested against the blocker
				// alone: starting solid means the object occupies the node itself.
				ray.InitBox(position, position, AI_HullMins(npc->GetHullType()), AI_HullMaxs(npc->GetHullType()));
				CTraceResult trace;
				if (enginetrace)
					enginetrace->ClipRayToEntity(ray, MASK_NPCSOLID, blocker, &trace);
				if (enginetrace && trace.m_bStartSolid)
				{
					// With the node occupied, arriving from another side would not help, so all
					// its links are marked.
					for (int i = 0; i < node->NumLinks(); ++i)
					{
						CAI_GraphLink *link = node->GetLinkByIndex(i);
						link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
						link->m_timeStaleExpires = until;
					}
					return true;
				}
			}
		}
	}
	// Otherwise only the link being walked is suspect, the one between the last node reached and
	// the node ahead.
	const int last = m_pPath->LastNodeReached();
	if (last != -1)
	{
		if (CAI_GraphLink *link = node->FindLink(last))
		{
			link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
			link->m_timeStaleExpires = until;
			return true;
		}
	}
	return false;
}

// A stop with an active goal ends as a completed navigation, not a failed one. A gentle stop first
// tries the stopping path and falls back to the immediate stop when there is none.
bool CAI_Navigator::StopMoving(bool immediate)
{
	AI_NavDebugLine(GetOuter(), "CAI_Navigator::StopMoving( %d )\n", immediate ? 1 : 0);
	if (!IsGoalActive())
		return ClearGoal();
	if (!immediate && UseStoppingPath())
		return true;
	OnNavComplete();
	return true;
}

void CAI_Navigator::DrawDebugRoute()
{
	AI_Waypoint_t *waypoint = m_pPath->GetCurWaypoint();
	if (!waypoint)
		return;
	Vector from = GetOuter()->CurrentAbsOrigin();
	const Vector half(3.0f, 3.0f, 3.0f);
	for (; waypoint; waypoint = waypoint->GetNext())
	{
		// The line's colour takes the first match, so a jump that ends at the goal is drawn as a
		// jump.
		int r = 0, g = 255, b = 150;
		const int flags = waypoint->Flags();
		if (waypoint->NavType() == NAVTYPE_JUMP)
			r = 255, g = 0, b = 0;
		else if (flags & WPFLAG_GOAL)
			r = 200, g = 0, b = 255;
		else if (flags & WPFLAG_DETOUR)
			r = 0, g = 200, b = 255;
		else if (flags & WPFLAG_NODE)
			r = 0, g = 0, b = 255;
		DebugDraw::Line(from, waypoint->vecLocation, r, g, b, true, 0.0f);

		// The box shows the movement kind regardless of the flags; it stays red for a kind not
		// listed below.
		int br = 255, bg = 0, bb = 0;
		switch (waypoint->NavType())
		{
		case NAVTYPE_GROUND:
			br = 0, bg = 255, bb = 255;
			break;
		case NAVTYPE_JUMP:
			br = 255, bg = 90, bb = 90;
			break;
		case NAVTYPE_FLY:
			br = 90, bg = 90, bb = 255;
			break;
		case NAVTYPE_CLIMB:
			br = 90, bg = 255, bb = 255;
			break;
		default:
			break;
		}
		DebugDraw::Box(waypoint->vecLocation, -half, half, br, bg, bb, 1, 0.0f);
		from = waypoint->vecLocation;
	}
}
