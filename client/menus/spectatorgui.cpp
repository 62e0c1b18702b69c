/*
 * Shows an observing player whom he watches and lets him change it. Neither panel stores the
 * target: both ask GetSpectatorMode or GetSpectatorTarget when they refresh, and the menu changes
 * the target by issuing a console command, which comes back in through the CC_ handlers. Those
 * either steer the broadcast camera or pass the typed command on to the server. Names and numbers
 * go through ToWide and LocalizeWithArguments before display, and through CopyQuotable before they
 * are put on a command line.
 */
#include "client/menus/spectatorgui.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "client/core/clientutil.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "client/game/zyrgamerules.h"
#include "client/menus/commandmenu.h"
#include "client/menus/panelsystem.h"
#include "client/world/igameresources.h"
#include "engine/iengineclient.h"
#include "engine/igameuifuncs.h"
#include "engine/vgui/ilocalize.h"
#include "engine/vgui/ipanelservice.h"
#include "engine/vgui/ischeme.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animvars.h"
#include "panels/combobox.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/menu.h"
#include "panels/messagemap.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

CSpectatorGUI *g_pSpectatorBar = nullptr;

namespace
{
ConVar spec_scoreboard("spec_scoreboard", "0", FCVAR_ARCHIVE | FCVAR_CLIENTDLL);
// FCVAR_USERINFO has the value sent to the server with the client's other user settings, and
// FCVAR_ARCHIVE keeps it between sessions.
ConVar cl_spec_mode("cl_spec_mode", "1", FCVAR_ARCHIVE | FCVAR_USERINFO, "spectator mode");

// Counts characters, whereas ToWide takes a size in bytes; callers therefore pass sizeof of the
// array to ToWide and this constant to LocalizeWithArguments.
constexpr int kWideChars = 128;
constexpr int kCommandBytes = 128;
// A command line: its name and quotes around one argument of kCommandBytes.
constexpr int kCommandLineBytes = kCommandBytes + 64;

// The token's text with "%s1" and "%s2" replaced by the arguments; the
// token's name itself when the localiser does not know it.
void LocalizeWithArguments(wchar *out, int length, const char *token, const wchar *first, const wchar *second)
{
	vgui::ILocalize *localize = vgui::LocalizeService();
	const wchar *format = localize ? localize->Find(token) : nullptr;
	wchar fallback[kWideChars];
	// The token is widened byte by byte. The cast to unsigned char keeps bytes above 127 from
	// turning into large sign-extended values.
	if (!format)
	{
		int n = 0;
		for (const char *c = token; *c && n < kWideChars - 1; ++c)
			fallback[n++] = static_cast<unsigned char>(*c);
		fallback[n] = 0;
		format = fallback;
	}
	// A null argument becomes an empty string, so its placeholder simply vanishes from the result.
	const wchar *const arguments[2] = {first ? first : u"", second ? second : u""};
	int n = 0;
	// With the format "%s1 (%s2)" and the arguments "Ann" and "87" the result is "Ann (87)".
	// Inserted text is not scanned again, so a name that itself contains "%s2" appears literally.
	// Both loops stop at length - 1, which cuts long text short but leaves room for the
	// terminator.
	for (const wchar *c = format; *c && n < length - 1;)
	{
		if (c[0] == '%' && c[1] == 's' && (c[2] == '1' || c[2] == '2'))
		{
			for (const wchar *a = arguments[c[2] - '1']; *a && n < length - 1; ++a)
				out[n++] = *a;
			c += 3;
			continue;
		}
		out[n++] = *c++;
	}
	out[n] = 0;
}

// The size is that of the output in bytes, not characters, because ConvertANSIToUnicode is handed
// the same number.
void ToWide(const char *text, wchar *out, int bytes)
{
	if (vgui::ILocalize *localize = vgui::LocalizeService())
	{
		localize->ConvertANSIToUnicode(text, out, bytes);
		return;
	}
	// Without the localiser the bytes have to be turned into a character count: 256 bytes of
	// two-byte characters give 128, which is 127 characters and the terminator.
	const int length = bytes / static_cast<int>(sizeof(wchar));
	int n = 0;
	for (; text[n] && n < length - 1; ++n)
		out[n] = static_cast<unsigned char>(text[n]);
	out[n] = 0;
}

// The text with every '"' and line break dropped: put between quotes on a
// command line it stays one argument.
void CopyQuotable(const char *text, char *out, int size)
{
	// Only kept characters count towards the limit. The terminator is written unconditionally, so
	// size must be at least 1.
	int n = 0;
	for (const char *c = text; *c && n < size - 1; ++c)
	{
		if (*c != '"' && *c != '\n' && *c != '\r')
			out[n++] = *c;
	}
	out[n] = 0;
}

bool RelayPlayback()
{
	// Both conditions are needed. On a relay connection that is not a playback this is false, and
	// spec_next, spec_prev and spec_player go to the server.
	return engine && engine->IsHLTV() && engine->IsPlayingDemo();
}

bool LocalPlayerObserves()
{
	// Mode 0 stands for a player who is not observing, and the commands then do nothing.
	return GetSpectatorMode() != 0;
}

// The name of the spectated player ("" without one).
const char *TargetPlayerName(IGameResources *resources)
{
	const int target = GetSpectatorTarget();
	return resources && IsClientIndex(target) ? resources->PlayerNameOf(target) : "";
}

void CC_SpecNext()
{
	if (!LocalPlayerObserves())
		return;
	if (RelayPlayback())
	{
		if (C_HLTVCamera *camera = GetBroadcastCamera())
			camera->CycleTarget(false);
		// Playback ends here even without a camera, so nothing is forwarded to a server.
		return;
	}
	ForwardSpectatorCommand();
}

void CC_SpecPrev()
{
	if (!LocalPlayerObserves())
		return;
	if (RelayPlayback())
	{
		// The same call as in spec_next, with the flag turned round to step the other way.
		if (C_HLTVCamera *camera = GetBroadcastCamera())
			camera->CycleTarget(true);
		return;
	}
	ForwardSpectatorCommand();
}

void CC_SpecMode()
{
	if (!LocalPlayerObserves())
		return;
	// Tests for a relay alone, not for playback as the other commands do, so a live relay
	// connection also switches the local camera instead of asking the server.
	if (!engine->IsHLTV())
	{
		ForwardSpectatorCommand();
		return;
	}
	C_HLTVCamera *camera = GetBroadcastCamera();
	if (!camera)
		return;
	int mode;
	if (engine->Cmd_Argc() == 2)
		mode = V_ParseInt(engine->Cmd_Argv(1));
	else if (!engine->IsPlayingDemo())
	{
		// On a live relay the bare command only toggles between two views; the longer cycle below
		// is for playback.
		camera->ToggleFirstPersonChase();
		return;
	}
	else
	{
		// Steps to the next mode and wraps: 3 gives 4, 4 gives 5, and 5 gives 6, which is over the
		// limit and becomes 3.
		mode = camera->GetEffectiveMode() + 1;
		if (mode > 5)
			mode = 3;
	}
	camera->ChangeMode(mode);
}

void CC_SpecPlayer()
{
	// Exactly one argument is accepted, so a name with spaces has to be typed in quotes.
	if (!LocalPlayerObserves() || engine->Cmd_Argc() != 2)
		return;
	if (RelayPlayback())
	{
		if (C_HLTVCamera *camera = GetBroadcastCamera())
			camera->TargetPlayerNamed(engine->Cmd_Argv(1));
		return;
	}
	ForwardSpectatorCommand();
}

ConCommand spec_next("spec_next", CC_SpecNext, "Spectate next player", 0);
ConCommand spec_prev("spec_prev", CC_SpecPrev, "Spectate previous player", 0);
ConCommand spec_mode("spec_mode", CC_SpecMode, "Set spectator mode", 0);
ConCommand spec_player("spec_player", CC_SpecPlayer, "Spectate player by name", 0);
} // namespace

