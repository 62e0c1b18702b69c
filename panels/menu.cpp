/*
 * Runs a popup list of items: it sizes and scrolls the list, moves a highlight by mouse and
 * keyboard, and reports the chosen item up through nested menus. An item's ID is its index in
 * m_MenuItems and does not change when rows move; m_SortedItems holds the IDs in display order,
 * and m_VisibleSortedItems those the last layout chose to show. Adding or deleting items asks for
 * a layout, and DoLayout rebuilds rows, size and scroll bar in one pass. A selection hides the
 * menu and is passed to the menus above it. Shown menus register in OpenMenuList, which closes
 * them all on a mouse press that hits none of them or their parents.
 */
#include "panels/menu.h"

#include <cwctype>

#include "panels/controls.h"
#include "panels/menuitem.h"
#include "panels/scrollbar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{
// The unscaled row height. The constructor scales it for a proportional layout, and SetItemFont
// replaces it by the font's height plus 2.
constexpr int kItemHeight = 22;
// Added below a row that has a separator; unlike the row height it is not scaled.
constexpr int kSeparatorHeight = 3;
constexpr int kWidthMargin = 8;
// Kept free at the bottom of the work area: a work height of 1080 without insets leaves 1060 for a
// menu.
constexpr int kWorkAreaBottomGap = 20;
} // namespace

// Separator.

MenuSeparator::MenuSeparator(Panel *parent, const char *name) : Panel(parent, name)
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("MenuSeparator", "Panel", &MenuSeparator::StaticClassName);
		DeclarePanelAnimClass("MenuSeparator", "Panel", &MenuSeparator::StaticClassName);
		return true;
	}();
	(void)s_Registered;
	SetPaintFlag(true);
	SetPaintBackgroundFlag(true);
	SetPaintBorderFlag(false);
}

PanelMessageMap *MenuSeparator::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("MenuSeparator");
	return s_pMap;
}

PanelAnimVarMap *MenuSeparator::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("MenuSeparator");
	return s_pMap;
}

void MenuSeparator::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetForegroundColor(SchemeColor("Menu.SeparatorColor", Color(142, 142, 142, 255), scheme));
	SetBackgroundColor(SchemeColor("Menu.BgColor", Color(0, 0, 0, 255), scheme));
}

void MenuSeparator::PaintContents()
{
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(ForegroundColor());
	// A line one pixel high in the middle of the separator's three, leaving one free above and
	// below.
	surface->DrawFilledRect(4, 1, Width() - 1, 2);
}

// Menu.

Menu::Menu(Panel *parent, const char *name) : Panel(parent, name)
{
	RegisterMessages();
	m_ItemHeight = kItemHeight;
	if (IsProportionalLayout())
		m_ItemHeight = SchemeService()->GetProportionalScaledValue(SchemeHandle(), kItemHeight);
	m_DividerColor = Color(0, 0, 0, 0);
	m_pScroller = new ScrollBar(this, "MenuScrollBar", true);
	m_pScroller->SetVisibleState(false);
	// Makes the menu hear "ScrollBarSliderMoved" from its own bar, which leads to
	// HandleSliderMoved.
	m_pScroller->AddActionTarget(this);
	// Goes past Menu's own version, which on hiding would signal "MenuClose" for a menu that was
	// never shown.
	Panel::SetVisibleState(false);
	TurnIntoPopup(false, false);
	SetDrawOrder(1);
}

void Menu::RegisterMessages()
{
	static bool s_Registered = [] {
		ChainPanelMessageMap("Menu", "Panel", &Menu::StaticClassName);
		PanelMessageMap *map = FindOrAddPanelMessageMap("Menu");
		AddPanelMessageEntry(map, "MenuItemSelected", &Menu::HandleItemSelectedMessage, 1, DATATYPE_PTR, "panel");
		AddPanelMessageEntry(map, "ScrollBarSliderMoved", &Menu::HandleSliderMoved, 0);
		AddPanelMessageEntry(map, "KeyModeSet", &Menu::HandleKeyModeSet, 0);
		// The two cursor messages carry the item's engine panel as an integer, which ItemOfHandle
		// turns back into a MenuItem; "MenuItemSelected" carries a pointer.
		AddPanelMessageEntry(map, "CursorEnteredMenuItem", &Menu::HandleItemCursorEntered, 1, DATATYPE_INT, "VPanel");
		AddPanelMessageEntry(map, "CursorExitedMenuItem", &Menu::HandleItemCursorExited, 1, DATATYPE_INT, "VPanel");
		DeclarePanelAnimClass("Menu", "Panel", &Menu::StaticClassName);
		return true;
	}();
	(void)s_Registered;
}

Menu::~Menu()
{
	// A menu deleted while shown leaves the open-menu list now: its handle
	// may name another panel later.
	OpenMenuList::Remove(this);
	delete m_pScroller;
	m_pScroller = nullptr;
	// Drops the list's pointers only; the item panels are not deleted by this.
	m_MenuItems.Purge();
}

PanelMessageMap *Menu::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Menu");
	return s_pMap;
}

PanelAnimVarMap *Menu::ClassAnimationMap()
{
	static PanelAnimVarMap *s_pMap = FindOrAddPanelAnimationMap("Menu");
	return s_pMap;
}

// Items.

int Menu::AddItemPanel(MenuItem *item)
{
	// The adding methods all end here. The item becomes a child of the menu, its list index
	// becomes its ID, and the ID goes to the end of the display order. ID and row may differ once
	// items are moved or deleted.
	item->AttachToParent(this);
	int itemID = m_MenuItems.AddToTail(item);
	m_SortedItems.AddToTail(itemID);
	RequestLayout(false, false);
	m_bWidthStale = true;
	item->SetAlignment(static_cast<Label::Alignment>(m_ItemAlignment));
	return itemID;
}

int Menu::AddNewItem(MenuItem *item, KeyValues *message, Panel *target, KeyValues *userData)
{
	// A zero m_ItemFont means none was chosen, and the item keeps its own font.
	if (m_ItemFont)
		item->SetLabelFont(m_ItemFont);
	item->SetActionMessage(message);
	item->AddActionTarget(target);
	item->SetUserData(userData);
	return AddItemPanel(item);
}

// The caller has built the item, so its font is not touched here; DoLayout applies m_ItemFont, if
// one is set, when it places the row.
int Menu::AddPreparedItem(MenuItem *item, const char *command, Panel *target, KeyValues *userData)
{
	item->SetActionCommand(command);
	item->AddActionTarget(target);
	item->SetUserData(userData);
	return AddItemPanel(item);
}

