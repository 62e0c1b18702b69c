// A server clock for fuzz targets and tests that have no server frame: it
// starts a level's globals at a tick late enough that a think scheduled in
// the past is still a real tick, and runs whole ticks over every entity of
// the list as the frame does (the clock advances one tick, each entity not
// marked for deletion runs its due thinks, an optional step runs, the event
// queue delivers, and entities marked for deletion are freed).
//
//   StartLevelClock(engine, "fuzz_triggers");   // one client, tick 1000 at 15 s, 0.015 s ticks
//   RunLevelTicks(engine, 20);                  // or RunLevelTicks(engine, 20, ThinkScenes)
#pragma once

#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"

// A null map name leaves the fake engine's own.
inline void StartLevelClock(CFakeEngine &engine, const char *mapName = nullptr)
{
	CEngineGlobals &globals = engine.Globals();
	globals.m_nMaxClients = 1;
	globals.m_nTickCount = 1000;
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flFrameTime = 0.015f;
	globals.m_flCurTime = 15.0f;
	if (mapName)
		globals.m_pszMapName = mapName;
}

// afterThinks, when given, runs each tick after the entities' thinks and
// before the event queue delivers (the scene manager's think, say).
inline void RunLevelTicks(CFakeEngine &engine, int ticks, void (*afterThinks)() = nullptr)
{
	CEngineGlobals &globals = engine.Globals();
	for (int tick = 0; tick < ticks; ++tick)
	{
		globals.m_nTickCount += 1;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if (!entity->IsMarkedForDeletion())
				PhysicsRunDueThinks(entity, THINK_RUN_ALL);
		}
		if (afterThinks)
			afterThinks();
		g_EntityEventQueue.DeliverDueEvents();
		gEntList.CleanupDeleteList();
	}
}
