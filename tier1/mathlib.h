// The math library's processor dispatch and its scalar helpers.
//
// Every square root, reciprocal square root, vector normalisation, inverse
// squared length and fast sine/cosine of the system goes through one table of
// routine pointers, g_MathRoutines, that InitMathLibrary fills once at start-up
// for the processor it finds. Each library that carries this code has its own
// table and calls InitMathLibrary itself before any other use of the math.
// Until then the table holds the exact default routines.
#pragma once

#include "tier0/platform.h"

struct Vector;

// Degrees to radians and back, as single-precision factors.
#define MATH_DEG_TO_RAD 0.017453292f
#define MATH_RAD_TO_DEG 57.29578f
// The float epsilon the normalisations guard with.
#define MATH_FLT_EPSILON 1.1920929e-7f

// The eight processor-specific routines, in this order.
struct MathRoutineTable
{
	float (*MathSqrt)(float x);
	float (*MathRSqrt)(float x);
	float (*MathRSqrtFast)(float x);
	float (*VectorNormalize)(Vector &v);      // in place; returns the former length
	void (*VectorNormalizeFast)(Vector &v);   // in place
	float (*InverseSquaredLength)(const Vector &v);  // 1 / max(|v|^2, 1)
	void (*MathSinCos)(float radians, float &sine, float &cosine);
	float (*MathCos)(float radians);
};

extern MathRoutineTable g_MathRoutines;

inline float MathSqrt(float x)
{
	return g_MathRoutines.MathSqrt(x);
}
inline float MathRSqrt(float x)
{
	return g_MathRoutines.MathRSqrt(x);
}
inline float MathRSqrtFast(float x)
{
	return g_MathRoutines.MathRSqrtFast(x);
}
inline float VectorNormalize(Vector &v)
{
	return g_MathRoutines.VectorNormalize(v);
}
inline void VectorNormalizeFast(Vector &v)
{
	g_MathRoutines.VectorNormalizeFast(v);
}
inline float InverseSquaredLength(const Vector &v)
{
	return g_MathRoutines.InverseSquaredLength(v);
}
inline void MathSinCos(float radians, float &sine, float &cosine)
{
	g_MathRoutines.MathSinCos(radians, sine, cosine);
}
inline float MathCos(float radians)
{
	return g_MathRoutines.MathCos(radians);
}

// Chooses the routines for the processor that GetCPUInformation reports (each
// family only when its permission is given), fills SineTable and builds the
// gamma tables. Calling it again repeats every step.
void InitMathLibrary(float gamma, float textureGamma, float brightness, int overbrightFactor, bool allow3DNow,
					 bool allowSSE, bool allowSSE2, bool allowMMX);

bool MathLibrary3DNowEnabled();
bool MathLibraryMMXEnabled();
bool MathLibrarySSEEnabled();
bool MathLibrarySSE2Enabled();

// Entry i is sin(2 pi i / 256); filled by InitMathLibrary.
extern float SineTable[256];

// Scalar helpers.

int FloorToInt(float x);    // towards -infinity
int RoundToInt(float x);    // to nearest, halves to even
// The value at x on the line through (i1, f1) and (i2, f2); i1 must differ from i2.
float LinearRemap(float f1, float f2, float i1, float i2, float x);
int FloorLog2(unsigned int n);  // 0 for 0 and 1
int GreatestCommonDivisor(int a, int b);
// Floored division: the quotient rounds towards -infinity and the remainder
// takes the sign of the denominator.
void FloorDivMod(double numerator, double denominator, int &quotient, int &remainder);
bool IsDenormal(float x);
// The smallest power of two >= n (1 for n <= 1); 0 when it does not fit an int.
int PowerOfTwoAtLeast(int n);
