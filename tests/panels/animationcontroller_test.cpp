/*
 * Drives AnimationController through scripts held in the tests and compares its state, its
 * warnings and the panels it moves with worked values. The usual path is Parse, then PlaySequence,
 * then AdvanceTo with times the test picks, so results depend on no real clock. Parsing already
 * turns script words into numbers, names and times, which the first tests read back without
 * playing anything. The later tests step the time and look at the running animations, the pending
 * commands and the panel itself. Time carries over between steps, so an event starts at the time
 * last given to AdvanceTo.
 */
#include "panels/animationcontroller.h"

#include <gtest/gtest.h>
#include <string>

#include "panels/paneltesthost.h"
#include "spewcapture.h"

namespace
{
using vgui::AnimationController;

// Gives each test a fresh controller on the host's root panel. Event indexes and times therefore
// start from zero in every test, and the expected positions assume a 640 by 480 screen until a
// test changes it.
class AnimationControllerTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		// The base set-up comes first because the controller is built on Root(). The reference
		// size is refreshed before any test parses, since right and centre terms become pixels
		// while the script is read.
		PanelTestHost::SetUp();
		m_pController = new AnimationController(Root());
		m_pController->RefreshReferenceSize();
	}

	// A child of the root at (x, y) with the given size.
	vgui::Panel *MakePanel(const char *name, int x = 0, int y = 0, int wide = 64, int tall = 24)
	{
		vgui::Panel *panel = new vgui::Panel(Root(), name);
		panel->PlaceAndResize(x, y, wide, tall);
		return panel;
	}

	// Each call adds to the events already read, so after one script with a single event the next
	// script's event has index 1. The length is passed apart from the text and leaves out the
	// terminating zero.
	bool Parse(const std::string &text) { return m_pController->ParseScriptText(text.c_str(), static_cast<int>(text.size())); }
	// Both indexes go through unchecked, so a test asserts that the parse succeeded, or checks the
	// counts, before it calls this.
	const AnimationController::ScriptCommand &Command(int event, int index)
	{
		return m_pController->EventAt(event).m_Commands[index];
	}
	// Commands hold their names as symbols. The table is reached without a controller object, so
	// the same lookup serves every controller here.
	static const char *Text(UtlSymId_t symbol) { return AnimationController::Symbols().GetString(symbol); }
	int XOf(vgui::Panel *panel)
	{
		int x, y;
		panel->GetPlace(x, y);
		return x;
	}

	AnimationController *m_pController = nullptr;
};

