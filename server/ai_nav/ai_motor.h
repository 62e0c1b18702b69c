// The NPC's motor: turns the NPC toward its ideal yaw. Ground, fly, climb
// and jump steps come with the navigation code; until then a step moves
// nothing (MOTOR_FAILED).
//
// Every yaw the motor compares or stores is quantised: degrees x 182.04445
// as an integer, modulo 65536, x 360/65536.
#pragma once

#include "server/ai/ai_component.h"
#include "tier1/vector.h"

class CBaseEntity;
struct CTraceResult;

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
float AI_ApproachYaw(float rate, float current, float target, float dt);

class CAI_Motor : public CAI_Component
{
public:
	explicit CAI_Motor(CAI_BaseNPC *outer) : CAI_Component(outer) {}
	const char *GetComponentClassName() override { return "CAI_Motor"; }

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
	// Turns the NPC toward the ideal yaw at the speed (-1: m_YawSpeed) for
	// the time since its last think (at most 0.2 s), and marks that the NPC
	// turned in this AI step.
	virtual void UpdateYaw(float yawSpeed = -1.0f);
	// m_YawSpeed = the NPC's yaw speed for its activity.
	virtual void RecalculateYawSpeed();
	float GetYawSpeed() const { return m_YawSpeed; }
	void SetYawLocked(bool locked) { m_bYawLocked = locked; }

	// A ground step to the position; nothing moves yet.
	int MoveGroundStep(const Vector &newPos, CBaseEntity *moveTarget, float yaw, bool asFarAsCan, bool testHeight,
		CTraceResult *trace);
	const Vector &GetCurVel() const { return m_vecVelocity; }

	float m_IdealYaw = 0.0f;
	float m_YawSpeed = 0.0f;
	Vector m_vecVelocity;
	bool m_bYawLocked = false;
};
