/*
 * Checks that ClampToInt truncates toward zero, holds values beyond the int range, infinities
 * included, to INT_MIN or INT_MAX, and turns NaN into 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "tier1/clamptoint.h"

TEST(ClampToIntTest, HoldsAnyFloatToTheIntRange)
{
	const struct
	{
		double x;
		int expected;
	} cases[] = {
		{-3.9, -3}, {3.9, 3}, {2147483647.0, INT_MAX}, {-2147483648.0, INT_MIN}, {2147483646.5, 2147483646},
		{1e10, INT_MAX}, {-1e30, INT_MIN}, {HUGE_VAL, INT_MAX}, {-HUGE_VAL, INT_MIN}, {std::nan(""), 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(ClampToInt(c.x), c.expected) << c.x;
}