void ForwardSpectatorCommand()
{
	// During playback there is no live server to receive the command.
	if (!engine || engine->IsPlayingDemo())
		return;
	const int argc = engine->Cmd_Argc();
	if (argc == 1)
	{
		engine->ServerCmd(engine->Cmd_Argv(0), true);
		return;
	}
	if (argc != 2)
		return;
	char argument[kCommandBytes];
	// The engine's argument splitting has already removed the typed quotes, so they are put back
	// around the cleaned text. Typing spec_player "Big Ann" yields the argument Big Ann and sends
	// spec_player "Big Ann" again.
	CopyQuotable(engine->Cmd_Argv(1), argument, sizeof(argument));
	char command[kCommandLineBytes];
	snprintf(command, sizeof(command), "%s \"%s\"", engine->Cmd_Argv(0), argument);
	engine->ServerCmd(command, true);
}

// ---------------------------------------------------------------------------
// The spectator bar.

CSpectatorGUI::CSpectatorGUI(IViewPort *viewport) : vgui::Frame(nullptr, "specgui"), m_pViewPort(viewport)
{
	// The initialiser runs once, when the first bar is built. It links this class's message and
	// animation maps to those of Frame, so inherited entries are found too.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CSpectatorGUI", "Frame", &CSpectatorGUI::StaticClassName);
		vgui::DeclarePanelAnimClass("CSpectatorGUI", "Frame", &CSpectatorGUI::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	g_pSpectatorBar = this;
	m_bShowsScoreboard = false;

	SetVisibleState(false);
	SetTitle("SpectatorGUI", false);
	SetProportionalLayout(true);
	SetSchemeByName("ClientScheme");
	SetSizable(false);
	SetMovable(false);
	SetMouseInputAllowed(false);
	SetKeyboardInputAllowed(false);
	ShowCaptionBar(false);

	// These children are made before the settings file is loaded, so that the file can place them
	// by name.
	m_pTopBar = new vgui::Panel(this, "topbar");
	m_pBottomBar = new vgui::Panel(this, "bottombarblank");
	m_pPlayerLabel = new vgui::Label(this, "playerlabel", "");
	m_pPlayerLabel->SetVisibleState(false);
	// The labels "extrainfo", "CTScoreValue", "TERScoreValue" and "timerlabel" are not made in
	// this constructor. SetLabelWideText looks them up by name, so renaming one in the layout
	// stops its text from updating.
	LoadSettingsAndFocus("Resource/UI/Spectator.res");

	// Set after the load so the file's values do not win: the frame itself paints nothing and only
	// the strips show.
	SetPaintBorderFlag(false);
	SetPaintBackgroundFlag(false);
	m_pTopBar->SetVisibleState(true);
	m_pBottomBar->SetVisibleState(true);
	RequestLayout(false, false);
}

CSpectatorGUI::~CSpectatorGUI()
{
	// The pointer is cleared only if it still names this bar; a newer bar may have taken it over
	// in its constructor.
	if (g_pSpectatorBar == this)
		g_pSpectatorBar = nullptr;
}

vgui::PanelMessageMap *CSpectatorGUI::ClassMessageMap()
{
	// The lookup by name happens once, and all instances share the map.
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CSpectatorGUI");
	return s_pMap;
}

vgui::PanelAnimVarMap *CSpectatorGUI::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CSpectatorGUI");
	return s_pMap;
}

