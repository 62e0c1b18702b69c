// TimedRamp: a float that holds a start value until a start time, moves to an
// end value by an end time (linearly, curve 0, or along a smoothstep, curve
// 1) and holds the end value afterwards. Time is the engine's client time.
// Any other curve answers -1 at every time.
#pragma once

struct TimedRamp
{
	float m_flStartTime = 0.0f;
	float m_flEndTime = 0.0f;
	float m_flStartValue = 0.0f;
	float m_flEndValue = 0.0f;
	int m_nCurve = 0;

	enum
	{
		CURVE_LINEAR = 0,
		CURVE_SMOOTHSTEP = 1,
	};

	// All five fields 0.
	void Clear();
	// Both values := value, both times := now, linear.
	void Hold(float value);
	// A duration of 0 or less holds the end value.
	void Start(float startValue, float endValue, float duration, int curve);
	// A new ramp from the value now, so a running ramp turns without a jump.
	void RampFromCurrent(float endValue, float duration, int curve);
	float ValueAt(float time) const;

	void SetAll(float startTime, float endTime, float startValue, float endValue, int curve);
	void SetTimes(float startTime, float endTime);
	void SetValues(float startValue, float endValue);
	void SetCurve(int curve) { m_nCurve = curve; }
};
