#include "host/core/costhistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The exact nearest-rank sample of sorted costs.
int64_t NearestRank(const std::vector<int64_t> &sorted, double fraction)
{
	size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
	rank = std::clamp<size_t>(rank, 1, sorted.size());
	return sorted[rank - 1];
}

TEST(HostCostHistogram, EmptyAnswersZeroAndOneCostIsExact)
{
	auto histogram = std::make_unique<CHostCostHistogram>();
	EXPECT_EQ(histogram->Count(), 0);
	EXPECT_EQ(histogram->Percentile(0.5), 0);
	EXPECT_EQ(histogram->Max(), 0);
	EXPECT_EQ(histogram->Min(), 0);

	// However many times, one cost answers itself exactly at every fraction.
	for (int i = 0; i < 5; ++i)
		histogram->Add(123457);
	for (double fraction : {0.0, 0.5, 0.99, 1.0})
		EXPECT_EQ(histogram->Percentile(fraction), 123457) << fraction;
	EXPECT_EQ(histogram->Sum(), 5 * 123457);

	histogram->Reset();
	EXPECT_EQ(histogram->Count(), 0);
	EXPECT_EQ(histogram->Percentile(1.0), 0);
}

// Costs over many magnitudes (a few ns to an hour): the median, p99 and the
// fractions between answer within the resolution of the exact nearest rank,
// exactly below EXACT_BELOW; the extremes are exact.
TEST(HostCostHistogram, PercentilesStayWithinTheResolutionOfTheExactNearestRank)
{
	struct Case
	{
		const char *name;
		int64_t low, high;
	};
	const Case cases[] = {
		{"below the exact limit", 0, CHostCostHistogram::EXACT_BELOW - 1},
		{"ticks", 20'000, 2'000'000},
		{"frames", 1'000'000, 400'000'000},
		{"up to an hour", 1, 3'600'000'000'000},
	};
	std::mt19937_64 random(7);
	for (const Case &c : cases)
	{
		auto histogram = std::make_unique<CHostCostHistogram>();
		std::vector<int64_t> costs;
		// Spread over the range's logarithm, so every magnitude has costs.
		std::uniform_real_distribution<double> exponent(std::log(static_cast<double>(c.low) + 1.0),
			std::log(static_cast<double>(c.high) + 1.0));
		for (int i = 0; i < 20000; ++i)
		{
			const int64_t cost =
				std::clamp<int64_t>(static_cast<int64_t>(std::exp(exponent(random))) - 1, c.low, c.high);
			costs.push_back(cost);
			histogram->Add(cost);
		}
		std::sort(costs.begin(), costs.end());
		for (double fraction : {0.0, 0.01, 0.25, 0.5, 0.9, 0.99, 0.999, 1.0})
		{
			const int64_t exact = NearestRank(costs, fraction);
			const int64_t answer = histogram->Percentile(fraction);
			const int64_t allowed = exact < CHostCostHistogram::EXACT_BELOW
				? 0
				: exact / CHostCostHistogram::RESOLUTION_DIVISOR;
			EXPECT_LE(std::abs(answer - exact), allowed) << c.name << " at " << fraction;
		}
		EXPECT_EQ(histogram->Max(), costs.back()) << c.name;
		EXPECT_EQ(histogram->Min(), costs.front()) << c.name;
		EXPECT_EQ(histogram->Count(), 20000) << c.name;
	}
}

// The largest cost an int64_t holds has a bucket, a negative one counts as
// 0, and fractions outside 0 .. 1 (or not a number) are clamped.
TEST(HostCostHistogram, ExtremeCostsAndFractions)
{
	auto histogram = std::make_unique<CHostCostHistogram>();
	histogram->Add(-50);
	histogram->Add(INT64_MAX);
	EXPECT_EQ(histogram->Min(), 0);
	EXPECT_EQ(histogram->Max(), INT64_MAX);
	EXPECT_EQ(histogram->Percentile(-3.0), 0);
	EXPECT_EQ(histogram->Percentile(std::nan("")), 0);
	EXPECT_EQ(histogram->Percentile(7.0), INT64_MAX);
	EXPECT_LE(INT64_MAX - histogram->Percentile(1.0), INT64_MAX / CHostCostHistogram::RESOLUTION_DIVISOR);
}
} // namespace
