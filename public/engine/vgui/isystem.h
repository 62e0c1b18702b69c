// The panel system's system service ("VGUI_System010"): the millisecond
// clock (the engine's virtual clock).
#pragma once

#include "tier0/platform.h"

class KeyValues;

#define VGUI_SYSTEM_INTERFACE_VERSION "VGUI_System010"

namespace vgui
{
class ISystem
{
public:
	virtual uint32 GetTimeMillis() = 0;
	// The per-user configuration record of a name and an id, made empty on
	// first request; the system keeps it.
	virtual KeyValues *GetUserConfigFileData(const char *name, int id) = 0;

protected:
	~ISystem() = default;
};
} // namespace vgui