int Menu::AddPreparedMessageItem(MenuItem *item, KeyValues *message, Panel *target, KeyValues *userData)
{
	item->SetActionMessage(message);
	item->AddActionTarget(target);
	item->SetUserData(userData);
	return AddItemPanel(item);
}

namespace
{
KeyValues *CommandMessage(const char *command)
{
	// The same form HandleCommand signals: a "Command" message with the text under "command". Null
	// becomes an empty command. The new message goes to the item through SetActionMessage, so the
	// Add methods do not free it.
	return new KeyValues("Command", "command", command ? command : "");
}
} // namespace

int Menu::AddTextItem(const char *text, Panel *target, KeyValues *userData)
{
	// One string serves as name, shown text and command: "Copy" makes an item named "Copy" that
	// shows "Copy" and sends the command "Copy".
	return AddNamedCommandItem(text, text, text, target, userData);
}

int Menu::AddTextMessageItem(const char *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	return AddNamedMessageItem(text, text, message, target, userData);
}

int Menu::AddTextCommandItem(const char *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddNamedCommandItem(text, text, command, target, userData);
}

int Menu::AddNamedWideMessageItem(
	const char *name, const wchar *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	return AddNewItem(new MenuItem(this, name, text), message, target, userData);
}

int Menu::AddNamedMessageItem(
	const char *name, const char *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	return AddNewItem(new MenuItem(this, name, text), message, target, userData);
}

int Menu::AddNamedWideCommandItem(
	const char *name, const wchar *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddNamedWideMessageItem(name, text, CommandMessage(command), target, userData);
}

int Menu::AddNamedCommandItem(
	const char *name, const char *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddNamedMessageItem(name, text, CommandMessage(command), target, userData);
}

int Menu::AddCheckableTextItem(const char *text, Panel *target, KeyValues *userData)
{
	return AddCheckableNamedCommandItem(text, text, text, target, userData);
}

int Menu::AddCheckableTextMessageItem(const char *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	return AddCheckableNamedMessageItem(text, text, message, target, userData);
}

int Menu::AddCheckableTextCommandItem(const char *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddCheckableNamedCommandItem(text, text, command, target, userData);
}

int Menu::AddCheckableNamedWideMessageItem(
	const char *name, const wchar *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	// The null stands for no submenu, and true makes the item checkable.
	return AddNewItem(new MenuItem(this, name, text, nullptr, true), message, target, userData);
}

int Menu::AddCheckableNamedMessageItem(
	const char *name, const char *text, KeyValues *message, Panel *target, KeyValues *userData)
{
	return AddNewItem(new MenuItem(this, name, text, nullptr, true), message, target, userData);
}

int Menu::AddCheckableNamedWideCommandItem(
	const char *name, const wchar *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddCheckableNamedWideMessageItem(name, text, CommandMessage(command), target, userData);
}

int Menu::AddCheckableNamedCommandItem(
	const char *name, const char *text, const char *command, Panel *target, KeyValues *userData)
{
	return AddCheckableNamedMessageItem(name, text, CommandMessage(command), target, userData);
}

int Menu::AddCascadingTextItem(const char *text, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddCascadingNamedCommandItem(text, text, text, target, subMenu, userData);
}

int Menu::AddCascadingTextMessageItem(
	const char *text, KeyValues *message, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddCascadingNamedMessageItem(text, text, message, target, subMenu, userData);
}

int Menu::AddCascadingTextCommandItem(
	const char *text, const char *command, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddCascadingNamedCommandItem(text, text, command, target, subMenu, userData);
}

int Menu::AddCascadingNamedWideMessageItem(
	const char *name, const wchar *text, KeyValues *message, Panel *target, Menu *subMenu, KeyValues *userData)
{
	// The submenu passed here is what HasSubMenu and SubMenu are later asked about, for the right
	// arrow key and for handing down colors.
	return AddNewItem(new MenuItem(this, name, text, subMenu), message, target, userData);
}

int Menu::AddCascadingNamedMessageItem(
	const char *name, const char *text, KeyValues *message, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddNewItem(new MenuItem(this, name, text, subMenu), message, target, userData);
}

int Menu::AddCascadingNamedWideCommandItem(
	const char *name, const wchar *text, const char *command, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddCascadingNamedWideMessageItem(name, text, CommandMessage(command), target, subMenu, userData);
}

int Menu::AddCascadingNamedCommandItem(
	const char *name, const char *text, const char *command, Panel *target, Menu *subMenu, KeyValues *userData)
{
	return AddCascadingNamedMessageItem(name, text, CommandMessage(command), target, subMenu, userData);
}

void Menu::AddSeparator()
{
	AddSeparatorAfterItem(m_MenuItems.Count() - 1);
}

void Menu::AddSeparatorAfterItem(int itemID)
{
	// The two lists run in parallel: entry i of m_SeparatorPanels is the line for the ID in entry
	// i of m_Separators. DoLayout indexes one with a position found in the other, so they must
	// grow and shrink together.
	m_Separators.AddToTail(itemID);
	m_SeparatorPanels.AddToTail(new MenuSeparator(this, "MenuSeparator"));
}

void Menu::UpdateItemWide(int itemID, const wchar *text, KeyValues *message, KeyValues *userData)
{
	MenuItem *item = ItemAt(itemID);
	if (!item)
	{
		// The message is this method's to dispose of even when the ID names no item; otherwise it
		// would be handed to the item below.
		if (message)
			message->Destroy();
		return;
	}
	item->AssignWideText(text);
	item->SetActionMessage(message);
	// Null user data keeps what the item has, while the action message is replaced in either case.
	if (userData)
		item->SetUserData(userData);
	m_bWidthStale = true;
}

void Menu::UpdateItem(int itemID, const char *text, KeyValues *message, KeyValues *userData)
{
	MenuItem *item = ItemAt(itemID);
	if (!item)
	{
		if (message)
			message->Destroy();
		return;
	}
	item->AssignText(text);
	item->SetActionMessage(message);
	if (userData)
		item->SetUserData(userData);
	m_bWidthStale = true;
}

