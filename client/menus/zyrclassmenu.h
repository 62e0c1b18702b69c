// CZyrClassMenu: the viewport panel "class", where a player of team 2 or 3
// picks a class (1..3) and one of its three model variants. Its layout
// "Resource/UI/ClassMenu.res" gives three picture buttons
// "Model_ImagePanel", "Model_ImagePanel2", "Model_ImagePanel3" (variants 0,
// 1, 2, pictures from GetClassImage) and the buttons' commands.
//
// Commands (letter case ignored): "vguicancel" and "Close" close the menu;
// "playerready" is sent, then the menu closes; "setclass 1".."setclass 3"
// are sent and show that class's pictures; "SetVariant 0".."SetVariant 2"
// set the local player's variant and, once a class was chosen (the menu was
// shown or a class picked), are sent and close the menu; any other text is
// sent unchanged. Showing the menu to a player of class 0 sends
// "setclass 1". A player of no playing team sees the "vgui/cm/none"
// pictures until his team arrives. The key bound to "showscores" is
// swallowed.
#pragma once

#include "client/menus/iviewport.h"
#include "client/menus/zyrframe.h"

class CZyrClassMenu : public vgui::CZyrFrame, public IViewPortPanel
{
public:
	explicit CZyrClassMenu(IViewPort *viewport);
	static const char *StaticClassName() { return "CZyrClassMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "class"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override {}
	void UpdateContents() override;
	bool WantsUpdates() override { return m_bNeedsUpdate; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// Panel overrides.
	void HandleCommand(const char *command) override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;
	void ApplyScheme(vgui::IScheme *scheme) override { ApplyFrameScheme(scheme); }

	bool ClassChosen() const { return m_bClassChosen; }

private:
	// The three variant pictures of the class (0 counts as 1, above 3 as 3)
	// for the local player's team; nothing without a local player.
	void ShowClassPictures(int classIndex);
	// Closes the menu and hands the command to the frame.
	void CloseWith(const char *command);

	IViewPort *m_pViewPort;
	int m_nJumpKey = 0;
	int m_nScoreKey = 0;
	bool m_bClassChosen = false;
	bool m_bNeedsUpdate = false;
};
