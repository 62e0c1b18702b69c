/*
 * Turns the menu's button commands into server commands and keeps three picture buttons in step
 * with the local player's team and class. ShowClassPictures raises m_bNeedsUpdate while the player
 * is on no playing team; WantsUpdates reports that flag, and UpdateContents clears it and sets the
 * pictures again once the team is known. m_bClassChosen decides whether picking a variant is also
 * sent and closes the menu.
 */
#include "client/menus/zyrclassmenu.h"

#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "engine/iengineclient.h"
#include "game_shared/game/zyrclassinfo.h"
#include "game_shared/game/zyrteams.h"
#include "panels/animvars.h"
#include "panels/messagemap.h"

namespace
{
// The position in this array is the variant number handed to GetClassImage, so the order matters.
const char *const kPictureButtons[ZYR_VARIANT_COUNT] = {"Model_ImagePanel", "Model_ImagePanel2", "Model_ImagePanel3"};

bool IsPlayingTeam(int team)
{
	return team == TEAM_VODADI || team == TEAM_DIZ;
}
} // namespace

CZyrClassMenu::CZyrClassMenu(IViewPort *viewport) : CZyrFrame(nullptr, "class"), m_pViewPort(viewport)
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CZyrClassMenu", "Frame", &CZyrClassMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CZyrClassMenu", "Frame", &CZyrClassMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	LoadSettingsAndFocus("Resource/UI/ClassMenu.res");
	RequestLayout(false, false);
	m_bNeedsUpdate = false;
}

vgui::PanelMessageMap *CZyrClassMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZyrClassMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZyrClassMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZyrClassMenu");
	return s_pMap;
}

void CZyrClassMenu::ShowClassPictures(int classIndex)
{
	if (classIndex == 0)
		classIndex = 1;
	else if (classIndex > 3)
		classIndex = 3;
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	if (!player)
		return;
	const int team = player->GetTeamNumberValue();
	if (!IsPlayingTeam(team))
	{
		// The pictures follow as soon as the player's team is known.
		m_bNeedsUpdate = true;
		// This comes after the range correction above, which would turn the 0 back into 1.
		classIndex = 0;
	}
	for (int variant = 0; variant < ZYR_VARIANT_COUNT; ++variant)
	{
		if (auto *button = dynamic_cast<vgui::CZImageButton *>(FindChildNamed(kPictureButtons[variant])))
			button->SetImageFile(GetClassImage(team, classIndex, variant));
	}
}

void CZyrClassMenu::ShowOrHide(bool show)
{
	// The class writes these two key members nowhere else, so the score key that
	// HandleKeyCodePressed tests depends on this call.
	if (!ShowGameMenu(m_pViewPort, show, m_nJumpKey, m_nScoreKey))
		return;
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	int classIndex = player ? player->m_iClassType : 0;
	if (classIndex == 0)
	{
		if (engine)
			engine->ClientCmd("setclass 1");
		// The player's own class type may still read 0 right after the command is sent, so the
		// pictures use 1 directly. A missing local player also counts as class 0.
		classIndex = 1;
	}
	m_bClassChosen = true;
	ShowClassPictures(classIndex);
}

void CZyrClassMenu::UpdateContents()
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	// Returning here leaves m_bNeedsUpdate as it is, so a pending update stays pending until the
	// team is a playing one.
	if (!player || !IsPlayingTeam(player->GetTeamNumberValue()))
		return;
	m_bNeedsUpdate = false;
	ShowClassPictures(player->m_iClassType);
}

void CZyrClassMenu::CloseWith(const char *command)
{
	Close();
	if (m_pViewPort)
		m_pViewPort->ShowBackground(false);
	CZyrFrame::HandleCommand(command);
}

void CZyrClassMenu::HandleCommand(const char *command)
{
	if (!command)
		command = "";
	if (strcasecmp(command, "vguicancel") == 0 || strcasecmp(command, "Close") == 0)
	{
		CloseWith(command);
		return;
	}
	if (strcasecmp(command, "playerready") == 0)
	{
		if (engine)
			engine->ClientCmd("playerready");
		CloseWith(command);
		return;
	}
	static const char *const kVariants[ZYR_VARIANT_COUNT] = {"SetVariant 0", "SetVariant 1", "SetVariant 2"};
	for (int variant = 0; variant < ZYR_VARIANT_COUNT; ++variant)
	{
		// The whole text has to match, so "SetVariant 3" passes this loop and goes to the server
		// through the general case at the end.
		if (strcasecmp(command, kVariants[variant]) != 0)
			continue;
		if (m_bClassChosen && engine)
			engine->ClientCmd(command);
		// The local player's variant changes at once, even when no class was chosen and nothing is
		// sent.
		if (C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer())
			player->m_iVariant = variant;
		if (m_bClassChosen)
			CloseWith(command);
		else
			CZyrFrame::HandleCommand(command);
		return;
	}
	static const char *const kClasses[3] = {"setclass 1", "setclass 2", "setclass 3"};
	for (int i = 0; i < 3; ++i)
	{
		if (strcasecmp(command, kClasses[i]) != 0)
			continue;
		if (engine)
			engine->ClientCmd(command);
		m_bClassChosen = true;
		// The index starts at 0 and classes at 1: "setclass 2" matches at i = 1 and shows class 2.
		ShowClassPictures(i + 1);
		CZyrFrame::HandleCommand(command);
		return;
	}
	// Anything else goes to the server as it is ("setclass 7" too).
	if (engine)
		engine->ClientCmd(command);
	CZyrFrame::HandleCommand(command);
}

void CZyrClassMenu::HandleKeyCodePressed(vgui::KeyCode code)
{
	// 0 stands for no known key; without that test a key code of 0 would be swallowed too.
	if (m_nScoreKey != 0 && code == m_nScoreKey)
		return;
	CZyrFrame::HandleKeyCodePressed(code);
}
