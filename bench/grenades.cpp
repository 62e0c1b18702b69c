// 100 frag grenades in flight over a floor: one tick is every grenade's
// simulation step (its flight under gravity, the game's bounce off the
// floor, its danger-sound think every 0.2 s). A grenade that comes to rest
// is thrown again from its spot, so the bounces never stop; the fuses lie
// beyond the run. Items are ticks; the yardstick is the 1.5 ms tick. Before
// timing, the benchmark checks that every grenade has bounced and none fell
// through the floor, and after timing that none has since.
//
// The test-support library's fake engine supplies the entity memory; the
// host's world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "fakeengine.h"
#include "game_shared/entity/collisionproperty.h"
#include "game_shared/entity/entitydataobjects.h"
#include "hostengineworld.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "game_shared/player/basegrenadeprojectile.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
const int kGrenades = 100;
const Vector kThrow(120.0f, 40.0f, 250.0f);

// Where grenade i is thrown from.
Vector ThrowSpot(int i)
{
	return Vector(96.0f * static_cast<float>(i % 10), 96.0f * static_cast<float>(i / 10), 64.0f);
}

void Tick(const std::vector<CGrenadeProjectile *> &grenades, CEngineGlobals &globals)
{
	for (size_t i = 0; i < grenades.size(); ++i)
	{
		CGrenadeProjectile *grenade = grenades[i];
		grenade->PhysicsSimulate();
		// At rest: thrown again from its spot, so that it keeps bouncing.
		if (grenade->CurrentAbsVelocity() == Vector(0, 0, 0))
		{
			grenade->AssignGroundEntity(nullptr);
			grenade->SetAbsoluteOrigin(ThrowSpot(static_cast<int>(i)));
			grenade->SetAbsoluteVelocity(kThrow);
		}
	}
	AdvanceTick(globals);
}

void BM_GrenadesThinkAndBounce(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	StartLevelClock(globals);
	EntityListSystem()->OnLevelLoadBeforeEntities();
	{
		CTestWorld map("box -4096 -4096 -64 4096 4096 0\n");
		if (map.Problems() != 0)
			abort();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
		g_DirtySpatialPartitionEntityList.InitSystem();
		g_DataObjectAccessSystem.InitSystem();

		std::vector<CGrenadeProjectile *> grenades;
		std::vector<float> lowest;
		for (int i = 0; i < kGrenades; ++i)
		{
			CGrenadeProjectile *grenade =
				CGrenadeProjectile::Create(ThrowSpot(i), QAngle(0, 0, 0), kThrow, QAngle(600, 0, 0), nullptr);
			if (!grenade)
				abort();
			grenade->SetDetonateDelay(1.0e6f);
			grenades.push_back(grenade);
		}

		// Up, down and off the floor: within 3 s every grenade has moved
		// upwards again after its first fall, and none is below the floor.
		std::vector<bool> bounced(kGrenades, false);
		std::vector<bool> falling(kGrenades, false);
		for (int t = 0; t < 200; ++t)
		{
			Tick(grenades, globals);
			for (int i = 0; i < kGrenades; ++i)
			{
				const float vz = grenades[static_cast<size_t>(i)]->CurrentAbsVelocity().z;
				if (vz < 0.0f)
					falling[static_cast<size_t>(i)] = true;
				else if (vz > 0.0f && falling[static_cast<size_t>(i)])
					bounced[static_cast<size_t>(i)] = true;
				if (grenades[static_cast<size_t>(i)]->CurrentAbsOrigin().z < -0.5f)
					abort();
			}
		}
		for (bool b : bounced)
			if (!b)
				abort();

		for (auto _ : state)
			Tick(grenades, globals);
		state.SetItemsProcessed(state.iterations());
		// Still over the floor after the timed ticks.
		for (CGrenadeProjectile *grenade : grenades)
			if (grenade->CurrentAbsOrigin().z < -0.5f)
				abort();

		for (CGrenadeProjectile *grenade : grenades)
			UTIL_RemoveEntity(grenade);
		gEntList.CleanupDeleteList();
		g_DataObjectAccessSystem.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
	SpewOutputFunc(nullptr);
}
} // namespace

BENCHMARK(BM_GrenadesThinkAndBounce)->Unit(benchmark::kMicrosecond);
