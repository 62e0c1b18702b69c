/*
 * Checks a single choreography event: its defaults, its time rules, the texts and file names
 * derived from it, copying, and processing through a callback. Most tests use a free-standing
 * event with a null scene; those for frame snapping and combined sound files need a scene, since
 * the frame rate and the scene's file name come from there. An end time of -1 stands for an event
 * without an end, and many of the time checks guard that marker against being shifted or clamped
 * like a real time.
 */
#include <gtest/gtest.h>

#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "scenetestutil.h"
#include "spewcapture.h"

TEST(ChoreoEvent, NewEventDefaults)
{
	CChoreoEvent event(nullptr);
	EXPECT_EQ(event.EventType(), CChoreoEvent::UNSPECIFIED);
	EXPECT_EQ(event.EndTime(), -1.0f);
	EXPECT_FALSE(event.HasEndTime());
	// The duration of an event without an end is 0, not the -1 marker minus the start.
	EXPECT_EQ(event.Duration(), 0.0f);
	EXPECT_EQ(event.LoopCount(), -1);
	EXPECT_EQ(event.CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_STREQ(CaptionTypeName(event.CaptionType()), "cc_master");
	EXPECT_FALSE(event.IsFixedLength() || event.HasResumeCondition() || event.IsUsingRelativeTag() ||
				 event.FlexControllersResolved() || event.IsProcessing() || event.LockBodyFacing() ||
				 event.IsMarkedForSave() || event.IsUsingCombinedFile() || event.CombinedUsesGender() ||
				 event.NoCaptionAttenuation() || event.ForceShortMovement() || event.SyncToFollowingGesture());
}

TEST(ChoreoEvent, TypeSetsFixedLengthAndLoopCountsBelowZeroAreUnlimited)
{
	CChoreoEvent event(nullptr);
	event.SetEventType(CChoreoEvent::SPEAK);
	EXPECT_TRUE(event.IsFixedLength());
	// The flag follows the latest type in both directions, so changing to a type of free length
	// clears it again.
	event.SetEventType(CChoreoEvent::EXPRESSION);
	EXPECT_FALSE(event.IsFixedLength());
	event.SetEventType(CChoreoEvent::SUBSCENE);
	EXPECT_TRUE(event.IsFixedLength());

	event.SetLoopCount(-5);
	EXPECT_EQ(event.LoopCount(), -1);
	event.SetLoopCount(3);
	// Resetting refills the remaining loops from the loop count only for a LOOP event; this 0
	// makes the difference visible.
	event.SetRemainingLoops(0);
	event.ResetProcessing(); // not a loop event: remaining loops stay
	EXPECT_EQ(event.RemainingLoops(), 0);
	event.SetEventType(CChoreoEvent::LOOP);
	event.ResetProcessing();
	EXPECT_EQ(event.RemainingLoops(), 3);
}

TEST(ChoreoEvent, TimesKeepTheEndAtOrAfterTheStart)
{
	CChoreoEvent event(nullptr);
	event.SetStartTime(1.0f);
	event.SetEndTime(2.0f);
	// Moving the start past the end drags the end along to 3, leaving a zero-length event instead
	// of a negative one.
	event.SetStartTime(3.0f);
	EXPECT_EQ(event.EndTime(), 3.0f);

	CChoreoEvent instant(nullptr);
	instant.SetStartTime(3.0f);
	EXPECT_EQ(instant.EndTime(), -1.0f);

	CChoreoEvent clamped(nullptr);
	clamped.SetStartTime(1.0f);
	clamped.SetEndTime(0.5f);
	EXPECT_EQ(clamped.EndTime(), 1.0f);
	// The marker -1 is exempt from the clamp that has just raised 0.5 to 1, so an end can still be
	// taken away.
	clamped.SetEndTime(-1.0f);
	EXPECT_EQ(clamped.EndTime(), -1.0f);

	CChoreoEvent moved(nullptr);
	moved.SetStartTime(1.0f);
	moved.SetEndTime(2.0f);
	moved.OffsetTime(0.5f);
	EXPECT_EQ(moved.StartTime(), 1.5f);
	EXPECT_EQ(moved.EndTime(), 2.5f);
	// Start 1.5 + 2 = 3.5 passes the end at 2.5, so the end is raised to 3.5. The later offset of
	// -1 would put it back at 2.5 and is raised the same way.
	moved.OffsetStartTime(2.0f);
	EXPECT_EQ(moved.EndTime(), 3.5f);
	moved.OffsetEndTime(-1.0f);
	EXPECT_EQ(moved.EndTime(), 3.5f); // raised to the start again
}

// The result stays within 0 to 1. From 1 to 3, time 2 gives (2 - 1) / 2 = 0.5, and time 9 stops at
// 1. With equal start and end there is no length to divide by, so the answer jumps from 0 to 1
// when the start is reached.
TEST(ChoreoEvent, CompletionIsAFractionOfTheDurationAndZeroWithoutEnd)
{
	CChoreoEvent event(nullptr);
	event.SetStartTime(1.0f);
	EXPECT_EQ(event.CompletionAt(2.0f), 0.0f); // no end time: nothing to divide by
	event.SetEndTime(3.0f);
	EXPECT_EQ(event.CompletionAt(0.0f), 0.0f);
	EXPECT_EQ(event.CompletionAt(2.0f), 0.5f);
	EXPECT_EQ(event.CompletionAt(9.0f), 1.0f);
	event.SetEndTime(1.0f); // no duration
	EXPECT_EQ(event.CompletionAt(0.5f), 0.0f);
	EXPECT_EQ(event.CompletionAt(1.0f), 1.0f);
}

TEST(ChoreoEvent, SecondParameterWords)
{
	CChoreoEvent event(nullptr);
	// Two trailing spaces go in and one is kept, so the text after the first word is "b " and not
	// "b".
	event.SetParameters2("a b  ");
	EXPECT_STREQ(event.Parameters2(), "a b ");
	char buffer[16];
	event.Parameters2FirstWord(buffer, sizeof(buffer));
	EXPECT_STREQ(buffer, "a");
	event.Parameters2Rest(buffer, sizeof(buffer));
	EXPECT_STREQ(buffer, "b ");
	event.SetParameters2("single");
	event.Parameters2Rest(buffer, sizeof(buffer));
	EXPECT_STREQ(buffer, "");
	// The size includes the terminator: 4 bytes hold "sin".
	event.Parameters2FirstWord(buffer, 4);
	EXPECT_STREQ(buffer, "sin");
}

TEST(ChoreoEvent, NameTables)
{
	EXPECT_EQ(EventTypeFromName("SPEAK"), CChoreoEvent::SPEAK);
	EXPECT_EQ(EventTypeFromName("Generic"), CChoreoEvent::GENERIC);
	// Unknown names don't fail: a type name falls back to 0 and a caption name to cc_master, and
	// out-of-range numbers get the matching default names.
	EXPECT_EQ(EventTypeFromName("dance"), 0);
	EXPECT_STREQ(EventTypeName(99), "unspecified");
	EXPECT_STREQ(EventTypeName(CChoreoEvent::FLEXANIMATION), "flexanimation");
	EXPECT_EQ(CaptionTypeFromName("CC_Disabled"), CChoreoEvent::CC_DISABLED);
	EXPECT_EQ(CaptionTypeFromName("loud"), CChoreoEvent::CC_MASTER);
	EXPECT_STREQ(CaptionTypeName(7), "cc_master");

	// Each entry's value must equal its position, since the tables are indexed by value. Entry 1
	// holds 2, so the message reports position 1 and then value 2. The second table has a correct
	// value and only lacks its name, which singles out the other message.
	const ChoreoNameMap_t wrongValue[] = {{0, "a"}, {2, "b"}};
	EXPECT_FATAL_ERROR(CheckNameMap(wrongValue, 2, "null at %i", "g_NameMap:  Event type at %i has wrong value (%i)!"),
		"g_NameMap:  Event type at 1 has wrong value (2)!");
	const ChoreoNameMap_t noName[] = {{0, nullptr}};
	EXPECT_FATAL_ERROR(CheckNameMap(noName, 1, "g_NameMap:  CC type at %i has NULL name string!", "wrong"),
		"g_NameMap:  CC type at 0 has NULL name string!");
}

TEST(ChoreoEvent, CaptionTokenOfPlayback)
{
	char buffer[64] = "stale";
	// With no caption token set, the event's parameters serve as the token; once a token is set,
	// it takes precedence.
	CChoreoEvent event(nullptr, CChoreoEvent::SPEAK, "line", "Walker.Greet");
	EXPECT_TRUE(event.PlaybackCaptionToken(buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "Walker.Greet");
	event.SetCaptionToken("#Greet");
	EXPECT_TRUE(event.PlaybackCaptionToken(buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "#Greet");

	event.SetCaptionType(CChoreoEvent::CC_SLAVE);
	EXPECT_TRUE(event.PlaybackCaptionToken(buffer, sizeof(buffer)));
	// Being a slave isn't enough to silence the caption. It is dropped only when the combined file
	// is in use as well, and the buffer is then emptied so that no earlier token is left in it.
	event.SetUsingCombinedFile(true);
	EXPECT_FALSE(event.PlaybackCaptionToken(buffer, sizeof(buffer)));
	EXPECT_STREQ(buffer, "");
	event.SetCaptionType(CChoreoEvent::CC_DISABLED);
	EXPECT_FALSE(event.PlaybackCaptionToken(buffer, sizeof(buffer)));
}

// The name is built from the scene's directory without a leading "scenes", then the caption token
// with its dots turned into underscores, then an optional gender part. Backslashes are treated as
// slashes, and a scene file without a directory adds none.
TEST(ChoreoEvent, CombinedSoundFileNameFromTheSceneDirectory)
{
	CChoreoScene scene(nullptr);
	CChoreoEvent *event = scene.NewEvent();
	event->SetEventType(CChoreoEvent::SPEAK);
	event->SetCaptionToken("Line.01");
	event->SetSlaveCount(2);
	const struct
	{
		const char *sceneFile;
		bool gender;
		const char *expected;
	} cases[] = {
		{"scenes/npc/talk.vcd", true, "sound/combined/npc/Line_01_$gender.wav"},
		{"scenes/npc/talk.vcd", false, "sound/combined/npc/Line_01.wav"},
		{"other/dir/talk.vcd", false, "sound/combined/other/dir/Line_01.wav"},
		{"scenes\\npc\\talk.vcd", false, "sound/combined/npc/Line_01.wav"},
		{"talk.vcd", false, "sound/combined/Line_01.wav"},
	};
	for (const auto &c : cases)
	{
		scene.SetFilename(c.sceneFile);
		char buffer[256];
		ASSERT_TRUE(event->CombinedSoundFileName(buffer, sizeof(buffer), c.gender)) << c.sceneFile;
		EXPECT_STREQ(buffer, c.expected) << c.sceneFile;
	}
	char small[12];
	// The name is cut to 11 characters plus the terminator, yet the call still returns true, so
	// callers can't detect truncation from the result.
	EXPECT_TRUE(event->CombinedSoundFileName(small, sizeof(small), false));
	EXPECT_STREQ(small, "sound/combi");

	char buffer[256];
	// Both a slave and a token are required: the first refusal has a token but no slaves, the
	// second a slave but no token.
	event->SetSlaveCount(0);
	EXPECT_FALSE(event->CombinedSoundFileName(buffer, sizeof(buffer), false));
	event->SetSlaveCount(1);
	event->SetCaptionToken("");
	EXPECT_FALSE(event->CombinedSoundFileName(buffer, sizeof(buffer), false));
}

TEST(ChoreoEvent, Description)
{
	// An event without an actor is described as global. With an actor but no channel, the
	// channel's place stays blank between the colons.
	CChoreoEvent global(nullptr, CChoreoEvent::SECTION, "e1");
	EXPECT_STREQ(global.Description(), "global e1");

	CChoreoActor actor("walker");
	CChoreoChannel channel("face");
	CChoreoEvent event(nullptr, CChoreoEvent::EXPRESSION, "smile", "phonemes");
	event.SetParameters2("AE");
	event.SetActor(&actor);
	EXPECT_STREQ(event.Description(), "walker :  : smile -- expression \"phonemes\" \"AE\"");
	event.SetChannel(&channel);
	EXPECT_STREQ(event.Description(), "walker : face : smile -- expression \"phonemes\" \"AE\"");
}

TEST(ChoreoEvent, SnapTimesToTheSceneFrames)
{
	CChoreoScene scene(nullptr);
	scene.SetSnapEnabled(true);
	CChoreoEvent *loose = scene.NewEvent();
	loose->SetStartTime(0.1234f);
	loose->SetEndTime(0.5f);
	loose->SnapTimes();
	// The scene's frames are 1/60 second here: 0.1234 * 60 = 7.4, which rounds to frame 7.
	EXPECT_FLOAT_EQ(loose->StartTime(), 7.0f / 60.0f);
	EXPECT_FLOAT_EQ(loose->EndTime(), 30.0f / 60.0f);

	CChoreoEvent *fixed = scene.NewEvent();
	fixed->SetEventType(CChoreoEvent::SPEAK);
	fixed->SetStartTime(0.1234f);
	fixed->SetEndTime(1.0f);
	fixed->SnapTimes();
	EXPECT_FLOAT_EQ(fixed->StartTime(), 7.0f / 60.0f);
	// A fixed-length event must keep its duration, so the end moves by the same amount as the
	// start, to about 0.9933, and isn't snapped to a frame itself.
	EXPECT_FLOAT_EQ(fixed->EndTime(), 1.0f + (7.0f / 60.0f - 0.1234f));

	CChoreoEvent *instant = scene.NewEvent();
	instant->SetEventType(CChoreoEvent::SPEAK);
	instant->SetStartTime(0.1234f);
	instant->SnapTimes();
	// No end to move: the marker must not be shifted along with the start.
	EXPECT_EQ(instant->EndTime(), -1.0f);
}

TEST(ChoreoEvent, CopyKeepsContentButNotCurveTypesLinksOrSaveMarks)
{
	CChoreoScene scene(nullptr);
	CChoreoActor actor("walker");
	CChoreoEvent source(&scene, CChoreoEvent::GESTURE, "point", "gesture_point");
	source.SetActor(&actor);
	source.SetEndTime(2.0f);
	// This sample and the track sample below get the same curve type because they are copied
	// differently: the ramp's falls back to 0, the track's survives.
	source.AddRampSample(0.5f, 0.25f, true)->SetCurveType(0x0606);
	source.AddRelativeTag("beat", 0.5f);
	source.AddTimingTag("t", 0.2f, true);
	source.AddAbsoluteTag(PLAYBACK, "apex", 0.4f);
	source.FindAbsoluteTag(PLAYBACK, "apex")->SetSyncIn(true);
	CFlexAnimationTrack *track = source.AddFlexAnimationTrack("jaw_drop");
	track->AddSample(1.0f, 0.5f)->SetCurveType(0x0606);
	source.SetSyncToFollowingGesture(true);
	source.SetMarkedForSave(true);
	source.SetLockBodyFacing(true);

	CChoreoScene other(nullptr);
	// Made by another scene to show that copying overwrites the scene link with the source's,
	// while the actor and channel links end up null.
	CChoreoEvent *copy = other.NewEvent();
	copy->CopyFrom(&source);
	EXPECT_EQ(copy->Actor(), nullptr);
	EXPECT_EQ(copy->Channel(), nullptr);
	EXPECT_EQ(copy->Scene(), &scene);
	EXPECT_STREQ(copy->Name(), "point");
	EXPECT_STREQ(copy->Parameters(), "gesture_point");
	EXPECT_EQ(copy->EndTime(), 2.0f);
	EXPECT_TRUE(copy->LockBodyFacing());
	EXPECT_FALSE(copy->SyncToFollowingGesture());
	EXPECT_FALSE(copy->IsMarkedForSave());
	ASSERT_EQ(copy->NumRampSamples(), 1);
	EXPECT_EQ(copy->RampSampleAt(0)->Time(), 0.5f);
	EXPECT_EQ(copy->RampSampleAt(0)->Value(), 0.25f);
	EXPECT_TRUE(copy->RampSampleAt(0)->IsSelected());
	EXPECT_EQ(copy->RampSampleAt(0)->CurveType(), 0);
	// Tags and tracks are new objects owned by the copy; an owner link left on the source would
	// tie the copy to an event with its own lifetime.
	EXPECT_EQ(copy->FindRelativeTag("beat")->Owner(), copy);
	EXPECT_TRUE(copy->FindTimingTag("t")->IsLocked());
	EXPECT_EQ(copy->FindAbsoluteTag(PLAYBACK, "apex")->Owner(), copy);
	EXPECT_TRUE(copy->FindAbsoluteTag(PLAYBACK, "apex")->IsSyncIn());
	ASSERT_EQ(copy->NumFlexAnimationTracks(), 1);
	EXPECT_EQ(copy->FlexAnimationTrackAt(0)->Owner(), copy);
	EXPECT_EQ(copy->FlexAnimationTrackAt(0)->SampleAt(0)->CurveType(), 0x0606); // tracks keep theirs
}

TEST(ChoreoEvent, ProcessingGoesThroughTheCallback)
{
	CRecordingCallback callback;
	CChoreoEvent event(nullptr, CChoreoEvent::GESTURE, "wave");
	event.StartProcessing(&callback, nullptr, 1.0f);
	EXPECT_TRUE(event.IsProcessing());
	event.ContinueProcessing(&callback, nullptr, 1.5f);
	// Names listed here make the callback answer "not finished", and the event passes that answer
	// on.
	callback.m_Unfinished.insert("wave");
	EXPECT_FALSE(event.CheckProcessing(&callback, nullptr, 1.6f));
	event.StopProcessing(&callback, nullptr, 2.0f);
	EXPECT_FALSE(event.IsProcessing());
	EXPECT_EQ(callback.TakeLog(), (std::vector<std::string>{"start wave 1.00", "process wave 1.50",
									  "finished? wave 1.60", "end wave 2.00"}));
	// Without a callback only the flag changes and the event counts as finished.
	event.StartProcessing(nullptr, nullptr, 0.0f);
	EXPECT_TRUE(event.IsProcessing());
	EXPECT_TRUE(event.CheckProcessing(nullptr, nullptr, 0.0f));

	CChoreoEvent held(nullptr);
	// Adding returns the entry's index. The second call finds the event already listed and returns
	// 0 again, so the count stays at 1.
	EXPECT_EQ(event.AddDependentEvent(&held), 0);
	EXPECT_EQ(event.AddDependentEvent(&held), 0);
	EXPECT_EQ(event.NumDependentEvents(), 1);
}
