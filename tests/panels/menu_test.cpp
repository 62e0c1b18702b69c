#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/menu.h"
#include "panels/menubutton.h"
#include "panels/menuitem.h"
#include "panels/menutestfixture.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"

namespace
{
TEST_F(MenuTest, ItemsThatFitMakeTheMenuExactlyAsTallAsItsRowsAndSeparators)
{
	vgui::Menu *menu = MakeMenu(3);
	menu->AddSeparatorAfterItem(0);
	Open(menu);
	EXPECT_FALSE(menu->IsScrollBarShown());
	EXPECT_FALSE(menu->ScrollBarOf()->IsVisibleState());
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
	// The separator's line: (4, 1) to (width - 1, 2) in its default colour.
	RunFrame();
	bool line = false;
	for (const CHostVGuiSurface::DrawRecord &rec : Journal())
	{
		line |= rec.m_Kind == CHostVGuiSurface::RECORD_FILL && rec.m_X0 == sx + 4 && rec.m_Y0 == sy + 1 &&
				rec.m_X1 == sx + sw - 1 && rec.m_Y1 == sy + 2 && rec.m_Color == Color(142, 142, 142, 255);
	}
	EXPECT_TRUE(line);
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
	EXPECT_EQ(menu->Height(), 5 * 22 + 3);
	vgui::ScrollBar *bar = menu->ScrollBarOf();
	int minimum, maximum;
	bar->GetScrollRange(minimum, maximum);
	EXPECT_EQ(maximum, 8);
	EXPECT_EQ(bar->RangeWindow(), 5);
	// The separator spans the rows, not the scroll bar.
	EXPECT_EQ(menu->SeparatorPanel(0)->Width(), menu->Width() - bar->Width());

	bar->SetScrollValue(3);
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
		delete menu;
	}
}

TEST_F(MenuTest, MovingTheHighlightSkipsEmptyAndHiddenItemsButNeverLoops)
{
	vgui::Menu *menu = MakeMenu(4);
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
	hidden->MoveItemBefore(0, 99);
	Key(hidden, vgui::KEY_DOWN);
	EXPECT_EQ(hidden->HighlightedItem(), -1);
}

TEST_F(MenuTest, MoveItemBeforeAnIdNotDisplayedDropsTheItemFromView)
{
	vgui::Menu *menu = MakeMenu(3);
	menu->MoveItemBefore(2, 0);
	EXPECT_EQ(menu->ItemIdAtRow(0), 2);
	EXPECT_EQ(menu->ItemIdAtRow(1), 0);
	// Callers move an item away and re-insert it; an anchor that is not
	// displayed leaves it out, which they rely on to drop entries.
	menu->MoveItemBefore(1, 42);
	EXPECT_EQ(menu->DisplayCount(), 2);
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
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
	Open(menu);
	EXPECT_EQ(vgui::OpenMenuList::Count(), 1);
	menu->SetHighlightedItem(1);
	RunFrame();
	m_Log.clear();
	menu->SetVisibleState(false);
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
	second->AddActionTarget(m_pTarget);
	second->AddTextItem("Two", m_pTarget);
	Open(menu);
	Open(second);
	menu->MoveTo(100, 100);
	second->MoveTo(300, 100);
	RunFrame();
	EXPECT_EQ(vgui::OpenMenuList::Count(), 2);

	Input(CHostVGui::INPUT_CURSOR, 20, 15);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_TRUE(menu->IsVisibleState()) << "a press on its parent (at screen 20, 15: the menu sits at 100, 100)";
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	Input(CHostVGui::INPUT_CURSOR, 305, 105);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_TRUE(menu->IsVisibleState()) << "a press on another open menu";
	EXPECT_TRUE(second->IsVisibleState());
	Input(CHostVGui::INPUT_MOUSE_RELEASE, vgui::MOUSE_LEFT);
	m_Log.clear();

	Input(CHostVGui::INPUT_CURSOR, 400, 400);
	Input(CHostVGui::INPUT_MOUSE_PRESS, vgui::MOUSE_LEFT);
	EXPECT_FALSE(menu->IsVisibleState());
	EXPECT_FALSE(second->IsVisibleState());
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
	RunFrame();
	EXPECT_EQ(Count("target MenuClose"), 1) << "the second menu's target";

	// A menu deleted while open leaves the list at once (its handle could
	// name another panel later).
	Open(second);
	ASSERT_EQ(vgui::OpenMenuList::Count(), 1);
	delete second;
	EXPECT_EQ(vgui::OpenMenuList::Count(), 0);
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
	for (const auto &c : cases)
	{
		anchor->PlaceAndResize(50, c.anchorY, 60, 20);
		vgui::Menu *menu = MakeMenu(c.items);
		menu->RequestLayout(true, false);
		menu->PlaceNextTo(anchor, c.direction, 0, true);
		int x, y;
		menu->GetPlace(x, y);
		EXPECT_EQ(x, c.x) << c.anchorY << " " << c.direction << " " << c.items;
		EXPECT_EQ(y, c.y) << c.anchorY << " " << c.direction << " " << c.items;
		EXPECT_TRUE(menu->IsVisibleState());
		delete menu;
	}

	// The work area is the surface's: with one 300 pixels tall (280 usable)
	// a menu below an anchor at 230 opens above it, and one 400 wide keeps
	// a menu at 390 inside it.
	System().Surface().SetWorkspaceBounds(0, 0, 400, 300);
	anchor->PlaceAndResize(390, 230, 60, 20);
	vgui::Menu *menu = MakeMenu(3);
	menu->RequestLayout(true, false);
	menu->PlaceNextTo(anchor, vgui::Menu::DOWN, 0, false);
	int x, y;
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 400 - menu->Width());
	EXPECT_EQ(y, 230 - 66);
	EXPECT_FALSE(menu->IsVisibleState()) << "placed, not shown";
}

