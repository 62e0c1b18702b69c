#include "client/menus/zyrviewport.h"

#include <cstring>

#include "client/hud/hud.h"
#include "panels/controls.h"

IViewPortPanel *ZYRViewport::MakeViewportPanel(const char *name)
{
	if (!name)
		return nullptr;
	// The game's names are answered here as their panels are built: "team"
	// (the team menu), "scores", "class", "loadout_dev", "loadout".
	static const char *const kGameNames[] = {"team", "scores", "class", "loadout_dev", "loadout"};
	for (const char *gameName : kGameNames)
	{
		if (strcmp(name, gameName) == 0)
			return nullptr;
	}
	return CBaseViewport::MakeViewportPanel(name);
}

void ZYRViewport::CreateStandardPanels()
{
	CBaseViewport::CreateStandardPanels();
	AddStandardPanel("team");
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
