// The server library's connection to the engine's panel system, on a host
// that offers its panel hooks ("VEngineVGui001", never on a dedicated
// server). Start-up binds the controls library's services under the module
// name "GAMEDLL" through the engine's factory; after start-up the engine's
// game panel (kind 5) is checked; shutdown tells the panel core once that
// this module is going. The server keeps no panel state of its own: the
// bound services belong to the controls library, the hooks to the game
// interface (enginevgui).
#pragma once

#include "tier0/platform.h"
#include "tier1/interface.h"

// Binds the eight panel and file-system services from the one factory;
// false when any is missing (start-up of the library then fails).
bool ServerPanels_Startup(InterfaceFactory engineFactory);
// True when the engine's panel hooks give a game panel (kind 5).
bool ServerPanels_AfterStartup();
// The panel core's shutdown call; nothing when no core was bound.
void ServerPanels_Shutdown();
// The engine's game panel (kind 5), 0 without panel hooks.
uintp ServerPanels_GamePanel();
