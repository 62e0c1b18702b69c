/*
 * Works out a float from stored times and values on demand, so a running ramp needs no per-frame
 * update. Clear, Hold and Start replace all five fields together through SetAll, and ValueAt only
 * reads them.
 */
#include "client/effects/timedramp.h"

#include "client/effects/particlemgr.h"

void TimedRamp::Clear()
{
	SetAll(0.0f, 0.0f, 0.0f, 0.0f, CURVE_LINEAR);
}

void TimedRamp::Hold(float value)
{
	const float now = ParticleEffectTime();
	SetAll(now, now, value, value, CURVE_LINEAR);
}

void TimedRamp::Start(float startValue, float endValue, float duration, int curve)
{
	// Written as a negation so that a duration that is not a number also holds the end value.
	if (!(duration > 0.0f))
	{
		Hold(endValue);
		return;
	}
	const float now = ParticleEffectTime();
	SetAll(now, now + duration, startValue, endValue, curve);
}

void TimedRamp::RampFromCurrent(float endValue, float duration, int curve)
{
	Start(ValueAt(ParticleEffectTime()), endValue, duration, curve);
}

float TimedRamp::ValueAt(float time) const
{
	if (m_nCurve != CURVE_LINEAR && m_nCurve != CURVE_SMOOTHSTEP)
		return -1.0f;
	// Testing the end first settles equal times, as Hold leaves them, so the division below is
	// reached only when the start lies before the end.
	if (time >= m_flEndTime)
		return m_flEndValue;
	if (time <= m_flStartTime)
		return m_flStartValue;
	const float f = (time - m_flStartTime) / (m_flEndTime - m_flStartTime);
	// A quarter of the way, f = 0.25 gives 0.25 when linear and 0.15625 on the smoothstep.
	const float shaped = m_nCurve == CURVE_LINEAR ? f : f * f * (3.0f - 2.0f * f);
	return m_flStartValue + (m_flEndValue - m_flStartValue) * shaped;
}

void TimedRamp::SetAll(float startTime, float endTime, float startValue, float endValue, int curve)
{
	SetTimes(startTime, endTime);
	SetValues(startValue, endValue);
	m_nCurve = curve;
}

void TimedRamp::SetTimes(float startTime, float endTime)
{
	m_flStartTime = startTime;
	m_flEndTime = endTime;
}

void TimedRamp::SetValues(float startValue, float endValue)
{
	m_flStartValue = startValue;
	m_flEndValue = endValue;
}
