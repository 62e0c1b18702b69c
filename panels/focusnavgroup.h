// vgui::FocusNavGroup: an editable panel's default-button model. It keeps
// the button a dialog declares as its default, the one that Enter presses
// now (it follows the focus), and the child that last took focus through
// the group; buttons take part through "CanBeDefaultButton" requests and
// "SetAsCurrentDefaultButton" messages. It moves the focus on Tab and
// Shift+Tab (FocusNext, FocusPrevious) among the main panel's visible,
// enabled children with a tab position other than 0, in tab-position order,
// handing on to the enclosing panel at either end of its order unless it is
// top level, and wrapping around otherwise.
#pragma once

#include "panels/panel.h"

namespace vgui
{
class FocusNavGroup
{
public:
	explicit FocusNavGroup(Panel *mainPanel) : m_pMainPanel(mainPanel) {}
	FocusNavGroup(const FocusNavGroup &) = delete;
	FocusNavGroup &operator=(const FocusNavGroup &) = delete;

	// The first direct child with tab position 1.
	virtual Panel *DefaultPanel();
	virtual void SetDefaultButton(Panel *button);
	virtual EnginePanel DefaultButton() { return m_DefaultButton.EnginePanel(); }
	virtual EnginePanel CurrentDefaultButton() { return m_CurrentDefaultButton.EnginePanel(); }
	// The first visible, enabled hotkey target among the direct children.
	virtual Panel *FindHotkeyTarget(wchar character);
	// Focus to the candidate before or after from (by tab position); true
	// when the focus moved or was handed on. FocusPrevious without from does
	// nothing.
	virtual bool FocusPrevious(EnginePanel from);
	virtual bool FocusNext(EnginePanel from);
	virtual Panel *CurrentFocus() { return m_CurrentFocus.Resolve(); }
	// Records the focus and returns the panel that becomes the current
	// default button.
	virtual EnginePanel SetCurrentFocus(EnginePanel focus, EnginePanel defaultPanel);
	virtual void SetTopLevel(bool state) { m_bTopLevel = state; }
	virtual void SetCurrentDefaultButton(EnginePanel button, bool sendMessages = true);

	bool CanBeDefaultButton(EnginePanel panel);

private:
	// Focuses a candidate found by FocusNext or FocusPrevious (direction 1
	// or -1) and chooses the current default button after it.
	void TakeFocus(Panel *candidate, int direction);
	// The candidate whose tab position is position exactly, else the one
	// nearest after it (above, below 999999) or before it (below, above 0);
	// none when there is none.
	Panel *FindCandidate(int position, bool after);

	PanelHandle m_DefaultButton;
	PanelHandle m_CurrentDefaultButton;
	PanelHandle m_CurrentFocus;
	Panel *m_pMainPanel;
	bool m_bTopLevel = false;
};
} // namespace vgui