TEST_F(AnimationControllerTest, ScriptLinesGiveTheirTargetsInterpolatorsAndDurations)
{
	// Brand must exist before the bgcolor case is parsed, because the expected target is already
	// the four colour components and not the name.
	ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme" { "BaseSettings" { "Brand" "0 255 0 128" } })"), 1u);
	struct Case
	{
		const char *line;
		// Colours fill all four slots, position and size the first two, and single values only the
		// first. Slots the line does not give are expected to be zero, as with "1 2", which reads
		// as 1, 2, 0, 0.
		float target[4];
		int interpolator;
		float parameter, start, duration, eventDuration;
	};
	// Terms with r count back from the far edge and terms with c from the middle: r40 is 640 - 40
	// = 600 across but 480 - 40 = 440 down, and c-20 is 320 - 20 = 300. Sizes drop their fraction,
	// so 30.9 becomes 30. An unknown interpolator reads as linear (0). Only Pulse and Flicker take
	// a parameter, so their lines have one number more. The event lasts until its animation ends,
	// 0.2 + 1 = 1.2 in the Accel case.
	const Case cases[] = {
		{"animate Bar alpha 0 Linear 0 0.5", {0, 0, 0, 0}, 0, 0, 0, 0.5f, 0.5f},
		{"animate Bar fgcolor \"255 0 0 128\" Accel 0.2 1", {255, 0, 0, 128}, 1, 0, 0.2f, 1, 1.2f},
		{"animate Bar bgcolor Brand Pulse 3 0 2", {0, 255, 0, 128}, 3, 3, 0, 2, 2},
		{"animate Bar bgcolor \"1 2\" Flicker 0.5 1 1", {1, 2, 0, 0}, 4, 0.5f, 1, 1, 2},
		{"animate Bar xpos r40 Deaccel 0 1", {600, 0, 0, 0}, 2, 0, 0, 1, 1},
		{"animate Bar xpos c-20 Spline 0 1", {300, 0, 0, 0}, 5, 0, 0, 1, 1},
		{"animate Bar ypos r40 Whatever 0 1", {440, 0, 0, 0}, 0, 0, 0, 1, 1},
		{"animate Bar position \"c10 r20\" Linear 0 1", {330, 460, 0, 0}, 0, 0, 0, 1, 1},
		{"animate Bar size \"30.9 20\" Linear 0 1", {30, 20, 0, 0}, 0, 0, 0, 1, 1},
		{"ANIMATE Bar wide 12 linear 0 1", {12, 0, 0, 0}, 0, 0, 0, 1, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.line);
		// All cases go into one controller under the same name, Foo. A repeated name adds another
		// event instead of replacing the first, so the new one is found by its index.
		const int before = m_pController->EventCount();
		ASSERT_TRUE(Parse(std::string("EVENT Foo { ") + c.line + " }"));
		ASSERT_EQ(m_pController->EventCount(), before + 1);
		const AnimationController::EventDef &event = m_pController->EventAt(before);
		EXPECT_STREQ(Text(event.m_Name), "Foo");
		EXPECT_FLOAT_EQ(event.m_Duration, c.eventDuration);
		ASSERT_EQ(event.m_Commands.Count(), 1);
		const AnimationController::ScriptCommand &command = event.m_Commands[0];
		EXPECT_EQ(command.m_Kind, AnimationController::CMD_ANIMATE);
		EXPECT_STREQ(Text(command.m_Name1), "Bar");
		EXPECT_FLOAT_EQ(command.m_Target.a, c.target[0]);
		EXPECT_FLOAT_EQ(command.m_Target.b, c.target[1]);
		EXPECT_FLOAT_EQ(command.m_Target.c, c.target[2]);
		EXPECT_FLOAT_EQ(command.m_Target.d, c.target[3]);
		EXPECT_EQ(command.m_Interpolator, c.interpolator);
		EXPECT_FLOAT_EQ(command.m_InterpolatorParam, c.parameter);
		EXPECT_FLOAT_EQ(command.m_StartTime, c.start);
		EXPECT_FLOAT_EQ(command.m_Duration, c.duration);
		EXPECT_EQ(command.m_Anchor.m_bRelative, 0);
	}
}

TEST_F(AnimationControllerTest, AnAnchoredPositionKeepsTheAnchorAndReadsItsSecondWordAsZero)
{
	// The bracketed prefix goes into the anchor and the 10 behind it stays as the offset. The 5 is
	// lost: the second target is 0.
	ASSERT_TRUE(Parse("event Foo { animate Bar position \"(se:Other)10 5\" Linear 0 1 }"));
	const AnimationController::ScriptCommand &command = Command(0, 0);
	EXPECT_EQ(command.m_Anchor.m_bRelative, 1);
	EXPECT_STREQ(Text(command.m_Anchor.m_AnchorPanel), "Other");
	EXPECT_EQ(command.m_Anchor.m_Alignment, AnimationController::ALIGN_SOUTHEAST);
	EXPECT_FLOAT_EQ(command.m_Target.a, 10.0f);
	EXPECT_FLOAT_EQ(command.m_Target.b, 0.0f);
	EXPECT_EQ(AnimationController::AlignmentByName("NorthEast"), AnimationController::ALIGN_NORTHEAST);
	// An unknown alignment name gives 0 and no error.
	EXPECT_EQ(AnimationController::AlignmentByName("middle"), 0);
}

