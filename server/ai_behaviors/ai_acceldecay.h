// A smoother for one scalar: each step moves the value toward a target,
// accelerating toward a maximum speed and braking (by the decay fraction per
// 0.1 s) once the target is close enough to stop in the estimated decay
// time. A value within 0.01 of the target snaps to it.
//
// Saved: every field (description "CAI_AccelDecay").
#pragma once

#include "game_shared/save/datadesc.h"

class CAI_AccelDecay
{
public:
	DECLARE_DATADESC_MAP()

	CAI_AccelDecay();

	// Minimum and maximum speed, the fraction of the maximum speed blended
	// in per step, and the fraction lost per 0.1 s while braking.
	void Configure(float minVelocity, float maxVelocity, float accelPercent, float decayPercent);
	// The value after a step of interval seconds from current toward target.
	float Step(float current, float target, float interval);
	void SetVelocity(float velocity) { m_velocity = velocity; }
	// Reconfigures with the other settings kept when the maximum changes.
	void SetMaxVelocity(float velocity);

	float m_velocity;
	float m_maxVelocity;
	float m_minVelocity;
	float m_invDecay;
	float m_decayTime;
	float m_accel;
};
