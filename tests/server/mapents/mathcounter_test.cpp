// The counter, remap and colour blend driven through their inputs, with a
// probe recording their outputs.
#include <gtest/gtest.h>

#include "logictest.h"
#include "server/mapents/mathcounter.h"
#include "spewcapture.h"

namespace
{
class MathTest : public LogicTest
{
protected:
	// Takes the keys by value, so it can add the three outputs to its own copy. The probe logs a
	// hit as "max" or "min" and a value as the number itself.
	CMathCounter *MakeCounter(std::vector<std::pair<const char *, const char *>> keys)
	{
		keys.push_back({"OutValue", "probe,TakeAnything,,0,-1"});
		keys.push_back({"OnHitMax", "probe,TakeString,max,0,-1"});
		keys.push_back({"OnHitMin", "probe,TakeString,min,0,-1"});
		return MakeLogic<CMathCounter>("math_counter", 0, keys);
	}
	// Sends one input, lets the clock run so the queued outputs arrive, and returns the lines
	// logged since the last call. Each expectation therefore lists the outputs of that one input.
	Lines Apply(CBaseEntity *entity, const char *input, float value)
	{
		Input(entity, input, FloatValue(value));
		RunFor(0.015f);
		return Log();
	}
};
} // namespace

TEST_F(MathTest, CounterFiresEachEndOnceBeforeTheValue)
{
	CMathCounter *counter = MakeCounter({{"min", "0"}, {"max", "10"}, {"startvalue", "9"}});
	// 9 + 5 = 14 is held at 10, and the hit is reported before the value.
	EXPECT_EQ(Apply(counter, "Add", 5.0f), (Lines{"TakeString max", "TakeAnything 10"}));
	// 10 + 1 is held at 10 again, but the counter was already at its maximum, so only the value
	// fires.
	EXPECT_EQ(Apply(counter, "Add", 1.0f), (Lines{"TakeAnything 10"}));
	// 10 - 20 = -10 is held at 0. This is the first arrival at the minimum, so its hit fires.
	EXPECT_EQ(Apply(counter, "Subtract", 20.0f), (Lines{"TakeString min", "TakeAnything 0"}));
	EXPECT_EQ(Apply(counter, "SetValue", 4.0f), (Lines{"TakeAnything 4"}));
	EXPECT_EQ(Apply(counter, "Multiply", 2.0f), (Lines{"TakeAnything 8"}));
	EXPECT_EQ(Apply(counter, "Divide", 4.0f), (Lines{"TakeAnything 2"}));
}

TEST_F(MathTest, CounterStartValueIsAWholeNumberClampedSilently)
{
	struct Case
	{
		const char *start;
		const char *max;
		float expected;
	};
	// Reading skips leading blanks and stops at the first character that is no part of a whole
	// number: "7.9" gives 7 and "  -3x" gives -3. A maximum of 0 with no minimum means no range,
	// so those two stand; with a maximum of 5 the 7 is held at 5.
	for (const Case &c : {Case{"7.9", "0", 7.0f}, Case{"  -3x", "0", -3.0f}, Case{"7.9", "5", 5.0f}})
	{
		CMathCounter *counter = MakeCounter({{"startvalue", c.start}, {"max", c.max}});
		EXPECT_EQ(counter->CurrentValue(), c.expected) << c.start << " max " << c.max;
	}
	RunFor(0.015f);
	// The third counter was clamped at its spawn, yet neither a hit nor a value may be logged.
	EXPECT_TRUE(Log().empty());
}

TEST_F(MathTest, CounterWithoutRangeNeverClampsNorHits)
{
	// With neither key given both ends are 0, which means no range: 0 + 500 = 500, then 500 - 1000
	// = -500, each without a hit.
	CMathCounter *counter = MakeCounter({});
	EXPECT_EQ(Apply(counter, "Add", 500.0f), (Lines{"TakeAnything 500"}));
	EXPECT_EQ(Apply(counter, "Subtract", 1000.0f), (Lines{"TakeAnything -500"}));
}

TEST_F(MathTest, DivideByZeroIsReportedAndStillFiresTheUnchangedValue)
{
	CMathCounter *counter = MakeCounter({{"startvalue", "6"}});
	// Must exist before the input, or the report would go by uncaptured.
	CSpewCapture spew;
	EXPECT_EQ(Apply(counter, "Divide", 0.0f), (Lines{"TakeAnything 6"}));
	EXPECT_EQ(Reported(spew), "LEVEL DESIGN ERROR: Divide by zero in math_value\n");
}

