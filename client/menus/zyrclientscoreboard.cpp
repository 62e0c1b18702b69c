/*
 * Extends the base scoreboard with rank, class, star and status columns and groups its rows by
 * team. CreateSections builds section 0 for the column titles, 1 and 2 for the playing teams and 3
 * for the spectators. SectionOfTeam uses the same numbers to place rows and RefreshTeamHeaders to
 * write titles, so all three have to change together. FillPlayerRecord stores its values under the
 * keys listed in kGameColumns, which ties each value to its column.
 */
#include "client/menus/zyrclientscoreboard.h"

#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/world/igameresources.h"
#include "client/world/team.h"
#include "engine/edict.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animvars.h"
#include "panels/messagemap.h"
#include "panels/sectionedlistpanel.h"
#include "tier1/keyvalues.h"

namespace
{
constexpr int kNameCount = 6;
// The networked number is the index into these tables, so the order of entries must not change:
// rank 2 reads "Corporal", class 2 "Assault" and star 2 "Bravo".
const char *const kRankNames[kNameCount] = {"Rankless Dog", "Private", "Corporal", "Sergeant", "Lieutenant", "Major"};
const char *const kClassNames[kNameCount] = {"Unassigned", "Recon", "Assault", "Support", "Operator", "VIP"};
const char *const kStarNames[kNameCount] = {"None", "Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// A networked value names an entry only inside the table.
const char *NameOf(const char *const (&names)[kNameCount], int value)
{
	// Both ends are tested: 5 gives the last entry, while -1 and 6 give an empty string.
	return value >= 0 && value < kNameCount ? names[value] : "";
}

// The section of a team's rows: the playing teams their own, the unassigned
// and the spectators the spectators' section,
// any other number a section of that number (none is made for it).
int SectionOfTeam(int team)
{
	if (team == TEAM_VODADI)
		return 1;
	if (team == TEAM_DIZ)
		return 2;
	if (team == TEAM_UNASSIGNED || team == TEAM_SPECTATOR)
		return 3;
	return team;
}

struct GameColumn
{
	const char *key;
	const char *title;
	int width;
};
// The header and both team sections take their columns from this one list, which keeps them
// aligned. The widths add up to 515 before scaling.
const GameColumn kGameColumns[] = {
	{"name", "", 180},
	{"rank", "Rank", 75},
	{"class", "Class", 50},
	{"star", "Star", 50},
	{"frags", "XP", 40},
	{"deaths", "Deaths", 40},
	{"ping", "Ping", 40},
	{"alive", "Status", 40},
};
} // namespace

CZYRClientScoreBoardDialog::CZYRClientScoreBoardDialog(IViewPort *viewport) : CClientScoreBoardDialog(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap(
			"CZYRClientScoreBoardDialog", "CClientScoreBoardDialog", &CZYRClientScoreBoardDialog::StaticClassName);
		vgui::DeclarePanelAnimClass(
			"CZYRClientScoreBoardDialog", "CClientScoreBoardDialog", &CZYRClientScoreBoardDialog::StaticClassName);
		return true;
	}();
	(void)s_Declared;
}

vgui::PanelMessageMap *CZYRClientScoreBoardDialog::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZYRClientScoreBoardDialog");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZYRClientScoreBoardDialog::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZYRClientScoreBoardDialog");
	return s_pMap;
}

const char *CZYRClientScoreBoardDialog::RankName(int rank)
{
	return NameOf(kRankNames, rank);
}

const char *CZYRClientScoreBoardDialog::ClassName(int classType)
{
	return NameOf(kClassNames, classType);
}

const char *CZYRClientScoreBoardDialog::StarName(int star)
{
	return NameOf(kStarNames, star);
}

