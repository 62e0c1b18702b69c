// Quaternions: blends and conversions.
#include "tier1/quaternion.h"
#include "tier1/quaternionruns.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tier1/mathlib_impl.h"
#include "tier1/splines.h"

static const double kHalfPiDouble = 1.57079632679489661923;

RadianAngles::RadianAngles(const QAngle &angles)
	: x(angles.z * MATH_DEG_TO_RAD), y(angles.x * MATH_DEG_TO_RAD), z(angles.y * MATH_DEG_TO_RAD)
{
}

QAngle RadianAngles::ToQAngle() const
{
	return QAngle(y * MATH_RAD_TO_DEG, z * MATH_RAD_TO_DEG, x * MATH_RAD_TO_DEG);
}

float QuaternionDot(const Quaternion &p, const Quaternion &q)
{
	return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
}

void QuaternionConjugate(const Quaternion &p, Quaternion &out)
{
	out.x = -p.x;
	out.y = -p.y;
	out.z = -p.z;
	out.w = p.w;
}

void QuaternionInvert(const Quaternion &p, Quaternion &out)
{
	Quaternion conjugate;
	QuaternionConjugate(p, conjugate);
	float lengthSquared = QuaternionDot(p, p);
	if (lengthSquared != 0.0f)
	{
		float inverse = 1.0f / lengthSquared;
		conjugate.x *= inverse;
		conjugate.y *= inverse;
		conjugate.z *= inverse;
		conjugate.w *= inverse;
	}
	out = conjugate;
}

void QuaternionMultiplyAligned(const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	Quaternion a;
	QuaternionAlign(p, q, a);
	const Quaternion l = p;
	out.x = l.x * a.w + l.y * a.z - l.z * a.y + l.w * a.x;
	out.y = l.z * a.x - l.x * a.z + l.w * a.y + l.y * a.w;
	out.z = l.x * a.y - l.y * a.x + l.w * a.z + l.z * a.w;
	out.w = l.w * a.w - (l.x * a.x + l.y * a.y + l.z * a.z);
}

void QuaternionAddAligned(const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	Quaternion a;
	QuaternionAlign(p, q, a);
	out = Quaternion(p.x + a.x, p.y + a.y, p.z + a.z, p.w + a.w);
}

namespace
{
// The sine of a slerp's angle x, given omega and its sine already worked
// out: the mixes at weight 0 or 1 (x is then 0 or omega) need no further
// sine. sin(+-0) is +-0 exactly, so every answer is the one sin gives
// (ExactSine's too).
inline float SlerpSine(float x, float omega, float sineOmega)
{
	if (x == omega)
		return sineOmega;
	if (x == 0.0f)
		return x;
	return ExactSine(x);
}
} // namespace

void QuaternionSlerpRaw(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	const float c = QuaternionDot(p, q);
	Quaternion result;
	if (1.0f + c > 1e-6f)
	{
		float a, b;
		if (1.0f - c > 1e-6f)
		{
			const float omega = static_cast<float>(std::acos(static_cast<double>(c)));
			const float sineOmega = ExactSine(omega);
			const float s = 1.0f / sineOmega;
			const float x1 = (1.0f - t) * omega;
			const float x2 = t * omega;
			const float sine1 = SlerpSine(x1, omega, sineOmega);
			// Halfway (and wherever the two angles round alike) one sine serves both.
			const float sine2 = x2 == x1 ? sine1 : SlerpSine(x2, omega, sineOmega);
			a = sine1 * s;
			b = sine2 * s;
		}
		else
		{
			// Nearly equal: linear weights.
			a = 1.0f - t;
			b = t;
		}
		for (int i = 0; i < 4; ++i)
			result[i] = a * p[i] + b * q[i];
	}
	else
	{
		// Nearly opposite: turn through a quaternion perpendicular to q. All
		// four components are blended, so that t = 0 gives p and every result
		// stays a unit quaternion.
		const Quaternion perpendicular(-q.y, q.x, -q.w, q.z);
		float a = static_cast<float>(std::sin((1.0 - t) * kHalfPiDouble));
		float b = static_cast<float>(std::sin(t * kHalfPiDouble));
		for (int i = 0; i < 4; ++i)
			result[i] = a * p[i] + b * perpendicular[i];
	}
	out = result;
}

