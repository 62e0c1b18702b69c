/*
 * Shows a list of class buttons and turns the chosen one into a server command. Loading the layout
 * calls MakeControlByClassName, which collects the buttons in m_MouseOverButtons in layout order;
 * ShowFirstPage relies on that order to pick the page shown at first. The viewport passes in the
 * team and toggles the menu, and the menu calls back to the viewport to hide the background or
 * raise the scoreboard.
 */
#include "client/menus/classmenu.h"

#include <cstring>
#include <strings.h>

#include "client/core/engineinterfaces.h"
#include "client/menus/baseviewport.h"
#include "client/menus/mouseoverbutton.h"
#include "engine/icvar.h"
#include "engine/iengineclient.h"
#include "engine/igameuifuncs.h"
#include "panels/animvars.h"
#include "panels/editablepanel.h"
#include "panels/messagemap.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
ConVar hud_classautokill("hud_classautokill", "1", FCVAR_ARCHIVE | FCVAR_CLIENTDLL,
	"Automatically kill player after choosing a new playerclass.");
} // namespace

CClassMenu::CClassMenu(IViewPort *viewport) : vgui::Frame(nullptr, "class"), m_pViewPort(viewport)
{
	// Construct creates the page template, so it has to come before the layout load that makes the
	// buttons using it.
	Construct();
	LoadSettingsAndFocus("Resource/UI/ClassMenu.res");
}

CClassMenu::CClassMenu(IViewPort *viewport, const char *panelName) : vgui::Frame(nullptr, panelName), m_pViewPort(viewport)
{
	// Loading a layout here would build the buttons while the object is still a CClassMenu, and a
	// derived class's CreateClassButton would not be called. The derived constructor can load its
	// own layout instead.
	Construct();
}

void CClassMenu::Construct()
{
	static bool s_Declared = [] {
		vgui::ChainPanelMessageMap("CClassMenu", "Frame", &CClassMenu::StaticClassName);
		vgui::DeclarePanelAnimClass("CClassMenu", "Frame", &CClassMenu::StaticClassName);
		return true;
	}();
	(void)s_Declared;
	SetTitle("", true);
	SetSchemeByName("ClientScheme");
	SetSizable(false);
	SetMovable(false);
	ShowCaptionBar(false);
	SetProportionalLayout(true);
	m_pPanel = new vgui::EditablePanel(this, "ClassInfo");
}

vgui::PanelMessageMap *CClassMenu::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("CClassMenu");
	return s_pMap;
}

vgui::PanelAnimVarMap *CClassMenu::ClassAnimationMap()
{
	static vgui::PanelAnimVarMap *s_pMap = vgui::FindOrAddPanelAnimationMap("CClassMenu");
	return s_pMap;
}

MouseOverButton *CClassMenu::CreateClassButton(vgui::EditablePanel *templatePanel)
{
	return new MouseOverButton(this, "MouseOverPanelButton", templatePanel);
}

vgui::Panel *CClassMenu::MakeControlByClassName(const char *className)
{
	if (className && strcasecmp(className, "MouseOverPanelButton") == 0)
	{
		MouseOverButton *button = CreateClassButton(m_pPanel);
		m_MouseOverButtons.AddToTail(button);
		return button;
	}
	return vgui::Frame::MakeControlByClassName(className);
}

void CClassMenu::ApplyPanelData(KeyValues *data)
{
	// Null data keeps the previous team, while data without "team" sets it to 0.
	if (data)
		m_iTeam = data->ReadInt("team", 0);
}

void CClassMenu::ShowFirstPage()
{
	for (int i = 0; i < m_MouseOverButtons.Count(); ++i)
	{
		if (i == 0)
			m_MouseOverButtons[i]->ShowPage();
		else
			m_MouseOverButtons[i]->HidePage();
	}
}

void CClassMenu::ResetContents()
{
	// This walks the children rather than the list, so a button that was added as a child by other
	// means is hidden too.
	for (int i = 0; i < ChildCount(); ++i)
	{
		if (auto *button = dynamic_cast<MouseOverButton *>(ChildAt(i)))
			button->HidePage();
	}
	ShowFirstPage();
}

void CClassMenu::ShowOrHide(bool show)
{
	if (!ShowOrHideViewportFrame(*this, m_pViewPort, show, [this] { BringUp(); }) || !show)
		return;
	ShowFirstPage();
	// The key is looked up on showing, and only until a valid code is found; -1 stands for not
	// known yet.
	if (m_iScoreBoardKey < 0 && gameuifuncs)
		m_iScoreBoardKey = gameuifuncs->KeyCodeForBinding("showscores");
}

void CClassMenu::HandleCommand(const char *command)
{
	if (!command)
		command = "";
	if (strcasecmp(command, "vguicancel") != 0 && engine)
	{
		// The class command goes out before "kill", so the server gets the choice before the death
		// that follows it.
		engine->ClientCmd(command);
		if (hud_classautokill.GetInt() != 0)
			engine->ClientCmd("kill");
	}
	Close();
	if (m_pViewPort)
		m_pViewPort->ShowBackground(false);
	vgui::Frame::HandleCommand(command);
}

void CClassMenu::HandleKeyCodePressed(vgui::KeyCode code)
{
	// The scoreboard key is consumed here, so the frame does not see it. The first test keeps an
	// unknown key of -1 from matching.
	if (m_iScoreBoardKey >= 0 && code == m_iScoreBoardKey)
	{
		if (m_pViewPort)
			m_pViewPort->ShowPanelByName("scores", true);
		return;
	}
	vgui::Frame::HandleKeyCodePressed(code);
}
