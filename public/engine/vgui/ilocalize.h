// The localisation service ("VGUI_Localize003"): token lookup.
#pragma once

#include "tier0/platform.h"

#define VGUI_LOCALIZE_INTERFACE_VERSION "VGUI_Localize003"

namespace vgui
{
class ILocalize
{
public:
	// The wide text of a token ("#Name" or "Name"), null when unknown.
	virtual const wchar *Find(const char *token) = 0;

protected:
	~ILocalize() = default;
};
} // namespace vgui
