// The world the NPC fuzz targets share (fuzz/npcfuzzworld.h): quiet spew
// for the target's run (their inputs warn at length), an entity test context
// with an AI level, one player slot, 15 ms ticks and the clock at 1 s.
// RemoveAllOrAbort ends it as a level's end would and aborts, naming them,
// when entities' memory is left:
//     CFuzzNpcWorld world;
//     ... world.context.Make<...>(...) ...; world.RemoveAllOrAbort();
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ailevel.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "spewcapture.h"
#include "server/ai_behaviors/ai_squad.h"
#include "tier0/dbg.h"

class CFuzzNpcWorld
{
public:
	CFuzzNpcWorld()
	{
		CFakeEngine &engine = context.Engine();
		engine.Globals().m_nMaxClients = 1;
		engine.Globals().m_flIntervalPerTick = 0.015f;
		engine.Globals().m_flFrameTime = 0.015f;
		engine.Globals().m_flCurTime = 1.0f;
	}
	CFakeEngine &Engine() { return context.Engine(); }
	void RemoveAllOrAbort()
	{
		g_AI_SquadManager.DeleteAllSquads();
		context.RemoveListedEntities();
		const std::string leftovers = context.Leftovers();
		if (!leftovers.empty())
		{
			fprintf(stderr, "%s", leftovers.c_str());
			abort();
		}
	}

private:
	struct QuietSpewScope
	{
		QuietSpewScope() { SpewOutputFunc(QuietSpew); }
		~QuietSpewScope() { SpewOutputFunc(nullptr); }
	};
	QuietSpewScope m_Quiet;

public:
	CEntityTestContext context;
	CAILevel level;
};
