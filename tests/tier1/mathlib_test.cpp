#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "mathtest.h"
#include "tier1/mathlib.h"
#include "tier1/remapvalue.h"
#include "tier1/mathlib_impl.h"
#include "tier1/mathlib_sse.h"
#include "tier1/vector.h"

namespace
{
// The largest relative error of the processors' reciprocal and
// reciprocal-square-root estimates is 1.5 * 2^-12.
const float kEstimateError = 1.5f / 4096.0f;

const float kSqrtInputs[] = {1e-30f, 1e-6f, 0.01f, 0.25f, 1.0f, 2.0f, 3.0f, 10.0f, 12345.678f, 1e10f, 3e37f};

float RelativeError(float value, double exact)
{
	return static_cast<float>(std::fabs((value - exact) / exact));
}

bool SameBits(float a, float b)
{
	return std::memcmp(&a, &b, sizeof(float)) == 0;
}
}  // namespace

TEST_F(MathLibraryTest, ProcessorFeaturesAndPermissionsChooseTheRoutines)
{
	UseMathPath(MathPath::X87);
	const MathRoutineTable x87 = g_MathRoutines;

	// Which family each of the eight entries comes from: x = default, s = SSE,
	// 2 = SSE2.
	auto describe = [&]() {
		const MathRoutineTable &t = g_MathRoutines;
		std::string s;
		s += t.MathSqrt == x87.MathSqrt ? 'x' : t.MathSqrt == MathSqrt_SSE ? 's' : '?';
		s += t.MathRSqrt == x87.MathRSqrt ? 'x' : t.MathRSqrt == MathRSqrt_SSE ? 's' : '?';
		s += t.MathRSqrtFast == x87.MathRSqrtFast ? 'x' : t.MathRSqrtFast == MathRSqrtFast_SSE ? 's' : '?';
		s += t.VectorNormalize == x87.VectorNormalize ? 'x' : '?';
		s += t.VectorNormalizeFast == x87.VectorNormalizeFast ? 'x'
			 : t.VectorNormalizeFast == VectorNormalizeFast_SSE ? 's'
																 : '?';
		s += t.InverseSquaredLength == x87.InverseSquaredLength ? 'x'
			 : t.InverseSquaredLength == InverseSquaredLength_SSE ? 's'
																   : '?';
		s += t.MathSinCos == x87.MathSinCos		  ? 'x'
			 : t.MathSinCos == MathSinCos_SSE	  ? 's'
			 : t.MathSinCos == MathSinCos_SSE2 ? '2'
											   : '?';
		s += t.MathCos == x87.MathCos ? 'x' : t.MathCos == MathCos_SSE ? 's' : t.MathCos == MathCos_SSE2 ? '2' : '?';
		return s;
	};
	auto flags = []() {
		std::string s;
		s += MathLibrary3DNowEnabled() ? '3' : '-';
		s += MathLibraryMMXEnabled() ? 'M' : '-';
		s += MathLibrarySSEEnabled() ? 'S' : '-';
		s += MathLibrarySSE2Enabled() ? '2' : '-';
		return s;
	};

	const uint8 all = CPU_FEATURE_SSE | CPU_FEATURE_SSE2 | CPU_FEATURE_3DNOW | CPU_FEATURE_MMX;
	struct Case
	{
		uint8 features;
		bool allow3DNow, allowSSE, allowSSE2, allowMMX;
		const char *flags;
		const char *table;
	} cases[] = {
		{all, true, true, true, true, "-MS2", "sssxss22"},
		{all, false, false, false, false, "----", "xxxxxxxx"},
		{CPU_FEATURE_SSE, true, true, true, true, "--S-", "sssxssss"},
		{CPU_FEATURE_SSE2, true, true, true, true, "---2", "xxxxxx22"},
		{all, true, false, true, true, "-M-2", "xxxxxx22"},
		{all, true, true, false, false, "--S-", "sssxssss"},
		// 3DNow! is never installed, even where the processor reports it.
		{CPU_FEATURE_3DNOW | CPU_FEATURE_MMX, true, true, true, true, "-M--", "xxxxxxxx"},
		{0, true, true, true, true, "----", "xxxxxxxx"},
	};
	for (const Case &c : cases)
	{
		InitMathWithFeatures(c.features, c.allow3DNow, c.allowSSE, c.allowSSE2, c.allowMMX);
		EXPECT_EQ(flags(), c.flags) << int(c.features);
		EXPECT_EQ(describe(), c.table) << int(c.features);
	}

	// A second call repeats every step and may change the choice.
	InitMathWithFeatures(all);
	InitMathWithFeatures(0);
	EXPECT_EQ(flags(), "----");
	EXPECT_EQ(describe(), "xxxxxxxx");
}