void Menu::MoveItemBefore(int itemID, int beforeID)
{
	// An item whose anchor is not in the display order stays out of it: it
	// is no longer shown (callers re-add it where they want it).
	int row = m_SortedItems.Find(itemID);
	if (row == -1)
		return;
	// Removal comes before the search for the anchor because it shifts the later rows. Moving 0
	// before 2 in the order 0, 1, 2 first gives 1, 2, where 2 is at row 1, and then 1, 0, 2. The
	// earlier row 2 would have put it last.
	m_SortedItems.Remove(row);
	int before = m_SortedItems.Find(beforeID);
	if (before != -1)
		m_SortedItems.InsertAt(before, itemID);
}

bool Menu::IsValidItemId(int itemID)
{
	return m_MenuItems.IsValidIndex(itemID);
}

// The common check for IDs: -1 and deleted IDs give null, so callers can pass m_HighlightedItem
// without testing it first.
MenuItem *Menu::ItemAt(int itemID)
{
	return m_MenuItems.IsValidIndex(itemID) ? m_MenuItems[itemID] : nullptr;
}

void Menu::EnableItem(int itemID, bool state)
{
	if (MenuItem *item = ItemAt(itemID))
		item->SetEnabledState(state);
}

// Names need not be unique: all items with the name change, upper and lower case being equal. A
// null name matches items whose name is empty.
void Menu::EnableItemsNamed(const char *name, bool state)
{
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (V_CompareNoCase(m_MenuItems[i]->PanelName(), name ? name : "") == 0)
			m_MenuItems[i]->SetEnabledState(state);
	}
}

void Menu::ShowItem(int itemID, bool state)
{
	if (MenuItem *item = ItemAt(itemID))
		item->SetVisibleState(state);
}

void Menu::ShowItemsNamed(const char *name, bool state)
{
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (V_CompareNoCase(m_MenuItems[i]->PanelName(), name ? name : "") == 0)
		{
			m_MenuItems[i]->SetVisibleState(state);
			// A hidden item takes up no row, so the others have to close up or make room.
			RequestLayout(false, false);
		}
	}
}

void Menu::SetFixedWidth(int width)
{
	// 0 means that the items decide the width. Any other value is the width of the whole menu,
	// scroll bar included.
	m_FixedWidth = width;
	RequestLayout(false, false);
}

void Menu::SetVisibleLineLimit(int limit)
{
	// 0 or less means no limit on the rows shown.
	m_VisibleLineLimit = limit;
	RequestLayout(false, false);
}

void Menu::ActivateItem(int itemID)
{
	MenuItem *item = ItemAt(itemID);
	// A disabled or unknown item is neither pressed nor recorded as the active one.
	if (!item || !item->IsEnabledState())
		return;
	item->PressButton();
	m_ActiveItem = itemID;
}

void Menu::ActivateItemAtRow(int row)
{
	// The row is a place in the display order, not an ID: with the order 2, 0, 1, row 0 activates
	// item 2.
	if (row >= 0 && row < m_SortedItems.Count())
		ActivateItem(m_SortedItems[row]);
}

int Menu::ItemIdAtRow(int row)
{
	return row >= 0 && row < m_SortedItems.Count() ? m_SortedItems[row] : -1;
}

void Menu::SetItemFont(FontId font)
{
	m_ItemFont = font;
	// A font 18 high gives rows of 20. A font of 0 leaves the row height as it was.
	if (font)
		m_ItemHeight = SurfaceService()->GetFontTall(font) + 2;
	RequestLayout(false, false);
}

KeyValues *Menu::ItemUserData(int itemID)
{
	MenuItem *item = ItemAt(itemID);
	// A disabled item answers null just as a missing one does, so null does not prove that the ID
	// is unknown.
	if (!item || !item->IsEnabledState())
		return nullptr;
	return item->UserData();
}

void Menu::ItemText(int itemID, wchar *buffer, int bufferBytes)
{
	// The buffer size is in bytes and must hold at least the terminator. The text is emptied
	// first, so an unknown ID gives an empty string rather than old contents.
	if (!buffer || bufferBytes < static_cast<int>(sizeof(wchar)))
		return;
	buffer[0] = 0;
	if (MenuItem *item = ItemAt(itemID))
		item->CopyWideText(buffer, bufferBytes);
}

void Menu::ItemTextNarrow(int itemID, char *buffer, int bufferBytes)
{
	if (!buffer || bufferBytes < 1)
		return;
	buffer[0] = 0;
	if (MenuItem *item = ItemAt(itemID))
		item->CopyText(buffer, bufferBytes);
}

void Menu::SetItemChecked(int itemID, bool state)
{
	if (MenuItem *item = ItemAt(itemID))
		item->SetChecked(state);
}

bool Menu::IsItemChecked(int itemID)
{
	MenuItem *item = ItemAt(itemID);
	return item && item->IsChecked();
}

void Menu::SetItemKeyText(int itemID, const char *text)
{
	if (MenuItem *item = ItemAt(itemID))
		item->SetKeyText(text);
}

void Menu::SetItemAlignment(int alignment)
{
	if (alignment == m_ItemAlignment)
		return;
	m_ItemAlignment = alignment;
	// Changes the items already there; later ones get the stored alignment in AddItemPanel.
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		m_MenuItems[i]->SetAlignment(static_cast<Label::Alignment>(alignment));
}

void Menu::DeleteItem(int itemID)
{
	MenuItem *item = ItemAt(itemID);
	if (!item)
		return;
	// The ID must leave the item list and both row lists together. Left in m_SortedItems it would
	// still count as a row for MoveHighlight and ItemIdAtRow.
	item->QueueForDeletion();
	m_MenuItems.Remove(itemID);
	m_SortedItems.FindAndRemove(itemID);
	m_VisibleSortedItems.FindAndRemove(itemID);
	// Cleared directly rather than through SetHighlightedItem, so no "MenuItemHighlight" is sent
	// for a deletion.
	if (m_HighlightedItem == itemID)
		m_HighlightedItem = -1;
	RequestLayout(false, false);
	m_bWidthStale = true;
}

void Menu::DeleteAllItems()
{
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		m_MenuItems[i]->QueueForDeletion();
	for (MenuSeparator *separator : m_SeparatorPanels)
		separator->QueueForDeletion();
	// Cleared only after the loops above, which need the entries to reach the panels.
	m_MenuItems.RemoveAll();
	m_SortedItems.RemoveAll();
	m_VisibleSortedItems.RemoveAll();
	m_Separators.RemoveAll();
	m_SeparatorPanels.RemoveAll();
	m_HighlightedItem = -1;
	RequestLayout(false, false);
}