int CSpectatorGUI::TopBarHeight()
{
	return m_pTopBar->Height();
}

int CSpectatorGUI::BottomBarHeight()
{
	return m_pBottomBar->Height();
}

bool CSpectatorGUI::ShowsPlayerLabel(int observerMode)
{
	return observerMode == 3 || observerMode == 4;
}

void CSpectatorGUI::ApplyScheme(vgui::IScheme *scheme)
{
	// The base class goes first because it applies the scheme's own colours and border, which the
	// lines below replace. The frame becomes fully transparent and the strips black at an alpha of
	// 196 out of 255.
	vgui::Frame::ApplyScheme(scheme);
	SetBackgroundColor(Color(0, 0, 0, 0));
	m_pTopBar->SetBackgroundColor(Color(0, 0, 0, 196));
	m_pBottomBar->SetBackgroundColor(Color(0, 0, 0, 196));
	SetPaintBorderFlag(false);
	SetBorderObject(nullptr);
}

void CSpectatorGUI::DoLayout()
{
	vgui::Frame::DoLayout();
	int w = 0, h = 0;
	GetHudSize(w, h);
	PlaceAndResize(0, 0, w, h);
	int x = 0, y = 0;
	m_pBottomBar->GetPlace(x, y);
	// The strip keeps its top edge and is stretched to the foot of the screen: with a height of
	// 480 and a top edge at 420 it becomes 60 high.
	m_pBottomBar->Resize(w, h - y);
}

