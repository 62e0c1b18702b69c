/*
 * Sets up the NPC code's level-wide tables at level start and tears them down after the level's
 * entities are gone, with both ends going through the two free functions below.
 */
#include "server/ai/ai_systemhook.h"

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/animation/npcactivitynames.h"

namespace
{
CAI_SystemHook g_AISystemHook;
} // namespace

void ResetNpcClassTables()
{
	ClearAllAINamespaces();
	// Deleting a null pointer does nothing, so this also works after FreeNpcClassTables has run.
	delete g_pNpcActivityNames;
	g_pNpcActivityNames = new StringIdDictionary();
}

void FreeNpcClassTables()
{
	ClearAllAINamespaces();
	delete g_pNpcActivityNames;
	// Nulled so that the next ResetNpcClassTables does not delete the same table twice.
	g_pNpcActivityNames = nullptr;
}

void CAI_SystemHook::OnLevelLoadBeforeEntities()
{
	CAI_BaseNPC::m_flNextDisabledNoticeTime = 0.0f;
	ResetNpcClassTables();
	CAI_BaseNPC::m_nNextRebalanceTick = 0;
}

void CAI_SystemHook::OnLevelLoadAfterEntities()
{
	g_AI_SensedObjectsManager.Start();
}

void CAI_SystemHook::OnLevelUnloadBeforeEntities()
{
	CBaseCombatCharacter::PurgeVisibilityCache(nullptr);
}

void CAI_SystemHook::OnLevelUnloadAfterEntities()
{
	g_AI_SensedObjectsManager.Stop();
	CAI_NetworkManager::ResetLevelNetwork();
	g_AI_SchedulesManager.DeleteAllSchedules();
	g_AI_SquadManager.DeleteAllSquads();
	FreeNpcClassTables();
}