int Menu::DisplayRowOf(int itemID)
{
	// -1 for an item that is not in the display order, even if its ID is valid.
	return m_SortedItems.Find(itemID);
}

int Menu::ItemIdOf(Panel *item)
{
	// Compares pointers without reading through them, so null or a panel of another menu simply
	// gives -1. HandleItemSelected and the cursor handlers rely on that.
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (m_MenuItems[i] == item)
			return i;
	}
	return -1;
}

bool Menu::HasSeparatorAfter(int itemID, int *separatorIndex)
{
	// The optional output receives the position in m_Separators, which is also the one in
	// m_SeparatorPanels, or -1.
	int index = m_Separators.Find(itemID);
	if (separatorIndex)
		*separatorIndex = index;
	return index != -1;
}

bool Menu::IsCascading()
{
	// Decided by the present parent at each call, so attaching the menu elsewhere, as
	// PlaceAtCursor does, can change the answer.
	return dynamic_cast<MenuItem *>(ParentPanel()) != nullptr;
}

// Highlight.

void Menu::SetHighlightedItem(int itemID)
{
	// Highlighting the same item again sends no message.
	if (itemID == m_HighlightedItem)
		return;
	// Only the old item is disarmed here; arming the new one is left to the callers, such as
	// HandleKeyCodeTyped and HighlightAndReveal. An ID of -1 clears the highlight and is signalled
	// as well, unlike in ClearHighlight.
	if (MenuItem *old = ItemAt(m_HighlightedItem))
		old->DisarmItem();
	SignalActionTargets(new KeyValues("MenuItemHighlight", "itemID", itemID));
	m_HighlightedItem = itemID;
}

void Menu::HighlightAndReveal(int itemID)
{
	SetHighlightedItem(itemID);
	int row = DisplayRowOf(itemID);
	if (m_pScroller->IsVisibleState())
	{
		int value = m_pScroller->ScrollValue();
		// The rows in view run from the scroll value to that plus the limit minus 1: value 3 and
		// limit 5 show rows 3 to 7, so row 8 scrolls until it is the top one.
		if (row > value + m_VisibleLineLimit - 1 || row < value)
			m_pScroller->SetScrollValue(row);
	}
	MenuItem *item = ItemAt(m_HighlightedItem);
	if (item && !item->IsArmedState())
		item->ArmItem();
}

void Menu::ClearHighlight()
{
	if (MenuItem *item = ItemAt(m_HighlightedItem))
		item->DisarmItem();
	m_HighlightedItem = -1;
}

// Moves one row in the direction given, -1 or 1, and calls itself to pass over rows that cannot be
// shown. The depth counts those calls.
void Menu::MoveHighlight(int direction, int depth)
{
	const int rows = m_SortedItems.Count();
	// With nothing displayed there is no row to move to.
	if (rows == 0)
		return;
	// With no highlight the row starts from -1, so Down gives row 0 and Up gives -2, which the
	// tests below turn into a real row.
	int row = DisplayRowOf(m_HighlightedItem) + direction;
	const bool scrolling = m_pScroller->IsVisibleState();
	// Without a scroll bar the highlight wraps around. With one it stops at the last row going
	// down, and going up past the top it takes the first row in view.
	if (row >= rows)
		row = scrolling ? rows - 1 : 0;
	else if (row < 0)
		row = scrolling ? m_pScroller->ScrollValue() : rows - 1;
	if (scrolling)
	{
		int value = m_pScroller->ScrollValue();
		if (row < value || row > value + m_VisibleLineLimit - 1)
		{
			// First tries to scroll by a single row: with value 0 and limit 5, moving to row 5
			// scrolls to 1 and shows rows 1 to 5. The value is read again because the bar may not
			// have taken it; if the row is still out of view, the bar jumps to it.
			m_pScroller->SetScrollValue(value + direction);
			RequestLayout(false, false);
			value = m_pScroller->ScrollValue();
			if (row < value || row > value + m_VisibleLineLimit - 1)
				m_pScroller->SetScrollValue(row);
		}
	}
	SetHighlightedItem(m_SortedItems[row]);
	// The depth limit ends the recursion when all items are hidden or have no text.
	if (depth < m_MenuItems.Count())
	{
		MenuItem *item = ItemAt(m_HighlightedItem);
		if (item)
		{
			wchar first[2];
			item->CopyWideText(first, sizeof(first));
			// Items without text and hidden items are passed over; disabled ones are not. The
			// two-character buffer is enough to tell whether there is any text.
			if (first[0] == 0 || !item->IsVisibleState())
				MoveHighlight(direction, depth + 1);
		}
	}
}

// Layout.

void Menu::WorkArea(int &wide, int &tall)
{
	// The origin of the workspace is dropped; PlaceBesideItem, which needs it, asks the surface
	// itself.
	int x, y;
	SurfaceService()->GetWorkspaceBounds(x, y, wide, tall);
}

void Menu::CalculateWidth()
{
	// Measures again only after something has marked the width stale, since that asks each item
	// for its content size.
	if (!m_bWidthStale)
		return;
	m_ComputedWidth = 0;
	if (m_FixedWidth == 0)
	{
		for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		{
			int wide, tall;
			m_MenuItems[i]->ContentSize(wide, tall);
			if (wide > m_ComputedWidth)
				m_ComputedWidth = wide;
		}
		// A widest item of 92 gives 100, which a minimum width of 120 then raises to 120. With a
		// fixed width the items are not measured and only the minimum applies.
		m_ComputedWidth += kWidthMargin;
	}
	if (m_ComputedWidth < m_MinimumWidth)
		m_ComputedWidth = m_MinimumWidth;
	m_bWidthStale = false;
}

void Menu::FillShownRows(int rowLimit, int heightLimit)
{
	// Collapses all items to nothing first. DoLayout gives a height back only to those listed
	// here, so rows scrolled out of view stay invisible without losing their own visible state.
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		m_MenuItems[i]->PlaceAndResize(0, 0, 0, 0);
	for (MenuSeparator *separator : m_SeparatorPanels)
		separator->SetVisibleState(false);
	m_VisibleSortedItems.RemoveAll();
	int height = 0;
	// The scroll value is a row of the display order, and filling starts from it.
	for (int row = m_pScroller->ScrollValue(); row >= 0 && row < m_SortedItems.Count(); ++row)
	{
		const int itemID = m_SortedItems[row];
		MenuItem *item = ItemAt(itemID);
		if (!item || !item->IsVisibleState())
			continue;
		// The separator belongs to its row, so a row is never shown with its line cut off. With a
		// limit of 60, rows of 22 and a separator after the second, the heights reach 22 and 47; a
		// third would make 69 and is left out.
		const int rowHeight = m_ItemHeight + (HasSeparatorAfter(itemID) ? kSeparatorHeight : 0);
		if (height + rowHeight > heightLimit)
			break;
		if (rowLimit > 0 && m_VisibleSortedItems.Count() >= rowLimit)
			break;
		height += rowHeight;
		m_VisibleSortedItems.AddToTail(itemID);
	}
}

