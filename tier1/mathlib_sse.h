// The SSE and SSE2 forms of the math routines, installed by InitMathLibrary
// when the processor has them. Only the math library itself uses this header.
#pragma once

#include "tier1/mathlib.h"

// SSE: exact square root; reciprocal square root from the processor's
// estimate, refined once by Newton-Raphson (the fast form keeps the raw
// estimate); reciprocal estimate for the inverse squared length; polynomial
// sine and cosine.
float MathSqrt_SSE(float x);
float MathRSqrt_SSE(float x);
float MathRSqrtFast_SSE(float x);
void VectorNormalizeFast_SSE(Vector &v);
float InverseSquaredLength_SSE(const Vector &v);
void MathSinCos_SSE(float radians, float &sine, float &cosine);
float MathCos_SSE(float radians);

// SSE2: the same polynomial sine and cosine with the quadrant arithmetic done
// in packed integers; the results equal the SSE forms bit for bit.
void MathSinCos_SSE2(float radians, float &sine, float &cosine);
float MathCos_SSE2(float radians);
