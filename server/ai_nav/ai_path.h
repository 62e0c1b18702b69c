// The NPC's path: its route (a waypoint list it owns, ai_waypoint.h) and
// what describes the goal the route leads to (position, type, tolerance,
// activities, arrival facing and speed). The path knows no NPC: operations
// that need a position take it. Queries on a path without a route answer
// neutral values (zero vector, -1, NAVTYPE_NONE, 0).
#pragma once

#include "server/ai_nav/ai_navtypes.h"
#include "server/ai_nav/ai_waypoint.h"
#include "server/core/entity/ehandle.h"
#include "tier1/vector.h"

class CBaseEntity;

// The length of a move of the navigation type: horizontal on the ground,
// straight otherwise.
float MoveDistanceByNavType(Navigation_t navType, const Vector &start, const Vector &end);

class CAI_Path
{
public:
	CAI_Path();
	~CAI_Path();
	CAI_Path(const CAI_Path &) = delete;
	CAI_Path &operator=(const CAI_Path &) = delete;

	// Frees the route and resets the goal (the waypoint tolerance and the
	// last node reached stay).
	void Clear();

	AI_Waypoint_t *GetCurWaypoint() const { return m_Waypoints; }
	AI_Waypoint_t *GetGoalWaypoint() const { return LastWaypoint(m_Waypoints); }
	bool IsEmpty() const { return m_Waypoints == nullptr; }

	// Makes the route the path's (the old one is not freed here); with the
	// flag its last waypoint becomes the goal.
	void StoreWaypoints(AI_Waypoint_t *route, bool setGoalFromLast = false);
	void StoreGoalFromLastWaypoint();
	// Puts the list (or one new waypoint) in front of the route.
	void PrependWaypoints(AI_Waypoint_t *list);
	void PrependWaypoint(const Vector &position, Navigation_t navType, int flags, float yaw = 0.0f);
	// Drops the current waypoint; a last waypoint without the goal flag is
	// made the goal (with a message). Nothing on an empty route.
	void Advance();
	// The goal distances from the last waypoint backwards.
	void ComputeGoalDistances(AI_Waypoint_t *last);
	// The distance from the position along the route to the goal.
	float RemainingDistance(const Vector &position);

	Vector CurrentWaypointPos() const;
	Vector NextWaypointPos() const;
	// The current waypoint's yaw; 0 without a route.
	float CurrentWaypointYaw() const;
	Navigation_t CurrentWaypointNavType() const;
	int CurrentWaypointFlags() const;
	bool CurrentWaypointIsGoal() const;

	// A replaced goal other than none stamps the route start time.
	void StoreGoalType(GoalType_t type);
	GoalType_t GoalType() const { return static_cast<GoalType_t>(m_goalType); }
	void StoreGoalPosition(const Vector &position);
	const Vector &GoalPosition() const { return m_goalPos; }
	void StoreMoveActivity(int activity)
	{
		m_activity = activity;
		m_sequence = -1;
	}
	int ArrivalActivity() const { return m_Waypoints ? m_arrivalActivity : -1; }
	void StoreArrivalActivity(int activity)
	{
		m_arrivalActivity = activity;
		m_arrivalSequence = -1;
	}
	int ArrivalSequence() const { return m_Waypoints ? m_arrivalSequence : -1; }
	void StoreArrivalSequence(int sequence) { m_arrivalSequence = sequence; }
	int LastNodeReached() const { return m_iLastNodeReached; }
	void ResetLastNodeReached() { m_iLastNodeReached = -1; }
	// The route's waypoints are freed and the path has none (the goal stays).
	void ClearWaypoints();
	void StoreGoalSpeed(float speed) { m_goalSpeed = speed; }
	void StoreGoalSpeedTarget(CBaseEntity *target);
	// Stores the direction normalised; the direction target is forgotten.
	void StoreGoalDirection(const Vector &direction);
	// With a route, the stored direction becomes the one from the last
	// waypoint to the entity.
	void StoreGoalDirectionTarget(CBaseEntity *target);
	// The facing wanted on arrival, from the start position.
	Vector GoalDirection(const Vector &start);
	// The speed to arrive with (negative: none).
	float GoalSpeed(const Vector &start);

	DECLARE_DATADESC_MAP()

	AI_Waypoint_t *m_Waypoints = nullptr;
	float m_goalTolerance;
	int m_activity;
	int m_sequence;
	CHandle<CBaseEntity> m_target;
	Vector m_vecTargetOffset;
	float m_waypointTolerance = 0.1f;
	int m_arrivalActivity;
	int m_arrivalSequence;
	int m_iLastNodeReached = -1;
	bool m_bGoalPosSet;
	Vector m_goalPos;
	bool m_bGoalTypeSet;
	int m_goalType;
	int m_goalFlags;
	float m_routeStartTime;
	Vector m_goalDirection;
	CHandle<CBaseEntity> m_goalDirectionTarget;
	float m_goalSpeed;
	CHandle<CBaseEntity> m_goalSpeedTarget;
	float m_goalStoppingDistance;
};
