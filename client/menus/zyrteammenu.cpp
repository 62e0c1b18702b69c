/*
 * Shows the team menu, keeps its player counts and scores current, and turns its buttons and the
 * jump key into client commands. ShowOrHide has its own steps in place of the frame's
 * ShowGameMenu, since it switches the background both ways and sets the cancel button. It also
 * looks up the key codes that HandleKeyCodePressed compares. UpdateContents refreshes the labels
 * independently of showing.
 */
#include "client/menus/zyrteammenu.h"

#include <cstdio>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "client/world/team.h"
#include "engine/iengineclient.h"
#include "engine/vgui/ilocalize.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/label.h"
#include "panels/messagemap.h"

namespace
{
// "PLAYERS: " or "SCORE: " and the value, 0 for a value below 1.
void SetValueLabel(vgui::Panel *panel, const char *prefix, int value)
{
	// A label missing from the layout arrives as null, which the cast passes on, so it is skipped
	// like a panel of another type.
	auto *label = dynamic_cast<vgui::Label *>(panel);
	if (!label)
		return;
	wchar text[1024];
	text[0] = 0;
	vgui::ILocalize *localize = vgui::LocalizeService();
	if (!localize)
		return;
	// The number keeps at most 5 characters.
	char number[16];
	snprintf(number, sizeof(number), "%i", value < 1 ? 0 : value);
	// 123456 becomes "12345"; shorter numbers already end earlier and stay as they are.
	number[5] = 0;
	char line[32];
	snprintf(line, sizeof(line), "%s%s", prefix, number);
	// The size is given in bytes, not characters.
	localize->ConvertANSIToUnicode(line, text, sizeof(text));
	label->AssignWideText(text);
}
} // namespace

CZyrTeamMenu::CZyrTeamMenu(IViewPort *viewport) : CZyrFrame(nullptr, "team"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CZyrTeamMenu", "Frame", &CZyrTeamMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CZyrTeamMenu", "Frame", &CZyrTeamMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	LoadSettingsAndFocus("Resource/UI/TeamMenu.res");
	RequestLayout(false, false);
}

vgui::PanelMessageMap *CZyrTeamMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZyrTeamMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZyrTeamMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZyrTeamMenu");
	return s_pMap;
}

void CZyrTeamMenu::ShowOrHide(bool show)
{
	// Comes before the visibility test, so the scores are hidden even if this menu stays as it is.
	if (m_pViewPort)
		m_pViewPort->ShowPanelByName("scores", false);
	if (IsVisibleState() == show)
		return;
	if (show)
	{
		BringUp();
		SetMouseInputAllowed(true);
		LookUpMenuKeys(m_nJumpKey, m_nScoreKey);
		// A player who never joined a team cannot cancel.
		if (vgui::Panel *cancel = FindChildNamed("CancelButton"))
		{
			C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
			// Without a local player the button is disabled as well.
			cancel->SetEnabledState(player && player->GetTeamNumberValue() != TEAM_UNASSIGNED);
		}
	}
	else
	{
		SetVisibleState(false);
		SetMouseInputAllowed(false);
	}
	// Follows the new state, so hiding the menu also removes the background.
	if (m_pViewPort)
		m_pViewPort->ShowBackground(show);
	CentreOnScreen();
}

bool CZyrTeamMenu::UpdateTeamLabels(int teamNumber, const char *countLabel, const char *scoreLabel)
{
	C_Team *team = FindTeamByNumber(teamNumber);
	if (!team)
		return false;
	SetValueLabel(FindChildNamed(countLabel), "PLAYERS: ", team->GetPlayerCount());
	SetValueLabel(FindChildNamed(scoreLabel), "SCORE: ", team->GetTeamScore());
	return true;
}

void CZyrTeamMenu::UpdateContents()
{
	// Without the first team's object the second team's labels are left alone too.
	if (!UpdateTeamLabels(TEAM_VODADI, "jplayercountlabel", "jscorelabel"))
		return;
	UpdateTeamLabels(TEAM_DIZ, "nplayercountlabel", "nscorelabel");
}

void CZyrTeamMenu::HandleCommand(const char *command)
{
	// strcasecmp cannot take null.
	if (!command)
		command = "";
	if (strcasecmp(command, "vguicancel") != 0 && strcasecmp(command, "Close") != 0 && engine)
		engine->ClientCmd(command);
	// Every command closes the menu, including one that was not sent because there is no engine.
	Close();
	if (m_pViewPort)
		m_pViewPort->ShowBackground(false);
	CZyrFrame::HandleCommand(command);
}

void CZyrTeamMenu::HandleKeyCodePressed(vgui::KeyCode code)
{
	if (m_nJumpKey != 0 && code == m_nJumpKey)
	{
		if (engine)
			engine->ClientCmd("jointeam 0");
		// Returns even without an engine, so the frame does not see the jump key once its code is
		// known.
		return;
	}
	if (m_nScoreKey != 0 && code == m_nScoreKey)
		return;
	CZyrFrame::HandleKeyCodePressed(code);
}