TEST_F(MathLibraryTest, SquareRootsOnEveryPath)
{
	for (MathPath path : kAllMathPaths)
	{
		UseMathPath(path);
		SCOPED_TRACE(MathPathName(path));
		bool exact = path == MathPath::X87;
		int estimated = 0;
		for (float x : kSqrtInputs)
		{
			// The square root is exact on every path.
			EXPECT_EQ(MathSqrt(x), std::sqrt(x)) << x;

			double exactRSqrt = 1.0 / std::sqrt(static_cast<double>(x));
			if (exact)
			{
				EXPECT_EQ(MathRSqrt(x), 1.0f / std::sqrt(x)) << x;
				EXPECT_EQ(MathRSqrtFast(x), 1.0f / std::sqrt(x)) << x;
			}
			else
			{
				// One Newton-Raphson step squares the estimate's error.
				EXPECT_LT(RelativeError(MathRSqrt(x), exactRSqrt), 2e-6f) << x;
				float fast = RelativeError(MathRSqrtFast(x), exactRSqrt);
				EXPECT_LE(fast, kEstimateError) << x;
				if (MathRSqrtFast(x) != 1.0f / std::sqrt(x))
					++estimated;
			}
		}
		// The fast form is the raw estimate, not the exact value.
		if (!exact)
		{
			EXPECT_GT(estimated, 0);
		}
	}
}

TEST_F(MathLibraryTest, NormalisationsOnEveryPath)
{
	const Vector inputs[] = {{3, 4, 0}, {1, 1, 1}, {-2, 0.5f, 7}, {1e-3f, -2e-3f, 5e-4f}, {1e6f, 1e6f, -1e6f}};
	for (MathPath path : kAllMathPaths)
	{
		UseMathPath(path);
		SCOPED_TRACE(MathPathName(path));
		for (const Vector &in : inputs)
		{
			double exactLength = std::sqrt(double(in.x) * in.x + double(in.y) * in.y + double(in.z) * in.z);

			// VectorNormalize is the exact form on every path.
			Vector v = in;
			float length = VectorNormalize(v);
			EXPECT_EQ(length, std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z));
			float scale = 1.0f / (length + FLT_EPSILON);
			EXPECT_EQ(v, Vector(in.x * scale, in.y * scale, in.z * scale));

			// The fast forms guard with the epsilon differently: the default one
			// adds it to the length, the SSE one to the squared length, which
			// shows on short vectors.
			Vector fast = in;
			VectorNormalizeFast(fast);
			double divisor = path == MathPath::X87 ? exactLength + FLT_EPSILON
												   : std::sqrt(exactLength * exactLength + FLT_EPSILON);
			Vector expected(float(in.x / divisor), float(in.y / divisor), float(in.z / divisor));
			EXPECT_TRUE(VectorsNear(fast, expected, 2e-6f));
		}

		// A zero vector stays zero under both normalisations.
		Vector zero(0, 0, 0);
		EXPECT_EQ(VectorNormalize(zero), 0.0f);
		EXPECT_EQ(zero, Vector(0, 0, 0));
		VectorNormalizeFast(zero);
		EXPECT_EQ(zero, Vector(0, 0, 0));
	}
}

