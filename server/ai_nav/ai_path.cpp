/*
 * Keeps a route as an owned linked list whose head is the waypoint now being moved to, next to a
 * description of the goal. Routes arrive whole or grow at the front, and Advance frees the head
 * once it is done with. Distances to the goal are cached in the waypoints; -1 on the last one
 * marks the cache as out of date, and RemainingDistance then refills it. Arrival direction and
 * speed are worked out on request, from target entities while those exist.
 */
#include "server/ai_nav/ai_path.h"

#include <cfloat>

#include "server/core/engineinterfaces.h"
#include "tier1/mathlib.h"
#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"

// An offset of (30, 40, 50) measures 50 as a ground move and about 70.7 as any other kind.
float MoveDistanceByNavType(Navigation_t navType, const Vector &start, const Vector &end)
{
	const Vector delta = end - start;
	if (navType == NAVTYPE_GROUND)
		return Vector(delta.x, delta.y, 0.0f).Length();
	return delta.Length();
}

CAI_Path::CAI_Path()
{
	Clear();
}

CAI_Path::~CAI_Path()
{
	DeleteWaypointsFrom(m_Waypoints);
}

void CAI_Path::Clear()
{
	DeleteWaypointsFrom(m_Waypoints);
	m_Waypoints = nullptr;
	m_goalTolerance = 0.0f;
	m_activity = -1;
	m_sequence = -1;
	m_arrivalActivity = -1;
	m_arrivalSequence = -1;
	m_target = nullptr;
	m_goalDirectionTarget = nullptr;
	m_goalSpeedTarget = nullptr;
	m_vecTargetOffset = Vector(0.0f, 0.0f, 0.0f);
	m_goalPos = Vector(0.0f, 0.0f, 0.0f);
	m_goalDirection = Vector(0.0f, 0.0f, 0.0f);
	m_bGoalPosSet = false;
	m_bGoalTypeSet = false;
	m_goalType = GOALTYPE_NONE;
	m_goalFlags = 0;
	m_routeStartTime = FLT_MAX;
	m_goalSpeed = -1.0f;
	m_goalStoppingDistance = 0.0f;
}

// An earlier route must be freed before this call, for instance by ClearWaypoints, because the
// path's pointer to it is overwritten. A null route leaves the path empty and its goal untouched.
void CAI_Path::StoreWaypoints(AI_Waypoint_t *route, bool setGoalFromLast)
{
	m_Waypoints = route;
	AI_Waypoint_t *last = LastWaypoint(route);
	if (!last)
		return;
	last->flPathDistGoal = -1.0f;
	if (setGoalFromLast)
	{
		last->ModifyFlags(WPFLAG_GOAL, true);
		m_bGoalPosSet = true;
		m_goalPos = last->vecLocation + m_vecTargetOffset;
	}
}

void CAI_Path::StoreGoalFromLastWaypoint()
{
	AI_Waypoint_t *last = LastWaypoint(m_Waypoints);
	if (!last)
		return;
	last->ModifyFlags(WPFLAG_GOAL, true);
	m_goalPos = last->vecLocation;
	m_bGoalPosSet = true;
}

void CAI_Path::PrependWaypoints(AI_Waypoint_t *list)
{
	if (!list)
		return;
	AppendWaypointList(list, m_Waypoints);
	m_Waypoints = list;
	// The added waypoints have no distances to this goal yet, so the cache is marked for
	// recomputing.
	LastWaypoint(m_Waypoints)->flPathDistGoal = -1.0f;
}

void CAI_Path::PrependWaypoint(const Vector &position, Navigation_t navType, int flags, float yaw)
{
	PrependWaypoints(AI_Waypoint_t::New(position, yaw, navType, flags, -1));
}

void CAI_Path::Advance()
{
	AI_Waypoint_t *current = m_Waypoints;
	// The goal waypoint is never dropped here, so a path that had a route still has one
	// afterwards.
	if (!current || (current->Flags() & WPFLAG_GOAL))
		return;
	if (!current->pNext)
	{
		DevMsg("!!ERROR!! Force end of route with no goal!\n");
		current->ModifyFlags(WPFLAG_GOAL, true);
		return;
	}
	if (current->Flags() & WPFLAG_NODE)
		m_iLastNodeReached = current->iNodeID;
	m_Waypoints = current->pNext;
	UnlinkAndFreeWaypoint(current);
	LastWaypoint(m_Waypoints)->flPathDistGoal = -1.0f;
}

void CAI_Path::ComputeGoalDistances(AI_Waypoint_t *last)
{
	if (!last)
		return;
	last->flPathDistGoal = 0.0f;
	// Runs backwards because each distance builds on the one after it. The kind of a leg is that
	// of the waypoint it ends at. Ground waypoints at x = 0, 100 and 250 get 250, 150 and 0.
	for (AI_Waypoint_t *w = last->pPrev; w; w = w->pPrev)
	{
		w->flPathDistGoal =
			MoveDistanceByNavType(w->pNext->NavType(), w->vecLocation, w->pNext->vecLocation) + w->pNext->flPathDistGoal;
	}
}

