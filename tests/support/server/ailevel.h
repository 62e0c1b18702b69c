// A level as the NPC code sees it, for tests and benchmarks that make NPCs
// without the host: what the AI's game system and the world's set-up do at
// a level's start (names cleared, a new NPC activity table, the base NPC's
// ids and default schedules, the node graph ready) and at its end
// (schedules deleted, names cleared, the table gone, the graph not ready,
// the AI switches back to their defaults).
//
//   CAILevel level;                      // before making NPCs
//   CAI_BaseNPC *npc = Make<CAI_BaseNPC>("npc_test");
//   EXPECT_TRUE(npc->SetScheduleById(SCHED_IDLE_STAND));
#pragma once

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "server/animation/npcactivitynames.h"

class CAILevel
{
public:
	CAILevel()
	{
		ClearAllAINamespaces();
		delete g_pNpcActivityNames;
		g_pNpcActivityNames = new StringIdDictionary();
		g_AI_SchedulesManager.DeleteAllSchedules();
		CAI_BaseNPC::InitDefaultSchedules();
		CAI_NetworkManager::SetNetworksLoaded(true);
	}
	~CAILevel()
	{
		g_AI_SchedulesManager.DeleteAllSchedules();
		ClearAllAINamespaces();
		delete g_pNpcActivityNames;
		g_pNpcActivityNames = nullptr;
		CAI_NetworkManager::SetNetworksLoaded(false);
		CAI_BaseNPC::m_nDebugBits = 0;
		CAI_BaseNPC::m_bAIDisabledByUser = false;
		CAI_BaseNPC::m_flNextDisabledNoticeTime = 0.0f;
		CAI_BaseNPC::m_nNextRebalanceTick = 0;
	}
	CAILevel(const CAILevel &) = delete;
	CAILevel &operator=(const CAILevel &) = delete;
};