TEST_F(MathLibraryTest, InverseSquaredLengthOnEveryPath)
{
	for (MathPath path : kAllMathPaths)
	{
		UseMathPath(path);
		SCOPED_TRACE(MathPathName(path));
		if (path == MathPath::X87)
		{
			EXPECT_EQ(InverseSquaredLength(Vector(0.5f, 0.5f, 0.1f)), 1.0f);
			EXPECT_EQ(InverseSquaredLength(Vector(0, 0, 0)), 1.0f);
			EXPECT_EQ(InverseSquaredLength(Vector(1, 2, 2)), 1.0f / 9.0f);
		}
		else
		{
			// The reciprocal estimate of max(r^2, 1).
			EXPECT_LE(RelativeError(InverseSquaredLength(Vector(0.5f, 0.5f, 0.1f)), 1.0), kEstimateError);
			EXPECT_LE(RelativeError(InverseSquaredLength(Vector(0, 0, 0)), 1.0), kEstimateError);
			EXPECT_LE(RelativeError(InverseSquaredLength(Vector(1, 2, 2)), 1.0 / 9.0), kEstimateError);
			EXPECT_LE(RelativeError(InverseSquaredLength(Vector(300, -400, 1200)), 1.0 / 1690000.0), kEstimateError);
		}
	}
}

TEST_F(MathLibraryTest, SineAndCosineOnEveryPath)
{
	const double pi = 3.14159265358979323846;
	for (MathPath path : kAllMathPaths)
	{
		UseMathPath(path);
		SCOPED_TRACE(MathPathName(path));
		// Exact on the default path; the polynomial's error is about 1.6e-4.
		float tolerance = path == MathPath::X87 ? 1e-7f : 1.7e-4f;
		float worst = 0.0f;
		for (int i = -20000; i <= 20000; ++i)
		{
			float x = i * 0.0025f;
			float s, c;
			MathSinCos(x, s, c);
			worst = std::fmax(worst, std::fabs(s - float(std::sin(double(x)))));
			worst = std::fmax(worst, std::fabs(c - float(std::cos(double(x)))));
			worst = std::fmax(worst, std::fabs(MathCos(x) - float(std::cos(double(x)))));
		}
		EXPECT_LE(worst, tolerance);
		if (path != MathPath::X87)
		{
			EXPECT_GT(worst, 1e-5f);  // really the polynomial
		}

		float s, c;
		MathSinCos(0.0f, s, c);
		EXPECT_EQ(s, 0.0f);
		if (path == MathPath::X87)
		{
			EXPECT_EQ(c, 1.0f);
			EXPECT_EQ(MathCos(float(pi)), -1.0f);
		}
		else
		{
			// P(1) = 0.99984...: the polynomial's value at the end of its range.
			EXPECT_NEAR(c, 0.99984f, 1e-5f);
			EXPECT_NEAR(MathCos(float(pi)), -0.99984f, 1e-5f);
		}
		// Signs in every quadrant, for both signs of the argument.
		const float quarter = float(pi / 2);
		const float probes[] = {0.3f, quarter + 0.3f, 2 * quarter + 0.3f, 3 * quarter + 0.3f, 4 * quarter + 0.3f};
		for (float probe : probes)
		{
			for (float x : {probe, -probe})
			{
				MathSinCos(x, s, c);
				EXPECT_EQ(std::signbit(s), std::sin(double(x)) < 0) << x;
				EXPECT_EQ(std::signbit(c), std::cos(double(x)) < 0) << x;
				EXPECT_EQ(std::signbit(MathCos(x)), std::cos(double(x)) < 0) << x;
			}
		}
	}
}

