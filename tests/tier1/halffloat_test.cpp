/*
 * Pins the conversion between floats and 16-bit halfs with a table of exact values for each
 * direction, then a sweep of bit patterns through both functions in turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tier1/halffloat.h"

namespace
{
TEST(HalfFloatTest, HalfsReadAsTheirValues)
{
	struct Case
	{
		uint16 half;
		float value;
	};
	// Each value is exact in a float, so plain equality works. 0x3555 has exponent 13 and mantissa
	// 341: (1 + 341/1024) / 4 = 0.333251953125.
	const Case cases[] = {
		{0x0000, 0.0f},
		{0x3C00, 1.0f},
		{0xC000, -2.0f},
		{0x3555, 0.333251953125f},
		{0x7BFF, 65504.0f},
		{0x7C00, 65504.0f},   // exponent 31, mantissa 0: not an infinity
		{0xFC00, -65504.0f},
		{0x7C01, 0.0f},       // exponent 31, other mantissa: 0, not NaN
		{0x0001, 5.9604644775390625e-8f},  // 2^-24
		{0x83FF, -1023.0f * 5.9604644775390625e-8f},
	};
	for (const Case &c : cases)
		EXPECT_EQ(HalfToFloat(c.half), c.value) << std::hex << c.half;
}

TEST(HalfFloatTest, FloatsTruncateIntoHalfs)
{
	struct Case
	{
		float value;
		uint16 half;
	};
	const Case cases[] = {
		{1.0f, 0x3C00},
		{-2.0f, 0xC000},
		{1.0009765f, 0x3C00},  // just below the next half: truncated
		{70000.0f, 0x7BFF},
		{-std::numeric_limits<float>::infinity(), 0xFBFF},
		{std::numeric_limits<float>::quiet_NaN(), 0x0000},
		{1e-9f, 0x0000},
		{-1e-9f, 0x8000},
		{3.0f * 5.9604644775390625e-8f, 0x0003},  // a denormal
	};
	for (const Case &c : cases)
		EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(HalfFloatTest, EveryFiniteHalfSurvivesARoundTrip)
{
	// The counter is wider than a half because a uint16 would wrap to 0 before reaching 0x10000
	// and the loop would never end.
	for (uint32 half = 0; half < 0x10000; half++)
	{
		// Patterns with exponent 31 cannot come back: 0x7C00 reads as 65504, which is written as
		// 0x7BFF. Negative zero is left out too.
		if ((half & 0x7C00) == 0x7C00 || half == 0x8000)
			continue;
		EXPECT_EQ(FloatToHalf(HalfToFloat(static_cast<uint16>(half))), half);
	}
}
} // namespace
