// Rotating brushes and conveyors.
//
// "func_rotating" spins about one axis at a signed speed (m_flSpeed, degrees
// per second) toward a target speed: at once, or with spawn flag 0x10 in
// friction steps of 0.1 s (up by maxspeed x friction x 0.2, down by x 0.1).
// Its running sound follows the speed in volume and pitch; it can hurt and
// push what touches it, and can be told to stop exactly at its start angle.
// The pusher physics turns it by its local angular velocity, which is always
// the axis times m_flSpeed; every step is a move-done function.
//
// "func_conveyor" is a static wall that gives what stands on it its ground
// velocity (direction x speed); the speed is networked so that clients can
// scroll the texture.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/mapents/brushes.h"

// func_rotating spawn flags.
#define SF_BRUSH_ROTATE_START_ON 0x0001
#define SF_BRUSH_ROTATE_BACKWARDS 0x0002
#define SF_BRUSH_ROTATE_Z_AXIS 0x0004
#define SF_BRUSH_ROTATE_X_AXIS 0x0008
#define SF_BRUSH_ACCDCC 0x0010
#define SF_BRUSH_HURT 0x0020
#define SF_ROTATING_NOT_SOLID 0x0040
#define SF_BRUSH_ROTATE_SMALLRADIUS 0x0080
#define SF_BRUSH_ROTATE_MEDIUMRADIUS 0x0100

// func_conveyor spawn flags.
#define SF_CONVEYOR_NOTPUSH 0x0001
#define SF_CONVEYOR_NOTSOLID 0x0002

class CFuncRotating : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncRotating"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	// "fanfriction" (a percentage) and "Volume" (0-10).
	bool ApplyKeyValue(const char *key, const char *value) override;
	int DrawDebugText() override;
	// The blocker takes the block damage as crush damage.
	void HandleBlocked(CBaseEntity *blocker) override;
	// A shadow unless not solid; always success.
	bool BuildPhysicsObject() override;

	// Sets the target speed and chooses the next step.
	void AimAtSpeed(float speed);
	// The new current speed, with the stop-at-start rules and the sound.
	void ApplySpeed(float speed);
	void RetuneRunningSound();
	// One slowing step toward the speed; true when it arrived and no stop at
	// the start position was asked.
	bool DecelerateStep(float speed);

	// Move-done, touch and use functions.
	void SpinUpMove();
	void SpinDownMove();
	void RotateMove();
	void ReverseMove();
	void HurtTouch(CBaseEntity *other);
	void RotatingUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value);

	void InputSetSpeed(inputdata_t &data);
	void InputStart(inputdata_t &data);
	void InputStop(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputReverse(inputdata_t &data);
	void InputStartForward(inputdata_t &data);
	void InputStartBackward(inputdata_t &data);
	void InputStopAtStartPos(inputdata_t &data);

	Vector m_vecMoveAng;
	float m_flFanFriction = 0.0f;
	float m_flAttenuation = 0.0f;
	float m_flVolume = 0.0f;
	float m_flTargetSpeed = 0.0f;
	float m_flMaxSpeed = 0.0f;
	float m_flBlockDamage = 0.0f;
	string_t m_NoiseRunning = nullptr;
	bool m_bReversed = false;
	QAngle m_angStart;
	bool m_bStopAtStartPos = false;
	bool m_bSolidBsp = false;

private:
	// The delay of the next step: one tick while stopping at the start.
	void ScheduleNextStep();
	// The first non-zero axis component of the angles (pitch, yaw, roll).
	float AxisComponent(const QAngle &angles) const;
	float AxisScale() const;
};

class CFuncConveyor : public CFuncWall
{
public:
	typedef CFuncWall BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncConveyor"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CFuncConveyor"; }
	void SpawnEntity() override;
	// Any use reverses the direction.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;
	Vector GetGroundVelocityForRiders() override { return m_vecMoveDir * m_flSpeed; }

	void InputToggleDirection(inputdata_t &data);
	void InputSetSpeed(inputdata_t &data);
	// m_flSpeed and its networked copy.
	void SetConveyorSpeed(float speed);

	Vector m_vecMoveDir;
	float m_flConveyorSpeed = 0.0f;
};
