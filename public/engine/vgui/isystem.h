// The panel system's system service ("VGUI_System010"): the millisecond
// clock (the engine's virtual clock), per-user records, the desktop's
// document operations, the clipboard, registry integers.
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
	// The clipboard holds one text of wide characters. Set takes the text
	// and its length in characters (a text shorter than the length ends at
	// its terminator); the count is the characters held; Get copies at most
	// bufferChars - 1 characters from offset on, terminated, and answers how
	// many it copied.
	virtual void SetClipboardText(const wchar *text, int textChars) = 0;
	virtual int GetClipboardTextCount() = 0;
	virtual int GetClipboardText(int offset, wchar *buffer, int bufferChars) = 0;
	// An integer of the desktop's registry by its full key name
	// ("HKEY_CURRENT_USER\Software\...\Offline"); false when the key is absent.
	virtual bool GetRegistryInteger(const char *key, int &value) = 0;

protected:
	~ISystem() = default;
};
} // namespace vgui
