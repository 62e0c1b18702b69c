/*
 * Moves a scalar toward a target with a remembered speed: Configure turns the brake fraction into
 * a decay time, and Step multiplies that time by the current speed to judge whether the rest of
 * the way is short enough to brake. The speed is signed and carries over between steps, so one
 * object serves one value.
 */
#include "server/ai_behaviors/ai_acceldecay.h"

#include <cmath>

BEGIN_SIMPLE_DATADESC(CAI_AccelDecay)
	DEFINE_FIELD(m_velocity, FIELD_FLOAT),
	DEFINE_FIELD(m_maxVelocity, FIELD_FLOAT),
	DEFINE_FIELD(m_minVelocity, FIELD_FLOAT),
	DEFINE_FIELD(m_invDecay, FIELD_FLOAT),
	DEFINE_FIELD(m_decayTime, FIELD_FLOAT),
	DEFINE_FIELD(m_accel, FIELD_FLOAT),
END_DATADESC()

CAI_AccelDecay::CAI_AccelDecay()
	: m_velocity(0.0f), m_maxVelocity(300.0f), m_minVelocity(10.0f), m_invDecay(0.9f), m_decayTime(0.0f),
	  m_accel(0.5f)
{
	Configure(m_minVelocity, m_maxVelocity, m_accel, 1.0f - m_invDecay);
}

void CAI_AccelDecay::Configure(float minVelocity, float maxVelocity, float accelPercent, float decayPercent)
{
	m_minVelocity = minVelocity;
	m_maxVelocity = maxVelocity;
	m_accel = accelPercent;
	m_invDecay = 1.0f - decayPercent;
	m_decayTime = 0.0f;
	if (maxVelocity <= minVelocity)
		return;
	// The time to brake from the maximum to the minimum speed, by steps of
	// 0.1 s (at most a second's worth).
	float c = 1.0f;
	// With the constructor's values (keep 0.9, 300 down to 10) the speed is still about 105 after
	// ten rounds, so the cap ends the loop at roughly 0.59 s.
	for (int i = 0; i < 10; ++i)
	{
		c *= m_invDecay;
		m_decayTime += 0.1f * c;
		if (c * maxVelocity <= minVelocity)
			break;
	}
}

float CAI_AccelDecay::Step(float current, float target, float interval)
{
	const float delta = target - current;
	const float sign = delta < 0.0f ? -1.0f : 1.0f;
	const float error = std::fabs(delta);
	if (error <= 0.01f)
		return target;
	const float before = m_velocity;
	if (std::fabs(before) < m_minVelocity)
		m_velocity = sign * m_minVelocity;
	if (m_decayTime * m_velocity * sign > error)
	{
		// Close enough to brake.
		m_velocity *= m_invDecay;
		if (error < sign * m_velocity * interval)
			m_velocity = sign * error / interval;
	}
	else
	{
		m_velocity = (1.0f - m_accel) * m_velocity + m_accel * m_maxVelocity * sign;
		if (m_decayTime * m_velocity * sign > error)
			m_velocity = sign * error / m_decayTime;
	}
	// The average of the old and new speeds covers the interval.
	return current + interval * (before + m_velocity) * 0.5f;
}

void CAI_AccelDecay::SetMaxVelocity(float velocity)
{
	if (velocity != m_maxVelocity)
		Configure(m_minVelocity, velocity, m_accel, 1.0f - m_invDecay);
}