void QuaternionSlerp(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	QuaternionSlerpRaw(p, aligned, t, out);
}

namespace
{
// One value of each component per lane: four lanes (SSE2) or eight (AVX).
template <class V>
struct Lanes
{
	V x, y, z, w;
};
// (GCC warns that the vector type's may_alias attribute does not carry into
// a template argument: the lanes are never reached through other types.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
using Lanes4 = Lanes<__m128>;
using Lanes8 = Lanes<__m256>;
#pragma GCC diagnostic pop

Lanes4 LoadTransposed(const Quaternion *q)
{
	Lanes4 lanes{_mm_loadu_ps(&q[0].x), _mm_loadu_ps(&q[1].x), _mm_loadu_ps(&q[2].x), _mm_loadu_ps(&q[3].x)};
	_MM_TRANSPOSE4_PS(lanes.x, lanes.y, lanes.z, lanes.w);
	return lanes;
}

// The steps below are written with the vector types' own operators, as
// exactmath's shared steps are (tier1/mathlib_impl.h): one body serves four
// lanes and eight, every lane doing the one-lane functions' operations in
// their order. Sums run left to right, ((a0 + a1) + a2) + a3, as the
// one-lane code's do.

// QuaternionAlign of each lane of b to the lane of a, where `aligning` is set.
template <class V>
[[gnu::always_inline]] inline void AlignLanes(const Lanes<V> &a, Lanes<V> &b, const V &aligning)
{
	using Bits = decltype(a.x < b.x);
	const V dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
	const V sx = a.x + b.x, sy = a.y + b.y, sz = a.z + b.z, sw = a.w + b.w;
	// The one-lane sums start at 0, which adds nothing: squares are never -0.
	const V apart = dx * dx + dy * dy + dz * dz + dw * dw;
	const V together = sx * sx + sy * sy + sz * sz + sw * sw;
	const Bits flip = (apart > together) & (Bits)aligning & std::numeric_limits<int32_t>::min();
	b.x = (V)((Bits)b.x ^ flip);
	b.y = (V)((Bits)b.y ^ flip);
	b.z = (V)((Bits)b.z ^ flip);
	b.w = (V)((Bits)b.w ^ flip);
}

// QuaternionBlendRaw's mix of each lane, before the normalisation.
template <class V>
[[gnu::always_inline]] inline void BlendLanes(const Lanes<V> &a, const Lanes<V> &b, const V &t, Lanes<V> &out)
{
	const V s = 1.0f - t;
	out = {s * a.x + t * b.x, s * a.y + t * b.y, s * a.z + t * b.z, s * a.w + t * b.w};
}

// QuaternionNormalize of each lane, given the square root of its squared
// length; a zero quaternion is left as it is.
template <class V>
[[gnu::always_inline]] inline void SquaredLength(const Lanes<V> &l, V &out)
{
	out = l.x * l.x + l.y * l.y + l.z * l.z + l.w * l.w;
}

template <class V>
[[gnu::always_inline]] inline void DivideByLength(Lanes<V> &l, const V &lengthSquared, const V &length)
{
	const auto zero = lengthSquared == 0.0f;
	exactmath::SelectLanes(zero, l.x, l.x / length, l.x);
	exactmath::SelectLanes(zero, l.y, l.y / length, l.y);
	exactmath::SelectLanes(zero, l.z, l.z / length, l.z);
	exactmath::SelectLanes(zero, l.w, l.w / length, l.w);
}

// QuaternionSlerpRaw's first steps in each lane, b aligned first where
// `aligning` is set: the cosine c, whether the lane takes the spherical or
// linear path (not nearly opposite) and whether the spherical one (apart
// enough), and the cosine whose arc cosine the lane needs (lanes off the
// spherical path take a harmless stand-in, overwritten later).
template <class V>
[[gnu::always_inline]] inline void SlerpSetUp(
	const Lanes<V> &a, Lanes<V> &b, const V &aligning, V &notOpposite, V &apartEnough, V &cosine)
{
	AlignLanes(a, b, aligning);
	const V c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
	const auto notOppositeBits = 1.0f + c > 1e-6f;
	const auto apartEnoughBits = 1.0f - c > 1e-6f;
	notOpposite = (V)notOppositeBits;
	apartEnough = (V)apartEnoughBits;
	exactmath::SelectLanes(notOppositeBits & apartEnoughBits, c, V{} + 0.75f, cosine);
}

// QuaternionSlerpRaw's mix of each lane from the two angles' sines: the
// spherical weights (the sines over omega's sine), or the linear ones where
// the lane is not apart enough.
template <class V>
[[gnu::always_inline]] inline void SlerpMix(const Lanes<V> &a, const Lanes<V> &b, const V &apartEnough, const V &t,
	const V &sine1, const V &sine2, const V &sineOmega, Lanes<V> &out)
{
	const V scale = 1.0f / sineOmega;
	V weightA, weightB;
	exactmath::SelectLanes(apartEnough, sine1 * scale, 1.0f - t, weightA);
	exactmath::SelectLanes(apartEnough, sine2 * scale, t, weightB);
	out = {weightA * a.x + weightB * b.x, weightA * a.y + weightB * b.y, weightA * a.z + weightB * b.z,
		weightA * a.w + weightB * b.w};
}

// SlerpSine of each lane where the answer is known without a sine: omega's
// sine at omega, the angle itself at 0, the half angle's sine at half of
// omega (when `halves`). `known` marks those lanes; the others need the sine
// of `unknownAngle` (x there, a harmless 1/2 elsewhere).
template <class V>
[[gnu::always_inline]] inline void SlerpSineKnown(const V &x, const V &omega, const V &sineOmega, bool halves,
	const V &halfOmega, const V &sineHalf, V &answer, V &known, V &unknownAngle)
{
	const auto atOmega = x == omega;
	const auto atZero = x == 0.0f;
	const auto atHalf = halves ? x == halfOmega : atZero & ~atZero;
	known = (V)(atOmega | atZero | atHalf);
	exactmath::SelectLanes(known, V{} + 0.5f, x, unknownAngle);
	V zeroOrHalf;
	exactmath::SelectLanes(atZero, x, sineHalf, zeroOrHalf);
	exactmath::SelectLanes(atOmega, sineOmega, zeroOrHalf, answer);
}

__m128 AlignMask(const bool *align)
{
	return _mm_castsi128_ps(_mm_set_epi32(align[3] ? -1 : 0, align[2] ? -1 : 0, align[1] ? -1 : 0, align[0] ? -1 : 0));
}

void StoreTransposed(Lanes4 r, Quaternion *out)
{
	_MM_TRANSPOSE4_PS(r.x, r.y, r.z, r.w);
	_mm_storeu_ps(&out[0].x, r.x);
	_mm_storeu_ps(&out[1].x, r.y);
	_mm_storeu_ps(&out[2].x, r.z);
	_mm_storeu_ps(&out[3].x, r.w);
}
} // namespace

