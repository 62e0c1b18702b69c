// The map effect entities' per-tick work, against a 1.5 ms server tick:
// - BM_FishPool: a pool of 32 fish in a walled room, their look-ahead probes
//   every 0.1 s and the visibility pass every 0.5 s; per tick on average
//   (the aim: at most 0.05 ms). Checked before timing: 32 fish, swimming.
// - BM_LasersAndBeams: 50 lasers and 50 continuous beams that hurt, each
//   tracing every tick; per tick (the aim: at most 0.1 ms). Checked: every
//   laser and beam thinks each tick.
// - BM_WindThinkFrame: the shared wind model stepped one frame (the aim: at
//   most 1 µs); BM_WindCatchUpHour: an hour of gusts one tick long caught up
//   by calls at the hour's end, as a client's model catches up after a data
//   update (each call steps at most CEnvWindShared::kMaxStepsPerCall phases
//   and variations; the aim: at most 1 ms in all). Checked: the catch-up
//   ends where 0.015-s steps end. Counters: the calls it takes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "entitytestcontext.h"
#include "game_shared/util/envwindshared.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/effects/envbeam.h"
#include "server/effects/envlaser.h"
#include "server/effects/fish.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

namespace
{
constexpr int kFish = 32;
constexpr int kLasers = 50;
constexpr int kBeams = 50;

// A room 1024 units across with walls, the level clock and the engine's
// random stream, for entities made in it.
struct Room
{
	CEntityTestContext context;
	CTestWorld world{"box -512 -512 -64 512 512 0\nbox -512 -512 0 -496 512 256\nbox 496 -512 0 512 512 256\n"
					 "box -496 -512 0 496 -496 256\nbox -496 496 0 496 512 256\n"};
	CUniformRandomStream random;
	IUniformRandomStream *savedRandom = random_stream;

	Room()
	{
		CEngineGlobals &globals = context.Globals();
		globals.m_nMaxClients = 1;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		globals.m_nTickCount = 1000;
		globals.m_flCurTime = 15.0f;
		random.SetSeed(3);
		random_stream = &random;
		SetPrecacheAllowed(true);
		if (world.Problems() != 0)
			abort();
	}
	~Room()
	{
		SetPrecacheAllowed(false);
		context.RemoveListedEntities();
		random_stream = savedRandom;
	}
	void Tick()
	{
		CEngineGlobals &globals = context.Globals();
		++globals.m_nTickCount;
		globals.m_flCurTime += globals.m_flIntervalPerTick;
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			entity->PhysicsSimulate();
	}
	CBaseEntity *Spawned(const char *classname, const char *name, const Vector &origin,
		const std::vector<std::pair<const char *, std::string>> &keys)
	{
		CBaseEntity *entity = CreateEntityByName(classname);
		if (!entity)
			abort();
		context.Track(entity);
		if (name)
			entity->ApplyKeyValue("targetname", name);
		entity->SetAbsoluteOrigin(origin);
		for (const auto &[key, value] : keys)
			entity->ApplyKeyValue(key, value.c_str());
		RunEntitySpawn(entity);
		entity->ActivateOnLevelStart();
		return entity;
	}
};

void BM_FishPool(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		Room room;
		CFishPool *pool = static_cast<CFishPool *>(
			room.Spawned("func_fish_pool", "pool", Vector(0, 0, 32), {{"fish_count", std::to_string(kFish)}}));
		for (int i = 0; i < 67; ++i)
			room.Tick();
		int swimming = 0;
		for (int i = 0; i < pool->m_fishList.Count(); ++i)
		{
			CFish *fish = pool->m_fishList[i].Get();
			swimming += fish && fish->CurrentAbsVelocity().Length() > 0.0f;
		}
		if (pool->m_fishList.Count() != kFish || swimming != kFish)
		{
			state.SkipWithError("the fish did not swim as set up");
			SpewOutputFunc(nullptr);
			return;
		}
		for (auto _ : state)
			room.Tick();
		state.SetItemsProcessed(state.iterations());
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_FishPool)->Unit(benchmark::kMicrosecond);

void BM_LasersAndBeams(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		Room room;
		CBaseEntity *target = room.Spawned("info_target", "far", Vector(0, 400, 64), {});
		(void)target;
		room.Spawned("info_target", "near", Vector(0, -400, 64), {});
		std::vector<CBaseEntity *> shooters;
		for (int i = 0; i < kLasers; ++i)
			shooters.push_back(room.Spawned("env_laser", nullptr, Vector(-400.0f + 16.0f * i, 0, 64),
				{{"texture", "sprites/laserbeam.vmt"}, {"LaserTarget", "far"}, {"damage", "10"}}));
		for (int i = 0; i < kBeams; ++i)
			shooters.push_back(room.Spawned("env_beam", nullptr, Vector(-400.0f + 16.0f * i, 0, 96),
				{{"texture", "sprites/laserbeam"}, {"LightningStart", "near"}, {"LightningEnd", "far"},
					{"damage", "10"}, {"BoltWidth", "2"}}));
		room.Tick();
		room.Tick();
		const int tick = room.context.Globals().m_nTickCount;
		for (CBaseEntity *shooter : shooters)
		{
			if (shooter->LastThinkTickOf() != tick)
			{
				state.SkipWithError("a laser or beam did not think every tick");
				SpewOutputFunc(nullptr);
				return;
			}
		}
		for (auto _ : state)
			room.Tick();
		state.SetItemsProcessed(state.iterations() * (kLasers + kBeams));
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_LasersAndBeams)->Unit(benchmark::kMicrosecond);

void Limits(CEnvWindShared &wind, float delays)
{
	wind.m_iMinWind = 5;
	wind.m_iMaxWind = 20;
	wind.m_iMinGust = 30;
	wind.m_iMaxGust = 60;
	wind.m_flMinGustDelay = delays;
	wind.m_flMaxGustDelay = delays;
	wind.m_flGustDuration = delays;
	wind.m_iGustDirChange = 20;
}

void BM_WindThinkFrame(benchmark::State &state)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f);
	CEnvWindShared wind;
	Limits(wind, 2.0f);
	wind.Init(1, 5, 10.0f, 45, 0.0f);
	float t = 10.0f;
	for (auto _ : state)
	{
		t += 0.015f;
		globals->m_flCurTime = t;
		benchmark::DoNotOptimize(wind.WindThink(t));
		if (t > 3600.0f)
		{
			state.PauseTiming();
			t = 10.0f;
			wind.Init(1, 5, 10.0f, 45, 0.0f);
			state.ResumeTiming();
		}
	}
}
BENCHMARK(BM_WindThinkFrame)->Unit(benchmark::kNanosecond);

