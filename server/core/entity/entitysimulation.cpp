#include "server/core/entity/entitysimulation.h"

#include <alloca.h>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/predictionsystem.h"
#include "server/player/baseplayer.h"

void SimulateAllEntities(bool simulating)
{
	g_bTestStepSimulation = sv_teststepsimulation.GetInt() != 0;
	float now = gpGlobals->m_flCurTime;

	gEntList.CleanupDeleteList();

	if (simulating)
	{
		// Entities removed during the pass are freed after it, so every
		// pointer of the copy stays valid; entities added during the pass
		// wait for the next tick.
		UTIL_DisableImmediateDelete();
		int capacity = SimThinkList_Count();
		if (capacity < 1)
			capacity = 1;
		// At most one per entity-list entry: 32 KiB at the very most.
		CBaseEntity **entities = static_cast<CBaseEntity **>(alloca(sizeof(CBaseEntity *) * capacity));
		int count = SimThinkList_Copy(entities, capacity);
		for (int i = 0; i < count; ++i)
		{
			if (!entities[i])
				continue;
			gpGlobals->m_flCurTime = now;
			SimulateOneEntity(entities[i]);
		}
		UTIL_EnableImmediateDelete();
	}
	else
	{
		// Paused: only the players run.
		for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
		{
			if (CBaseEntity *player = UTIL_PlayerAtIndex(i))
			{
				gpGlobals->m_flCurTime = now;
				SimulateOneEntity(player);
			}
		}
	}

	gpGlobals->m_flCurTime = now;
}

namespace
{
// The player whose predicted command created the entity, when that player
// predicts its weapons (and so plays the entity's effects itself).
CBasePlayer *PredictingOwner(CBaseEntity *entity)
{
	CBasePlayer *player = ToBasePlayer(entity->OwnerEntity());
	if (!player || UTIL_PlayerAtIndex(entity->m_PredictableID.PlayerIndex() + 1) != player)
		return nullptr;
	return player->m_bPredictWeapons ? player : nullptr;
}
} // namespace

void SimulateOneEntity(CBaseEntity *entity)
{
	if (!entity->GetEdict())
	{
		PhysicsRunDueThinks(entity, THINK_RUN_ALL);
		return;
	}

	if (entity->m_bIsPlayerSimulated)
	{
		CBasePlayer *driver = ToBasePlayer(entity->m_hPlayerSimulationOwner.Get());
		if (driver && driver->TimeBase() > gpGlobals->m_flCurTime - 1.0f)
			return;
		// The player stopped driving it (or is gone): the server takes over.
		entity->ClearPlayerSimulated();
	}

	CModelCacheLock lock;
	if (entity->m_PredictableID.IsActive())
	{
		if (CBasePlayer *player = PredictingOwner(entity))
			IPredictionSystem::SetPredictingPlayerForAll(player);
		entity->PhysicsSimulate();
		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
	}
	else
	{
		entity->PhysicsSimulate();
	}
}