void Menu::ShowScrollBar()
{
	m_pScroller->SetVisibleState(true);
	m_bScrollBarShown = true;
}

void Menu::HideScrollBar()
{
	m_pScroller->SetVisibleState(false);
	m_bScrollBarShown = false;
}

void Menu::ApplyMenuBorder()
{
	ISchemeManager *schemes = SchemeService();
	IScheme *scheme = schemes ? schemes->GetIScheme(SchemeHandle()) : nullptr;
	// Without a scheme, or without a "MenuBorder" in it, the present border stays.
	if (!scheme)
		return;
	if (IBorder *border = scheme->GetBorder("MenuBorder"))
		SetBorderObject(border);
}

void Menu::DoLayout()
{
	const bool cascading = IsCascading();
	int workWide, workTall;
	WorkArea(workWide, workTall);
	int left, top, right, bottom;
	GetInsetMargins(left, top, right, bottom);
	const int workHeight = workTall - kWorkAreaBottomGap - top - bottom;

	// Adds up the full height of all visible items, shown or scrolled out, to decide whether a
	// scroll bar is needed.
	int fullHeight = top + bottom;
	int visibleItems = 0;
	for (int itemID : m_SortedItems)
	{
		MenuItem *item = ItemAt(itemID);
		if (!item || !item->IsVisibleState())
			continue;
		++visibleItems;
		fullHeight += m_ItemHeight;
		if (HasSeparatorAfter(itemID))
			fullHeight += kSeparatorHeight;
	}

	// Either reason is enough: ten rows of 22 may fit the work area, but a limit of 8 still brings
	// up the bar.
	const bool needScroll =
		fullHeight >= workHeight || (m_VisibleLineLimit > 0 && visibleItems > m_VisibleLineLimit);
	if (needScroll)
	{
		ShowScrollBar();
		FillShownRows(m_VisibleLineLimit, fullHeight < workHeight ? fullHeight : workHeight);
	}
	else
	{
		HideScrollBar();
		m_VisibleSortedItems.RemoveAll();
		for (int itemID : m_SortedItems)
		{
			MenuItem *item = ItemAt(itemID);
			if (item && item->IsVisibleState())
				m_VisibleSortedItems.AddToTail(itemID);
		}
		// All lines start hidden, and the loop below shows those that follow a placed item.
		// FillShownRows does the same in the scrolling case.
		for (MenuSeparator *separator : m_SeparatorPanels)
			separator->SetVisibleState(false);
	}

	ApplyMenuBorder();
	const int scrollWide = m_pScroller->Width();
	const int rowWidth = Width() - (needScroll ? scrollWide : 0);

	int y = 0;
	int total = top + bottom;
	for (int itemID : m_VisibleSortedItems)
	{
		MenuItem *item = ItemAt(itemID);
		if (!item || !item->IsVisibleState())
			continue;
		if (total >= workHeight)
			break;
		if (m_ItemFont)
			item->SetLabelFont(m_ItemFont);
		item->MoveTo(0, y);
		item->SetHeight(m_ItemHeight);
		y += m_ItemHeight;
		total += m_ItemHeight;
		// Checkable items hold their mark in the column at the left, so the others are inset by
		// its width to keep the texts in line. ApplyScheme measures that width.
		if (item->IsCheckable())
			item->SetTextInset(0, 0);
		else if (m_CheckColumnWidth > 0)
			item->SetTextInset(m_CheckColumnWidth, 0);
		int separator;
		if (HasSeparatorAfter(itemID, &separator))
		{
			m_SeparatorPanels[separator]->SetVisibleState(true);
			m_SeparatorPanels[separator]->PlaceAndResize(0, y, rowWidth, kSeparatorHeight);
			y += kSeparatorHeight;
			total += kSeparatorHeight;
		}
	}

	if (m_FixedWidth == 0)
	{
		// The fonts and insets set above can change the items' content size, and CalculateWidth
		// would return at once without the flag.
		m_bWidthStale = true;
		CalculateWidth();
	}
	else
		m_ComputedWidth = m_FixedWidth - (m_bScrollBarShown ? scrollWide : 0);

	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		m_MenuItems[i]->SetWidth(m_ComputedWidth - left - right);

	// m_ComputedWidth leaves out the scroll bar, so it is added back: a fixed width of 200 with a
	// bar of 18 gives 182 for the items and 200 for the menu.
	int wide = m_ComputedWidth + (m_bScrollBarShown ? scrollWide : 0);
	int tall = top + y + bottom;
	Resize(wide < workWide ? wide : workWide, tall < workHeight ? tall : workHeight);

	// Placement comes after the resize because it works with the final width and height. The same
	// goes for the scroll bar below.
	if (cascading)
		PlaceBesideItem();
	if (m_pScroller->IsVisibleState())
		LayoutScrollBar();

	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
		m_MenuItems[i]->RequestLayout(false, false);
	Repaint();
}

void Menu::LayoutScrollBar()
{
	int left, top, right, bottom;
	GetInsetMargins(left, top, right, bottom);
	int visibleItems = 0;
	for (int itemID : m_SortedItems)
	{
		MenuItem *item = ItemAt(itemID);
		if (item && item->IsVisibleState())
			++visibleItems;
	}
	m_pScroller->SetEnabledState(false);
	// The window is the number of rows shown and the range that of all visible items: 10 rows out
	// of 30 give a window of 10 in 0 to 30.
	m_pScroller->SetRangeWindow(m_VisibleSortedItems.Count());
	m_pScroller->SetScrollRange(0, visibleItems);
	m_pScroller->SetArrowStep(1);
	const int wide = m_pScroller->Width();
	m_pScroller->PlaceAndResize(Width() - right - wide, 1, wide, Height() - top - bottom);
}

