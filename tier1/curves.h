// Scalar shaping curves and small polynomial solvers.
#pragma once

// x^(log2(1 / amount)): amount 0.5 is the identity.
float BiasCurve(float x, float amount);
// An S-curve through (0.5, 0.5); amount 0.5 is the identity.
float GainCurve(float x, float amount);
// (1 - cos(pi x)) / 2.
float SmoothCurveCos(float x);
// Maps [0, peak] to [0, 0.5] and [peak, 1] to [0.5, 1].
float MoveCurvePeak(float x, float peak);
float SmoothCurveShaped(float x, float peak, float sharpness);
// 3x^2 - 2x^3.
float SmoothStep(float x);
// Passes values inside the range through and squeezes those towards the ends
// so that they approach the limits without passing them.
float RangeCompress(float value, float minimum, float maximum, float base);

// The real roots of a x^2 + b x + c = 0; false when there are none.
bool SolveQuadratic(float a, float b, float c, float &root1, float &root2);
// y = a x^2 + b x + c through three points; false when two x are equal.
bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float &a, float &b,
							   float &c);
// y = 1 / (a x^2 + b x + c) through three points; false when two x are equal
// or a y is 0.
bool FitReciprocalQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, float &a, float &b, float &c);
