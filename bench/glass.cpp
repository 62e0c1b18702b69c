// A fragile glass surface of 16 x 16 panes (200 x 200 units, fragility 100)
// shot in the centre: the pane under the shot and its neighbours knocked
// out, then BreakThink passes until a pass knocks nothing out (each pass
// recomputes every remaining pane's support from its eight neighbours and
// drops or shatters the weak ones). BM_GlassBreakThinkPass reports the mean
// time of one pass over the whole collapse; each iteration builds a fresh
// surface outside the timing.
//
// Yardstick: 20 us a pass (a pass runs once a tick while glass collapses).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "fakemodelmaterials.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/breakablesurf.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
struct Level
{
	Level()
	{
		SpewOutputFunc(QuietSpew);
		files.AddFile("scripts/propdata.txt", "\"PropData\" { }", "GAME");
		g_pFullFileSystem = &files;
		random.SetSeed(3);
		random_stream = &random;
		CFakeEngine &engine = static_cast<CFakeEngine &>(context.Engine());
		engine.Globals().m_flCurTime = 1.0f;
		const int model = engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-1, 0, 0), Vector(1, 200, 200));
		materials.SetModelMaterials(model, {"glass/window"});
		g_PropDataSystem.OnLevelLoadBeforeEntities();
	}
	CMemoryFileSystem files;
	CUniformRandomStream random;
	CEntityTestContext context;
	CFakeModelMaterials materials;
};

Level &TheLevel()
{
	static Level level;
	return level;
}

CBreakableSurface *ShotSurface()
{
	CBreakableSurface *surface = dynamic_cast<CBreakableSurface *>(CreateEntityByName("func_breakable_surf"));
	if (!surface)
		abort();
	surface->ApplyKeyValue("model", "*1");
	surface->ApplyKeyValue("fragility", "100");
	surface->ApplyKeyValue("lowerleft", "0 0 0");
	surface->ApplyKeyValue("upperleft", "0 0 200");
	surface->ApplyKeyValue("lowerright", "0 200 0");
	surface->ApplyKeyValue("upperright", "0 200 200");
	RunEntitySpawn(surface);
	CTraceResult trace{};
	trace.m_vecEnd = Vector(0, 100, 100);
	surface->TakeTracedHit(CTakeDamageInfo(surface, surface, 10.0f, 0x2), Vector(-1, 0, 0), &trace);
	return surface;
}

void BM_GlassBreakThinkPass(benchmark::State &state)
{
	TheLevel();
	int64_t passes = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		CBreakableSurface *surface = ShotSurface();
		state.ResumeTiming();
		for (int pass = 0; pass < 64; ++pass)
		{
			const int before = surface->m_nNumBrokenPanes;
			surface->BreakThink();
			++passes;
			if (surface->m_nNumBrokenPanes == before)
				break;
		}
		state.PauseTiming();
		UTIL_RemoveEntity(surface);
		TheLevel().context.RemoveListedEntities();
		state.ResumeTiming();
	}
	state.counters["passes"] = benchmark::Counter(static_cast<double>(passes));
	state.counters["us_per_pass"] =
		benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlassBreakThinkPass)->Unit(benchmark::kMicrosecond);
} // namespace