namespace
{
using GroupKernel = void (*)(const Quaternion *, const Quaternion *, const float *, const bool *, Quaternion *);

// A kernel of groups over `count` entries (a multiple of four): eight at a
// time while it can, then four.
template <GroupKernel eight, GroupKernel four>
void RunGroups(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out, int count)
{
	int i = 0;
	for (; i + 8 <= count; i += 8)
		eight(p + i, q + i, t + i, align + i, out + i);
	for (; i < count; i += 4)
		four(p + i, q + i, t + i, align + i, out + i);
}

// Each lane does QuaternionAlign, QuaternionBlendRaw and
// QuaternionNormalize's operations in their order (sqrtps and divps round
// as the one-lane sqrt and divide do). `groups` groups of four run side by
// side, so that one group's square root and divisions overlap the next's.
template <int groups>
void BlendGroups(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out)
{
	Lanes4 r[groups];
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		const Lanes4 a = LoadTransposed(p + 4 * g);
		Lanes4 b = LoadTransposed(q + 4 * g);
		AlignLanes(a, b, AlignMask(align + 4 * g));
		BlendLanes(a, b, _mm_loadu_ps(t + 4 * g), r[g]);
	}
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		__m128 lengthSquared;
		SquaredLength(r[g], lengthSquared);
		DivideByLength(r[g], lengthSquared, _mm_sqrt_ps(lengthSquared));
	}
	for (int g = 0; g < groups; g++)
		StoreTransposed(r[g], out + 4 * g);
}
} // namespace

