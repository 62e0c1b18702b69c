// What server benchmarks and tests share: the engine clock of a level ticking at
// 0.015 s, and the host's engine server over a test world installed as the
// server's engine (with the edict array) for the life of the object.
//
//   CFakeEngine engine;
//   StartLevelClock(engine.Globals());
//   CHostEngineWorld host(engine, "cell 0 0 0 0 64 64 64 area 1\n", 32);
//   ... host.m_Host.CreateEdict(1) ...
//   AdvanceTick(engine.Globals());
#pragma once

#include <cstdlib>

#include "fakeengine.h"
#include "host/core/engineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/gameinterface.h"
#include "testworld.h"

// One client slot, tick 1 at 0.015 s.
inline void StartLevelClock(CEngineGlobals &globals)
{
	globals.m_nMaxClients = 1;
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flFrameTime = 0.015f;
	globals.m_nTickCount = 1;
	globals.m_flCurTime = 0.015f;
}

// Advances the engine's clock by one tick.
inline void AdvanceTick(CEngineGlobals &globals)
{
	++globals.m_nTickCount;
	globals.m_flCurTime = static_cast<float>(globals.m_nTickCount) * globals.m_flIntervalPerTick;
}

// The map (its text after "tmap 1"; a problem aborts) and the host's engine
// server as the engine, for that many client slots.
class CHostEngineWorld
{
public:
	CHostEngineWorld(CFakeEngine &fake, const char *mapBody, int maxClients)
		: m_World(mapBody), m_Host(&fake.Globals(), nullptr)
	{
		if (m_World.Problems() != 0)
			abort();
		fake.Globals().m_nMaxClients = maxClients;
		m_Host.SetWorld(&m_World.World());
		m_pPrevEngine = engine;
		engine = &m_Host;
		g_ServerGameEnts.SetEdictArrayBase(m_Host.PEntityOfEntIndex(0));
	}
	~CHostEngineWorld()
	{
		g_ServerGameEnts.SetEdictArrayBase(nullptr);
		engine = m_pPrevEngine;
	}
	CHostEngineWorld(const CHostEngineWorld &) = delete;
	CHostEngineWorld &operator=(const CHostEngineWorld &) = delete;

	CTestWorld m_World;
	CEngineServer m_Host;

private:
	IEngineServer *m_pPrevEngine = nullptr;
};
