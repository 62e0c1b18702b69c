// Doors on the NPC's way: the NPC walks up to a brush door that is closed or
// closing (it stops at the door); a closed or closing prop door sends the NPC
// to where it can open it first (the door rides on that waypoint and is used
// on arrival, and the NPC waits while it opens).
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/ai_nav/ai_path.h"
#include "server/ai_nav/ai_pathfinder.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/engineinterfaces.h"
#include "server/mapents/basetoggle.h"
#include "server/mapents/doors.h"
#include "server/physics/propdoor.h"

bool CAI_NPCMovementSink::OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	if (CAI_BehaviorBase *behavior = m_pOuter->ActiveBehavior())
		return behavior->HandleBlockingDoor(goal, clearDistance, result);
	return OwnBeforeMoveCalc(goal, clearDistance, result);
}

bool CAI_NPCMovementSink::OnMoveBlocked(int *result)
{
	return m_pOuter->NoteMoveBlocked(*result);
}

bool CAI_NPCMovementSink::OwnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	CBaseEntity *blocker = goal.directTrace.pObstruction;
	if (!dynamic_cast<CBasePropDoor *>(blocker))
		return false;
	return m_pOuter->HandleBlockingDoor(goal, blocker, clearDistance, result);
}

bool CAI_NPCMovementSink::OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clearDistance, int *result)
{
	CBaseEntity *blocker = goal.directTrace.pObstruction;
	if (!dynamic_cast<CBaseDoor *>(blocker))
		return false;
	return m_pOuter->HandleBlockingEntity(goal, blocker, clearDistance, result);
}

bool CAI_BaseNPC::HandleBlockingEntity(AI_MoveGoal_t &goal, CBaseEntity *door, float distance, int *result)
{
	CBaseDoor *brushDoor = dynamic_cast<CBaseDoor *>(door);
	if (!brushDoor || distance > goal.maxDist)
		return false;
	if (brushDoor->m_toggle_state != TS_AT_BOTTOM && brushDoor->m_toggle_state != TS_GOING_DOWN)
		return false;
	if (distance < 0.1f)
	{
		*result = MOVE_BLOCKED_BY_ENTITY;
		return true;
	}
	goal.maxDist = distance;
	*result = MOVE_OK;
	return true;
}

bool CAI_BaseNPC::HandleBlockingDoor(AI_MoveGoal_t &goal, CBaseEntity *door, float distance, int *result)
{
	CBasePropDoor *propDoor = dynamic_cast<CBasePropDoor *>(door);
	if (!propDoor)
		return false;
	const bool limited = (goal.flags & (AILMG_TARGET_IS_GOAL | AILMG_TARGET_IS_TRANSITION)) != 0;
	if ((limited && distance > goal.maxDist) || distance > goal.maxDist + AI_HullWidth(GetHullType()) * 0.25f)
		return false;

	if (m_hOpeningDoor.Get() == door)
	{
		if (propDoor->m_hActivator.Get() == this)
		{
			// Already opening it: move up to it.
			goal.maxDist = distance;
			*result = MOVE_OK;
			return true;
		}
		m_hOpeningDoor = nullptr;
	}

	if (!(CapabilityBits() & (bits_CAP_OPEN_DOORS | bits_CAP_AUTO_DOORS)) || propDoor->IsLocked())
		return false;
	if (propDoor->DoorState() != DOOR_STATE_CLOSED && propDoor->DoorState() != DOOR_STATE_CLOSING)
		return false;

	PropDoorOpenRequest request;
	propDoor->FillNpcOpenRequest(this, request);
	AI_Waypoint_t *route = m_pPathfinder->BuildLocalRoute(GetLocalOrigin(), request.position, nullptr,
		WPFLAG_DOOR | WPFLAG_KEEP, -1, AIPF_GROUND | AIPF_IGNORE_NPCS, 0.0f);
	if (!route)
		return false;
	LastWaypoint(route)->m_hData = door;
	m_pNavigator->GetPath()->PrependWaypoints(route);
	m_hOpeningDoor = door;
	goal.maxDist = distance;
	*result = MOVE_CHANGED_ROUTE;
	return true;
}
