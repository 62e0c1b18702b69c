/*
 * Connects the library to the engine's panel system, from binding services at start-up to shutting
 * down the panel core.
 */
#include "server/core/serverpanels.h"

#include "engine/ienginevgui.h"
#include "panels/controls.h"
#include "server/core/engineinterfaces.h"

namespace
{
// The engine's panel of the game library.
constexpr int kGamePanelKind = 5;
} // namespace

bool ServerPanels_Startup(InterfaceFactory engineFactory)
{
	InterfaceFactory factories[] = {engineFactory};
	return vgui::ConnectControlsLibrary("GAMEDLL", factories, 1);
}

uintp ServerPanels_GamePanel()
{
	// Missing hooks and a missing panel both give 0, so ServerPanels_AfterStartup reports false
	// for either.
	return enginevgui ? enginevgui->GetPanel(kGamePanelKind) : 0;
}

bool ServerPanels_AfterStartup()
{
	return ServerPanels_GamePanel() != 0;
}

void ServerPanels_Shutdown()
{
	if (vgui::IVGuiCore *core = vgui::CoreService())
		core->Shutdown();
}
