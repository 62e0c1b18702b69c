// 200 brush movers (brush model *1 of the host's world) each carrying a box
// that rides on its top: sliding doors moving up and down without pause,
// rotators spinning, linear movers driven up and down. One tick is every
// mover's simulation step (its push with the rider, its arrival and turning
// back). Items are ticks; the target is well under the 1.5 ms tick. Before
// timing, the benchmark checks that every rider is on its mover's top.
//
// The test-support library's fake engine supplies the entity memory; the
// host's world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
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
#include "server/mapents/movelinear.h"
#include "server/mapents/rotating.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
const int kMovers = 200;
const int kColumns = 20;

// One tick: every mover's simulation step, then what keeps it going.
template <class Mover, class KeepGoing>
void Tick(const std::vector<Mover *> &movers, CEngineGlobals &globals, KeepGoing keepGoing)
{
	for (Mover *mover : movers)
	{
		mover->PhysicsSimulate();
		keepGoing(mover);
	}
	AdvanceTick(globals);
}

// 200 movers of brush model *1 (-8 -32 0 .. 8 32 96) made by make(origin),
// each with a box riding on its top; after 30 ticks every rider must stand
// on its mover's top (at least minTop high), then each iteration is a tick.
template <class Mover, class Make, class KeepGoing>
void RunMoversWithRiders(benchmark::State &state, Make make, KeepGoing keepGoing, float minTop)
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

		std::vector<Mover *> movers;
		std::vector<CBaseEntity *> riders;
		for (int i = 0; i < kMovers; ++i)
		{
			const Vector origin(64.0f * static_cast<float>(i % kColumns), 128.0f * static_cast<float>(i / kColumns), 0);
			Mover *mover = make(origin);
			movers.push_back(mover);

			CBaseEntity *rider = new CBaseEntity();
			rider->FinishConstruction("bench_rider");
			rider->CollisionProp()->SetSolidKind(SOLID_BBOX);
			rider->SetCollisionBounds(Vector(-6.0f, -6.0f, 0.0f), Vector(6.0f, 6.0f, 16.0f));
			rider->SetMoveKind(MOVETYPE_FLYGRAVITY);
			rider->AssignLocalOrigin(origin + Vector(0.0f, 0.0f, 96.0f));
			rider->AssignGroundEntity(mover);
			riders.push_back(rider);
		}

		for (int t = 0; t < 30; ++t)
			Tick(movers, globals, keepGoing);
		for (int i = 0; i < kMovers; ++i)
		{
			const float top = movers[static_cast<size_t>(i)]->CurrentAbsOrigin().z + 96.0f;
			if (top < minTop || std::fabs(riders[static_cast<size_t>(i)]->CurrentAbsOrigin().z - top) > 0.1f)
				abort();
		}

		for (auto _ : state)
			Tick(movers, globals, keepGoing);
		state.SetItemsProcessed(state.iterations());

		for (CBaseEntity *rider : riders)
			UTIL_RemoveEntity(rider);
		for (Mover *mover : movers)
			UTIL_RemoveEntity(mover);
		gEntList.CleanupDeleteList();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
	SpewOutputFunc(nullptr);
}

// A mover of the class with the keys, at the origin, spawned.
template <class Mover>
Mover *MakeMover(const char *classname, const Vector &origin,
	std::initializer_list<std::pair<const char *, const char *>> keys)
{
	Mover *mover = new Mover();
	mover->FinishConstruction(classname);
	mover->ApplyKeyValue("model", "*1");
	for (const auto &[key, value] : keys)
		mover->ApplyKeyValue(key, value);
	mover->AssignLocalOrigin(origin);
	mover->SpawnEntity();
	return mover;
}

// Sliding doors moving up and down without pause ("wait" 0, opened again
// once shut): half way up after 30 ticks.
void BM_DoorsWithRiders(benchmark::State &state)
{
	RunMoversWithRiders<CBaseDoor>(
		state,
		[](const Vector &origin) {
			CBaseDoor *door = MakeMover<CBaseDoor>("func_door", origin,
				{{"spawnflags", "4096"}, {"movedir", "-90 0 0"}, {"wait", "0"}});
			door->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
			return door;
		},
		[](CBaseDoor *door) {
			// Shut again: open it, so that the doors never rest.
			if (door->m_toggle_state == TS_AT_BOTTOM)
				door->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
		},
		130.0f);
}

// Rotators spinning at full speed about the vertical axis, riders at the
// axis on their tops.
void BM_RotatorsWithRiders(benchmark::State &state)
{
	RunMoversWithRiders<CFuncRotating>(
		state,
		[](const Vector &origin) {
			CFuncRotating *rotator = MakeMover<CFuncRotating>("func_rotating", origin, {{"maxspeed", "180"}});
			rotator->ReceiveInput("Start", nullptr, nullptr, variant_t(), 0);
			return rotator;
		},
		[](CFuncRotating *) {}, 96.0f);
}

// Linear movers going up 64 units and down again by "Open" and "Close".
void BM_LinearMoversWithRiders(benchmark::State &state)
{
	RunMoversWithRiders<CFuncMoveLinear>(
		state,
		[](const Vector &origin) {
			CFuncMoveLinear *mover = MakeMover<CFuncMoveLinear>("func_movelinear", origin,
				{{"movedir", "-90 0 0"}, {"MoveDistance", "64"}, {"speed", "100"}});
			mover->ReceiveInput("Open", nullptr, nullptr, variant_t(), 0);
			return mover;
		},
		[](CFuncMoveLinear *mover) {
			if (mover->m_flMoveDoneTime >= 0.0f)
				return;
			const bool open = mover->GetLocalOrigin() == mover->m_vecPosition2;
			mover->ReceiveInput(open ? "Close" : "Open", nullptr, nullptr, variant_t(), 0);
		},
		130.0f);
}
BENCHMARK(BM_DoorsWithRiders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotatorsWithRiders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearMoversWithRiders)->Unit(benchmark::kMicrosecond);
} // namespace