void Menu::PlaceBesideItem()
{
	MenuItem *item = dynamic_cast<MenuItem *>(ParentPanel());
	if (!item)
		return;
	int itemX, itemY;
	item->GetPlace(itemX, itemY);
	int x = itemX + item->Width();
	int y = 0;
	ParentLocalToScreen(x, y);
	MoveTo(x, y);
	int workX, workY, workWide, workTall;
	SurfaceService()->GetWorkspaceBounds(workX, workY, workWide, workTall);
	// A submenu that would pass the right edge goes to the item's other side. With x at 900, a
	// menu of 150, an item of 100 and the edge at 1000, it moves to 648 and ends at 798, 2 short
	// of the item's left side at 800.
	if (x + Width() > workX + workWide)
		x = x - Width() - item->Width() - 2;
	else
		x = x + 1;
	// A submenu that would pass the bottom is moved up until it ends 2 pixels above it.
	if (y + Height() > workY + workTall)
		y = workY + workTall - Height() - 2;
	else
		y = y - 1;
	MoveTo(x, y);
	BringToFront();
}

void Menu::RecalculateWidthAndLayout()
{
	// For callers that changed items through UpdateItem or UpdateItemWide, which mark the width
	// stale but do not ask for a layout of the menu.
	m_bWidthStale = true;
	CalculateWidth();
	RequestLayout(true, false);
}

// Works with the menu's present size, so a layout has to have run before the call for the fit
// tests to hold.
void Menu::PlaceNextTo(Panel *panel, int direction, int offsetY, bool show)
{
	if (!panel)
		return;
	int anchorX = 0, anchorY = 0, anchorWide = 0, anchorTall = 0;
	// The cursor is an anchor without width or height, so "above", "below" and "beside" all start
	// from one point.
	if (direction == CURSOR)
		InputService()->GetCursorPos(anchorX, anchorY);
	else if (direction == PARENT_LEFT && panel->ParentPanel())
	{
		// Anchors at the left edge of the panel's parent, one pixel out, and below the panel. This
		// is the only direction that uses offsetY.
		anchorX = anchorY = 0;
		panel->ParentLocalToScreen(anchorX, anchorY);
		anchorX -= 1;
		anchorY += panel->Height() + offsetY;
	}
	else
	{
		panel->LocalToScreen(anchorX, anchorY);
		anchorWide = panel->Width();
		anchorTall = panel->Height();
	}
	const int anchorRight = anchorX + anchorWide;
	const int anchorBottom = anchorY + anchorTall;

	int workWide, workTall;
	WorkArea(workWide, workTall);
	int left, top, right, bottom;
	GetInsetMargins(left, top, right, bottom);
	const int workHeight = workTall - kWorkAreaBottomGap - top - bottom;
	int wide, tall;
	GetExtent(wide, tall);

	bool beside = false;
	int y;
	// UP tries above first, then below, then beside. With the anchor from 100 to 120, a menu of
	// 150 would start at -50; below it has room, so y becomes 121. The other directions try below
	// first and then above.
	if (direction == UP)
	{
		y = anchorY - tall;
		if (y < 0)
		{
			if (tall < workHeight - (anchorBottom + 1))
				y = anchorBottom + 1;
			else
			{
				y = workHeight - tall;
				beside = true;
			}
		}
	}
	else if (anchorBottom + 1 + tall < workHeight)
		y = anchorBottom + 1;
	else if (tall < anchorY)
		y = anchorY - tall;
	else
	{
		// Neither side has room, so the menu ends at the bottom of the usable height and must
		// stand beside the anchor in order not to cover it.
		y = workHeight - tall;
		beside = true;
	}

	int x = anchorX;
	// The right side is preferred, and the left is used when the menu would pass the edge.
	if (beside)
		x = anchorRight + wide <= workWide ? anchorRight : anchorX - wide;
	// A last shift into the work area: a menu of 200 at x 900 in a width of 1000 moves to 800.
	if (x + wide > workWide)
		x = workWide - wide;
	else if (x < 0)
		x = 0;
	MoveTo(x, y);
	if (show)
		SetVisibleState(true);
}

void Menu::PlaceAtCursor(Panel *parent, Menu *menu)
{
	if (!parent || !menu)
		return;
	// Hiding first makes the later SetVisibleState(true) a real change; on a menu already shown it
	// would return at once, without bringing it to the front.
	menu->SetVisibleState(false);
	menu->AttachToParent(parent);
	menu->AddActionTarget(parent);
	int cursorX, cursorY;
	InputService()->GetCursorPos(cursorX, cursorY);
	menu->SetVisibleState(true);
	// Laid out before its size is read, so that the position fits the items it has now.
	menu->RequestLayout(true, false);
	int screenWide, screenTall;
	SurfaceService()->GetScreenSize(screenWide, screenTall);
	int wide, tall;
	menu->GetExtent(wide, tall);
	// The menu flips to the other side of the cursor rather than being shifted: on a screen 1920
	// wide, a menu of 200 opened at 1800 starts at 1600. The limits here are those of the full
	// screen, not of the work area.
	const int x = screenWide - wide > cursorX ? cursorX : cursorX - wide;
	const int y = screenTall - tall > cursorY ? cursorY : cursorY - tall;
	menu->MoveTo(x, y);
	menu->RequestFocusHere(0);
}

// Showing, focus and selection.

void Menu::CloseOtherSubMenus(MenuItem *keep)
{
	// With a null argument the submenus of all items are closed.
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (m_MenuItems[i] != keep)
			m_MenuItems[i]->CloseSubMenu();
	}
}

void Menu::SetVisibleState(bool state)
{
	// A call that changes nothing sends no "MenuClose" and leaves focus and the open-menu list
	// alone.
	if (state == IsVisibleState())
		return;
	if (state)
	{
		BringToFront();
		RequestFocusHere(0);
		OpenMenuList::Add(this);
	}
	else
	{
		SignalActionTargets(new KeyValues("MenuClose"));
		// Submenus are closed and the highlight is cleared while this menu still counts as
		// visible; the state itself changes last.
		CloseOtherSubMenus(nullptr);
		SetHighlightedItem(-1);
		OpenMenuList::Remove(this);
	}
	Panel::SetVisibleState(state);
	m_bScrollBarShown = false;
}

