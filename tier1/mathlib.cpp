// The math library's dispatch table, its default (exact) routines and the
// scalar helpers.
#include "tier1/mathlib.h"
#include "tier1/remapvalue.h"
#include "tier1/mathlib_impl.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <utility>

#include "tier0/cpuinfo.h"
#include "tier1/gammatables.h"
#include "tier1/mathlib_sse.h"
#include "tier1/vector.h"

// The default routines. The processor family they are named after computed
// them with its floating-point stack; on x86-64 that is neither needed nor
// faster, so they are written in plain C++ with the same exact results:
// correctly rounded square roots and library sine and cosine.

static float MathSqrt_x87(float x)
{
	return std::sqrt(x);
}

static float MathRSqrt_x87(float x)
{
	return 1.0f / std::sqrt(x);
}

// A zero vector stays zero: its components are multiplied by 1 / epsilon.
static float VectorNormalize_x87(Vector &v)
{
	float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
	float scale = 1.0f / (length + MATH_FLT_EPSILON);
	v.x *= scale;
	v.y *= scale;
	v.z *= scale;
	return length;
}

static void VectorNormalizeFast_x87(Vector &v)
{
	VectorNormalize_x87(v);
}

static float InverseSquaredLength_x87(const Vector &v)
{
	float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
	if (lengthSquared < 1.0f)
		return 1.0f;
	return 1.0f / lengthSquared;
}

static void MathSinCos_x87(float radians, float &sine, float &cosine)
{
	sine = static_cast<float>(std::sin(static_cast<double>(radians)));
	cosine = static_cast<float>(std::cos(static_cast<double>(radians)));
}

static float MathCos_x87(float radians)
{
	return static_cast<float>(std::cos(static_cast<double>(radians)));
}

static constexpr MathRoutineTable s_DefaultRoutines = {
	MathSqrt_x87,
	MathRSqrt_x87,
	MathRSqrt_x87,
	VectorNormalize_x87,
	VectorNormalizeFast_x87,
	InverseSquaredLength_x87,
	MathSinCos_x87,
	MathCos_x87,
};

// Constant-initialised with the defaults, so a caller that runs before
// InitMathLibrary still gets exact results.
MathRoutineTable g_MathRoutines = s_DefaultRoutines;

float SineTable[256];

static bool s_b3DNowEnabled = false;
static bool s_bMMXEnabled = false;
static bool s_bSSEEnabled = false;
static bool s_bSSE2Enabled = false;

void InitMathLibrary(float gamma, float textureGamma, float brightness, int overbrightFactor, bool allow3DNow,
					 bool allowSSE, bool allowSSE2, bool allowMMX)
{
	const uint8 features = GetCPUInformation().m_nFeatures;

	g_MathRoutines = s_DefaultRoutines;

	// No routine depends on MMX; the flag only reports it.
	s_bMMXEnabled = allowMMX && (features & CPU_FEATURE_MMX) != 0;

	// The 3DNow! routines are left out, also where tier0 reports the bit:
	// both compilers would build them, but they could never be tested here.
	// The processors this is built and tested on lack the instructions, and
	// AMD documents only the precision of their reciprocal and
	// reciprocal-square-root estimates, not the bits they give, so no plain
	// code can stand in for them either. The flag stays clear.
	(void)allow3DNow;
	s_b3DNowEnabled = false;

	s_bSSEEnabled = allowSSE && (features & CPU_FEATURE_SSE) != 0;
	if (s_bSSEEnabled)
	{
		// The exact default VectorNormalize stays in use.
		g_MathRoutines.VectorNormalizeFast = VectorNormalizeFast_SSE;
		g_MathRoutines.InverseSquaredLength = InverseSquaredLength_SSE;
		g_MathRoutines.MathSqrt = MathSqrt_SSE;
		g_MathRoutines.MathRSqrt = MathRSqrt_SSE;
		g_MathRoutines.MathRSqrtFast = MathRSqrtFast_SSE;
		g_MathRoutines.MathSinCos = MathSinCos_SSE;
		g_MathRoutines.MathCos = MathCos_SSE;
	}

	s_bSSE2Enabled = allowSSE2 && (features & CPU_FEATURE_SSE2) != 0;
	if (s_bSSE2Enabled)
	{
		g_MathRoutines.MathSinCos = MathSinCos_SSE2;
		g_MathRoutines.MathCos = MathCos_SSE2;
	}

	for (int i = 0; i < 256; ++i)
		SineTable[i] = static_cast<float>(std::sin(i * 0.02454369260617026));

	BuildGammaTables(gamma, textureGamma, brightness, overbrightFactor);
}

bool MathLibrary3DNowEnabled()
{
	return s_b3DNowEnabled;
}

bool MathLibraryMMXEnabled()
{
	return s_bMMXEnabled;
}

bool MathLibrarySSEEnabled()
{
	return s_bSSEEnabled;
}

bool MathLibrarySSE2Enabled()
{
	return s_bSSE2Enabled;
}

int32 TruncateToInt32(double x)
{
	if (x > -2147483649.0 && x < 2147483648.0)
		return static_cast<int32>(x);
	return INT32_MIN;
}

int FloorToInt(float x)
{
	return TruncateToInt32(std::floor(x));
}

int RoundToInt(float x)
{
	// The conversion instruction rounds by the current mode: to nearest,
	// halves to even, unless someone changed it.
	return _mm_cvtss_si32(_mm_set_ss(x));
}

float LinearRemap(float f1, float f2, float i1, float i2, float x)
{
	return f1 + (f2 - f1) * (x - i1) / (i2 - i1);
}

float SimpleSplineRemap(float value, float a, float b, float c, float d)
{
	const float t = (value - a) / (b - a);
	return c + (d - c) * (3.0f * t * t - 2.0f * t * t * t);
}

float RemapValueClamped(float value, float a, float b, float c, float d)
{
	if (a == b)
		return d;
	float t = (value - a) / (b - a);
	if (!(t > 0.0f))
		t = 0.0f;  // NaN falls to the start of the range
	else if (t > 1.0f)
		t = 1.0f;
	return c + (d - c) * t;
}

int FloorLog2(unsigned int n)
{
	if (n < 2)
		return 0;
	return 31 - __builtin_clz(n);
}

int GreatestCommonDivisor(int a, int b)
{
	if (a < b)
		std::swap(a, b);
	while (b != 0)
	{
		// x % -1 is 0; computing it would trap for the most negative x.
		int remainder = (b == -1) ? 0 : a % b;
		a = b;
		b = remainder;
	}
	return a;
}

void FloorDivMod(double numerator, double denominator, int &quotient, int &remainder)
{
	if (numerator >= 0.0)
	{
		quotient = TruncateToInt32(std::floor(numerator / denominator));
		remainder = TruncateToInt32(std::floor(numerator - denominator * quotient));
		return;
	}
	int whole = TruncateToInt32(std::floor(-numerator / denominator));
	int rest = TruncateToInt32(std::floor(-numerator - denominator * whole));
	if (rest != 0)
	{
		quotient = TruncateToInt32(-static_cast<double>(whole) - 1.0);
		remainder = TruncateToInt32(denominator - rest);
	}
	else
	{
		quotient = TruncateToInt32(-static_cast<double>(whole));
		remainder = 0;
	}
}

bool IsDenormal(float x)
{
	uint32 bits;
	std::memcpy(&bits, &x, sizeof(bits));
	return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

int PowerOfTwoAtLeast(int n)
{
	if (n <= 1)
		return 1;
	if (n > 0x40000000)
		return 0;
	return 1 << (32 - __builtin_clz(static_cast<unsigned int>(n - 1)));
}
