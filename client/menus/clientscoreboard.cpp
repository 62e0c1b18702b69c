/*
 * Builds the scoreboard's rows from the game resources and sizes the frame around them.
 * ResetContents empties the list and has CreateSections lay out its sections, then UpdateContents
 * refills the rows, measures them and sets the time of the next refresh, which WantsUpdates
 * compares with the current time. Sections must therefore exist before rows are added.
 * CreateSections and RefreshTeamHeaders do nothing in this class, so a derived board supplies
 * them, and it can build on AddColumnHeader, AddTeamSection and WalkPlayerRows.
 */
#include "client/menus/clientscoreboard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "client/world/igameresources.h"
#include "client/world/team.h"
#include "engine/edict.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ischeme.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/imagecollection.h"
#include "panels/messagemap.h"
#include "panels/sectionedlistpanel.h"
#include "tier1/keyvalues.h"

// Copies character by character, replacing or doubling as it goes: "#A&B%" becomes "*A&&B*". A '#'
// further along is kept. Null input gives an empty string, and a null or zero-sized output is left
// untouched.
void MakeSafeName(const char *name, char *out, int outBytes)
{
	if (!out || outBytes <= 0)
		return;
	int length = 0;
	for (int i = 0; name && name[i] && length < outBytes - 1; ++i)
	{
		char c = name[i];
		if ((i == 0 && c == '#') || c == '%')
			c = '*';
		out[length++] = c;
		// The second '&' is written only if it still leaves room for the terminator. With outBytes
		// 3, "A&B" ends as "A&"; with 4 it ends as "A&&".
		if (c == '&' && length < outBytes - 1)
			out[length++] = '&';
	}
	out[length] = 0;
}

CClientScoreBoardDialog::CClientScoreBoardDialog(IViewPort *viewport)
	: Frame(nullptr, "scores"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CClientScoreBoardDialog", "Frame", &CClientScoreBoardDialog::StaticClassName);
		vgui::DeclarePanelAnimClass("CClientScoreBoardDialog", "Frame", &CClientScoreBoardDialog::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetProportionalLayout(true);
	SetKeyboardInputAllowed(false);
	SetMouseInputAllowed(false);
	SetMovable(false);
	ShowCaptionBar(false);
	SetSchemeByName("ClientScheme");
	// The list is created before the layout is loaded, so that the layout's "PlayerList" entry can
	// find it and place it.
	m_pPlayerList = new vgui::SectionedListPanel(this, "PlayerList");
	m_pPlayerList->EnableVerticalScrollBar(false);
	LoadSettingsAndFocus("Resource/UI/ScoreBoard.res");
	// Taken straight after the layout load, this height is the lower limit UpdateContents uses
	// when it resizes the frame.
	m_iMinimumHeight = Height();
	// The list stays hidden until ApplyScheme has given it an image collection.
	m_pPlayerList->SetVisibleState(false);
	if (gameeventmanager)
	{
		gameeventmanager->AddListener(this, "hltv_status", false);
		gameeventmanager->AddListener(this, "server_spawn", false);
	}
}

CClientScoreBoardDialog::~CClientScoreBoardDialog()
{
	// The event manager holds a plain pointer to this dialog, so it must be removed before the
	// object is gone.
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
	// The list forgets the collection before it goes.
	m_pPlayerList->SetImageCollection(nullptr, false);
}

vgui::PanelMessageMap *CClientScoreBoardDialog::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CClientScoreBoardDialog");
	return s_pMap;
}

vgui::PanelAnimVarMap *CClientScoreBoardDialog::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CClientScoreBoardDialog");
	return s_pMap;
}

void CClientScoreBoardDialog::ApplyScheme(vgui::IScheme *scheme)
{
	Frame::ApplyScheme(scheme);
	// A new, empty collection each time; the dialog keeps it, the list only
	// points at it.
	auto images = std::make_unique<vgui::ImageCollection>(false);
	m_pPlayerList->SetImageCollection(images.get(), false);
	// Assigning destroys the previous collection. The list was pointed at the new one first, so it
	// does not hold a dangling pointer in between.
	m_pImages = std::move(images);
	m_pPlayerList->SetVisibleState(true);
	SetBackgroundColor(Color(0, 0, 0, 0));
}

int CClientScoreBoardDialog::ScaledWidth(int width)
{
	vgui::ISchemeManager *schemes = vgui::SchemeService();
	// Without a scheme service the width is used unscaled.
	return schemes ? schemes->GetProportionalScaledValue(SchemeHandle(), width) : width;
}

