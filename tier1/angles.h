// Angle arithmetic, in degrees.
#pragma once

// destination - source modulo 360, brought into the half-open range around 0.
float AngleDelta(float destination, float source);
// a - b wrapped once into [-180, 180] (no modulo).
float AngleDifference180(float a, float b);
// fmod(a, 360) brought into [-180, 180].
float NormalizeAngle180(float a);
// fmod(a, 360) brought into [0, 360).
float NormalizeAngle360(float a);
bool AnglesEqualWithin(float a, float b, float tolerance);
// a modulo 360 on a grid of 360/65536 degrees.
float AngleModulo(float a);
// One step of at most step from value towards target.
float ApproachValue(float target, float value, float step);
// The same for angles, the short way round.
float ApproachAngleValue(float target, float value, float step);