float CAI_Path::RemainingDistance(const Vector &position)
{
	if (!m_Waypoints)
		return 0.0f;
	AI_Waypoint_t *last = LastWaypoint(m_Waypoints);
	if (last->flPathDistGoal == -1.0f)
		ComputeGoalDistances(last);
	// Standing 30 units from a current waypoint whose stored distance is 250 gives 280.
	return MoveDistanceByNavType(m_Waypoints->NavType(), position, m_Waypoints->vecLocation) +
		m_Waypoints->flPathDistGoal;
}

Vector CAI_Path::CurrentWaypointPos() const
{
	return m_Waypoints ? m_Waypoints->vecLocation : Vector(0.0f, 0.0f, 0.0f);
}

// The last waypoint also answers the zero vector, which cannot be told from a real position at the
// origin.
Vector CAI_Path::NextWaypointPos() const
{
	return m_Waypoints && m_Waypoints->pNext ? m_Waypoints->pNext->vecLocation : Vector(0.0f, 0.0f, 0.0f);
}

float CAI_Path::CurrentWaypointYaw() const
{
	return m_Waypoints ? m_Waypoints->flYaw : 0.0f;
}

Navigation_t CAI_Path::CurrentWaypointNavType() const
{
	return m_Waypoints ? m_Waypoints->NavType() : NAVTYPE_NONE;
}

int CAI_Path::CurrentWaypointFlags() const
{
	return m_Waypoints ? m_Waypoints->Flags() : 0;
}

bool CAI_Path::CurrentWaypointIsGoal() const
{
	return m_Waypoints && (m_Waypoints->Flags() & WPFLAG_GOAL);
}

void CAI_Path::StoreGoalType(GoalType_t type)
{
	if (m_goalType != GOALTYPE_NONE)
	{
		m_routeStartTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
		m_bGoalTypeSet = true;
	}
	else
	{
		m_bGoalTypeSet = false;
	}
	m_goalType = type;
}

void CAI_Path::StoreGoalPosition(const Vector &position)
{
	m_goalPos = position + m_vecTargetOffset;
	m_bGoalPosSet = true;
}

void CAI_Path::ClearWaypoints()
{
	DeleteWaypointsFrom(m_Waypoints);
	// Without the null the destructor would free the same list again.
	m_Waypoints = nullptr;
}

void CAI_Path::StoreGoalDirection(const Vector &direction)
{
	m_goalDirection = direction;
	VectorNormalize(m_goalDirection);
	// GoalDirection prefers a target to the stored direction, so a remaining target would hide the
	// new one.
	m_goalDirectionTarget = nullptr;
}

void CAI_Path::StoreGoalDirectionTarget(CBaseEntity *target)
{
	m_goalDirectionTarget = target;
	if (!target || !m_Waypoints)
		return;
	// A snapshot for the time when the target no longer exists; while it does, GoalDirection
	// measures afresh.
	m_goalDirection = target->CurrentAbsOrigin() - LastWaypoint(m_Waypoints)->vecLocation;
	VectorNormalize(m_goalDirection);
}

// Measures from the second-to-last waypoint, or from start when the route has fewer than two. A
// zero stored direction counts as unset and is replaced by the direction of the last leg.
Vector CAI_Path::GoalDirection(const Vector &start)
{
	AI_Waypoint_t *last = LastWaypoint(m_Waypoints);
	const Vector from = last && last->pPrev ? last->pPrev->vecLocation : start;
	if (CBaseEntity *target = m_goalDirectionTarget.Get())
	{
		if (!last)
			return m_goalDirection;
		Vector direction = target->CurrentAbsOrigin() - from;
		VectorNormalize(direction);
		return direction;
	}
	if (last && m_goalDirection.x == 0.0f && m_goalDirection.y == 0.0f && m_goalDirection.z == 0.0f)
	{
		Vector direction = last->vecLocation - from;
		VectorNormalize(direction);
		return direction;
	}
	return m_goalDirection;
}

float CAI_Path::GoalSpeed(const Vector &start)
{
	CBaseEntity *target = m_goalSpeedTarget.Get();
	if (!target)
		return m_goalSpeed;
	// Only the target's speed along the arrival direction counts. A target moving at 100 straight
	// along it with m_goalSpeed 50 gives 150; one moving the opposite way is raised to 0 and gives
	// 50.
	float speed = DotProduct(target->GetSmoothVelocity(), GoalDirection(start));
	if (speed < 0.0f)
		speed = 0.0f;
	// A negative m_goalSpeed means none and must not be subtracted.
	if (m_goalSpeed > 0.0f)
		speed += m_goalSpeed;
	return speed;
}

void CAI_Path::StoreGoalSpeedTarget(CBaseEntity *target)
{
	m_goalSpeedTarget = target;
}
