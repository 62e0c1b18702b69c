/*
 * Owns the static mode manager and the normal client mode, and passes level start and end on to
 * the active mode. InitializeModes must run first, since it sets ActiveClientMode; until then the
 * level calls skip the mode. The mode itself sets up the viewport and adds the map overview to the
 * HUD.
 */
#include "client/game/zyrmodemanager.h"

#include <cstdio>

#include "client/core/engineinterfaces.h"
#include "client/game/zyrgamerules.h"
#include "client/hud/hud.h"
#include "client/hud/panelmetaclassmgr.h"
#include "client/menus/mapoverview.h"
#include "engine/iengineclient.h"
#include "tier1/convar.h"

namespace
{
CZYRModeManager s_ModeManager;
ClientModeZYRNormal s_ClientModeNormal;

// Counts the demos recorded in this run of the library.
int s_nDemoRecordings = 0;

void DemoRecordSequence()
{
	char command[256];
	// The counter is raised before use, so the first call records zkdemo_1 and the second
	// zkdemo_2.
	snprintf(command, sizeof(command), "record zkdemo_%i", ++s_nDemoRecordings);
	if (engine)
		engine->ClientCmd(command);
}
ConCommand demorecseq("demorecseq", DemoRecordSequence);
} // namespace

IVModeManager *ActiveModeManager = &s_ModeManager;

IClientMode *GetClientModeNormal()
{
	return &s_ClientModeNormal;
}

ClientModeZYRNormal *GetClientModeZYRNormal()
{
	return &s_ClientModeNormal;
}

void CZYRModeManager::InitializeModes()
{
	ActiveClientMode = GetClientModeNormal();
	GetPanelMetaClassManager()->LoadDefinitionFile("scripts/vgui_screens.txt");
}

void CZYRModeManager::BeginLevel(const char *mapName)
{
	if (ActiveClientMode)
		ActiveClientMode->OnLevelInit(mapName);
}

void CZYRModeManager::EndLevel()
{
	// Null when the current rules are not the game's; the mode is still told.
	if (C_ZYRGameRules *rules = ZYRGameRules())
		rules->LevelShutdown();
	if (ActiveClientMode)
		ActiveClientMode->OnLevelShutdown();
}

void ClientModeZYRNormal::SetUpViewport()
{
	// The old viewport goes first, before m_pViewport is overwritten.
	DestroyViewport();
	ZYRViewport *viewport = new ZYRViewport();
	m_pViewport = viewport;
	viewport->StartViewport(gameuifuncs, gameeventmanager);
}

void ClientModeZYRNormal::Initialize()
{
	// The HUD's elements are made by now; the overview joins them behind the
	// registered ones, so their order stays as it was.
	if (!g_pMapOverview)
	{
		CMapOverview *overview = new CMapOverview("CMapOverview");
		gHUD.AppendElement(overview);
		overview->InitElement();
	}
	ClientModeShared::Initialize();
}
