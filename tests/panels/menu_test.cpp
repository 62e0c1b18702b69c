/*
 * Drives menus, their items and menu buttons with key messages and simulated mouse input, then
 * checks rows, highlight, messages and the list of open menus. The fixture hangs its menus under a
 * logging owner and gives their items a logging target; both write into one shared log, so the
 * order of entries is the order of delivery. Posted messages wait for a frame, so tests run one
 * before they count entries. Sizes and places are settled by a layout, which Open() or the test
 * itself forces before reading them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/menuitem.h"
#include "panels/paneltesthost.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace
{
// One log shared by the panels of a test: each entry is "who message"
// (with the "itemID" of a highlight and the "command" of a command).
using CSharedLog = std::vector<std::string>;

std::string Describe(KeyValues *message)
{
	// The message is read, not consumed. The fallback of -2 keeps a missing itemID apart from -1,
	// which a menu sends when it drops its highlight.
	std::string entry = message->GetKeyNameText();
	if (entry == "MenuItemHighlight")
		entry += " " + std::to_string(message->ReadInt("itemID", -2));
	else if (entry == "Command")
		entry += std::string(" ") + message->ReadString("command", "");
	return entry;
}

struct CLogPanel : vgui::Panel
{
	CLogPanel(vgui::Panel *parent, const char *name, CSharedLog &log) : vgui::Panel(parent, name), m_Log(log) {}
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// The entry is written before the base class handles the message, so whatever the handling
		// sends in turn is logged after it. The call to the base must stay, or the panel would no
		// longer react.
		m_Log.push_back(std::string(PanelName()) + " " + Describe(message));
		vgui::Panel::DispatchMessage(message, sender);
	}
	CSharedLog &m_Log;
};

// A menu that writes down the messages it is sent.
struct CLogMenu : vgui::Menu
{
	CLogMenu(vgui::Panel *parent, const char *name, CSharedLog &log) : vgui::Menu(parent, name), m_Log(log) {}
	void DispatchMessage(KeyValues *message, vgui::EnginePanel sender) override
	{
		// The prefix is fixed, so entries read "menu ..." whatever name the menu was given.
		m_Log.push_back(std::string("menu ") + Describe(message));
		vgui::Menu::DispatchMessage(message, sender);
	}
	CSharedLog &m_Log;
};

// A scheme whose "Default" font is 10 pixels tall (characters 5 wide) and
// "Fourteen" 14 tall; menus are made under a logging parent ("owner") with
// a logging action target ("target").
class MenuTest : public PanelTestHost
{
protected:
	void SetUp() override
	{
		PanelTestHost::SetUp();
		ASSERT_EQ(System().Services().LoadScheme("Default", R"("Scheme"
{
	"BaseSettings" { "Menu.TextColor" "200 200 200 255" "Menu.BgColor" "20 20 20 255" }
	"Fonts" { "Default" { "1" { "tall" "10" } } "Marlett" { "1" { "tall" "12" } } "Fourteen" { "1" { "tall" "14" } } }
})"),
			1u);
		m_pOwner = new CLogPanel(Root(), "owner", m_Log);
		m_pOwner->PlaceAndResize(0, 0, 640, 480);
		m_pTarget = new CLogPanel(Root(), "target", m_Log);
	}
	vgui::FontId Font(const char *name) { return System().Services().GetIScheme(1)->GetFont(name, false); }
	vgui::Menu *MakeMenu(int items)
	{
		auto *menu = new CLogMenu(m_pOwner, "menu", m_Log);
		// The target is hooked up in two ways: as action target it hears the menu's own messages,
		// such as MenuClose and MenuItemHighlight, and as each item's target it hears the
		// commands. Items get IDs 0, 1, 2 and so on in the order they are added, which the tests
		// count on.
		menu->AddActionTarget(m_pTarget);
		for (int i = 0; i < items; ++i)
			menu->AddTextItem(("Item" + std::to_string(i)).c_str(), m_pTarget);
		return menu;
	}
	void Open(vgui::Menu *menu)
	{
		// The frame lets pending work run, and the forced layout then makes sizes and row
		// positions current. The log is cleared last, so tests see just what happens after
		// opening.
		menu->SetVisibleState(true);
		RunFrame();
		menu->RequestLayout(true, false);
		m_Log.clear();
	}
	// The key goes to the given panel directly, not through the input queue, so these tests do not
	// depend on keyboard focus.
	void Key(vgui::Panel *panel, vgui::KeyCode code) { Send(panel, new KeyValues("KeyCodeTyped", "code", code)); }
	void Input(CHostVGui::InputKind kind, int first, int second = 0)
	{
		// Queued input is delivered at once, so a menu's visibility can be checked right after it;
		// messages posted as a result still need a RunFrame.
		System().QueueInput(kind, first, second);
		System().DeliverInput();
	}
	void ClickAt(int x, int y)
	{
		// The cursor is moved first, because a press goes to whatever lies under it.
		Input(CHostVGui::INPUT_CURSOR, x, y);
		Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
		Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	}
	int Count(const std::string &entry)
	{
		int count = 0;
		for (const std::string &logged : m_Log)
			count += logged == entry ? 1 : 0;
		return count;
	}

	CSharedLog m_Log;
	CLogPanel *m_pOwner = nullptr;
	CLogPanel *m_pTarget = nullptr;
};

TEST_F(MenuTest, ItemsThatFitMakeTheMenuExactlyAsTallAsItsRowsAndSeparators)
{
	vgui::Menu *menu = MakeMenu(3);
	menu->AddSeparatorAfterItem(0);
	Open(menu);
	EXPECT_FALSE(menu->IsScrollBarShown());
	EXPECT_FALSE(menu->ScrollBarOf()->IsVisibleState());
	// Three rows of the default 22 pixels and one separator of 3 make 69; there is no extra
	// margin.
	EXPECT_EQ(menu->Height(), 3 * 22 + 3);
	int x, y;
	menu->ItemAt(1)->GetPlace(x, y);
	EXPECT_EQ(y, 22 + 3) << "the separator after item 0 pushes item 1 down";
	vgui::MenuSeparator *separator = menu->SeparatorPanel(0);
	EXPECT_TRUE(separator->IsVisibleState());
	int sx, sy, sw, sh;
	separator->GetPlacement(sx, sy, sw, sh);
	EXPECT_EQ(sy, 22);
	EXPECT_EQ(sw, menu->Width());
	EXPECT_EQ(sh, 3);
	// The widest item ("ItemN": five characters of 5 pixels and the text
	// inset) plus 8.
	int wide, tall;
	menu->ItemAt(0)->ContentSize(wide, tall);
	EXPECT_EQ(menu->Width(), wide + 8);
}

TEST_F(MenuTest, AVisibleLineLimitShowsThatManyRowsFromTheScrollValueAndAScrollBar)
{
	vgui::Menu *menu = MakeMenu(8);
	menu->AddSeparatorAfterItem(1);
	menu->SetVisibleLineLimit(5);
	Open(menu);
	EXPECT_TRUE(menu->IsScrollBarShown());
	ASSERT_EQ(menu->ShownRowCount(), 5);
	EXPECT_EQ(menu->ShownRowId(0), 0);
	// The separator after item 1 falls within the five rows shown, so its 3 pixels are added: 5 *
	// 22 + 3 = 113.
	EXPECT_EQ(menu->Height(), 5 * 22 + 3);
	vgui::ScrollBar *bar = menu->ScrollBarOf();
	int minimum, maximum;
	bar->GetScrollRange(minimum, maximum);
	// The bar counts in items, not pixels: eight in range, five in the window.
	EXPECT_EQ(maximum, 8);
	EXPECT_EQ(bar->RangeWindow(), 5);
	// The separator spans the rows, not the scroll bar.
	EXPECT_EQ(menu->SeparatorPanel(0)->Width(), menu->Width() - bar->Width());

	bar->SetScrollValue(3);
	// The rows follow a new scroll value at the next layout, so one is forced. Value 3 shows items
	// 3 to 7, and the separator after item 1 is scrolled out with its row.
	menu->RequestLayout(true, false);
	ASSERT_EQ(menu->ShownRowCount(), 5);
	EXPECT_EQ(menu->ShownRowId(0), 3);
	int x, y;
	menu->ItemAt(3)->GetPlace(x, y);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(menu->ItemAt(0)->Height(), 0) << "rows above the window are collapsed";
	EXPECT_FALSE(menu->SeparatorPanel(0)->IsVisibleState());
}

TEST_F(MenuTest, AnItemFontSetsTheRowHeightToTheFontHeightPlusTwo)
{
	vgui::Menu *menu = MakeMenu(2);
	// The font is set after the items were added and reaches them as well: 14 + 2 makes rows of
	// 16, so item 1 starts at y 16.
	menu->SetItemFont(Font("Fourteen"));
	EXPECT_EQ(menu->ItemHeight(), 16);
	Open(menu);
	EXPECT_EQ(menu->ItemAt(1)->Height(), 16);
	int x, y;
	menu->ItemAt(1)->GetPlace(x, y);
	EXPECT_EQ(y, 16);
	EXPECT_EQ(menu->ItemAt(1)->LabelFont(), Font("Fourteen"));
}

TEST_F(MenuTest, TheArrowKeysWrapWithoutAScrollBarAndStopAtTheEndsWithOne)
{
	// A limit of -1 means none, so there is no scroll bar: down from the last item 2 wraps to 0,
	// and down from no highlight (-1) starts at 0. A limit of 2 for three items brings the bar,
	// and down on item 2 then stays there.
	const struct
	{
		int limit;
		vgui::KeyCode key;
		int from;
		int to;
	} cases[] = {
		{-1, vgui::KEY_DOWN, 2, 0},
		{-1, vgui::KEY_UP, 0, 2},
		{-1, vgui::KEY_DOWN, -1, 0},
		{2, vgui::KEY_DOWN, 2, 2},
		{2, vgui::KEY_DOWN, 0, 1},
	};
	for (const auto &c : cases)
	{
		vgui::Menu *menu = MakeMenu(3);
		menu->SetVisibleLineLimit(c.limit);
		Open(menu);
		menu->SetHighlightedItem(c.from);
		Key(menu, c.key);
		EXPECT_EQ(menu->HighlightedItem(), c.to) << c.limit << " " << c.key << " from " << c.from;
		EXPECT_TRUE(menu->ItemAt(c.to)->IsArmedState());
		// Each case builds its own menu, so highlight and scroll state do not carry over.
		delete menu;
	}
}

TEST_F(MenuTest, MovingTheHighlightSkipsEmptyAndHiddenItemsButNeverLoops)
{
	vgui::Menu *menu = MakeMenu(4);
	// Item 1 has no text and item 2 is hidden, so one key press goes from item 0 straight to item
	// 3.
	menu->ItemAt(1)->AssignText("");
	menu->ShowItem(2, false);
	Open(menu);
	menu->SetHighlightedItem(0);
	Key(menu, vgui::KEY_DOWN);
	EXPECT_EQ(menu->HighlightedItem(), 3);

	// Nothing to land on: the move gives up after as many steps as items.
	vgui::Menu *blank = new vgui::Menu(m_pOwner, "blank");
	blank->AddTextItem("", m_pTarget);
	blank->AddTextItem("", m_pTarget);
	blank->SetHighlightedItem(0);
	Key(blank, vgui::KEY_DOWN);
	// Where the highlight ends up is left open; what counts is that the call returns and the ID is
	// a real one.
	EXPECT_TRUE(blank->IsValidItemId(blank->HighlightedItem()));
}

TEST_F(MenuTest, TheArrowKeysDoNothingInAMenuWithNoDisplayedItems)
{
	vgui::Menu *menu = MakeMenu(0);
	Open(menu);
	Key(menu, vgui::KEY_DOWN);
	Key(menu, vgui::KEY_UP);
	EXPECT_EQ(menu->HighlightedItem(), -1);

	// Items taken out of the display order are not rows either.
	vgui::Menu *hidden = MakeMenu(1);
	// ID 99 is not displayed, so item 0 leaves the display order though it still exists. The arrow
	// keys walk the displayed rows, not the stored items.
	hidden->MoveItemBefore(0, 99);
	Key(hidden, vgui::KEY_DOWN);
	EXPECT_EQ(hidden->HighlightedItem(), -1);
}

TEST_F(MenuTest, MoveItemBeforeAnIdNotDisplayedDropsTheItemFromView)
{
	vgui::Menu *menu = MakeMenu(3);
	// The order is now 2, 0, 1: rows change while the IDs stay with their items.
	menu->MoveItemBefore(2, 0);
	EXPECT_EQ(menu->ItemIdAtRow(0), 2);
	EXPECT_EQ(menu->ItemIdAtRow(1), 0);
	// Callers move an item away and re-insert it; an anchor that is not
	// displayed leaves it out, which they rely on to drop entries.
	menu->MoveItemBefore(1, 42);
	EXPECT_EQ(menu->DisplayCount(), 2);
	// The dropped item still exists and keeps its ID. Layout goes by the display order, so it
	// takes up no row and no height.
	EXPECT_EQ(menu->ItemCount(), 3);
	Open(menu);
	EXPECT_EQ(menu->ShownRowCount(), 2);
	EXPECT_EQ(menu->Height(), 2 * 22);
	menu->MoveItemBefore(1, 0); // not in the order: nothing
	EXPECT_EQ(menu->DisplayCount(), 2);
}

TEST_F(MenuTest, TypeAheadJumpsToTheNextLiveItemWithThatLetter)
{
	vgui::Menu *menu = new vgui::Menu(m_pOwner, "menu");
	for (const char *text : {"apple", "Banana", "cherry", "blueberry", "date"})
		menu->AddTextItem(text, m_pTarget);
	Open(menu);
	Send(menu, new KeyValues("KeyTyped", "unichar", 'b'));
	EXPECT_EQ(menu->HighlightedItem(), 1) << "case is ignored";
	// The search starts after the highlighted item, so a repeated letter steps from "Banana" (1)
	// to "blueberry" (3) and then round to 1 again.
	Send(menu, new KeyValues("KeyTyped", "unichar", 'B'));
	EXPECT_EQ(menu->HighlightedItem(), 3);
	Send(menu, new KeyValues("KeyTyped", "unichar", 'b'));
	EXPECT_EQ(menu->HighlightedItem(), 1) << "wraps";
	Send(menu, new KeyValues("KeyTyped", "unichar", 'z'));
	EXPECT_EQ(menu->HighlightedItem(), 1) << "no match keeps the highlight";

	// A freed ID is passed over, and an ID above the count is still reached.
	menu->DeleteItem(2);
	menu->SetHighlightedItem(-1);
	Send(menu, new KeyValues("KeyTyped", "unichar", 'd'));
	EXPECT_EQ(menu->HighlightedItem(), 4);
	Send(menu, new KeyValues("KeyTyped", "unichar", 'c'));
	EXPECT_EQ(menu->HighlightedItem(), 4);

	vgui::Menu *fresh = MakeMenu(2);
	Send(fresh, new KeyValues("KeyTyped", "unichar", 'z'));
	EXPECT_EQ(fresh->HighlightedItem(), 0) << "nothing highlighted and no match: ID 0";
}

TEST_F(MenuTest, HidingSendsMenuCloseOnceAndLeavesTheOpenMenuList)
{
	vgui::Menu *menu = MakeMenu(2);
	// The list of open menus is static and so shared by the tests in this program; this check also
	// shows that no earlier test left a menu in it.
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
	Open(menu);
	EXPECT_EQ(vgui::OpenMenuList::Count(), 1);
	menu->SetHighlightedItem(1);
	// This frame delivers the highlight message for item 1 before the log is cleared, so that what
	// is counted below comes from hiding alone.
	RunFrame();
	m_Log.clear();
	menu->SetVisibleState(false);
	// Hiding a hidden menu must do nothing; a second MenuClose would make listeners react twice.
	menu->SetVisibleState(false);
	RunFrame();
	EXPECT_EQ(Count("target MenuClose"), 1);
	EXPECT_EQ(menu->HighlightedItem(), -1);
	EXPECT_EQ(Count("target MenuItemHighlight -1"), 1);
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
}

TEST_F(MenuTest, APressOutsideEveryMenuClosesThemButOneOnAMenuOrItsParentDoesNot)
{
	// The owner takes no keys, so a press on it moves no focus: only the
	// open-menu list can close the menus.
	m_pOwner->SetKeyboardInputAllowed(false);
	auto *button = new vgui::Button(m_pOwner, "opener", "Open");
	button->PlaceAndResize(10, 10, 60, 20);
	vgui::Menu *menu = new vgui::Menu(button, "menu");
	menu->AddTextItem("One", m_pTarget);
	auto *holder = new vgui::Panel(m_pOwner, "holder");
	holder->PlaceAndResize(250, 10, 20, 20);
	vgui::Menu *second = new vgui::Menu(holder, "second");
	// Of the two menus, just this one reports to the target, so closing both still logs a single
	// MenuClose there.
	second->AddActionTarget(m_pTarget);
	second->AddTextItem("Two", m_pTarget);
	Open(menu);
	Open(second);
	// The menus are moved after opening so that they cover neither the button nor the points
	// pressed below. The press at 20, 15 then hits the button, which spans 10 to 70 by 10 to 30.
	menu->MoveTo(100, 100);
	second->MoveTo(300, 100);
	RunFrame();
	EXPECT_EQ(vgui::OpenMenuList::Count(), 2);

	Input(CHostVGui::INPUT_CURSOR, 20, 15);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_TRUE(menu->IsVisibleState()) << "a press on its parent (at screen 20, 15: the menu sits at 100, 100)";
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	// The second menu starts at 300, 100, so this point lies in its first row.
	Input(CHostVGui::INPUT_CURSOR, 305, 105);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_TRUE(menu->IsVisibleState()) << "a press on another open menu";
	EXPECT_TRUE(second->IsVisibleState());
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	m_Log.clear();

	// Both menus are a single row starting at y 100, so y 400 is far below them and the press
	// lands on the owner, which is the parent of neither.
	Input(CHostVGui::INPUT_CURSOR, 400, 400);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(second->IsVisibleState());
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
	RunFrame();
	EXPECT_EQ(Count("target MenuClose"), 1) << "the second menu's target";
}

TEST_F(MenuTest, ACheckableItemSendsMenuItemSelectedBeforeItsCommandAndTogglesOnce)
{
	vgui::Menu *menu = new CLogMenu(m_pOwner, "menu", m_Log);
	int check = menu->AddCheckableTextItem("Check", m_pTarget);
	Open(menu);
	menu->MoveTo(100, 100);
	RunFrame();
	m_Log.clear();
	// With the menu at 100, 100 and rows 22 tall, the point is inside the first row.
	ClickAt(110, 110);
	// Two frames give a message that its receiver passes on time to arrive as well.
	RunFrame();
	RunFrame();
	// A single click must toggle once; a second toggle on the way would leave the item unchecked
	// again.
	EXPECT_TRUE(menu->IsItemChecked(check));
	// The menu hears of the selection before the target gets the command, so it is up to date by
	// then; the owner hears of it last. The command is the item's own text.
	const std::vector<std::string> expected = {
		"menu MenuItemSelected", "target Command Check", "owner MenuItemSelected"};
	std::vector<std::string> selections;
	for (const std::string &entry : m_Log)
	{
		if (entry.find("MenuItemSelected") != std::string::npos || entry.find("Command") != std::string::npos)
			selections.push_back(entry);
	}
	EXPECT_EQ(selections, expected);
	EXPECT_FALSE(menu->IsVisibleState()) << "a selection closes the menu";
	EXPECT_EQ(menu->ActiveItem(), check);
}

TEST_F(MenuTest, ACascadingItemFiresNothingFromTheMouseAndOpensItsMenuFromTheKeyboard)
{
	vgui::Menu *menu = MakeMenu(0);
	auto *sub = new vgui::Menu(nullptr, "sub");
	sub->AddTextItem("Inner", m_pTarget);
	int cascade = menu->AddCascadingTextItem("More", m_pTarget, sub);
	// The submenu was made without a parent; adding it as a cascade hangs it under its item.
	EXPECT_EQ(sub->ParentPanel(), menu->ItemAt(cascade));
	Open(menu);
	// Pressing the item the way a click would neither sends its command nor opens the submenu.
	menu->ItemAt(cascade)->PressButton();
	RunFrame();
	EXPECT_EQ(Count("target Command More"), 0);
	EXPECT_FALSE(sub->IsVisibleState());

	Send(menu, new KeyValues("KeyCodePressed", "code", vgui::KEY_RIGHT));
	// The right key acts on the highlighted item, so the cascade has to be highlighted first.
	menu->SetHighlightedItem(cascade);
	Key(menu, vgui::KEY_RIGHT);
	EXPECT_TRUE(sub->IsVisibleState());
	EXPECT_TRUE(sub->IsCascading());
	Key(sub, vgui::KEY_LEFT);
	EXPECT_FALSE(sub->IsVisibleState());
}

TEST_F(MenuTest, AKeyTextWidensItsItemByItsWidthPlusFive)
{
	vgui::Menu *menu = MakeMenu(1);
	Open(menu);
	int before = menu->Width();
	menu->SetItemKeyText(0, "Ctrl+K");
	RunFrame();
	menu->RequestLayout(true, false);
	// Six characters of 5 pixels and the gap of 5 make the menu 35 pixels wider.
	EXPECT_EQ(menu->Width(), before + 6 * 5 + 5);
	// Another frame clears the pending layout, so that a flag seen below can only come from
	// SetItemKeyText.
	RunFrame();
	vgui::MenuItem *item = menu->ItemAt(0);
	ASSERT_FALSE(item->IsLayoutPending());
	menu->SetItemKeyText(0, "Ctrl+K");
	EXPECT_FALSE(item->IsLayoutPending()) << "the same text asks for nothing";
	menu->SetItemKeyText(0, "Ctrl+L");
	EXPECT_TRUE(item->IsLayoutPending());
	// A null text takes the key text image away altogether.
	menu->SetItemKeyText(0, nullptr);
	EXPECT_EQ(item->KeyTextImage(), nullptr);
}

TEST_F(MenuTest, PlacementKeepsTheMenuInsideTheWorkArea)
{
	// Work area 640 x 480: 460 usable height (20 pixels kept free below).
	auto *anchor = new vgui::Panel(m_pOwner, "anchor");
	const struct
	{
		int anchorY;
		int direction;
		int items;
		int x, y;
	} cases[] = {
		{100, vgui::Menu::DOWN, 3, 50, 100 + 20 + 1},       // room below
		{400, vgui::Menu::DOWN, 3, 50, 400 - 66},           // no room below: above
		{40, vgui::Menu::DOWN, 19, 50 + 60, 460 - 19 * 22}, // neither: beside, at the bottom
		{200, vgui::Menu::UP, 3, 50, 200 - 66},             // room above
		{20, vgui::Menu::UP, 3, 50, 20 + 20 + 1},           // none above: below
		{20, vgui::Menu::UP, 20, 50 + 60, 460 - 20 * 22},   // none either way: beside
	};
	// The anchor is 60 x 20 at x 50, and a row is 22 tall. At y 400, down would end at 421 + 66 =
	// 487, past 460, so the menu goes above at 334. Nineteen items are 418 tall and fit neither
	// below nor above y 40, so the menu moves to the anchor's right edge, 110, with its bottom at
	// 460, which puts it at y 42.
	for (const auto &c : cases)
	{
		anchor->PlaceAndResize(50, c.anchorY, 60, 20);
		vgui::Menu *menu = MakeMenu(c.items);
		// Placement depends on the menu's height, so the layout has to come first.
		menu->RequestLayout(true, false);
		// The test does not show the menu itself; this call makes it visible.
		menu->PlaceNextTo(anchor, c.direction, 0, true);
		int x, y;
		menu->GetPlace(x, y);
		EXPECT_EQ(x, c.x) << c.anchorY << " " << c.direction << " " << c.items;
		EXPECT_EQ(y, c.y) << c.anchorY << " " << c.direction << " " << c.items;
		EXPECT_TRUE(menu->IsVisibleState());
		delete menu;
	}
}

TEST_F(MenuTest, DeletingItemsFreesTheirIdsForReuse)
{
	vgui::Menu *menu = MakeMenu(3);
	// IDs do not shift when an item goes: row 1 now holds ID 2, and the next item added fills the
	// gap at 1. Code that keeps an ID after deleting its item may therefore meet a different item.
	menu->DeleteItem(1);
	EXPECT_FALSE(menu->IsValidItemId(1));
	EXPECT_EQ(menu->ItemCount(), 2);
	EXPECT_EQ(menu->ItemIdAtRow(1), 2);
	EXPECT_EQ(menu->AddTextItem("Again", m_pTarget), 1);
	wchar text[16];
	// An unknown ID still writes to the buffer, leaving an empty string, so the caller need not
	// clear it first.
	menu->ItemText(7, text, sizeof(text));
	EXPECT_EQ(text[0], 0);
	EXPECT_EQ(menu->ItemUserData(7), nullptr);
	menu->DeleteAllItems();
	EXPECT_EQ(menu->ItemCount(), 0);
	EXPECT_EQ(menu->DisplayCount(), 0);
}

TEST_F(MenuTest, UserDataIsCopiedAndADisabledItemHidesIt)
{
	vgui::Menu *menu = MakeMenu(0);
	KeyValues *data = new KeyValues("data", "value", 7);
	int id = menu->AddTextItem("One", m_pTarget, data);
	// Changing the record after adding it leaves the menu's value at 7, so the menu holds a copy
	// and the caller goes on owning, and destroying, its own.
	data->WriteInt("value", 8);
	ASSERT_NE(menu->ItemUserData(id), nullptr);
	EXPECT_EQ(menu->ItemUserData(id)->ReadInt("value", 0), 7);
	data->Destroy();
	// Disabling makes the lookup return null, so callers have to check the result even for a valid
	// ID.
	menu->EnableItem(id, false);
	EXPECT_EQ(menu->ItemUserData(id), nullptr);
}

// Adds nothing to the fixture; it gives the button tests a suite of their own.
class MenuButtonTest : public MenuTest
{
};

TEST_F(MenuButtonTest, ASecondClickClosesTheOpenMenu)
{
	auto *button = new vgui::MenuButton(m_pOwner, "button", "Pick");
	button->PlaceAndResize(100, 100, 80, 24);
	button->AddActionTarget(m_pTarget);
	auto *menu = new vgui::Menu(nullptr, "menu");
	menu->AddTextItem("One", m_pTarget);
	// SetMenu makes the button the menu's parent. That matters below, because a press on an open
	// menu's parent does not close it through the open-menu list.
	button->SetMenu(menu);
	EXPECT_EQ(menu->ParentPanel(), button);
	RunFrame();

	ClickAt(120, 110);
	EXPECT_TRUE(menu->IsVisibleState());
	EXPECT_TRUE(button->IsDepressedState());
	int x, y;
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 100);
	// The button spans y 100 to 124, and one pixel is left free, as in the placement cases.
	EXPECT_EQ(y, 125) << "below the button";
	RunFrame();
	m_Log.clear();

	// The menu starts at y 125, so the same point still hits the button, and closing is left to
	// the button itself.
	ClickAt(120, 110);
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(button->IsDepressedState());
	RunFrame();
	RunFrame();
	EXPECT_EQ(Count("target MenuClose"), 1) << "the button passes its menu's close on";
}

TEST_F(MenuButtonTest, InDropArrowStyleTheTextPartIsAnOrdinaryButton)
{
	struct CDropButton : vgui::MenuButton
	{
		using vgui::MenuButton::MenuButton;
		// Reports as many items as the menu set below has.
		int DropMenuItemCount() override { return 2; }
	};
	auto *button = new CDropButton(m_pOwner, "button", "Pick");
	button->PlaceAndResize(100, 100, 80, 24);
	button->SetActionCommand("plain");
	button->AddActionTarget(m_pTarget);
	vgui::Menu *menu = MakeMenu(2);
	button->SetMenu(menu);
	button->SetDropArrowStyle(true);
	EXPECT_TRUE(button->IsDropArrowStyle());
	RunFrame();

	// The button spans x 100 to 180. At 110 the click is on the text and sends the button's own
	// command; at 178 it is on the arrow part and opens the menu.
	ClickAt(110, 110);
	RunFrame();
	EXPECT_EQ(Count("target Command plain"), 1);
	EXPECT_FALSE(menu->IsVisibleState());
	ClickAt(178, 110);
	EXPECT_TRUE(menu->IsVisibleState());
	button->SetDropArrowStyle(false);
	EXPECT_FALSE(button->IsDropArrowStyle());
}
} // namespace