void QuaternionBlend4(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out)
{
	BlendGroups<1>(p, q, t, align, out);
}

void quaternionruns::BlendManySse2(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out, int count)
{
	RunGroups<BlendGroups<2>, BlendGroups<1>>(p, q, t, align, out, count);
}

namespace
{
// Each lane does QuaternionAlign and QuaternionSlerpRaw's operations in
// their order, so every lane rounds as they do; the transcendental steps go
// through the four-lane exact forms. Lanes that take neither the spherical
// nor the linear path (nearly opposite, or not a number) are left to the
// one-lane function. `groups` groups of four run side by side: one group's
// arc cosine is a long chain of dependent steps, and two chains overlap.
template <int groups>
void SlerpGroups(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out)
{
	const __m128 half = _mm_set1_ps(0.5f);
	const __m128 zero = _mm_setzero_ps();
	Lanes4 a[groups], b[groups];
	__m128 notOpposite[groups], apartEnough[groups], cosine[groups], tv[groups];
	bool halves = false;
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		a[g] = LoadTransposed(p + 4 * g);
		b[g] = LoadTransposed(q + 4 * g);
		SlerpSetUp(a[g], b[g], AlignMask(align + 4 * g), notOpposite[g], apartEnough[g], cosine[g]);
		tv[g] = _mm_loadu_ps(t + 4 * g);
		halves = halves || _mm_movemask_ps(_mm_cmpeq_ps(tv[g], half)) != 0;
	}

	// The angle and its sine; where t is 1/2 the two angles are half of
	// omega, whose sine comes with omega's.
	__m128 omega[groups], sineOmega[groups], sineHalf[groups];
	for (int g = 0; g < groups; g++)
		sineHalf[g] = zero;
	ExactAcosSines<groups>(cosine, halves, omega, sineOmega, sineHalf);

	for (int g = 0; g < groups; g++)
	{
		const __m128 halfOmega = halves ? _mm_mul_ps(omega[g], half) : zero;
		const __m128 x1 = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), tv[g]), omega[g]);
		const __m128 x2 = _mm_mul_ps(tv[g], omega[g]);
		auto slerpSine = [&](__m128 x) {
			__m128 answer, known, unknownAngle;
			SlerpSineKnown(x, omega[g], sineOmega[g], halves, halfOmega, sineHalf[g], answer, known, unknownAngle);
			return _mm_movemask_ps(known) == 0xF ? answer : exactmath::Select(known, answer, ExactSine4(unknownAngle));
		};
		const __m128 sine1 = slerpSine(x1);
		const __m128 sameAngle = _mm_cmpeq_ps(x2, x1);
		const __m128 sine2 = _mm_movemask_ps(sameAngle) == 0xF ? sine1 : exactmath::Select(sameAngle, sine1, slerpSine(x2));
		Lanes4 mixedLanes;
		SlerpMix(a[g], b[g], apartEnough[g], tv[g], sine1, sine2, sineOmega[g], mixedLanes);
		Quaternion mixed[4];
		StoreTransposed(mixedLanes, mixed);
		const int fallback = ~_mm_movemask_ps(notOpposite[g]) & 0xF;
		for (int i = 0; i < 4; i++)
		{
			if (!(fallback & (1 << i)))
				continue;
			const int k = 4 * g + i;
			if (align[k])
				QuaternionSlerp(p[k], q[k], t[k], mixed[i]);
			else
				QuaternionSlerpRaw(p[k], q[k], t[k], mixed[i]);
		}
		for (int i = 0; i < 4; i++)
			out[4 * g + i] = mixed[i];
	}
}
} // namespace

void QuaternionSlerp4(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out)
{
	SlerpGroups<1>(p, q, t, align, out);
}

void quaternionruns::SlerpManySse2(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out, int count)
{
	RunGroups<SlerpGroups<2>, SlerpGroups<1>>(p, q, t, align, out, count);
}