void CSpectatorGUI::ShowOrHide(bool show)
{
	// Must be tested before the visibility changes. A bar that is just opening has not opened the
	// scoreboard yet, so one the player opened himself is not closed along with the bar. This is
	// also where a flag left set by the last hiding is cleared.
	if (show && !IsVisibleState())
		m_bShowsScoreboard = false;
	SetVisibleState(show);
	if (!show && m_bShowsScoreboard && m_pViewPort)
		m_pViewPort->ShowPanelByName("scores", false);
}

void CSpectatorGUI::HandleThink()
{
	vgui::Frame::HandleThink();
	if (!IsVisibleState() || !m_pViewPort)
		return;
	const bool wanted = spec_scoreboard.GetInt() != 0;
	// Acts only when the setting and the flag differ, so the viewport is not called on every
	// think.
	if (wanted == m_bShowsScoreboard)
		return;
	// The flag stays as it was, so the opening is tried again on each think until no other panel
	// is active. Closing does not wait for this.
	if (wanted && m_pViewPort->ActivePanel())
		return;
	m_bShowsScoreboard = wanted;
	m_pViewPort->ShowPanelByName("scores", wanted);
}

void CSpectatorGUI::SetLabelWideText(const char *name, const wchar *text)
{
	// The cast also passes over a child that has the right name but is no label.
	if (vgui::Label *label = dynamic_cast<vgui::Label *>(FindChildNamed(name)))
		label->AssignWideText(text);
}

void CSpectatorGUI::UpdateContents()
{
	int w = 0, h = 0;
	GetHudSize(w, h);
	int bx = 0, by = 0, bw = 0, bh = 0;
	// Only the height is used further on; position and width are worked out again below.
	m_pTopBar->GetPlacement(bx, by, bw, bh);
	const int mode = GetSpectatorMode();
	const int target = GetSpectatorTarget();

	// Leave a map overview in the top left corner uncovered.
	IViewPortPanel *overview = m_pViewPort ? m_pViewPort->FindPanelByName("overview") : nullptr;
	bool beside = false;
	if (overview && overview->IsShown() && vgui::PanelService())
	{
		int ox = 0, oy = 0, ow = 0, oh = 0;
		vgui::PanelService()->GetPos(overview->PanelHandle(), ox, oy);
		vgui::PanelService()->GetSize(overview->PanelHandle(), ow, oh);
		// An overview that starts below the strip does not overlap it. Otherwise the strip takes
		// the space to its right: on a screen 640 wide, an overview at 10 with a width of 200
		// leaves a strip of 430 starting at 210.
		if (oy < bh)
		{
			m_pTopBar->Resize(w - ow - ox, bh);
			m_pTopBar->MoveTo(ox + ow, 0);
			beside = true;
		}
	}
	// Gives the strip its full width back once the overview is closed or no longer in the way.
	if (!beside)
	{
		m_pTopBar->Resize(w, bh);
		m_pTopBar->MoveTo(0, 0);
	}

	// Visibility depends on the mode alone, while the text below depends on the target, so the
	// label is kept current even while hidden.
	m_pPlayerLabel->SetVisibleState(ShowsPlayerLabel(mode));
	IGameResources *resources = GetGameResources();
	if (IsClientIndex(target) && resources)
	{
		m_pPlayerLabel->SetForegroundColor(resources->TeamColourOf(resources->PlayerTeamOf(target)));
		wchar name[kWideChars];
		ToWide(CopyNameForDisplayStatic(resources->PlayerNameOf(target)), name, sizeof(name));
		wchar text[kWideChars];
		const int health = resources->PlayerHealthOf(target);
		// Health is shown only for a living player with a positive value; otherwise the shorter
		// text with the name alone is used.
		if (health > 0 && resources->IsPlayerAlive(target))
		{
			char number[16];
			snprintf(number, sizeof(number), "%i", health);
			wchar wideHealth[16];
			ToWide(number, wideHealth, sizeof(wideHealth));
			LocalizeWithArguments(text, kWideChars, "#Spec_PlayerItem_Team", name, wideHealth);
		}
		else
			LocalizeWithArguments(text, kWideChars, "#Spec_PlayerItem", name, nullptr);
		m_pPlayerLabel->AssignWideText(text);
	}
	else
		m_pPlayerLabel->AssignText("");

	char map[256] = "";
	// Strips the folder and the extension, so "maps/arena.bsp" becomes "arena". Without an engine
	// the name is empty.
	V_FileBaseName(engine ? engine->GetLevelName() : "", map, sizeof(map));
	wchar wideMap[kWideChars];
	ToWide(map, wideMap, sizeof(wideMap));
	wchar mapText[kWideChars];
	LocalizeWithArguments(mapText, kWideChars, "#Spec_Map", wideMap, nullptr);
	SetLabelWideText("extrainfo", mapText);

	UpdateScoresAndTimer();
}

