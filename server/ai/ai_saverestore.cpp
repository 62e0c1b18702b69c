// The save-game block "AI": what no single NPC owns, the squads and the NPCs'
// enemy memories.
//
// Header: a 16-bit version, 2. Body: the section "Squads" (a 16-bit count,
// then per squad its name and its "CAI_Squad" fields) and the section
// "Enemies" (a 16-bit count of the NPCs with an enemy memory, then per NPC
// an entity reference and its "CAI_Enemies" fields). On restore every NPC
// first rejoins the squad its saved squad name names; the sections are read
// only for version 2; a squad or NPC that no longer exists has its data read
// into a scratch object and dropped.
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_squad.h"
#include "server/ai_nav/ai_network.h"
#include "server/ai_nav/ainetworkmanager.h"
#include "tier0/dbg.h"

namespace
{
const int16 kAIBlockVersion = 2;

class CAI_SaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char *GetBlockName() override { return "AI"; }

	void WriteSaveHeaders(ISave *save) override { save->WriteShort(&kAIBlockVersion); }

	void ReadRestoreHeaders(IRestore *restore) override { m_bDoLoad = restore->ReadShort() == kAIBlockVersion; }

	void Save(ISave *save) override
	{
		save->StartBlock("Squads");
		const int16 squadCount = static_cast<int16>(g_AI_SquadManager.CountSquads());
		save->WriteShort(&squadCount);
		for (CAI_Squad *squad = g_AI_SquadManager.FirstSquad(); squad; squad = squad->m_pNextSquad)
		{
			save->WriteString(squad->GetName());
			save->WriteAll(squad, CAI_Squad::BuildDataDescMap());
		}
		save->EndBlock();

		save->StartBlock("Enemies");
		int16 npcCount = 0;
		for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
		{
			if (g_AI_Manager.AccessAIs()[i]->GetEnemyMemory())
				++npcCount;
		}
		save->WriteShort(&npcCount);
		for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
		{
			CAI_BaseNPC *npc = g_AI_Manager.AccessAIs()[i];
			CAI_Enemies *memory = npc->GetEnemyMemory();
			if (!memory)
				continue;
			CBaseEntity *entity = npc;
			save->WriteEntityPtr(&entity);
			save->WriteAll(memory, CAI_Enemies::BuildDataDescMap());
		}
		save->EndBlock();
	}

	void Restore(IRestore *restore, bool createPlayers) override
	{
		for (int i = 0; i < g_AI_Manager.NumAIs(); ++i)
			g_AI_Manager.AccessAIs()[i]->JoinNamedSquad();

		if (m_bDoLoad)
		{
			CAI_Squad scratchSquad;
			restore->StartBlock();
			const int squadCount = restore->ReadShort();
			for (int i = 0; i < squadCount; ++i)
			{
				char name[256];
				restore->ReadString(name, sizeof(name), 0);
				CAI_Squad *squad = g_AI_SquadManager.FindSquad(name);
				if (!restore->ReadAll(squad ? squad : &scratchSquad, CAI_Squad::BuildDataDescMap()))
					break;
			}
			restore->EndBlock();

			CAI_Enemies scratchMemory;
			restore->StartBlock();
			const int npcCount = restore->ReadShort();
			for (int i = 0; i < npcCount; ++i)
			{
				CBaseEntity *entity = nullptr;
				restore->ReadEntityPtr(&entity, 1, 0);
				CAI_BaseNPC *npc = ToNPC(entity);
				CAI_Enemies *memory = npc && npc->GetEnemyMemory() ? npc->GetEnemyMemory() : &scratchMemory;
				if (!restore->ReadAll(memory, CAI_Enemies::BuildDataDescMap()))
					break;
			}
			restore->EndBlock();
		}

		if (g_AI_Manager.NumAIs() > 0 && (!g_pLevelNetwork || g_pLevelNetwork->NumNodes() == 0) &&
			!CAI_NetworkManager::NetworksLoaded())
		{
			Msg("***\n");
			Msg("ERROR: Loaded save game with no node graph. Load map and build node graph first!\n");
			Msg("***\n");
			CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
			if (g_pNetworkManager)
				g_pNetworkManager->SuppressBuild();
		}
	}

private:
	bool m_bDoLoad = false;
};

CAI_SaveRestoreBlockHandler g_AISaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler *GetAISaveRestoreBlockHandler()
{
	return &g_AISaveRestoreBlockHandler;
}