void Menu::HandleKillFocus()
{
	EnginePanel focus = InputService()->GetFocus();
	// Focus that went to the menu itself or to something inside it, such as an item, is no reason
	// to close.
	if (focus && (focus == GetEnginePanel() || PanelService()->HasParent(focus, GetEnginePanel())))
		return;
	// A menu that takes no keyboard input does not close merely because nothing has the focus.
	if (!IsKeyboardInputAllowed() && !focus)
		return;
	// In mouse mode a submenu stays open when the focus goes back to the menu that holds its item,
	// as HandleCursorMoved causes when the pointer crosses that menu. In keyboard mode it closes.
	if (IsCascading() && !m_KeyboardMode)
	{
		Panel *item = ParentPanel();
		Panel *owner = item ? item->ParentPanel() : nullptr;
		if (owner && focus == owner->GetEnginePanel())
		{
			BringToFront();
			return;
		}
	}
	SignalActionTargets(new KeyValues("MenuClose"));
	SetVisibleState(false);
}

void Menu::HandleItemSelected(Panel *item)
{
	SetVisibleState(false);
	m_pScroller->SetVisibleState(false);
	// The parent of a cascading menu is the item that opens it, and that item's parent is the
	// outer menu. The outer menu gets the same message, so a choice deep down hides the whole
	// chain.
	if (IsCascading())
	{
		Panel *menuItem = ParentPanel();
		if (Panel *owner = menuItem ? menuItem->ParentPanel() : nullptr)
		{
			KeyValues *selected = new KeyValues("MenuItemSelected");
			selected->WritePointer("panel", item);
			PostMessageToPanel(owner, selected);
		}
	}
	// An item chosen in a submenu is not in the outer menu's list, so the ID is -1 there and the
	// outer m_ActiveItem stays as it was.
	const int itemID = ItemIdOf(item);
	if (itemID != -1)
		m_ActiveItem = itemID;
	if (Panel *parent = ParentPanel())
	{
		// A second message is built because the first was handed over to PostMessageToPanel.
		KeyValues *selected = new KeyValues("MenuItemSelected");
		selected->WritePointer("panel", item);
		PostMessageToPanel(parent, selected);
	}
}

void Menu::HandleCommand(const char *command)
{
	SignalActionTargets(new KeyValues("Command", "command", command ? command : ""));
	Panel::HandleCommand(command);
}

void Menu::SetBackgroundColor(Color color)
{
	Panel::SetBackgroundColor(color);
	// The call on each submenu does the same for its own items, so the color reaches all levels
	// below.
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (Menu *sub = m_MenuItems[i]->SubMenu())
			sub->SetBackgroundColor(color);
	}
}

void Menu::SetForegroundColor(Color color)
{
	Panel::SetForegroundColor(color);
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (Menu *sub = m_MenuItems[i]->SubMenu())
			sub->SetForegroundColor(color);
	}
}

void Menu::ApplyScheme(IScheme *scheme)
{
	Panel::ApplyScheme(scheme);
	SetForegroundColor(SchemeColorOrWhite("Menu.TextColor", scheme));
	SetBackgroundColor(SchemeColorOrWhite("Menu.BgColor", scheme));
	m_DividerColor = SchemeColor("BorderDark", Color(255, 255, 255, 0), scheme);
	for (int i = m_MenuItems.Head(); i != m_MenuItems.InvalidIndex(); i = m_MenuItems.Next(i))
	{
		if (!m_MenuItems[i]->IsCheckable())
			continue;
		int wide, tall;
		m_MenuItems[i]->CheckImageWidth(wide, tall);
		// The column only grows, to the widest check image met so far. DoLayout insets the other
		// items by it.
		if (wide > m_CheckColumnWidth)
			m_CheckColumnWidth = wide;
	}
	m_bWidthStale = true;
	CalculateWidth();
	RequestLayout(false, false);
}

void Menu::PaintContents()
{
	if (!m_pScroller->IsVisibleState())
		return;
	// The divider is one pixel wide, at the left edge of the scroll bar: a menu of 200 with a bar
	// of 18 has it at 182.
	const int x = Width() - m_pScroller->Width();
	ISurface *surface = SurfaceService();
	surface->DrawSetColor(m_DividerColor);
	surface->DrawFilledRect(x, -1, x + 1, Height());
}

// Input.

void Menu::HandleKeyCodePressed(KeyCode code)
{
	(void)code;
	// In keyboard mode the cursor enter and exit messages are ignored, so rows that scroll under a
	// resting pointer do not take the highlight. Moving the pointer ends the mode in
	// HandleCursorMoved.
	m_KeyboardMode = 1;
	if (ParentPanel())
		PostMessageToPanel(ParentPanel(), new KeyValues("KeyModeSet"));
}

void Menu::HandleKeyCodeTyped(KeyCode code)
{
	IInput *input = InputService();
	if (input->IsKeyDown(KEY_LALT) || input->IsKeyDown(KEY_RALT))
	{
		Panel::HandleKeyCodeTyped(code);
		SignalActionTargets(new KeyValues("MenuClose"));
	}
	switch (code)
	{
	case KEY_ENTER:
		// With nothing valid highlighted, Enter is left to the panel's own handling.
		if (IsValidItemId(m_HighlightedItem))
			ActivateItem(m_HighlightedItem);
		else
			Panel::HandleKeyCodeTyped(code);
		break;
	case KEY_ESCAPE:
		SetVisibleState(false);
		break;
	case KEY_UP:
	case KEY_DOWN:
		MoveHighlight(code == KEY_UP ? -1 : 1, 0);
		// MoveHighlight disarms the old item but does not arm the new one, so that is done here.
		if (MenuItem *item = ItemAt(m_HighlightedItem))
			item->ArmItem();
		break;
	case KEY_LEFT:
		// Left goes back one level and so closes only a submenu; in a top menu the key is passed
		// on.
		if (IsCascading())
			SetVisibleState(false);
		else
			Panel::HandleKeyCodeTyped(code);
		break;
	case KEY_RIGHT:
	{
		MenuItem *item = ItemAt(m_HighlightedItem);
		// Right opens a submenu but does not trigger a plain item, unlike Enter.
		if (item && item->HasSubMenu())
			ActivateItem(m_HighlightedItem);
		else
			Panel::HandleKeyCodeTyped(code);
		break;
	}
	default:
		break;
	}
}

