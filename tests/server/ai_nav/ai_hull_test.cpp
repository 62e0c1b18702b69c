/*
 * Checks that hull names map to hull numbers and back, with the human hull as the answer for an
 * unknown, empty or null name, and that sizes and bits match the hull table.
 */
#include <gtest/gtest.h>

#include "server/ai_nav/ai_hull.h"

namespace
{
TEST(HullTest, NamesResolveToTheirHullIgnoringCaseAndUnknownNamesToHuman)
{
	const struct
	{
		const char *name;
		int hull;
	} cases[] = {
		{"medium_hull", MEDIUM_HULL},
		{"MEDIUM_TALL_HULL", MEDIUM_TALL_HULL},
		{"Large_Centered_Hull", LARGE_CENTERED_HULL},
		{"no such hull", HUMAN_HULL},
		{"", HUMAN_HULL},
		{nullptr, HUMAN_HULL},
	};
	for (const auto &c : cases)
		EXPECT_EQ(AI_HullFromName(c.name), c.hull) << (c.name ? c.name : "(none)");
	// The round trip through every hull would fail if two hulls shared a name.
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		EXPECT_EQ(AI_HullFromName(AI_HullName(hull)), hull);
}

TEST(HullTest, ExtentsAndBitsComeFromTheTable)
{
	EXPECT_EQ(AI_HullHeight(TINY_CENTERED_HULL), 8.0f);
	EXPECT_EQ(AI_HullWidth(WIDE_SHORT_HULL), 70.0f);
	EXPECT_EQ(AI_HullLength(SMALL_CENTERED_HULL), 40.0f);
	EXPECT_EQ(AI_HullBits(MEDIUM_TALL_HULL), 512);
	for (int hull = 0; hull < NUM_HULLS; ++hull)
	{
		// A hull's bit is 1 shifted by its number: 512 above is 1 << 9, hull 9. Length and width
		// must agree, so every hull has a square base.
		EXPECT_EQ(AI_HullBits(hull), 1 << hull);
		EXPECT_EQ(AI_HullLength(hull), AI_HullWidth(hull)) << AI_HullName(hull);
	}
	EXPECT_EQ(AI_HullSmallMins(WIDE_HUMAN_HULL), Vector(-10, -10, 0));
	EXPECT_EQ(AI_HullSmallMaxs(LARGE_CENTERED_HULL), Vector(30, 30, 30));
	EXPECT_EQ(AI_HullMins(HUMAN_HULL), Vector(-13, -13, 0));
	EXPECT_EQ(AI_HullMaxs(MEDIUM_HULL), Vector(16, 16, 64));
}
} // namespace