TEST_F(MathLibraryTest, PackedIntegerFormsMatchTheSSEFormsBitForBit)
{
	for (int i = -300000; i <= 300000; ++i)
	{
		float x = i * 0.000731f;
		float s1, c1, s2, c2;
		MathSinCos_SSE(x, s1, c1);
		MathSinCos_SSE2(x, s2, c2);
		ASSERT_TRUE(SameBits(s1, s2)) << x;
		ASSERT_TRUE(SameBits(c1, c2)) << x;
		ASSERT_TRUE(SameBits(MathCos_SSE(x), MathCos_SSE2(x))) << x;
	}
	// Far outside the useful range the results are meaningless but still agree.
	for (float x : {1e9f, -1e9f, 3e9f, -3e9f, 1e30f})
	{
		float s1, c1, s2, c2;
		MathSinCos_SSE(x, s1, c1);
		MathSinCos_SSE2(x, s2, c2);
		EXPECT_TRUE(SameBits(s1, s2) && SameBits(c1, c2)) << x;
		EXPECT_TRUE(SameBits(MathCos_SSE(x), MathCos_SSE2(x))) << x;
	}
}

TEST_F(MathLibraryTest, SineTableHoldsAFullTurn)
{
	UseMathPath(MathPath::X87);
	EXPECT_EQ(SineTable[0], 0.0f);
	EXPECT_EQ(SineTable[64], 1.0f);
	EXPECT_EQ(SineTable[192], -1.0f);
	EXPECT_NEAR(SineTable[128], 0.0f, 1e-7f);
	EXPECT_FLOAT_EQ(SineTable[32], float(std::sqrt(0.5)));
	EXPECT_FLOAT_EQ(SineTable[255], float(std::sin(2 * 3.14159265358979323846 * 255 / 256)));
}

TEST(MathScalar, RoundingToIntegers)
{
	struct Case
	{
		float x;
		int floor, round;
	} cases[] = {
		{0.0f, 0, 0},	 {0.5f, 0, 0},	  {1.5f, 1, 2},	  {2.5f, 2, 2},		{2.6f, 2, 3},
		{-0.5f, -1, 0},	 {-1.5f, -2, -2}, {-2.5f, -3, -2}, {-2.4f, -3, -2}, {7.0f, 7, 7},
		{-7.0f, -7, -7}, {1e10f, INT_MIN, INT_MIN},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(FloorToInt(c.x), c.floor) << c.x;
		EXPECT_EQ(RoundToInt(c.x), c.round) << c.x;
	}
	EXPECT_EQ(TruncateToInt32(-3.9), -3);
	EXPECT_EQ(TruncateToInt32(2147483647.0), INT_MAX);
	EXPECT_EQ(TruncateToInt32(2147483648.0), INT_MIN);
	EXPECT_EQ(TruncateToInt32(std::nan("")), INT_MIN);
}

TEST(MathScalar, IntegerHelpers)
{
	struct Log2Case
	{
		unsigned int n;
		int expected;
	} logs[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9}, {1024, 10}, {0xFFFFFFFFu, 31}};
	for (const auto &c : logs)
		EXPECT_EQ(FloorLog2(c.n), c.expected) << c.n;

	struct GcdCase
	{
		int a, b, expected;
	} gcds[] = {{12, 18, 6}, {18, 12, 6}, {7, 0, 7}, {0, 7, 7}, {17, 5, 1}, {1024, 768, 256}, {INT_MIN, -1, -1}};
	for (const auto &c : gcds)
		EXPECT_EQ(GreatestCommonDivisor(c.a, c.b), c.expected) << c.a << " " << c.b;

	struct PowerCase
	{
		int n, expected;
	} powers[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {0x40000000, 0x40000000},
				  {0x40000001, 0}, {INT_MAX, 0}};
	for (const auto &c : powers)
		EXPECT_EQ(PowerOfTwoAtLeast(c.n), c.expected) << c.n;
}

