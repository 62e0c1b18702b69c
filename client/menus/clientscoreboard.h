// CClientScoreBoardDialog: the viewport panel "scores", a frame holding one
// vgui::SectionedListPanel ("PlayerList") with a row per connected player
// (name, score, deaths, ping), each in the section of its team number and
// coloured in its team's colour; the local player's row is selected. While
// shown it rebuilds its rows once a second and at once after "hltv_status"
// or "server_spawn" ("server_spawn" also writes the event's "hostname" into
// the child "ServerName"). The list never scrolls: the frame grows to the
// list's content, never below the height its layout file gave it.
//
// The virtual steps (FillPlayerRecord, CreateSections, RefreshTeamHeaders,
// RefreshPlayerRows, AddColumnHeader, AddTeamSection) are the game's
// scoreboard's to replace (client/menus/zyrclientscoreboard.h).
//
// MakeSafeName: a player name as the list may show it: a '#' as its first
// character and every '%' become '*' (no localisation token, no format);
// every '&' is doubled (no hotkey marker) while room remains. The output
// holds at most outBytes - 1 characters and is always terminated.
#pragma once

#include <memory>

#include "client/menus/iviewport.h"
#include "engine/igameevents.h"
#include "panels/frame.h"

namespace vgui
{
class ImageCollection;
class SectionedListPanel;
} // namespace vgui

void MakeSafeName(const char *name, char *out, int outBytes);

class CClientScoreBoardDialog : public vgui::Frame, public IViewPortPanel, public IGameEventListener2
{
public:
	explicit CClientScoreBoardDialog(IViewPort *viewport);
	~CClientScoreBoardDialog() override;
	static const char *StaticClassName() { return "CClientScoreBoardDialog"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	// IViewPortPanel.
	const char *ViewportPanelName() override { return "scores"; }
	void ApplyPanelData(KeyValues *data) override {}
	void ResetContents() override;
	void UpdateContents() override;
	// While the next refresh time has passed.
	bool WantsUpdates() override;
	bool TakesInput() override { return true; }
	void ShowOrHide(bool show) override;
	vgui::EnginePanel PanelHandle() override { return GetEnginePanel(); }
	bool IsShown() override { return IsVisibleState(); }
	void AttachToParentHandle(vgui::EnginePanel parent) override { vgui::Panel::AttachToParentHandle(parent); }

	// "hltv_status", "server_spawn".
	void FireGameEvent(IGameEvent *event) override;
	void ApplyScheme(vgui::IScheme *scheme) override;

	// False without game resources.
	virtual bool FillPlayerRecord(int playerIndex, KeyValues *record);
	virtual void CreateSections() {}
	virtual void RefreshTeamHeaders() {}
	virtual void RefreshPlayerRows();
	virtual void AddColumnHeader();
	// Kind 1: a team's sorted section (value: the team number); kind 2: the
	// spectators.
	virtual void AddTeamSection(int kind, int value);

	vgui::SectionedListPanel *PlayerList() { return m_pPlayerList; }
	int MinimumHeight() const { return m_iMinimumHeight; }
	float NextRefreshTime() const { return m_flNextRefreshTime; }

	// The team sections' order: more frags first, then fewer deaths, then
	// the lower item ID.
	static bool CompareScoreRows(vgui::SectionedListPanel *list, int itemA, int itemB);

protected:
	// A proportional width scaled for the screen.
	int ScaledWidth(int width);
	// The record of one player with its name made safe; null when it cannot
	// be filled.
	KeyValues *MakePlayerRecord(int playerIndex);
	// One row per connected player from 1 to the client count (none without
	// game resources or a local player), in the section sectionOfTeam gives
	// its team, coloured as its team; with hideOtherTeams a player of
	// another team than a playing local player's loses "alive", "class" and
	// "star". The local player's row ends selected.
	void WalkPlayerRows(int (*sectionOfTeam)(int team), bool hideOtherTeams);

	vgui::SectionedListPanel *m_pPlayerList;
	int m_iSectionId = 0;
	int m_iMinimumHeight = 0;
	IViewPort *m_pViewPort;
	float m_flNextRefreshTime = 0.0f;

private:
	std::unique_ptr<vgui::ImageCollection> m_pImages;
};