void CSpectatorGUI::UpdateScoresAndTimer()
{
	char text[32];
	wchar wide[32];
	// Without the resources the scores keep their last text, while the clock below is still
	// updated.
	if (IGameResources *resources = GetGameResources())
	{
		snprintf(text, sizeof(text), "%d", resources->TeamScoreOf(TEAM_VODADI));
		ToWide(text, wide, sizeof(wide));
		SetLabelWideText("CTScoreValue", wide);
		snprintf(text, sizeof(text), "%d", resources->TeamScoreOf(TEAM_DIZ));
		ToWide(text, wide, sizeof(wide));
		SetLabelWideText("TERScoreValue", wide);
	}
	const C_ZYRGameRules *rules = ZYRGameRules();
	// No rules count as no time left. The range test that follows comes before the conversion to
	// int because converting a float that int cannot hold is undefined; 2.0e9 lies just under the
	// largest 32-bit value.
	const float left = rules ? rules->m_fRoundTimeLeft : 0.0f;
	// Whole seconds; a time the rules cannot hold shows as 0.
	const int seconds = std::isfinite(left) && left > 0.0f && left < 2.0e9f ? static_cast<int>(left) : 0;
	// A remaining time of 125.9 is cut to 125 seconds, giving 2 minutes and 5 seconds, shown as
	// "2:05".
	snprintf(text, sizeof(text), "%d:%02d\n", seconds / 60, seconds % 60);
	ToWide(text, wide, sizeof(wide));
	SetLabelWideText("timerlabel", wide);
}

// ---------------------------------------------------------------------------
// The spectator menu.

void CSpecButton::ApplyScheme(vgui::IScheme *scheme)
{
	// The base class sets the button's normal font, so the symbol font has to be put in
	// afterwards.
	vgui::Button::ApplyScheme(scheme);
	if (scheme)
		SetLabelFont(scheme->GetFont("Marlett", IsProportionalLayout()));
}

// A duck key of -1 means it has not been looked up yet; UpdateContents does that.
CSpectatorMenu::CSpectatorMenu(IViewPort *viewport)
	: vgui::Frame(nullptr, "specmenu"), m_pViewPort(viewport), m_nDuckKey(-1)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CSpectatorMenu", "Frame", &CSpectatorMenu::StaticClassName);
		vgui::PanelMessageMap *map = vgui::FindOrAddPanelMessageMap("CSpectatorMenu");
		// Routes the combo boxes' "TextChanged" message to HandleTextChanged with the whole
		// message record, from which the handler reads the sender.
		vgui::AddPanelMessageEntry(
			map, "TextChanged", &CSpectatorMenu::HandleTextChanged, 1, vgui::DATATYPE_KEYVALUES, nullptr);
		vgui::DeclarePanelAnimClass("CSpectatorMenu", "Frame", &CSpectatorMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;

	SetVisibleState(false);
	SetMouseInputAllowed(true);
	SetKeyboardInputAllowed(true);
	ShowCaptionBar(false);
	SetSizable(false);
	SetMovable(false);
	SetProportionalLayout(true);
	SetSchemeByName("ClientScheme");

	m_pPlayerList = new vgui::ComboBox(this, "playercombo", 10, false);
	m_pViewOptions = new vgui::ComboBox(this, "viewcombo", 10, false);
	m_pConfigSettings = new vgui::ComboBox(this, "settingscombo", 10, false);
	m_pLeftButton = new CSpecButton(this, "specprev");
	// In Marlett the character "3" is drawn as an arrow to the left and "4" as one to the right;
	// in an ordinary font the buttons would show the digits.
	m_pLeftButton->AssignText("3");
	m_pRightButton = new CSpecButton(this, "specnext");
	m_pRightButton->AssignText("4");
	m_pPlayerList->AssignText("");
	m_pViewOptions->AssignText("#Spec_Modes");
	m_pConfigSettings->AssignText("#Spec_Options");
	// The lists open upwards because the strip sits at the foot of the screen, where a list
	// opening downwards would run off it.
	m_pPlayerList->SetOpenDirection(vgui::Menu::UP);
	m_pViewOptions->SetOpenDirection(vgui::Menu::UP);
	m_pConfigSettings->SetOpenDirection(vgui::Menu::UP);

	CommandMenu *settings = new CommandMenu(m_pViewOptions, "spectatormenu", m_pViewPort);
	settings->LoadFromFile("Resource/spectatormenu.res");
	// The combos' own empty drop-downs go at once rather than at the next
	// frame: a menu built and dropped between frames leaves nothing behind.
	vgui::Menu *oldSettings = m_pConfigSettings->MenuOf();
	// The old menu is fetched before the swap and deleted after it, so the combo box never points
	// at a deleted menu.
	m_pConfigSettings->SetMenu(settings);
	delete oldSettings;
	CommandMenu *modes = new CommandMenu(m_pViewOptions, "spectatormodes", m_pViewPort);
	modes->LoadFromFile("Resource/spectatormodes.res");
	vgui::Menu *oldModes = m_pViewOptions->MenuOf();
	m_pViewOptions->SetMenu(modes);
	delete oldModes;

	// Loaded last, when all the named children exist for the file to place.
	LoadSettingsAndFocus("Resource/UI/BottomSpectator.res");
}