TEST(MathScalar, FloorDivModRoundsTowardsMinusInfinity)
{
	struct Case
	{
		double n, d;
		int q, r;
	} cases[] = {{7, 2, 3, 1}, {-7, 2, -4, 1}, {-6, 2, -3, 0}, {0, 5, 0, 0}, {7.5, 2, 3, 1}, {-1, 360, -1, 359}};
	for (const Case &c : cases)
	{
		int q = 99, r = 99;
		FloorDivMod(c.n, c.d, q, r);
		EXPECT_EQ(q, c.q) << c.n << " / " << c.d;
		EXPECT_EQ(r, c.r) << c.n << " / " << c.d;
	}
}

TEST(MathScalar, DenormalsAndRemap)
{
	uint32 smallestBits = 1;
	float smallest;
	std::memcpy(&smallest, &smallestBits, sizeof(smallest));
	EXPECT_TRUE(IsDenormal(smallest));
	EXPECT_TRUE(IsDenormal(-1e-40f));
	EXPECT_FALSE(IsDenormal(0.0f));
	EXPECT_FALSE(IsDenormal(-0.0f));
	EXPECT_FALSE(IsDenormal(FLT_MIN));
	EXPECT_FALSE(IsDenormal(1.0f));

	EXPECT_EQ(LinearRemap(10, 20, 0, 1, 0.5f), 15.0f);
	EXPECT_EQ(LinearRemap(10, 20, 0, 1, 2.0f), 30.0f);  // not clamped
	EXPECT_EQ(LinearRemap(0, 100, 4, 2, 3.0f), 50.0f);
}

TEST(MathLib, RemapValueClampedClampsAndSurvivesAnEmptyRange)
{
	struct Case { float value, a, b, c, d, expected; } cases[] = {
		{ 5, 0, 10, 0, 100, 50 },
		{ -5, 0, 10, 0, 100, 0 },     // below the range: c
		{ 15, 0, 10, 0, 100, 100 },   // above: d
		{ 150, 200, 150, 0, 1, 1 },   // reversed range (a falloff): nearer is stronger
		{ 200, 200, 150, 0, 1, 0 },
		{ 175, 200, 150, 0, 1, 0.5f },
		{ 70, 60, 80, 1, 0, 0.5f },   // falling output
		{ 3, 0, 0, 0, 1, 1 },         // radius 0: full strength, no division
		{ 0, 0, 0, 0, 1, 1 },
	};
	for (const Case &k : cases)
		EXPECT_FLOAT_EQ(RemapValueClamped(k.value, k.a, k.b, k.c, k.d), k.expected) << k.value << " in " << k.a << ".." << k.b;
	EXPECT_EQ(RemapValueClamped(std::nanf(""), 0, 10, 2, 4), 2.0f);
}

TEST(MathLib, SimpleSplineRemapEasesBetweenItsEnds)
{
	EXPECT_FLOAT_EQ(SimpleSplineRemap(0.0f, 0.0f, 0.4f, 90.0f, 20.0f), 90.0f);
	EXPECT_FLOAT_EQ(SimpleSplineRemap(0.2f, 0.0f, 0.4f, 90.0f, 20.0f), 55.0f);
	EXPECT_FLOAT_EQ(SimpleSplineRemap(0.4f, 0.0f, 0.4f, 90.0f, 20.0f), 20.0f);
	EXPECT_FLOAT_EQ(SimpleSplineRemap(0.25f, 0.0f, 1.0f, 0.0f, 1.0f), 0.15625f);
}

