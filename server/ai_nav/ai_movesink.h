// The movement hooks the layers of NPC movement pass down to each other
// (motor, local navigator, navigator, the NPC itself), and the move goal of
// one step of ground or fly movement that they hand along.
#pragma once

#include "server/ai_nav/ai_moveprobe.h"
#include "tier1/vector.h"

class CAI_Path;
class CBaseEntity;

// One step of ground or fly movement; built cleared for every sub-step of
// the navigator's move.
struct AI_MoveGoal_t
{
	Vector target{0.0f, 0.0f, 0.0f};        // the current waypoint's position
	Vector dir{0.0f, 0.0f, 0.0f};           // unit direction of the movement
	Vector facing{0.0f, 0.0f, 0.0f};        // the direction the body should face
	float speed = 0.0f;
	float maxDist = 0.0f; // how far this step may go
	float curExpectedDist = 0.0f; // the step's expected distance: at most maxDist after MoveCalc
	int navType = NAVTYPE_NONE;
	CBaseEntity *pMoveTarget = nullptr;  // reaching it counts as success
	unsigned int flags = 0;
	CAI_Path *pPath = nullptr;
	bool bHasTraced = false;
	AI_MoveTrace_t directTrace;
	AI_MoveTrace_t thinkTrace;
};

// The move goal's flags.
#define AILMG_TARGET_IS_GOAL 0x01
#define AILMG_CONSUME_INTERVAL 0x02  // cut short by a hook: no unused time is carried over
#define AILMG_TARGET_IS_TRANSITION 0x04
#define AILMG_NO_STEER 0x08
#define AILMG_NO_AVOIDANCE_PATHS 0x10

// The nine movement hooks; the default answers -1 and false everywhere.
class IAI_MovementSink
{
public:
	virtual float YawSpeedOverride() = 0;
	virtual bool OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clearDistance, int *result) = 0;
	virtual bool OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clearDistance, int *result) = 0;
	virtual bool OnSteerFailed(AI_MoveGoal_t &goal, float clearDistance, int *result) = 0;
	virtual bool OnLocalNavFailed(AI_MoveGoal_t &goal, float clearDistance, int *result) = 0;
	virtual bool OnStopDistanceShort(AI_MoveGoal_t &goal, float clearDistance, int *result) = 0;
	virtual bool OnMoveBlocked(int *result) = 0;
	virtual bool OnMoveStalled(const AI_MoveGoal_t &goal) = 0;
	virtual bool OnMoveStepFailed(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, int motorResult,
		int *result) = 0;

protected:
	~IAI_MovementSink() = default;
};

class CAI_DefMovementSink : public IAI_MovementSink
{
public:
	float YawSpeedOverride() override { return -1.0f; }
	bool OnBeforeMoveCalc(AI_MoveGoal_t &, float, int *) override { return false; }
	bool OnObstructionBeforeSteer(AI_MoveGoal_t &, float, int *) override { return false; }
	bool OnSteerFailed(AI_MoveGoal_t &, float, int *) override { return false; }
	bool OnLocalNavFailed(AI_MoveGoal_t &, float, int *) override { return false; }
	bool OnStopDistanceShort(AI_MoveGoal_t &, float, int *) override { return false; }
	bool OnMoveBlocked(int *) override { return false; }
	bool OnMoveStalled(const AI_MoveGoal_t &) override { return false; }
	bool OnMoveStepFailed(const AI_MoveGoal_t &, const AI_MoveTrace_t &, int, int *) override { return false; }

protected:
	~CAI_DefMovementSink() = default;
};

// Passes every hook on to its target unchanged (-1 or false without one).
class CAI_ProxyMovementSink : public IAI_MovementSink
{
public:
	float YawSpeedOverride() override { return m_pTarget ? m_pTarget->YawSpeedOverride() : -1.0f; }
	bool OnBeforeMoveCalc(AI_MoveGoal_t &goal, float clear, int *result) override
	{
		return m_pTarget && m_pTarget->OnBeforeMoveCalc(goal, clear, result);
	}
	bool OnObstructionBeforeSteer(AI_MoveGoal_t &goal, float clear, int *result) override
	{
		return m_pTarget && m_pTarget->OnObstructionBeforeSteer(goal, clear, result);
	}
	bool OnSteerFailed(AI_MoveGoal_t &goal, float clear, int *result) override
	{
		return m_pTarget && m_pTarget->OnSteerFailed(goal, clear, result);
	}
	bool OnLocalNavFailed(AI_MoveGoal_t &goal, float clear, int *result) override
	{
		return m_pTarget && m_pTarget->OnLocalNavFailed(goal, clear, result);
	}
	bool OnStopDistanceShort(AI_MoveGoal_t &goal, float clear, int *result) override
	{
		return m_pTarget && m_pTarget->OnStopDistanceShort(goal, clear, result);
	}
	bool OnMoveBlocked(int *result) override { return m_pTarget && m_pTarget->OnMoveBlocked(result); }
	bool OnMoveStalled(const AI_MoveGoal_t &goal) override { return m_pTarget && m_pTarget->OnMoveStalled(goal); }
	bool OnMoveStepFailed(const AI_MoveGoal_t &goal, const AI_MoveTrace_t &trace, int motorResult,
		int *result) override
	{
		return m_pTarget && m_pTarget->OnMoveStepFailed(goal, trace, motorResult, result);
	}

	void SetMovementSinkTarget(IAI_MovementSink *target) { m_pTarget = target; }
	IAI_MovementSink *GetMovementSinkTarget() const { return m_pTarget; }

protected:
	~CAI_ProxyMovementSink() = default;
	IAI_MovementSink *m_pTarget = nullptr;
};