namespace
{
// Eight values of one component: entries 0 to 3 of a run of eight in the low
// half, 4 to 7 in the high half, so that each half is the SSE2 forms' group.
// The 4x4 transpose of each half (the two halves' shuffles are independent
// in AVX); its own inverse.
ZYR_TARGET_AVX inline void TransposeHalves(__m256 &r0, __m256 &r1, __m256 &r2, __m256 &r3)
{
	const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
	const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
	const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
	const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
	r0 = _mm256_shuffle_ps(t0, t1, 0x44);
	r1 = _mm256_shuffle_ps(t0, t1, 0xEE);
	r2 = _mm256_shuffle_ps(t2, t3, 0x44);
	r3 = _mm256_shuffle_ps(t2, t3, 0xEE);
}

ZYR_TARGET_AVX inline __m256 LoadPair(const Quaternion &low, const Quaternion &high)
{
	return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(&low.x)), _mm_loadu_ps(&high.x), 1);
}

ZYR_TARGET_AVX inline Lanes8 LoadTransposed8(const Quaternion *q)
{
	Lanes8 lanes{LoadPair(q[0], q[4]), LoadPair(q[1], q[5]), LoadPair(q[2], q[6]), LoadPair(q[3], q[7])};
	TransposeHalves(lanes.x, lanes.y, lanes.z, lanes.w);
	return lanes;
}

ZYR_TARGET_AVX inline void StoreTransposed8(Lanes8 r, Quaternion *out)
{
	TransposeHalves(r.x, r.y, r.z, r.w);
	const __m256 rows[4] = {r.x, r.y, r.z, r.w};
	for (int i = 0; i < 4; i++)
	{
		_mm_storeu_ps(&out[i].x, _mm256_castps256_ps128(rows[i]));
		_mm_storeu_ps(&out[i + 4].x, _mm256_extractf128_ps(rows[i], 1));
	}
}

ZYR_TARGET_AVX inline __m256 Equal(__m256 a, __m256 b)
{
	return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}

// All bits set in the lanes whose entry of align[0..7] is true.
ZYR_TARGET_AVX inline __m256 AlignMask8(const bool *align)
{
	uint64_t bytes;
	std::memcpy(&bytes, align, sizeof(bytes));
	const __m128i flags = _mm_cvtsi64_si128(static_cast<long long>(bytes));
	const __m128i zero = _mm_setzero_si128();
	const __m128i low = _mm_cmpgt_epi32(_mm_cvtepu8_epi32(flags), zero);
	const __m128i high = _mm_cmpgt_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(flags, 4)), zero);
	return _mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(low), high, 1));
}

// BlendGroups over `groups` runs of eight, each step on eight lanes at once.
template <int groups>
ZYR_TARGET_AVX void BlendAvx(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out)
{
	Lanes8 r[groups];
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		const Lanes8 a = LoadTransposed8(p + 8 * g);
		Lanes8 b = LoadTransposed8(q + 8 * g);
		AlignLanes(a, b, AlignMask8(align + 8 * g));
		BlendLanes(a, b, _mm256_loadu_ps(t + 8 * g), r[g]);
	}
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		__m256 lengthSquared;
		SquaredLength(r[g], lengthSquared);
		DivideByLength(r[g], lengthSquared, _mm256_sqrt_ps(lengthSquared));
	}
	for (int g = 0; g < groups; g++)
		StoreTransposed8(r[g], out + 8 * g);
}

// SlerpSine of eight lanes.
ZYR_TARGET_AVX inline __m256 SlerpSine8(__m256 x, __m256 omega, __m256 sineOmega, bool halves, __m256 halfOmega,
	__m256 sineHalf)
{
	__m256 answer, known, unknownAngle;
	SlerpSineKnown(x, omega, sineOmega, halves, halfOmega, sineHalf, answer, known, unknownAngle);
	return exactmath::SineWhereUnusable(answer, _mm256_movemask_ps(known), unknownAngle);
}

