#include "server/ai_nav/ai_navigator.h"

#include "server/core/entity/baseentity.h"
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
