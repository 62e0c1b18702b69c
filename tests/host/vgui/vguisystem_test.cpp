/*
 * Drives a host-side vgui panel system through its public calls and checks the results: panel tree
 * and handles, positions and clips, child order, queued messages, ticks, input contexts, typed
 * text, clipboard, input language and the text dump. A CHostVGui or CEngineHost is built anew for
 * each test, so no state passes between them. Messages reach a CMessageSink bound to a panel,
 * which records their names for later comparison. Time is set by hand, and nothing posted, ticked
 * or typed arrives until the test calls DeliverDueMessages or RunFrame, so the order of those
 * calls is part of what is checked.
 */
#include "host/vgui/vguisystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/vgui/iinput.h"
#include "game/iclientpanel.h"
#include "host/core/enginehost.h"
#include "host/vgui/enginevgui.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"

namespace
{
using vgui::EnginePanel;

// A new panel under the parent at the place and of the size given.
EnginePanel Placed(CHostVGui &system, EnginePanel parent, int x, int y, int wide, int tall)
{
	EnginePanel panel = system.AllocPanel();
	system.SetParent(panel, parent);
	system.SetPos(panel, x, y);
	system.SetSize(panel, wide, tall);
	return panel;
}

TEST(HostVGui, TheRootPanelsHangUnderTheEmbeddedRootAndFillTheScreen)
{
	// Kinds run from 0 to ROOT_KIND_COUNT - 1. Both 7, one past the end, and -1 must give 0 and
	// not a panel, since callers pass a plain int.
	CHostVGui system;
	EnginePanel root = system.Surface().GetEmbeddedPanel();
	EXPECT_EQ(system.GetChildCount(root), CHostVGui::ROOT_KIND_COUNT);
	EXPECT_EQ(system.GetRootPanel(7), 0u);
	EXPECT_EQ(system.GetRootPanel(-1), 0u);
	for (int kind = 0; kind < CHostVGui::ROOT_KIND_COUNT; ++kind)
		EXPECT_EQ(system.GetParent(system.GetRootPanel(kind)), root);
	// Setting the screen size must also resize root panels that already exist; kind 2 stands for
	// them here.
	system.SetScreenSize(800, 600);
	int wide, tall;
	system.GetSize(system.GetRootPanel(2), wide, tall);
	EXPECT_EQ(wide, 800);
	EXPECT_EQ(tall, 600);
	// The hooks object keeps no panels of its own to compare: it must answer with the same numbers
	// as the system it was built on, and with the same 0 out of range.
	CHostEngineVGui hooks(system);
	EXPECT_EQ(hooks.GetPanel(6), system.GetRootPanel(6));
	EXPECT_EQ(hooks.GetPanel(7), 0u);
}

TEST(HostVGui, ACoreHandleResolvesToNoneOnceItsPanelIsFreedEvenWhenTheSlotIsReused)
{
	CHostVGui system;
	EnginePanel panel = system.AllocPanel();
	vgui::CorePanel handle = system.CoreHandleOf(panel);
	EXPECT_EQ(system.PanelOfCoreHandle(handle), panel);
	system.FreePanel(panel);
	EXPECT_EQ(system.PanelOfCoreHandle(handle), 0u);
	EnginePanel again = system.AllocPanel();
	// If the slot were not reused, the next check would pass without proving that the serial tells
	// the old panel from the new one.
	EXPECT_EQ(again, panel); // the slot is reused...
	EXPECT_EQ(system.PanelOfCoreHandle(handle), 0u); // ...under a new serial
	EXPECT_NE(system.CoreHandleOf(again), handle);
	EXPECT_EQ(system.CoreHandleOf(0), vgui::CORE_PANEL_NONE);
	EXPECT_EQ(system.PanelOfCoreHandle(vgui::CORE_PANEL_NONE), 0u);
	// A value that CoreHandleOf never returned must resolve to none as well, just as a stale
	// handle does.
	EXPECT_EQ(system.PanelOfCoreHandle(0x7fff1234u), 0u);
}

TEST(HostVGui, TheClipIsTheOwnRectangleWithinEachAncestorLessItsInsets)
{
	CHostVGui system;
	// On the screen outer covers x 10 to 110 and y 10 to 60; the insets 2, 3, 4, 5 are left, top,
	// right, bottom and leave 12 to 106 and 13 to 55 for its children.
	EnginePanel outer = Placed(system, system.GetRootPanel(2), 10, 10, 100, 50);
	system.SetInset(outer, 2, 3, 4, 5);
	// Insets cut the clip but do not shift children: inner starts at 10 - 5 = 5 and 10 + 40 = 50,
	// and spans to 205 and 70. Within outer's inner area that gives 12, 50, 106, 55.
	EnginePanel inner = Placed(system, outer, -5, 40, 200, 20);
	int x0, y0, x1, y1;
	system.GetClipRect(inner, x0, y0, x1, y1);
	EXPECT_EQ(x0, 12);
	EXPECT_EQ(y0, 50);
	EXPECT_EQ(x1, 106);
	EXPECT_EQ(y1, 55);
	// A popup stands at its own position on the screen, whatever its
	// parent's, and is clipped by the screen alone.
	system.MakePopup(inner);
	// Now -5, 40 is a screen position, so the rectangle is -5 to 195 by 40 to 60, and the screen's
	// left edge raises x0 to 0.
	system.GetClipRect(inner, x0, y0, x1, y1);
	EXPECT_EQ(x0, 0);
	EXPECT_EQ(y0, 40);
	EXPECT_EQ(x1, 195);
	EXPECT_EQ(y1, 60);
}

TEST(HostVGui, APopupInsideATreeIsClippedByItselfAndTheScreenNotByItsParents)
{
	CHostVGui system;
	EnginePanel a = Placed(system, system.GetRootPanel(2), 10, 10, 300, 300);
	system.SetInset(a, 1, 1, 1, 1);
	EnginePanel b = Placed(system, a, 50, 60, 100, 100);
	// From here b lies at 50, 60 on the screen and not at 60, 70, and neither the bounds nor the
	// insets of a count for b or what is below it.
	system.MakePopup(b);
	system.SetInset(b, 5, 5, 5, 5);
	// c starts at 50 + 20 = 70 and 60 + 20 = 80 and would reach 270 and 110. The insets of b still
	// apply to its own child: b ends at 150, less 5 is 145, which cuts x1, while y1 stays 110.
	EnginePanel c = Placed(system, b, 20, 20, 200, 30);
	int x0, y0, x1, y1, x, y;
	system.GetClipRect(c, x0, y0, x1, y1);
	system.GetAbsPos(c, x, y);
	EXPECT_EQ(x, 70);
	EXPECT_EQ(y, 80);
	EXPECT_EQ(x0, 70);
	EXPECT_EQ(y0, 80);
	EXPECT_EQ(x1, 145);
	EXPECT_EQ(y1, 110);
}

// Each change to a panel's place, size, insets or parent shows in the next
// position and clip asked for, also of its descendants.
TEST(HostVGui, PositionAndClipFollowEveryChangeOfAnAncestor)
{
	// One change and what inner must report after it: x and y are its screen position, clip holds
	// x0, y0, x1, y1. The change is a plain function pointer, so its lambda can capture nothing
	// and works on the system passed in.
	struct Case
	{
		const char *what;
		void (*change)(CHostVGui &, EnginePanel outer, EnginePanel inner);
		int x, y, clip[4];
	};
	// Before a change outer spans 10 to 110 by 10 to 70 and inner starts at 15, 15. Moving outer
	// to 20, 30 gives inner 25, 35 and a clip ending at 120, 90. Without outer, inner's own 5, 5
	// is its screen position and its full 300 by 200 shows, ending at 305, 205.
	const Case cases[] = {
		{"moved", [](CHostVGui &s, EnginePanel o, EnginePanel) { s.SetPos(o, 20, 30); }, 25, 35, {25, 35, 120, 90}},
		{"resized", [](CHostVGui &s, EnginePanel o, EnginePanel) { s.SetSize(o, 40, 20); }, 15, 15, {15, 15, 50, 30}},
		{"inset", [](CHostVGui &s, EnginePanel o, EnginePanel) { s.SetInset(o, 10, 10, 10, 10); }, 15, 15,
			{20, 20, 100, 60}},
		{"orphaned", [](CHostVGui &s, EnginePanel, EnginePanel i) { s.SetParent(i, 0); }, 5, 5, {5, 5, 305, 205}},
		{"parent freed", [](CHostVGui &s, EnginePanel o, EnginePanel) { s.FreePanel(o); }, 5, 5, {5, 5, 305, 205}},
		{"moved under the root", [](CHostVGui &s, EnginePanel, EnginePanel i) { s.SetParent(i, s.GetRootPanel(2)); },
			5, 5, {5, 5, 305, 205}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		CHostVGui system;
		EnginePanel outer = Placed(system, system.GetRootPanel(2), 10, 10, 100, 60);
		EnginePanel inner = Placed(system, outer, 5, 5, 300, 200);
		int clip[4], x, y;
		// Asking before the change matters: were a position or clip remembered from this call and
		// not dropped by the change, the second reading below would return the old numbers.
		system.GetClipRect(inner, clip[0], clip[1], clip[2], clip[3]);
		system.GetAbsPos(inner, x, y);
		ASSERT_EQ(x, 15);
		ASSERT_EQ(clip[2], 110);
		c.change(system, outer, inner);
		system.GetClipRect(inner, clip[0], clip[1], clip[2], clip[3]);
		system.GetAbsPos(inner, x, y);
		EXPECT_EQ(x, c.x);
		EXPECT_EQ(y, c.y);
		EXPECT_EQ(clip[0], c.clip[0]);
		EXPECT_EQ(clip[1], c.clip[1]);
		EXPECT_EQ(clip[2], c.clip[2]);
		EXPECT_EQ(clip[3], c.clip[3]);
	}
}

TEST(HostVGui, AParentThatWouldMakeALoopIsRefusedWithAWarning)
{
	CHostVGui system;
	EnginePanel a = system.AllocPanel(), b = system.AllocPanel();
	system.SetParent(b, a);
	// Capture starts after the valid SetParent, so the text holds just the two refusals.
	CSpewCapture spew;
	system.SetParent(a, b);
	// A panel counts as its own descendant here, so this is refused with the same warning, naming
	// a twice. After both refusals a still has no parent.
	system.SetParent(a, a);
	EXPECT_EQ(system.GetParent(a), 0u);
	EXPECT_EQ(spew.Text(SPEW_WARNING), "vgui: panel " + std::to_string(a) + " cannot become a child of its own descendant " +
										   std::to_string(b) + "\n" + "vgui: panel " + std::to_string(a) +
										   " cannot become a child of its own descendant " + std::to_string(a) + "\n");
}

TEST(HostVGui, ChildrenKeepZOrderAndMinimumSizes)
{
	CHostVGui system;
	EnginePanel parent = system.AllocPanel();
	EnginePanel kids[3];
	for (EnginePanel &kid : kids)
	{
		kid = system.AllocPanel();
		system.SetParent(kid, parent);
	}
	// All three kids start at the same z in order of arrival. Raising kids[0] to 2 puts it last,
	// which is index 2, the front.
	system.SetZPos(kids[0], 2);
	EXPECT_EQ(system.GetChild(parent, 2), kids[0]);
	// Moving to front works within one z: kids[1] passes kids[2] but stays behind kids[0], so it
	// lands at index 1 and not 2.
	system.MoveToFront(kids[1]);
	EXPECT_EQ(system.GetChild(parent, 1), kids[1]);
	EXPECT_EQ(system.GetChild(parent, 3), 0u);
	// The minimum is applied per axis when the size is set: the width 10 is raised to 30, while
	// the height 50 is above 40 and stays.
	system.SetMinimumSize(kids[2], 30, 40);
	system.SetSize(kids[2], 10, 50);
	int wide, tall;
	system.GetSize(kids[2], wide, tall);
	EXPECT_EQ(wide, 30);
	EXPECT_EQ(tall, 50);
	// Freeing a parent leaves its children without one.
	system.FreePanel(parent);
	EXPECT_EQ(system.GetParent(kids[0]), 0u);
}

TEST(HostVGui, ANewChildGoesAfterTheChildrenOfItsZ)
{
	CHostVGui system;
	const EnginePanel parent = system.AllocPanel();
	const int zs[] = {0, 2, 0, 1, 2, 0};
	std::vector<EnginePanel> kids;
	for (int z : zs)
	{
		kids.push_back(system.AllocPanel());
		// The z is set before the parent, so it is the insertion itself that must find the place,
		// not a later re-sort by SetZPos.
		system.SetZPos(kids.back(), z);
		system.SetParent(kids.back(), parent);
	}
	// By z, and by arrival within one z.
	const int expected[] = {0, 2, 5, 3, 1, 4};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(system.GetChild(parent, i), kids[expected[i]]) << i;
}

// A client panel that records the messages it is handed.
struct CMessageSink final : vgui::IClientPanel
{
	std::vector<std::string> m_Seen;
	// The characters of the "KeyTyped" messages.
	std::u16string m_Typed;
	// The panel itself under every point of (0, 0)-(m_Wide, m_Tall); none
	// without a size.
	vgui::EnginePanel m_Self = 0;
	int m_Wide = 0, m_Tall = 0;
	vgui::EnginePanel GetEnginePanel() override { return m_Self; }
	void FrameThink() override {}
	void ApplySchemeIfPending() override {}
	void PaintTree(bool, bool) override {}
	void Repaint() override {}
	vgui::EnginePanel FindPanelAt(int x, int y, bool) override
	{
		// The right and bottom edges are outside, so a sink with the default size of 0 by 0 is hit
		// nowhere.
		return x >= 0 && y >= 0 && x < m_Wide && y < m_Tall ? m_Self : 0;
	}
	void GetInsetMargins(int &, int &, int &, int &) override {}
	void GetClipBounds(int &, int &, int &, int &) override {}
	void HandleChildAdded(vgui::EnginePanel) override {}
	void HandleSizeChanged(int, int) override {}
	void HandleFocusChanged(vgui::EnginePanel) override {}
	bool AnswerInfoRequest(KeyValues *) override { return false; }
	void RequestFocusHere(int) override {}
	bool FocusPreviousSibling(vgui::EnginePanel) override { return false; }
	bool FocusNextSibling(vgui::EnginePanel) override { return false; }
	void DispatchMessage(KeyValues *message, vgui::EnginePanel) override
	{
		m_Seen.push_back(message->GetKeyNameText());
		// A KeyTyped message carries one UTF-16 unit, so a character outside the basic plane
		// arrives as two messages. A message without "unichar" would add the unit 0xFFFF and so
		// fail a text comparison.
		if (m_Seen.back() == "KeyTyped")
			m_Typed.push_back(static_cast<char16_t>(message->ReadInt("unichar", -1)));
	}
	vgui::EnginePanel FocusedChild() override { return 0; }
	int TabPosition() override { return 0; }
	const char *PanelName() override { return "sink"; }
	const char *ClassNameOf() override { return "Sink"; }
	vgui::SchemeId SchemeHandle() override { return 0; }
	bool IsProportionalLayout() override { return false; }
	bool DeletesWithParent() override { return true; }
	// The sinks are local variables of the tests, so deleting itself must do nothing, although
	// DeletesWithParent answers true.
	void DeleteSelf() override {}
	void *FindInterface(int) override { return nullptr; }
	vgui::Panel *AsPanel() override { return nullptr; }
	// GetClientPanel compares this name with the module asked for and gives null when they differ.
	const char *ModuleName() override { return "TEST"; }
};

TEST(HostVGui, PostedMessagesArriveInDueOrderOnTheVirtualClock)
{
	CHostVGui system;
	CMessageSink sink;
	EnginePanel panel = system.AllocPanel();
	system.BindClientPanel(panel, &sink);
	system.PostMessage(panel, new KeyValues("late"), 0, 0.25f);
	system.PostMessage(panel, new KeyValues("first"), 0, 0.0f);
	// A negative delay counts as due now and does not jump the queue: "second" stays behind
	// "first", which was posted earlier.
	system.PostMessage(panel, new KeyValues("second"), 0, -3.0f);
	system.DeliverDueMessages();
	EXPECT_EQ(sink.m_Seen, (std::vector<std::string>{"first", "second"}));
	// The clock stood at 0 when "late" was posted with 0.25 seconds, so it is due at 250 ms: not
	// yet at 249, and exactly at 250.
	system.SetTimeMillis(249);
	system.DeliverDueMessages();
	EXPECT_EQ(sink.m_Seen.size(), 2u);
	system.SetTimeMillis(250);
	system.DeliverDueMessages();
	EXPECT_EQ(sink.m_Seen.back(), "late");
	// The module check of the client lookup.
	EXPECT_EQ(system.GetClientPanel(panel, "TEST"), &sink);
	EXPECT_EQ(system.GetClientPanel(panel, "CLIENT"), nullptr);
	// A message for a panel that is gone is freed unread.
	system.PostMessage(panel, new KeyValues("lost"), 0, 1.0f);
	// A message for panel 0 is never queued, so only "lost" is pending.
	system.PostMessage(0, new KeyValues("nowhere"), 0, 0.0f);
	EXPECT_EQ(system.PendingMessageCount(), 1);
	system.FreePanel(panel);
	system.SetTimeMillis(5000);
	system.DeliverDueMessages();
	EXPECT_EQ(system.PendingMessageCount(), 0);
	EXPECT_EQ(sink.m_Seen.size(), 3u);
}

// A tick signal sends "Tick" each frame (interval 0) or once its interval
// has passed since the last; registering again changes the interval; a
// freed panel's signal is dropped.
TEST(HostVGui, TickSignalsFollowTheirIntervalOnTheVirtualClockWhileThePanelLives)
{
	CHostVGui system;
	CMessageSink every, slow;
	EnginePanel everyPanel = system.AllocPanel();
	EnginePanel slowPanel = system.AllocPanel();
	system.BindClientPanel(everyPanel, &every);
	system.BindClientPanel(slowPanel, &slow);
	system.AddTickSignal(everyPanel, 0);
	system.AddTickSignal(slowPanel, 100);
	system.AddTickSignal(0, 0); // no panel: nothing
	EXPECT_EQ(system.TickSignalCount(), 2);
	auto ticks = [](const CMessageSink &sink) { return std::count(sink.m_Seen.begin(), sink.m_Seen.end(), "Tick"); };
	// The slow signal fires on its first frame without waiting. At 99 only 99 ms have passed, so
	// it waits; it fires at 100, and at 150 just 50 ms have passed since, so the next is at 200.
	for (uint32 ms : {0u, 40u, 99u, 100u, 150u, 200u})
	{
		system.SetTimeMillis(ms);
		system.RunFrame();
	}
	EXPECT_EQ(ticks(every), 6);
	EXPECT_EQ(ticks(slow), 3) << "at 0, 100 and 200 ms";

	system.AddTickSignal(slowPanel, 0);
	EXPECT_EQ(system.TickSignalCount(), 2) << "registering again keeps one signal";
	system.SetTimeMillis(201);
	system.RunFrame();
	EXPECT_EQ(ticks(slow), 4) << "now every frame";
	EXPECT_EQ(ticks(every), 7);

	system.FreePanel(everyPanel);
	system.SetTimeMillis(300);
	system.RunFrame();
	EXPECT_EQ(ticks(every), 7);
	EXPECT_EQ(ticks(slow), 5);
	EXPECT_EQ(system.TickSignalCount(), 1);
	// Sinks are declared after the system and so are destroyed before it. Freeing the panel first
	// leaves the system with no panel bound to a sink that is gone.
	system.FreePanel(slowPanel);
}

// A screen panel of the game world takes the cursor and the presses that
// arrive while its input context is active, with a cursor of its own; the
// screen's panels see none of them, and go on with their own cursor.
TEST(HostVGui, InputInAnInputContextReachesItsRootsPanelsAlone)
{
	CHostVGui system;
	auto *input = static_cast<vgui::IInputInternal *>(system.FindInterface(VGUI_INPUTINTERNAL_INTERFACE_VERSION));
	ASSERT_NE(input, nullptr);
	CMessageSink onScreen, inWorld;
	onScreen.m_Self = system.AllocPanel();
	onScreen.m_Wide = 640;
	onScreen.m_Tall = 480;
	system.BindClientPanel(onScreen.m_Self, &onScreen);
	system.SetParent(onScreen.m_Self, system.GetRootPanel(2));
	system.SetSize(onScreen.m_Self, 640, 480);
	inWorld.m_Self = system.AllocPanel();
	inWorld.m_Wide = inWorld.m_Tall = 100;
	system.BindClientPanel(inWorld.m_Self, &inWorld);

	// This gives the default context a cursor position that the moves made in the other context
	// must leave alone.
	input->InternalCursorMoved(300, 200);
	system.RunFrame();
	const vgui::InputContext context = system.CreateInputContext();
	EXPECT_NE(context, vgui::DEFAULT_INPUT_CONTEXT);
	system.AssociatePanelWithInputContext(context, inWorld.m_Self);
	system.ActivateInputContext(context);
	// The point 10, 20 lies inside both sinks, so a press sent to the wrong context would show up
	// in onScreen. Both events are only queued here.
	input->InternalCursorMoved(10, 20);
	input->InternalMousePressed(vgui::MOUSE_LEFT);
	// Switching back before the frame runs shows that an event belongs to the context active when
	// it arrived, not to the one active when it is delivered.
	system.ActivateInputContext(vgui::DEFAULT_INPUT_CONTEXT);
	int x = 0, y = 0;
	system.Services().GetCursorPos(x, y);
	EXPECT_EQ(std::pair(x, y), std::pair(300, 200)) << "the screen's cursor stays";
	// Forgets what the first frame sent, so that the checks below see only what the context's
	// input caused.
	onScreen.m_Seen.clear();
	system.RunFrame();
	auto has = [](const CMessageSink &sink, const char *name) {
		return std::count(sink.m_Seen.begin(), sink.m_Seen.end(), name) > 0;
	};
	EXPECT_TRUE(has(inWorld, "CursorEntered"));
	EXPECT_TRUE(has(inWorld, "MousePressed"));
	EXPECT_FALSE(has(onScreen, "MousePressed"));
	EXPECT_FALSE(has(onScreen, "CursorExited"));
	EXPECT_FALSE(system.Services().IsMouseDown(vgui::MOUSE_LEFT)) << "the button is down in the context";

	// In the default context a press goes to the screen's panel again.
	input->InternalMousePressed(vgui::MOUSE_LEFT);
	system.RunFrame();
	EXPECT_TRUE(has(onScreen, "MousePressed"));

	// Input queued for a context that goes is dropped with it.
	inWorld.m_Seen.clear();
	system.ActivateInputContext(context);
	input->InternalMouseReleased(vgui::MOUSE_LEFT);
	// Destroying the active context falls back to the default one, which InputContextCount does
	// not count. The panel inWorld is still alive, so the missing release comes from the dropped
	// queue and not from a freed panel.
	system.DestroyInputContext(context);
	EXPECT_EQ(system.ActiveInputContext(), vgui::DEFAULT_INPUT_CONTEXT);
	EXPECT_EQ(system.InputContextCount(), 0);
	onScreen.m_Seen.clear();
	system.RunFrame();
	EXPECT_FALSE(has(inWorld, "MouseReleased"));
	EXPECT_FALSE(has(onScreen, "MouseReleased"));
	system.FreePanel(inWorld.m_Self);
	system.FreePanel(onScreen.m_Self);
}

TEST(HostVGui, TypedTextReachesTheKeyFocusAsUtf16Units)
{
	CEngineHost host;
	CHostVGui &system = host.GetVGui();
	CMessageSink sink;
	EnginePanel panel = system.AllocPanel();
	system.BindClientPanel(panel, &sink);
	host.GetConsole().ExecuteText("vgui_type lost");
	// Running the frame here uses up the text with no focus to take it; it is not kept for the
	// panel that gets the focus next, as the later comparison shows.
	system.RunFrame();
	EXPECT_TRUE(sink.m_Typed.empty()) << "no key focus: nothing is typed";
	system.Services().SetFocus(panel);
	// One word as is; several words as written; U+1D11E is a surrogate pair.
	host.GetConsole().ExecuteText("vgui_type \"h\xc3\xa9\"; vgui_type a  b \xf0\x9d\x84\x9e");
	EXPECT_TRUE(sink.m_Typed.empty()) << "typing waits for the next frame";
	system.RunFrame();
	EXPECT_EQ(sink.m_Typed, u"h\u00e9a  b \U0001D11E");
	CSpewCapture spew;
	host.GetConsole().ExecuteText("vgui_type");
	EXPECT_EQ(spew.Text(), "Usage: vgui_type <text>\n");
	system.FreePanel(panel);
}

TEST(HostVGui, TheClipboardAndTheInputLanguageAreSetByCommands)
{
	CEngineHost host;
	CHostVGuiServices &services = host.GetVGui().Services();
	CSpewCapture spew;
	// Without an argument the command prints the clipboard, and with one it sets it silently,
	// hence two lines of output for three commands. The count of 9 is the length of "two words"
	// without a terminator.
	host.GetConsole().ExecuteText("vgui_clipboard; vgui_clipboard two words; vgui_clipboard");
	EXPECT_EQ(services.GetClipboardTextCount(), 9);
	EXPECT_EQ(spew.Text(), "vgui_clipboard: \"\"\nvgui_clipboard: \"two words\"\n");
	EXPECT_EQ(services.GetCurrentInputLanguage(), CHostVGuiServices::kEnglishLanguage);
	// Names match whatever their case. An unknown name is reported and leaves the language as it
	// was, so Korean, 1042, is still set after all three commands.
	host.GetConsole().ExecuteText("vgui_ime korean; vgui_ime Klingon; vgui_ime");
	EXPECT_EQ(services.GetCurrentInputLanguage(), 1042);
	// The capture still holds the clipboard lines, so the comparison starts at the first mention
	// of vgui_ime.
	EXPECT_EQ(spew.Text().substr(spew.Text().find("vgui_ime")),
		"vgui_ime: no input language \"Klingon\"\nUsage: vgui_ime <English|Japanese|Korean|Chinese>\n");
	// The short code is accepted as well as the name, and is read back in capitals.
	host.GetConsole().ExecuteText("vgui_ime jp");
	wchar code[8];
	services.GetInputLanguageShortCode(code, 8);
	EXPECT_EQ(std::u16string(code), u"JP");
	// Passing false steps backwards: from Japanese to English, then past the start of the list to
	// 2052.
	services.CycleInputLanguage(false);
	EXPECT_EQ(services.GetCurrentInputLanguage(), CHostVGuiServices::kEnglishLanguage);
	services.CycleInputLanguage(false);
	EXPECT_EQ(services.GetCurrentInputLanguage(), 2052) << "cycling wraps";
}

TEST(HostVGui, TheDumpListsThePanelsUnderTheRoot)
{
	CHostVGui system;
	EnginePanel panel = system.AllocPanel();
	system.SetParent(panel, system.GetRootPanel(2));
	system.SetPos(panel, 1, 2);
	system.SetSize(panel, 3, 4);
	system.SetVisible(panel, false);
	system.MakePopup(panel);
	std::string dump = system.Dump();
	// Nine is the embedded root, its seven root panels and the one made here.
	EXPECT_EQ(dump.substr(0, dump.find('\n') + 1), "vgui: 9 panels\n");
	// The line shows x, y, width and height in that order. A panel with no client bound is listed
	// as (engine) with an empty name, and a hidden popup is still listed.
	EXPECT_NE(dump.find("\n    (engine) \"\" 1 2 3 4 hidden popup\n"), std::string::npos) << dump;
}
} // namespace
