// The SSE and SSE2 forms of the math routines.
#include "tier1/mathlib_sse.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include "tier1/vector.h"

// One Newton-Raphson step on a reciprocal-square-root estimate e of 1/sqrt(x):
// 0.5 * e * (3 - x * e * e).
static inline __m128 RefineRSqrt(__m128 x, __m128 e)
{
	__m128 xee = _mm_mul_ss(_mm_mul_ss(x, e), e);
	return _mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), e), _mm_sub_ss(_mm_set_ss(3.0f), xee));
}

float MathSqrt_SSE(float x)
{
	return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
}

float MathRSqrt_SSE(float x)
{
	__m128 vx = _mm_set_ss(x);
	return _mm_cvtss_f32(RefineRSqrt(vx, _mm_rsqrt_ss(vx)));
}

float MathRSqrtFast_SSE(float x)
{
	return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}

// The epsilon keeps a zero vector's estimate finite, so it stays zero.
void VectorNormalizeFast_SSE(Vector &v)
{
	float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z + MATH_FLT_EPSILON;
	__m128 r2 = _mm_set_ss(lengthSquared);
	float scale = _mm_cvtss_f32(RefineRSqrt(r2, _mm_rsqrt_ss(r2)));
	v.x *= scale;
	v.y *= scale;
	v.z *= scale;
}

float InverseSquaredLength_SSE(const Vector &v)
{
	float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
	return _mm_cvtss_f32(_mm_rcp_ss(_mm_max_ss(_mm_set_ss(lengthSquared), _mm_set_ss(1.0f))));
}

// Polynomial sine and cosine.
//
// P(g) approximates sin(pi/2 * g) on [0, 1] (largest error about 1.6e-4):
// g * (1.5707964 + g^2 * (-0.6459641 + g^2 * (0.079692625 + g^2 * -0.004681754))),
// evaluated from the innermost term outwards. The argument is split into
// quarter turns: t = |x| * 2/pi, q its integer part (the quadrant count) and f
// the fraction, from which g and the sign follow. Arguments whose |x| * 2/pi
// does not fit a 32-bit integer give meaningless results.

static const float TWO_OVER_PI = 0.63661975f;
static const float HALF_PI = 1.5707964f;

static inline __m128 SinPolynomial(__m128 g)
{
	__m128 g2 = _mm_mul_ps(g, g);
	__m128 p = _mm_mul_ps(g2, _mm_set1_ps(-0.004681754f));
	p = _mm_mul_ps(g2, _mm_add_ps(_mm_set1_ps(0.079692625f), p));
	p = _mm_mul_ps(g2, _mm_add_ps(_mm_set1_ps(-0.6459641f), p));
	return _mm_mul_ps(g, _mm_add_ps(_mm_set1_ps(HALF_PI), p));
}

static inline float SinPolynomial(float g)
{
	return _mm_cvtss_f32(SinPolynomial(_mm_set_ss(g)));
}

static inline float AbsFloat(float x)
{
	return _mm_cvtss_f32(_mm_andnot_ps(_mm_set_ss(-0.0f), _mm_set_ss(x)));
}

// The quadrant count and the fraction of t, the fraction capped at 1.
static inline void SplitQuarterTurns(float t, int &q, float &f)
{
	q = _mm_cvttss_si32(_mm_set_ss(t));
	f = t - _mm_cvtss_f32(_mm_cvtsi32_ss(_mm_setzero_ps(), q));
	f = _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(f), _mm_set_ss(1.0f)));
}

void MathSinCos_SSE(float radians, float &sine, float &cosine)
{
	float t = AbsFloat(radians) * TWO_OVER_PI;
	int q;
	float f;
	SplitQuarterTurns(t, q, f);
	unsigned int quadrant = static_cast<unsigned int>(q);

	float s = SinPolynomial((quadrant & 1) ? 1.0f - f : f);
	if ((radians < 0.0f) != ((quadrant & 2) != 0))
		s = -s;
	float c = SinPolynomial((quadrant & 1) ? f : 1.0f - f);
	if (((quadrant + 1) & 2) != 0)
		c = -c;
	sine = s;
	cosine = c;
}

float MathCos_SSE(float radians)
{
	float t = (AbsFloat(radians) + HALF_PI) * TWO_OVER_PI;
	int q;
	float f;
	SplitQuarterTurns(t, q, f);
	unsigned int quadrant = static_cast<unsigned int>(q);

	float c = SinPolynomial((quadrant & 1) ? 1.0f - f : f);
	if ((quadrant & 2) != 0)
		c = -c;
	return c;
}

// The SSE2 forms work on lanes: lane 0 the sine, lane 1 the cosine. Adding 1
// to the cosine lane's quadrant count turns the cosine's rules (g = 1 - f on
// an even count, negated when (q + 1) & 2) into the sine's (g = f on an even
// count, negated when q & 2).
static inline __m128 QuarterTurnLanes(__m128 t, __m128i laneOffsets, __m128i extraSign)
{
	const __m128 one = _mm_set1_ps(1.0f);
	const __m128i oneBits = _mm_set1_epi32(1);
	const __m128i twoBits = _mm_set1_epi32(2);

	__m128i q = _mm_cvttps_epi32(t);
	__m128 f = _mm_min_ps(_mm_sub_ps(t, _mm_cvtepi32_ps(q)), one);
	q = _mm_add_epi32(q, laneOffsets);

	__m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(q, oneBits), oneBits));
	__m128 g = _mm_or_ps(_mm_and_ps(odd, _mm_sub_ps(one, f)), _mm_andnot_ps(odd, f));

	// Bit 1 of the count moved to the sign bit.
	__m128i sign = _mm_slli_epi32(_mm_and_si128(q, twoBits), 30);
	sign = _mm_xor_si128(sign, extraSign);
	return _mm_xor_ps(SinPolynomial(g), _mm_castsi128_ps(sign));
}

void MathSinCos_SSE2(float radians, float &sine, float &cosine)
{
	__m128 t = _mm_mul_ps(_mm_set1_ps(AbsFloat(radians)), _mm_set1_ps(TWO_OVER_PI));
	__m128i negativeSine = _mm_set_epi32(0, 0, 0, radians < 0.0f ? static_cast<int>(0x80000000u) : 0);
	__m128 result = QuarterTurnLanes(t, _mm_set_epi32(0, 0, 1, 0), negativeSine);
	sine = _mm_cvtss_f32(result);
	cosine = _mm_cvtss_f32(_mm_shuffle_ps(result, result, _MM_SHUFFLE(1, 1, 1, 1)));
}

float MathCos_SSE2(float radians)
{
	__m128 t = _mm_mul_ps(_mm_add_ps(_mm_set1_ps(AbsFloat(radians)), _mm_set1_ps(HALF_PI)), _mm_set1_ps(TWO_OVER_PI));
	return _mm_cvtss_f32(QuarterTurnLanes(t, _mm_setzero_si128(), _mm_setzero_si128()));
}