TEST_F(AnimationControllerTest, OtherCommandsKeepTheirNamesAndTimesOutsideTheDuration)
{
	ASSERT_TRUE(Parse(R"(event Foo
	{
		runevent Other 0.5
		stopevent Other 1
		stopanimation Bar alpha 2
		stoppanelanimations Bar 3
		SetFont Bar font Default 4
		SetTexture Bar image "vgui/x" 5
		SetString Bar text "two words" 6
	})"));
	ASSERT_EQ(m_pController->EventAt(0).m_Commands.Count(), 7);
	// Only animate commands lengthen an event: the last command here fires at 6, yet the duration
	// stays 0.
	EXPECT_FLOAT_EQ(m_pController->EventAt(0).m_Duration, 0.0f);
	const struct
	{
		int kind;
		const char *names[3];
		float time;
	} expected[] = {
		{AnimationController::CMD_RUNEVENT, {"Other", "", ""}, 0.5f},
		{AnimationController::CMD_STOPEVENT, {"Other", "", ""}, 1},
		{AnimationController::CMD_STOPANIMATION, {"Bar", "alpha", ""}, 2},
		{AnimationController::CMD_STOPPANELANIMATIONS, {"Bar", "", ""}, 3},
		{AnimationController::CMD_SETFONT, {"Bar", "font", "Default"}, 4},
		{AnimationController::CMD_SETTEXTURE, {"Bar", "image", "vgui/x"}, 5},
		{AnimationController::CMD_SETSTRING, {"Bar", "text", "two words"}, 6},
	};
	for (int i = 0; i < 7; ++i)
	{
		const AnimationController::ScriptCommand &command = Command(0, i);
		EXPECT_EQ(command.m_Kind, expected[i].kind) << i;
		EXPECT_FLOAT_EQ(command.m_Time, expected[i].time) << i;
		EXPECT_STREQ(Text(command.m_Name1), expected[i].names[0]) << i;
		// An empty expected name means the command has no such argument. The slot is then left
		// unchecked, so these rows say nothing about what it holds.
		if (*expected[i].names[1])
		{
			EXPECT_STREQ(Text(command.m_Name2), expected[i].names[1]) << i;
		}
		if (*expected[i].names[2])
		{
			EXPECT_STREQ(Text(command.m_Name3), expected[i].names[2]) << i;
		}
	}
}

TEST_F(AnimationControllerTest, BadScriptsWarnOnceAndKeepWhatWasRead)
{
	struct Case
	{
		const char *text;
		bool result;
		const char *warning;
		int events, commands; // of the last event
	};
	// Where the text ends matters. Cut off after a complete animate command, the parser looks for
	// another command, finds '' and fails. Cut off inside the command, before its duration, it
	// returns true without a warning and keeps the command. An empty event name ends the reading
	// successfully, so B is never read. Events and commands read before an error stay.
	const Case cases[] = {
		{"// only a comment\n/* and another */ \n\t", true, "", 0, 0},
		{"event Foo { Bogus Bar alpha 0 Linear 0 1 }", false,
			"Couldn't parse script sequence 'Foo': expected <anim command>, found 'Bogus'\n", 1, 0},
		{"event Foo { animate Bar alpha 0 Linear 0 1", false,
			"Couldn't parse script sequence 'Foo': expected <anim command>, found ''\n", 1, 1},
		{"event Foo { animate Bar alpha 0 Linear 0", true, "", 1, 1},
		{"event Foo animate", false, "Couldn't parse script sequence 'Foo': expected '{', found 'animate'\n", 1, 0},
		{"animate Bar", false, "Couldn't parse script file: expected 'event', found 'animate'\n", 0, 0},
		{"event", false, "Couldn't parse script file: expected <event name>, found nothing\n", 0, 0},
		{"event A { } \"\" event B { }", true, "", 1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		// A new controller for each case keeps the events of earlier cases out of the counts.
		AnimationController controller(Root());
		CSpewCapture spew;
		EXPECT_EQ(controller.ParseScriptText(c.text, static_cast<int>(strlen(c.text))), c.result);
		EXPECT_EQ(spew.Text(), c.warning);
		ASSERT_EQ(controller.EventCount(), c.events);
		if (c.events > 0)
		{
			EXPECT_EQ(controller.EventAt(c.events - 1).m_Commands.Count(), c.commands);
		}
	}
}

TEST_F(AnimationControllerTest, OverlongTokensAndSecondPositionWordsAreCut)
{
	// A name past the 511-character token buffer keeps its first 511.
	const std::string longName(600, 'p');
	ASSERT_TRUE(Parse("event Foo { animate " + longName + " alpha 0 Linear 0 1 }"));
	EXPECT_EQ(std::string(Text(Command(0, 0).m_Name1)), longName.substr(0, 511));
	// The second word of a position keeps 31 characters: r + 29 zeros + "12"
	// is read as r + 29 zeros + "1".
	const std::string word = "r" + std::string(29, '0') + "12";
	ASSERT_TRUE(Parse("event Pos { animate Bar position \"0 " + word + "\" Linear 0 1 }"));
	// 480 - 1 = 479. With the whole word kept, r12 would give 468.
	EXPECT_FLOAT_EQ(Command(1, 0).m_Target.b, 479.0f);
}

TEST_F(AnimationControllerTest, PlayingAnEventTwiceRestartsIt)
{
	MakePanel("Bar");
	ASSERT_TRUE(Parse("event Foo { animate Bar alpha 0 Linear 0 1 runevent Other 5 }"));
	// The lookup ignores case: foo finds Foo, and so does FOO below.
	ASSERT_TRUE(m_pController->PlaySequence("foo"));
	m_pController->AdvanceTo(0.5f);
	ASSERT_TRUE(m_pController->PlaySequence("Foo"));
	// The second play replaces what the first started instead of adding to it. The animation now
	// starts at 0.5 and the runevent is due at 0.5 + 5 = 5.5. That 5 does not count in the
	// duration, which stays 1.
	ASSERT_EQ(m_pController->RunningAnimationCount(), 1);
	EXPECT_FLOAT_EQ(m_pController->RunningAnimationAt(0).m_StartTime, 0.5f);
	ASSERT_EQ(m_pController->PendingCommandCount(), 1);
	EXPECT_FLOAT_EQ(m_pController->PendingCommandAt(0).m_FireTime, 5.5f);
	EXPECT_FALSE(m_pController->PlaySequence("Missing"));
	EXPECT_FLOAT_EQ(m_pController->EventDuration("FOO"), 1.0f);
}

TEST_F(AnimationControllerTest, AnEventThatRunsItselfRestartsOncePerStepOrRepeatsAtItsPeriod)
{
	MakePanel("Bar");
	ASSERT_TRUE(Parse("event Loop { runevent Loop 0 animate Bar alpha 0 Linear 0 1 }"
					  "event Tick { runevent Tick 0.5 }"));
	ASSERT_TRUE(m_pController->PlaySequence("Loop"));
	ASSERT_TRUE(m_pController->PlaySequence("Tick"));
	m_pController->AdvanceTo(0.25f);
	// Loop restarted at 0.25 and the runevent of that restart was dropped.
	ASSERT_EQ(m_pController->RunningAnimationCount(), 1);
	EXPECT_FLOAT_EQ(m_pController->RunningAnimationAt(0).m_StartTime, 0.25f);
	// The one command left is Tick's, still due at 0.5. When it fires, Tick starts again and
	// queues the next for 0.5 + 0.5 = 1.0. A self-running event with no delay would never let a
	// step end if its restarts were followed within that step.
	ASSERT_EQ(m_pController->PendingCommandCount(), 1);
	m_pController->AdvanceTo(0.5f);
	ASSERT_EQ(m_pController->PendingCommandCount(), 1);
	EXPECT_FLOAT_EQ(m_pController->PendingCommandAt(0).m_FireTime, 1.0f);
}

TEST_F(AnimationControllerTest, InterpolatorsShapeTheValueOverTime)
{
	vgui::Panel *bar = MakePanel("Bar");
	// Flicker's parameter works as a chance, so 0 and 2 fix the outcome: the target never shows
	// before the end, or shows throughout.
	ASSERT_TRUE(Parse("event Pulse { animate Bar xpos 100 Pulse 2 0 1 }"
					  "event Never { animate Bar xpos 100 Flicker 0 0 1 }"
					  "event Always { animate Bar xpos 100 Flicker 2 0 1 }"
					  "event Accel { animate Bar xpos 100 Accel 0 1 }"
					  "event Spline { animate Bar xpos 100 Spline 0 1 }"));
	struct Case
	{
		const char *event;
		float times[5];
		int x[5];
	};
	// Positions are cut to whole pixels. Pulse 2 makes two full swings in the second and begins on
	// the target. Accel follows t squared: 0.75 gives 56.25, shown as 56. Spline follows 3t² -
	// 2t³: 0.25 gives 15.625, shown as 15. Each curve ends exactly on the target.
	const Case cases[] = {
		{"Pulse", {0, 0.25f, 0.5f, 0.75f, 1}, {100, 0, 100, 0, 100}},
		{"Never", {0, 0.25f, 0.5f, 0.75f, 1}, {0, 0, 0, 0, 100}},
		{"Always", {0, 0.25f, 0.5f, 0.75f, 1}, {100, 100, 100, 100, 100}},
		{"Accel", {0, 0.25f, 0.5f, 0.75f, 1}, {0, 6, 25, 56, 100}},
		{"Spline", {0, 0.25f, 0.5f, 0.75f, 1}, {0, 15, 50, 84, 100}},
	};
	float base = 0.0f;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.event);
		// The panel goes back to 0 because an animation starts from the value it finds. The time
		// moves to base before the play so that the event starts there. Bases lie ten seconds
		// apart, so time never runs backwards and each one-second event is over before the next.
		bar->MoveTo(0, 0);
		m_pController->AdvanceTo(base);
		ASSERT_TRUE(m_pController->PlaySequence(c.event));
		for (int i = 0; i < 5; ++i)
		{
			m_pController->AdvanceTo(base + c.times[i]);
			EXPECT_EQ(XOf(bar), c.x[i]) << c.times[i];
		}
		EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
		base += 10.0f;
	}
}

