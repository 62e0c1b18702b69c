// Blends and slerps over runs of quaternions: QuaternionBlend4 and
// QuaternionSlerp4 (tier1/quaternion.h) over `count` entries, a multiple of
// 4, eight at a time where they can. Two groups of four side by side overlap
// one group's long chain of dependent steps (square root and divisions, arc
// cosine and sines) with the other's. out may be p or q; every entry gets
// the one-lane function's bits.
#pragma once

#include "tier1/quaternion.h"

void QuaternionBlendMany(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);
void QuaternionSlerpMany(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);

// The kernels the two calls above choose between, once, by the processor:
// the SSE2 forms serve every x86-64 processor, the AVX forms (eight lanes an
// instruction) only those HaveAvx reports. Every form gives the same bits.
namespace quaternionruns
{
bool HaveAvx();
void BlendManySse2(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);
void SlerpManySse2(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);
// Only where HaveAvx() is true.
void BlendManyAvx(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);
void SlerpManyAvx(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out,
	int count);
} // namespace quaternionruns
