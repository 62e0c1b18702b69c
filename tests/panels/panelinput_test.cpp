/*
 * Checks which panel receives an input message and what it does with it: triple presses, Tab,
 * input rising through parents, modal sub-trees, mouse capture and popups. Recording panels log
 * what reaches them, and the tests compare those logs. Most tests send messages straight to a
 * panel; others queue engine input, which is delivered only when the next frame runs. Shared input
 * state set through the services is put back by the test that set it.
 */
#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"

namespace
{
class PanelInputTest : public PanelTestHost
{
protected:
	// Makes a panel that keeps its input. With passing left on, the parents' logs would fill up
	// too, so tests that need input to rise create their panels directly.
	CRecordingPanel *Make(vgui::Panel *parent, const char *name)
	{
		CRecordingPanel *panel = new CRecordingPanel(parent, name);
		panel->m_bPassInput = false;
		return panel;
	}
};

TEST_F(PanelInputTest, APressWithin300MsOfADoublePressIsATriplePress)
{
	CRecordingPanel *panel = Make(Root(), "p");
	AdvanceMs(1000);
	// The window ends just before 300 ms: 299 still gives a triple press, 300 a plain one. Without
	// permission even 10 ms gives a plain press.
	struct Case
	{
		bool allowed;
		uint32 after;
		const char *expect;
	} cases[] = {
		{true, 299, "MouseTriplePressed 0"},
		{true, 300, "MousePressed 0"},
		{false, 10, "MousePressed 0"},
	};
	for (const Case &c : cases)
	{
		panel->SetTriplePressAllowed(c.allowed);
		Send(panel, new KeyValues("MouseDoublePressed", "code", 0));
		AdvanceMs(c.after);
		// Drops the entry of the double press, so just the answer to the last press is compared.
		panel->m_Log.clear();
		Send(panel, new KeyValues("MousePressed", "code", 0));
		EXPECT_EQ(panel->m_Log, std::vector<std::string>{c.expect}) << c.after;
		// Lets the window of this case run out before the next one starts.
		AdvanceMs(1000);
	}
	// A fourth click is a plain press.
	panel->SetTriplePressAllowed(true);
	// No time passes between these three messages. The third press is still inside the window, but
	// the triple press has used up the double one.
	Send(panel, new KeyValues("MouseDoublePressed", "code", 1));
	Send(panel, new KeyValues("MousePressed", "code", 1));
	Send(panel, new KeyValues("MousePressed", "code", 1));
	EXPECT_EQ(panel->m_Log.back(), "MousePressed 1");
}

TEST_F(PanelInputTest, APanelWithoutACursorGetsOnlyTheWheel)
{
	CRecordingPanel *panel = Make(Root(), "p");
	// Shape 0 means no cursor, and with it the panel loses presses, releases, moves and entry.
	panel->SetCursorShape(0);
	Send(panel, new KeyValues("MousePressed", "code", 0));
	Send(panel, new KeyValues("MouseReleased", "code", 0));
	Send(panel, new KeyValues("CursorMoved", "xpos", 3, "ypos", 4));
	Send(panel, new KeyValues("CursorEntered"));
	Send(panel, new KeyValues("MouseWheeled", "delta", -1));
	EXPECT_EQ(panel->m_Log, std::vector<std::string>{"MouseWheeled -1"});
	panel->SetCursorShape(2);
	panel->MoveTo(10, 20);
	Send(panel, new KeyValues("CursorMoved", "xpos", 13, "ypos", 24));
	// The message holds screen coordinates and the handler gets local ones: 13 - 10 = 3 and 24 -
	// 20 = 4.
	EXPECT_EQ(panel->m_Log.back(), "CursorMoved 3 4");
}

TEST_F(PanelInputTest, TabMovesFocusAmongSiblingsAndNeverReachesTheParent)
{
	CRecordingPanel *parent = Make(Root(), "parent");
	// Created directly, so it passes on the input it doesn't use. The parent keeps what it gets,
	// which ends the chain there.
	CRecordingPanel *child = new CRecordingPanel(parent, "child");
	Send(child, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
	System().Services().SetKeyDown(vgui::KEY_LSHIFT, true);
	Send(child, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
	System().Services().SetKeyDown(vgui::KEY_LSHIFT, false);
	// 67 is the Tab key. The child logs the key and then its own request to move the focus; Shift
	// held down turns next into previous.
	EXPECT_EQ(child->m_Log, (std::vector<std::string>{"KeyCodeTyped 67", "FocusNext", "KeyCodeTyped 67", "FocusPrevious"}));
	// The parent was asked to move the focus, and got no key.
	EXPECT_EQ(parent->m_Log, (std::vector<std::string>{"FocusNext", "FocusPrevious"}));
	// Another key rises to the parent.
	Send(child, new KeyValues("KeyCodeTyped", "code", 11));
	EXPECT_EQ(parent->m_Log.back(), "KeyCodeTyped 11");
}

TEST_F(PanelInputTest, UnusedInputRisesThroughTheParents)
{
	CRecordingPanel *parent = Make(Root(), "parent");
	vgui::Panel *child = new vgui::Panel(parent, "child");
	Send(child, new KeyValues("MouseWheeled", "delta", 2));
	Send(child, new KeyValues("KeyCodeTyped", "code", 5));
	// A child barred from the keyboard still hands the key to its parent, and so doesn't swallow
	// it.
	child->SetKeyboardInputAllowed(false);
	Send(child, new KeyValues("KeyCodeTyped", "code", 6));
	EXPECT_EQ(parent->m_Log, (std::vector<std::string>{"MouseWheeled 2", "KeyCodeTyped 5", "KeyCodeTyped 6"}));
}

TEST_F(PanelInputTest, OutsideTheModalSubTreeOnlyCursorEntryAndExitArrive)
{
	CRecordingPanel *modal = Make(Root(), "modal");
	CRecordingPanel *inside = Make(modal, "inside");
	CRecordingPanel *outside = Make(Root(), "outside");
	// With true the sub-tree gets the input and panels outside it are cut off.
	System().Services().SetModalSubTree(modal->GetEnginePanel(), true);
	Send(outside, new KeyValues("MousePressed", "code", 0));
	Send(outside, new KeyValues("CursorEntered"));
	Send(outside, new KeyValues("CursorExited"));
	Send(outside, new KeyValues("KeyCodeTyped", "code", 12));
	Send(inside, new KeyValues("MousePressed", "code", 1));
	EXPECT_EQ(outside->m_Log, (std::vector<std::string>{"CursorEntered", "CursorExited"}));
	EXPECT_EQ(inside->m_Log, std::vector<std::string>{"MousePressed 1"});
	// The key refused by the outside panel is not lost but listed as unhandled; the mouse press is
	// not.
	EXPECT_EQ(System().Services().UnhandledKeys(), std::vector<vgui::KeyCode>{12});
	// A sub-tree that does not receive messages turns the rule round.
	System().Services().SetModalSubTree(modal->GetEnginePanel(), false);
	Send(outside, new KeyValues("MousePressed", "code", 0));
	Send(inside, new KeyValues("MousePressed", "code", 0));
	EXPECT_EQ(outside->m_Log.back(), "MousePressed 0");
	// Still just the press from before the rule was turned round.
	EXPECT_EQ(inside->m_Log.size(), 1u);
	System().Services().SetModalSubTree(0, false);
}

TEST_F(PanelInputTest, MouseInputOffStopsPressesButNotKeys)
{
	CRecordingPanel *panel = Make(Root(), "p");
	panel->SetMouseInputAllowed(false);
	Send(panel, new KeyValues("MousePressed", "code", 0));
	Send(panel, new KeyValues("MouseWheeled", "delta", 1));
	Send(panel, new KeyValues("KeyCodeTyped", "code", 3));
	EXPECT_EQ(panel->m_Log, std::vector<std::string>{"KeyCodeTyped 3"});
	// With no capture set, any panel counts as within it. After that the panel has to be the
	// capturing one or lie below it, so the root is outside when its child captures.
	EXPECT_TRUE(panel->IsWithinMouseCapture());
	System().Services().SetMouseCapture(Root()->GetEnginePanel());
	EXPECT_TRUE(panel->IsWithinMouseCapture());
	System().Services().SetMouseCapture(panel->GetEnginePanel());
	EXPECT_FALSE(Root()->IsWithinMouseCapture());
	System().Services().SetMouseCapture(0);
}
// The engine's input (the console's vgui_* commands) as messages, in the
// next panel frame.
TEST_F(PanelInputTest, EngineInputReachesThePanelUnderTheCursorAndTheKeyFocus)
{
	CRecordingPanel *a = Make(Root(), "a");
	a->PlaceAndResize(10, 10, 100, 50);
	CRecordingPanel *b = Make(Root(), "b");
	b->PlaceAndResize(200, 10, 100, 50);
	System().QueueInput(CHostVGui::INPUT_CURSOR, 20, 25);
	System().QueueInput(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	System().QueueInput(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	System().QueueInput(CHostVGui::INPUT_KEY_PRESS, vgui::KEY_A);
	System().QueueInput(CHostVGui::INPUT_WHEEL, -2);
	// Queued input does nothing until a frame runs.
	EXPECT_TRUE(a->m_Log.empty());
	RunFrame();
	// (20, 25) on the screen is (10, 15) inside a. The queue keeps its order, so the press gives a
	// the focus before the key arrives.
	EXPECT_EQ(a->m_Log, (std::vector<std::string>{"CursorEntered", "CursorMoved 10 15", "MousePressed 0",
							"MouseReleased 0", "KeyCodeTyped 11", "MouseWheeled -2"}));
	EXPECT_EQ(System().Services().GetFocus(), a->GetEnginePanel());
	EXPECT_TRUE(System().Services().IsKeyDown(vgui::KEY_A));

	// To b: a is left; the key focus stays until b is pressed.
	a->m_Log.clear();
	// In b, which stands at (200, 10), this point is (50, 10).
	System().QueueInput(CHostVGui::INPUT_CURSOR, 250, 20);
	System().QueueInput(CHostVGui::INPUT_KEY_RELEASE, vgui::KEY_A);
	RunFrame();
	// The key release changes the key state checked below but is not logged by the panel.
	EXPECT_EQ(a->m_Log, std::vector<std::string>{"CursorExited"});
	EXPECT_EQ(b->m_Log, (std::vector<std::string>{"CursorEntered", "CursorMoved 50 10"}));
	EXPECT_FALSE(System().Services().IsKeyDown(vgui::KEY_A));
	System().QueueInput(CHostVGui::INPUT_MOUSE_DOUBLE, vgui::MOUSE_RIGHT);
	RunFrame();
	EXPECT_EQ(b->m_Log.back(), "MouseDoublePressed 1");
	// A double press moves the focus as a single one does, and the right button does it too.
	EXPECT_EQ(System().Services().GetFocus(), b->GetEnginePanel());

	// The hovered panel is deleted: the next move enters the root's panel
	// without a word to the dead one; a key without a focus is unhandled.
	delete b;
	System().QueueInput(CHostVGui::INPUT_CURSOR, 400, 300);
	System().QueueInput(CHostVGui::INPUT_KEY_PRESS, vgui::KEY_B);
	RunFrame();
	EXPECT_EQ(System().PanelAt(400, 300), Root()->GetEnginePanel());
	// The focus went with the deleted panel, so the key has nobody to go to.
	EXPECT_EQ(System().Services().UnhandledKeys(), std::vector<vgui::KeyCode>{vgui::KEY_B});
}

TEST_F(PanelInputTest, APopupInFrontTakesTheCursorAndNamedPanelsAreFound)
{
	CRecordingPanel *under = Make(Root(), "under");
	under->PlaceAndResize(0, 0, 200, 200);
	CRecordingPanel *popup = Make(Root(), "popup");
	popup->PlaceAndResize(50, 50, 50, 50);
	System().MakePopup(popup->GetEnginePanel());
	EXPECT_EQ(System().PanelAt(60, 60), popup->GetEnginePanel());
	EXPECT_EQ(System().PanelAt(10, 10), under->GetEnginePanel());
	// Hiding the popup takes it out of the search by position, but the search by name still finds
	// it.
	popup->SetVisibleState(false);
	EXPECT_EQ(System().PanelAt(60, 60), under->GetEnginePanel());
	EXPECT_EQ(System().FindNamedPanel("popup"), popup->GetEnginePanel());
	EXPECT_EQ(System().FindNamedPanel("nothing"), 0u);
	// Of two panels of one name, the one on the screen, wherever it stands
	// (the hidden popup's comes first in the tree); with none on the screen,
	// a hidden one.
	CRecordingPanel *hiddenOk = Make(popup, "ok");
	CRecordingPanel *shownOk = Make(Root(), "ok");
	EXPECT_EQ(System().FindNamedPanel("ok"), shownOk->GetEnginePanel());
	shownOk->SetVisibleState(false);
	const vgui::EnginePanel found = System().FindNamedPanel("ok");
	// Which of the two hidden panels is found is left open, so either is accepted.
	EXPECT_TRUE(found == hiddenOk->GetEnginePanel() || found == shownOk->GetEnginePanel());
}

// The client library is going: its panels are forgotten unread, with the
// messages posted to them.
TEST_F(PanelInputTest, ReleasingTheClientPanelsFreesTheirSlotsAndMessages)
{
	// One is taken off for the root, which leaves the panels that the system keeps for itself.
	const int engineOwn = System().LivePanelCount() - 1;
	CRecordingPanel *panel = Make(Root(), "p");
	// The delay of one second keeps the message waiting, so the release has something to throw
	// away. The cursor input queued next is still undelivered too.
	panel->PostMessageToPanel(panel, new KeyValues("Command", "command", "x"), 1.0f);
	System().QueueInput(CHostVGui::INPUT_CURSOR, 5, 5);
	System().ReleaseClientPanels();
	EXPECT_EQ(System().LivePanelCount(), engineOwn);
	EXPECT_EQ(System().PendingMessageCount(), 0);
	RunFrame();
	// Neither the message nor the cursor input may reach the forgotten panel in a later frame.
	EXPECT_TRUE(panel->m_Log.empty());
	// The release only forgot the panels; the objects still belong to the test.
	delete panel;
	delete m_pRoot;
	// Leaves the fixture without a pointer to the root deleted here.
	m_pRoot = nullptr;
}
} // namespace
