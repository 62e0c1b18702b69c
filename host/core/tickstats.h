// What the level's ticks cost in wall time: each tick's whole cost and its
// main parts (the server's frame, the clients' updates with transmission,
// snapshot packing, the local client), counted from the level's start in
// fixed memory: the whole ticks' costs in a histogram (host/core/
// costhistogram.h gives its resolution), the parts, allocations and
// processor time as sums, so a level that runs for days keeps what one that
// ran a minute keeps. The figures are read on demand ("host_tickstats", the
// match bench): nothing is printed unasked, so a run's output stays the same
// from run to run.
#pragma once

#include <cstdint>

#include "host/core/costhistogram.h"
#include "host/core/hostapi.h"

class HOST_API CHostTickStats
{
public:
	// The parts of a tick, in the order the tick runs them.
	enum Part
	{
		PART_SERVER_FRAME, // user commands and the server's frame
		PART_CLIENT_UPDATES, // the server's pre-update step, each client's update
		PART_SNAPSHOTS, // packing the tick's snapshot
		PART_LOCAL_CLIENT, // the local client and the players' display
		PART_COUNT
	};

	// Forgets every tick (a level starts).
	void Reset();
	// One tick: the nanoseconds of each part and the allocations it made
	// (counted by tier0's MemAlloc_Allocations), and the processor time the
	// server's frame took on the host's thread (not the time it waited for a
	// core, which its wall time includes on a busy machine).
	void Record(const int64_t (&partNanoseconds)[PART_COUNT], int64_t allocations = 0,
		int64_t serverFrameCpuNanoseconds = 0);

	int TickCount() const { return static_cast<int>(m_Ticks.Count()); }
	// The whole tick's cost over the recorded ticks, in microseconds (0 with
	// no tick): the median, the value at a fraction (0.99: the 99th
	// percentile, the nearest rank, within the histogram's resolution) and
	// the maximum (exact).
	double MedianMicroseconds() const { return PercentileMicroseconds(0.5); }
	double PercentileMicroseconds(double fraction) const;
	double MaxMicroseconds() const;
	// The allocations a recorded tick made on average (0 with no tick).
	double AllocationsPerTick() const;
	// A part's share of all recorded tick time (0 .. 1; 0 with no tick).
	double PartShare(Part part) const;
	// A part's nanoseconds summed over the recorded ticks (0 for no part).
	int64_t PartNanoseconds(Part part) const { return part >= 0 && part < PART_COUNT ? m_PartTotals[part] : 0; }
	// The server frames' processor time summed over the recorded ticks.
	int64_t ServerFrameCpuNanoseconds() const { return m_nServerFrameCpuNanoseconds; }
	// The processor time the calling thread has used so far.
	static int64_t ThreadCpuNanoseconds();
	static const char *PartName(Part part);

	// "tick cost: median %.1f us, p99 %.1f us, max %.1f us over %d ticks\n"
	// and "tick allocations: %.1f a tick over %d ticks\n".
	void Print() const;

private:
	CHostCostHistogram m_Ticks;
	int64_t m_PartTotals[PART_COUNT] = {};
	int64_t m_nAllocations = 0;
	int64_t m_nServerFrameCpuNanoseconds = 0;
};
