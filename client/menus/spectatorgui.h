// The observer's two viewport panels and his commands.
//
// CSpectatorGUI ("specgui"): two dark strips at the top and bottom of the
// screen with the spectated player's name and health (in his team's colour),
// the map name, both team scores and the round time ("%d:%02d", whole
// seconds). While "spec_scoreboard" is set it also keeps the scoreboard open,
// unless another input panel is active; hiding the bar closes the scoreboard
// only when the bar opened it. There is one bar: g_pSpectatorBar.
//
// CSpectatorMenu ("specmenu"): a strip of combo boxes (the players to watch,
// the view modes, the settings) and two arrow buttons. Choosing a player runs
// "spec_player" with his name as one quoted argument; a '"' or a line break in
// a name is dropped first, so no name can end the argument and add commands.
//
// "spec_next", "spec_prev", "spec_mode" and "spec_player" need a local
// player who observes. On an ordinary client they go to the server (the
// command alone, or with its one argument quoted; more arguments send
// nothing); when the client plays back a relay recording they drive the
// client's broadcast camera, and "spec_mode" without one argument cycles its
// modes 3, 4, 5.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/button.h"
#include "panels/frame.h"

class KeyValues;

namespace vgui
{
class ComboBox;
class Label;
} // namespace vgui

class CSpectatorGUI : public vgui::Frame, public IViewPortPanel
{
public:
	explicit CSpectatorGUI(IViewPort *viewport);
	~CSpectatorGUI() override;
	static const char *StaticClassName() { return "CSpectatorGUI"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	virtual int TopBarHeight();
	virtual int BottomBarHeight();
	// True for the two modes that follow a target player (3 and 4).
	virtual bool ShowsPlayerLabel(int observerMode);

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "specgui"; }
	void ApplyPanelData(KeyValues *) override {}
	void ResetContents() override {}
	void UpdateContents() override;
	bool WantsUpdates() override { return IsVisibleState(); }
	bool TakesInput() override { return false; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleThink() override;
	void DoLayout() override;

	void UpdateScoresAndTimer();
	vgui::Panel *TopBar() { return m_pTopBar; }
	vgui::Panel *BottomBar() { return m_pBottomBar; }
	vgui::Label *PlayerLabel() { return m_pPlayerLabel; }
	bool ScoreboardShown() const { return m_bShowsScoreboard; }

private:
	// The text of a label found by name among the children; skipped when
	// there is none.
	void SetLabelWideText(const char *name, const wchar *text);

	vgui::Panel *m_pTopBar;
	vgui::Panel *m_pBottomBar;
	vgui::Label *m_pPlayerLabel;
	IViewPort *m_pViewPort;
	bool m_bShowsScoreboard;
};

extern CSpectatorGUI *g_pSpectatorBar;

// An arrow button: its text is drawn in the scheme's symbol font "Marlett".
class CSpecButton : public vgui::Button
{
public:
	CSpecButton(vgui::Panel *parent, const char *name) : vgui::Button(parent, name, "") {}
	void ApplyScheme(vgui::IScheme *scheme) override;
};

class CSpectatorMenu : public vgui::Frame, public IViewPortPanel
{
public:
	explicit CSpectatorMenu(IViewPort *viewport);
	static const char *StaticClassName() { return "CSpectatorMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// "TextChanged" from one of the combo boxes (its "panel").
	virtual void HandleTextChanged(KeyValues *data);

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "specmenu"; }
	void ApplyPanelData(KeyValues *) override {}
	void ResetContents() override;
	void UpdateContents() override;
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool) override {}
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleCommand(const char *command) override;
	void HandleThink() override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;
	void DoLayout() override;

	// Item n gets the text and record when it exists, else a new item is
	// appended; the number after it.
	int AddOrUpdatePlayerItem(int n, const wchar *text, KeyValues *data);

	vgui::ComboBox *PlayerCombo() { return m_pPlayerList; }
	vgui::ComboBox *ViewCombo() { return m_pViewOptions; }
	vgui::ComboBox *SettingsCombo() { return m_pConfigSettings; }
	int DuckKey() const { return m_nDuckKey; }

private:
	// Activates the first player item named as the spectated target (case
	// ignored) and shows the name.
	void SelectTargetItem(const char *targetName);

	vgui::ComboBox *m_pPlayerList;
	vgui::ComboBox *m_pViewOptions;
	vgui::ComboBox *m_pConfigSettings;
	CSpecButton *m_pLeftButton;
	CSpecButton *m_pRightButton;
	IViewPort *m_pViewPort;
	int m_nDuckKey;
};

// Sends "name" or "name \"argument\"" to the server (not while a recording
// plays back); nothing with more arguments.
void ForwardSpectatorCommand();
