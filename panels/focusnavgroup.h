// vgui::FocusNavGroup: an editable panel's default-button model. It keeps
// the button a dialog declares as its default, the one that Enter presses
// now (it follows the focus), and the child that last took focus through
// the group; buttons take part through "CanBeDefaultButton" requests and
// "SetAsCurrentDefaultButton" messages. Tab navigation (FocusNext,
// FocusPrevious) is not built yet: the panel's own Tab handling applies.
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
	virtual Panel *CurrentFocus() { return m_CurrentFocus.Resolve(); }
	// Records the focus and returns the panel that becomes the current
	// default button.
	virtual EnginePanel SetCurrentFocus(EnginePanel focus, EnginePanel defaultPanel);
	virtual void SetTopLevel(bool state) { m_bTopLevel = state; }
	virtual void SetCurrentDefaultButton(EnginePanel button, bool sendMessages = true);

	bool CanBeDefaultButton(EnginePanel panel);

private:
	PanelHandle m_DefaultButton;
	PanelHandle m_CurrentDefaultButton;
	PanelHandle m_CurrentFocus;
	Panel *m_pMainPanel;
	bool m_bTopLevel = false;
};
} // namespace vgui
