// CTeamMenu: the framework's general team menu, the viewport panel "team"
// (the base viewport makes it; the game's viewport has its own). It shows
// the current map's description beside the team buttons of its layout
// ("Resource/UI/TeamMenu.res"): a page "resource/maphtml/<map>_<language>
// .html", else "resource/maphtml/<map>_english.html", in the HTML view
// "MapInfoHTML"; without one the text of "maps/<map>.txt" (else
// "maps/default.txt"; UTF-16 with a byte-order mark or 8-bit) in the rich
// text "MapInfo". The key bound to "jump" sends "jointeam 0", the one bound
// to "showscores" shows the scoreboard.
#pragma once

#include "client/menus/iviewport.h"
#include "panels/frame.h"

namespace vgui
{
class RichText;
class HTML;
} // namespace vgui

class CTeamMenu : public vgui::Frame, public IViewPortPanel
{
public:
	explicit CTeamMenu(IViewPort *viewport);
	static const char *StaticClassName() { return "CTeamMenu"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// Sets the text of the child label of that name; nothing without one.
	virtual void SetLabelText(const char *childName, const char *text);
	virtual void ShowMapInfo(const char *mapName);

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "team"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override {}
	// The current map's base name into "mapname" and its description.
	void UpdateContents() override;
	bool WantsUpdates() override { return false; }
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	void ApplyScheme(vgui::IScheme *scheme) override;
	void HandleKeyCodePressed(vgui::KeyCode code) override;

	vgui::RichText *MapInfo() { return m_pMapInfo; }
	vgui::HTML *MapInfoHTML() { return m_pMapInfoHTML; }
	const char *MapName() const { return m_szMapName; }
	int JumpKey() const { return m_iJumpKey; }
	int ScoreKey() const { return m_iScoreBoardKey; }

protected:
	IViewPort *m_pViewPort;
	vgui::RichText *m_pMapInfo = nullptr;
	vgui::HTML *m_pMapInfoHTML = nullptr;
	int m_iJumpKey = -1;
	int m_iScoreBoardKey = -1;
	char m_szMapName[32] = "";
};
