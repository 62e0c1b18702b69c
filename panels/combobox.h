// vgui::ComboBox: a text entry with a drop-down arrow button ("u" in
// "Marlett") and a drop-down vgui::Menu of choices. Each choice is a menu
// item whose message is "SetText" with its text, sent to the combo box, so
// choosing sets the text and reports "TextChanged" (only when the text
// changes; a "#token" choice shows its localised text). Not editable, the
// box is a choice list: a click anywhere opens the list, a typed letter
// jumps to the next choice starting with it, the arrow keys step through
// the choices. Editable, the text is typed freely and only the button
// opens the list. The list is always as wide as the box.
//
// Choices are found by their display row in the menu; a row is turned into
// the item ID through the menu's display order, so removing a choice keeps
// stepping, type-ahead and the highlight on opening on the right choice.
#pragma once

#include "panels/button.h"
#include "panels/textentry.h"

namespace vgui
{
class ComboBox;
class Menu;

// The drop-down arrow: fires on press, draws no border, and passes the
// cursor's leaving to the combo box.
class ComboBoxButton : public Button
{
public:
	ComboBoxButton(ComboBox *parent, const char *name, const char *text);

	void ApplyScheme(IScheme *scheme) override;
	void HandleCursorExited() override;
	Color CurrentBackgroundColor() override;
	IBorder *ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }

private:
	Color m_DisabledBgColor;
};

class ComboBox : public TextEntry
{
public:
	ComboBox(Panel *parent, const char *name, int visibleLines, bool editable);

	static const char *StaticClassName() { return "ComboBox"; }

	virtual void HandleMenuShown(vgui::Menu *menu) {}
	virtual void HandleMenuHidden(vgui::Menu *menu) {}
	virtual void SetVisibleLineCount(int lines);
	virtual int AddItemWide(const wchar *text, const KeyValues *userData);
	virtual int AddItem(const char *text, const KeyValues *userData);
	virtual int ItemCount();
	virtual bool UpdateItemWide(int itemID, const wchar *text, const KeyValues *userData);
	virtual bool UpdateItem(int itemID, const char *text, const KeyValues *userData);
	virtual bool IsValidItemId(int itemID);
	virtual void EnableItem(int itemID, bool state);
	virtual void EnableItemsNamed(const char *name, bool state);
	virtual void EmptyHook() {}
	virtual void ShowDropButton(bool state);
	virtual bool IsMenuOpen();
	virtual void ActivateItem(int itemID);
	virtual void SetMenu(vgui::Menu *menu);
	virtual vgui::Menu *MenuOf() { return m_pDropDown; }
	virtual void ShowMenu();
	virtual void HideMenu();
	virtual void HandleMenuClose();
	virtual void ToggleMenu();
	virtual void SetOpenDirection(int direction) { m_OpenDirection = direction; }
	virtual void HandleItemSelected();

	void RemoveItem(int itemID);
	void ActivateItemAtRow(int row);
	int ActiveItem();
	KeyValues *ActiveItemUserData();
	KeyValues *ItemUserData(int itemID);
	void ItemText(int itemID, wchar *buffer, int bufferBytes);
	void ItemTextNarrow(int itemID, char *buffer, int bufferBytes);
	void PlaceMenu();
	void MoveSelection(int step);
	ComboBoxButton *DropButton() { return m_pButton; }

	// Panel and text-entry overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void HandleSizeChanged(int newWide, int newTall) override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void HandleSetFocus() override;
	void HandleKillFocus() override;
	void HandleCursorEntered() override;
	void HandleCursorExited() override;
	void HandleMousePressed(MouseCode code) override;
	void HandleMouseDoublePressed(MouseCode code) override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void HandleKeyTyped(wchar character) override;
	void DoLayout() override;
	void SetEntryFont(FontId font) override;
	void HandleSetText(const wchar *text) override;

private:
	// The display row whose choice reads text (-1 for none).
	int RowOfText(const char *text);
	int RowOfItem(int itemID);
	// Shows the choice at a display row, selects it all and activates it.
	void ChooseRow(int row);

	vgui::Menu *m_pDropDown;
	ComboBoxButton *m_pButton;
	bool m_bCopySelection = false;
	bool m_bSelectionMade = false;
	int m_OpenDirection = 3;
	int m_OpenOffsetY = 0;
};
} // namespace vgui
