/*
 * Puts the game's own menus and scoreboard in front of the base viewport. The constructor chains
 * this class's message, animation and key-binding maps to CBaseViewport's, and the three
 * Class...Map accessors look the maps up under the same "ZYRViewport" name, so the strings must
 * stay identical. CreateStandardPanels asks for panels by name, and MakeViewportPanel is the
 * factory that turns such names into objects.
 */
#include "client/menus/zyrviewport.h"

#include <cstring>

#include "client/hud/hud.h"
#include "client/menus/zyrclassmenu.h"
#include "client/menus/zyrclientscoreboard.h"
#include "client/menus/zyrloadoutmenu.h"
#include "client/menus/zyrteammenu.h"
#include "panels/animvars.h"
#include "panels/controls.h"
#include "panels/keybindings.h"
#include "panels/messagemap.h"

ZYRViewport::ZYRViewport()
{
	// Function-local statics run their initialisers on the first construction only, so a second
	// viewport does not chain the maps again.
	static const bool s_MessagesChained =
		vgui::ChainPanelMessageMap("ZYRViewport", "CBaseViewport", &ZYRViewport::StaticClassName);
	static const bool s_AnimationsChained =
		vgui::DeclarePanelAnimClass("ZYRViewport", "CBaseViewport", &ZYRViewport::StaticClassName);
	static const bool s_BindingsChained =
		vgui::DeclareKeyBindingClass("ZYRViewport", "CBaseViewport", &ZYRViewport::StaticClassName);
	(void)s_MessagesChained;
	(void)s_AnimationsChained;
	(void)s_BindingsChained;
}

vgui::PanelMessageMap *ZYRViewport::ClassMessageMap()
{
	static vgui::PanelMessageMap *s_pMap = vgui::FindOrAddPanelMessageMap("ZYRViewport");
	return s_pMap;
}

vgui::PanelAnimVarMap *ZYRViewport::ClassAnimationMap()
{
	return vgui::FindOrAddPanelAnimationMap("ZYRViewport");
}

vgui::KeyBindingClassMap *ZYRViewport::ClassKeyBindingMap()
{
	static vgui::KeyBindingClassMap *s_pMap = vgui::FindOrAddPanelKeyBindingMap("ZYRViewport");
	return s_pMap;
}

IViewPortPanel *ZYRViewport::MakeViewportPanel(const char *name)
{
	// strcmp must not be given null, so a null name ends here and does not reach the base either.
	if (!name)
		return nullptr;
	if (strcmp(name, "team") == 0)
		return new CZyrTeamMenu(this);
	if (strcmp(name, "scores") == 0)
		return new CZYRClientScoreBoardDialog(this);
	if (strcmp(name, "class") == 0)
		return new CZyrClassMenu(this);
	if (strcmp(name, "loadout_dev") == 0)
		return new CZyrLoadoutMenu_Dev(this);
	if (strcmp(name, "loadout") == 0)
		return new CZyrLoadoutMenu(this);
	return CBaseViewport::MakeViewportPanel(name);
}

void ZYRViewport::CreateStandardPanels()
{
	CBaseViewport::CreateStandardPanels();
	AddStandardPanel("team");
	AddStandardPanel("class");
	AddStandardPanel("loadout_dev");
	AddStandardPanel("loadout");
}

int ZYRViewport::ScaledViewportValue()
{
	int width = 0;
	int height = 0;
	// Without a surface the height stays 0 and a shown spectator bar adds nothing.
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(width, height);
	float value = static_cast<float>(CBaseViewport::ScaledViewportValue());
	IViewPortPanel *spectatorBar = FindPanelByName("specgui");
	// The bar is 52 units high on a 480-unit screen: at a height of 1080 it adds 117 pixels.
	if (spectatorBar && spectatorBar->IsShown())
		value += static_cast<float>(height) * (52.0f / 480.0f);
	return static_cast<int>(value);
}

void ZYRViewport::ApplyScheme(vgui::IScheme *scheme)
{
	CBaseViewport::ApplyScheme(scheme);
	gHUD.ApplyHudScheme(scheme);
	// Set after the base call, so the background ends up off whatever the base did with the flag.
	SetPaintBackgroundFlag(false);
}
