// The NPC's navigator: its navigation type and goal, and the route toward
// it. Route building and moving along a route come with the navigation
// code: until then a goal set by entity (the scenes' move-to events) is
// kept with a direct route to its target and the NPC does not move along it.
#pragma once

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_navtypes.h"
#include "server/core/entity/ehandle.h"
#include "tier1/vector.h"

class CAI_Network;
class CBaseEntity;

class CAI_Navigator : public CAI_Component
{
public:
	explicit CAI_Navigator(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Navigator"; }

	void Init(CAI_Network *network) { m_pNetwork = network; }
	CAI_Network *GetNetwork() const { return m_pNetwork; }

	Navigation_t GetNavType() const { return m_navType; }
	void SetNavType(Navigation_t navType) { m_navType = navType; }

	// The goal to the entity with the movement activity, tolerance and the
	// distance short of it to stop; true when it is taken.
	bool SetGoalEntity(CBaseEntity *target, int activity, float tolerance, float arrivalDistance);
	// No goal, no route.
	bool ClearGoal();
	// Stops: the goal is cleared (immediately or along a stopping path).
	bool StopMoving(bool immediate = true);
	// A stopping path to take; none yet.
	bool UseStoppingPath() { return false; }
	void DiscardWalkingStoppingPath() {}
	// The schedule changed; nothing to do yet.
	void OnScheduleChange() {}
	// Moves the NPC along its route for the interval; false when it did not move.
	bool Move(float interval) { return false; }
	// Goes on to the next waypoint of the route.
	void AdvancePath() {}

	bool IsGoalSet() const { return m_goalType != GOALTYPE_NONE; }
	bool IsGoalActive() const { return m_bHasRoute; }
	bool HasActiveRoute() const { return m_bHasRoute; }
	GoalType_t GetGoalType() const { return m_goalType; }
	CBaseEntity *GetGoalTarget() const { return m_hGoalTarget.Get(); }
	// The entity of the path's target while there is a route; none otherwise.
	CBaseEntity *PathTargetEntity() const { return m_bHasRoute ? m_hGoalTarget.Get() : nullptr; }
	int GetArrivalActivity() const { return m_arrivalActivity; }
	int GetMovementActivity() const { return m_movementActivity; }
	void StoreMoveActivity(int activity) { m_movementActivity = activity; }
	float GetGoalTolerance() const { return m_flGoalTolerance; }
	void StoreGoalTolerance(float tolerance) { m_flGoalTolerance = tolerance; }
	// Seconds to the goal along the route (0 without a route).
	float TimeToGoal() const { return m_bHasRoute ? m_flTimeToGoal : 0.0f; }
	// Whether the NPC's hull fits at the position (a short upward sweep of
	// its hull does not start in solid).
	bool CanFitAtPosition(const Vector &pos, unsigned int mask, int collisionGroup = 0);
	// Whether it fits at the node (and, at ground and climb nodes, can
	// stand there), at the node's position or one step above it.
	bool CanFitAtNode(int nodeId, unsigned int mask);
	// Whether the NPC reaches no node of the graph.
	bool NoReachableNodes() const { return false; }

	Navigation_t m_navType = NAV_GROUND;
	GoalType_t m_goalType = GOALTYPE_NONE;
	CHandle<CBaseEntity> m_hGoalTarget;
	int m_movementActivity = -1;
	int m_arrivalActivity = -1;
	float m_flGoalTolerance = 0.0f;
	float m_flArrivalDistance = 0.0f;
	float m_flTimeToGoal = 0.0f;
	bool m_bHasRoute = false;
	int m_timePathRebuildMax = 0;
	int m_nStops = 0;

private:
	CAI_Network *m_pNetwork = nullptr;
};
