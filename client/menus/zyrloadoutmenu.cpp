/*
 * Runs the two loadout menus: opening one fills its buttons from the local player's class and
 * rank, and a pressed button's command goes to the engine as a client command. Both share one
 * constructor, the key handling and CloseWith, while the filling, showing and command steps are
 * overridden for the dev menu. The buttons must be filled before ShowGameMenu runs, because the
 * filling is tied to the frame still being hidden. Choosing an entry closes the normal menu at
 * once, but leaves the dev menu open for another choice.
 */
#include "client/menus/zyrloadoutmenu.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrplayer.h"
#include "engine/iengineclient.h"
#include "game_shared/game/zyrclassinfo.h"
#include "panels/animvars.h"
#include "panels/button.h"
#include "panels/imagepanel.h"
#include "panels/messagemap.h"

namespace
{
constexpr int kLoadoutButtons = 12;
// Also the size of the name table below, which both menus index, so it must not fall below
// kLoadoutButtons.
constexpr int kDevButtons = 14;
// The rank whose list every entry of a class belongs to.
constexpr int kHighestLoadoutRank = 4;

const char *ButtonName(int index)
{
	static const char *const kNames[kDevButtons] = {"Button1", "Button2", "Button3", "Button4", "Button5",
		"Button6", "Button7", "Button8", "Button9", "Button10", "Button11", "Button12", "Button13", "Button14"};
	return kNames[index];
}

bool IsCloseCommand(const char *command)
{
	return strcasecmp(command, "vguicancel") == 0 || strcasecmp(command, "Close") == 0;
}

bool ContainsLoadout(const char *command)
{
	return strcasestr(command, "loadout") != nullptr;
}

void Send(const char *command)
{
	if (engine)
		engine->ClientCmd(command);
}

// The entry number after a loadout command's first 8 characters ("loadout 5"
// gives 5): a decimal integer after blanks and a sign, 0 when there is none
// or the command is shorter; values beyond int stop at its limits.
int LoadoutEntryNumber(const char *command)
{
	// Keeps the pointer below inside the text: "loadout" has 7 characters and gives 0, while
	// "loadout " has 8 and leaves an empty rest, also 0.
	if (strlen(command) < 8)
		return 0;
	const long value = strtol(command + 8, nullptr, 10);
	// Where long is wider than int, a bare cast would wrap: 4294967297 would become entry 1.
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}
// The local player's class and rank and how many entries of the class's
// list the rank reaches; false without a local player.
bool LocalLoadout(int &classType, int &rank, int &available)
{
	C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
	// The outputs stay unset here, so callers must return before reading them.
	if (!player)
		return false;
	classType = player->m_iClassType;
	rank = player->m_iRank;
	// Callers use the count as an index limit: entries 0 to available - 1 are the ones the rank
	// reaches.
	available = LoadoutEntryCount(classType, rank, false);
	return true;
}
} // namespace

// Only the layout file differs between the menus, so both go through the protected constructor.
CZyrLoadoutMenu::CZyrLoadoutMenu(IViewPort *viewport) : CZyrLoadoutMenu(viewport, "Resource/UI/LoadoutMenu.res")
{
}

CZyrLoadoutMenu::CZyrLoadoutMenu(IViewPort *viewport, const char *layoutFile)
	: CZyrFrame(nullptr, "class"), m_pViewPort(viewport)
{
	// Declares both classes, whichever menu is built first; the dev constructor has no such step
	// of its own.
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CZyrLoadoutMenu", "Frame", &CZyrLoadoutMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CZyrLoadoutMenu", "Frame", &CZyrLoadoutMenu::StaticClassName);
		vgui::ChainPanelMessageMap("CZyrLoadoutMenu_Dev", "Frame", &CZyrLoadoutMenu_Dev::StaticClassName);
		vgui::DeclarePanelAnimClass("CZyrLoadoutMenu_Dev", "Frame", &CZyrLoadoutMenu_Dev::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetSchemeByName("ClientScheme");
	// The buttons come from this layout; later steps find them by name and skip those it lacks.
	LoadSettingsAndFocus(layoutFile);
	RequestLayout(false, false);
}

vgui::PanelMessageMap *CZyrLoadoutMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZyrLoadoutMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZyrLoadoutMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZyrLoadoutMenu");
	return s_pMap;
}

void CZyrLoadoutMenu::PopulateLoadoutButtons()
{
	int classType, rank, available;
	if (!LocalLoadout(classType, rank, available))
		return;
	// Asking with the highest rank gives the length of the whole list. With 5 entries reached out
	// of 9, Button1 to Button5 are enabled, Button6 to Button9 show the "_no" picture and Button10
	// to Button12 the empty one.
	const int listed = LoadoutEntryCount(classType, kHighestLoadoutRank, false);
	for (int i = 0; i < kLoadoutButtons; ++i)
	{
		auto *button = dynamic_cast<vgui::CZImageButton *>(FindChildNamed(ButtonName(i)));
		if (!button)
			continue;
		if (i < available)
		{
			button->SetEnabledState(true);
			button->SetImageFile(LoadoutImage(classType, rank, i, false));
		}
		else if (i < listed)
		{
			// A weapon of a higher rank: its picture's disabled form.
			const std::string picture = std::string(LoadoutImage(classType, kHighestLoadoutRank, i, false)) + "_no";
			// The picture was asked for with the highest rank, because the player's own rank does
			// not reach this entry.
			button->SetImageFile(picture.c_str());
			button->SetEnabledState(false);
		}
		else
		{
			button->SetImageFile("vgui/loadout/loadout_none");
			button->SetEnabledState(false);
		}
		button->SetVisibleState(true);
	}
}

