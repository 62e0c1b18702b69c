// Helpers shared by the math library's sources; not for other code.
#pragma once

#include <immintrin.h>

#include <cmath>

#include "tier0/platform.h"

// Float-to-int conversion as the processor's truncating instruction does it:
// any value outside the 32-bit range (and NaN) gives INT32_MIN, where a plain
// cast would be undefined.
int32 TruncateToInt32(double x);

// The exact sine and cosine (as opposed to the fast dispatch-table forms),
// each rounded once to float. One sincos call gives the very same values as
// separate sin and cos calls in half the time (GCC already fuses the pair;
// Clang does not).
inline void ExactSinCos(float radians, float &sine, float &cosine)
{
	// A zero angle (the roll of nearly every view, the pitch of a level
	// one) needs no call: its sine is the zero itself, sign kept, its
	// cosine 1, as the library gives.
	if (radians == 0.0f)
	{
		sine = radians;
		cosine = 1.0f;
		return;
	}
	double s, c;
	::sincos(static_cast<double>(radians), &s, &c);
	sine = static_cast<float>(s);
	cosine = static_cast<float>(c);
}

// static_cast<float>(std::sin(static_cast<double>(x))), bit for bit, in a
// fraction of the time for x in (0, 3.2] (slerp angles): a polynomial gives
// the sine to far better than float precision, and when the float it
// rounds to could differ from the library's (the double sits within the
// two functions' joint error of a float rounding boundary) the library
// answers instead. Other x go to the library.
inline float ExactSine(float x)
{
	if (!(x > 0.0f && x <= 3.2f))
		return static_cast<float>(std::sin(static_cast<double>(x)));
	// pi / 2 and pi, each as a double and the remainder; the subtraction of
	// x from the first part is exact over the range it is used on
	// (x within a factor 2 of it).
	constexpr double kHalfPiHigh = 1.5707963267948965580e+00;
	constexpr double kHalfPiLow = 6.1232339957367658e-17;
	constexpr double kPiHigh = 3.1415926535897931160e+00;
	constexpr double kPiLow = 1.2246467991473531772e-16;
	const double d = static_cast<double>(x);
	double y;
	auto sine = [](double r) {
		const double r2 = r * r;
		return r + r * r2 *
			(-1.0 / 6.0 +
				r2 * (1.0 / 120.0 +
					r2 * (-1.0 / 5040.0 +
						r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0))))));
	};
	if (d <= 0.78539816339744828)
		y = sine(d);
	else if (d <= 2.3561944901923448)
	{
		// sin x = cos(pi / 2 - x).
		const double r = (kHalfPiHigh - d) + kHalfPiLow;
		const double r2 = r * r;
		y = 1.0 +
			r2 * (-1.0 / 2.0 +
				r2 * (1.0 / 24.0 +
					r2 * (-1.0 / 720.0 +
						r2 * (1.0 / 40320.0 +
							r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
	}
	else
		y = sine((kPiHigh - d) + kPiLow);  // sin x = sin(pi - x)
	// Both the polynomial's and the library's errors lie well inside 2^-40
	// of the sine.
	const double margin = std::fabs(y) * 0x1p-40;
	const float answer = static_cast<float>(y);
	if (static_cast<float>(y - margin) != answer || static_cast<float>(y + margin) != answer)
		return static_cast<float>(std::sin(d));
	return answer;
}

// Two lanes of double arithmetic at once, for the four-lane forms below;
// every lane's answer is checked as in the one-lane forms, so the lanes
// need not compute the very doubles those do.
namespace exactmath
{
inline __m128d Select(__m128d mask, __m128d yes, __m128d no)
{
	return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

inline __m128 Select(__m128 mask, __m128 yes, __m128 no)
{
	return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// float(y) of both lanes (in the low half), with a two-bit mask of the
// lanes whose rounding is certain: float(y +- |y| 2^-40) rounds alike.
inline __m128 RoundChecked(__m128d y, int &certain)
{
	const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), y);
	const __m128d margin = _mm_mul_pd(magnitude, _mm_set1_pd(0x1p-40));
	const __m128 answer = _mm_cvtpd_ps(y);
	const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(y, margin));
	const __m128 high = _mm_cvtpd_ps(_mm_add_pd(y, margin));
	certain = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(low, answer), _mm_cmpeq_ps(high, answer))) & 3;
	return answer;
}

// Four lanes of x through `pair` (two lanes of double arithmetic) where
// `inRange` holds; lanes out of range or too near a rounding boundary take
// `single` instead. The answers stay in registers: written lane by lane and
// read back whole, they would stall the store forwarding.
template <class Pair, class InRange, class Single>
inline __m128 FourLanes(__m128 x, Pair pair, InRange inRange, Single single)
{
	const __m128d low = _mm_cvtps_pd(x);
	const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(x, x));
	int certainLow, certainHigh;
	const __m128 answer =
		_mm_movelh_ps(RoundChecked(pair(low), certainLow), RoundChecked(pair(high), certainHigh));
	const int usable = (certainLow & _mm_movemask_pd(inRange(low))) |
					   ((certainHigh & _mm_movemask_pd(inRange(high))) << 2);
	if (usable == 0xF)
		return answer;
	alignas(16) float values[4];
	alignas(16) float answers[4];
	_mm_store_ps(values, x);
	_mm_store_ps(answers, answer);
	for (int i = 0; i < 4; i++)
	{
		if (!(usable & (1 << i)))
			answers[i] = single(values[i]);
	}
	return _mm_load_ps(answers);
}