// SlerpGroups over `groups` runs of eight, each step on eight lanes at once.
template <int groups>
ZYR_TARGET_AVX void SlerpAvx(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out)
{
	using exactmath::Select;
	const __m256 half = _mm256_set1_ps(0.5f);
	const __m256 zero = _mm256_setzero_ps();
	Lanes8 a[groups], b[groups];
	__m256 notOpposite[groups], apartEnough[groups], cosine[groups], tv[groups];
	bool halves = false;
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		a[g] = LoadTransposed8(p + 8 * g);
		b[g] = LoadTransposed8(q + 8 * g);
		SlerpSetUp(a[g], b[g], AlignMask8(align + 8 * g), notOpposite[g], apartEnough[g], cosine[g]);
		tv[g] = _mm256_loadu_ps(t + 8 * g);
		halves = halves || _mm256_movemask_ps(Equal(tv[g], half)) != 0;
	}

	// The angle and its sine; where t is 1/2 the two angles are half of
	// omega, whose sine comes with omega's.
	__m256 omega[groups], sineOmega[groups], sineHalf[groups];
	ExactAcosSinesAvx<groups>(cosine, halves, omega, sineOmega, sineHalf);

	int fallback = 0;
	Lanes8 mixed[groups];
	for (int g = 0; g < groups; g++)
	{
		const __m256 halfOmega = halves ? _mm256_mul_ps(omega[g], half) : zero;
		const __m256 x1 = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), tv[g]), omega[g]);
		const __m256 x2 = _mm256_mul_ps(tv[g], omega[g]);
		const __m256 sine1 = SlerpSine8(x1, omega[g], sineOmega[g], halves, halfOmega, sineHalf[g]);
		const __m256 sameAngle = Equal(x2, x1);
		const __m256 sine2 = _mm256_movemask_ps(sameAngle) == 0xFF
			? sine1
			: Select(sameAngle, sine1, SlerpSine8(x2, omega[g], sineOmega[g], halves, halfOmega, sineHalf[g]));
		SlerpMix(a[g], b[g], apartEnough[g], tv[g], sine1, sine2, sineOmega[g], mixed[g]);
		fallback |= (~_mm256_movemask_ps(notOpposite[g]) & 0xFF) << (8 * g);
	}
	if (fallback == 0)
	{
		for (int g = 0; g < groups; g++)
			StoreTransposed8(mixed[g], out + 8 * g);
		return;
	}
	// Lanes nearly opposite (or not a number) take the one-lane function,
	// which reads its inputs: out may overwrite them.
	Quaternion results[8 * groups];
	for (int g = 0; g < groups; g++)
		StoreTransposed8(mixed[g], results + 8 * g);
	for (int k = 0; k < 8 * groups; k++)
	{
		if (!(fallback & (1 << k)))
			continue;
		if (align[k])
			QuaternionSlerp(p[k], q[k], t[k], results[k]);
		else
			QuaternionSlerpRaw(p[k], q[k], t[k], results[k]);
	}
	std::memcpy(out, results, sizeof(results));
}

// A kernel of groups over `count` entries (a multiple of four): sixteen at a
// time while it can, then eight, then four.
template <GroupKernel sixteen, GroupKernel eight, GroupKernel four>
ZYR_TARGET_AVX inline void RunWideGroups(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out, int count)
{
	int i = 0;
	for (; i + 16 <= count; i += 16)
		sixteen(p + i, q + i, t + i, align + i, out + i);
	RunGroups<eight, four>(p + i, q + i, t + i, align + i, out + i, count - i);
}
} // namespace

ZYR_TARGET_AVX void quaternionruns::BlendManyAvx(const Quaternion *p, const Quaternion *q, const float *t,
	const bool *align, Quaternion *out, int count)
{
	RunWideGroups<BlendAvx<2>, BlendAvx<1>, BlendGroups<1>>(p, q, t, align, out, count);
}

ZYR_TARGET_AVX void quaternionruns::SlerpManyAvx(const Quaternion *p, const Quaternion *q, const float *t,
	const bool *align, Quaternion *out, int count)
{
	RunWideGroups<SlerpAvx<2>, SlerpAvx<1>, SlerpGroups<1>>(p, q, t, align, out, count);
}

bool quaternionruns::HaveAvx()
{
	static const bool avx = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx") != 0;
	}();
	return avx;
}

void QuaternionBlendMany(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count)
{
	(quaternionruns::HaveAvx() ? quaternionruns::BlendManyAvx : quaternionruns::BlendManySse2)(
		p, q, t, align, out, count);
}

