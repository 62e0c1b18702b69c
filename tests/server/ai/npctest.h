// The fixture of the NPC tests: the entity test context with a level as the
// NPC code sees it (names, default schedules, a ready graph), the clock of a
// level at 0.015 s a tick, NPCs and players made in place, and the AI's
// console variables back to their defaults afterwards.
//
//   class ThinkTest : public NpcTest {};
//   TEST_F(ThinkTest, X) { CAI_BaseNPC *npc = MakeNpc(Vector(0, 0, 0), 0); ... }
#pragma once

#include <cmath>
#include <string>

#include "ailevel.h"
#include "entitytest.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_nav/ai_motor.h"
#include "server/ai_nav/ai_navigator.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/checkclient.h"
#include "server/effects/soundent.h"
#include "server/player/baseplayer.h"
#include "tier1/convar.h"

class NpcTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nMaxClients = 1;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		SetTick(100);
		// No client is checked and no extra visible set is left from an
		// earlier level: efficiency decisions start from "no player sees it".
		g_CheckClient.OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		for (const char *name : {"ai_debug_enemies", "ai_efficiency_override", "ai_use_frame_think_limits",
				 "ai_rebalance_thinks", "developer"})
		{
			if (ConVar *variable = dynamic_cast<ConVar *>(ConVar_FindCommandBase(name)))
				variable->Revert();
		}
		CBaseCombatCharacter::PurgeVisibilityCache(nullptr);
		CSoundEnt::ForgetGlobalInstance();
		EntityTest::TearDown();
	}

	void SetTick(int tick)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		globals.m_nTickCount = tick;
		globals.m_flCurTime = static_cast<float>(tick) * globals.m_flIntervalPerTick;
	}
	void SetTime(float time) { m_Engine.Globals().m_flCurTime = time; }
	float Now() const { return const_cast<NpcTest *>(this)->m_Engine.Globals().m_flCurTime; }

	// An entity past the client slots (edict 1 is the player's, as the
	// engine keeps its client slots free for players).
	template <class T = CBaseEntity>
	T *Make(const char *classname, const char *name = nullptr)
	{
		ReserveEdictPastClients();
		return EntityTest::Make<T>(classname, name);
	}
	void ReserveEdictPastClients()
	{
		int index = 2;
		while (index < MAX_EDICTS - 1 && !m_Engine.PEntityOfEntIndex(index)->IsFree())
			++index;
		m_Context.ReserveEdict(index);
	}

	// The level's sound list, current until the test ends.
	CSoundEnt *MakeSoundList()
	{
		ReserveEdictPastClients();
		if (!CSoundEnt::CreateGlobalInstance())
			return nullptr;
		m_Context.Track(CSoundEnt::GlobalInstance());
		return CSoundEnt::GlobalInstance();
	}

	// An NPC at the place, facing the yaw, with a standing box, 8 health and
	// a view cone of 0.5 and a dead enemy kept 0.75 to 2 s, as a map's NPC is after its spawn.
	template <class T = CAI_BaseNPC>
	T *MakeNpc(const Vector &origin, float yaw, const char *name = nullptr)
	{
		T *npc = Make<T>("npc_test", name);
		npc->SetAbsoluteOrigin(origin);
		npc->SetAbsoluteAngles(QAngle(0.0f, yaw, 0.0f));
		npc->SetCollisionBounds(Vector(-13.0f, -13.0f, 0.0f), Vector(13.0f, 13.0f, 72.0f));
		npc->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
		npc->StoreHealth(8);
		npc->SetFieldOfViewCosine(0.5f);
		npc->m_IdealNPCState = NPC_STATE_IDLE;
		npc->m_lifeState = LIFE_ALIVE;
		npc->m_GiveUpOnDeadEnemyTimer = CRandStopwatch(0.75f, 2.0f);
		return npc;
	}

	// The player of client slot 1 (the level's one slot) at the place.
	CBasePlayer *MakePlayer(const Vector &origin, int slot = 1)
	{
		m_Context.ReserveEdict(slot);
		CBasePlayer *player = EntityTest::Make<CBasePlayer>("player");
		player->SetAbsoluteOrigin(origin);
		player->SetCollisionBounds(Vector(-16.0f, -16.0f, 0.0f), Vector(16.0f, 16.0f, 72.0f));
		player->AssignViewOffset(Vector(0.0f, 0.0f, 64.0f));
		player->m_lifeState = LIFE_ALIVE;
		return player;
	}

	CAILevel m_Level;
};
