/*
 * Paints the game frame's look on an in-world screen panel and gives its layout the game's
 * textured buttons. The constructor loads the three shared textures that PaintContents later
 * stretches to the panel's current size. Init runs the base's setup, and commands are logged
 * before the base acts on them.
 */
#include "client/menus/zyrcontrolpanel.h"

#include <cstring>

#include "client/menus/zyrframe.h"
#include "panels/controls.h"
#include "tier0/dbg.h"

namespace
{
// Cursor code 1: no cursor is drawn over the panel.
constexpr vgui::CursorCode kNoCursor = 1;

CPanelFactory<CZYRControlPanel, VGuiScreenInitData_t> s_ControlPanelFactory;
CPanelTypeRegistration s_ControlPanelType("zyr_control_panel", &s_ControlPanelFactory);
} // namespace

CZYRControlPanel::CZYRControlPanel(vgui::Panel *parent, const char *panelName) : CVGuiScreenPanel(parent, panelName)
{
	SetCursorShape(kNoCursor);
	SetSchemeByName("ClientScheme");
	vgui::LoadGameFrameTextures(m_CornerTexture, m_TitleBarTexture, m_BodyTexture);
	SetPaintBackgroundFlag(false);
	RequestLayout(false, false);
}

void CZYRControlPanel::HandleCommand(const char *command)
{
	// The command is text from a layout file: printed as text, never used
	// as the message's format.
	DevMsg(1, "%s\n", command ? command : "");
	CVGuiScreenPanel::HandleCommand(command);
}

void CZYRControlPanel::PaintContents()
{
	int wide, tall;
	GetExtent(wide, tall);
	// The look goes down first, so whatever the base paints lies over it.
	vgui::PaintGameFrameLook(m_CornerTexture, m_TitleBarTexture, m_BodyTexture, wide, tall);
	CVGuiScreenPanel::PaintContents();
}

vgui::Panel *CZYRControlPanel::MakeControlByClassName(const char *className)
{
	// 20 exceeds both names' lengths, so their terminators are compared too and the match is
	// exact: "ButtonX" goes to the base.
	if (className && (strncmp(className, "ZButton", 20) == 0 || strncmp(className, "Button", 20) == 0))
		return new vgui::CZButton(nullptr, "ZButton", "");
	return CVGuiScreenPanel::MakeControlByClassName(className);
}

bool CZYRControlPanel::Init(KeyValues *keyValues, VGuiScreenInitData_t *initData)
{
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->AddTickSignal(GetEnginePanel(), 0);
	if (!CVGuiScreenPanel::Init(keyValues, initData))
		return false;
	// Set again after the base's Init, so the panel ends without a cursor whatever that step
	// chose.
	SetCursorShape(kNoCursor);
	return true;
}
