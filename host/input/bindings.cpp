// The bind table: one command text per key code.
#include <cstring>
#include <strings.h>

#include "host/input/inputsystem.h"

int CHostGameUIFuncs::KeyCodeForBinding(const char *binding)
{
	if (binding && *binding == '+')
		++binding;
	// An empty name, or a lone "+", would otherwise match the first unbound key, whose text is
	// also empty.
	if (!binding || !*binding)
		return 0;
	// The lowest matching code wins; the scan skips 0 because 0 reports no match.
	for (int code = 1; code < vgui::KEY_COUNT; ++code)
	{
		const char *bound = m_Bindings[code].c_str();
		if (*bound == '+')
			++bound;
		if (strcasecmp(bound, binding) == 0)
			return code;
	}
	return 0;
}

void CHostGameUIFuncs::SetBinding(int code, const char *command)
{
	if (code < 1 || code >= vgui::KEY_COUNT)
		return;
	// A null command unbinds, just as empty text does.
	m_Bindings[code] = command ? command : "";
}

const char *CHostGameUIFuncs::BindingOf(int code) const
{
	return code >= 1 && code < vgui::KEY_COUNT ? m_Bindings[code].c_str() : "";
}
