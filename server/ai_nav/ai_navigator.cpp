#include "server/ai_nav/ai_navigator.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai_nav/ai_hull.h"
#include "server/ai_nav/ai_moveprobe.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ai_tracefilternav.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

// Navigation traces ("[Nav] %s" lines of selected NPCs).
ConVar ai_debug_nav("ai_debug_nav", "0", 0);

bool CAI_Navigator::SetGoalEntity(CBaseEntity *target, int activity, float tolerance, float arrivalDistance)
{
	if (!target)
		return false;
	m_goalType = GOALTYPE_TARGETENT;
	m_hGoalTarget = target;
	m_movementActivity = activity;
	m_flGoalTolerance = tolerance;
	m_flArrivalDistance = arrivalDistance;
	m_bHasRoute = true;
	return true;
}

bool CAI_Navigator::ClearGoal()
{
	m_goalType = GOALTYPE_NONE;
	m_hGoalTarget = nullptr;
	m_bHasRoute = false;
	m_flTimeToGoal = 0.0f;
	return true;
}

bool CAI_Navigator::StopMoving(bool immediate)
{
	++m_nStops;
	return ClearGoal();
}

bool CAI_Navigator::CanFitAtPosition(const Vector &pos, unsigned int mask, int collisionGroup)
{
	CAI_BaseNPC *npc = GetOuter();
	CTraceFilterNav filter(npc, false, npc, collisionGroup);
	CTraceResult trace;
	UTIL_TraceHullFilter(pos, pos + Vector(0.0f, 0.0f, 0.01f), AI_HullMins(npc->GetHullType()),
		AI_HullMaxs(npc->GetHullType()), mask, &filter, &trace);
	return !trace.m_bStartSolid;
}

bool CAI_Navigator::CanFitAtNode(int nodeId, unsigned int mask)
{
	if (!m_pNetwork)
	{
		DevMsg("CanFitAtNode() called with no network!\n");
		return false;
	}
	CAI_GraphNode *node = m_pNetwork->GetNode(nodeId);
	if (!node)
		return false;
	CAI_BaseNPC *npc = GetOuter();
	const Vector pos = node->PositionForHull(npc->GetHullType());
	const bool mustStand = node->GetType() == NODE_GROUND ||
		(node->GetType() == NODE_CLIMB && (node->m_eNodeInfo & (bits_NODE_CLIMB_BOTTOM | bits_NODE_CLIMB_EXIT)));
	if (mustStand && !npc->GetMoveProbe()->IsStandPositionValid(pos, mask))
		return false;
	if (CanFitAtPosition(pos, mask))
		return true;
	return CanFitAtPosition(pos + Vector(0.0f, 0.0f, npc->MaxStepUp()), mask);
}
