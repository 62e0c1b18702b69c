// The game's viewport: the game's own panels over the base viewport's (its
// scoreboard, team, class and loadout menus), the spectator bar's height in the scaled offset, and the HUD's
// colours taken from its scheme.
#pragma once

#include "client/menus/baseviewport.h"

class ZYRViewport : public CBaseViewport
{
public:
	// The base viewport, then (once per library run) the class's message,
	// animation and key-binding maps under "ZYRViewport" over the base's.
	ZYRViewport();
	static const char *StaticClassName() { return "ZYRViewport"; }
	vgui::PanelMessageMap *ClassMessageMap() override;
	vgui::PanelAnimVarMap *ClassAnimationMap() override;
	vgui::KeyBindingClassMap *ClassKeyBindingMap() override;
	// "team", "scores", "class", "loadout_dev" and "loadout" are the game's;
	// every other name goes to the base.
	IViewPortPanel *MakeViewportPanel(const char *name) override;
	// The base's panels ("scores", "info", "nav_progress", "team"), then
	// "class", "loadout_dev", "loadout".
	void CreateStandardPanels() override;
	// The base offset plus, while "specgui" is shown, the screen height ×
	// 52/480, truncated.
	int ScaledViewportValue() override;
	void ApplyScheme(vgui::IScheme *scheme) override;
};
