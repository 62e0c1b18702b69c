#include "server/ai/ai_systemhook.h"

#include "server/animation/npcactivitynames.h"

namespace
{
CAI_SystemHook g_AISystemHook;
} // namespace

void CAI_SystemHook::OnLevelLoadBeforeEntities()
{
	delete g_pNpcActivityNames;
	g_pNpcActivityNames = new StringIdDictionary();
}

void CAI_SystemHook::OnLevelUnloadAfterEntities()
{
	delete g_pNpcActivityNames;
	g_pNpcActivityNames = nullptr;
}
