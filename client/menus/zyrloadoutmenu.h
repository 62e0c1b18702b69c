// The loadout menus, where a player picks the primary weapon of his class.
// Each entry of the class's loadout list (game_shared/game/zyrclassinfo.h) needs a
// rank; an entry above the local player's rank is shown disabled.
//
// CZyrLoadoutMenu, the viewport panel "loadout" ("Resource/UI/LoadoutMenu.res"):
// twelve picture buttons "Button1".."Button12". Each shows the picture of
// its entry, enabled while the player's rank reaches it, else the picture
// with "_no" appended, disabled; buttons past the list show
// "vgui/loadout/loadout_none", disabled. Commands (letter case ignored):
// "vguicancel" and "Close" close the menu; "playerstate_reverse" is sent,
// then the menu closes; a command containing "loadout" is sent, followed by
// "playerready", and the menu closes; anything else is dropped.
//
// CZyrLoadoutMenu_Dev, the viewport panel "loadout_dev"
// ("Resource/UI/LoadoutMenu_Dev.res"): fourteen text buttons
// "Button1".."Button14" (the entries the rank reaches, the others hidden),
// a preview picture "Weapon_ImagePanel" and "Done_Button" (disabled until an
// entry is picked). A command containing "loadout" is sent and previews the
// entry whose number follows its first 8 characters (0 when there is none);
// "playerready" is sent and closes the menu.
//
// Both: the frame is named "class"; showing hides "scores" and recomputes the
// buttons from the local player's team, class and rank (nothing changes
// without a local player); the key bound to "showscores" is swallowed.
#pragma once

#include "client/menus/iviewport.h"
#include "client/menus/zyrframe.h"

class CZyrLoadoutMenu : public vgui::CZyrFrame, public IViewPortPanel
{
public:
	explicit CZyrLoadoutMenu(IViewPort *viewport);
	static const char *StaticClassName() { return "CZyrLoadoutMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "loadout"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override {}
	void UpdateContents() override {}
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// Panel overrides.
	void HandleCommand(const char *command) override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;
	void ApplyScheme(vgui::IScheme *scheme) override { ApplyFrameScheme(scheme); }

	virtual void PopulateLoadoutButtons();

protected:
	CZyrLoadoutMenu(IViewPort *viewport, const char *layoutFile);
	// Closes the menu and hands the command to the frame.
	void CloseWith(const char *command);

	IViewPort *m_pViewPort;
	int m_nJumpKey = 0;
	int m_nScoreKey = 0;
};

class CZyrLoadoutMenu_Dev : public CZyrLoadoutMenu
{
public:
	explicit CZyrLoadoutMenu_Dev(IViewPort *viewport);
	static const char *StaticClassName() { return "CZyrLoadoutMenu_Dev"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	const char *ViewportPanelName() override { return "loadout_dev"; }
	// The base's steps, then the preview shows "loadout/none" and
	// "Done_Button" is disabled.
	void ShowOrHide(bool show) override;
	void HandleCommand(const char *command) override;
	void PopulateLoadoutButtons() override;
};
