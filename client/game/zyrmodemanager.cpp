#include "client/game/zyrmodemanager.h"

#include "client/core/calljournal.h"
#include "client/menus/baseviewport.h"

namespace
{
CZYRModeManager s_ModeManager;
ClientModeZYRNormal s_ClientModeNormal;
CBaseViewport s_Viewport;
} // namespace

IVModeManager *modemanager = &s_ModeManager;

void CZYRModeManager::Init()
{
	CallJournal_Record("CZYRModeManager::Init");
	g_pClientMode = &s_ClientModeNormal;
}

void CZYRModeManager::LevelInit(const char *mapName)
{
	if (g_pClientMode)
		g_pClientMode->OnLevelInit(mapName);
}

void CZYRModeManager::LevelShutdown()
{
	if (g_pClientMode)
		g_pClientMode->OnLevelShutdown();
}

void ClientModeZYRNormal::SetUpViewport()
{
	CallJournal_Record("ClientModeZYRNormal::SetUpViewport");
	SetViewport(&s_Viewport);
	m_pViewport = &s_Viewport;
}