void CClientScoreBoardDialog::ResetContents()
{
	m_pPlayerList->ClearItems();
	m_pPlayerList->ClearSections();
	m_iSectionId = 0;
	// Zero makes WantsUpdates true as soon as the game clock is above 0, so a reset board is
	// refilled without waiting out the old interval.
	m_flNextRefreshTime = 0.0f;
	CreateSections();
}

bool CClientScoreBoardDialog::WantsUpdates()
{
	// The comparison is strict: with a refresh time of 10.0 the board is not due at 10.0 but is at
	// 10.1.
	return gpGlobals && m_flNextRefreshTime < gpGlobals->m_flCurTime;
}

void CClientScoreBoardDialog::UpdateContents()
{
	m_pPlayerList->ClearItems();
	RefreshTeamHeaders();
	RefreshPlayerRows();
	int wide, tall;
	// Measuring comes after the rows are in, because the height depends on them.
	m_pPlayerList->MeasureContent(wide, tall);
	// No scroll bar: the frame grows to the content instead.
	const int height = std::max(m_iMinimumHeight, tall);
	const int width = Width();
	Resize(width, height);
	m_pPlayerList->Resize(width, height);
	CentreOnScreen();
	m_flNextRefreshTime = (gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + 1.0f;
}

void CClientScoreBoardDialog::ShowOrHide(bool show)
{
	// A repeated request for the current state is ignored, so asking again while the board is up
	// does not rebuild it.
	if (IsVisibleState() == show)
		return;
	if (show)
	{
		// The board is filled before it is brought up, so it does not appear empty or with old
		// rows.
		ResetContents();
		UpdateContents();
		BringUp();
	}
	else
	{
		SetVisibleState(false);
		SetMouseInputAllowed(false);
		SetKeyboardInputAllowed(false);
	}
}

void CClientScoreBoardDialog::FireGameEvent(IGameEvent *event)
{
	if (!event)
		return;
	const char *name = event->GetName();
	if (strcmp(name, "server_spawn") == 0)
	{
		if (vgui::Panel *serverName = FindChildNamed("ServerName"))
		{
			// The message is dispatched directly rather than posted, so it stays owned here and is
			// destroyed once the call returns.
			KeyValues *message = new KeyValues("SetText", "text", event->GetString("hostname"));
			serverName->DispatchMessage(message, GetEnginePanel());
			message->Destroy();
			serverName->BringToFront();
		}
	}
	else if (strcmp(name, "hltv_status") != 0)
	{
		return;
	}
	// Both handled events arrive here. A hidden board skips the work, since ShowOrHide rebuilds it
	// on the next showing.
	if (IsVisibleState())
		UpdateContents();
}

bool CClientScoreBoardDialog::FillPlayerRecord(int playerIndex, KeyValues *record)
{
	IGameResources *resources = GetGameResources();
	if (!resources)
		return false;
	record->WriteString("name", resources->PlayerNameOf(playerIndex));
	record->WriteInt("frags", resources->PlayerScoreOf(playerIndex));
	record->WriteInt("deaths", resources->PlayerDeathsOf(playerIndex));
	record->WriteInt("ping", resources->PlayerPingOf(playerIndex));
	record->WriteInt("playerIndex", playerIndex);
	return true;
}

KeyValues *CClientScoreBoardDialog::MakePlayerRecord(int playerIndex)
{
	KeyValues *record = new KeyValues("data");
	if (!FillPlayerRecord(playerIndex, record))
	{
		record->Destroy();
		return nullptr;
	}
	// Twice the name's length: room for every '&' doubled.
	const char *name = record->ReadString("name", "");
	// For "&&&" this gives 7 bytes: six for the doubled characters and one for the terminator. The
	// separate buffer is also needed because name points at text read from the record that is
	// about to be overwritten.
	std::vector<char> safe(2 * strlen(name) + 1);
	MakeSafeName(name, safe.data(), static_cast<int>(safe.size()));
	record->WriteString("name", safe.data());
	return record;
}

void CClientScoreBoardDialog::RefreshPlayerRows()
{
	// Each team number is used directly as the section number, and no team's details are blanked.
	WalkPlayerRows([](int team) { return team; }, false);
}

void CClientScoreBoardDialog::WalkPlayerRows(int (*sectionOfTeam)(int team), bool hideOtherTeams)
{
	m_iSectionId = 0;
	int selected = -1;
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	// Player indices start at 1, as entity 0 is the world.
	for (int index = 1; index <= maxClients; ++index)
	{
		IGameResources *resources = GetGameResources();
		C_BasePlayer *local = C_BasePlayer::LocalPlayer();
		if (!resources || !resources->IsPlayerConnected(index) || !local)
			continue;
		KeyValues *record = MakePlayerRecord(index);
		if (!record)
			continue;
		const int team = resources->PlayerTeamOf(index);
		// A local spectator sees every team's details; a player on team 2 has the three fields
		// blanked for everyone not on team 2.
		const int localTeam = local->GetTeamNumberValue();
		// Another team's status, class and squad stay hidden from players.
		if (hideOtherTeams && localTeam != TEAM_SPECTATOR && team != localTeam)
		{
			record->WriteString("alive", "");
			record->WriteString("class", "");
			record->WriteString("star", "");
		}
		const int item = m_pPlayerList->InsertItem(sectionOfTeam(team), record);
		m_pPlayerList->SetItemColor(item, resources->TeamColourOf(team));
		// The caller keeps ownership of the record and destroys it after the insertion.
		record->Destroy();
		if (resources->IsLocalPlayerIndex(index))
			selected = item;
	}
	// The local player's row is highlighted.
	if (selected >= 0)
		m_pPlayerList->SelectItemByID(selected);
}

void CClientScoreBoardDialog::AddColumnHeader()
{
	// Section 0 carries only the column titles and is pinned in place. Its widths match those in
	// AddTeamSection, so titles and values line up.
	m_pPlayerList->InsertSection(0, "", nullptr);
	m_pPlayerList->SetSectionPinned(0, true);
	m_pPlayerList->AppendColumnLocalized(0, "name", "#PlayerName", 0, ScaledWidth(160));
	m_pPlayerList->AppendColumnLocalized(0, "frags", "#PlayerScore", 0, ScaledWidth(60));
	m_pPlayerList->AppendColumnLocalized(0, "deaths", "#PlayerDeath", 0, ScaledWidth(60));
	m_pPlayerList->AppendColumnLocalized(0, "ping", "#PlayerPing", 0, ScaledWidth(80));
}

// The value serves as section number as well as team number, so it has to agree with the section
// that WalkPlayerRows picks for the team. Other kinds add nothing.
void CClientScoreBoardDialog::AddTeamSection(int kind, int value)
{
	if (kind == 1)
	{
		// "#Player" with the team's name put in for its "%s1".
		wchar title[64];
		title[0] = 0;
		vgui::ILocalize *localize = vgui::LocalizeService();
		IGameResources *resources = GetGameResources();
		const char *teamName = resources ? resources->TeamNameOf(value) : "";
		if (localize)
		{
			char text[128];
			// If the token is not found, the bare pattern makes the title just the team's name.
			char pattern[64] = "%s1";
			if (const wchar *found = localize->Find("#Player"))
				localize->ConvertUnicodeToANSI(found, pattern, sizeof(pattern));
			std::string line = pattern;
			const size_t at = line.find("%s1");
			// Only the first "%s1" is replaced: "Players: %s1" with the team name "Blue" becomes
			// "Players: Blue".
			if (at != std::string::npos)
				line.replace(at, 3, teamName);
			snprintf(text, sizeof(text), "%s", line.c_str());
			localize->ConvertANSIToUnicode(text, title, sizeof(title));
		}
		m_pPlayerList->InsertSection(value, "", CompareScoreRows);
		m_pPlayerList->AppendColumn(value, "name", title, 0, ScaledWidth(160));
		m_pPlayerList->AppendColumn(value, "frags", u"", 0, ScaledWidth(60));
		m_pPlayerList->AppendColumn(value, "deaths", u"", 0, ScaledWidth(60));
		m_pPlayerList->AppendColumn(value, "ping", u"", 0, ScaledWidth(80));
	}
	else if (kind == 2)
	{
		m_pPlayerList->InsertSection(value, "", nullptr);
		m_pPlayerList->AppendColumnLocalized(value, "name", "#Spectators", 0, ScaledWidth(160));
		m_pPlayerList->AppendColumn(value, "frags", u"", 0, ScaledWidth(60));
	}
}

// A row with 10 frags and 3 deaths comes before one with 10 and 5. Falling back to the item ID
// means two different rows do not tie, which gives the sort a definite order.
bool CClientScoreBoardDialog::CompareScoreRows(vgui::SectionedListPanel *list, int itemA, int itemB)
{
	KeyValues *a = list->ItemData(itemA);
	KeyValues *b = list->ItemData(itemB);
	if (!a || !b)
		return false;
	const int fragsA = a->ReadInt("frags", 0);
	const int fragsB = b->ReadInt("frags", 0);
	if (fragsA != fragsB)
		return fragsA > fragsB;
	const int deathsA = a->ReadInt("deaths", 0);
	const int deathsB = b->ReadInt("deaths", 0);
	if (deathsA != deathsB)
		return deathsA < deathsB;
	return itemA < itemB;
}
