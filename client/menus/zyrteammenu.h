// CZyrTeamMenu: the viewport panel "team", the first menu a player meets. Its
// buttons come from "Resource/UI/TeamMenu.res" and carry command texts
// ("jointeam 2"), which the menu sends to the server unchanged (all but
// "vguicancel" and "Close", letter case ignored) before it closes. It shows
// each playing team's player count and score ("PLAYERS: 12", "SCORE: 0";
// counts and scores below 1 show 0) in the labels "jplayercountlabel",
// "jscorelabel" (team 2), "nplayercountlabel", "nscorelabel" (team 3), and
// enables "CancelButton" only for a local player already in a team. The key
// bound to "jump" sends "jointeam 0" and keeps the menu; the key bound to
// "showscores" is swallowed.
#pragma once

#include "client/menus/iviewport.h"
#include "client/menus/zyrframe.h"

class CZyrTeamMenu : public vgui::CZyrFrame, public IViewPortPanel
{
public:
	explicit CZyrTeamMenu(IViewPort *viewport);
	static const char *StaticClassName() { return "CZyrTeamMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "team"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override {}
	void UpdateContents() override;
	bool WantsUpdates() override { return true; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// Panel overrides.
	void HandleCommand(const char *command) override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;
	// This menu takes the frame's scheme.
	void ApplyScheme(vgui::IScheme *scheme) override { ApplyFrameScheme(scheme); }

	int JumpKey() const { return m_nJumpKey; }
	int ScoreKey() const { return m_nScoreKey; }

private:
	// One side's labels from its team object (nothing without it).
	bool UpdateTeamLabels(int teamNumber, const char *countLabel, const char *scoreLabel);

	IViewPort *m_pViewPort;
	int m_nJumpKey = 0;
	int m_nScoreKey = 0;
};