bool CZYRClientScoreBoardDialog::FillPlayerRecord(int playerIndex, KeyValues *record)
{
	// The base class goes first; when it reports false, nothing is added to the record and the
	// caller gets false as well.
	if (!CClientScoreBoardDialog::FillPlayerRecord(playerIndex, record))
		return false;
	IGameResources *resources = GetGameResources();
	record->WriteString("rank", RankName(resources->PlayerRankOf(playerIndex)));
	record->WriteString("alive", resources->IsPlayerAlive(playerIndex) ? "Alive" : "Dead");
	record->WriteString("class", ClassName(resources->PlayerClassOf(playerIndex)));
	record->WriteString("star", StarName(resources->PlayerStarOf(playerIndex)));
	return true;
}

void CZYRClientScoreBoardDialog::CreateSections()
{
	AddColumnHeader();
	// The first argument is the kind, 1 for a playing team and 2 for the spectators. The second is
	// the section number for kind 1 and is not read for kind 2.
	AddTeamSection(1, 1);
	AddTeamSection(1, 2);
	AddTeamSection(2, 3);
}

void CZYRClientScoreBoardDialog::AddColumnHeader()
{
	m_pPlayerList->InsertSection(0, "", nullptr);
	m_pPlayerList->SetSectionPinned(0, true);
	for (const GameColumn &column : kGameColumns)
		m_pPlayerList->AppendColumnLocalized(0, column.key, column.title, 0, ScaledWidth(column.width));
}

void CZYRClientScoreBoardDialog::AddTeamSection(int kind, int value)
{
	if (kind == 1)
	{
		const int section = value == 1 || value == 2 ? value : 0;
		m_pPlayerList->InsertSection(section, "", CompareScoreRows);
		// The titles stay empty here because section 0 carries them; RefreshTeamHeader later puts
		// the team's line into the "name" column.
		for (const GameColumn &column : kGameColumns)
			m_pPlayerList->AppendColumn(section, column.key, u"", 0, ScaledWidth(column.width));
		if (IGameResources *resources = GetGameResources())
		{
			const int team = value == 1 ? TEAM_VODADI : TEAM_DIZ;
			// The colour goes to the section inserted last. With the header already in place,
			// inserting team section 1 makes the count 2 and the index 1, so the header has to be
			// added first.
			m_pPlayerList->SetSectionColor(m_pPlayerList->SectionCount() - 1, resources->TeamColourOf(team));
		}
	}
	else if (kind == 2)
	{
		// Spectators get a name column only and no compare function, so CompareScoreRows does not
		// order them.
		m_pPlayerList->InsertSection(3, "", nullptr);
		m_pPlayerList->AppendColumnLocalized(3, "name", "#Spectators", 0, ScaledWidth(180));
	}
}

bool CZYRClientScoreBoardDialog::RefreshTeamHeader(int team, int section, const char *format)
{
	C_Team *teamObject = FindTeamByNumber(team);
	// Without a team object the header keeps its earlier text.
	if (!teamObject)
		return false;
	char line[1024];
	// The format must hold exactly two %d, the score first and the player count second.
	snprintf(line, sizeof(line), format, teamObject->GetTeamScore(), teamObject->GetPlayerCount());
	// The header keeps 64 characters at most.
	wchar title[64];
	int i = 0;
	// Stopping at 63 leaves room for the terminator. The cast through unsigned char keeps a byte
	// above 127 from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
	for (; line[i] && i < 63; ++i)
		title[i] = static_cast<wchar>(static_cast<unsigned char>(line[i]));
	title[i] = 0;
	m_pPlayerList->SetColumnHeaderText(section, "name", title);
	return true;
}

void CZYRClientScoreBoardDialog::RefreshTeamHeaders()
{
	RefreshTeamHeader(TEAM_VODADI, 1, "VODADI          Score: %d     Players: %d");
	RefreshTeamHeader(TEAM_DIZ, 2, "DIZ              Score: %d     Players: %d");
}

void CZYRClientScoreBoardDialog::RefreshPlayerRows()
{
	// SectionOfTeam is handed over as the rule that turns a row's team into its section.
	WalkPlayerRows(SectionOfTeam, true);
}
