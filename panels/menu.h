// vgui::Menu: the pop-up list of menu items behind every drop-down and
// context menu. Items (vgui::MenuItem) are children of the menu, kept in a
// linked list whose index is the item ID (-1 none; freed IDs are reused by
// later additions) and shown in a display order of IDs. The layout shows a
// vertical scroll bar ("MenuScrollBar") when the rows do not fit the work
// area of the drawing surface (less 20 pixels) or the visible-line limit,
// draws 3-pixel separators after chosen items, and keeps the menu inside the
// work area when it is placed beside the panel that opened it.
//
// Navigation: the arrow keys move the highlight (wrapping without a scroll
// bar; skipping items with no text or hidden), letters jump to the next
// live item whose text starts with them, Enter fires, Escape hides, Right
// opens a cascading menu and Left closes one. The menu reports
// "MenuItemHighlight", "MenuClose" (to its action-signal targets) and
// "MenuItemSelected" (to its parent). Every visible menu is in one
// library-wide open-menu list; a mouse press outside all of them closes
// them all (NotifyOpenMenusOfMousePress, called for every press).
#pragma once

#include "panels/panel.h"
#include "tier1/utllinkedlist.h"

class KeyValues;

namespace vgui
{
class MenuItem;
class ScrollBar;

// The thin line a menu draws between two rows.
class MenuSeparator : public Panel
{
public:
	MenuSeparator(Panel *parent, const char *name);

	static const char *StaticClassName() { return "MenuSeparator"; }

	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void PaintContents() override;
};

class Menu : public Panel
{
public:
	// Placement directions of PlaceNextTo; any other value places as DOWN.
	enum
	{
		UP = 2,
		DOWN = 3,
		CURSOR = 4,
		PARENT_LEFT = 5,
	};

	Menu(Panel *parent, const char *name);
	~Menu() override;

	static const char *StaticClassName() { return "Menu"; }

