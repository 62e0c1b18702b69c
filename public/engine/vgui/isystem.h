// The panel system's system service ("VGUI_System010"): the millisecond
// clock (the engine's virtual clock), per-user records, the desktop's
// document operations.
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
	// Asks the desktop to carry out an operation ("open") on a document or
	// address.
	virtual void ShellExecute(const char *operation, const char *file) = 0;

protected:
	~ISystem() = default;
};
} // namespace vgui
