/*
 * Checks the container panel: building children from layout files, passing dialog variables and
 * text between parent and children, resizing, and moving the focus and default button. It starts
 * with the factory registry, which turns the "ControlName" of a layout section into a control.
 * Most tests build a small tree under the host's root, act on it, and then inspect placements,
 * child names or the message names logged by a recording child. Default-button changes travel as
 * posted messages, so those tests run a frame before they look. The tab tests send the key
 * straight to a chosen child and read the resulting focus from each panel's focus navigation.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "panels/buildfactory.h"
#include "panels/buildgroup.h"
#include "panels/editablepanel.h"
#include "panels/paneltesthost.h"
#include "spewcapture.h"
#include "tier1/strtools.h"

namespace
{
// Writes down the name of every message it is sent.
struct CEditableMessageLog : vgui::Panel
{
	using vgui::Panel::Panel;
	std::vector<std::string> m_Received;
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// Logged before the base class handles it, so the log keeps the order of arrival even if
		// the handling sends further messages.
		m_Received.push_back(message->GetKeyNameText());
		vgui::Panel::DispatchMessage(message, sender);
	}
};

class EditablePanelTest : public PanelTestHost
{
protected:
	int CountNamed(vgui::Panel *parent, const char *name)
	{
		// Looks at direct children only and ignores case, so a "B" created next to "b" by mistake
		// would be counted too.
		int count = 0;
		for (int i = 0; i < parent->ChildCount(); ++i)
			count += V_CompareNoCase(parent->ChildAt(i)->PanelName(), name) == 0 ? 1 : 0;
		return count;
	}
};

TEST(ControlFactoryTest, CreatesByNameAndListsInReverseOrder)
{
	CUtlVector<const char *> names;
	// The list is filled by load-time registrations, so adding a control class or changing the
	// registration order means updating the array below.
	CBuildFactoryHelper::ListClassNames(names);
	// The rows come in reverse registration order.
	const char *const expected[] = {"Divider", "MessageBox", "MenuItem", "MenuButton", "ScrollBar",
		"ScrollBar_Horizontal", "ScrollBar_Vertical", "ComboBox", "Menu", "Button", "RichText", "Label", "TextEntry",
		"EditablePanel", "Panel", "ImagePanel"};
	ASSERT_EQ(names.Count(), 16);
	for (int i = 0; i < 16; ++i)
		EXPECT_STREQ(names[i], expected[i]) << i;
	// Names match in any case. An unknown or null name gives no control instead of failing.
	EXPECT_TRUE(CBuildFactoryHelper::Exists("EDITABLEPANEL"));
	EXPECT_FALSE(CBuildFactoryHelper::Exists("Frame"));
	EXPECT_EQ(CBuildFactoryHelper::CreateByName("Frame"), nullptr);
	EXPECT_EQ(CBuildFactoryHelper::CreateByName(nullptr), nullptr);
}

TEST(ControlFactoryTest, ADuplicateNameIsFatal)
{
	// Only load-time code registers, so a duplicate is a build fault: the
	// process stops rather than letting link order pick a class.
	EXPECT_FATAL_ERROR(CBuildFactoryHelper duplicate("panel", nullptr),
		"CBuildFactoryHelper:  Factory for 'panel' already exists!!!!\n");
	// The list is read again to see that the refused registration left nothing behind: "Panel" is
	// still there once, compared without case.
	CUtlVector<const char *> names;
	CBuildFactoryHelper::ListClassNames(names);
	int panels = 0;
	for (const char *name : names)
		panels += V_CompareNoCase(name, "panel") == 0 ? 1 : 0;
	EXPECT_EQ(panels, 1);
}

TEST_F(EditablePanelTest, ALayoutFileUpdatesCodeMadeChildrenAndCreatesTheOthersOnce)
{
	// Each section covers one situation: "a" already exists in code, "b" has to be created,
	// "loose" is a plain value, "c" names a class without a factory, and "B" addresses "b" a
	// second time.
	m_FileSystem.AddFile("resource/dialog.res", R"("resource/dialog.res"
{
	"a" { "xpos" "10" "ypos" "20" "wide" "30" }
	"b" { "ControlName" "Label" "xpos" "r100" "ypos" "5" "wide" "50" "tall" "40" }
	"loose" "not a section"
	"c" { "ControlName" "Frame" }
	"B" { "ypos" "7" }
})");
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	dialog->PlaceAndResize(0, 0, 640, 480);
	vgui::Panel *a = new vgui::Panel(dialog, "a");
	// The same file is loaded twice, because a reload must update or replace controls and not add
	// a second set.
	for (int pass = 0; pass < 2; ++pass)
	{
		dialog->LoadLayoutFile("resource/dialog.res");
		int x, y, w, h;
		a->GetPlacement(x, y, w, h);
		EXPECT_EQ(x, 10);
		EXPECT_EQ(y, 20);
		EXPECT_EQ(w, 30);
		vgui::Panel *b = dialog->FindChildNamed("b");
		ASSERT_NE(b, nullptr);
		EXPECT_STREQ(b->ClassNameOf(), "Label");
		b->GetPlacement(x, y, w, h);
		// "r100" counts from the right edge: 640 - 100 = 540.
		EXPECT_EQ(x, 540);
		EXPECT_EQ(y, 7) << "a later section of the same name (in any case) updates the control the first made";
		// This flag separates what a file made from what code made. It is set for "b" and not for
		// "a", which matches what the missing file removes and keeps further down.
		EXPECT_TRUE(b->IsLayoutDeletable());
		EXPECT_FALSE(a->IsLayoutDeletable());
		EXPECT_EQ(CountNamed(dialog, "a"), 1);
		EXPECT_EQ(CountNamed(dialog, "b"), 1) << "pass " << pass;
		EXPECT_EQ(dialog->FindChildNamed("c"), nullptr) << "no factory: skipped";
		EXPECT_EQ(dialog->FindChildNamed("loose"), nullptr);
		// Just "a" and "b", so the skipped sections left no half-made child.
		EXPECT_EQ(dialog->ChildCount(), 2);
	}
	EXPECT_STREQ(dialog->BuildGroupOf()->LayoutFileName(), "resource/dialog.res");
	// Two loads of one file register it once.
	EXPECT_EQ(dialog->BuildGroupOf()->RegisteredLayoutFileCount(), 1);

	// A missing file loses what a file made and keeps the code's children.
	dialog->LoadLayoutFile("resource/missing.res");
	EXPECT_EQ(dialog->FindChildNamed("b"), nullptr);
	EXPECT_EQ(dialog->FindChildNamed("a"), a);
}

TEST_F(EditablePanelTest, ASectionThatRenamesItsControlIsFollowedByName)
{
	// "fieldName" renames the control "x" made: the next section "y" finds
	// it, and a later "x" makes a control of its own.
	m_FileSystem.AddFile("resource/rename.res", R"("resource/rename.res"
{
	"x" { "ControlName" "Label" "fieldName" "y" }
	"y" { "xpos" "33" }
	"x" { "ControlName" "Panel" "xpos" "44" }
})");
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	dialog->LoadLayoutFile("resource/rename.res");
	// Three sections but two controls: the first and second share the label now called "y", and
	// the third made "x".
	ASSERT_EQ(dialog->ChildCount(), 2);
	vgui::Panel *y = dialog->FindChildNamed("y");
	vgui::Panel *x = dialog->FindChildNamed("x");
	ASSERT_NE(y, nullptr);
	ASSERT_NE(x, nullptr);
	EXPECT_STREQ(y->ClassNameOf(), "Label");
	int px, py, pw, ph;
	y->GetPlacement(px, py, pw, ph);
	// The position came from the second section, so that section found the renamed label.
	EXPECT_EQ(px, 33);
	x->GetPlacement(px, py, pw, ph);
	EXPECT_EQ(px, 44);
}

TEST_F(EditablePanelTest, ChildrenReportTheirActionsToThePanel)
{
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	vgui::Panel *child = new vgui::Panel(dialog, "child");
	// The child added no target itself, so the one counted here comes from being created under the
	// dialog.
	EXPECT_EQ(child->ActionTargetCount(), 1);
	EXPECT_EQ(vgui::BuildGroup::FromHandle(child->BuildGroupHandle()), dialog->BuildGroupOf());
	// The number is saved first because the group goes away with its dialog. Looking up a stale
	// handle must give null and not a dangling pointer.
	const int handle = dialog->BuildGroupOf()->Handle();
	delete dialog;
	EXPECT_EQ(vgui::BuildGroup::FromHandle(handle), nullptr) << "a destroyed group's handle is stale";
}

TEST_F(EditablePanelTest, DialogVariablesReachDirectChildrenOnly)
{
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	auto *direct = new CEditableMessageLog(dialog, "direct");
	// The nested panel is a direct child and so gets the message, but it must not pass it on to
	// its own children.
	vgui::EditablePanel *nested = new vgui::EditablePanel(dialog, "nested");
	auto *grandchild = new CEditableMessageLog(nested, "grandchild");
	dialog->PutDialogVariableString("name", "Alice");
	ASSERT_EQ(direct->m_Received.size(), 1u);
	EXPECT_EQ(direct->m_Received[0], "DialogVariables");
	EXPECT_TRUE(grandchild->m_Received.empty());
	EXPECT_STREQ(dialog->DialogVariables()->ReadString("name"), "Alice");
	// Each variable that is set sends the message again, so the count goes from 1 to 2.
	dialog->PutDialogVariableInt("count", 3);
	EXPECT_EQ(direct->m_Received.size(), 2u);
}

TEST_F(EditablePanelTest, ChildTextSharesOneBufferAndIsBounded)
{
	struct CTextPanel : vgui::Panel
	{
		using vgui::Panel::Panel;
		std::string m_Text;
		// Answers the "GetText" request by writing the reply into the request itself. True marks
		// it as answered, and other requests go to the base class.
		bool AnswerInfoRequest(KeyValues *request) override
		{
			if (V_CompareNoCase(request->GetKeyNameText(), "GetText") != 0)
				return vgui::Panel::AnswerInfoRequest(request);
			request->WriteString("text", m_Text.c_str());
			return true;
		}
	};
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	auto *one = new CTextPanel(dialog, "one");
	auto *two = new CTextPanel(dialog, "two");
	one->m_Text = "first";
	two->m_Text = std::string(600, 'x');
	const char *first = dialog->ChildText("one");
	// The text has to be checked before the next ChildText() call, which overwrites the buffer
	// that this pointer refers to.
	EXPECT_STREQ(first, "first");
	const char *second = dialog->ChildText("two");
	EXPECT_EQ(first, second) << "one shared buffer";
	// Of the 600 characters, 510 are kept.
	EXPECT_EQ(strlen(second), 510u);
	// A name with no matching child gives the caller's fallback, here and for ChildState() below.
	EXPECT_STREQ(dialog->ChildText("none", "fallback"), "fallback");

	char small[4];
	dialog->ChildTextToBuffer("one", small, sizeof(small));
	// Four bytes hold three characters and the terminating null.
	EXPECT_STREQ(small, "fir");
	EXPECT_EQ(dialog->ChildState("none", 7), 7);
}

TEST_F(EditablePanelTest, ChildrenFollowTheirPinCornerWhenThePanelResizes)
{
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	dialog->PlaceAndResize(0, 0, 640, 480);
	struct Case
	{
		// The first two numbers go into the "PinCorner" and "AutoResize" settings; the other four
		// are the placement expected after the panel has grown.
		int corner, resize;
		int x, y, w, h;
	};
	// 100 x 20 at (500, 400); the panel grows to 800 x 600.
	const Case cases[] = {
		{3, 0, 660, 520, 100, 20},
		{3, 3, 500, 400, 260, 140},
		{0, 0, 500, 400, 100, 20},
		{1, 2, 660, 400, 100, 140},
	};
	for (const Case &c : cases)
	{
		// Back to the starting size before the child exists, so that its distances to the edges
		// are measured against 640 x 480 in each case.
		dialog->Resize(640, 480);
		vgui::Panel *child = new vgui::Panel(dialog, "child");
		child->PlaceAndResize(500, 400, 100, 20);
		KeyValues *record = new KeyValues("child", "PinCorner", c.corner, "AutoResize", c.resize);
		child->ApplyControlSettings(record);
		record->Destroy();
		dialog->Resize(800, 600);
		int x, y, w, h;
		child->GetPlacement(x, y, w, h);
		EXPECT_EQ(x, c.x) << c.corner << "/" << c.resize;
		EXPECT_EQ(y, c.y) << c.corner << "/" << c.resize;
		EXPECT_EQ(w, c.w) << c.corner << "/" << c.resize;
		EXPECT_EQ(h, c.h) << c.corner << "/" << c.resize;
		// Removed so that the next case starts with an empty panel.
		delete child;
	}
	// A right edge left of the left edge ends with width 0.
	vgui::Panel *child = new vgui::Panel(dialog, "child");
	// The left edge stays at 50 while the right edge is held 790 short of the panel's. At a width
	// of 640 that puts it at -150, and the negative width is raised to 0.
	child->SetAutoResize(0, 1, 50, 0, -790, 0);
	dialog->Resize(640, 480);
	EXPECT_EQ(child->Width(), 0);
}
} // namespace

namespace
{
// A button enough for the default-button rules: it may be the default and
// writes down the messages it receives.
struct CDefaultButton : CEditableMessageLog
{
	using CEditableMessageLog::CEditableMessageLog;
	// Answers yes to the question whether it may be the default button; anything else goes to the
	// base class.
	bool AnswerInfoRequest(KeyValues *request) override
	{
		if (V_CompareNoCase(request->GetKeyNameText(), "CanBeDefaultButton") != 0)
			return CEditableMessageLog::AnswerInfoRequest(request);
		request->WriteInt("result", 1);
		return true;
	}
	std::string States()
	{
		// Gives one letter per message in order of arrival, and other messages add nothing. "S"
		// does not say whether the button gained or lost the default state, so a button that has
		// done both shows "SS".
		std::string out;
		for (const std::string &name : m_Received)
			out += name == "SetAsCurrentDefaultButton" ? "S" : (name == "Hotkey" ? "H" : "");
		return out;
	}
};

TEST_F(EditablePanelTest, EnterPressesTheVisibleDefaultButton)
{
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	auto *ok = new CDefaultButton(dialog, "ok");
	auto *cancel = new CDefaultButton(dialog, "cancel");
	KeyValues *set = new KeyValues("DefaultButtonSet");
	// The button travels as a pointer inside the message, and the frame run below lets the
	// resulting notifications arrive.
	set->WritePointer("button", ok);
	Send(dialog, set);
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), ok->GetEnginePanel());
	EXPECT_EQ(ok->States(), "S");

	// Focus on the cancel button makes it the current default button.
	dialog->HandleRequestFocus(cancel->GetEnginePanel(), 0);
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), cancel->GetEnginePanel());
	// The second "S" tells "ok" that it is no longer current.
	EXPECT_EQ(ok->States(), "SS");
	EXPECT_EQ(cancel->States(), "S");

	Send(dialog, new KeyValues("KeyCodeTyped", "code", vgui::KEY_ENTER));
	RunFrame();
	// Enter reached the current default button as a "Hotkey" message, and "ok" got nothing.
	EXPECT_EQ(cancel->States(), "SH");

	// A hidden default button: Enter takes the panel's own way.
	cancel->SetVisibleState(false);
	Send(dialog, new KeyValues("KeyCodeTyped", "code", vgui::KEY_ENTER));
	RunFrame();
	// Unchanged, so the second Enter did not press the hidden button.
	EXPECT_EQ(cancel->States(), "SH");
}

TEST_F(EditablePanelTest, ADefaultButtonDeletedBeforeItsMessageArrivesIsIgnored)
{
	// The pointer travels through the queue; the button may be gone when it
	// is delivered (ASan would report reading it).
	vgui::EditablePanel *dialog = new vgui::EditablePanel(Root(), "dialog");
	auto *ok = new CDefaultButton(dialog, "ok");
	auto *gone = new CDefaultButton(dialog, "gone");
	// Both the declared and the current default are first set to "ok", so that the end of the test
	// can tell a message that was ignored from one that cleared the value.
	for (const char *name : {"DefaultButtonSet", "CurrentDefaultButtonSet"})
	{
		KeyValues *set = new KeyValues(name);
		set->WritePointer("button", ok);
		Send(dialog, set);
	}
	RunFrame();
	for (const char *name : {"DefaultButtonSet", "CurrentDefaultButtonSet"})
	{
		KeyValues *set = new KeyValues(name);
		set->WritePointer("button", gone);
		// Posted and not sent, so that the message is still waiting in the queue when the button
		// is deleted below.
		dialog->PostMessageToPanel(dialog, set);
	}
	// The order is the point of the test: post, delete, then run the frame that delivers.
	delete gone;
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), ok->GetEnginePanel());
	EXPECT_EQ(dialog->FocusNavigation().DefaultButton(), ok->GetEnginePanel());
}

// Tab and Shift+Tab among a dialog's children, by tab position.
class TabNavigationTest : public EditablePanelTest
{
protected:
	// Position 0 keeps a child out of the tab order, as the child named "none" below relies on.
	vgui::Panel *Child(vgui::Panel *parent, const char *name, int tab)
	{
		auto *child = new vgui::Panel(parent, name);
		child->SetTabOrder(tab);
		return child;
	}
	void Tab(vgui::Panel *from, bool shift = false)
	{
		// The key message carries just the key code, so Shift has to be set in the services' key
		// state. It is held while Send() runs and released at once, so the next Tab() starts
		// without it.
		System().Services().SetKeyDown(vgui::KEY_LSHIFT, shift);
		Send(from, new KeyValues("KeyCodeTyped", "code", vgui::KEY_TAB));
		System().Services().SetKeyDown(vgui::KEY_LSHIFT, false);
	}
	static const char *FocusName(vgui::EditablePanel *dialog)
	{
		// Gives a printable name even without a focus, so a failed string comparison shows
		// "(none)" and does not meet a null pointer.
		vgui::Panel *focus = dialog->FocusNavigation().CurrentFocus();
		return focus ? focus->PanelName() : "(none)";
	}
};

TEST_F(TabNavigationTest, TabTakesTheNextPositionSkipsWhatCannotTakeFocusAndWrapsAtTheTopLevel)
{
	auto *dialog = new vgui::EditablePanel(Root(), "dialog");
	// Marks where tabbing wraps. A group that is not top level hands the focus to the panel around
	// it, as the nested test below shows.
	dialog->FocusNavigation().SetTopLevel(true);
	vgui::Panel *one = Child(dialog, "one", 1);
	vgui::Panel *two = Child(dialog, "two", 2);
	Child(dialog, "twoAgain", 2);
	Child(dialog, "hidden", 3)->SetVisibleState(false);
	Child(dialog, "disabled", 4)->SetEnabledState(false);
	Child(dialog, "none", 0);
	vgui::Panel *five = Child(dialog, "five", 5);

	// Each row starts from the panel where the row before ended, so the rows form one continuous
	// walk and should stay in this order.
	const struct
	{
		vgui::Panel *m_pFrom;
		bool m_bShift;
		const char *m_pExpected;
	} cases[] = {
		{one, false, "two"},  // the first of two at position 2, in child order
		{two, false, "five"}, // past the hidden, disabled and untabbed ones
		{five, false, "one"}, // wraps to the lowest position
		{one, true, "five"},  // Shift+Tab wraps to the highest
		{five, true, "two"},
	};
	for (const auto &c : cases)
	{
		Tab(c.m_pFrom, c.m_bShift);
		EXPECT_STREQ(FocusName(dialog), c.m_pExpected) << c.m_pFrom->PanelName() << (c.m_bShift ? " shift" : "");
	}
	// Backward from no panel: nothing moves.
	EXPECT_FALSE(dialog->FocusNavigation().FocusPrevious(0));
	// Still where the last row of the table left it.
	EXPECT_STREQ(FocusName(dialog), "two");
}

TEST_F(TabNavigationTest, ANestedPanelTakesTheFocusInAndHandsItOnAtItsEnd)
{
	auto *outer = new vgui::EditablePanel(Root(), "outer");
	outer->FocusNavigation().SetTopLevel(true);
	vgui::Panel *first = Child(outer, "first", 1);
	auto *inner = new vgui::EditablePanel(outer, "inner");
	// The nested panel takes part in the outer order as one position, while its own children are
	// numbered separately from 1.
	inner->SetTabOrder(2);
	Child(inner, "x", 1);
	vgui::Panel *y = Child(inner, "y", 2);
	Child(outer, "last", 3);

	// Into the nested panel: its group focuses its first position.
	Tab(first);
	EXPECT_STREQ(FocusName(outer), "inner");
	EXPECT_STREQ(FocusName(inner), "x");
	// The outer group names "inner" as its focus, but the outer panel's focused child is the
	// innermost one, "x".
	EXPECT_EQ(outer->FocusedChild(), inner->FocusNavigation().CurrentFocus()->GetEnginePanel());
	// Past its last position: the outer panel's next child.
	Tab(y);
	EXPECT_STREQ(FocusName(outer), "last");
	// The inner group gives up its focus when it hands on. Otherwise both panels would claim one.
	EXPECT_STREQ(FocusName(inner), "(none)");
}

TEST_F(TabNavigationTest, TheDefaultButtonFollowsTheFocus)
{
	// Stands between the root and the dialog to record what the dialog asks of the panel around
	// it.
	auto *host = new CEditableMessageLog(Root(), "host");
	auto *dialog = new vgui::EditablePanel(host, "dialog");
	dialog->FocusNavigation().SetTopLevel(true);
	vgui::Panel *entry = Child(dialog, "entry", 1);
	auto *ok = new CDefaultButton(dialog, "ok");
	ok->SetTabOrder(2);

	// Onto a button: it becomes the current default button.
	Tab(entry);
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), ok->GetEnginePanel());
	EXPECT_EQ(ok->States(), "S");
	// Onto a panel that cannot be the default, with none declared: no
	// current default, and the enclosing panel is asked for one.
	host->m_Received.clear();
	// "ok" holds the last position of a top-level group, so this wraps round to "entry", a plain
	// panel that cannot be the default.
	Tab(ok);
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), 0u);
	// The second "S" is the button being told that it has lost the state.
	EXPECT_EQ(ok->States(), "SS");
	EXPECT_NE(std::find(host->m_Received.begin(), host->m_Received.end(), "FindDefaultButton"), host->m_Received.end());
	// With a declared default button, that one becomes current again, once.
	dialog->FocusNavigation().SetDefaultButton(ok);
	// Both presses start from "ok" and land on "entry" again. "ok" may gain just one more "S" over
	// the declaration and the two presses, because a button that is already current is not told
	// again.
	Tab(ok);
	Tab(ok);
	RunFrame();
	EXPECT_EQ(dialog->FocusNavigation().CurrentDefaultButton(), ok->GetEnginePanel());
	EXPECT_EQ(ok->States(), "SSS");
}
} // namespace

