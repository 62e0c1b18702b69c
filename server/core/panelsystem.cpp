/*
 * Holds the panel system's module name, factory and started flag as file-level state, set together
 * by PanelSystem_Start and reset together by PanelSystem_Shutdown.
 */
#include "server/core/panelsystem.h"

#include "tier1/strtools.h"

namespace
{
char g_szPanelModuleName[64];
bool g_bPanelSystemStarted = false;
InterfaceFactory g_pPanelFactory = nullptr;
} // namespace

bool PanelSystem_Start(const char *moduleName, InterfaceFactory factory)
{
	// Refused before anything is stored, so a failed start leaves an earlier successful one in
	// place.
	if (!factory)
		return false;
	V_CopyString(g_szPanelModuleName, moduleName ? moduleName : "", sizeof(g_szPanelModuleName));
	g_pPanelFactory = factory;
	g_bPanelSystemStarted = true;
	return true;
}

void PanelSystem_Shutdown()
{
	g_bPanelSystemStarted = false;
	g_pPanelFactory = nullptr;
	g_szPanelModuleName[0] = '\0';
}

const char *PanelSystem_GetModuleName()
{
	return g_bPanelSystemStarted ? g_szPanelModuleName : nullptr;
}

InterfaceFactory PanelSystem_GetFactory()
{
	return g_pPanelFactory;
}
