#include "host/physics/pairtable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

// The table answers as a map does, through its growth, for keys made the
// way the environment makes them (two serials, the lower first) and for
// keys that all share their low bits.
TEST(PairTable, AnswersAsAMapThroughGrowth)
{
	CPairTable<int> table;
	std::unordered_map<uint64_t, int> expected;
	EXPECT_EQ(table.Find(1), nullptr) << "empty";
	std::mt19937 rng(7);
	std::uniform_int_distribution<uint32_t> serial(1, 3000);
	for (int i = 0; i < 20000; ++i)
	{
		uint32_t a = serial(rng), b = serial(rng);
		if (a > b)
			std::swap(a, b);
		const uint64_t key = i % 4 == 0 ? (static_cast<uint64_t>(i) << 32) : (static_cast<uint64_t>(a) << 32) | b;
		table[key] = i;
		expected[key] = i;
	}
	ASSERT_EQ(table.Count(), expected.size());
	for (const auto &[key, value] : expected)
	{
		const int *found = table.Find(key);
		ASSERT_NE(found, nullptr) << key;
		EXPECT_EQ(*found, value) << key;
	}
	EXPECT_EQ(table.Find(static_cast<uint64_t>(4000) << 32 | 4001), nullptr) << "a key never added";

	// A key looked up without a value gets a value-initialised one.
	CPairTable<double> times;
	EXPECT_EQ(times[42], 0.0);
	times[42] = 1.5;
	EXPECT_EQ(times[42], 1.5);
	EXPECT_EQ(times.Count(), 1u);
}
