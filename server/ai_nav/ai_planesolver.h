// The steering solver: when the straight way ahead of a walking or flying
// NPC is obstructed it fans five probes round the desired direction, turns
// blocked probes and nearby NPCs and the player into repelling suggestions,
// adds the desired direction (and, on a running detour, a penalty for
// turning back) and lets the move solver pick the heading; one step that
// way must then be possible. It gives up on a target it has not got closer
// to for 0.75 s.
#pragma once

#include <cfloat>

#include "server/ai_nav/ai_movesink.h"
#include "server/ai_nav/ai_movesolver.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_BaseNPC;
class CBaseEntity;

class CAI_SteeringSolver
{
public:
	explicit CAI_SteeringSolver(CAI_BaseNPC *npc) : m_pNpc(npc) {}

	// A direction round the obstruction for the goal's step; false when
	// none is found or one step that way is not possible.
	bool Solve(const AI_MoveGoal_t &goal, float clearDistance, Vector *direction);
	// How far the probes reach at the speed: the hull's width when that is
	// larger, else the speed up to 120.
	float ProbeDistance(float speed) const;
	void AddObstacle(const Vector &centre, float radius, CBaseEntity *entity, int kind);
	bool IsDetouring() const { return m_bDetour; }
	void Reset();

	const CAI_DirectionSolver &DirectionSolver() const { return m_Solver; }

private:
	struct Obstacle
	{
		Vector centre;
		float radius;
		int kind;
		CHandle<CBaseEntity> hEntity;
	};

	bool IsTargetUnapproachable(const AI_MoveGoal_t &goal);
	bool GenerateSuggestions(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &direct, float clear, float probe,
		float arc, int probes);
	int ProbeArc(const AI_MoveGoal_t &goal, float yaw, float probe, float step, int index);
	void SuggestionsFromTrace(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, float probe, float centre,
		float span);
	float MovingNPCWeight(CBaseEntity *entity, float weight) const;
	void GatherObstacles(const AI_MoveGoal_t &goal, float probe);
	bool ProcessObstacles(float probe);
	bool ChooseDirection(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &direct, float arc, bool clearAhead,
		Vector *direction);
	void LiftFlyDirection(const Vector &target, Vector *direction) const;
	float HalfFootprintDiagonal(CBaseEntity *entity) const;
	unsigned int ProbeFlags(const AI_MoveGoal_t &goal) const;

	CAI_BaseNPC *m_pNpc;
	Vector m_vLastTarget{FLT_MAX, FLT_MAX, FLT_MAX};
	bool m_bDetour = false;
	float m_flLastYaw = 0.0f;
	Vector m_vLastDirection{0.0f, 0.0f, 0.0f};
	float m_flClosestDistance = FLT_MAX;
	float m_flClosestTime = FLT_MAX;
	bool m_bUnsolvable = false;
	CUtlVector<Obstacle> m_Obstacles;
	CAI_DirectionSolver m_Solver;
};
