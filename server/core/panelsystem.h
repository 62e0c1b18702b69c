// The server library's side of the engine's panel system. Start-up starts it
// under a module name with the engine factory when the engine has panels (a
// listen server), and shutdown stops it again.
#pragma once

#include "tier1/interface.h"

// Keeps the module name and the factory; false (nothing started) without a
// factory.
bool PanelSystem_Start(const char *moduleName, InterfaceFactory factory);
void PanelSystem_Shutdown();

// The module name of the running panel system, or null when it is not
// started.
const char *PanelSystem_GetModuleName();
InterfaceFactory PanelSystem_GetFactory();
