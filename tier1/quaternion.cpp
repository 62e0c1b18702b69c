// Quaternions: blends and conversions.
#include "tier1/quaternion.h"
#include "tier1/quaternionruns.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tier1/mathlib_impl.h"
#include "tier1/splines.h"

static const double HALF_PI = 1.57079632679489661923;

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
		float a = static_cast<float>(std::sin((1.0 - t) * HALF_PI));
		float b = static_cast<float>(std::sin(t * HALF_PI));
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
// Four values of one component, one per lane.
struct Lanes4
{
	__m128 x, y, z, w;
};

Lanes4 LoadTransposed(const Quaternion *q)
{
	Lanes4 lanes{_mm_loadu_ps(&q[0].x), _mm_loadu_ps(&q[1].x), _mm_loadu_ps(&q[2].x), _mm_loadu_ps(&q[3].x)};
	_MM_TRANSPOSE4_PS(lanes.x, lanes.y, lanes.z, lanes.w);
	return lanes;
}

// ((a0 + a1) + a2) + a3, each a lane of the four sums.
__m128 OrderedSum(__m128 a0, __m128 a1, __m128 a2, __m128 a3)
{
	return _mm_add_ps(_mm_add_ps(_mm_add_ps(a0, a1), a2), a3);
}

__m128 SelectPs(__m128 mask, __m128 yes, __m128 no)
{
	return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// QuaternionAlign of each lane of b to the lane of a, where `aligning` is set.
void AlignLanes(const Lanes4 &a, Lanes4 &b, __m128 aligning)
{
	const __m128 dx = _mm_sub_ps(a.x, b.x), dy = _mm_sub_ps(a.y, b.y), dz = _mm_sub_ps(a.z, b.z),
				 dw = _mm_sub_ps(a.w, b.w);
	const __m128 sx = _mm_add_ps(a.x, b.x), sy = _mm_add_ps(a.y, b.y), sz = _mm_add_ps(a.z, b.z),
				 sw = _mm_add_ps(a.w, b.w);
	// The one-lane sums start at 0, which adds nothing: squares are never -0.
	const __m128 apart = OrderedSum(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy), _mm_mul_ps(dz, dz), _mm_mul_ps(dw, dw));
	const __m128 together =
		OrderedSum(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy), _mm_mul_ps(sz, sz), _mm_mul_ps(sw, sw));
	const __m128 flip = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(apart, together), aligning), _mm_set1_ps(-0.0f));
	b.x = _mm_xor_ps(b.x, flip);
	b.y = _mm_xor_ps(b.y, flip);
	b.z = _mm_xor_ps(b.z, flip);
	b.w = _mm_xor_ps(b.w, flip);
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
		const __m128 tv = _mm_loadu_ps(t + 4 * g);
		const __m128 s = _mm_sub_ps(_mm_set1_ps(1.0f), tv);
		r[g] = {_mm_add_ps(_mm_mul_ps(s, a.x), _mm_mul_ps(tv, b.x)), _mm_add_ps(_mm_mul_ps(s, a.y), _mm_mul_ps(tv, b.y)),
			_mm_add_ps(_mm_mul_ps(s, a.z), _mm_mul_ps(tv, b.z)), _mm_add_ps(_mm_mul_ps(s, a.w), _mm_mul_ps(tv, b.w))};
	}
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		Lanes4 &l = r[g];
		const __m128 lengthSquared =
			OrderedSum(_mm_mul_ps(l.x, l.x), _mm_mul_ps(l.y, l.y), _mm_mul_ps(l.z, l.z), _mm_mul_ps(l.w, l.w));
		// A zero quaternion is left as it is.
		const __m128 zero = _mm_cmpeq_ps(lengthSquared, _mm_setzero_ps());
		const __m128 length = _mm_sqrt_ps(lengthSquared);
		l.x = SelectPs(zero, l.x, _mm_div_ps(l.x, length));
		l.y = SelectPs(zero, l.y, _mm_div_ps(l.y, length));
		l.z = SelectPs(zero, l.z, _mm_div_ps(l.z, length));
		l.w = SelectPs(zero, l.w, _mm_div_ps(l.w, length));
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
	const __m128 one = _mm_set1_ps(1.0f);
	const __m128 tiny = _mm_set1_ps(1e-6f);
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
		AlignLanes(a[g], b[g], AlignMask(align + 4 * g));
		const __m128 c = OrderedSum(_mm_mul_ps(a[g].x, b[g].x), _mm_mul_ps(a[g].y, b[g].y),
			_mm_mul_ps(a[g].z, b[g].z), _mm_mul_ps(a[g].w, b[g].w));
		notOpposite[g] = _mm_cmpgt_ps(_mm_add_ps(one, c), tiny);
		apartEnough[g] = _mm_cmpgt_ps(_mm_sub_ps(one, c), tiny);
		// Lanes off the spherical path work on a harmless stand-in and are
		// overwritten below.
		cosine[g] = SelectPs(_mm_and_ps(notOpposite[g], apartEnough[g]), c, _mm_set1_ps(0.75f));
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
		const __m128 scale = _mm_div_ps(one, sineOmega[g]);
		const __m128 oneMinusT = _mm_sub_ps(one, tv[g]);
		const __m128 x1 = _mm_mul_ps(oneMinusT, omega[g]);
		const __m128 x2 = _mm_mul_ps(tv[g], omega[g]);
		// SlerpSine: omega's sine at omega, the angle itself at 0, else its
		// sine (known already at half of omega).
		auto slerpSine = [&](__m128 x) {
			const __m128 atOmega = _mm_cmpeq_ps(x, omega[g]);
			const __m128 atZero = _mm_cmpeq_ps(x, zero);
			const __m128 atHalf = halves ? _mm_cmpeq_ps(x, halfOmega) : zero;
			const __m128 known = _mm_or_ps(_mm_or_ps(atOmega, atZero), atHalf);
			const __m128 sine = _mm_movemask_ps(known) == 0xF ? zero : ExactSine4(SelectPs(known, half, x));
			return SelectPs(atOmega, sineOmega[g], SelectPs(atZero, x, SelectPs(atHalf, sineHalf[g], sine)));
		};
		const __m128 sine1 = slerpSine(x1);
		const __m128 sameAngle = _mm_cmpeq_ps(x2, x1);
		const __m128 sine2 = _mm_movemask_ps(sameAngle) == 0xF ? sine1 : SelectPs(sameAngle, sine1, slerpSine(x2));
		const __m128 weightA = SelectPs(apartEnough[g], _mm_mul_ps(sine1, scale), oneMinusT);
		const __m128 weightB = SelectPs(apartEnough[g], _mm_mul_ps(sine2, scale), tv[g]);

		const Lanes4 &l = a[g], &r = b[g];
		const Lanes4 mixedLanes{_mm_add_ps(_mm_mul_ps(weightA, l.x), _mm_mul_ps(weightB, r.x)),
			_mm_add_ps(_mm_mul_ps(weightA, l.y), _mm_mul_ps(weightB, r.y)),
			_mm_add_ps(_mm_mul_ps(weightA, l.z), _mm_mul_ps(weightB, r.z)),
			_mm_add_ps(_mm_mul_ps(weightA, l.w), _mm_mul_ps(weightB, r.w))};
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
struct Lanes8
{
	__m256 x, y, z, w;
};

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

