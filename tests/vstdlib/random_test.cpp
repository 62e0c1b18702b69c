#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "tier0/allocationcount.h"
#include "tier0/memalloc.h"
#include "vstdlib/ikeyvaluessystem.h"
#include "vstdlib/random.h"

TEST(Random, SeedFixesTheSequence)
{
	RandomSeed(42);
	float a[8];
	for (float &v : a)
		v = RandomFloat(0.0f, 1.0f);
	RandomSeed(42);
	for (float v : a)
		EXPECT_EQ(RandomFloat(0.0f, 1.0f), v);
}

TEST(Random, ParkMillerFirstValuesAreTheDocumentedOnes)
{
	// The minimal standard generator from seed 1 gives 16807, 282475249,
	// 1622650073 ...; the shuffle table takes the 9th to 40th values, so the
	// first draw returns the 32nd value after the warm-up.
	CUniformRandomStream s;
	s.SetSeed(1);
	long long x = 1;
	std::vector<long long> seq;
	for (int i = 0; i < 64; ++i)
	{
		x = (x * 16807) % 2147483647;
		seq.push_back(x);
	}
	// Warm-up: 8 values, table: the next 32 (filled from the top, so iv[0]
	// holds the 40th value), and the first draw steps once more.
	int first = s.GenerateRandomNumber();
	int j = static_cast<int>(seq[39] / (1 + (2147483647 - 1) / 32));
	// iv[j] was filled with value index 39 - j.
	EXPECT_EQ(first, seq[39 - j]);
}

// Every seed gives a stream: 0 and INT_MIN (whose magnitude 2^31 is 1
// modulo the generator's 2^31 - 1) draw as seed 1 does.
TEST(Random, SeedsZeroAndIntMinDrawAsSeedOne)
{
	CUniformRandomStream one;
	one.SetSeed(1);
	std::vector<int> expected;
	for (int i = 0; i < 40; ++i)
		expected.push_back(one.GenerateRandomNumber());
	for (const int seed : {0, INT32_MIN})
	{
		CUniformRandomStream s;
		s.SetSeed(seed);
		std::vector<int> drawn;
		for (int i = 0; i < 40; ++i)
			drawn.push_back(s.GenerateRandomNumber());
		EXPECT_EQ(drawn, expected) << seed;
	}
}

TEST(Random, RangesHoldAndIntsCoverTheirRange)
{
	RandomSeed(7);
	std::set<int> seen;
	for (int i = 0; i < 2000; ++i)
	{
		float f = RandomFloat(-2.0f, 3.0f);
		EXPECT_GE(f, -2.0f);
		EXPECT_LT(f, 3.0f);
		int n = RandomInt(-3, 3);
		EXPECT_GE(n, -3);
		EXPECT_LE(n, 3);
		seen.insert(n);
	}
	EXPECT_EQ(seen.size(), 7u);
	EXPECT_EQ(RandomInt(5, 5), 5);
	EXPECT_EQ(RandomInt(5, 1), 5);
	int big = RandomInt(-2147483647 - 1, 2147483647);
	(void)big; // must not overflow
}

TEST(Random, IntsAreTheDrawsReducedAsTheGeneratorDefinesThem)
{
	// Each value is the next accepted draw modulo the range, a draw above
	// the largest whole multiple of the range being drawn again; ranges wider
	// than one draw take two. Worked out here in 64 bits beside the stream,
	// for small, power-of-two, odd, huge and negative ranges.
	constexpr long long kValues = 2147483646;
	const struct
	{
		int lo, hi;
	} ranges[] = {{0, 1}, {0, 32767}, {-3, 3}, {1, 3}, {0, 359}, {0, 0x3FFFFFFF}, {0, 0x40000000},
		{-2147483647 - 1, -1}, {0, 2147483645}, {0, 2147483646}, {-2147483647 - 1, 2147483647}};
	for (const auto &r : ranges)
	{
		CUniformRandomStream stream, reference;
		stream.SetSeed(1234);
		reference.SetSeed(1234);
		const long long range = static_cast<long long>(r.hi) - r.lo + 1;
		for (int i = 0; i < 500; ++i)
		{
			long long expected;
			if (range <= kValues)
			{
				long long n;
				do
				{
					n = reference.GenerateRandomNumber();
				} while (n > kValues - kValues % range);
				expected = r.lo + n % range;
			}
			else
			{
				const long long total = kValues * kValues;
				long long n;
				do
				{
					const long long high = reference.GenerateRandomNumber() - 1;
					n = high * kValues + (reference.GenerateRandomNumber() - 1);
				} while (n >= total - total % range);
				expected = r.lo + n % range;
			}
			ASSERT_EQ(stream.RandomInt(r.lo, r.hi), expected) << r.lo << ".." << r.hi << " draw " << i;
		}
	}
}