TEST(ExactSine, FourLanesGiveTheLibraryArcCosineAndSineRoundedToFloat)
{
	// Sweeps of every 97th float through (-1, 1) for the arc cosine and
	// through (0, 0.8] for the sine (past the lanes' polynomial range), four
	// neighbouring values a call, then values the lanes hand to the library.
	auto sweep = [](float from, float to, bool sine) {
		uint32_t low, high;
		std::memcpy(&low, &from, sizeof(low));
		std::memcpy(&high, &to, sizeof(high));
		int wrong = 0;
		for (uint32_t bits = low; bits <= high; bits += 97 * 4)
		{
			float x[4], got[4];
			for (uint32_t i = 0; i < 4; i++)
			{
				const uint32_t lane = bits + 97 * i;
				std::memcpy(&x[i], &lane, sizeof(float));
			}
			const __m128 lanes = _mm_loadu_ps(x);
			_mm_storeu_ps(got, sine ? ExactSine4(lanes) : ExactAcos4(lanes));
			for (int i = 0; i < 4; i++)
			{
				const double d = static_cast<double>(x[i]);
				const float expected = static_cast<float>(sine ? std::sin(d) : std::acos(d));
				wrong += std::memcmp(&expected, &got[i], sizeof(float)) == 0 ? 0 : 1;
			}
		}
		return wrong;
	};
	EXPECT_EQ(sweep(0.0f, 1.0f, false), 0);
	EXPECT_EQ(sweep(-0.0f, -1.0f, false), 0);  // the sign bit set: bits rise with the magnitude
	EXPECT_EQ(sweep(0.0f, 0.8f, true), 0);

	const float edges[] = {-1.0f, 1.0f, 0.5f, -0.5f, std::nextafter(0.5f, 1.0f), std::nextafter(-0.5f, -1.0f),
		std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f), 0.0f, -0.0f, 1.5f, -7.0f, 1e-40f, 0.78539816f,
		0.78539819f, 3.1415927f, std::numeric_limits<float>::infinity(), std::nanf("")};
	for (size_t i = 0; i + 4 <= std::size(edges); i++)
	{
		float acos4[4], sine4[4];
		_mm_storeu_ps(acos4, ExactAcos4(_mm_loadu_ps(edges + i)));
		_mm_storeu_ps(sine4, ExactSine4(_mm_loadu_ps(edges + i)));
		for (int k = 0; k < 4; k++)
		{
			const double d = static_cast<double>(edges[i + k]);
			const float acosExpected = static_cast<float>(std::acos(d));
			const float sineExpected = static_cast<float>(std::sin(d));
			if (std::isnan(d))
			{
				EXPECT_TRUE(std::isnan(acos4[k]) && std::isnan(sine4[k]));
				continue;
			}
			EXPECT_EQ(std::memcmp(&acosExpected, &acos4[k], sizeof(float)), 0) << edges[i + k];
			EXPECT_EQ(std::memcmp(&sineExpected, &sine4[k], sizeof(float)), 0) << edges[i + k];
		}
	}
}

TEST(ExactSine, EveryAnswerIsTheLibrarySineRoundedToFloat)
{
	// A sweep through the polynomial's range (every 257th float from 0 up,
	// which also crosses the branch points at pi/4 and 3pi/4 and float(pi)),
	// then the branch points' neighbours and values that go to the library.
	auto same = [](float x) {
		const float expected = static_cast<float>(std::sin(static_cast<double>(x)));
		const float got = ExactSine(x);
		return std::memcmp(&expected, &got, sizeof(float)) == 0;
	};
	uint32_t top;
	const float end = 3.3f;
	std::memcpy(&top, &end, sizeof(top));
	int wrong = 0;
	for (uint32_t bits = 0; bits <= top; bits += 257)
	{
		float x;
		std::memcpy(&x, &bits, sizeof(x));
		wrong += same(x) ? 0 : 1;
	}
	EXPECT_EQ(wrong, 0);
	for (float x : {0.78539816f, 2.3561945f, 3.14159274f, 3.2f, 1e-40f, 1.5707964f})
	{
		for (float near : {std::nextafter(x, 0.0f), x, std::nextafter(x, 4.0f)})
			EXPECT_TRUE(same(near)) << near;
	}
	for (float x : {-0.0f, -1e-30f, -1.0f, -3.0f, 3.3f, 7.5f, 1e6f, std::numeric_limits<float>::infinity()})
		EXPECT_TRUE(same(x)) << x;
	EXPECT_TRUE(std::isnan(ExactSine(std::nanf(""))));
}

