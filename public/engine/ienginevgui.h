// The engine's panel hooks (absent on a dedicated server).
#pragma once

#include "tier0/platform.h"

#define ENGINE_VGUI_INTERFACE_VERSION "VEngineVGui001"

class IEngineVGui
{
public:
	// The engine's root panel of a kind (0 when there is none).
	virtual uintp GetPanel(int kind) = 0;
	// Whether the engine's own game menu is up (the host has none).
	virtual bool IsGameUIVisible() { return false; }

protected:
	~IEngineVGui() = default;
};