TEST_F(MenuTest, DeletingItemsFreesTheirIdsForReuse)
{
	vgui::Menu *menu = MakeMenu(3);
	menu->DeleteItem(1);
	EXPECT_FALSE(menu->IsValidItemId(1));
	EXPECT_EQ(menu->ItemCount(), 2);
	EXPECT_EQ(menu->ItemIdAtRow(1), 2);
	EXPECT_EQ(menu->AddTextItem("Again", m_pTarget), 1);
	wchar text[16];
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
	data->WriteInt("value", 8);
	ASSERT_NE(menu->ItemUserData(id), nullptr);
	EXPECT_EQ(menu->ItemUserData(id)->ReadInt("value", 0), 7);
	data->Destroy();
	menu->EnableItem(id, false);
	EXPECT_EQ(menu->ItemUserData(id), nullptr);
}

TEST_F(MenuTest, TheCursorArmsTheItemUnderItOnlyInMouseMode)
{
	vgui::Menu *menu = MakeMenu(3);
	Open(menu);
	menu->MoveTo(100, 100);
	RunFrame();
	// Keyboard mode: entering an item is ignored.
	Send(menu, new KeyValues("KeyCodePressed", "code", vgui::KEY_DOWN));
	ASSERT_EQ(menu->IsKeyboardMode(), 1);
	menu->ItemAt(0)->HandleCursorEntered();
	RunFrame();
	EXPECT_EQ(menu->HighlightedItem(), -1);
	EXPECT_FALSE(menu->ItemAt(0)->IsArmedState());

	// A real move over item 1 leaves keyboard mode before the queued entry
	// arrives, so the entry arms it.
	Input(CHostVGui::INPUT_CURSOR, 105, 100 + 22 + 5);
	EXPECT_EQ(menu->IsKeyboardMode(), 0);
	RunFrame();
	EXPECT_EQ(menu->HighlightedItem(), 1);
	EXPECT_TRUE(menu->ItemAt(1)->IsArmedState());
	RunFrame();
	EXPECT_EQ(Count("target MenuItemHighlight 1"), 1);
	Input(CHostVGui::INPUT_CURSOR, 105, 100 + 2 * 22 + 5);
	RunFrame();
	EXPECT_EQ(menu->HighlightedItem(), 2);
	EXPECT_FALSE(menu->ItemAt(1)->IsArmedState()) << "left and disarmed";
}

TEST_F(MenuTest, TheWheelAndTheHighlightScrollTheWindow)
{
	vgui::Menu *menu = MakeMenu(8);
	menu->SetVisibleLineLimit(3);
	Open(menu);
	Send(menu, new KeyValues("MouseWheeled", "delta", -2));
	EXPECT_EQ(menu->ScrollBarOf()->ScrollValue(), 2);
	menu->RequestLayout(true, false);
	EXPECT_EQ(menu->ShownRowId(0), 2);
	menu->HighlightAndReveal(7);
	EXPECT_EQ(menu->ScrollBarOf()->ScrollValue(), 5) << "clamped to the last window";
	EXPECT_TRUE(menu->ItemAt(7)->IsArmedState());

	// Without a line limit but too tall for the screen, every move puts the
	// highlighted row at the top.
	vgui::Menu *tall = MakeMenu(30);
	Open(tall);
	ASSERT_TRUE(tall->ScrollBarOf()->IsVisibleState());
	tall->SetHighlightedItem(0);
	Key(tall, vgui::KEY_DOWN);
	EXPECT_EQ(tall->ScrollBarOf()->ScrollValue(), 1);
	Key(tall, vgui::KEY_DOWN);
	EXPECT_EQ(tall->ScrollBarOf()->ScrollValue(), 2);
}

TEST_F(MenuTest, AContextMenuOpensAtTheCursorInsideTheScreen)
{
	vgui::Menu *menu = MakeMenu(3);
	System().Services().SetCursorPos(620, 470);
	vgui::Menu::PlaceAtCursor(m_pOwner, menu);
	ASSERT_TRUE(menu->IsVisibleState());
	int x, y;
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 620 - menu->Width());
	EXPECT_EQ(y, 470 - 3 * 22);
	System().Services().SetCursorPos(10, 20);
	vgui::Menu::PlaceAtCursor(m_pOwner, menu);
	menu->GetPlace(x, y);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 20);
	vgui::Menu::PlaceAtCursor(nullptr, menu); // nothing
}

TEST_F(MenuTest, ACascadingMenuOpensBesideItsItem)
{
	vgui::Menu *menu = MakeMenu(2);
	auto *sub = new vgui::Menu(nullptr, "sub");
	sub->AddTextItem("Inner", m_pTarget);
	int cascade = menu->AddCascadingTextItem("More", m_pTarget, sub);
	Open(menu);
	menu->MoveTo(100, 100);
	RunFrame();
	menu->ItemAt(cascade)->OpenSubMenu();
	ASSERT_TRUE(sub->IsVisibleState());
	int x, y;
	sub->GetPlace(x, y);
	EXPECT_EQ(x, 100 + menu->ItemAt(cascade)->Width() + 1);
	EXPECT_EQ(y, 100 + 2 * 22 - 1);
	// Opening another item's sub-menu, or arming another item, closes it.
	menu->ItemAt(0)->ArmItem();
	EXPECT_FALSE(sub->IsVisibleState());
}
} // namespace