void Menu::HandleKeyTyped(wchar character)
{
	// The IDs are visited in ascending order from the one after the
	// highlighted item, wrapping; IDs freed by a deletion name no item and
	// are passed over.
	const int end = m_MenuItems.MaxElement();
	if (end <= 0)
		return;
	// Without a usable highlight the search starts from ID 0. With an end of 4 and a start of 2 it
	// visits 3, 0 and 1, so pressing the same letter again steps through the items that begin with
	// it.
	const int start = m_HighlightedItem >= 0 && m_HighlightedItem < end ? m_HighlightedItem : 0;
	const wint_t wanted = std::towlower(static_cast<wint_t>(character));
	int found = start;
	for (int itemID = (start + 1) % end; itemID != start; itemID = (itemID + 1) % end)
	{
		MenuItem *item = ItemAt(itemID);
		if (!item)
			continue;
		wchar first[2];
		item->CopyWideText(first, sizeof(first));
		// Only the first character is compared, in lower case on both sides.
		if (first[0] && std::towlower(static_cast<wint_t>(first[0])) == wanted)
		{
			found = itemID;
			break;
		}
	}
	// Nothing matched, and the start ID itself names no item, so there is nothing to highlight.
	if (found == start && !IsValidItemId(start))
		return;
	HighlightAndReveal(found);
	RequestLayout(false, false);
}

void Menu::HandleCursorMoved(int x, int y)
{
	m_KeyboardMode = 0;
	SendToParentNow(new KeyValues("OnCursorMoved", "x", x, "y", y));
	RequestFocusHere(0);
	RequestLayout(false, false);
}

void Menu::HandleMouseWheeled(int delta)
{
	if (!m_pScroller->IsVisibleState())
		return;
	// A positive delta lowers the value and so shows earlier rows: value 5 and delta 1 give 4.
	m_pScroller->SetScrollValue(m_pScroller->ScrollValue() - delta);
	RequestLayout(false, false);
}

namespace
{
MenuItem *ItemOfHandle(int enginePanel)
{
	IClientPanel *client = PanelService()->GetClientPanel(static_cast<EnginePanel>(enginePanel), ModuleNameBuffer());
	// The cast gives null for a panel that is not a menu item, which ItemIdOf answers with -1.
	return client ? dynamic_cast<MenuItem *>(client->AsPanel()) : nullptr;
}
} // namespace

void Menu::HandleItemCursorEntered(int enginePanel)
{
	if (m_KeyboardMode)
		return;
	MenuItem *item = ItemOfHandle(enginePanel);
	const int itemID = ItemIdOf(item);
	// This also covers a null item, so the calls below have a valid one that belongs to this menu.
	if (itemID == -1)
		return;
	item->ArmItem();
	item->OpenSubMenu();
	// Disarms the previously highlighted item. If this item was already the highlighted one, the
	// call returns early and it stays armed.
	SetHighlightedItem(itemID);
}

void Menu::HandleItemCursorExited(int enginePanel)
{
	if (m_KeyboardMode)
		return;
	MenuItem *item = ItemOfHandle(enginePanel);
	// m_HighlightedItem is kept, so the arrow keys continue from the row the pointer left.
	if (ItemIdOf(item) != -1)
		item->DisarmItem();
}

void Menu::HandleSliderMoved()
{
	// An open submenu was placed beside its item's old position, which scrolling changes.
	CloseOtherSubMenus(nullptr);
	RequestLayout(false, false);
	Repaint();
}

// The open-menu list.

namespace
{
CUtlVector<PanelHandle> &OpenMenus()
{
	// Built on first use, so the list works whatever the order in which other static objects are
	// set up. It holds handles rather than pointers, and the code below checks what they resolve
	// to.
	static CUtlVector<PanelHandle> s_Menus;
	return s_Menus;
}

bool IsHitFrom(Panel *panel, int x, int y)
{
	EnginePanel target = panel->GetEnginePanel();
	EnginePanel under = panel->FindPanelAt(x, y, true);
	// A hit on a child, such as an item inside a menu, counts as a hit on the panel.
	return under && (under == target || PanelService()->HasParent(under, target));
}
} // namespace

namespace OpenMenuList
{
void Add(Menu *menu)
{
	CUtlVector<PanelHandle> &menus = OpenMenus();
	for (const PanelHandle &handle : menus)
	{
		// A menu is listed once, which is why Remove can stop at its first match. New menus go to
		// the end, so the list is in order of opening.
		if (handle.Resolve() == menu)
			return;
	}
	PanelHandle handle;
	handle.Assign(menu);
	menus.AddToTail(handle);
}

void Remove(Menu *menu)
{
	CUtlVector<PanelHandle> &menus = OpenMenus();
	for (int i = menus.Count() - 1; i >= 0; --i)
	{
		if (menus[i].Resolve() == menu)
		{
			menus.Remove(i);
			return;
		}
	}
}

void CloseAll()
{
	CUtlVector<PanelHandle> &menus = OpenMenus();
	for (int i = menus.Count() - 1; i >= 0; --i)
	{
		// Hiding a menu also closes its submenus, and each of them leaves the list by itself, so
		// more than one entry can go in a step and i may lie past the end.
		if (i >= menus.Count())
			continue;
		Panel *menu = menus[i].Resolve();
		// Taken out before hiding, so the menu's own call to OpenMenuList::Remove finds nothing
		// more to take.
		menus.Remove(i);
		if (menu)
			menu->SetVisibleState(false);
	}
	// Drops entries added while the menus were being closed.
	menus.RemoveAll();
}

void HandleMousePressed()
{
	CUtlVector<PanelHandle> &menus = OpenMenus();
	if (menus.Count() == 0)
		return;
	int x, y;
	InputService()->GetCursorPos(x, y);
	// From the newest menu to the oldest; entries whose panel no longer exists are dropped on the
	// way. Counting down keeps the remaining indexes valid after a removal.
	for (int i = menus.Count() - 1; i >= 0; --i)
	{
		Panel *menu = menus[i].Resolve();
		if (!menu)
		{
			menus.Remove(i);
			continue;
		}
		// A press inside one open menu keeps all of them open, since the outer menus of a submenu
		// must stay.
		if (IsHitFrom(menu, x, y))
			return;
		Panel *parent = menu->ParentPanel();
		// A press on the parent, such as a button that opens the menu, is left to the parent.
		// Closing the menu here first could lead such a button to open it again.
		if (parent && IsHitFrom(parent, x, y))
			return;
	}
	CloseAll();
}

int Count()
{
	return OpenMenus().Count();
}
} // namespace OpenMenuList

void NotifyOpenMenusOfMousePress()
{
	OpenMenuList::HandleMousePressed();
}
} // namespace vgui
