/*
 * Exercises a frame through its caption buttons, system menu, keys, modality, focus, dragging,
 * resizing, saved placement and fades. A test usually makes a frame under the root, gives it
 * queued mouse input or a key message sent straight to a panel, runs frames, and reads back its
 * placement, visibility or message log. How many frames are run matters: closing by key is posted,
 * and a focus change needs two thinks, so a check made too early sees the old state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panels/animationcontroller.h"
#include "panels/buildgroup.h"
#include "panels/frame.h"
#include "panels/menu.h"
#include "panels/menuitem.h"
#include "panels/paneltesthost.h"

namespace
{
// A frame that writes down the messages it is sent.
struct CLoggingFrame : vgui::Frame
{
	using vgui::Frame::Frame;
	std::vector<std::string> m_Received;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		m_Received.push_back(message->GetKeyNameText());
		vgui::Frame::DispatchMessage(message, sender);
	}
	bool Received(const char *name) const
	{
		return std::find(m_Received.begin(), m_Received.end(), name) != m_Received.end();
	}
};

class FrameTest : public PanelTestHost
{
protected:
	// A frame is created hidden, so it is shown here. The frame run at the end gives it its first
	// think before a test aims input at it.
	CLoggingFrame *MakeFrame(const char *name, int x, int y, int wide, int tall)
	{
		auto *frame = new CLoggingFrame(Root(), name);
		frame->PlaceAndResize(x, y, wide, tall);
		frame->SetVisibleState(true);
		RunFrame();
		return frame;
	}
	// Each event is delivered before the next one is queued. No frame is run, so whatever a
	// handler posts still waits for RunFrame.
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	// Presses at (x, y), moves the cursor by (dx, dy) and releases.
	void Drag(int x, int y, int dx, int dy)
	{
		// A press carries only the button and acts where the cursor is, so the cursor has to be
		// moved first. With dx and dy at 0 the whole call is a plain click.
		Input(CHostVGui::INPUT_CURSOR, x, y);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		Input(CHostVGui::INPUT_CURSOR, x + dx, y + dy);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	}
	// The message goes straight to the given panel, whatever panel has the focus. Only the held
	// key is pressed and released here; modifiers that the caller pressed stay down, which is how
	// a test holds three at once.
	void Key(vgui::Panel *focus, vgui::KeyCode code, vgui::KeyCode held = vgui::KEY_NONE)
	{
		System().Services().SetKeyDown(held, held != vgui::KEY_NONE);
		Send(focus, new KeyValues("KeyCodeTyped", "code", code));
		System().Services().SetKeyDown(held, false);
	}
};

TEST_F(FrameTest, ALayoutNeverShowsAFrameAndCanHideItsCaption)
{
	auto *frame = new CLoggingFrame(Root(), "frame");
	EXPECT_FALSE(frame->IsVisibleState()) << "created hidden";
	EXPECT_TRUE(frame->IsPopupPanel());
	// The record asks for a visible frame on purpose: the frame has to ignore that key and still
	// obey the one for the caption bar.
	KeyValues *record = new KeyValues("dialog", "visible", "1", "settitlebarvisible", "0");
	record->WriteString("title", "#GameUI_Title");
	frame->ApplyControlSettings(record);
	record->Destroy();
	EXPECT_FALSE(frame->IsVisibleState());
	EXPECT_FALSE(frame->IsCaptionVisible());
	for (int button : {vgui::Frame::BUTTON_MINIMIZE, vgui::Frame::BUTTON_MAXIMIZE, vgui::Frame::BUTTON_CLOSE})
		EXPECT_FALSE(frame->CaptionButtonOf(button)->IsVisibleState()) << button;

	// The title token is written back as the token.
	KeyValues *written = new KeyValues("dialog");
	frame->WriteControlSettings(written);
	EXPECT_STREQ(written->ReadString("title"), "#GameUI_Title");
	// The fallback of -1 keeps a missing key from passing as a written 0.
	EXPECT_EQ(written->ReadInt("settitlebarvisible", -1), 0);
	written->Destroy();

	// A frame with a parent has no minimise or maximise button until the
	// caption bar is shown again.
	auto *plain = new CLoggingFrame(Root(), "plain");
	EXPECT_FALSE(plain->CaptionButtonOf(vgui::Frame::BUTTON_MINIMIZE)->IsVisibleState());
	EXPECT_TRUE(plain->CaptionButtonOf(vgui::Frame::BUTTON_CLOSE)->IsVisibleState());
	plain->ShowCaptionBar(true);
	EXPECT_TRUE(plain->CaptionButtonOf(vgui::Frame::BUTTON_MINIMIZE)->IsVisibleState());
	EXPECT_TRUE(plain->CaptionButtonOf(vgui::Frame::BUTTON_MAXIMIZE)->IsVisibleState());
	EXPECT_FALSE(plain->CaptionButtonOf(vgui::Frame::BUTTON_MINIMIZE_TO_TRAY)->IsVisibleState());
}

TEST_F(FrameTest, AltF4AndTheCloseButtonCloseTheFrame)
{
	CLoggingFrame *frame = MakeFrame("frame", 100, 100, 200, 150);
	Key(frame, vgui::KEY_F4, vgui::KEY_LALT);
	EXPECT_TRUE(frame->IsVisibleState()) << "posted, not run at once";
	RunFrame();
	EXPECT_TRUE(frame->Received("CloseFrameButtonPressed"));
	EXPECT_FALSE(frame->IsVisibleState());

	// F4 alone is not handled.
	frame->SetVisibleState(true);
	// Alt was released by the previous Key call, so this is a bare F4. It must end up in the list
	// of unhandled keys instead of closing the frame.
	Key(frame, vgui::KEY_F4);
	RunFrame();
	EXPECT_TRUE(frame->IsVisibleState());
	EXPECT_EQ(System().Services().UnhandledKeys().back(), vgui::KEY_F4);

	// The close button's click.
	frame->SetFrameValueA(true);
	vgui::Button *close = frame->CaptionButtonOf(vgui::Frame::BUTTON_CLOSE);
	// A point just inside the button, turned into screen coordinates because the cursor input is
	// given in those.
	int x = 2, y = 2;
	close->LocalToScreen(x, y);
	Drag(x, y, 0, 0);
	RunFrame();
	RunFrame();
	EXPECT_EQ(System().LivePanelCount() > 0, true);
	EXPECT_EQ(System().FindNamedPanel("frame"), 0) << "closed and, with delete on close, deleted";
}

TEST_F(FrameTest, TheSystemButtonOpensAMenuOfTheShownCaptionButtonsWhileTheFrameHasFocus)
{
	CLoggingFrame *frame = MakeFrame("frame", 100, 100, 200, 150);
	vgui::FrameSystemButton *system = frame->SystemButton();
	vgui::Menu *menu = frame->CreateSystemMenu();
	EXPECT_EQ(frame->CreateSystemMenu(), menu) << "made once";
	EXPECT_EQ(system->MenuOf(), menu);
	ASSERT_EQ(menu->ItemCount(), 3);
	// A frame with a parent shows no minimise or maximise button.
	const struct
	{
		int id;
		const char *name;
		bool enabled;
	} items[] = {{0, "Minimize", false}, {1, "Maximize", false}, {2, "Close", true}};
	for (const auto &item : items)
	{
		EXPECT_STREQ(menu->ItemAt(item.id)->PanelName(), item.name);
		EXPECT_EQ(menu->ItemAt(item.id)->IsEnabledState(), item.enabled) << item.name;
	}
	int x, y, wide, tall;
	system->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 7);
	EXPECT_EQ(y, 8);
	EXPECT_EQ(wide, 23 - 5);

	// Unfocused, the button is disabled and a click opens nothing.
	int sx = 3, sy = 3;
	system->LocalToScreen(sx, sy);
	Drag(sx, sy, 0, 0);
	EXPECT_FALSE(menu->IsVisibleState());

	System().Services().SetFocus(frame->GetEnginePanel());
	// The focus look changes only on the second think that sees the new focus, so one frame would
	// leave the button disabled.
	RunFrame();
	RunFrame();
	// Needed for the next check: a disabled button opens nothing either, so the menu staying
	// closed would prove nothing about the responsive setting.
	ASSERT_TRUE(system->IsEnabledState());
	frame->SetMenuButtonResponsive(false);
	Drag(sx, sy, 0, 0);
	EXPECT_FALSE(menu->IsVisibleState()) << "unresponsive";
	frame->SetMenuButtonResponsive(true);
	Input(CHostVGui::INPUT_CURSOR, sx, sy);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_RIGHT);
	EXPECT_TRUE(menu->IsVisibleState()) << "the right button opens it too";
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_RIGHT);

	// Choosing "Close" sends the frame its "Close" command.
	menu->ActivateItem(2);
	RunFrame();
	RunFrame();
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(frame->IsVisibleState());

	// A double click on the button closes the frame too.
	frame->SetVisibleState(true);
	// With the log emptied, only a message caused by the double click can satisfy the check.
	frame->m_Received.clear();
	Send(system, new KeyValues("MouseDoublePressed", "code", vgui::MOUSE_LEFT));
	RunFrame();
	EXPECT_TRUE(frame->Received("CloseFrameButtonPressed"));
}

TEST_F(FrameTest, EscapeClosesAModalFrameOnlyWithSurfaceFeature3)
{
	// Without the feature Escape is left unhandled and the frame stays shown and modal; with it
	// the frame closes and the modal state goes back to the frame that had it before.
	for (bool feature : {false, true})
	{
		System().Surface().SetFeature(3, feature);
		// Made modal first, so that the second frame has a predecessor to hand the modal state
		// back to.
		auto *other = MakeFrame("other", 0, 0, 200, 100);
		other->ShowModal();
		CLoggingFrame *frame = MakeFrame("modal", 100, 100, 200, 150);
		frame->ShowModal();
		EXPECT_EQ(System().Services().GetAppModalSurface(), frame->GetEnginePanel());
		Key(frame, vgui::KEY_ESCAPE);
		RunFrame();
		EXPECT_EQ(frame->IsVisibleState(), !feature) << feature;
		if (feature)
			EXPECT_EQ(System().Services().GetAppModalSurface(), other->GetEnginePanel()) << "the previous modal panel";
		else
			EXPECT_EQ(System().Services().UnhandledKeys().back(), vgui::KEY_ESCAPE);
		// Without the feature this frame is still modal when it is deleted, so the final check
		// also covers deletion giving the modal state up. The next round then starts with no modal
		// panel.
		delete frame;
		delete other;
		EXPECT_EQ(System().Services().GetAppModalSurface(), 0);
	}
	System().Surface().SetFeature(3, true);
}

TEST_F(FrameTest, EnterWithoutAVisibleDefaultButtonGoesNowhere)
{
	// The parent logs its messages so that an Enter passed upwards would show. Together the two
	// checks say that the key is swallowed: it neither reaches the parent nor counts as unhandled.
	auto *parent = new CLoggingFrame(Root(), "parent");
	auto *frame = new CLoggingFrame(parent, "frame");
	frame->SetVisibleState(true);
	Key(frame, vgui::KEY_ENTER);
	RunFrame();
	EXPECT_FALSE(parent->Received("KeyCodeTyped"));
	EXPECT_TRUE(System().Services().UnhandledKeys().empty());
}

TEST_F(FrameTest, AFocusChangeTakesEffectOnTheSecondThinkThatSeesIt)
{
	CLoggingFrame *frame = MakeFrame("frame", 100, 100, 200, 150);
	// The focus is given to a child, not to the frame itself, so the test also shows that focus
	// inside the frame counts as the frame's own.
	vgui::Panel *child = new vgui::Panel(frame, "child");
	auto focus = [&](vgui::Panel *panel) { System().Services().SetFocus(panel ? panel->GetEnginePanel() : 0); };
	focus(child);
	RunFrame();
	// Taking the focus away after one think has to discard the pending change. The later focus
	// therefore needs two thinks of its own: after the first the look is still off, after the
	// second it is on.
	focus(nullptr);
	RunFrame();
	EXPECT_FALSE(frame->HasFocusLook()) << "a focus lasting one think changes nothing";
	focus(child);
	RunFrame();
	EXPECT_FALSE(frame->HasFocusLook());
	RunFrame();
	EXPECT_TRUE(frame->HasFocusLook());
	EXPECT_FALSE(frame->CaptionButtonOf(vgui::Frame::BUTTON_CLOSE)->HasInactiveLook());

	// Flashing stops when the frame gains the focus.
	focus(nullptr);
	// The loss of focus needs two thinks as well. The frame must count as unfocused before
	// flashing starts, or regaining the focus would not be a change that could stop it.
	RunFrame();
	RunFrame();
	frame->StartFlashing();
	EXPECT_EQ(System().Surface().FindWindow(frame->GetEnginePanel())->m_Flashes, 1);
	AdvanceMs(1800);
	RunFrame();
	EXPECT_EQ(System().Surface().FindWindow(frame->GetEnginePanel())->m_Flashes, 2) << "again every 1.8 s";
	focus(child);
	RunFrame();
	RunFrame();
	EXPECT_FALSE(frame->IsFlashing());
	EXPECT_FALSE(System().Surface().FindWindow(frame->GetEnginePanel())->m_bFlashing);
}

TEST_F(FrameTest, TheCaptionSnapsCloserThanTheRangeToTheWorkspaceAndWithinItToPopups)
{
	// The caption grip lies at (40, 12) in the frame.
	const struct
	{
		int dx;
		int expectedX;
	} toWorkspace[] = {{-90, 10}, {-91, 0}, {-100, 0}, {-80, 20}};
	for (const auto &c : toWorkspace)
	{
		CLoggingFrame *frame = MakeFrame("frame", 100, 120, 200, 150);
		Drag(140, 132, c.dx, 0);
		int x, y;
		frame->GetPlace(x, y);
		EXPECT_EQ(x, c.expectedX) << c.dx;
		EXPECT_EQ(y, 120);
		// Each pass needs a new frame at the starting place, and one left over would be a popup
		// for the next to snap to.
		delete frame;
	}
	// Another popup at x 400: the frame's right edge snaps to its left edge
	// from 10 pixels away, not from 11.
	CLoggingFrame *other = MakeFrame("other", 400, 100, 100, 150);
	// The right edge starts at 300. Moving by 90 brings it to 390, 10 short of the popup, so it
	// snaps to 400 and x becomes 200; 89 leaves it 11 short and x stays 189. From the other side,
	// 110 gives 410 and snaps back, while 111 gives 411 and does not.
	const struct
	{
		int dx;
		int expectedX;
	} toPopup[] = {{90, 200}, {89, 189}, {110, 200}, {111, 211}};
	for (const auto &c : toPopup)
	{
		CLoggingFrame *frame = MakeFrame("frame", 100, 120, 200, 150);
		Drag(140, 132, c.dx, 0);
		int x, y;
		frame->GetPlace(x, y);
		EXPECT_EQ(x, c.expectedX) << c.dx;
		delete frame;
	}
	delete other;
	// Not movable: the caption does nothing.
	CLoggingFrame *fixed = MakeFrame("fixed", 100, 120, 200, 150);
	// The drag below uses the same grip point that moved the earlier frames, so only this setting
	// can hold the frame still.
	fixed->SetMovable(false);
	Drag(140, 132, 50, 50);
	int x, y;
	fixed->GetPlace(x, y);
	EXPECT_EQ(x, 100);
}

TEST_F(FrameTest, GripsResizeDownToTheMinimum)
{
	CLoggingFrame *frame = MakeFrame("frame", 100, 100, 200, 150);
	// The left grip (x 0..5) stops the left edge where the minimum width
	// puts it.
	Drag(102, 150, 100, 0);
	int x, y, wide, tall;
	frame->GetPlacement(x, y, wide, tall);
	// The right edge stays at 300. A drag of 100 would leave a width of 100, below the minimum of
	// 128, so the left edge stops at 300 - 128 = 172.
	EXPECT_EQ(x, 172);
	EXPECT_EQ(wide, 128);
	// The right grip passes the smaller size on unchanged; the panel system
	// holds the frame at its minimum size.
	frame->PlaceAndResize(100, 100, 200, 150);
	RunFrame();
	// Grabs 2 pixels inside the right edge. The drag asks for a width of 50; the result is 128
	// wide with the left edge still at 100.
	Drag(100 + 200 - 2, 150, -150, 0);
	frame->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 100);
	EXPECT_EQ(wide, 128);
	// Growing from the top-left corner moves the origin.
	frame->PlaceAndResize(100, 100, 200, 150);
	RunFrame();
	// The opposite corner stays put: the origin goes from (100, 100) to (80, 70) and the size
	// grows by the same 20 and 30, so the lower right corner is still at (300, 250).
	Drag(102, 102, -20, -30);
	frame->GetPlacement(x, y, wide, tall);
	EXPECT_EQ(x, 80);
	EXPECT_EQ(y, 70);
	EXPECT_EQ(wide, 220);
	EXPECT_EQ(tall, 180);
	// With clip to screen the origin stays on the screen.
	frame->SetFrameValueB(true);
	RunFrame();
	// The point lies 4 and 3 pixels inside the origin now at (80, 70), on the same corner grip.
	// Unclipped, the origin would go to (-120, -130).
	Drag(84, 73, -200, -200);
	frame->GetPlace(x, y);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
}

TEST_F(FrameTest, TheUserConfigurationPlacesTheFrameInTheWorkspace)
{
	auto *frame = new CLoggingFrame(Root(), "frame");
	frame->PlaceAndResize(10, 10, 200, 150);
	// The workspace is 640 x 480, so a 300 x 200 frame is centred at (170, 140). A width of 900 is
	// cut to 640, which leaves no room for x 600 and moves it to 0. A size of 10 x 10 is raised to
	// the minimum of 128 x 66 and x -20 becomes 0, while y 400 stays because 400 + 66 still fits.
	const struct
	{
		const char *record;
		int x, y, wide, tall;
	} cases[] = {
		{R"("c" { "wide" "300" "tall" "200" })", 170, 140, 300, 200}, // no position: centred
		{R"("c" { "xpos" "600" "ypos" "5" "wide" "900" "tall" "100" })", 0, 5, 640, 100},
		{R"("c" { "xpos" "-20" "ypos" "400" "wide" "10" "tall" "10" })", 0, 400, 128, 66},
	};
	for (const auto &c : cases)
	{
		KeyValues *record = new KeyValues("c");
		ASSERT_TRUE(record->LoadFromText("c", c.record));
		frame->ApplyUserConfig(record);
		record->Destroy();
		int x, y, wide, tall;
		frame->GetPlacement(x, y, wide, tall);
		EXPECT_EQ(x, c.x) << c.record;
		EXPECT_EQ(y, c.y) << c.record;
		EXPECT_EQ(wide, c.wide) << c.record;
		EXPECT_EQ(tall, c.tall) << c.record;
	}
	// The frame still has its placement from the last row, so the values written must be the
	// corrected ones, 0 and 128, and not the -20 and 10 that were asked for.
	KeyValues *written = new KeyValues("c");
	frame->WriteUserConfig(written);
	EXPECT_EQ(written->ReadInt("xpos", -1), 0);
	EXPECT_EQ(written->ReadInt("wide", -1), 128);
	written->Destroy();
}
} // namespace

namespace
{
TEST_F(FrameTest, WindowTitleMinimisingAndHotkeys)
{
	System().Services().AddToken("Dialog_Title", u"A dialog");
	auto *frame = new CLoggingFrame(nullptr, "loose");
	// The pointer is fetched once and read again after every title change, so the checks see the
	// window's live state.
	const CHostVGuiSurface::WindowState *window = System().Surface().FindWindow(frame->GetEnginePanel());
	ASSERT_NE(window, nullptr) << "a frame without a parent names its window";
	frame->SetTitle("#Dialog_Title", true);
	EXPECT_EQ(window->m_Title, "A dialog");
	frame->SetTitle("#Missing_Token", true);
	EXPECT_EQ(window->m_Title, "") << "a token without text";
	frame->SetTitle("Plain", true);
	EXPECT_EQ(window->m_Title, "Plain");

	// Without feature 5 a minimised bring-up is a plain one.
	frame->AttachToParent(Root());
	frame->BringUpMinimized();
	EXPECT_TRUE(frame->IsVisibleState());
	EXPECT_FALSE(frame->IsWindowMinimized());
	EXPECT_FALSE(frame->IsFlashing());
	// Hidden again so that the second bring-up has to show the frame itself.
	frame->SetVisibleState(false);
	System().Surface().SetFeature(5, true);
	frame->BringUpMinimized();
	EXPECT_TRUE(frame->IsVisibleState());
	EXPECT_TRUE(frame->IsWindowMinimized());
	EXPECT_TRUE(frame->IsFlashing());
	// The popup list runs from back to front, so its first entry is the rearmost popup.
	EXPECT_EQ(System().Popups().front(), frame->GetEnginePanel()) << "moved to the back";
	frame->BringUp();
	EXPECT_FALSE(frame->IsWindowMinimized());
	System().Surface().SetFeature(5, false);

	// A typed hotkey presses the child that has it.
	auto *button = new vgui::Button(frame, "b", "&Apply");
	bool fired = false;
	struct CTarget : vgui::Panel
	{
		using vgui::Panel::Panel;
		bool *m_pFired = nullptr;
		// Writes through the pointer, so m_pFired has to be set before a command can arrive. A
		// command other than "apply" leaves the flag false.
		void HandleCommand(const char *command) override { *m_pFired = std::string(command) == "apply"; }
	};
	auto *target = new CTarget(Root(), "target");
	target->m_pFired = &fired;
	button->AddActionTarget(target);
	button->SetActionCommand("apply");
	// The key goes to the frame, not to the button, so the frame has to find the button by the
	// letter after the ampersand in its text. Two frames are run for the press and the command
	// that follows from it.
	Send(frame, new KeyValues("KeyTyped", "unichar", 'A'));
	RunFrame();
	RunFrame();
	EXPECT_TRUE(fired);

	// Centred in the workspace, its origin not added.
	System().Surface().SetWorkspaceBounds(100, 50, 400, 300);
	frame->Resize(200, 100);
	frame->CentreOnScreen();
	int x, y;
	frame->GetPlace(x, y);
	// (400 - 200) / 2 and (300 - 100) / 2 both give 100. With the workspace origin added the place
	// would be (200, 150).
	EXPECT_EQ(x, 100);
	EXPECT_EQ(y, 100);
}
} // namespace

TEST_F(FrameTest, AFrameFadesInWhenShownAndOutWhenClosedOverItsTransitionTime)
{
	// Loaded before the frame is made, so that the frame's fades take half a second.
	ASSERT_EQ(System().Services().LoadScheme("Default",
				  R"("Scheme" { "BaseSettings" { "Frame.TransitionEffectTime" "0.5" } })"),
		1u);
	// The fades follow this controller's own time, which the test moves on by hand to stop at
	// chosen points of a fade.
	vgui::AnimationController *fades = vgui::SharedAnimationController();
	CLoggingFrame *frame = MakeFrame("frame", 100, 100, 200, 150);
	// The first think of a visible frame starts the fade-in from nothing.
	EXPECT_EQ(frame->Opacity(), 0);
	// 0.25 s is half of the 0.5 s fade, and half of 255 is 127.5, hence the tolerance of 1.
	fades->AdvanceTo(fades->CurrentTime() + 0.25f);
	EXPECT_NEAR(frame->Opacity(), 127, 1) << "halfway in";
	fades->AdvanceTo(fades->CurrentTime() + 0.5f);
	EXPECT_EQ(frame->Opacity(), 255);

	// Closing fades it out; it stays shown until a think sees it gone.
	frame->Close();
	RunFrame();
	EXPECT_TRUE(frame->IsVisibleState());
	fades->AdvanceTo(fades->CurrentTime() + 0.25f);
	RunFrame();
	EXPECT_TRUE(frame->IsVisibleState()) << "half faded";
	// This goes past the end of the fade. The frame is hidden only by the think that follows, so
	// the frame run after it is needed.
	fades->AdvanceTo(fades->CurrentTime() + 0.5f);
	RunFrame();
	EXPECT_FALSE(frame->IsVisibleState());

	// Shown again, it fades in again.
	frame->SetVisibleState(true);
	RunFrame();
	EXPECT_EQ(frame->Opacity(), 0);
	// The controller is shared, so it is released here and does not carry its advanced time into
	// another test.
	vgui::ReleaseSharedAnimationController();
}

namespace
{
TEST_F(FrameTest, CtrlShiftAltRReloadsTheSchemesAndBOpensTheLayoutEditor)
{
	m_FileSystem.AddFile("resource/scheme.res", R"("Scheme" { "BaseSettings" { "Panel.BgColor" "1 2 3 255" } })");
	ASSERT_NE(System().Services().LoadSchemeFile("Default", "resource/scheme.res"), 0u);
	// Named apart: the editor's settings record makes a key of the name, and
	// key names keep the spelling first met.
	CLoggingFrame *frame = MakeFrame("reloadingframe", 100, 100, 200, 150);
	vgui::Panel *child = new vgui::Panel(frame, "child");
	RunFrame();
	EXPECT_EQ(child->BackgroundColor(), Color(1, 2, 3, 255));

	// Adding the same path again replaces the text, but the child keeps the old colour until
	// something reloads the scheme.
	m_FileSystem.AddFile("resource/scheme.res", R"("Scheme" { "BaseSettings" { "Panel.BgColor" "4 5 6 255" } })");
	// Pressed directly so that Control stays down across the Key calls, which press and release
	// only Shift.
	System().Services().SetKeyDown(vgui::KEY_LCONTROL, true);
	// With only two of the three modifiers held, R and B are just keys.
	Key(frame, vgui::KEY_R, vgui::KEY_LSHIFT);
	Key(frame, vgui::KEY_B, vgui::KEY_LSHIFT);
	EXPECT_EQ(child->BackgroundColor(), Color(1, 2, 3, 255));
	EXPECT_FALSE(frame->BuildGroupOf()->IsEditing());

	// The file is read again and the scheme reapplied down the tree.
	System().Services().SetKeyDown(vgui::KEY_LALT, true);
	// The right Shift key is used here and the left one for B, so both count as the modifier. The
	// new colour is checked with no frame run in between, so the reload has to happen at once.
	Key(frame, vgui::KEY_R, vgui::KEY_RSHIFT);
	EXPECT_EQ(child->BackgroundColor(), Color(4, 5, 6, 255));
	Key(frame, vgui::KEY_B, vgui::KEY_LSHIFT);
	// Released before the checks, because a failed ASSERT leaves the test at once.
	System().Services().SetKeyDown(vgui::KEY_LCONTROL, false);
	System().Services().SetKeyDown(vgui::KEY_LALT, false);
	EXPECT_TRUE(frame->BuildGroupOf()->IsEditing());
	ASSERT_NE(frame->BuildGroupOf()->EditorDialog(), nullptr);
	// Ends editing and runs a frame, so that the editor is not still open when the test is torn
	// down.
	frame->BuildGroupOf()->SetEditing(false);
	RunFrame();
}
} // namespace