ZYR_TARGET_AVX inline __m256 OrderedSum8(__m256 a0, __m256 a1, __m256 a2, __m256 a3)
{
	return _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(a0, a1), a2), a3);
}

ZYR_TARGET_AVX inline __m256 Greater(__m256 a, __m256 b)
{
	return _mm256_cmp_ps(a, b, _CMP_GT_OS);
}

ZYR_TARGET_AVX inline __m256 Equal(__m256 a, __m256 b)
{
	return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
}

// AlignLanes over eight lanes.
ZYR_TARGET_AVX inline void AlignLanes8(const Lanes8 &a, Lanes8 &b, __m256 aligning)
{
	const __m256 dx = _mm256_sub_ps(a.x, b.x), dy = _mm256_sub_ps(a.y, b.y), dz = _mm256_sub_ps(a.z, b.z),
				 dw = _mm256_sub_ps(a.w, b.w);
	const __m256 sx = _mm256_add_ps(a.x, b.x), sy = _mm256_add_ps(a.y, b.y), sz = _mm256_add_ps(a.z, b.z),
				 sw = _mm256_add_ps(a.w, b.w);
	const __m256 apart =
		OrderedSum8(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy), _mm256_mul_ps(dz, dz), _mm256_mul_ps(dw, dw));
	const __m256 together =
		OrderedSum8(_mm256_mul_ps(sx, sx), _mm256_mul_ps(sy, sy), _mm256_mul_ps(sz, sz), _mm256_mul_ps(sw, sw));
	const __m256 flip = _mm256_and_ps(_mm256_and_ps(Greater(apart, together), aligning), _mm256_set1_ps(-0.0f));
	b.x = _mm256_xor_ps(b.x, flip);
	b.y = _mm256_xor_ps(b.y, flip);
	b.z = _mm256_xor_ps(b.z, flip);
	b.w = _mm256_xor_ps(b.w, flip);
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
	using exactmath::Select;
	Lanes8 l[groups];
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		const Lanes8 a = LoadTransposed8(p + 8 * g);
		Lanes8 b = LoadTransposed8(q + 8 * g);
		AlignLanes8(a, b, AlignMask8(align + 8 * g));
		const __m256 tv = _mm256_loadu_ps(t + 8 * g);
		const __m256 s = _mm256_sub_ps(_mm256_set1_ps(1.0f), tv);
		l[g] = {_mm256_add_ps(_mm256_mul_ps(s, a.x), _mm256_mul_ps(tv, b.x)),
			_mm256_add_ps(_mm256_mul_ps(s, a.y), _mm256_mul_ps(tv, b.y)),
			_mm256_add_ps(_mm256_mul_ps(s, a.z), _mm256_mul_ps(tv, b.z)),
			_mm256_add_ps(_mm256_mul_ps(s, a.w), _mm256_mul_ps(tv, b.w))};
	}
