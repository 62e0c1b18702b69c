/*
 * Checks the text form of choreography scenes in both directions: script text is parsed into a
 * CChoreoScene and its actors, channels, events, tags, ramps and flex tracks are inspected, then
 * scenes are written out and compared as text. Small scripts mostly come from inline strings, with
 * EventText supplying the actor and channel around an event's keys, while larger checks read
 * greet.vcd from disk. Tests that write files use a fixture that points the global file system at
 * memory and puts the previous one back afterwards. Malformed scripts are judged by the exact
 * warnings they produce and by what survives in the scene.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "game_shared/choreography/choreoactor.h"
#include "game_shared/choreography/choreochannel.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "game_shared/choreography/flexanimationtrack.h"
#include "memoryfilesystem.h"
#include "scenetestutil.h"
#include "spewcapture.h"
#include "testpaths.h"
#include "tier1/appsystems.h"

namespace
{
// One event block of one actor and channel around the given keys.
std::string EventText(const std::string &keys, const char *type = "gesture")
{
	// End the keys with a newline. The closing brace is appended directly after them, and whether
	// a token shares a line with its key can matter, as the last case of the TimeKey test shows.
	return std::string("actor \"walker\"\n{\n  channel \"body\"\n  {\n    event ") + type + " \"e\"\n    {\n" + keys +
		   "    }\n  }\n}\n";
}

// A count other than one is recorded as a failure but does not stop the caller, because the fatal
// ASSERT macros cannot be used in a function that returns a value. Some callers pass a temporary
// scene, which lives until the end of the full expression, so they use the pointer within that
// same expression.
CChoreoEvent *OnlyEvent(CChoreoScene &scene)
{
	EXPECT_EQ(scene.EventCount(), 1);
	return scene.EventAt(0);
}

// The scene's file writes go to an in-memory file system.
class SceneTextTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The global must be put back in TearDown: m_Files is a member of the fixture and dies
		// with it, so a pointer left behind would dangle for later tests.
		m_pPrevious = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
	}
	void TearDown() override { g_pFullFileSystem = m_pPrevious; }

	// Writes to the same path on each call and returns the contents as a separate string, so a
	// caller can hold an earlier result and compare it with a later one.
	std::string Written(CChoreoScene &scene)
	{
		EXPECT_TRUE(scene.WriteTextFile("scenes/out.vcd"));
		return m_Files.FileContents("scenes/out.vcd");
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pPrevious = nullptr;
};

// Reads from the source tree with a plain stream, not through g_pFullFileSystem, so it works
// whether or not the in-memory file system is installed. A file that cannot be opened gives an
// empty string and no failure here; the checks on the parsed scene then catch it.
std::string ReadSceneTextFixture(const char *name)
{
	std::ifstream in(std::string(ZYR_SOURCE_DIR "/game/scenes/test/") + name);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}
} // namespace

TEST(ChoreoSceneText, VersionLineAloneIsAnEmptySceneWithDefaults)
{
	auto scene = SceneFromText("// Choreo version 1\n");
	EXPECT_EQ(scene->EventCount(), 0);
	EXPECT_EQ(scene->ActorCount(), 0);
	EXPECT_EQ(scene->Fps(), 60);
	EXPECT_FALSE(scene->IsSnapEnabled());
	EXPECT_STREQ(scene->MapName(), "");
	EXPECT_STREQ(scene->Filename(), "scenes/test.vcd");
}

TEST(ChoreoSceneText, SceneSettings)
{
	// The frame rate is held between 10 and 240, so 5 becomes 10 and 500 becomes 240. Text that is
	// not a number ends at the lower bound, not at the default of 60. Snap turns on for "ON" but
	// stays off for "yes".
	const struct
	{
		const char *text;
		int fps;
		bool snap;
	} cases[] = {
		{"fps 5", 10, false}, {"fps 500", 240, false}, {"fps 30\nsnap ON", 30, true}, {"snap yes", 60, false},
		{"fps abc", 10, false},
	};
	for (const auto &c : cases)
	{
		auto scene = SceneFromText(c.text);
		EXPECT_EQ(scene->Fps(), c.fps) << c.text;
		EXPECT_EQ(scene->IsSnapEnabled(), c.snap) << c.text;
	}
	// Of the 300 characters, the first 127 are kept; the rest is cut without rejecting the line.
	const std::string longName(300, 'm');
	auto scene = SceneFromText("mapname \"" + longName + "\"\nscalesettings\n{\n  \"mouth\" \"0\"\n  \"eyes\" \"40\"\n}\n");
	EXPECT_EQ(std::string(scene->MapName()), longName.substr(0, 127));
	// A scale stored as 0 is expected back as 100, while 40 comes back unchanged.
	EXPECT_EQ(scene->ScaleSetting("MOUTH"), 100);
	EXPECT_EQ(scene->ScaleSetting("eyes"), 40);
}

TEST(ChoreoSceneText, TimeKey)
{
	// With one number, the end is 1.0 when the start lies before it (0.5 gives 1.0) and the start
	// itself when it lies later (2.5 gives 2.5). An explicit -1 is kept as the end. In the last
	// case the comment hides "to 3", and the 3 on the next line is not taken as the end time.
	const struct
	{
		const char *keys;
		float start, end;
	} cases[] = {{"time 0.5\n", 0.5f, 1.0f}, {"time 2.5\n", 2.5f, 2.5f}, {"time 1 -1\n", 1.0f, -1.0f},
		{"time 1 3\n", 1.0f, 3.0f}, {"time 1 // to 3\n3\n", 1.0f, 1.0f}};
	for (const auto &c : cases)
	{
		auto scene = SceneFromText(EventText(c.keys));
		CChoreoEvent *event = OnlyEvent(*scene);
		EXPECT_EQ(event->StartTime(), c.start) << c.keys;
		EXPECT_EQ(event->EndTime(), c.end) << c.keys;
	}
}

TEST(ChoreoSceneText, LegacyRampBecomesThreeSamples)
{
	auto scene = SceneFromText(EventText("time 0 10\nramp 0.2 0.8 0.9\n"));
	CChoreoEvent *event = OnlyEvent(*scene);
	ASSERT_EQ(event->NumRampSamples(), 3);
	// Sample times are seconds into the ten-second event: the fractions 0.8 and 0.9 give 8 and 9,
	// and the third sample sits halfway at 8.5. All three carry the same value.
	const float times[] = {8.0f, 8.5f, 9.0f};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_FLOAT_EQ(event->RampSampleAt(i)->Time(), times[i]);
		EXPECT_FLOAT_EQ(event->RampSampleAt(i)->Value(), 0.8f);
	}
	// A lone ramp value of 1 leaves the event without samples.
	EXPECT_EQ(OnlyEvent(*SceneFromText(EventText("time 0 10\nramp 1\n")))->NumRampSamples(), 0);
	// An event ramp of its own wins.
	EXPECT_EQ(OnlyEvent(*SceneFromText(EventText("time 0 10\nramp 0.5\nevent_ramp\n{\n1 1\n}\n")))->NumRampSamples(), 1);
}

TEST(ChoreoSceneText, FlexTracks)
{
	auto scene = SceneFromText(EventText("time 2 4\n"
										 "flexanimations\n{\n"
										 "  \"jaw_drop\" range 0.25 1\n  {\n    0.5 0.3 \"curve_easein_to_curve_easeout\"\n  }\n"
										 "  \"lid\" disabled\n  {\n  }\n"
										 "  \"lid_raiser\" combo leftedge curve_linear_interp_to_curve_linear_interp 0.2\n"
										 "  {\n    0.25 1\n  }\n  {\n    0.5 0.75\n  }\n"
										 "}\n",
		"flexanimation"));
	CChoreoEvent *event = OnlyEvent(*scene);
	ASSERT_EQ(event->NumFlexAnimationTracks(), 2); // a disabled track without samples is dropped
	CFlexAnimationTrack *jaw = event->FindFlexAnimationTrack("jaw_drop");
	ASSERT_NE(jaw, nullptr);
	EXPECT_TRUE(jaw->IsTrackActive());
	EXPECT_EQ(jaw->Min(), 0.25f);
	EXPECT_EQ(jaw->Max(), 1.0f);
	ASSERT_EQ(jaw->NumSamples(), 1);
	EXPECT_EQ(jaw->SampleAt(0)->Time(), 1.0f); // a fraction of the 2-second event
	// The high byte holds the curve named before "_to_" and the low byte the one after it: ease-in
	// is 2 and ease-out is 3, which gives 0x0203. The same packing makes linear on both sides
	// 0x0606 and hold on both sides 0x0F0F.
	EXPECT_EQ(jaw->SampleAt(0)->CurveType(), 0x0203);
	// Written as "lid_raiser", so the lookup has to ignore case.
	CFlexAnimationTrack *lid = event->FindFlexAnimationTrack("LID_RAISER");
	ASSERT_NE(lid, nullptr);
	EXPECT_TRUE(lid->IsComboType());
	EXPECT_EQ(lid->Max(), 1.0f);
	EXPECT_EQ(lid->EdgeCurveType(true), 0x0606);
	EXPECT_FLOAT_EQ(lid->EdgeZeroValue(true), 0.2f);
	// A combo track has two brace blocks, and the second one fills the balance samples. Its time
	// is scaled like that of the first: 0.5 of the 2-second event is 1.0.
	EXPECT_EQ(lid->NumSamples(CFlexAnimationTrack::SAMPLE_BALANCE), 1);
	EXPECT_EQ(lid->SampleAt(0, CFlexAnimationTrack::SAMPLE_BALANCE)->Time(), 1.0f);

	// A second block replaces the tracks; a second "tags" block adds.
	auto twice = SceneFromText(EventText("time 0 1\n"
										 "flexanimations samples_use_time\n{\n  \"a\"\n  {\n  }\n}\n"
										 "flexanimations samples_use_time\n{\n  \"b\"\n  {\n    0.5 1\n  }\n}\n"
										 "tags\n{\n  \"x\" 0.1\n}\ntags\n{\n  \"y\" 0.2\n}\n",
		"flexanimation"));
	CChoreoEvent *replaced = OnlyEvent(*twice);
	// Being empty would not have removed track "a", since an enabled track without samples is
	// kept, like "full" in the WrittenFormats test. The count of 1 therefore comes from the
	// replacement.
	ASSERT_EQ(replaced->NumFlexAnimationTracks(), 1);
	EXPECT_STREQ(replaced->FlexAnimationTrackAt(0)->FlexControllerName(), "b");
	EXPECT_EQ(replaced->FlexAnimationTrackAt(0)->SampleAt(0)->Time(), 0.5f);
	EXPECT_EQ(replaced->NumRelativeTags(), 2);
}

TEST(ChoreoSceneText, EventKeys)
{
	// The tags are listed out of order on purpose of the index checks below, the tag type is given
	// once in upper case, and an unknown key with a value stands before the ramp, which must still
	// be read.
	auto scene = SceneFromText(EventText("time 0 2\nparam \"gesture_point\"\nparam2 \"a b \"\npitch 10\nyaw \"-20\"\n"
										 "resumecondition\nlockbodyfacing\ndistancetotarget 48.5\nforceshortmovement\n"
										 "synctofollowinggesture\nfixedlength\nsequenceduration 1.25\n"
										 "absolutetags playback_time\n{\n  \"b\" 0.6\n  \"a\" 0.2\n}\n"
										 "absolutetags SHIFTED_TIME\n{\n  \"a\" 0.5\n}\n"
										 "flextimingtags\n{\n  \"t2\" 0.7 1\n  \"t1\" 0.3 0\n}\n"
										 "relativetag \"beat\" \"Walker.Greet\"\n"
										 "unknownkey 12\nevent_ramp leftedge curve_hold_to_curve_hold 0.5\n{\n  0.5 1\n  1.5 0.5 \"curve_easein_to_curve_easein\"\n}\n"));
	CChoreoEvent *event = OnlyEvent(*scene);
	EXPECT_STREQ(event->Parameters(), "gesture_point");
	// The script has a blank after the b; it is trimmed, while the inner blank stays.
	EXPECT_STREQ(event->Parameters2(), "a b");
	EXPECT_EQ(event->Pitch(), 10);
	EXPECT_EQ(event->Yaw(), -20);
	EXPECT_TRUE(event->HasResumeCondition() && event->LockBodyFacing() && event->ForceShortMovement() &&
				event->SyncToFollowingGesture() && event->IsFixedLength());
	EXPECT_EQ(event->DistanceToTarget(), 48.5f);
	float duration;
	EXPECT_TRUE(event->GestureSequenceDuration(duration));
	EXPECT_EQ(duration, 1.25f);
	ASSERT_EQ(event->NumAbsoluteTags(PLAYBACK), 2);
	// Tags are kept in order of their position, not of the text: "a" at 0.2 comes before "b" at
	// 0.6. The timing tags below follow the same rule, with 0.3 ahead of 0.7.
	EXPECT_STREQ(event->AbsoluteTagAt(PLAYBACK, 0)->Name(), "a");
	EXPECT_EQ(event->NumAbsoluteTags(SHIFTED), 1);
	ASSERT_EQ(event->NumTimingTags(), 2);
	EXPECT_STREQ(event->TimingTagAt(0)->Name(), "t1");
	EXPECT_TRUE(event->TimingTagAt(1)->IsLocked());
	// The relative tag names no line: reported and dropped.
	EXPECT_FALSE(event->IsUsingRelativeTag());
	ASSERT_EQ(event->NumRampSamples(), 2);
	EXPECT_EQ(event->RampSampleAt(1)->CurveType(), 0x0202);
	EXPECT_TRUE(event->IsRampEdgeActive(true));
	EXPECT_EQ(event->RampEdgeCurveType(true), 0x0F0F);
	EXPECT_FALSE(event->IsRampEdgeActive(false));
}

TEST(ChoreoSceneText, SpeechCaptionKeys)
{
	auto scene = SceneFromText(EventText("time 0 1\nparam \"Walker.Greet\"\ncctype \"CC_DISABLED\"\ncctoken \"#Greet\"\n"
										 "cc_usingcombinedfile\ncc_combinedusesgender\ncc_noattenuate\nloopcount \"3\"\n",
		"speak"));
	CChoreoEvent *event = OnlyEvent(*scene);
	EXPECT_EQ(event->CaptionType(), CChoreoEvent::CC_DISABLED);
	EXPECT_STREQ(event->CaptionToken(), "#Greet");
	EXPECT_FALSE(event->IsUsingCombinedFile()); // a disabled caption keeps no combined file
	EXPECT_TRUE(event->CombinedUsesGender() && event->NoCaptionAttenuation());
	EXPECT_EQ(event->LoopCount(), 3);
	// An unrecognised caption type leaves the event as CC_MASTER.
	EXPECT_EQ(OnlyEvent(*SceneFromText(EventText("cctype \"loud\"\n", "speak")))->CaptionType(), CChoreoEvent::CC_MASTER);
}

TEST(ChoreoSceneText, ProblemsAreReportedAndReadingGoesOn)
{
	// The message is the complete warning text, so an empty one demands silence, as for a text
	// that ends inside a channel. Two messages in a row come from nested blocks that both meet the
	// end of the text: first the tag list, ramp or flex block, then the event around it. The event
	// count shows what is kept: an event whose opening brace is missing still exists in the scene.
	const struct
	{
		const char *text;
		const char *message;
		int events;
	} cases[] = {
		{"actor \"a\"\n{\n channel \"c\"\n {\n event gesture \"g\"\n {\n time 0 1\n", "expecting more tokens!", 1},
		{"actor \"a\"\n{\n channel \"c\"\n {\n", "", 0},
		{"actor \"a\"\n{\n  walk\n}\n", "expecting channel got walk\n", 0},
		{"actor \"a\"\n{\n channel \"c\"\n {\n run\n }\n}\n", "expecting event got run\n", 0},
		{"actor \"a\" ( channel \"c\" { } }\n", "expecting {", 0},
		{"event section \"s\" ( }\n", "expecting {\n", 1},
		{"event gesture \"g\"\n{\n tags\n {\n \"a\" 0.5\n", "expecting relative tag\nexpecting more tokens!", 1},
		{"event gesture \"g\"\n{\n event_ramp\n {\n 0.5 1\n", "expecting ramp data\nexpecting more tokens!", 1},
		{"event gesture \"g\"\n{\n flexanimations\n {\n \"jaw\"\n {\n", "expecting flex animation data\nexpecting more tokens!",
			1},
		{"scalesettings\n{\n \"a\" \"1\"\n", "expecting scalesettings data\n", 0},
		{"event gesture \"g\"\n{\n absolutetags middle_time\n {\n \"a\" 0.5\n }\n}\n", "expecting valid tag type!!!", 1},
		{"channel \"c\"\n{\n}\nactor \"a\"\n{\n}\n", "unexpected token channel\n", 0},
	};
	for (const auto &c : cases)
	{
		// Created anew for each case and before parsing, so that the text compared holds the
		// warnings of this case alone.
		CSpewCapture capture;
		auto scene = SceneFromText(c.text);
		EXPECT_EQ(capture.Text(SPEW_WARNING), c.message) << c.text;
		EXPECT_EQ(scene->EventCount(), c.events) << c.text;
		// Matters for the unknown tag type "middle_time": its tag must not end up in either of the
		// two lists.
		for (int i = 0; i < scene->EventCount(); ++i)
		{
			EXPECT_EQ(scene->EventAt(i)->NumAbsoluteTags(PLAYBACK), 0);
			EXPECT_EQ(scene->EventAt(i)->NumAbsoluteTags(SHIFTED), 0);
		}
	}
	// A text cut inside an event keeps the event in its channel; a top-level
	// token ends the reading but what was read is reconciled.
	auto cut = SceneFromText("actor \"a\"\n{\n channel \"c\"\n {\n event gesture \"g\"\n {\n time 0 1\n");
	ASSERT_EQ(cut->ActorCount(), 1);
	ASSERT_EQ(cut->ActorAt(0)->ChannelCount(), 1);
	// The scene's list and the channel's list must hold the same object, not two copies of the
	// event.
	EXPECT_EQ(cut->ActorAt(0)->ChannelAt(0)->EventAt(0), cut->EventAt(0));
	EXPECT_EQ(cut->EventAt(0)->Actor(), cut->ActorAt(0));

	CSpewCapture capture;
	auto stopped = SceneFromText(EventText("time 0 1\ncctype cc_slave\n", "speak") + "channel \"c\"\nactor \"b\"\n{\n}\n");
	// Actor "b" follows the stray channel token, so it is never read.
	EXPECT_EQ(stopped->ActorCount(), 1);
	// Read as cc_slave, this lone speak event ends as a master, which shows that captions are
	// reconciled even though reading stopped early.
	EXPECT_EQ(stopped->EventAt(0)->CaptionType(), CChoreoEvent::CC_MASTER);
	EXPECT_TRUE(stopped->HasEventsOfType(CChoreoEvent::SPEAK));
}

TEST_F(SceneTextTest, WriteThenReadKeepsTheScene)
{
	auto scene = SceneFromText(ReadSceneTextFixture("greet.vcd"));
	scene->SetMapName("test_room");
	scene->SetScaleSetting("mouth", 80);
	scene->SetScaleSetting("eyes", 30);
	scene->SetSnapEnabled(true);
	scene->SetFps(30);
	scene->AddRampSample(1.0f, 0.5f, false)->SetCurveType(0x0606);
	// False selects the right edge, written as "rightedge" in the text checked below.
	scene->SetRampEdgeActive(false, true);
	scene->SetRampEdge(false, 0x0203, 0.25f);
	// Created without an actor or channel, so it is written ahead of the actors. Though it is the
	// newest event here, it is at index 0 once the text is read back.
	CChoreoEvent *global = scene->NewEvent();
	global->SetEventType(CChoreoEvent::LOOP);
	global->SetName("again");
	global->SetParameters("0.5");
	global->SetLoopCount(2);
	global->SetStartTime(2.5f);
	scene->ActorAt(0)->SetActive(false);
	scene->ActorAt(0)->ChannelAt(1)->SetActive(false);

	// Comparing two written texts avoids trouble with rounding: numbers are written with a fixed
	// count of decimals, so the first write may round, but a second pass over that text must
	// change nothing.
	const std::string first = Written(*scene);
	auto again = SceneFromText(first);
	EXPECT_EQ(Written(*again), first);

	EXPECT_EQ(again->EventCount(), scene->EventCount());
	EXPECT_STREQ(again->MapName(), "test_room");
	EXPECT_EQ(again->ScaleSetting("EYES"), 30);
	EXPECT_TRUE(again->IsSnapEnabled());
	EXPECT_EQ(again->Fps(), 30);
	EXPECT_EQ(again->RampSampleAt(0)->CurveType(), 0x0606);
	EXPECT_FLOAT_EQ(again->RampEdgeValue(false), 0.25f);
	EXPECT_FALSE(again->ActorAt(0)->IsActive());
	EXPECT_FALSE(again->ActorAt(0)->ChannelAt(1)->IsActive());
	EXPECT_STREQ(again->ActorAt(0)->FaceposerModel(), "models/walker.mdl");
	EXPECT_STREQ(again->EventAt(0)->Name(), "again"); // global events come first
	EXPECT_EQ(again->EventAt(0)->LoopCount(), 2);
	EXPECT_FALSE(again->EventAt(0)->HasEndTime());
	const size_t settings = first.find("scalesettings\n{\n  \"mouth\" \"80\"\n  \"eyes\" \"30\"\n}\n");
	EXPECT_NE(settings, std::string::npos) << first;
	EXPECT_NE(first.find("scene_ramp rightedge curve_easein_to_curve_easeout 0.250\n{\n  1.0000 0.5000 "
						 "\"curve_linear_interp_to_curve_linear_interp\"\n}\n"),
		std::string::npos)
		<< first;
	EXPECT_NE(first.find("\n  active \"0\"\n}\n\nmapname \"test_room\"\n"), std::string::npos) << first;
	// The closing settings are 15 characters long, newlines included: 7 for the fps line and 8 for
	// the snap line.
	EXPECT_EQ(first.substr(first.size() - 15), "fps 30\nsnap on\n");
}

TEST_F(SceneTextTest, WrittenFormats)
{
	// Two of the numbers probe rounding. The float nearest to 12.345 lies slightly above it, so
	// two decimals give 12.35. The range start 0.25 is an exact tie at one decimal, and since
	// libraries may round it either way, both 0.2 and 0.3 are accepted.
	auto scene = SceneFromText(EventText("time 0.5 1.5\nparam \"p\"\ndistancetotarget 12.345\n"
										 "flexanimations samples_use_time\n{\n  \"jaw\" range 0.25 1\n  {\n    0.5 0.25\n  }\n"
										 "  \"full\"\n  {\n  }\n}\n",
		"flexanimation"));
	CChoreoEvent *event = OnlyEvent(*scene);
	event->SetRampEdgeActive(true, true); // edges without samples: no event ramp block
	const std::string text = Written(*scene);
	// A reverse search limited to position 0 can match only at the very start, which makes this a
	// prefix check.
	EXPECT_EQ(text.rfind("// Choreo version 1\nactor \"walker\"\n{\n  channel \"body\"\n  {\n"
						 "    event flexanimation \"e\"\n    {\n      time 0.500000 1.500000\n      param \"p\"\n"
						 "      distancetotarget 12.35\n",
				  0),
		0u)
		<< text;
	EXPECT_EQ(text.find("event_ramp"), std::string::npos);
	// Range 0.25 with one decimal; the range 0 to 1 is not written.
	EXPECT_TRUE(text.find("\"jaw\" range 0.2 1.0 \n") != std::string::npos ||
				text.find("\"jaw\" range 0.3 1.0 \n") != std::string::npos)
		<< text;
	// The braces are written even for a track without samples, and a blank follows the name.
	EXPECT_NE(text.find("        \"full\" \n        {\n        }\n"), std::string::npos) << text;

	// Only marked events and actors in the marked-only form.
	scene->MarkAllForSave(false);
	// Marking the actor does not mark its channel, so its block comes out empty. The fps and snap
	// lines are absent from this form too.
	scene->ActorAt(0)->SetMarkedForSave(true);
	ASSERT_TRUE(scene->WriteMarkedText("scenes/marked.vcd"));
	EXPECT_EQ(m_Files.FileContents("scenes/marked.vcd"), "// Choreo version 1\nactor \"walker\"\n{\n}\n\n");

	// A file that cannot be opened.
	m_Files.SetReadOnly(true);
	EXPECT_FALSE(scene->WriteTextFile("scenes/no.vcd"));
}

TEST_F(SceneTextTest, ExportAndImportEvents)
{
	auto scene = SceneFromText(ReadSceneTextFixture("greet.vcd"));
	CChoreoActor *actor = scene->ActorAt(0);
	CUtlVector<CChoreoEvent *> events;
	events.AddToTail(actor->ChannelAt(0)->EventAt(0));
	events.AddToTail(actor->ChannelAt(2)->EventAt(0));
	scene->MarkAllForSave(true);
	scene->ExportEvents("scenes/export.vcd", events);
	const std::string exported = m_Files.FileContents("scenes/export.vcd");
	// The number in angle brackets is the count of exported events. They stand at the top level,
	// without actor or channel blocks, so an import can place them in a channel of the caller's
	// choice.
	EXPECT_EQ(exported.rfind("// Choreo version 1:  <2> Exported Events\nevent speak \"hello\"\n", 0), 0u) << exported;

	CChoreoChannel *target = actor->ChannelAt(3);
	const int before = scene->EventCount();
	CHostSceneTokens tokens(exported);
	scene->ImportEvents(&tokens, actor, target);
	// Import creates new events and leaves the exported ones where they were, so the total grows
	// by two.
	EXPECT_EQ(scene->EventCount(), before + 2);
	// The target channel already held one event; the imported ones are appended at indices 1 and 2
	// in file order.
	ASSERT_EQ(target->EventCount(), 3);
	EXPECT_STREQ(target->EventAt(1)->Name(), "hello");
	EXPECT_EQ(target->EventAt(2)->Actor(), actor);

	CSpewCapture capture;
	CHostSceneTokens wrong("actor \"x\"\n");
	scene->ImportEvents(&wrong, actor, target);
	EXPECT_EQ(capture.Text(SPEW_WARNING), "unexpected token actor\n");
}

TEST(ChoreoSceneText, ConsoleDump)
{
	// Static because the print callback is a lambda without captures, which cannot reach an
	// ordinary local variable. It keeps its contents if the test is repeated in the same process,
	// hence the clear.
	static std::string printed;
	printed.clear();
	auto scene = SceneFromText("event section \"pause\"\n{\n time 1 -1\n param \"x\"\n}\n" +
							   EventText("time 0 1\nparam \"phonemes\"\nparam2 \"AE\"\n", "expression"));
	scene->SetPrintFunction([](const char *text) { printed += text; });
	CSpewCapture capture;
	scene->Print();
	EXPECT_EQ(printed, "event section \"pause\"\n{\n  time 1.000000 -1.000000\n  param \"x\"\n}\n"
					   "actor \"walker\"\n{\n  channel \"body\"\n  {\n    event expression \"e\"\n    {\n"
					   "      time 0.000000 1.000000\n      param \"phonemes\"\n      param2 \"AE\"\n    }\n  }\n}\n\n");
	// Print sends the same text to the callback and to the spew output.
	EXPECT_EQ(capture.Text(), printed);
}

TEST(ChoreoSceneText, GreetFixture)
{
	auto scene = SceneFromText(ReadSceneTextFixture("greet.vcd"), "scenes/test/greet.vcd");
	// Fatal, because the lines below index into the actor; an unreadable fixture gives an empty
	// scene and stops here.
	ASSERT_EQ(scene->ActorCount(), 1);
	CChoreoActor *walker = scene->ActorAt(0);
	EXPECT_STREQ(walker->Name(), "actor_a");
	ASSERT_EQ(walker->ChannelCount(), 4);
	CChoreoEvent *hello = walker->ChannelAt(0)->EventAt(0);
	EXPECT_EQ(hello->EventType(), CChoreoEvent::SPEAK);
	EXPECT_STREQ(hello->CaptionToken(), "Walker_Greet");
	CChoreoEvent *smile = walker->ChannelAt(1)->EventAt(0);
	EXPECT_EQ(smile->EventType(), CChoreoEvent::EXPRESSION);
	CChoreoEvent *talk = walker->ChannelAt(1)->EventAt(1);
	EXPECT_EQ(talk->NumFlexAnimationTracks(), 2);
	CChoreoEvent *point = walker->ChannelAt(2)->EventAt(0);
	EXPECT_EQ(point->NumAbsoluteTags(PLAYBACK), 2);
	EXPECT_EQ(walker->ChannelAt(3)->EventAt(0)->EventType(), CChoreoEvent::FIRETRIGGER);
	EXPECT_FLOAT_EQ(scene->Duration(), 3.0f);
	for (int type : {CChoreoEvent::SPEAK, CChoreoEvent::EXPRESSION, CChoreoEvent::GESTURE,
			 CChoreoEvent::FLEXANIMATION, CChoreoEvent::FIRETRIGGER})
		EXPECT_TRUE(scene->HasEventsOfType(type)) << type;
}
