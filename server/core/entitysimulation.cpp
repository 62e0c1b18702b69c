#include "server/core/entitysimulation.h"

#include <alloca.h>

#include "engine/iengineserver.h"
#include "server/core/baseentity.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entitylist.h"
#include "server/core/entitylistsystems.h"
#include "server/core/serverutils.h"

void SimulateAllEntities(bool simulating)
{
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

void SimulateOneEntity(CBaseEntity *entity)
{
	CModelCacheLock lock;
	PhysicsRunDueThinks(entity, THINK_RUN_ALL);
}