vgui::PanelMessageMap *CSpectatorMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CSpectatorMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CSpectatorMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CSpectatorMenu");
	return s_pMap;
}

void CSpectatorMenu::ApplyScheme(vgui::IScheme *scheme)
{
	vgui::Frame::ApplyScheme(scheme);
	for (vgui::ComboBox *combo : {m_pConfigSettings, m_pViewOptions, m_pPlayerList})
	{
		if (vgui::Menu *menu = combo->MenuOf())
		{
			// The colour is set after this call, so nothing the call does to the menu's looks can
			// replace it.
			menu->PrepareForUse();
			menu->SetBackgroundColor(Color(0, 0, 0, 196));
		}
	}
}

void CSpectatorMenu::DoLayout()
{
	vgui::Frame::DoLayout();
	int w = 0, h = 0;
	GetHudSize(w, h);
	// Only the width follows the screen; the height stays as it was.
	Resize(w, Height());
}

void CSpectatorMenu::ResetContents()
{
	// Empties the player list alone. The other two menus come from files and are not rebuilt.
	if (vgui::Menu *menu = m_pPlayerList->MenuOf())
		menu->DeleteAllItems();
}

int CSpectatorMenu::AddOrUpdatePlayerItem(int n, const wchar *text, KeyValues *data)
{
	// If item 2 exists and n is 2, it is rewritten and 3 is returned. If it does not exist, the
	// number returned follows from the id the combo box gave the new item, not from n.
	if (m_pPlayerList->IsValidItemId(n))
	{
		m_pPlayerList->UpdateItemWide(n, text, data);
		return n + 1;
	}
	return m_pPlayerList->AddItemWide(text, data) + 1;
}

void CSpectatorMenu::SelectTargetItem(const char *targetName)
{
	vgui::Menu *menu = m_pPlayerList->MenuOf();
	if (!menu)
		return;
	for (int row = 0; row < menu->ItemCount(); ++row)
	{
		// Rows are positions in the menu, while the combo box calls take item ids, so each row is
		// translated first.
		const int id = menu->ItemIdAtRow(row);
		KeyValues *data = m_pPlayerList->ItemUserData(id);
		// An item without a record is skipped. If no name matches, the current selection stays as
		// it is.
		if (data && V_CompareNoCase(data->ReadString("player", ""), targetName) == 0)
		{
			m_pPlayerList->ActivateItem(id);
			m_pPlayerList->AssignText(targetName);
			return;
		}
	}
}