void CZyrLoadoutMenu::ShowOrHide(bool show)
{
	// The buttons follow the player's rank each time the menu opens.
	if (show && !IsVisibleState())
		PopulateLoadoutButtons();
	// Must follow the filling: it makes the frame visible, and the test above would then fail.
	ShowGameMenu(m_pViewPort, show, m_nJumpKey, m_nScoreKey);
}

void CZyrLoadoutMenu::CloseWith(const char *command)
{
	Close();
	// Showing the menu turned the background on, and ShowGameMenu's hiding branch does not turn it
	// off.
	if (m_pViewPort)
		m_pViewPort->ShowBackground(false);
	// The qualified call matters: a plain HandleCommand would come back to the menu's own override
	// and close again without end.
	CZyrFrame::HandleCommand(command);
}

void CZyrLoadoutMenu::HandleCommand(const char *command)
{
	if (!command)
		return;
	if (IsCloseCommand(command))
	{
		CloseWith(command);
	}
	else if (strcasecmp(command, "playerstate_reverse") == 0)
	{
		Send(command);
		CloseWith(command);
	}
	else if (ContainsLoadout(command))
	{
		// The choice goes out before the ready command. For "loadout 3" the engine gets "loadout
		// 3" and then "playerready", and the frame is handed both in the same order.
		Send(command);
		CZyrFrame::HandleCommand(command);
		Send("playerready");
		CloseWith("playerready");
	}
	// Anything else (a "jointeam" command) is dropped.
}

void CZyrLoadoutMenu::HandleKeyCodePressed(vgui::KeyCode code)
{
	// The test against 0 keeps a key not yet looked up from swallowing key code 0.
	if (m_nScoreKey != 0 && code == m_nScoreKey)
		return;
	CZyrFrame::HandleKeyCodePressed(code);
}

CZyrLoadoutMenu_Dev::CZyrLoadoutMenu_Dev(IViewPort *viewport)
	: CZyrLoadoutMenu(viewport, "Resource/UI/LoadoutMenu_Dev.res")
{
}

vgui::PanelMessageMap *CZyrLoadoutMenu_Dev::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CZyrLoadoutMenu_Dev");
	return s_pMap;
}

vgui::PanelAnimVarMap *CZyrLoadoutMenu_Dev::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CZyrLoadoutMenu_Dev");
	return s_pMap;
}

void CZyrLoadoutMenu_Dev::PopulateLoadoutButtons()
{
	int classType, rank, available;
	if (!LocalLoadout(classType, rank, available))
		return;
	for (int i = 0; i < kDevButtons; ++i)
	{
		auto *button = dynamic_cast<vgui::Button *>(FindChildNamed(ButtonName(i)));
		if (!button)
			continue;
		// Entries beyond the rank are hidden here, not shown disabled. With 5 reached, Button6 to
		// Button14 disappear and their text is cleared.
		const bool listed = i < available;
		button->SetEnabledState(listed);
		button->SetVisibleState(listed);
		button->AssignText(listed ? LoadoutDisplayName(classType, rank, i, false) : "");
	}
}

void CZyrLoadoutMenu_Dev::ShowOrHide(bool show)
{
	if (show && !IsVisibleState())
		PopulateLoadoutButtons();
	// Past this point the menu has just opened. A repeated show of an open menu returns here and
	// keeps the current preview and the state of "Done_Button".
	if (!ShowGameMenu(m_pViewPort, show, m_nJumpKey, m_nScoreKey))
		return;
	if (auto *preview = dynamic_cast<vgui::ImagePanel *>(FindChildNamed("Weapon_ImagePanel")))
		preview->SetImageByName("loadout/none");
	if (vgui::Panel *done = FindChildNamed("Done_Button"))
		done->SetEnabledState(false);
}

void CZyrLoadoutMenu_Dev::HandleCommand(const char *command)
{
	if (!command)
		return;
	if (IsCloseCommand(command))
	{
		CloseWith(command);
		return;
	}
	if (strcasecmp(command, "playerready") == 0)
	{
		Send(command);
		CloseWith(command);
		return;
	}
	if (ContainsLoadout(command))
	{
		Send(command);
		// Enabled as soon as a choice is sent, even when there is no player or picture to preview.
		if (vgui::Panel *done = FindChildNamed("Done_Button"))
			done->SetEnabledState(true);
		// The number is used directly as the entry index, which counts from 0 as in the button
		// loop: "loadout 0" previews the first entry.
		C_ZYRPlayer *player = C_ZYRPlayer::LocalZYRPlayer();
		auto *preview = dynamic_cast<vgui::ImagePanel *>(FindChildNamed("Weapon_ImagePanel"));
		if (player && preview)
			preview->SetImageByName(
				LoadoutImage(player->m_iClassType, player->m_iRank, LoadoutEntryNumber(command), false));
	}
	// Loadout commands and unknown ones both end here; an unknown one reaches the frame but not
	// the engine.
	CZyrFrame::HandleCommand(command);
}
