// Angle arithmetic, in degrees.
#include "tier1/angles.h"

#include <cmath>

#include "tier1/mathlib.h"
#include "tier1/mathlib_impl.h"

namespace
{
// The remainder of a over 360: a itself when it is already smaller than a
// whole turn, which is what the library remainder answers for such an angle
// (it is exact), without the call; NaN and infinities take the library's.
float TurnRemainder(float a)
{
	return std::fabs(a) < 360.0f ? a : std::fmod(a, 360.0f);
}
} // namespace

float AngleDelta(float destination, float source)
{
	float delta = std::fmod(destination - source, 360.0f);
	if (destination > source)
	{
		if (delta >= 180.0f)
			delta -= 360.0f;
	}
	else if (delta <= -180.0f)
	{
		delta += 360.0f;
	}
	return delta;
}

float AngleDifference180(float a, float b)
{
	float delta = a - b;
	if (delta < -180.0f)
		delta += 360.0f;
	else if (delta > 180.0f)
		delta -= 360.0f;
	return delta;
}

float NormalizeAngle180(float a)
{
	a = TurnRemainder(a);
	if (a > 180.0f)
		a -= 360.0f;
	if (a < -180.0f)
		a += 360.0f;
	return a;
}

float NormalizeAngle360(float a)
{
	a = TurnRemainder(a);
	if (a < 0.0f)
		a += 360.0f;
	return a;
}

bool AnglesEqualWithin(float a, float b, float tolerance)
{
	return std::fabs(AngleDelta(a, b)) < tolerance;
}

float AngleModulo(float a)
{
	return static_cast<float>(TruncateToInt32(a * 182.04445f) & 0xFFFF) * 0.0054931640625f;
}

float ApproachValue(float target, float value, float step)
{
	float delta = target - value;
	if (delta > step)
		return value + step;
	if (delta < -step)
		return value - step;
	return target;
}

float ApproachAngleValue(float target, float value, float step)
{
	target = AngleModulo(target);
	value = AngleModulo(value);
	float delta = target - value;
	if (delta < -180.0f)
		delta += 360.0f;
	else if (delta > 180.0f)
		delta -= 360.0f;
	if (step < 0.0f)
		step = -step;
	if (delta > step)
		return value + step;
	if (delta < -step)
		return value - step;
	return target;
}