void QuaternionSlerpMany(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count)
{
	(quaternionruns::HaveAvx() ? quaternionruns::SlerpManyAvx : quaternionruns::SlerpManySse2)(
		p, q, t, align, out, count);
}

void QuaternionScaleTowardsIdentity(const Quaternion &p, float t, Quaternion &out)
{
	const float s = 1.0f - t;
	Quaternion result(s * p.x, s * p.y, s * p.z, p.w < 0.0f ? s * p.w - t : s * p.w + t);
	QuaternionNormalize(result);
	out = result;
}

void QuaternionScaleRotation(const Quaternion &p, float t, Quaternion &out)
{
	float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
	r = std::min(r, 1.0f);
	float s = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(std::asin(r)) * t)));
	float scale = s / (r + MATH_FLT_EPSILON);
	float w = std::sqrt(std::max(1.0f - s * s, 0.0f));
	if (p.w < 0.0f)
		w = -w;
	out = Quaternion(p.x * scale, p.y * scale, p.z * scale, w);
}

float QuaternionAngleDifference(const Quaternion &p, const Quaternion &q)
{
	Quaternion conjugate, difference;
	QuaternionConjugate(q, conjugate);
	QuaternionMultiplyAligned(p, conjugate, difference);
	// Rounding can lift the length of a half turn's axis part just above 1.
	float sine = std::sqrt(difference.x * difference.x + difference.y * difference.y + difference.z * difference.z);
	sine = std::min(sine, 1.0f);
	return 2.0f * static_cast<float>(std::asin(static_cast<double>(sine))) * MATH_RAD_TO_DEG;
}