TEST_F(MathTest, SilentSetLeavesTheHitFlagsAndRangeSettersKeepItOrdered)
{
	CMathCounter *counter = MakeCounter({{"max", "10"}});
	// 50 is still held at 10, but nothing fires and the maximum is not noted as hit.
	EXPECT_EQ(Apply(counter, "SetValueNoFire", 50.0f), Lines{});
	EXPECT_EQ(counter->CurrentValue(), 10.0f);
	// Adding 0 changes no value; it only runs the check that the silent set left out, and so the
	// hit comes now.
	EXPECT_EQ(Apply(counter, "Add", 0.0f), (Lines{"TakeString max", "TakeAnything 10"}));

	// The value 10 is raised to the new minimum 20. That is also the maximum now, yet only the
	// minimum's hit is reported.
	EXPECT_EQ(Apply(counter, "SetHitMin", 20.0f), (Lines{"TakeString min", "TakeAnything 20"}))
		<< "a minimum above the maximum moves the maximum with it";
	EXPECT_EQ(counter->m_flMax, 20.0f);
	// The reverse case: 20 is lowered to -5 and the minimum follows. The maximum's hit fires a
	// second time, so the step before had cleared it.
	EXPECT_EQ(Apply(counter, "SetHitMax", -5.0f), (Lines{"TakeString max", "TakeAnything -5"}));
	EXPECT_EQ(counter->m_flMin, -5.0f);
}

TEST_F(MathTest, RemapExtrapolatesUnlessOutOfRangeIsIgnored)
{
	CMathRemap *remap = MakeLogic<CMathRemap>("math_remap", 0,
		{{"in1", "0"}, {"in2", "10"}, {"out1", "0"}, {"out2", "100"}, {"OutValue", "probe,TakeAnything,,0,-1"}});
	// 15 lies half a range past the input end of 10, and the output goes on by the same slope: 15
	// * 10 = 150.
	EXPECT_EQ(Apply(remap, "InValue", 15.0f), (Lines{"TakeAnything 150"}));
	Input(remap, "Disable");
	EXPECT_EQ(Apply(remap, "InValue", 5.0f), Lines{});

	CMathRemap *strict = MakeLogic<CMathRemap>("math_remap", SF_MATH_REMAP_IGNORE_OUT_OF_RANGE,
		{{"in1", "10"}, {"in2", "0"}, {"out1", "0"}, {"out2", "100"}, {"OutValue", "probe,TakeAnything,,0,-1"}});
	EXPECT_EQ(Apply(strict, "InValue", 15.0f), Lines{});
	// The inputs 10 and 0 are swapped to 0 and 10 while the outputs keep their order, so 2 gives
	// 20. Swapping the outputs as well would give 80.
	EXPECT_EQ(Apply(strict, "InValue", 2.0f), (Lines{"TakeAnything 20"})) << "the input ends are put in order";

	// Equal input ends would leave a range of zero width to divide by, so 0 to 1 is used instead
	// and 0.5 gives half of 10.
	CMathRemap *empty = MakeLogic<CMathRemap>("math_remap", 0,
		{{"in1", "2"}, {"in2", "2"}, {"out1", "0"}, {"out2", "10"}, {"OutValue", "probe,TakeAnything,,0,-1"}});
	EXPECT_EQ(empty->m_flInMin, 0.0f);
	EXPECT_EQ(empty->m_flInMax, 1.0f);
	EXPECT_EQ(Apply(empty, "InValue", 0.5f), (Lines{"TakeAnything 5"}));
}

TEST_F(MathTest, ColorBlendTruncatesWithinTheTwoColours)
{
	CMathColorBlend *blend = MakeLogic<CMathColorBlend>("math_colorblend", 0,
		{{"inmin", "0"}, {"inmax", "1"}, {"colormin", "0 0 0 0"}, {"colormax", "255 255 255 255"},
			{"OutColor", "probe,TakeAnything,,0,-1"}});
	// 255 * 0.5 = 127.5, and the fraction is dropped, not rounded.
	EXPECT_EQ(Apply(blend, "InValue", 0.5f), (Lines{"TakeAnything 127 127 127 127"}));
	EXPECT_EQ(Apply(blend, "InValue", 2.0f), (Lines{"TakeAnything 255 255 255 255"})) << "clamped to the range";

	CMathColorBlend *down = MakeLogic<CMathColorBlend>("math_colorblend", SF_COLOR_BLEND_IGNORE_OUT_OF_RANGE,
		{{"inmin", "0"}, {"inmax", "4"}, {"colormin", "200 10 0 255"}, {"colormax", "100 10 3 255"},
			{"OutColor", "probe,TakeAnything,,0,-1"}});
	// A quarter of the way, worked out for each channel by itself: 200 - 25 = 175, 10 stays, 0.75
	// drops to 0, and 255 stays.
	EXPECT_EQ(Apply(down, "InValue", 1.0f), (Lines{"TakeAnything 175 10 0 255"}));
	// With the flag, a value below inmin is ignored instead of being held at the first colour.
	EXPECT_EQ(Apply(down, "InValue", -1.0f), Lines{});
}