// Calls at the time until the model has stepped everything up to it; the
// number of calls, 0 when it never got there.
int CatchUpWind(CEnvWindShared &wind, float t)
{
	for (int calls = 1; calls <= 1000; ++calls)
	{
		wind.WindThink(t);
		if (wind.m_flSimulatedTime == t && wind.m_flNextVariationTime > t)
			return calls;
	}
	return 0;
}

void BM_WindCatchUpHour(benchmark::State &state)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f);
	const float end = 10.0f + 3600.0f;
	CEnvWindShared stepped;
	Limits(stepped, 0.0f);
	stepped.Init(1, 5, 10.0f, 45, 0.0f);
	for (float t = 10.015f; t < end; t += 0.015f)
		stepped.WindThink(t);
	stepped.WindThink(end);
	CEnvWindShared once;
	Limits(once, 0.0f);
	once.Init(1, 5, 10.0f, 45, 0.0f);
	const int calls = CatchUpWind(once, end);
	if (calls == 0 || once.m_iWindDir != stepped.m_iWindDir || once.m_flPhaseEndTime != stepped.m_flPhaseEndTime ||
		once.m_flTargetWindSpeed != stepped.m_flTargetWindSpeed ||
		once.m_flDirVariation != stepped.m_flDirVariation)
	{
		state.SkipWithError("the catch-up did not end where the steps did");
		return;
	}
	for (auto _ : state)
	{
		state.PauseTiming();
		CEnvWindShared wind;
		Limits(wind, 0.0f);
		wind.Init(1, 5, 10.0f, 45, 0.0f);
		state.ResumeTiming();
		benchmark::DoNotOptimize(CatchUpWind(wind, end));
	}
	state.counters["calls"] = calls;
}
BENCHMARK(BM_WindCatchUpHour)->Unit(benchmark::kMillisecond);
} // namespace
