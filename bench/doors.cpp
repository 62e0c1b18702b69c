// 200 sliding doors (func_door, brush model *1 of the host's world) moving
// up and down without pause ("wait" 0), each carrying a box that rides on
// its top: one tick is every door's simulation step (its push with the
// rider, its arrival and turning back). Items are ticks; the target is well
// under the 1.5 ms tick. Before timing, the benchmark checks that every
// rider was carried up with its door.
//
// The test-support library's fake engine supplies the entity memory; the
// host's world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "hostengineworld.h"
#include "fakeengine.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/entity/baseentity.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/doors.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
const int kDoors = 200;
const int kColumns = 20;

void Tick(const std::vector<CBaseDoor *> &doors, CEngineGlobals &globals)
{
	for (CBaseDoor *door : doors)
		door->PhysicsSimulate();
	AdvanceTick(globals);
}

void BM_DoorsWithRiders(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	StartLevelClock(globals);
	EntityListSystem()->OnLevelLoadBeforeEntities();
	{
		CTestWorld map("model *1\nbox -8 -32 0 8 32 96\nworld\n");
		if (map.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();
		g_DataObjectAccessSystem.InitSystem();
		engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-8, -32, 0), Vector(8, 32, 96));

		std::vector<CBaseDoor *> doors;
		std::vector<CBaseEntity *> riders;
		for (int i = 0; i < kDoors; ++i)
		{
			const Vector origin(64.0f * static_cast<float>(i % kColumns), 128.0f * static_cast<float>(i / kColumns), 0);
			CBaseDoor *door = new CBaseDoor();
			door->FinishConstruction("func_door");
			door->m_spawnflags = SF_DOOR_SILENT;
			for (const auto &[key, value] : {std::pair{"model", "*1"}, {"movedir", "-90 0 0"}, {"wait", "0"}})
				door->ApplyKeyValue(key, value);
			door->AssignLocalOrigin(origin);
			door->SpawnEntity();
			doors.push_back(door);

			CBaseEntity *rider = new CBaseEntity();
			rider->FinishConstruction("bench_rider");
			rider->CollisionProp()->SetSolidKind(SOLID_BBOX);
			rider->SetCollisionBounds(Vector(-6.0f, -6.0f, 0.0f), Vector(6.0f, 6.0f, 16.0f));
			rider->SetMoveKind(MOVETYPE_FLYGRAVITY);
			rider->AssignLocalOrigin(origin + Vector(0.0f, 0.0f, 96.0f));
			rider->AssignGroundEntity(door);
			riders.push_back(rider);
			door->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
		}

		// Half way up, every rider stands on its door's top.
		for (int t = 0; t < 30; ++t)
			Tick(doors, globals);
		for (int i = 0; i < kDoors; ++i)
		{
			const float top = doors[static_cast<size_t>(i)]->CurrentAbsOrigin().z + 96.0f;
			if (top < 130.0f || std::fabs(riders[static_cast<size_t>(i)]->CurrentAbsOrigin().z - top) > 0.1f)
				abort();
		}

		for (auto _ : state)
			Tick(doors, globals);
		state.SetItemsProcessed(state.iterations());

		for (CBaseEntity *rider : riders)
			UTIL_RemoveEntity(rider);
		for (CBaseDoor *door : doors)
			UTIL_RemoveEntity(door);
		gEntList.CleanupDeleteList();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_DoorsWithRiders)->Unit(benchmark::kMicrosecond);
} // namespace