TEST(ExactSine, SineAndCosineTogetherAreTheLibrarysBitForBitZerosIncluded)
{
	// Zero of either sign is answered without the library: the sine must
	// keep the sign, the cosine be exactly 1.
	for (float x : {0.0f, -0.0f, 1e-40f, -1e-40f, 0.5f, -2.0f, 3.14159274f, 100.0f})
	{
		float sine = 7.0f, cosine = 7.0f;
		ExactSinCos(x, sine, cosine);
		const float wantSine = static_cast<float>(std::sin(static_cast<double>(x)));
		const float wantCosine = static_cast<float>(std::cos(static_cast<double>(x)));
		EXPECT_EQ(std::memcmp(&sine, &wantSine, sizeof(float)), 0) << x;
		EXPECT_EQ(std::memcmp(&cosine, &wantCosine, sizeof(float)), 0) << x;
	}
	float sine = 0.0f, cosine = 0.0f;
	ExactSinCos(std::nanf(""), sine, cosine);
	EXPECT_TRUE(std::isnan(sine) && std::isnan(cosine));
}

TEST(ExactAtan2, EveryAnswerIsTheLibraryArcTangentRoundedToFloat)
{
	auto same = [](float y, float x) {
		const float expected = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
		const float got = ExactAtan2(y, x);
		return std::memcmp(&expected, &got, sizeof(float)) == 0 || (std::isnan(expected) && std::isnan(got));
	};
	// Rotation-matrix entries (components of unit vectors, every quadrant)
	// and pairs of any magnitudes and signs, from a fixed generator.
	uint64_t state = 0x9E3779B97F4A7C15ull;
	auto next = [&state] {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	int wrong = 0;
	for (int i = 0; i < 1000000; i++)
	{
		const double angle = static_cast<double>(next() >> 11) * 0x1p-53 * 6.283185307179586 - 3.141592653589793;
		const float y = static_cast<float>(std::sin(angle));
		const float x = static_cast<float>(std::cos(angle));
		wrong += same(y, x) ? 0 : 1;
		const uint64_t bits = next();
		const float py = std::ldexp(static_cast<float>(bits & 0xFFFFFF) + 1.0f, static_cast<int>((bits >> 24) % 120) - 84);
		const float px = std::ldexp(static_cast<float>((bits >> 32) & 0xFFFFFF) + 1.0f, static_cast<int>((bits >> 56) % 120) - 84);
		wrong += same((bits & 0x1) ? -py : py, (bits & 0x2) ? -px : px) ? 0 : 1;
	}
	EXPECT_EQ(wrong, 0);
	// The table's eighths and the points halfway between them (where the
	// nearest eighth changes), their neighbours, equal magnitudes, and the
	// values that go to the library.
	for (int k = 0; k <= 16; k++)
	{
		const float ratio = static_cast<float>(k) / 16.0f;
		for (float r : {std::nextafter(ratio, 0.0f), ratio, std::nextafter(ratio, 2.0f)})
		{
			for (float sy : {1.0f, -1.0f})
				for (float sx : {1.0f, -1.0f})
				{
					EXPECT_TRUE(same(sy * r, sx * 1.0f)) << r;
					EXPECT_TRUE(same(sx * 1.0f, sy * r)) << r;
				}
		}
	}
	const float infinity = std::numeric_limits<float>::infinity();
	const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-45f, -1e-40f, 3e38f, -3e38f, infinity, -infinity,
		std::nanf("")};
	for (float y : specials)
		for (float x : specials)
			EXPECT_TRUE(same(y, x)) << y << " " << x;
}