// Lane-wise steps written with the vector types' own operators, shared by
// the SSE2 forms (two double or four float lanes) and the AVX forms (four
// double or eight float lanes): the same operations in the same order, so
// every lane gets the same value whichever the width. The vectors go by
// reference: a function not compiled for AVX may not take or return an AVX
// vector by value; inlined, the steps take the caller's encoding.

// out = the lanes of `yes` where `mask` is all ones, else those of `no`.
template <class V, class M>
[[gnu::always_inline]] inline void SelectLanes(const M &mask, const V &yes, const V &no, V &out)
{
	using Bits = decltype(yes < no);
	out = (V)(((Bits)mask & (Bits)yes) | (~(Bits)mask & (Bits)no));
}

// The polynomial of the arc cosine's reduction in t = 8u - 1 (u the square
// of |x| or (1 - |x|) / 2), by powers of t (Estrin's scheme: a quarter of
// the dependent steps of Horner's).
template <class V>
[[gnu::always_inline]] inline void AcosPolynomial(const V &t, V &result)
{
	const V t2 = t * t;
	const V t4 = t2 * t2;
	const V t8 = t4 * t4;
	const V r0 = (0.17680460199399817 + 0.01097296760782797 * t) +
		(0.00091456485511077514 + 8.778021065104762e-05 * t) * t2;
	const V r1 = (9.1519731642808806e-06 + 1.0074762952624106e-06 * t) +
		(1.152470777770128e-07 + 1.3556341208007666e-08 * t) * t2;
	const V r2 = (1.6312202492330371e-09 + 2.0874342863458855e-10 * t) + 2.5957152620507834e-11 * t2;
	result = (r0 + r1 * t4) + r2 * t8;
}

// The arc cosine of x in (-1, 1) from |x| (a), (1 - |x|) / 2 (uLarge) and
// its square root: |x| <= 1/2 gives pi/2 -+ asin |x|, larger |x| 0 or pi -+
// 2 asin(sqrt(uLarge)), each arc sine v + v u p(u) for v its argument and u
// v squared (v comes back too).
template <class V>
[[gnu::always_inline]] inline void AcosFromReduction(
	const V &d, const V &a, const V &uLarge, const V &rootULarge, V &angle, V &v)
{
	const auto small = a <= 0.5;
	V u;
	SelectLanes(small, a * a, uLarge, u);
	SelectLanes(small, a, rootULarge, v);
	V p;
	AcosPolynomial(8.0 * u - 1.0, p);
	const V s = v + (v * u) * p;
	const auto nonNegative = d >= 0.0;
	constexpr double kHalfPi = 1.5707963267948965580e+00, kHalfPiLow = 6.1232339957367658e-17;
	constexpr double kPi = 3.1415926535897931160e+00, kPiLow = 1.2246467991473531772e-16;
	V ySmall, yLarge;
	SelectLanes(nonNegative, (kHalfPi - s) + kHalfPiLow, (kHalfPi + s) + kHalfPiLow, ySmall);
	const V twice = s + s;
	SelectLanes(nonNegative, twice, (kPi - twice) + kPiLow, yLarge);
	SelectLanes(small, ySmall, yLarge, angle);
}

