/*
 * Exercises the absolute, relative and timing tag lists of CChoreoEvent and the mapping between
 * playback and shifted fractions that paired absolute tags define. AddGestureTags builds the
 * two-tag gesture shared by the mapping tests, and Names joins the names of one absolute list into
 * a string so that its order can be compared at once. The tests build their own events, so no
 * state passes from one to the next. A fraction runs from 0 at the event's start to 1 at its end,
 * and scene times follow from it through the start and end times.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/eventtags.h"
#include "tier1/splines.h"

namespace
{
// A gesture from 0 to 1 with playback tags at 0.2 and 0.6 and shifted tags
// at 0.5 and 0.7 (same names).
void AddGestureTags(CChoreoEvent &event, bool linear)
{
	event.SetEventType(CChoreoEvent::GESTURE);
	event.SetEndTime(1.0f);
	event.AddAbsoluteTag(PLAYBACK, "a", 0.2f);
	event.AddAbsoluteTag(PLAYBACK, "b", 0.6f);
	event.AddAbsoluteTag(SHIFTED, "a", 0.5f);
	event.AddAbsoluteTag(SHIFTED, "b", 0.7f);
	for (int type = 0; type < NUM_ABS_TAG_TYPES; ++type)
	{
		for (int i = 0; i < 2; ++i)
			event.AbsoluteTagAt(type, i)->SetLinear(linear);
	}
}

std::string Names(CChoreoEvent &event, int type)
{
	std::string names;
	for (int i = 0; i < event.NumAbsoluteTags(type); ++i)
		names += event.AbsoluteTagAt(type, i)->Name();
	return names;
}
} // namespace

TEST(EventTags, ShiftedFractionFollowsTheCurveThroughTheTags)
{
	CChoreoEvent event(nullptr);
	AddGestureTags(event, false);
	// The lower end is clamped: -0.1 gives exactly 0 and not an extrapolated negative fraction.
	EXPECT_EQ(event.ShiftedFractionFromPlayback(-0.1f), 0.0f);
	EXPECT_EQ(event.ShiftedFractionFromPlayback(0.0f), 0.0f);
	EXPECT_NEAR(event.ShiftedFractionFromPlayback(0.2f), 0.5f, 1e-6f);
	EXPECT_NEAR(event.ShiftedFractionFromPlayback(0.6f), 0.7f, 1e-6f);
	Vector expected;
	// In the expected curve x is the playback fraction and y the shifted one. The tags are the
	// points (0.2, 0.5) and (0.6, 0.7), and the event's ends (0, 0) and (1, 1) serve as outer
	// points. Playback 0.4 lies halfway from 0.2 to 0.6, hence the parameter 0.5.
	CatmullRomSplineNormalized(Vector(0, 0, 0), Vector(0.2f, 0.5f, 0), Vector(0.6f, 0.7f, 0), Vector(1, 1, 0), 0.5f,
		expected);
	EXPECT_NEAR(event.ShiftedFractionFromPlayback(0.4f), expected.y, 1e-6f);
	// And back: the playback fraction of a shifted one.
	EXPECT_NEAR(event.PlaybackFractionFromShifted(0.7f), 0.6f, 1e-6f);
}

TEST(EventTags, LinearTagsMapInAStraightLine)
{
	CChoreoEvent event(nullptr);
	AddGestureTags(event, true);
	// 0.4 is halfway from 0.2 to 0.6, so the result is halfway from 0.5 to 0.7, which is 0.6.
	EXPECT_NEAR(event.ShiftedFractionFromPlayback(0.4f), 0.6f, 1e-6f);
	EXPECT_NEAR(event.PlaybackFractionFromShifted(0.6f), 0.4f, 1e-6f);
}

TEST(EventTags, OtherEventsAndUnequalListsKeepTheFraction)
{
	CChoreoEvent notGesture(nullptr);
	AddGestureTags(notGesture, false);
	notGesture.SetEventType(CChoreoEvent::SEQUENCE);
	EXPECT_EQ(notGesture.ShiftedFractionFromPlayback(0.4f), 0.4f);

	CChoreoEvent unequal(nullptr);
	AddGestureTags(unequal, false);
	// A third shifted tag has no playback partner. With two tags against three there are no pairs
	// to map by, and 0.4 comes back unchanged.
	unequal.AddAbsoluteTag(SHIFTED, "c", 0.9f);
	EXPECT_EQ(unequal.ShiftedFractionFromPlayback(0.4f), 0.4f);

	CChoreoEvent empty(nullptr, CChoreoEvent::GESTURE, "g");
	EXPECT_EQ(empty.ShiftedFractionFromPlayback(0.4f), 0.4f);
}

TEST(EventTags, RescaleKeepsPlaybackTagsAtTheirSceneTimes)
{
	CChoreoEvent event(nullptr, CChoreoEvent::GESTURE, "g");
	event.SetStartTime(1.0f);
	event.SetEndTime(3.0f);
	event.AddAbsoluteTag(PLAYBACK, "apex", 0.5f);
	event.AddAbsoluteTag(SHIFTED, "apex", 0.3f);
	// Fraction 0.5 of the range 1 to 3 is scene time 2.0. In the new range 1.5 to 3.5 that time is
	// (2.0 - 1.5) / 2 = 0.25. The shifted tag keeps its fraction instead, so its scene time moves
	// with the event.
	event.RescalePlaybackTags(1.5f, 3.5f);
	EXPECT_FLOAT_EQ(event.AbsoluteTagAt(PLAYBACK, 0)->Fraction(), 0.25f);
	EXPECT_FLOAT_EQ(event.AbsoluteTagAt(SHIFTED, 0)->Fraction(), 0.3f);
	EXPECT_EQ(event.StartTime(), 1.0f); // the caller sets the times
}

TEST(EventTags, PreventPlaybackTagOverlap)
{
	// In the first row 1.3 is brought back to 1.0 and 1.2 to 0.99, so the two stay distinct and in
	// order, while 0.5 is far enough away to keep its place.
	const struct
	{
		float in[3];
		float out[3];
		bool moved;
	} cases[] = {
		{{0.5f, 1.2f, 1.3f}, {0.5f, 0.99f, 1.0f}, true},
		{{0.1f, 0.5f, 0.9f}, {0.1f, 0.5f, 0.9f}, false},
	};
	for (const auto &c : cases)
	{
		CChoreoEvent event(nullptr, CChoreoEvent::GESTURE, "g");
		for (int i = 0; i < 3; ++i)
			event.AddAbsoluteTag(PLAYBACK, std::to_string(i).c_str(), c.in[i]);
		// The call both moves the tags and reports whether it had to, so the fractions are read
		// after it.
		EXPECT_EQ(event.PreventPlaybackTagOverlap(), c.moved);
		for (int i = 0; i < 3; ++i)
			EXPECT_FLOAT_EQ(event.AbsoluteTagAt(PLAYBACK, i)->Fraction(), c.out[i]) << i;
	}
}

TEST(EventTags, VerifyTagOrderFollowsTheShiftedNames)
{
	CChoreoEvent event(nullptr, CChoreoEvent::GESTURE, "g");
	event.AddAbsoluteTag(PLAYBACK, "b", 0.1f);
	event.AddAbsoluteTag(PLAYBACK, "a", 0.2f);
	event.AddAbsoluteTag(SHIFTED, "A", 0.1f);
	event.AddAbsoluteTag(SHIFTED, "b", 0.2f);
	// The check repairs what it reports: the first call returns false and puts the playback tags
	// in the order of the shifted names, matched without case, so the second call returns true.
	EXPECT_FALSE(event.VerifyTagOrder());
	EXPECT_EQ(Names(event, PLAYBACK), "ab");
	EXPECT_TRUE(event.VerifyTagOrder());
}

TEST(EventTags, ListsSortFindAndRemoveByName)
{
	CChoreoEvent event(nullptr);
	for (float fraction : {0.7f, 0.2f, 0.5f})
	{
		event.AddTimingTag(std::to_string(fraction).c_str(), fraction, false);
		event.AddRelativeTag(std::to_string(fraction).c_str(), fraction);
	}
	EXPECT_FLOAT_EQ(event.TimingTagAt(0)->Fraction(), 0.2f);
	EXPECT_FLOAT_EQ(event.TimingTagAt(2)->Fraction(), 0.7f);
	// Relative tags keep the order in which they were added, unlike the timing tags, which are
	// sorted by fraction.
	EXPECT_FLOAT_EQ(event.RelativeTagAt(0)->Fraction(), 0.7f);
	EXPECT_STREQ(event.TimingTagAt(0)->ClassName(), "CFlexTimingTag");
	// Equal fractions: the exchange sort moves the earlier one behind.
	CChoreoEvent ties(nullptr);
	ties.AddAbsoluteTag(PLAYBACK, "a", 0.5f);
	ties.AddAbsoluteTag(PLAYBACK, "b", 0.5f);
	ties.AddAbsoluteTag(PLAYBACK, "c", 0.1f);
	// Adding c at 0.1 exchanges it with a at the front, so a b c becomes c b a.
	EXPECT_EQ(Names(ties, PLAYBACK), "cba");
	EXPECT_STREQ(event.RelativeTagAt(0)->ClassName(), "CEventRelativeTag");

	event.AddRelativeTag("Beat", 0.1f);
	event.AddRelativeTag("beat", 0.9f);
	// Two tags now differ only by case. The lookup returns the earlier one, and the removal below
	// takes that one alone, leaving 3 + 2 - 1 = 4 tags.
	EXPECT_FLOAT_EQ(event.FindRelativeTag("BEAT")->Fraction(), 0.1f);
	event.RemoveRelativeTag("beat");
	EXPECT_FLOAT_EQ(event.FindRelativeTag("beat")->Fraction(), 0.9f);
	event.RemoveRelativeTag("absent");
	EXPECT_EQ(event.NumRelativeTags(), 4);
	EXPECT_EQ(event.FindTimingTag("nothing"), nullptr);

	event.AddAbsoluteTag(5, "x", 0.1f); // no such list
	EXPECT_EQ(event.NumAbsoluteTags(5), 0);
	EXPECT_EQ(event.FindAbsoluteTag(-1, "x"), nullptr);

	EXPECT_STREQ(AbsTagTypeName(2), "AbsTagType(unknown)");
	EXPECT_STREQ(AbsTagTypeName(PLAYBACK), "playback_time");
	EXPECT_EQ(AbsTagTypeFromName("SHIFTED_TIME"), SHIFTED);
	// Case is ignored, but the whole name is needed; -1 marks an unknown one.
	EXPECT_EQ(AbsTagTypeFromName("shifted"), -1);
}

TEST(EventTags, TimesFromTheOwner)
{
	CChoreoEvent event(nullptr);
	event.SetStartTime(2.0f);
	event.SetEndTime(4.0f);
	event.AddRelativeTag("mid", 0.5f);
	EXPECT_FLOAT_EQ(event.RelativeTagAt(0)->StartTime(), 3.0f);

	event.AddAbsoluteTag(PLAYBACK, "x", 0.25f);
	CEventAbsoluteTag *tag = event.AbsoluteTagAt(PLAYBACK, 0);
	// The event runs from 2 to 4, so fraction 0.25 is 2 + 0.25 * 2 = 2.5 in scene time and 0.5 as
	// an offset from the start. The setters invert this: (3.5 - 2) / 2 = 0.75 and 1.0 / 2 = 0.5.
	EXPECT_FLOAT_EQ(tag->AbsoluteTime(), 2.5f);
	EXPECT_FLOAT_EQ(tag->OffsetTime(), 0.5f);
	tag->SetAbsoluteTime(3.5f);
	EXPECT_FLOAT_EQ(tag->Fraction(), 0.75f);
	tag->SetOffsetTime(1.0f);
	EXPECT_FLOAT_EQ(tag->Fraction(), 0.5f);

	// Without an end time there is no duration to divide by: the fraction stays.
	event.SetEndTime(-1.0f);
	// With a duration of 0 the tag falls on the event's start time.
	EXPECT_FLOAT_EQ(event.RelativeTagAt(0)->StartTime(), 2.0f);
	tag->SetAbsoluteTime(9.0f);
	tag->SetOffsetTime(9.0f);
	EXPECT_FLOAT_EQ(tag->Fraction(), 0.5f);

	// A tag without an owner has no times to work from and reports 0.
	const CEventRelativeTag orphan(nullptr, "x", 0.5f);
	EXPECT_EQ(orphan.StartTime(), 0.0f);
}