TEST_F(AnimationControllerTest, TheLaterOfTwoEventsOnOneVariableShowsWhileBothRun)
{
	vgui::Panel *bar = MakePanel("Bar");
	ASSERT_TRUE(Parse("event A { animate Bar xpos 100 Linear 0 2 } event B { animate Bar xpos 10 Linear 0 0 }"));
	m_pController->PlaySequence("A");
	m_pController->PlaySequence("B");
	m_pController->AdvanceTo(1.0f);
	// B has no duration, so it sets 10 in this step and is gone by the next. A had read its start
	// value before that: 100 * 1.5 / 2 = 75, where a start from 10 would give 77.
	EXPECT_EQ(XOf(bar), 10);
	m_pController->AdvanceTo(1.5f);
	EXPECT_EQ(XOf(bar), 75); // A alone: from the 0 it read at its start
}

TEST_F(AnimationControllerTest, FinishingRunsEveryPendingCommandAndEndsEveryAnimation)
{
	vgui::Panel *bar = MakePanel("Bar");
	MakePanel("Other");
	ASSERT_TRUE(Parse("event Foo { animate Bar xpos 40 Linear 5 1 runevent Next 10 }"
					  "event Next { animate Other alpha 0 Linear 0 1 stopevent Gone 20 }"));
	m_pController->PlaySequence("Foo");
	// No time passes here. The runevent due at 10 must still start Next, and what Next starts must
	// finish too, so one pass over the first event's work would leave Other's fade and the
	// stopevent behind.
	m_pController->FinishAllAnimations();
	EXPECT_EQ(XOf(bar), 40);
	EXPECT_EQ(m_pController->PendingCommandCount(), 0);
	EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
	EXPECT_EQ(Root()->FindChildNamed("Other")->Opacity(), 0);
}