TEST(Random, GaussianHasRoughlyUnitSpread)
{
	CUniformRandomStream u;
	u.SetSeed(3);
	CGaussianRandomStream g(&u);
	double sum = 0, sq = 0;
	const int n = 20000;
	for (int i = 0; i < n; ++i)
	{
		double v = g.RandomFloat(1.0f, 2.0f);
		sum += v;
		sq += v * v;
	}
	double mean = sum / n;
	double var = sq / n - mean * mean;
	EXPECT_NEAR(mean, 1.0, 0.05);
	EXPECT_NEAR(std::sqrt(var), 2.0, 0.05);
}

TEST(KeyValuesSystem, SymbolsIgnoreCaseAndKeepFirstSpelling)
{
	IKeyValuesSystem *kvs = KeyValuesSystem();
	HKeySymbol a = kvs->GetSymbolForString("SymbolTestName");
	EXPECT_EQ(kvs->GetSymbolForString("symboltestname"), a);
	EXPECT_STREQ(kvs->GetStringForSymbol(a), "SymbolTestName");
	EXPECT_EQ(kvs->GetSymbolForString("never-made-symbol", false), INVALID_KEY_SYMBOL);
	EXPECT_EQ(kvs->GetStringForSymbol(INVALID_KEY_SYMBOL), nullptr);
	EXPECT_NE(kvs->GetSymbolForString("other"), a);
}

// A freed key's memory goes to the next key instead of the engine
// allocator; a block too small for a key (or a larger key) never takes that
// path.
TEST(KeyValuesSystem, FreedKeyMemoryServesTheNextKey)
{
	IKeyValuesSystem *kvs = KeyValuesSystem();
	kvs->RegisterSizeofKeyValues(40);
	void *first = kvs->AllocKeyValuesMemory(40);
	ASSERT_NE(first, nullptr);
	EXPECT_GE(g_pMemAlloc->GetSize(first), 40u);
	kvs->FreeKeyValuesMemory(first);
	const int64 allocations = MemAlloc_Allocations();
	void *second = kvs->AllocKeyValuesMemory(24);
	EXPECT_EQ(second, first);
	EXPECT_EQ(MemAlloc_Allocations(), allocations);

	// A small block freed here is not kept: the next key is whole.
	void *small = g_pMemAlloc->Alloc(8);
	kvs->FreeKeyValuesMemory(small);
	void *third = kvs->AllocKeyValuesMemory(40);
	EXPECT_GE(g_pMemAlloc->GetSize(third), 40u);
	// A key larger than the registered size is never a kept block.
	kvs->FreeKeyValuesMemory(second);
	void *large = kvs->AllocKeyValuesMemory(400);
	EXPECT_NE(large, second);
	EXPECT_GE(g_pMemAlloc->GetSize(large), 400u);
	kvs->FreeKeyValuesMemory(large);
	kvs->FreeKeyValuesMemory(third);
}

// A key size registered larger than before lets go of the kept blocks: a
// block kept for the old size must not be handed to a key of the new one.
TEST(KeyValuesSystem, ALargerKeySizeNeverGetsABlockKeptForASmallerOne)
{
	IKeyValuesSystem *kvs = KeyValuesSystem();
	kvs->RegisterSizeofKeyValues(48);
	void *kept = kvs->AllocKeyValuesMemory(48);
	ASSERT_NE(kept, nullptr);
	const size_t keptSize = g_pMemAlloc->GetSize(kept);
	kvs->FreeKeyValuesMemory(kept);
	const int newSize = static_cast<int>(keptSize) + 16;
	kvs->RegisterSizeofKeyValues(newSize);
	void *next = kvs->AllocKeyValuesMemory(newSize);
	ASSERT_NE(next, nullptr);
	EXPECT_GE(g_pMemAlloc->GetSize(next), static_cast<size_t>(newSize));
	kvs->FreeKeyValuesMemory(next);
}
