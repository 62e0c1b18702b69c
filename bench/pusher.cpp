// One push of a platform (a brush model of the host's world, move type 7)
// with 32 boxes standing on it: the blocker search through the spatial
// partition, the swept trace of every rider and the touches afterwards. The
// platform goes up one push and down the next, so its riders are found both
// by overlap and by their ground link. The benchmark first checks that every
// rider rides both ways.
//
// The test-support library's fake engine supplies the entity memory; the host's
// world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/imodelinfo.h"
#include "hostengineworld.h"
#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/baseentity_pusher.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/vector.h"

namespace
{
const int RIDERS = 32;
const float SPEED = 100.0f;

// One push of the platform, the other way from the last one.
void PushOnce(CBaseEntity *platform, CEngineGlobals &globals)
{
	platform->AssignLocalVelocity(Vector(0.0f, 0.0f, -platform->GetLocalVelocity().z));
	platform->MovePusher();
	AdvanceTick(globals);
}

void BM_PusherWithRiders(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	StartLevelClock(globals);
	EntityListSystem()->OnLevelLoadBeforeEntities();
	{
		CTestWorld map("model *1\nbox -128 -64 -8 128 64 8\nworld\n");
		if (map.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();
		g_DataObjectAccessSystem.InitSystem();

		const int model = engine.AddModel("*1", MODEL_TYPE_BRUSH, Vector(-128, -64, -8), Vector(128, 64, 8));
		CBaseEntity *platform = new CBaseEntity();
		platform->FinishConstruction("func_platform");
		platform->StoreModelIndex(model);
		platform->CollisionProp()->SetSolidKind(SOLID_BSP);
		platform->SetCollisionBounds(Vector(-128, -64, -8), Vector(128, 64, 8));
		platform->SetMoveKind(MOVETYPE_PUSH);
		platform->AssignLocalOrigin(Vector(0.0f, 0.0f, 100.0f));
		platform->ScheduleMoveDone(1e6f);
		// The first push goes up.
		platform->AssignLocalVelocity(Vector(0.0f, 0.0f, -SPEED));

		// An 8 x 4 grid of boxes 16 wide, 32 apart, standing on the top.
		std::vector<CBaseEntity *> riders;
		for (int i = 0; i < RIDERS; ++i)
		{
			CBaseEntity *rider = new CBaseEntity();
			rider->FinishConstruction("bench_rider");
			rider->CollisionProp()->SetSolidKind(SOLID_BBOX);
			rider->SetCollisionBounds(Vector(-8.0f, -8.0f, 0.0f), Vector(8.0f, 8.0f, 16.0f));
			rider->SetMoveKind(MOVETYPE_FLYGRAVITY);
			rider->AssignLocalOrigin(
				Vector(-112.0f + 32.0f * static_cast<float>(i % 8), -48.0f + 32.0f * static_cast<float>(i / 8), 108.0f));
			rider->AssignGroundEntity(platform);
			riders.push_back(rider);
		}

		// Up, then down: every rider rides along each time.
		const float step = SPEED * globals.m_flFrameTime;
		PushOnce(platform, globals);
		if (g_PushedEntityTracker.MovedCount() != RIDERS)
			abort();
		for (CBaseEntity *rider : riders)
		{
			if (std::fabs(rider->CurrentAbsOrigin().z - (108.0f + step)) > 0.01f)
				abort();
		}
		PushOnce(platform, globals);
		for (CBaseEntity *rider : riders)
		{
			if (std::fabs(rider->CurrentAbsOrigin().z - 108.0f) > 0.01f)
				abort();
		}

		for (auto _ : state)
			PushOnce(platform, globals);
		state.SetItemsProcessed(state.iterations());
		if (g_PushedEntityTracker.MovedCount() != RIDERS)
			abort();

		for (CBaseEntity *rider : riders)
			UTIL_RemoveEntity(rider);
		UTIL_RemoveEntity(platform);
		gEntList.CleanupDeleteList();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
}
BENCHMARK(BM_PusherWithRiders)->Unit(benchmark::kMicrosecond);
} // namespace