TEST_F(AnimationControllerTest, TheCentreAnchorUsesHalfOfXPlusWide)
{
	// (100 + 50) / 2 = 75, not 100 + 50 / 2 = 125.
	vgui::Panel *bar = MakePanel("Bar", 0, 0);
	MakePanel("Other", 100, 20, 50, 10);
	ASSERT_TRUE(Parse("event Foo { animate Bar xpos \"(c:Other)10\" Linear 0 0 animate Bar ypos \"(s:Other)1\" Linear 0 0 }"));
	m_pController->PlaySequence("Foo");
	m_pController->AdvanceTo(0.0f);
	int x, y;
	bar->GetPlace(x, y);
	EXPECT_EQ(x, 85);
	// Downwards the anchor is the lower edge of Other: 20 + 10 = 30, plus the offset 1.
	EXPECT_EQ(y, 31);
}

TEST_F(AnimationControllerTest, DeclaredVariablesAnimateThroughTheirRecordsAndUnknownOnesDoNothing)
{
	vgui::Panel *bar = MakePanel("Bar");
	ASSERT_TRUE(Parse("event Fade { animate Bar alpha 0 Linear 0 1 animate Bar NoSuchVariable 5 Linear 0 1 }"));
	m_pController->PlaySequence("Fade");
	m_pController->AdvanceTo(0.0f);
	m_pController->AdvanceTo(0.5f);
	// Half of the way from 255 to 0 is 127.5, cut to 127. The animation of the unknown variable
	// ends with the other one and leaves no entry behind.
	EXPECT_EQ(bar->Opacity(), 127);
	m_pController->AdvanceTo(1.0f);
	EXPECT_EQ(bar->Opacity(), 0);
	EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
}