// For x in (1/2, 1) the true angle A = 2 asin(v), so sin A = 2 v w and
// cos(A / 2) = w with w = sqrt(1 - u). The float angle is A + e, e the
// (exact) difference to the double angle: sin(A + e) = sin A + e cos A -
// e^2 sin A / 2 and sin((A + e) / 2) = v + e w / 2 - e^2 v / 8, to far inside
// the rounding check's margin (the higher terms are below 2^-70). halfSine
// is left alone without `withHalf`.
template <class V>
[[gnu::always_inline]] inline void SinesFromReduction(
	const V &d, const V &v, const V &w, const V &e, bool withHalf, V &sine, V &halfSine)
{
	const V e2 = e * e;
	const V vw = v * w;
	sine = ((vw + vw) + d * e) - vw * e2;
	if (withHalf)
		halfSine = (v + (w * e) * 0.5) - (v * e2) * 0.125;
}

// The arc cosine of two lanes of x in (-1, 1) as ExactAcos works it out,
// with what the reduction of |x| > 1/2 leaves: u = (1 - |x|) / 2 and
// v = sqrt(u), the sine of half the angle (for x > 1/2).
struct AcosParts
{
	__m128d angle, u, v;
};

inline AcosParts AcosPairParts(__m128d d)
{
	AcosParts parts;
	const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), d);
	parts.u = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), _mm_set1_pd(0.5));
	AcosFromReduction(d, a, parts.u, _mm_sqrt_pd(parts.u), parts.angle, parts.v);
	return parts;
}

inline __m128d AcosPair(__m128d d)
{
	return AcosPairParts(d).angle;
}

// The sine of two lanes of x in (0, pi / 4] as ExactSine works it out.
inline __m128d SinePair(__m128d r)
{
	const __m128d r2 = _mm_mul_pd(r, r);
	// By powers of r^2 (Estrin's scheme).
	auto pair = [r2](double c0, double c1) { return _mm_add_pd(_mm_set1_pd(c0), _mm_mul_pd(_mm_set1_pd(c1), r2)); };
	const __m128d r4 = _mm_mul_pd(r2, r2);
	const __m128d r8 = _mm_mul_pd(r4, r4);
	const __m128d low = _mm_add_pd(pair(-1.0 / 6.0, 1.0 / 120.0), _mm_mul_pd(pair(-1.0 / 5040.0, 1.0 / 362880.0), r4));
	const __m128d p = _mm_add_pd(low, _mm_mul_pd(pair(-1.0 / 39916800.0, 1.0 / 6227020800.0), r8));
	return _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r2), p));
}
} // namespace exactmath

// The arc cosine of each lane, rounded to float: bit for bit the library's.
inline __m128 ExactAcos4(__m128 x)
{
	return exactmath::FourLanes(
		x, exactmath::AcosPair,
		[](__m128d d) { return _mm_and_pd(_mm_cmpgt_pd(d, _mm_set1_pd(-1.0)), _mm_cmplt_pd(d, _mm_set1_pd(1.0))); },
		[](float v) { return static_cast<float>(std::acos(static_cast<double>(v))); });
}

// ExactSine of each lane.
inline __m128 ExactSine4(__m128 x)
{
	return exactmath::FourLanes(
		x, exactmath::SinePair,
		[](__m128d d) {
			return _mm_and_pd(_mm_cmpgt_pd(d, _mm_setzero_pd()), _mm_cmple_pd(d, _mm_set1_pd(0.78539816339744828)));
		},
		ExactSine);
}

