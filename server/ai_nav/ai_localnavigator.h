// The NPC's local navigator: decides how one step of ground or fly movement
// is taken. It probes the direct way ahead (a near probe over this think's
// travel and a far probe over the look-ahead distance, the far one at most
// every 0.25 s while the way stays clear), lets the movement-sink layers
// react, steers round obstructions with the steering solver and, as a last
// resort, shortens a step to the clear distance.
#pragma once

#include "game_shared/save/datadesc.h"

#include <memory>

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_movesink.h"
#include "server/ai_nav/ai_planesolver.h"
#include "tier1/vector.h"

class CAI_Navigator;

class CAI_LocalNavigator : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_LocalNavigator(CAI_BaseNPC *outer)
		: CAI_Component(outer), m_pPlaneSolver(std::make_unique<CAI_SteeringSolver>(outer))
	{
	}
	const char *GetComponentClassName() override { return "CAI_LocalNavigator"; }

	void Init(CAI_Navigator *navigator) { m_pNavigator = navigator; }
	CAI_Navigator *GetNavigator() const { return m_pNavigator; }

	// Works out the step of the goal (its direction, facing and allowed
	// distance may change); MOVE_OK when it may be executed as it stands.
	int MoveCalc(AI_MoveGoal_t *goal, bool onlyThisThink = false);
	// The direct way: true when it decides the step (the result), false
	// with the clear distance when it is blocked short of the step.
	bool ProbeDirect(AI_MoveGoal_t &goal, bool onlyThisThink, float *clearDistance, int *result);
	// A direction round the obstruction: the goal's direction and facing
	// change (or stay when the obstruction is far enough); false when
	// steering is off or finds nothing.
	bool SteerAround(AI_MoveGoal_t &goal, float clearDistance, int *result);
	// Forgets what the last probes and the steering found (the motor
	// stopped, a new goal).
	void ResetObstacleState();
	CAI_SteeringSolver *PlaneSolver() const { return m_pPlaneSolver.get(); }

	// The far probe's clear verdict runs until this time (-1: none).
	float m_flClearUntil = -1.0f;
	bool m_bLastWasClear = false;
	Vector m_vLastProbeStart{0.0f, 0.0f, 0.0f};
	Vector m_vLastProbeDir{0.0f, 0.0f, 0.0f};

private:
	bool ShortenToClear(AI_MoveGoal_t &goal, float clearDistance, int *result);

	CAI_Navigator *m_pNavigator = nullptr;
	std::unique_ptr<CAI_SteeringSolver> m_pPlaneSolver;
};
