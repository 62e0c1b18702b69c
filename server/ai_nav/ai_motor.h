// The NPC's motor: the lowest layer of NPC movement. It turns the body
// toward an ideal yaw at a limited rate, blends short-lived facing requests,
// and carries out one think interval of movement along a direction the
// navigator has chosen: walking (each step tested by the move probe),
// flying, climbing and jumping. It is also the first movement sink of the
// chain motor, local navigator, navigator, NPC.
//
// Every yaw the motor compares or stores is quantised: degrees x 182.04445
// as an integer, modulo 65536, x 360/65536.
#pragma once

#include "game_shared/save/datadesc.h"

#include "server/ai/ai_component.h"
#include "server/ai_nav/ai_movesink.h"
#include "server/core/entity/ehandle.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CAI_MoveProbe;
class CBaseEntity;

enum AIMotorMoveResult_t
{
	MOTOR_FAILED = 0,
	MOTOR_SUCCESS,
	MOTOR_PARTIAL_BLOCKED_BY_NPC,
	MOTOR_PARTIAL_BLOCKED,
	MOTOR_REACHED_TARGET,
};

// The quantised yaw: [0, 360) on 65536 steps.
float AI_QuantizeYaw(float yaw);
// Turns current toward target by at most rate x dt degrees along the
// shorter way; equal angles give the target.
float ApproachYaw(float rate, float current, float target, float dt);

// One facing request: a direction the body should lean toward for a while.
struct AI_FacingTarget_t
{
	DECLARE_DATADESC_MAP()

	int kind = 0;  // 0 entity, 1 position, 2 entity and position
	CHandle<CBaseEntity> hEntity;
	Vector position{0.0f, 0.0f, 0.0f};
	float startTime = 0.0f;
	float endTime = 0.0f;
	float ramp = 0.0f;  // the ramp time as a share of the duration
	float importance = 0.0f;

	// The request's weight at the time.
	float Weight(float time) const;
};

class CAI_Motor : public CAI_Component, public CAI_ProxyMovementSink
{
public:
	DECLARE_DATADESC_MAP()

	explicit CAI_Motor(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Motor"; }
	void Init(CAI_MoveProbe *probe) { m_pMoveProbe = probe; }

	// Climbing: the activity and state of a climb; one interval of it (1 when
	// the destination is reached, 0 while climbing, MOVE_ILLEGAL outside a
	// climb activity); back to walking.
	virtual void MoveClimbStart(const Vector &destination, const Vector &direction, float distance, float yaw);
	virtual int MoveClimbExecute(const Vector &destination, const Vector &direction, float distance, float yaw);
	virtual void MoveClimbStop();
	// Jumping: the launch; one interval in the air; the landing (true when
	// the jump is over).
	virtual void MoveJumpStart(const Vector &velocity);
	virtual int MoveJumpExecute();
	virtual bool MoveJumpStop();
	virtual void ResetMovement() {}
	virtual void MoveStart() {}
	virtual void MoveStop();
	virtual void MovePaused() {}
	virtual float YawSpeedForActivity(int activity) { return -1.0f; }
	virtual void AddFacingTargetEntityPos(CBaseEntity *entity, const Vector &position, float importance,
		float duration, float ramp);
	virtual void AddFacingTargetPos(const Vector &position, float importance, float duration, float ramp);
	virtual void AddFacingTargetEntity(CBaseEntity *entity, float importance, float duration, float ramp);
	// The blend of the facing requests (expired ones are dropped); returns
	// the total weight in [0, 1].
	virtual float QueuedFacingDirection(Vector &direction);
	// Turns the NPC toward the ideal yaw at the speed (-1: m_YawSpeed) for
	// the time since its last think (at most 0.2 s), and marks that the NPC
	// turned in this AI step.
	virtual void UpdateYaw(float yawSpeed = -1.0f);
	// m_YawSpeed = the movement sinks' yaw speed (the NPC's own while no
	// layer overrides it).
	virtual void RecalculateYawSpeed();
	virtual void MaintainTurnGestures(float interval) {}
	virtual bool AddTurnGesture(float yawDelta) { return false; }
	virtual float MinStoppingDistance(float minimum);
	virtual float LookAheadDistance();
	virtual void MoveFacing(const AI_MoveGoal_t &goal);
	virtual int MoveGroundExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace);
	virtual int MoveFlyExecute(const AI_MoveGoal_t &goal, AI_MoveTrace_t *trace);

	float GetIdealYaw() const { return m_IdealYaw; }
	void SetIdealYaw(float yaw) { m_IdealYaw = yaw; }
	// Stores the ideal yaw; speed -1 recalculates the yaw speed, -2 keeps it,
	// another value replaces it; then turns (UpdateYaw (-1)).
	void SetIdealYawAndTurn(float yaw, float yawSpeed = -1.0f);
	// The ideal yaw toward the position (plus offset, with a random spread);
	// it does not turn.
	void SetIdealYawToward(const Vector &position, float spread = 0.0f, float offset = 0.0f);
	void FaceTowardAndTurn(const Vector &position, float yawSpeed = -1.0f);
	// The signed shortest difference from the current (quantised) yaw to the
	// ideal yaw; 0 when equal.
	float IdealYawDelta();
	float GetYawSpeed() const { return m_YawSpeed; }
	void SetYawLocked(bool locked) { m_bYawLocked = locked; }

	// One step of movement along the goal; a move result.
	int ExecuteMoveStep(const AI_MoveGoal_t &goal);
	// A ground step to the position (the probe decides how far it gets).
	int MoveGroundStep(const Vector &newPos, CBaseEntity *moveTarget, float yaw, bool asFarAsCan, bool testHeight,
		AI_MoveTrace_t *trace);
	// How far the NPC moves in the rest of the interval at its speed.
	float IntervalDistance();
	float GetMoveInterval() const { return m_flMoveInterval; }
	void SetMoveInterval(float interval) { m_flMoveInterval = interval; }
	const Vector &GetCurVel() const { return m_vecVelocity; }

	float m_flMoveInterval = 0.0f;
	float m_IdealYaw = 0.0f;
	float m_YawSpeed = 0.0f;
	Vector m_vecVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vecAngularVelocity{0.0f, 0.0f, 0.0f};
	int m_nDismountSequence = 0;
	Vector m_vecDismount{0.0f, 0.0f, 0.0f};
	CUtlVector<AI_FacingTarget_t> m_facingQueue;
	CAI_MoveProbe *m_pMoveProbe = nullptr;
	bool m_bYawLocked = false;

private:
	int MoveGroundWalk(const AI_MoveGoal_t &goal, float speed, float distance, AI_MoveTrace_t *trace);
	void AddFacingTarget(int kind, CBaseEntity *entity, const Vector &position, float importance, float duration,
		float ramp);
};