namespace exactmath
{
// A four-bit lane mask as a vector mask.
inline __m128 LaneMask(int bits)
{
	const __m128i lanes = _mm_set_epi32(8, 4, 2, 1);
	return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), lanes), lanes));
}

// Two lanes of ExactAcosSines4's work: the angle rounded to float and the
// sines of that float angle and of its half (as doubles), with two-bit masks
// of the lanes each is good for.
inline void AcosSinesPair(__m128d d, bool withHalf, __m128 &angle, __m128d &sine, __m128d &halfSine, int &angleUsable,
	int &sinesUsable)
{
	const AcosParts parts = AcosPairParts(d);
	int certain;
	angle = RoundChecked(parts.angle, certain);
	angleUsable = certain & _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(d, _mm_set1_pd(-1.0)), _mm_cmplt_pd(d, _mm_set1_pd(1.0))));
	SinesFromReduction(d, parts.v, _mm_sqrt_pd(_mm_sub_pd(_mm_set1_pd(1.0), parts.u)),
		_mm_sub_pd(_mm_cvtps_pd(angle), parts.angle), withHalf, sine, halfSine);
	sinesUsable = angleUsable & _mm_movemask_pd(_mm_cmpgt_pd(d, _mm_set1_pd(0.5)));
}
} // namespace exactmath

// ExactAcos4 of each of `groups` vectors x, with ExactSine4 of that angle in
// `sine` and, when `withHalf`, ExactSine4 of half of it in `halfSine`: the
// sines of an arc cosine come from the arc cosine's own reduction, without
// sine polynomials, for lanes in (1/2, 1); other lanes take ExactSine4.
// The groups' arithmetic runs side by side, so that their long dependency
// chains overlap.
template <int groups>
inline void ExactAcosSines(const __m128 *x, bool withHalf, __m128 *angle, __m128 *sine, __m128 *halfSine)
{
	using namespace exactmath;
	__m128d sinePairs[2 * groups], halfPairs[2 * groups];
	int angleUsable[groups], sinesUsable[groups];
	// Unrolled, the groups' steps interleave.
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		__m128 angleLow, angleHigh;
		int angleLowUsable, angleHighUsable, sinesLow, sinesHigh;
		halfPairs[2 * g] = halfPairs[2 * g + 1] = _mm_setzero_pd();
		AcosSinesPair(_mm_cvtps_pd(x[g]), withHalf, angleLow, sinePairs[2 * g], halfPairs[2 * g], angleLowUsable,
			sinesLow);
		AcosSinesPair(_mm_cvtps_pd(_mm_movehl_ps(x[g], x[g])), withHalf, angleHigh, sinePairs[2 * g + 1],
			halfPairs[2 * g + 1], angleHighUsable, sinesHigh);
		angle[g] = _mm_movelh_ps(angleLow, angleHigh);
		angleUsable[g] = angleLowUsable | (angleHighUsable << 2);
		sinesUsable[g] = sinesLow | (sinesHigh << 2);
	}
	for (int g = 0; g < groups; g++)
	{
		if (angleUsable[g] == 0xF)
			continue;
		alignas(16) float values[4];
		alignas(16) float answers[4];
		_mm_store_ps(values, x[g]);
		_mm_store_ps(answers, angle[g]);
		for (int i = 0; i < 4; i++)
		{
			if (!(angleUsable[g] & (1 << i)))
				answers[i] = static_cast<float>(std::acos(static_cast<double>(values[i])));
		}
		angle[g] = _mm_load_ps(answers);
	}
	for (int g = 0; g < groups; g++)
	{
		int certainLow, certainHigh;
		sine[g] = _mm_movelh_ps(RoundChecked(sinePairs[2 * g], certainLow), RoundChecked(sinePairs[2 * g + 1], certainHigh));
		const int sineUsable = sinesUsable[g] & (certainLow | (certainHigh << 2));
		if (sineUsable != 0xF)
			sine[g] = Select(LaneMask(sineUsable), sine[g], ExactSine4(angle[g]));
		if (!withHalf)
			continue;
		halfSine[g] =
			_mm_movelh_ps(RoundChecked(halfPairs[2 * g], certainLow), RoundChecked(halfPairs[2 * g + 1], certainHigh));
		const int halfUsable = sinesUsable[g] & (certainLow | (certainHigh << 2));
		if (halfUsable != 0xF)
			halfSine[g] = Select(LaneMask(halfUsable), halfSine[g], ExactSine4(_mm_mul_ps(angle[g], _mm_set1_ps(0.5f))));
	}
}

