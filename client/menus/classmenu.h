// CClassMenu: the framework's general class menu, the viewport panel
// "class" (a viewport that keeps it makes it; the game's viewport has its
// own). Its layout ("Resource/UI/ClassMenu.res") makes a MouseOverButton for
// every "MouseOverPanelButton" entry, with the editable panel "ClassInfo" as
// the template of their pages; showing the menu shows the first button's
// page. A button's command goes to the server, followed by "kill" while
// "hud_classautokill" is not 0; "vguicancel" sends nothing. Every command
// closes the menu.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/frame.h"
#include "tier1/utlvector.h"

class MouseOverButton;
namespace vgui
{
class EditablePanel;
}

class CClassMenu : public vgui::Frame, public IViewPortPanel
{
public:
	explicit CClassMenu(IViewPort *viewport);
	// The same menu under another name, without a layout file (for menus
	// derived from it).
	CClassMenu(IViewPort *viewport, const char *panelName);
	static const char *StaticClassName() { return "CClassMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual MouseOverButton *CreateClassButton(vgui::EditablePanel *templatePanel);

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "class"; }
	// Reads "team".
	void ApplyPanelData(KeyValues *data) override;
	void ResetContents() override;
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	vgui::Panel *MakeControlByClassName(const char *className) override;
	void HandleCommand(const char *command) override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;

	int Team() const { return m_iTeam; }
	int ScoreKey() const { return m_iScoreBoardKey; }
	int ButtonCount() const { return m_MouseOverButtons.Count(); }
	MouseOverButton *ButtonAt(int index) { return m_MouseOverButtons[index]; }

protected:
	// Shows the first listed button's page and hides the others'.
	void ShowFirstPage();

	IViewPort *m_pViewPort;
	int m_iScoreBoardKey = -1;
	int m_iTeam = 0;
	vgui::EditablePanel *m_pPanel = nullptr;
	CUtlVector<MouseOverButton *> m_MouseOverButtons;

private:
	void Construct();
};
