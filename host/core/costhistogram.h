// A count of nanosecond costs (a tick's, a frame's) in a fixed table, so
// that a level or a window left running for days keeps the same memory as
// one that ran a minute, and adding a cost never allocates.
//
// Costs below 512 ns are counted exactly. Above that each power of two is cut
// into 256 equal buckets, so a bucket is at most 1/256 of its values wide,
// and a percentile answers the middle of the bucket the nearest-rank sample
// lies in (clamped to the smallest and largest cost added): within 1/512 of
// that sample, and exact when every cost added was the same. The count, the
// sum and the largest and smallest costs are kept exactly, so the first and
// last ranks (fractions 0 and 1) are exact too. A negative cost
// counts as 0.
#pragma once

#include <cstdint>

#include "host/core/hostapi.h"

class HOST_API CHostCostHistogram
{
public:
	// Costs below this are counted exactly, each in a bucket of its own.
	static constexpr int EXACT_BELOW = 512;
	// Buckets in each power of two from EXACT_BELOW up.
	static constexpr int BUCKETS_PER_OCTAVE = 256;
	// A percentile is within the sample divided by this (and exact below
	// EXACT_BELOW).
	static constexpr int RESOLUTION_DIVISOR = 2 * BUCKETS_PER_OCTAVE;

	void Reset();
	void Add(int64_t nanoseconds);

	int64_t Count() const { return m_nCount; }
	int64_t Sum() const { return m_nSum; }
	// 0 with nothing added.
	int64_t Max() const { return m_nCount ? m_nMax : 0; }
	int64_t Min() const { return m_nCount ? m_nMin : 0; }
	// The nearest-rank cost at a fraction (clamped to 0 .. 1) of the costs
	// added, within the resolution above: the smallest with at least the
	// fraction of them at or below it. 0 with nothing added.
	int64_t Percentile(double fraction) const;

private:
	// 512 exact buckets, then 256 for each of the 54 powers of two from 2^9
	// to 2^62 (the largest an int64_t reaches).
	static constexpr int OCTAVES = 62 - 9 + 1;
	static constexpr int BUCKET_COUNT = EXACT_BELOW + OCTAVES * BUCKETS_PER_OCTAVE;
	static int BucketOf(int64_t nanoseconds);
	// The middle of a bucket's range.
	static int64_t BucketMiddle(int bucket);

	int64_t m_Buckets[BUCKET_COUNT] = {};
	int64_t m_nCount = 0;
	int64_t m_nSum = 0;
	int64_t m_nMax = 0;
	int64_t m_nMin = 0;
};