// The same for one vector.
inline __m128 ExactAcosSines4(__m128 x, bool withHalf, __m128 &sine, __m128 &halfSine)
{
	__m128 angle;
	halfSine = _mm_setzero_ps();
	ExactAcosSines<1>(&x, withHalf, &angle, &sine, &halfSine);
	return angle;
}

// The AVX forms of the above, for code compiled for AVX through a function
// target attribute (callers check the processor at run time): four lanes of
// double arithmetic, or eight of float, per instruction. Each lane does the
// very operations of the two-lane forms in their order, and none is fused,
// so every lane gets the same double; the check of its rounding is cheaper
// and a little stricter (RoundingCertain), and every answer is still the
// library's.
#define ZYR_TARGET_AVX __attribute__((target("avx")))

namespace exactmath
{
// By bitwise operations rather than the blend instructions: GCC turns a
// blend by a mask into a sign test of the mask, which has no 256-bit integer
// form in AVX, and splits it into scalar steps.
ZYR_TARGET_AVX inline __m256d Select(__m256d mask, __m256d yes, __m256d no)
{
	return _mm256_or_pd(_mm256_and_pd(mask, yes), _mm256_andnot_pd(mask, no));
}

ZYR_TARGET_AVX inline __m256 Select(__m256 mask, __m256 yes, __m256 no)
{
	return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}

// A four-bit mask of the lanes where float(y) (`rounded`, as a double) is
// certain: y lies farther than |y| 2^-40 from every float rounding boundary.
// The boundaries next to float(y) lie half a float step, 2^(E-24) for
// 2^E <= |y| < 2^(E+1), from it (a step that halves below 2^E cannot bring
// one nearer: y is on float(y)'s upper side there), so |float(y) - y| (exact
// in double) below 2^E (2^-24 - 2^-39) > 2^(E-24) - |y| 2^-40 is enough.
// The test keeps a wider band than RoundChecked's (a subset of its certain
// lanes). Zero, subnormal, infinite and NaN lanes are never certain; no lane
// rounds to a subnormal float here (every angle and sine is above 1e-4).
ZYR_TARGET_AVX inline int RoundingCertain(__m256d y, __m256d rounded)
{
	const __m256d power = _mm256_and_pd(y, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
	const __m256d bound = _mm256_mul_pd(power, _mm256_set1_pd(0x1p-24 - 0x1p-39));
	const __m256d distance = _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(rounded, y));
	return _mm256_movemask_pd(_mm256_cmp_pd(distance, bound, _CMP_LT_OQ));
}

// float(y) of four lanes, with a four-bit mask of the lanes whose rounding
// is certain (RoundingCertain).
ZYR_TARGET_AVX inline __m128 RoundChecked(__m256d y, int &certain)
{
	const __m128 answer = _mm256_cvtpd_ps(y);
	certain = RoundingCertain(y, _mm256_cvtps_pd(answer));
	return answer;
}

struct AcosQuad
{
	__m256d angle, u, v;
};

// AcosPairParts of four lanes.
ZYR_TARGET_AVX inline AcosQuad AcosQuadParts(__m256d d)
{
	AcosQuad parts;
	const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), d);
	parts.u = _mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), a), _mm256_set1_pd(0.5));
	AcosFromReduction(d, a, parts.u, _mm256_sqrt_pd(parts.u), parts.angle, parts.v);
	return parts;
}