namespace
{
// ExactAcosSines8 over arrays of eight, for a caller not compiled for AVX:
// the angle, its sine and its half's sine, then the angle and sine without
// the half.
ZYR_TARGET_AVX void AcosSinesEightLanes(const float *x, float (*got)[8])
{
	__m256 angle, sine, halfSine, angleAlone, sineAlone, unused;
	ExactAcosSines8(_mm256_loadu_ps(x), true, angle, sine, halfSine);
	ExactAcosSines8(_mm256_loadu_ps(x), false, angleAlone, sineAlone, unused);
	_mm256_storeu_ps(got[0], angle);
	_mm256_storeu_ps(got[1], sine);
	_mm256_storeu_ps(got[2], halfSine);
	_mm256_storeu_ps(got[3], angleAlone);
	_mm256_storeu_ps(got[4], sineAlone);
}

bool HaveAvx()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx") != 0;
}
} // namespace

TEST(ExactSine, ArcCosineWithItsSinesGivesTheLibraryValues)
{
	// Every 5th float of (1/2, 1) (where the sines come from the arc cosine's
	// reduction), every 97th of the rest of [-1, 1], then values outside it:
	// the angle as the library's arc cosine, its sine and its half's sine as
	// the library's sine of those floats. Without the half the others are the
	// same. Eight values a step: two calls of the four-lane form and, where
	// the processor has AVX, one of the eight-lane form.
	const bool avx = HaveAvx();
	int wrong = 0;
	auto check = [&wrong, avx](const float *x) {
		float got[5][8];
		for (int half = 0; half < 2; half++)
		{
			__m128 sine, halfSine, sineAlone, unused;
			const __m128 angle = ExactAcosSines4(_mm_loadu_ps(x + 4 * half), true, sine, halfSine);
			const __m128 angleAlone = ExactAcosSines4(_mm_loadu_ps(x + 4 * half), false, sineAlone, unused);
			_mm_storeu_ps(got[0] + 4 * half, angle);
			_mm_storeu_ps(got[1] + 4 * half, sine);
			_mm_storeu_ps(got[2] + 4 * half, halfSine);
			_mm_storeu_ps(got[3] + 4 * half, angleAlone);
			_mm_storeu_ps(got[4] + 4 * half, sineAlone);
		}
		float gotAvx[5][8];
		if (avx)
			AcosSinesEightLanes(x, gotAvx);
		for (int i = 0; i < 8; i++)
		{
			const float a = static_cast<float>(std::acos(static_cast<double>(x[i])));
			const float sine = static_cast<float>(std::sin(static_cast<double>(a)));
			const float expected[5] = {a, sine, static_cast<float>(std::sin(static_cast<double>(a * 0.5f))), a, sine};
			for (int k = 0; k < 5; k++)
			{
				for (const float(*lanes)[8] : {got, avx ? gotAvx : got})
				{
					const bool bothNan = std::isnan(expected[k]) && std::isnan(lanes[k][i]);
					wrong += bothNan || std::memcmp(&expected[k], &lanes[k][i], sizeof(float)) == 0 ? 0 : 1;
				}
			}
		}
	};
	auto sweep = [&check](float from, float to, uint32_t step) {
		uint32_t low, high;
		std::memcpy(&low, &from, sizeof(low));
		std::memcpy(&high, &to, sizeof(high));
		for (uint32_t bits = low; bits + 7 * step <= high; bits += 8 * step)
		{
			float x[8];
			for (uint32_t i = 0; i < 8; i++)
			{
				const uint32_t lane = bits + step * i;
				std::memcpy(&x[i], &lane, sizeof(float));
			}
			check(x);
		}
	};
	sweep(0.5f, 1.0f, 5);
	sweep(0.0f, 0.5f, 97);
	sweep(-0.0f, -1.0f, 97);
	const float edges[] = {0.5f, std::nextafter(0.5f, 1.0f), std::nextafter(1.0f, 0.0f), 1.0f, -1.0f,
		std::nextafter(-1.0f, 0.0f), 0.0f, -0.0f, 1.5f, -7.0f, std::numeric_limits<float>::infinity(), std::nanf(""),
		0.75f, -0.25f, 0.9999f};
	for (size_t i = 0; i + 8 <= std::size(edges); i++)
		check(edges + i);
	EXPECT_EQ(wrong, 0);
}
