#include <gtest/gtest.h>

#include "panels/paneltesthost.h"
#include "panels/recordingpanel.h"

namespace
{
class PanelInputTest : public PanelTestHost
{
protected:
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
		panel->m_Log.clear();
		Send(panel, new KeyValues("MousePressed", "code", 0));
		EXPECT_EQ(panel->m_Log, std::vector<std::string>{c.expect}) << c.after;
		AdvanceMs(1000);
	}
	// A fourth click is a plain press.
	panel->SetTriplePressAllowed(true);
	Send(panel, new KeyValues("MouseDoublePressed", "code", 1));
	Send(panel, new KeyValues("MousePressed", "code", 1));
	Send(panel, new KeyValues("MousePressed", "code", 1));
	EXPECT_EQ(panel->m_Log.back(), "MousePressed 1");
}

TEST_F(PanelInputTest, APanelWithoutACursorGetsOnlyTheWheel)
{
	CRecordingPanel *panel = Make(Root(), "p");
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
	EXPECT_EQ(panel->m_Log.back(), "CursorMoved 3 4");
}

TEST_F(PanelInputTest, TabMovesFocusAmongSiblingsAndNeverReachesTheParent)
{
	CRecordingPanel *parent = Make(Root(), "parent");
	CRecordingPanel *child = new CRecordingPanel(parent, "child");
	Send(child, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
	System().Services().SetKeyDown(vgui::KEY_LSHIFT, true);
	Send(child, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
	System().Services().SetKeyDown(vgui::KEY_LSHIFT, false);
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
	child->SetKeyboardInputAllowed(false);
	Send(child, new KeyValues("KeyCodeTyped", "code", 6));
	EXPECT_EQ(parent->m_Log, (std::vector<std::string>{"MouseWheeled 2", "KeyCodeTyped 5", "KeyCodeTyped 6"}));
}

TEST_F(PanelInputTest, OutsideTheModalSubTreeOnlyCursorEntryAndExitArrive)
{
	CRecordingPanel *modal = Make(Root(), "modal");
	CRecordingPanel *inside = Make(modal, "inside");
	CRecordingPanel *outside = Make(Root(), "outside");
	System().Services().SetModalSubTree(modal->GetEnginePanel(), true);
	Send(outside, new KeyValues("MousePressed", "code", 0));
	Send(outside, new KeyValues("CursorEntered"));
	Send(outside, new KeyValues("CursorExited"));
	Send(outside, new KeyValues("KeyCodeTyped", "code", 12));
	Send(inside, new KeyValues("MousePressed", "code", 1));
	EXPECT_EQ(outside->m_Log, (std::vector<std::string>{"CursorEntered", "CursorExited"}));
	EXPECT_EQ(inside->m_Log, std::vector<std::string>{"MousePressed 1"});
	EXPECT_EQ(System().Services().UnhandledKeys(), std::vector<vgui::KeyCode>{12});
	// A sub-tree that does not receive messages turns the rule round.
	System().Services().SetModalSubTree(modal->GetEnginePanel(), false);
	Send(outside, new KeyValues("MousePressed", "code", 0));
	Send(inside, new KeyValues("MousePressed", "code", 0));
	EXPECT_EQ(outside->m_Log.back(), "MousePressed 0");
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
	EXPECT_TRUE(panel->IsWithinMouseCapture());
	System().Services().SetMouseCapture(Root()->GetEnginePanel());
	EXPECT_TRUE(panel->IsWithinMouseCapture());
	System().Services().SetMouseCapture(panel->GetEnginePanel());
	EXPECT_FALSE(Root()->IsWithinMouseCapture());
	System().Services().SetMouseCapture(0);
}
} // namespace