	virtual void PlaceNextTo(Panel *panel, int direction, int offsetY, bool show);
	// Takes the item as a child: appends it to the item list and the display
	// order; answers its ID.
	virtual int AddItemPanel(MenuItem *item);
	// The adding forms. A message is taken over by the item; user data is
	// copied. Forms without a command send the item text as "Command".
	virtual int AddTextItem(const char *text, Panel *target, KeyValues *userData = nullptr);
	virtual int AddTextMessageItem(const char *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddTextCommandItem(const char *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddNamedWideMessageItem(
		const char *name, const wchar *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddNamedMessageItem(
		const char *name, const char *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddNamedWideCommandItem(
		const char *name, const wchar *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddNamedCommandItem(
		const char *name, const char *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableTextItem(const char *text, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableTextMessageItem(
		const char *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableTextCommandItem(
		const char *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableNamedWideMessageItem(
		const char *name, const wchar *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableNamedMessageItem(
		const char *name, const char *text, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableNamedWideCommandItem(
		const char *name, const wchar *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCheckableNamedCommandItem(
		const char *name, const char *text, const char *command, Panel *target, KeyValues *userData = nullptr);
	virtual int AddCascadingTextItem(const char *text, Panel *target, Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingTextMessageItem(
		const char *text, KeyValues *message, Panel *target, Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingTextCommandItem(
		const char *text, const char *command, Panel *target, Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingNamedWideMessageItem(const char *name, const wchar *text, KeyValues *message,
		Panel *target, Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingNamedMessageItem(const char *name, const char *text, KeyValues *message, Panel *target,
		Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingNamedWideCommandItem(const char *name, const wchar *text, const char *command,
		Panel *target, Menu *subMenu, KeyValues *userData = nullptr);
	virtual int AddCascadingNamedCommandItem(const char *name, const char *text, const char *command, Panel *target,
		Menu *subMenu, KeyValues *userData = nullptr);
	virtual void AddSeparator();
	virtual void AddSeparatorAfterItem(int itemID);
	virtual void UpdateItemWide(int itemID, const wchar *text, KeyValues *message, KeyValues *userData = nullptr);
	virtual void UpdateItem(int itemID, const char *text, KeyValues *message, KeyValues *userData = nullptr);
	virtual void MoveItemBefore(int itemID, int beforeID);
	virtual bool IsValidItemId(int itemID);
	virtual int InvalidItemId() { return -1; }
	virtual void EnableItem(int itemID, bool state);
	virtual void EnableItemsNamed(const char *name, bool state);
	virtual void ShowItem(int itemID, bool state);
	virtual void ShowItemsNamed(const char *name, bool state);
	virtual void SetFixedWidth(int width);
	virtual void SetItemHeight(int height) { m_ItemHeight = height; }
	virtual int ItemHeight() { return m_ItemHeight; }
	virtual void SetVisibleLineLimit(int limit);
	virtual void ActivateItem(int itemID);
	virtual void ActivateItemAtRow(int row);
	virtual int ActiveItem() { return m_ActiveItem; }
	virtual int ItemCount() { return m_MenuItems.Count(); }
	virtual int ItemIdAtRow(int row);
	virtual void SetItemFont(FontId font);
	virtual void HandleItemSelected(Panel *item);
	virtual void ShowScrollBar();
	virtual void HideScrollBar();
	virtual void HandleSliderMoved();
	virtual void ApplyMenuBorder();
	virtual void FillShownRows(int rowLimit, int heightLimit);
	virtual void HandleKeyModeSet() { m_KeyboardMode = 1; }
	virtual void HandleItemCursorEntered(int enginePanel);
	virtual void HandleItemCursorExited(int enginePanel);

	// Panel overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void SetVisibleState(bool state) override;
	void SetBackgroundColor(Color color) override;
	void SetForegroundColor(Color color) override;
	void SetBorderObject(IBorder *border) override { Panel::SetBorderObject(border); }
	void ApplyScheme(IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void HandleKillFocus() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleMouseWheeled(int delta) override;
	void HandleKeyCodePressed(KeyCode code) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void HandleKeyTyped(wchar character) override;
	void PaintContents() override;
	void DoLayout() override;

	// Non-virtual operations.
	int AddPreparedItem(MenuItem *item, const char *command, Panel *target, KeyValues *userData = nullptr);
	int AddPreparedMessageItem(MenuItem *item, KeyValues *message, Panel *target, KeyValues *userData = nullptr);
	void SetMinimumWidth(int width) { m_MinimumWidth = width; }
	int MinimumWidth() { return m_MinimumWidth; }
	int HighlightedItem() { return m_HighlightedItem; }
	int IsKeyboardMode() { return m_KeyboardMode; }
	MenuItem *ItemAt(int itemID);
	KeyValues *ItemUserData(int itemID);
	// An empty text for an invalid ID.
	void ItemText(int itemID, wchar *buffer, int bufferBytes);
	void ItemTextNarrow(int itemID, char *buffer, int bufferBytes);
	void SetItemChecked(int itemID, bool state);
	bool IsItemChecked(int itemID);
	void SetItemKeyText(int itemID, const char *text);
	void SetItemAlignment(int alignment);
	void DeleteItem(int itemID);
	void DeleteAllItems();
	void SetHighlightedItem(int itemID);
	void HighlightAndReveal(int itemID);
	void ClearHighlight();
	void RecalculateWidthAndLayout();
	// Places a context menu at the cursor, inside the screen; nothing when
	// either is null.
	static void PlaceAtCursor(Panel *parent, Menu *menu);

	// Read-outs for callers and tests.
	bool IsCascading();
	bool IsScrollBarShown() { return m_bScrollBarShown; }
	ScrollBar *ScrollBarOf() { return m_pScroller; }
	int ShownRowCount() { return m_VisibleSortedItems.Count(); }
	int ShownRowId(int index) { return m_VisibleSortedItems[index]; }
	int DisplayCount() { return m_SortedItems.Count(); }
	int SeparatorCount() { return m_Separators.Count(); }
	MenuSeparator *SeparatorPanel(int index) { return m_SeparatorPanels[index]; }
	int CheckColumnWidth() { return m_CheckColumnWidth; }

private:
	void RegisterMessages();
	int AddNewItem(MenuItem *item, KeyValues *message, Panel *target, KeyValues *userData);
	int DisplayRowOf(int itemID);
	int ItemIdOf(Panel *item);
	bool HasSeparatorAfter(int itemID, int *separatorIndex = nullptr);
	void CalculateWidth();
	void LayoutScrollBar();
	void PlaceBesideItem();
	void MoveHighlight(int direction, int depth);
	void CloseOtherSubMenus(MenuItem *keep);
	void WorkArea(int &wide, int &tall);
	void HandleItemSelectedMessage(void *item) { HandleItemSelected(static_cast<Panel *>(item)); }

	int m_ItemHeight;
	int m_FixedWidth = 0;
	int m_MinimumWidth = 0;
	int m_VisibleLineLimit = -1;
	ScrollBar *m_pScroller = nullptr;
	CUtlLinkedList<MenuItem *, int> m_MenuItems;
	CUtlVector<int> m_VisibleSortedItems;
	CUtlVector<int> m_SortedItems;
	CUtlVector<int> m_Separators;
	CUtlVector<MenuSeparator *> m_SeparatorPanels;
	bool m_bScrollBarShown = false;
	int m_ComputedWidth = 0;
	bool m_bWidthStale = true;
	int m_HighlightedItem = -1;
	int m_KeyboardMode = 0;
	int m_CheckColumnWidth = 0;
	int m_ItemAlignment = 3;
	Color m_DividerColor;
	int m_ActiveItem = 0;
	FontId m_ItemFont = 0;

	friend class MenuItem;
};

// The library-wide list of visible menus, in the order they were shown.
namespace OpenMenuList
{
void Add(Menu *menu);
void Remove(Menu *menu);
void CloseAll();
void HandleMousePressed();
int Count();
} // namespace OpenMenuList

// Called for every mouse press before the pressed panel's own handling:
// closes every open menu when the press is outside all of them.
void NotifyOpenMenusOfMousePress();
} // namespace vgui