// AcosSinesPair of four lanes, with four-bit masks.
ZYR_TARGET_AVX inline void AcosSinesQuad(__m256d d, bool withHalf, __m128 &angle, __m256d &sine, __m256d &halfSine,
	int &angleUsable, int &sinesUsable)
{
	const AcosQuad parts = AcosQuadParts(d);
	angle = _mm256_cvtpd_ps(parts.angle);
	const __m256d rounded = _mm256_cvtps_pd(angle);
	const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(d, _mm256_set1_pd(-1.0), _CMP_GT_OS),
		_mm256_cmp_pd(d, _mm256_set1_pd(1.0), _CMP_LT_OS));
	angleUsable = RoundingCertain(parts.angle, rounded) & _mm256_movemask_pd(inside);
	halfSine = _mm256_setzero_pd();
	SinesFromReduction(d, parts.v, _mm256_sqrt_pd(_mm256_sub_pd(_mm256_set1_pd(1.0), parts.u)),
		_mm256_sub_pd(rounded, parts.angle), withHalf, sine, halfSine);
	sinesUsable = angleUsable & _mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_set1_pd(0.5), _CMP_GT_OS));
}

ZYR_TARGET_AVX inline __m256 Join(__m128 low, __m128 high)
{
	return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Lanes of `answer` whose bit in `usable` is clear take ExactSine4 of x.
ZYR_TARGET_AVX inline __m256 SineWhereUnusable(__m256 answer, int usable, __m256 x)
{
	if (usable == 0xFF)
		return answer;
	__m128 low = _mm256_castps256_ps128(answer);
	__m128 high = _mm256_extractf128_ps(answer, 1);
	if ((usable & 0xF) != 0xF)
		low = Select(LaneMask(usable & 0xF), low, ExactSine4(_mm256_castps256_ps128(x)));
	if ((usable >> 4) != 0xF)
		high = Select(LaneMask(usable >> 4), high, ExactSine4(_mm256_extractf128_ps(x, 1)));
	return Join(low, high);
}
} // namespace exactmath

// ExactAcosSines over `groups` vectors of eight lanes (each the SSE2 form's
// two groups): the angle, ExactSine4 of it and, when `withHalf`, of its half
// (zero otherwise). The groups' arithmetic runs side by side, so that their
// long dependency chains (two square roots each) overlap.
template <int groups>
[[gnu::always_inline]] ZYR_TARGET_AVX inline void ExactAcosSinesAvx(
	const __m256 *x, bool withHalf, __m256 *angle, __m256 *sine, __m256 *halfSine)
{
	using namespace exactmath;
	__m128 angles[2 * groups];
	__m256d sines[2 * groups], halves[2 * groups];
	int angleUsable[2 * groups], sinesUsable[2 * groups];
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		AcosSinesQuad(_mm256_cvtps_pd(_mm256_castps256_ps128(x[g])), withHalf, angles[2 * g], sines[2 * g],
			halves[2 * g], angleUsable[2 * g], sinesUsable[2 * g]);
		AcosSinesQuad(_mm256_cvtps_pd(_mm256_extractf128_ps(x[g], 1)), withHalf, angles[2 * g + 1], sines[2 * g + 1],
			halves[2 * g + 1], angleUsable[2 * g + 1], sinesUsable[2 * g + 1]);
	}
	for (int g = 0; g < groups; g++)
	{
		angle[g] = Join(angles[2 * g], angles[2 * g + 1]);
		const int angleOk = angleUsable[2 * g] | (angleUsable[2 * g + 1] << 4);
		if (angleOk != 0xFF)
		{
			alignas(32) float values[8];
			alignas(32) float answers[8];
			_mm256_store_ps(values, x[g]);
			_mm256_store_ps(answers, angle[g]);
			for (int i = 0; i < 8; i++)
			{
				if (!(angleOk & (1 << i)))
					answers[i] = static_cast<float>(std::acos(static_cast<double>(values[i])));
			}
			angle[g] = _mm256_load_ps(answers);
		}
		const int sinesOk = sinesUsable[2 * g] | (sinesUsable[2 * g + 1] << 4);
		int certainLow, certainHigh;
		const __m128 sineLow = RoundChecked(sines[2 * g], certainLow);
		const __m128 sineHigh = RoundChecked(sines[2 * g + 1], certainHigh);
		sine[g] = SineWhereUnusable(Join(sineLow, sineHigh), sinesOk & (certainLow | (certainHigh << 4)), angle[g]);
		halfSine[g] = _mm256_setzero_ps();
		if (!withHalf)
			continue;
		const __m128 halfLow = RoundChecked(halves[2 * g], certainLow);
		const __m128 halfHigh = RoundChecked(halves[2 * g + 1], certainHigh);
		halfSine[g] = SineWhereUnusable(Join(halfLow, halfHigh), sinesOk & (certainLow | (certainHigh << 4)),
			_mm256_mul_ps(angle[g], _mm256_set1_ps(0.5f)));
	}
}

