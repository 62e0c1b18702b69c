// Breaking a 64 x 64 x 64 wooden func_breakable: its break sound, 15 break
// model pieces (the "func_break_max_pieces" cap of the 28 its size gives)
// sent to the players that see it, its standing entities dropped, OnBreak
// and its removal scheduled. The pieces go through the library's temp-entity
// system to the engine's playback, which here does nothing (the host's
// encoding of one temp entity is measured in bench_tempents).
//
// BM_SpawnAndRemove: a brush spawned (prop data "Wooden.Small" applied,
// precache, its static physics object) and removed, the setup every break
// needs; BM_SpawnBreakAndRemove: the same with the break between. The
// difference of the two is the break.
//
// Yardstick: the game's share of a tick, 1.5 ms; a brush breaks once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "entitytestcontext.h"
#include "fakeengine.h"
#include "memoryfilesystem.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/breakable.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
const char kPropData[] = R"(
"PropData"
{
	"Wooden.Small" { "health" "40" "dmg.bullets" "0.25" }
	"BreakableModels"
	{
		"WoodChunks" { "models/wood/a.mdl" "1" "models/wood/b.mdl" "1" "models/wood/c.mdl" "1" }
	}
}
)";

struct Level
{
	Level()
	{
		SpewOutputFunc(QuietSpew);
		files.AddFile("scripts/propdata.txt", kPropData, "GAME");
		g_pFullFileSystem = &files;
		random.SetSeed(3);
		random_stream = &random;
		CFakeEngine &engine = static_cast<CFakeEngine &>(context.Engine());
		engine.Globals().m_flCurTime = 1.0f;
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(64, 64, 64));
		g_PropDataSystem.OnLevelLoadBeforeEntities();
	}
	CMemoryFileSystem files;
	CUniformRandomStream random;
	CEntityTestContext context;
};

Level &TheLevel()
{
	static Level level;
	return level;
}

CBreakable *SpawnBrush()
{
	CBaseEntity *entity = CreateEntityByName("func_breakable");
	if (!entity)
		abort();
	entity->ApplyKeyValue("model", "*1");
	entity->ApplyKeyValue("targetname", "crate");
	entity->ApplyKeyValue("material", "1");
	entity->ApplyKeyValue("propdata", "2");
	RunEntitySpawn(entity);
	return static_cast<CBreakable *>(entity);
}

void BM_SpawnAndRemove(benchmark::State &state)
{
	Level &level = TheLevel();
	for (auto _ : state)
	{
		CBreakable *brush = SpawnBrush();
		benchmark::DoNotOptimize(brush);
		UTIL_DeleteEntityNow(brush);
	}
	level.context.RemoveListedEntities();
}

void BM_SpawnBreakAndRemove(benchmark::State &state)
{
	Level &level = TheLevel();
	for (auto _ : state)
	{
		CBreakable *brush = SpawnBrush();
		brush->BreakBy(nullptr);
		if (brush->GetEntityName()[0])
			abort();   // it did not break
		UTIL_DeleteEntityNow(brush);
	}
	level.context.RemoveListedEntities();
}
} // namespace

BENCHMARK(BM_SpawnAndRemove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnBreakAndRemove)->Unit(benchmark::kMicrosecond);