TEST_F(AnimationControllerTest, AnAnimationWhosePanelWasDeletedIsDroppedWithoutTouchingIt)
{
	vgui::Panel *bar = MakePanel("Bar");
	ASSERT_TRUE(Parse("event Foo { animate Bar alpha 0 Linear 0 1 }"));
	m_pController->PlaySequence("Foo");
	m_pController->AdvanceTo(0.25f);
	ASSERT_EQ(m_pController->RunningAnimationCount(), 1);
	// The panel goes while its animation still has 0.75 seconds to run. The next step has to
	// notice that and drop the entry, since writing the value would touch freed memory.
	delete bar;
	m_pController->AdvanceTo(0.5f);
	EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
}

TEST_F(AnimationControllerTest, StopCommandsSpareTheirOwnEventsAnimations)
{
	MakePanel("Bar");
	ASSERT_TRUE(Parse("event A { animate Bar alpha 0 Linear 0 5 animate Bar xpos 9 Linear 0 5 }"
					  "event B { animate Bar alpha 9 Linear 0 5 stopanimation Bar alpha 1 }"
					  "event C { StopPanelAnimations Bar 1 }"));
	m_pController->PlaySequence("A");
	m_pController->PlaySequence("B");
	m_pController->AdvanceTo(1.0f);
	// B stopped A's alpha, not its own.
	ASSERT_EQ(m_pController->RunningAnimationCount(), 2);
	m_pController->PlaySequence("C");
	m_pController->AdvanceTo(2.0f);
	EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
}

TEST_F(AnimationControllerTest, CodeAnimationsReplaceTheFirstOfTheirVariable)
{
	vgui::Panel *bar = MakePanel("Bar");
	m_pController->AnimateVariable(bar, "alpha", 0.0f, 0.0f, 1.0f, AnimationController::INTERPOLATOR_LINEAR);
	m_pController->AnimateVariable(bar, "alpha", 100.0f, 0.0f, 0.0f, AnimationController::INTERPOLATOR_LINEAR);
	m_pController->AnimateVariable(bar, "bgcolor", Color(1, 2, 3, 4), 0.0f, 0.0f, 0);
	// The second alpha call took the place of the first and bgcolor is a variable of its own, so
	// two remain. Both have no delay and no duration, and a single step at time 0 applies them.
	ASSERT_EQ(m_pController->RunningAnimationCount(), 2);
	m_pController->AdvanceTo(0.0f);
	EXPECT_EQ(bar->Opacity(), 100);
	EXPECT_EQ(bar->BackgroundColor(), Color(1, 2, 3, 4));
}

TEST_F(AnimationControllerTest, AScreenSizeChangeFinishesWhatRunsAndReadsTheScriptAgain)
{
	vgui::Panel *bar = MakePanel("Bar");
	m_FileSystem.AddFile("scripts/anim.txt", "event Foo { animate Bar xpos r10 Linear 0 10 }");
	ASSERT_TRUE(m_pController->UseScriptFile(0, "scripts/anim.txt", false));
	ASSERT_TRUE(m_pController->PlaySequence("Foo"));
	m_pController->AdvanceTo(1.0f);
	System().SetScreenSize(800, 600);
	m_pController->AdvanceTo(2.0f);
	// The running animation ends on its old target, 640 - 10 = 630, before the script is read
	// again. The new target, 788, only counts for later plays.
	EXPECT_EQ(XOf(bar), 630);
	EXPECT_EQ(m_pController->RunningAnimationCount(), 0);
	ASSERT_EQ(m_pController->EventCount(), 1);
	// The new screen's term: scaled 10 (12 at 600 tall) from 800.
	EXPECT_FLOAT_EQ(m_pController->EventAt(0).m_Commands[0].m_Target.a, 788.0f);

	CSpewCapture spew;
	// A failed load also drops the events of the earlier script, as the count of 0 below shows.
	EXPECT_FALSE(m_pController->UseScriptFile(0, "scripts/none.txt", false));
	EXPECT_EQ(spew.Text(), "Couldn't find script file scripts/none.txt\n");
	EXPECT_EQ(m_pController->EventCount(), 0);
}