#pragma GCC unroll 4
	for (int g = 0; g < groups; g++)
	{
		Lanes8 &r = l[g];
		const __m256 lengthSquared = OrderedSum8(
			_mm256_mul_ps(r.x, r.x), _mm256_mul_ps(r.y, r.y), _mm256_mul_ps(r.z, r.z), _mm256_mul_ps(r.w, r.w));
		// A zero quaternion is left as it is.
		const __m256 zero = Equal(lengthSquared, _mm256_setzero_ps());
		const __m256 length = _mm256_sqrt_ps(lengthSquared);
		r.x = Select(zero, r.x, _mm256_div_ps(r.x, length));
		r.y = Select(zero, r.y, _mm256_div_ps(r.y, length));
		r.z = Select(zero, r.z, _mm256_div_ps(r.z, length));
		r.w = Select(zero, r.w, _mm256_div_ps(r.w, length));
	}
	for (int g = 0; g < groups; g++)
		StoreTransposed8(l[g], out + 8 * g);
}

// SlerpSine of eight lanes: omega's sine at omega, the angle itself at 0,
// else its sine (known already at half of omega when `halves`).
ZYR_TARGET_AVX inline __m256 SlerpSine8(__m256 x, __m256 omega, __m256 sineOmega, bool halves, __m256 halfOmega,
	__m256 sineHalf)
{
	using exactmath::Select;
	const __m256 zero = _mm256_setzero_ps();
	const __m256 atOmega = Equal(x, omega);
	const __m256 atZero = Equal(x, zero);
	const __m256 atHalf = halves ? Equal(x, halfOmega) : zero;
	const __m256 known = _mm256_or_ps(_mm256_or_ps(atOmega, atZero), atHalf);
	const __m256 sine =
		exactmath::SineWhereUnusable(zero, _mm256_movemask_ps(known), Select(known, _mm256_set1_ps(0.5f), x));
	return Select(atOmega, sineOmega, Select(atZero, x, Select(atHalf, sineHalf, sine)));
}

// SlerpGroups over `groups` runs of eight, each step on eight lanes at once.
template <int groups>
ZYR_TARGET_AVX void SlerpAvx(const Quaternion *p, const Quaternion *q, const float *t, const bool *align,
	Quaternion *out)
{
	using exactmath::Select;
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 tiny = _mm256_set1_ps(1e-6f);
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
		AlignLanes8(a[g], b[g], AlignMask8(align + 8 * g));
		const __m256 c = OrderedSum8(_mm256_mul_ps(a[g].x, b[g].x), _mm256_mul_ps(a[g].y, b[g].y),
			_mm256_mul_ps(a[g].z, b[g].z), _mm256_mul_ps(a[g].w, b[g].w));
		notOpposite[g] = Greater(_mm256_add_ps(one, c), tiny);
		apartEnough[g] = Greater(_mm256_sub_ps(one, c), tiny);
		// Lanes off the spherical path work on a harmless stand-in and are
		// overwritten below.
		cosine[g] = Select(_mm256_and_ps(notOpposite[g], apartEnough[g]), c, _mm256_set1_ps(0.75f));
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
		const __m256 scale = _mm256_div_ps(one, sineOmega[g]);
		const __m256 oneMinusT = _mm256_sub_ps(one, tv[g]);
		const __m256 x1 = _mm256_mul_ps(oneMinusT, omega[g]);
		const __m256 x2 = _mm256_mul_ps(tv[g], omega[g]);
		const __m256 sine1 = SlerpSine8(x1, omega[g], sineOmega[g], halves, halfOmega, sineHalf[g]);
		const __m256 sameAngle = Equal(x2, x1);
		const __m256 sine2 = _mm256_movemask_ps(sameAngle) == 0xFF
			? sine1
			: Select(sameAngle, sine1, SlerpSine8(x2, omega[g], sineOmega[g], halves, halfOmega, sineHalf[g]));
		const __m256 weightA = Select(apartEnough[g], _mm256_mul_ps(sine1, scale), oneMinusT);
		const __m256 weightB = Select(apartEnough[g], _mm256_mul_ps(sine2, scale), tv[g]);
		const Lanes8 &l = a[g], &r = b[g];
		mixed[g] = {_mm256_add_ps(_mm256_mul_ps(weightA, l.x), _mm256_mul_ps(weightB, r.x)),
			_mm256_add_ps(_mm256_mul_ps(weightA, l.y), _mm256_mul_ps(weightB, r.y)),
			_mm256_add_ps(_mm256_mul_ps(weightA, l.z), _mm256_mul_ps(weightB, r.z)),
			_mm256_add_ps(_mm256_mul_ps(weightA, l.w), _mm256_mul_ps(weightB, r.w))};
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
