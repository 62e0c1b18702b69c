// CZYRClientScoreBoardDialog: the game's scoreboard ("scores"). Over the
// general one it adds rank, class, squad star and alive status columns, a
// pinned header section of column titles, the sections of team 2 (1),
// team 3 (2) and the spectators (3), and each team's score and player count
// in its section's header. A player of the other team than the local
// player's shows no status, class or star unless the local player watches
// as a spectator (team 1).
//
// Rank, class and star values come from the server as 0..5; any other value
// shows an empty text.
#pragma once

#include "client/menus/clientscoreboard.h"

class CZYRClientScoreBoardDialog : public CClientScoreBoardDialog
{
public:
	explicit CZYRClientScoreBoardDialog(IViewPort *viewport);
	static const char *StaticClassName() { return "CZYRClientScoreBoardDialog"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;

	bool FillPlayerRecord(int playerIndex, KeyValues *record) override;
	void CreateSections() override;
	void RefreshTeamHeaders() override;
	void RefreshPlayerRows() override;
	void AddColumnHeader() override;
	void AddTeamSection(int kind, int value) override;

	// The names of the networked values 0..5; "" for any other value.
	static const char *RankName(int rank);
	static const char *ClassName(int classType);
	static const char *StarName(int star);

private:
	// Section 1 or 2's title from team 2 or 3; false without the team.
	bool RefreshTeamHeader(int team, int section, const char *format);
};
