// MouseOverButton: a button that shows a page of its own (an editable
// panel, a hidden sibling of the button that takes over a template panel's
// place, size and colours) while the mouse is over it. The page loads
// "classes/<button name>.res" when that file exists, else
// "classes/default.res" when that exists. Moving onto an enabled button
// hides the page shown last by any such button and shows this one's, so
// crossing buttons leaves exactly one page visible. The class and buy menus
// make these for their "MouseOverPanelButton" layout entries.
#pragma once

#include "panels/button.h"

namespace vgui
{
class EditablePanel;
}

class MouseOverButton : public vgui::Button
{
public:
	MouseOverButton(vgui::Panel *parent, const char *name, vgui::EditablePanel *templatePanel);
	static const char *StaticClassName() { return "MouseOverButton"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual void ShowPage();
	virtual void HidePage();

	void ApplyControlSettings(KeyValues *record) override;
	void HandleCursorEntered() override;

	vgui::EditablePanel *Page() { return m_pPage; }
	// The page any such button showed last (none once it is gone).
	static vgui::Panel *LastShownPage();

private:
	vgui::EditablePanel *m_pPage = nullptr;
};