void QuaternionToMatrix3x4(const Quaternion &q, Matrix3x4 &matrix)
{
	matrix[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
	matrix[1][0] = 2.0f * (q.x * q.y + q.w * q.z);
	matrix[2][0] = 2.0f * (q.x * q.z - q.w * q.y);

	matrix[0][1] = 2.0f * (q.x * q.y - q.w * q.z);
	matrix[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
	matrix[2][1] = 2.0f * (q.y * q.z + q.w * q.x);

	matrix[0][2] = 2.0f * (q.x * q.z + q.w * q.y);
	matrix[1][2] = 2.0f * (q.y * q.z - q.w * q.x);
	matrix[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
}

void QuaternionPositionToMatrix3x4(const Quaternion &q, const Vector &position, Matrix3x4 &matrix)
{
	const Vector origin = position;
	QuaternionToMatrix3x4(q, matrix);
	VectorToMatrix3x4Column(origin, 3, matrix);
}

void Matrix3x4ToQuaternionPosition(const Matrix3x4 &matrix, Quaternion &q, Vector &position)
{
	const Matrix3x4 &m = matrix;
	const float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
	Quaternion result;
	if (trace > 1.0000001f)
	{
		result = Quaternion(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1], trace);
	}
	else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
	{
		result = Quaternion(m[0][0] + 1.0f - m[1][1] - m[2][2], m[1][0] + m[0][1], m[2][0] + m[0][2],
							m[2][1] - m[1][2]);
	}
	else if (m[1][1] > m[2][2])
	{
		result = Quaternion(m[1][0] + m[0][1], m[1][1] + 1.0f - m[0][0] - m[2][2], m[2][1] + m[1][2],
							m[0][2] - m[2][0]);
	}
	else
	{
		result = Quaternion(m[2][0] + m[0][2], m[2][1] + m[1][2], m[2][2] + 1.0f - m[0][0] - m[1][1],
							m[1][0] - m[0][1]);
	}
	QuaternionNormalize(result);
	Matrix3x4ColumnToVector(matrix, 3, position);
	q = result;
}

void QuaternionToAngles(const Quaternion &q, QAngle &angles)
{
	Matrix3x4 m;
	QuaternionToMatrix3x4(q, m);
	Matrix3x4ToAngles(m, angles);
}

void QuaternionToRadianAngles(const Quaternion &q, RadianAngles &angles)
{
	QAngle degrees;
	QuaternionToAngles(q, degrees);
	angles = RadianAngles(degrees);
}

void AnglesToQuaternion(const QAngle &angles, Quaternion &q)
{
	RadianAnglesToQuaternion(RadianAngles(angles), q);
}

void RadianAnglesToQuaternion(const RadianAngles &angles, Quaternion &q)
{
	float sr, cr, sp, cp, sy, cy;
	ExactSinCos(angles.x * 0.5f, sr, cr);
	ExactSinCos(angles.y * 0.5f, sp, cp);
	ExactSinCos(angles.z * 0.5f, sy, cy);
	q.x = sr * cp * cy - cr * sp * sy;
	q.y = cr * sp * cy + sr * cp * sy;
	q.z = cr * cp * sy - sr * sp * cy;
	q.w = cr * cp * cy + sr * sp * sy;
}

void AxisAngleToQuaternion(const Vector &axis, float degrees, Quaternion &q)
{
	float s, c;
	ExactSinCos(degrees * MATH_DEG_TO_RAD * 0.5f, s, c);
	q = Quaternion(axis.x * s, axis.y * s, axis.z * s, c);
}

void QuaternionToAxisAngle(const Quaternion &q, Vector &axis, float &degrees)
{
	// Rounding can put w of a unit quaternion just outside [-1, 1].
	float w = std::clamp(q.w, -1.0f, 1.0f);
	float angle = 2.0f * static_cast<float>(std::acos(static_cast<double>(w))) * MATH_RAD_TO_DEG;
	if (angle > 180.0f)
		angle -= 360.0f;
	Vector direction(q.x, q.y, q.z);
	VectorNormalize(direction);
	axis = direction;
	degrees = angle;
}

void AnglesDeltaToAxisAngle(const QAngle &source, const QAngle &destination, Vector &axis, float &degrees)
{
	Quaternion sourceQ, destinationQ, sourceInverse, delta;
	AnglesToQuaternion(source, sourceQ);
	AnglesToQuaternion(destination, destinationQ);
	QuaternionScaleRotation(sourceQ, -1.0f, sourceInverse);
	QuaternionMultiplyAligned(destinationQ, sourceInverse, delta);
	QuaternionNormalize(delta);
	QuaternionToAxisAngle(delta, axis, degrees);
}

void BasisToQuaternion(const Vector &forward, const Vector &right, const Vector &up, Quaternion &q)
{
	Matrix3x4 m;
	VectorToMatrix3x4Column(forward, 0, m);
	VectorToMatrix3x4Column(-right, 1, m);
	VectorToMatrix3x4Column(up, 2, m);
	QAngle angles;
	Matrix3x4ToAngles(m, angles);
	RadianAnglesToQuaternion(RadianAngles(angles), q);
}

void RadianAnglesToMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix)
{
	AnglesToMatrix3x4(angles.ToQAngle(), matrix);
}

void RadianAnglesToInverseMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix)
{
	AnglesToInverseMatrix3x4(angles.ToQAngle(), matrix);
}

void RadianAnglesOriginToMatrix3x4(const RadianAngles &angles, const Vector &origin, Matrix3x4 &matrix)
{
	AnglesOriginToMatrix3x4(angles.ToQAngle(), origin, matrix);
}

void Matrix3x4ToRadianAngles(const Matrix3x4 &matrix, RadianAngles &angles)
{
	QAngle degrees;
	Matrix3x4ToAngles(matrix, degrees);
	angles = RadianAngles(degrees);
}

void Matrix3x4ToRadianAnglesPosition(const Matrix3x4 &matrix, RadianAngles &angles, Vector &position)
{
	Matrix3x4ColumnToVector(matrix, 3, position);
	Matrix3x4ToRadianAngles(matrix, angles);
}

void QuaternionSpline(const Quaternion &q0, const Quaternion &q1, const Quaternion &q2, float t, Quaternion &out)
{
	Quaternion a0, a1;
	QuaternionAlign(q2, q0, a0);
	QuaternionAlign(q2, q1, a1);
	Quaternion result;
	for (int i = 0; i < 4; ++i)
		result[i] = HermiteSplineThreeValues(a0[i], a1[i], q2[i], t);
	QuaternionNormalize(result);
	out = result;
}