TEST_F(AnimationControllerTest, TextCommandsApplyAtTheirTimeAndIntegerVariablesStartFromZero)
{
	vgui::Panel *bar = MakePanel("Bar");
	bar->SetBackgroundStyle(3);
	ASSERT_TRUE(Parse("event Foo { SetTexture Bar Texture1 \"vgui/other\" 1 animate Bar PaintBackgroundType 2 Linear 0 1 }"));
	m_pController->PlaySequence("Foo");
	m_pController->AdvanceTo(0.0f);
	// The style was set to 3, yet the animation runs from 0 to 2, which gives 1 at half time. A
	// start from 3 would give 2.5.
	EXPECT_EQ(bar->BackgroundStyle(), 0) << "an int variable reads as 0 at the start";
	m_pController->AdvanceTo(0.5f);
	EXPECT_EQ(bar->BackgroundStyle(), 1);
	// The panel fills in the request it is given. The test keeps the object, asks with it twice
	// and destroys it at the end.
	KeyValues *request = new KeyValues("Texture1");
	ASSERT_TRUE(bar->AnswerInfoRequest(request));
	EXPECT_STRNE(request->ReadString("Texture1"), "vgui/other") << "not before its time";
	m_pController->AdvanceTo(1.0f);
	ASSERT_TRUE(bar->AnswerInfoRequest(request));
	EXPECT_STREQ(request->ReadString("Texture1"), "vgui/other");
	EXPECT_EQ(bar->BackgroundStyle(), 2);
	request->Destroy();
}

TEST_F(AnimationControllerTest, ReloadOnPlayReadsTheFileAgainBeforeEachPlay)
{
	vgui::Panel *bar = MakePanel("Bar");
	m_FileSystem.AddFile("scripts/anim.txt", "event Foo { animate Bar xpos 10 Linear 0 0 }");
	ASSERT_TRUE(m_pController->UseScriptFile(0, "scripts/anim.txt", false));
	m_pController->SetReloadOnPlay(true);
	m_FileSystem.AddFile("scripts/anim.txt", "event Foo { animate Bar xpos 20 Linear 0 0 }");
	// The file's text changed after it was loaded, so 20 shows that the play itself read it again.
	// The text loaded first would give 10.
	ASSERT_TRUE(m_pController->PlaySequence("Foo"));
	m_pController->AdvanceTo(0.0f);
	EXPECT_EQ(XOf(bar), 20);
	// A controller with no file keeps the events it parsed.
	AnimationController parsed(Root());
	parsed.SetReloadOnPlay(true);
	// 13 is the length of the text without its terminating zero. Reloading must not clear these
	// events, because there is no file to bring them back.
	ASSERT_TRUE(parsed.ParseScriptText("event Foo { }", 13));
	EXPECT_TRUE(parsed.PlaySequence("Foo"));
}

TEST_F(AnimationControllerTest, TheSharedControllerFadesPanelsWithoutAParent)
{
	vgui::Panel *bar = MakePanel("Bar");
	AnimationController *shared = vgui::SharedAnimationController();
	EXPECT_EQ(shared, vgui::SharedAnimationController());
	// Moving the time to 3 first makes the fade start there, so it is complete at 4. The second
	// step at 3 lets the animation read its start value.
	shared->AdvanceTo(3.0f);
	shared->AnimateVariable(bar, "alpha", 0.0f, 0.0f, 1.0f, AnimationController::INTERPOLATOR_LINEAR);
	shared->AdvanceTo(3.0f);
	shared->AdvanceTo(4.0f);
	EXPECT_EQ(bar->Opacity(), 0);
	EXPECT_EQ(shared->RunningAnimationCount(), 0);
	// The shared controller is not built on the fixture's root panel, so the test releases it
	// itself.
	vgui::ReleaseSharedAnimationController();
}
} // namespace
