/*
 * Adds up what ticks cost and turns the sums into figures on request. Record feeds the histogram
 * and the running totals together and Reset clears them together, so percentiles, averages and
 * shares speak of the same ticks. Costs stay in whole nanoseconds until a getter divides.
 */
#include "host/core/tickstats.h"

#include <time.h>

#include "tier0/dbg.h"

void CHostTickStats::Reset()
{
	m_Ticks.Reset();
	for (int64_t &total : m_PartTotals)
		total = 0;
	m_nAllocations = 0;
	m_nServerFrameCpuNanoseconds = 0;
}

void CHostTickStats::Record(const int64_t (&partNanoseconds)[PART_COUNT], int64_t allocations,
	int64_t serverFrameCpuNanoseconds)
{
	m_nAllocations += allocations;
	m_nServerFrameCpuNanoseconds += serverFrameCpuNanoseconds;
	// The whole is the sum of the parts, not a measurement of its own: 600000, 200000, 100000 and
	// 100000 ns add one tick of 1000000 ns.
	int64_t whole = 0;
	for (int part = 0; part < PART_COUNT; ++part)
	{
		m_PartTotals[part] += partNanoseconds[part];
		whole += partNanoseconds[part];
	}
	m_Ticks.Add(whole);
}

// The clock counts the calling thread alone, so only the difference of two calls on one thread is
// a duration.
int64_t CHostTickStats::ThreadCpuNanoseconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double CHostTickStats::PercentileMicroseconds(double fraction) const
{
	return static_cast<double>(m_Ticks.Percentile(fraction)) / 1000.0;
}

double CHostTickStats::MaxMicroseconds() const
{
	return static_cast<double>(m_Ticks.Max()) / 1000.0;
}

double CHostTickStats::AllocationsPerTick() const
{
	if (m_Ticks.Count() == 0)
		return 0.0;
	return static_cast<double>(m_nAllocations) / static_cast<double>(m_Ticks.Count());
}

double CHostTickStats::PartShare(Part part) const
{
	int64_t all = 0;
	for (int64_t total : m_PartTotals)
		all += total;
	// Ticks that all cost nothing also end here, before a division by zero.
	if (all <= 0 || part < 0 || part >= PART_COUNT)
		return 0.0;
	return static_cast<double>(m_PartTotals[part]) / static_cast<double>(all);
}

const char *CHostTickStats::PartName(Part part)
{
	switch (part)
	{
	case PART_SERVER_FRAME:
		return "server frame";
	case PART_CLIENT_UPDATES:
		return "client updates";
	case PART_SNAPSHOTS:
		return "snapshots";
	case PART_LOCAL_CLIENT:
		return "local client";
	default:
		return "?";
	}
}

void CHostTickStats::Print() const
{
	Msg("tick cost: median %.1f us, p99 %.1f us, max %.1f us over %d ticks\n", MedianMicroseconds(),
		PercentileMicroseconds(0.99), MaxMicroseconds(), TickCount());
	Msg("tick allocations: %.1f a tick over %d ticks\n", AllocationsPerTick(), TickCount());
}
