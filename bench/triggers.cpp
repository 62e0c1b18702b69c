// The triggers' share of a tick and the per-frame sky and fog update:
// - 32 players standing in 50 overlapping trigger_multiple volumes (wait 0:
//   re-armed every 0.2 s): one tick is each trigger's frame of touching for
//   every player (the admission test and the fire-or-wait check). Target:
//   well under 0.15 ms of the 1.5 ms tick.
// - UpdateAllPlayersSkyAndFog for 32 players whose view is already up to
//   date (a sky camera and a fog controller): target 2 us.
// - CChangeLevel::CollectAdjacentMaps and the crossing flags over 2,000
//   entities: target 5 ms.
// Each checks its answer before it times. No other implementation runs on
// this machine to compare with; the figures are the yardstick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytestcontext.h"
#include "fakeengine.h"
#include "server/core/level/entitylist.h"
#include "server/effects/fogcontroller.h"
#include "server/mapents/skycamera.h"
#include "server/mapents/triggers/basetrigger.h"
#include "server/mapents/triggers/changelevel.h"
#include "server/player/baseplayer.h"
#include "server/player/playerskyandfog.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
const int kPlayers = 32;
const int kTriggers = 50;

std::vector<CBasePlayer *> MakePlayers(CEntityTestContext &context)
{
	std::vector<CBasePlayer *> players;
	for (int slot = 1; slot <= kPlayers; ++slot)
	{
		context.ReserveEdict(slot);
		CBasePlayer *player = context.Make<CBasePlayer>("player");
		player->m_fFlags |= FL_CLIENT;
		players.push_back(player);
	}
	return players;
}

void StartClock(CFakeEngine &engine)
{
	CEngineGlobals &globals = engine.Globals();
	globals.m_nMaxClients = kPlayers;
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_nTickCount = 1000;
	globals.m_flCurTime = 15.0f;
}

void BM_PlayersInOverlappingTriggers(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartClock(engine);
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-512, -512, 0), Vector(512, 512, 128));
		std::vector<CBasePlayer *> players = MakePlayers(context);
		std::vector<CTriggerMultiple *> triggers;
		for (int i = 0; i < kTriggers; ++i)
		{
			CTriggerMultiple *trigger = context.Make<CTriggerMultiple>("trigger_multiple");
			trigger->ApplyKeyValue("model", "*1");
			trigger->ApplyKeyValue("spawnflags", "1");
			trigger->SpawnEntity();
			triggers.push_back(trigger);
		}
		for (CTriggerMultiple *trigger : triggers)
			for (CBasePlayer *player : players)
				trigger->TouchBegins(player);
		if (triggers[0]->m_hTouchingEntities.Count() != kPlayers)
			abort();
		for (auto _ : state)
		{
			for (CTriggerMultiple *trigger : triggers)
				for (CBasePlayer *player : players)
					trigger->HandleTouch(player);
			engine.Globals().m_nTickCount += 1;
			engine.Globals().m_flCurTime += 0.015f;
		}
		context.RemoveEntities();
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_PlayersInOverlappingTriggers)->Unit(benchmark::kMicrosecond);

void BM_SkyAndFogOfUnchangedPlayers(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartClock(engine);
		std::vector<CBasePlayer *> players = MakePlayers(context);
		CSkyCamera *camera = context.Make<CSkyCamera>("sky_camera");
		camera->m_skyboxData.scale = 16;
		CFogController *fog = context.Make<CFogController>("env_fog_controller");
		fog->m_fog.enable = true;
		UpdateAllPlayersSkyAndFog();
		if (players.back()->m_Local.m_skybox3d.scale != 16 || !players.back()->m_Local.m_fog.enable)
			abort();
		for (auto _ : state)
			UpdateAllPlayersSkyAndFog();
		context.RemoveEntities();
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_SkyAndFogOfUnchangedPlayers)->Unit(benchmark::kMicrosecond);

void BM_CollectLevelsOver2000Entities(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		StartClock(engine);
		engine.Globals().m_pszMapName = "bench_map";
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-32, -32, 0), Vector(32, 32, 64));
		CBaseEntity *landmark = context.Make<CBaseEntity>("info_landmark", "link");
		(void)landmark;
		for (int i = 0; i < 2000; ++i)
		{
			CBaseEntity *entity = context.Make<CBaseEntity>("info_target");
			entity->SetAbsoluteOrigin(Vector(static_cast<float>(i % 100) * 16.0f, static_cast<float>(i / 100) * 16.0f, 0));
		}
		for (int i = 0; i < 4; ++i)
		{
			CChangeLevel *change = context.Make<CChangeLevel>("trigger_changelevel");
			change->ApplyKeyValue("model", "*1");
			change->ApplyKeyValue("map", i % 2 ? "bench_next" : "bench_other");
			change->ApplyKeyValue("landmark", "link");
			change->SpawnEntity();
		}
		levellist_t levels[MAX_LEVEL_CONNECTIONS] = {};
		if (CChangeLevel::CollectAdjacentMaps(levels, MAX_LEVEL_CONNECTIONS) != 2)
			abort();
		for (auto _ : state)
		{
			// As the collection judges the entities near one landmark: its
			// volumes found once, then every entity's flags and volume state.
			const CTransitionVolumes volumes("link");
			int flags = 0;
			for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
				flags |= CChangeLevel::TransitionFlagsFor(entity) | volumes.StateOf(entity);
			benchmark::DoNotOptimize(flags);
			benchmark::DoNotOptimize(CChangeLevel::CollectAdjacentMaps(levels, MAX_LEVEL_CONNECTIONS));
		}
		context.RemoveEntities();
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_CollectLevelsOver2000Entities)->Unit(benchmark::kMicrosecond);
} // namespace
