#include <gtest/gtest.h>

#include "host/core/tickstats.h"

#include <memory>

#include "heapinuse.h"
#include "spewcapture.h"

namespace
{
// A tick whose parts are given in microseconds.
void RecordTick(CHostTickStats &stats, int64_t frame, int64_t updates = 0, int64_t snapshots = 0, int64_t local = 0,
	int64_t allocations = 0)
{
	const int64_t parts[CHostTickStats::PART_COUNT] = {frame * 1000, updates * 1000, snapshots * 1000, local * 1000};
	stats.Record(parts, allocations);
}

TEST(HostTickStats, MedianPercentileAndMaximumOverWholeTicks)
{
	CHostTickStats stats;
	EXPECT_EQ(stats.TickCount(), 0);
	EXPECT_EQ(stats.MedianMicroseconds(), 0.0);
	EXPECT_EQ(stats.MaxMicroseconds(), 0.0);

	// 100 ticks costing 1 .. 100 us, recorded out of order and split over
	// the parts: the whole tick counts. The percentiles are the nearest
	// ranks within the histogram's resolution, the maximum exact.
	for (int i = 100; i >= 1; --i)
		RecordTick(stats, i / 2, i - i / 2);
	EXPECT_EQ(stats.TickCount(), 100);
	const double resolution = 1.0 / CHostCostHistogram::RESOLUTION_DIVISOR;
	EXPECT_NEAR(stats.MedianMicroseconds(), 50.0, 50.0 * resolution);
	EXPECT_NEAR(stats.PercentileMicroseconds(0.99), 99.0, 99.0 * resolution);
	EXPECT_NEAR(stats.PercentileMicroseconds(0.0), 1.0, 1.0 * resolution);
	EXPECT_DOUBLE_EQ(stats.MaxMicroseconds(), 100.0);

	// A later, slower tick is seen by the next question (the largest tick
	// is exact at the top rank).
	RecordTick(stats, 0, 0, 0, 1000);
	EXPECT_DOUBLE_EQ(stats.MaxMicroseconds(), 1000.0);
	EXPECT_DOUBLE_EQ(stats.PercentileMicroseconds(1.0), 1000.0);

	stats.Reset();
	EXPECT_EQ(stats.TickCount(), 0);
	EXPECT_EQ(stats.PartShare(CHostTickStats::PART_SERVER_FRAME), 0.0);
}

TEST(HostTickStats, PartSharesAndPrintedLine)
{
	CHostTickStats stats;
	RecordTick(stats, 60, 20, 15, 5, 3);
	RecordTick(stats, 60, 20, 15, 5, 0);
	EXPECT_DOUBLE_EQ(stats.PartShare(CHostTickStats::PART_SERVER_FRAME), 0.6);
	EXPECT_DOUBLE_EQ(stats.PartShare(CHostTickStats::PART_CLIENT_UPDATES), 0.2);
	EXPECT_DOUBLE_EQ(stats.PartShare(CHostTickStats::PART_SNAPSHOTS), 0.15);
	EXPECT_DOUBLE_EQ(stats.PartShare(CHostTickStats::PART_LOCAL_CLIENT), 0.05);

	CSpewCapture spew;
	stats.Print();
	EXPECT_EQ(spew.Text(), "tick cost: median 100.0 us, p99 100.0 us, max 100.0 us over 2 ticks\n"
						   "tick allocations: 1.5 a tick over 2 ticks\n");
	// A new level forgets the allocations with the ticks.
	stats.Reset();
	EXPECT_EQ(stats.AllocationsPerTick(), 0.0);
}
TEST(HostTickStats, ServerFrameProcessorTimeAddsUpUntilReset)
{
	CHostTickStats stats;
	const int64_t parts[CHostTickStats::PART_COUNT] = {5000, 0, 0, 0};
	stats.Record(parts, 0, 3000);
	stats.Record(parts, 0, 4000);
	stats.Record(parts);
	EXPECT_EQ(stats.ServerFrameCpuNanoseconds(), 7000);
	stats.Reset();
	EXPECT_EQ(stats.ServerFrameCpuNanoseconds(), 0);

	// The thread's clock only goes forward while the thread works.
	const int64_t before = CHostTickStats::ThreadCpuNanoseconds();
	volatile double sink = 0.0;
	for (int i = 0; i < 200000; ++i)
		sink = sink + static_cast<double>(i);
	EXPECT_GT(CHostTickStats::ThreadCpuNanoseconds(), before);
}

// A level left running keeps its statistics in the memory it started with:
// a million ticks and the questions between them add nothing to the heap (a
// list of every tick's cost grew by 8 bytes a tick).
TEST(HostTickStats, AMillionTicksKeepTheMemoryTheFirstTickHad)
{
	auto stats = std::make_unique<CHostTickStats>();
	RecordTick(*stats, 40);
	const size_t before = HeapBytesInUse();
	for (int tick = 1; tick < (1 << 20); ++tick)
	{
		RecordTick(*stats, 20 + tick % 97, tick % 13, 5, 0, 1);
		if (tick % (1 << 16) == 0)
		{
			EXPECT_GT(stats->PercentileMicroseconds(0.99), stats->MedianMicroseconds());
		}
	}
	const size_t after = HeapBytesInUse();
	EXPECT_EQ(stats->TickCount(), 1 << 20);
	EXPECT_LT(after > before ? after - before : 0, 64u * 1024u);
	EXPECT_NEAR(stats->AllocationsPerTick(), 1.0, 1e-5);
}
} // namespace