// The same for one vector of eight lanes.
ZYR_TARGET_AVX inline void ExactAcosSines8(__m256 x, bool withHalf, __m256 &angle, __m256 &sine, __m256 &halfSine)
{
	ExactAcosSinesAvx<1>(&x, withHalf, &angle, &sine, &halfSine);
}

// static_cast<float>(std::atan2(double(y), double(x))), bit for bit, in a
// fraction of the time, as ExactSine does it: the ratio of the smaller to
// the larger magnitude is taken to the nearest eighth c, whose arc tangent a
// table holds, and atan(a) = atan(c) + atan((a - c) / (1 + a c)) with the
// series of the second term (|t| <= 1/16: six terms leave far less than
// 2^-40 of the answer); a double within that margin of a float rounding
// boundary, infinities and NaNs go to the library.
[[gnu::always_inline]] inline float ExactAtan2(float y, float x)
{
	const double dy = static_cast<double>(y);
	const double dx = static_cast<double>(x);
	const double ay = std::fabs(dy);
	const double ax = std::fabs(dx);
	constexpr double kInfinity = HUGE_VAL;
	if (!(ay > 0.0 && ax > 0.0 && ay < kInfinity && ax < kInfinity))
	{
		// Along an axis (rotation matrices have many zeros): 0 or pi by the
		// sign of x, or pi/2, each with the sign of y, as the library gives.
		constexpr float kPi = static_cast<float>(3.1415926535897931);
		constexpr float kHalfPi = static_cast<float>(1.5707963267948966);
		if (ay == 0.0 && ax < kInfinity)
			return std::copysign(std::signbit(dx) ? kPi : 0.0f, y);
		if (ax == 0.0 && ay < kInfinity)
			return std::copysign(kHalfPi, y);
		return static_cast<float>(std::atan2(dy, dx));
	}
	static constexpr double kEighths[9] = {0.0, 0.12435499454676144, 0.24497866312686414, 0.35877067027057225,
		0.46364760900080609, 0.55859931534356244, 0.64350110879328437, 0.71882999962162453, 0.78539816339744828};
	const bool steep = ay > ax;
	const double a = steep ? ax / ay : ay / ax;
	const int k = static_cast<int>(a * 8.0 + 0.5);
	const double c = k * 0.125;
	const double t = (a - c) / (1.0 + a * c);
	const double t2 = t * t;
	double r = kEighths[k] +
		(t + t * t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0 + t2 * (-1.0 / 11.0))))));
	if (steep)
		r = 1.5707963267948966 - r;
	if (dx < 0.0)
		r = 3.1415926535897931 - r;
	if (dy < 0.0)
		r = -r;
	const double margin = std::fabs(r) * 0x1p-40;
	const float answer = static_cast<float>(r);
	if (static_cast<float>(r - margin) != answer || static_cast<float>(r + margin) != answer)
		return static_cast<float>(std::atan2(dy, dx));
	return answer;
}

inline float ExactAtan2Degrees(float y, float x)
{
	return ExactAtan2(y, x) * 57.29578f;
}