void CSpectatorMenu::UpdateContents()
{
	// Done before the resources are checked, so a refresh without them leaves an empty list rather
	// than old players.
	ResetContents();
	// Asked again on each refresh for as long as the result is negative.
	if (m_nDuckKey < 0 && gameuifuncs)
		m_nDuckKey = gameuifuncs->KeyCodeForBinding("duck");
	IGameResources *resources = GetGameResources();
	if (!resources)
		return;
	vgui::ILocalize *localize = vgui::LocalizeService();
	const int maxClients = gpGlobals ? gpGlobals->m_nMaxClients : 0;
	int n = 0;
	// Client indices start at 1, so the upper bound is included.
	for (int i = 1; i <= maxClients; ++i)
	{
		// The list offers only connected, living players other than the local one.
		if (!resources->IsPlayerConnected(i) || resources->IsLocalPlayerIndex(i) || !resources->IsPlayerAlive(i))
			continue;
		const char *playerName = resources->PlayerNameOf(i);
		wchar name[kWideChars];
		ToWide(CopyNameForDisplayStatic(playerName), name, sizeof(name));
		const char *teamName = resources->TeamNameOf(resources->PlayerTeamOf(i));
		wchar text[kWideChars];
		if (teamName && teamName[0])
		{
			// The team's name doubles as a localisation token: a team called "Red" is looked up as
			// "#Red", and the plain name is shown if that is unknown.
			char token[64];
			snprintf(token, sizeof(token), "#%s", teamName);
			wchar team[kWideChars];
			const wchar *found = localize ? localize->Find(token) : nullptr;
			if (found)
			{
				// The found text may be longer than the buffer, so the copy stops at 127
				// characters.
				int k = 0;
				for (; found[k] && k < kWideChars - 1; ++k)
					team[k] = found[k];
				team[k] = 0;
			}
			else
				ToWide(teamName, team, sizeof(team));
			LocalizeWithArguments(text, kWideChars, "#Spec_PlayerItem_Team", name, team);
		}
		else
			LocalizeWithArguments(text, kWideChars, "#Spec_PlayerItem", name, nullptr);
		KeyValues *data = new KeyValues("UserData");
		// The record keeps the name as the resources give it, not the display text, because it is
		// compared with the target's name and sent with spec_player.
		data->WriteString("player", playerName);
		n = AddOrUpdatePlayerItem(n, text, data);
		// The record was allocated here, and this loop releases it after each item.
		data->Destroy();
	}
	// Clearing the list dropped the active item, so the watched player is selected again once the
	// list is complete.
	SelectTargetItem(TargetPlayerName(resources));
}

void CSpectatorMenu::HandleThink()
{
	vgui::Frame::HandleThink();
	IGameResources *resources = GetGameResources();
	if (!resources || m_pPlayerList->ItemCount() <= 0)
		return;
	const char *target = TargetPlayerName(resources);
	KeyValues *active = m_pPlayerList->ActiveItemUserData();
	// Follows changes of target made outside this menu, for example by spec_next. Comparing first
	// avoids activating the same item on every think.
	if (active && V_CompareNoCase(active->ReadString("player", ""), target) == 0)
		return;
	SelectTargetItem(target);
}

void CSpectatorMenu::HandleTextChanged(KeyValues *data)
{
	vgui::Panel *panel = data ? static_cast<vgui::Panel *>(data->ReadPointer("panel")) : nullptr;
	if (panel == m_pConfigSettings)
	{
		// Picking an entry would leave its text in the box, so the fixed caption is put back.
		m_pConfigSettings->AssignText("#Spec_Options");
		return;
	}
	// The view combo box ends here too; its text is left alone.
	if (panel != m_pPlayerList)
		return;
	KeyValues *item = m_pPlayerList->ActiveItemUserData();
	IGameResources *resources = GetGameResources();
	if (!item || !resources || !engine)
		return;
	const char *player = item->ReadString("player", "");
	// Stops an echo: when SelectTargetItem moves the list to the player already being watched, the
	// resulting text change must not issue another spec_player.
	if (V_CompareNoCase(player, TargetPlayerName(resources)) == 0)
		return;
	char name[kCommandBytes];
	CopyQuotable(player, name, sizeof(name));
	char command[kCommandLineBytes];
	snprintf(command, sizeof(command), "spec_player \"%s\"", name);
	// Runs as a console command on the client, so it goes through CC_SpecPlayer and its check that
	// the local player observes.
	engine->ClientCmd(command);
}

void CSpectatorMenu::HandleCommand(const char *command)
{
	if (!engine || !command)
		return;
	// Unknown commands are dropped and not passed on to Frame.
	if (V_CompareNoCase(command, "specnext") == 0)
		engine->ClientCmd("spec_next");
	else if (V_CompareNoCase(command, "specprev") == 0)
		engine->ClientCmd("spec_prev");
}

// Left empty on purpose of behaviour: key presses reaching this menu do nothing here and do not go
// on to Frame's own handling.
void CSpectatorMenu::HandleKeyCodePressed(vgui::KeyCode)
{
}
