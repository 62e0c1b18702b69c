// Small helpers the animation code shares: the game clock and the smoothing
// curve of fades.
#pragma once

#include "server/core/engineinterfaces.h"

// The current game time (0 before the engine's globals exist).
inline float AnimationNow()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

inline float ClampAnimationValue(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

// 3s^2 - 2s^3: an S-shaped fade over 0 .. 1.
inline float SimpleSpline(float s)
{
	return 3.0f * s * s - 2.0f * s * s * s;
}
