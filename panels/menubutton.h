// vgui::MenuButton: a button that opens a menu beside itself when pressed
// (placed by vgui::Menu::PlaceNextTo with its open direction and y offset)
// and looks pressed while the menu is open; a second press, "MenuClose" or
// focus leaving for a panel outside the menu closes it. The menu becomes
// the button's child with the button as its action-signal target. In
// drop-arrow style the button is split: a "Marlett" arrow zone at its right
// edge opens the menu (when DropMenuItemCount is not 0), the rest is an
// ordinary button.
#pragma once

#include "panels/button.h"

namespace vgui
{
class Menu;

class MenuButton : public Button
{
public:
	MenuButton(Panel *parent, const char *name, const char *text);
	~MenuButton() override;

	static const char *StaticClassName() { return "MenuButton"; }

	virtual void HandleMenuShown(Menu *menu) {}
	virtual void HandleMenuHidden(Menu *menu) {}
	virtual int DropMenuItemCount() { return 0; }
	virtual void SetMenu(Menu *menu);
	virtual void HideMenu();
	virtual void HandleMenuClose();
	virtual void SetOpenOffsetY(int offset) { m_OpenOffsetY = offset; }
	virtual void SetOpenDirection(int direction) { m_OpenDirection = direction; }

	void SetDropArrowStyle(bool state);
	bool IsDropArrowStyle() { return (m_StyleFlags & 1) != 0; }
	Menu *MenuOf() { return m_pMenu; }

	// Panel and button overrides.
	PanelMessageMap *ClassMessageMap() override;
	PanelAnimVarMap *ClassAnimationMap() override;
	void ApplyScheme(IScheme *scheme) override;
	void HandleKillFocus() override;
	void HandleCursorMoved(int x, int y) override;
	void HandleCursorEntered() override;
	void HandleKeyCodeTyped(KeyCode code) override;
	void PaintContents() override;
	void DoLayout() override;
	void PressButton() override;
	bool CanBeDefaultButton() override { return false; }
	void PaintFocusRectangle(int x0, int y0, int x1, int y1) override {}

private:
	// The x where the arrow zone starts (the arrow's width and 2 pixels
	// from the right edge).
	int ArrowZoneStart();
	Menu *m_pMenu = nullptr;
	int m_OpenDirection = 3;
	int m_OpenOffsetY = 0;
	unsigned char m_StyleFlags = 0;
	TextImage *m_pArrowImage = nullptr;
	int m_ArrowImageIndex = -1;
};
} // namespace vgui
