/*
 * Exercises a pool of equal-sized blocks through its public calls: size limits, growth by blobs,
 * reuse order, zeroing and leak reports. Each test builds its own pools, and several use Take to
 * draw blocks until the pool refuses. Blocks go back before their pool is destroyed, except in the
 * leak test, which leaves some out on purpose. That test also changes the report function, which
 * is shared by all pools, and sets it back to null before it ends.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tier0/memalloc.h"
#include "tier1/mempool.h"

namespace
{
// Allocates n blocks, filling each with a pattern, and returns them.
std::vector<void *> Take(CFixedBlockPool &pool, int n)
{
	std::vector<void *> out;
	for (int i = 0; i < n; ++i)
	{
		void *p = pool.Alloc(static_cast<size_t>(pool.BlockSize()));
		// The result may be shorter than n, so callers check its size to learn how many blocks
		// were granted.
		if (!p)
			break;
		// Every byte is written, so blocks that overlapped each other or the pool's own data would
		// be likely to upset later calls.
		memset(p, 0xA5, static_cast<size_t>(pool.BlockSize()));
		out.push_back(p);
	}
	return out;
}
} // namespace

TEST(FixedBlockPool, BlockSizeIsAtLeastFourAndLargerRequestsFail)
{
	struct Case
	{
		// Sizes below 4, negative ones included, become 4; larger ones are kept as asked, so 5
		// stays 5.
		int asked, blockSize;
	} cases[] = {{2, 4}, {0, 4}, {-5, 4}, {4, 4}, {5, 5}, {12, 12}, {100, 100}};
	for (const Case &c : cases)
	{
		CFixedBlockPool pool(c.asked, 4, CFixedBlockPool::GROW_FAST, "test");
		EXPECT_EQ(pool.BlockSize(), c.blockSize) << c.asked;
		EXPECT_EQ(pool.Alloc(static_cast<size_t>(c.blockSize) + 1), nullptr) << c.asked;
		void *p = pool.Alloc(static_cast<size_t>(c.blockSize));
		ASSERT_NE(p, nullptr) << c.asked;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % sizeof(void *), 0u) << c.asked;
		pool.Free(p);
	}
	CFixedBlockPool small(2, 4, CFixedBlockPool::GROW_FAST, "small");
	EXPECT_EQ(small.Alloc(5), nullptr);
	EXPECT_EQ(small.Count(), 0);
}

TEST(FixedBlockPool, BlobsGrowByMode)
{
	// Blob count after n allocations, for each mode with 10 blocks per blob.
	struct Case
	{
		// GROW_FAST blobs hold 10, 20, 30 blocks, so totals are 10, 30, 60 and the 61st block
		// needs a fourth blob. GROW_SLOW adds 10 each time: 45 blocks take 5 blobs. GROW_NONE
		// stops at its first 10.
		int mode, allocations, blobs, granted;
	} cases[] = {
		{CFixedBlockPool::GROW_FAST, 10, 1, 10}, {CFixedBlockPool::GROW_FAST, 11, 2, 11},
		{CFixedBlockPool::GROW_FAST, 30, 2, 30}, {CFixedBlockPool::GROW_FAST, 31, 3, 31}, // second blob 20
		{CFixedBlockPool::GROW_FAST, 60, 3, 60}, {CFixedBlockPool::GROW_FAST, 61, 4, 61}, // third blob 30
		{CFixedBlockPool::GROW_SLOW, 20, 2, 20}, {CFixedBlockPool::GROW_SLOW, 21, 3, 21},
		{CFixedBlockPool::GROW_SLOW, 45, 5, 45}, {CFixedBlockPool::GROW_NONE, 15, 1, 10},
	};
	for (const Case &c : cases)
	{
		CFixedBlockPool pool(12, 10, c.mode, "grow");
		std::vector<void *> blocks = Take(pool, c.allocations);
		EXPECT_EQ(static_cast<int>(blocks.size()), c.granted) << c.mode << " " << c.allocations;
		EXPECT_EQ(pool.BlobCount(), c.blobs) << c.mode << " " << c.allocations;
		// A set drops duplicates, so equal sizes mean no block was handed out twice.
		EXPECT_EQ(std::set<void *>(blocks.begin(), blocks.end()).size(), blocks.size());
		for (void *p : blocks)
			pool.Free(p);
	}
}

TEST(FixedBlockPool, FreedBlocksComeBackFirstAndCountsTrackUse)
{
	CFixedBlockPool pool(16, 8, CFixedBlockPool::GROW_NONE, "lifo");
	std::vector<void *> blocks = Take(pool, 8);
	ASSERT_EQ(blocks.size(), 8u);
	EXPECT_EQ(pool.Alloc(1), nullptr); // no growth
	// Blocks of one blob come in address order.
	for (size_t i = 1; i < blocks.size(); ++i)
		EXPECT_EQ(static_cast<char *>(blocks[i]) - static_cast<char *>(blocks[i - 1]), 16);
	pool.Free(blocks[2]);
	pool.Free(blocks[5]);
	pool.Free(nullptr);
	// Two of the eight went back and the null was ignored; the peak stays at 8.
	EXPECT_EQ(pool.Count(), 6);
	EXPECT_EQ(pool.PeakCount(), 8);
	// Block 5 was freed last, so it returns before block 2.
	EXPECT_EQ(pool.Alloc(16), blocks[5]);
	EXPECT_EQ(pool.Alloc(16), blocks[2]);
	EXPECT_EQ(pool.Count(), 8);

	// Clear frees the blob; a no-growth pool then makes its one blob again.
	pool.Clear();
	EXPECT_EQ(pool.Count(), 0);
	EXPECT_EQ(pool.PeakCount(), 0);
	EXPECT_EQ(pool.BlobCount(), 0);
	// Clear has released the old blob, so the old pointers are replaced here, never freed. Nine
	// are asked for, eight granted.
	blocks = Take(pool, 9);
	EXPECT_EQ(blocks.size(), 8u);
	EXPECT_EQ(pool.BlobCount(), 1);
	for (void *p : blocks)
		pool.Free(p);
}

TEST(FixedBlockPool, ZeroingAllocations)
{
	CFixedBlockPool pool(24, 2, CFixedBlockPool::GROW_SLOW, "zero");
	unsigned char *a = static_cast<unsigned char *>(pool.AllocUnchecked());
	memset(a, 0xFF, 24);
	pool.Free(a);
	unsigned char *b = static_cast<unsigned char *>(pool.AllocZero(10));
	// The zero checks mean something only if this is the block just filled with 0xFF; new memory
	// might be zero already.
	ASSERT_EQ(b, a);
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(b[i], 0) << i;
	EXPECT_EQ(b[10], 0xFF); // only the requested bytes are cleared
	memset(b, 0xFF, 24);
	pool.Free(b);
	unsigned char *c = static_cast<unsigned char *>(pool.AllocOne());
	ASSERT_EQ(c, a);
	for (int i = 0; i < 24; ++i)
		EXPECT_EQ(c[i], 0) << i;
	// One block is still free, so the refusal comes from the size: 25 exceeds 24.
	EXPECT_EQ(pool.AllocZero(25), nullptr);
	pool.Free(c);
}

TEST(FixedBlockPool, PoolWithoutBlocksFails)
{
	CFixedBlockPool pool(8, 0, CFixedBlockPool::GROW_FAST, "empty");
	EXPECT_EQ(pool.Alloc(8), nullptr);
	EXPECT_EQ(pool.AllocOne(), nullptr);
	EXPECT_EQ(pool.BlobCount(), 0);
	EXPECT_EQ(pool.Count(), 0);
}

namespace
{
std::string g_Report;
void RecordReport(const char *fmt, ...)
{
	char buf[256];
	va_list args;
	va_start(args, fmt);
	vsnprintf(buf, sizeof(buf), fmt, args);
	va_end(args);
	// Appending means an unexpected second report would also show in the final comparison.
	g_Report += buf;
}
} // namespace

TEST(FixedBlockPool, LeaksAreReportedOnlyThroughTheReportFunction)
{
	// Taken before any pool exists, to show at the end that destroyed pools return their memory
	// even with blocks still out.
	int64 liveBlocks = g_pMemAlloc->LiveBlocks();
	g_Report.clear();
	{
		CFixedBlockPool pool(8, 4, CFixedBlockPool::GROW_FAST, "quiet");
		pool.Alloc(8);
	}
	EXPECT_EQ(g_Report, "");

	CFixedBlockPool::SetReportFunction(RecordReport);
	{
		CFixedBlockPool pool(8, 4, CFixedBlockPool::GROW_FAST, "leaky");
		// Seven blocks span two blobs (4 + 8), and the report counts the blocks still out, not the
		// blobs or their capacity.
		Take(pool, 7);
	}
	{
		CFixedBlockPool pool(8, 4, CFixedBlockPool::GROW_FAST, "tidy");
		pool.Free(pool.Alloc(8));
	}
	CFixedBlockPool::SetReportFunction(nullptr);
	EXPECT_EQ(g_Report, "Memory leak: mempool blocks left in memory: 7\n");
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), liveBlocks);
}
