// vgui::MenuItem: one row of a vgui::Menu. A button that fires on the
// release, arms while the cursor or the arrow keys are on it, and tells its
// menu "MenuItemSelected" (posted before its own action message). It may
// be checkable (a "Marlett" check box at image 0, offset 6, toggled after
// the action message), open a cascading sub-menu (owned, with the arrow
// " 4"; such an item fires nothing itself), carry a right-aligned key text
// in the "Default" font, and keep a deep copy of caller data.
#pragma once

#include "panels/button.h"

namespace vgui
{
class Menu;
class MenuItem;

// The check box of a checkable item: "g" (the box) in the item's background
// colour and, when checked, "a" (the mark), embossed when disabled.
class MenuItemCheckImage : public TextImage
{
public:
	explicit MenuItemCheckImage(MenuItem *item);
	void PaintImage() override;

private:
	MenuItem *m_pItem;
};

class MenuItem : public Button
{
public:
	MenuItem(Menu *menu, const char *name, const char *text, Menu *subMenu = nullptr, bool checkable = false);
	MenuItem(Menu *menu, const char *name, const wchar *text, Menu *subMenu = nullptr, bool checkable = false);
	~MenuItem() override;

	static const char *StaticClassName() { return "MenuItem"; }

	virtual void ArmItem();
	virtual void DisarmItem();
	virtual void HandleKeyModeSet();
	virtual void InitImages();

	void OpenSubMenu();
	void CloseSubMenu();
	bool HasSubMenu() { return m_pSubMenu != nullptr; }
	Menu *SubMenu() { return m_pSubMenu; }
	bool IsCheckable() { return m_bCheckable; }
	bool IsChecked() { return m_bChecked; }
	void SetChecked(bool state);
	KeyValues *UserData();
	void SetUserData(const KeyValues *userData);
	void SetKeyText(const char *text);
	void CheckImageWidth(int &wide, int &tall);
	void ArrowImageSize(int &wide, int &tall);
	Panel *ParentMenu() { return ParentPanel(); }
	TextImage *KeyTextImage() { return m_pKeyTextImage; }

	// Panel, label and button overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleKillFocus() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleCursorEntered() override;
	void HandleCursorExited() override;
	void HandleKeyCodeReleased(KeyCode code) override;
	void PaintContents() override;
	void DoLayout() override;
	void ContentSize(int &wide, int &tall) override;
	void SendActionMessage() override;
	bool CanBeDefaultButton() override { return false; }
	IBorder *ChooseBorder(bool depressed, bool armed, bool selected, bool keyFocus) override { return nullptr; }

private:
	void Construct(Menu *subMenu, bool checkable);
	Menu *OwnerMenu();

	Menu *m_pSubMenu = nullptr;
	bool m_bCheckable = false;
	bool m_bChecked = false;
	TextImage *m_pArrowImage = nullptr;
	MenuItemCheckImage *m_pCheckImage = nullptr;
	TextImage *m_pKeyTextImage = nullptr;
	KeyValues *m_pUserData = nullptr;
	bool m_bArrowAdded = false;
};
} // namespace vgui
