/*
 * Sorts nanosecond costs into a fixed table of counters and answers percentiles by walking it. Add
 * files a cost through BucketOf; Percentile sums the counters until they reach the wanted rank,
 * and BucketMiddle turns that bucket back into a cost. The two mappings must stay inverse to each
 * other.
 */
#include "host/core/costhistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

void CHostCostHistogram::Reset()
{
	memset(m_Buckets, 0, sizeof(m_Buckets));
	m_nCount = 0;
	m_nSum = 0;
	m_nMax = 0;
	m_nMin = 0;
}

int CHostCostHistogram::BucketOf(int64_t nanoseconds)
{
	if (nanoseconds < EXACT_BELOW)
		return static_cast<int>(nanoseconds);
	// Keeps the top nine bits of the value: 1000 has exponent 9 and shift 1, so top is 500 and the
	// bucket 512 + 0 + 244 = 756.
	const uint64_t value = static_cast<uint64_t>(nanoseconds);
	const int exponent = 63 - std::countl_zero(value); // 9 .. 62
	const int shift = exponent - 8;
	const int top = static_cast<int>(value >> shift); // 256 .. 511
	return EXACT_BELOW + (exponent - 9) * BUCKETS_PER_OCTAVE + (top - BUCKETS_PER_OCTAVE);
}

int64_t CHostCostHistogram::BucketMiddle(int bucket)
{
	if (bucket < EXACT_BELOW)
		return bucket;
	const int octave = (bucket - EXACT_BELOW) / BUCKETS_PER_OCTAVE;
	const int step = (bucket - EXACT_BELOW) % BUCKETS_PER_OCTAVE;
	const int shift = octave + 1;
	// Undoes BucketOf: bucket 756 gives step 244 and shift 1, so low is 500 << 1 = 1000 and the
	// middle 1001.
	const int64_t low = static_cast<int64_t>(BUCKETS_PER_OCTAVE + step) << shift;
	return low + (int64_t{1} << shift) / 2;
}

void CHostCostHistogram::Add(int64_t nanoseconds)
{
	// BucketOf would turn a negative cost into a negative index.
	const int64_t cost = std::max<int64_t>(nanoseconds, 0);
	++m_Buckets[BucketOf(cost)];
	if (m_nCount == 0)
		m_nMin = m_nMax = cost;
	else
	{
		m_nMin = std::min(m_nMin, cost);
		m_nMax = std::max(m_nMax, cost);
	}
	++m_nCount;
	m_nSum += cost;
}

int64_t CHostCostHistogram::Percentile(double fraction) const
{
	if (m_nCount == 0)
		return 0;
	// NaN asks for the smallest, as 0 does.
	const double clamped = fraction > 0.0 ? std::min(fraction, 1.0) : 0.0;
	// Half of 5 costs is 2.5, which rounds up to rank 3.
	int64_t rank = static_cast<int64_t>(std::ceil(clamped * static_cast<double>(m_nCount)));
	rank = std::clamp<int64_t>(rank, 1, m_nCount);
	// The first and last ranks are the smallest and largest costs, kept
	// exactly.
	if (rank == 1)
		return m_nMin;
	if (rank == m_nCount)
		return m_nMax;
	int64_t seen = 0;
	for (int bucket = 0; bucket < BUCKET_COUNT; ++bucket)
	{
		seen += m_Buckets[bucket];
		if (seen >= rank)
			return std::clamp(BucketMiddle(bucket), m_nMin, m_nMax);
	}
	return m_nMax;
}
