#include "client/menus/zyrviewport.h"

#include <cstring>

#include "client/hud/hud.h"
#include "client/menus/zyrclassmenu.h"
#include "client/menus/zyrclientscoreboard.h"
#include "client/menus/zyrloadoutmenu.h"
#include "client/menus/zyrteammenu.h"
#include "panels/controls.h"

IViewPortPanel *ZYRViewport::MakeViewportPanel(const char *name)
{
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
	if (vgui::ISurface *surface = vgui::SurfaceService())
		surface->GetScreenSize(width, height);
	float value = static_cast<float>(CBaseViewport::ScaledViewportValue());
	IViewPortPanel *spectatorBar = FindPanelByName("specgui");
	if (spectatorBar && spectatorBar->IsShown())
		value += static_cast<float>(height) * (52.0f / 480.0f);
	return static_cast<int>(value);
}

void ZYRViewport::ApplyScheme(vgui::IScheme *scheme)
{
	CBaseViewport::ApplyScheme(scheme);
	gHUD.ApplyHudScheme(scheme);
	SetPaintBackgroundFlag(false);
}
