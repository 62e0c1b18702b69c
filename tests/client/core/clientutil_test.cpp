#include "client/core/clientutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "client/core/engineinterfaces.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/seededrandom.h"
#include "testglobals.h"
#include "waterbelowtrace.h"
#include "tier1/angles.h"

namespace
{
TEST(ClientUtil, CopyNameForDisplayMasksTokensAndFormatsAndDoublesAmpersandsThatFit)
{
	struct Case
	{
		const char *name;
		int size;
		const char *expected;
	} cases[] = {
		{"#a%b&c", 8, "*a*b&&c"},
		{"a#b", 8, "a#b"},      // only a leading hash is a token
		{"a&", 3, "a"},         // both copies and the terminator do not fit
		{"a&", 4, "a&&"},
		{"abcdef", 4, "abc"},
		{"%%", 1, ""},
		{nullptr, 4, ""},
	};
	for (const Case &c : cases)
	{
		char out[16];
		memset(out, 'x', sizeof(out));
		CopyNameForDisplay(c.name, out, c.size);
		EXPECT_STREQ(out, c.expected) << (c.name ? c.name : "(null)") << " size " << c.size;
		EXPECT_EQ(out[c.size], 'x') << "wrote past the buffer";
	}
}

TEST(ClientUtil, StaticBuffersAreCutToTheirSize)
{
	const std::string longName(100, 'n');
	EXPECT_EQ(std::string(CopyNameForDisplayStatic(longName.c_str())), std::string(64, 'n'));
	const std::string longText(2000, 't');
	EXPECT_EQ(strlen(FormatToStaticBuffer("%s", longText.c_str())), 1023u);
	EXPECT_STREQ(FormatToStaticBuffer("%d-%s", 7, "x"), "7-x");
}

TEST(ClientUtil, ReadTextTokenSplitsWordsBreakCharactersQuotesAndSkipsComments)
{
	const char *text = "word:second // to the end\n /* block */ \"quoted text\"{x";
	const char *expected[] = {"word", ":", "second", "quoted text", "{", "x"};
	const bool expectedQuoted[] = {false, false, false, true, false, false};
	char token[32];
	bool quoted = true;
	for (size_t i = 0; i < std::size(expected); ++i)
	{
		text = ReadTextToken(text, token, sizeof(token), &quoted);
		ASSERT_NE(text, nullptr) << i;
		EXPECT_STREQ(token, expected[i]);
		EXPECT_EQ(quoted, expectedQuoted[i]) << i;
	}
	EXPECT_EQ(ReadTextToken(text, token, sizeof(token), &quoted), nullptr);
	EXPECT_STREQ(token, "");
	EXPECT_EQ(ReadTextToken("  /* never closed", token, sizeof(token), &quoted), nullptr);
	EXPECT_EQ(ReadTextToken(nullptr, token, sizeof(token), &quoted), nullptr);
}

TEST(ClientUtil, ReadTextTokenCutsALongTokenToTheBufferAndSkipsItsRest)
{
	char token[4];
	memset(token, 'x', sizeof(token));
	const char *rest = ReadTextToken("abcdefg next", token, 4, nullptr);
	EXPECT_STREQ(token, "abc");
	rest = ReadTextToken(rest, token, 4, nullptr);
	EXPECT_STREQ(token, "nex");
	EXPECT_STREQ(rest, "");

	rest = ReadTextToken("\"a long quoted\" b", token, 4, nullptr);
	EXPECT_STREQ(token, "a l");
	EXPECT_STREQ(rest, " b");
}

TEST(ClientUtil, WrapAnglesOnceWrapsEachComponentOnce)
{
	QAngle angles(190.0f, -190.0f, 900.0f);
	WrapAnglesOnce(angles);
	EXPECT_EQ(angles, QAngle(-170.0f, 170.0f, 540.0f));
}

TEST(ClientUtil, AnglesSlerpTurnsTheShortWayRound)
{
	QAngle out;
	AnglesSlerp(QAngle(0, 350, 0), QAngle(0, 10, 0), 0.5f, out);
	EXPECT_NEAR(out.x, 0.0f, 1e-3f);
	EXPECT_NEAR(NormalizeAngle180(out.y), 0.0f, 1e-3f);
}

TEST(ClientUtil, IsClientIndexCoversThePlayerSlots)
{
	CScopedTestGlobals globals(gpGlobals, 0.0f, 0, 2);
	EXPECT_FALSE(IsClientIndex(0));
	EXPECT_TRUE(IsClientIndex(1));
	EXPECT_TRUE(IsClientIndex(2));
	EXPECT_FALSE(IsClientIndex(3));
	globals->m_flCurTime = 12.5f;
	EXPECT_FLOAT_EQ(CurrentClientTime(), 12.5f);
}


TEST(ClientUtil, FindWaterSurfaceHeightHalvesToWithinAUnit)
{
	CWaterBelowTrace water(37.3f);
	IEngineTrace *saved = enginetrace;
	enginetrace = &water;
	const float found = FindWaterSurfaceHeight(Vector(5, 5, 0), 0.0f, 100.0f);
	EXPECT_LE(std::fabs(found - 37.3f), 1.0f);
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 40.0f, 100.0f), 40.0f);  // dry at the bottom
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 0.0f, 30.0f), 30.0f);   // wet at the top
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 37.0f, 37.5f), 37.5f);  // already within a unit
	enginetrace = saved;
}

TEST(ClientUtil, HashSeedAndNameIsTheCrcOfBothSeedsLowByteFirstAndTheName)
{
	// The standard CRC-32 of 01 00 00 00 02 00 00 00 'a' 'b' 'c', and of
	// ff ff ff ff 04 03 02 01.
	EXPECT_EQ(HashSeedAndName(1, 2, "abc"), 0xf7f3e7d5u);
	EXPECT_EQ(HashSeedAndName(-1, 0x01020304, nullptr), 0x37ea84e5u);
}
} // namespace

TEST(ClientUtil, SignedDistanceToSegmentIsNegativeWhenTheClosestPointIsAnEnd)
{
	const Vector start(0, 0, 0), end(10, 0, 0);
	const struct
	{
		Vector point;
		float distance;
		float fraction;
		Vector closest;
	} cases[] = {
		{Vector(5, 3, 0), 3.0f, 5.0f, Vector(5, 0, 0)},
		{Vector(14, 3, 0), -5.0f, 14.0f, Vector(10, 0, 0)},
		{Vector(-3, 4, 0), -5.0f, -3.0f, Vector(0, 0, 0)},
		{Vector(10, 0, 2), 2.0f, 10.0f, Vector(10, 0, 0)},
	};
	for (const auto &c : cases)
	{
		float fraction = 0.0f;
		Vector closest;
		EXPECT_FLOAT_EQ(SignedDistanceToSegment(c.point, start, end, &fraction, &closest), c.distance)
			<< c.point.x << " " << c.point.y;
		EXPECT_FLOAT_EQ(fraction, c.fraction);
		EXPECT_EQ(closest, c.closest);
	}
	EXPECT_FLOAT_EQ(SignedDistanceToSegment(Vector(14, 3, 0), start, end, nullptr, nullptr), -5.0f);
}
