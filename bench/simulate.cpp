// One tick of entity simulation with many thinking entities: every entity on
// the simulation and think list runs its due think, which schedules it again
// for the next tick (the steady state of a level where everything thinks
// every tick). Each benchmark first checks that every entity thought exactly
// once per simulated tick.
//
// And one tick with many falling and bouncing entities over a floor (move
// type fly with gravity, bounce collisions, swept hull traces through the
// host's world): an entity that came to rest is thrown up again by its
// think, so the pass keeps moving everything. That benchmark first checks
// that the entities fall, land and rest on the floor.
//
// The test-support library's fake engine supplies the entity memory; the host's
// world, tracer and spatial partition the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fakeengine.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/entity/entitysimulation.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "testworld.h"
#include "tier0/dbg.h"
#include "tier1/vector.h"

namespace
{
long long s_nThinks = 0;

class CBenchThinker : public CBaseEntity
{
public:
	CBenchThinker() : CBaseEntity(true) {}

	void TickThink()
	{
		++s_nThinks;
		ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
	}
};

// Advances the engine's clock by one tick.
void NextTick(CEngineGlobals &globals)
{
	++globals.m_nTickCount;
	globals.m_flCurTime = static_cast<float>(globals.m_nTickCount) * globals.m_flIntervalPerTick;
}

void BM_SimulateAllEntitiesThinking(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	globals.m_nMaxClients = 1;
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flFrameTime = 0.015f;
	globals.m_nTickCount = 1;
	globals.m_flCurTime = 0.015f;

	EntityListSystem()->OnLevelLoadBeforeEntities();
	const int count = static_cast<int>(state.range(0));
	std::vector<CBenchThinker *> entities;
	for (int i = 0; i < count; ++i)
	{
		CBenchThinker *entity = new CBenchThinker();
		if (!gEntList.AddNonNetworkableEntity(entity).IsValid())
			abort();
		entity->SetThinkContext(static_cast<BASEPTR>(&CBenchThinker::TickThink), 0.0f, nullptr);
		entity->ScheduleThink(globals.m_flCurTime);
		entities.push_back(entity);
	}
	if (SimThinkList_Count() != count)
		abort();

	// Every entity thinks once per tick.
	s_nThinks = 0;
	for (int tick = 0; tick < 3; ++tick)
	{
		SimulateAllEntities(true);
		NextTick(globals);
	}
	if (s_nThinks != 3LL * count)
		abort();

	for (auto _ : state)
	{
		SimulateAllEntities(true);
		NextTick(globals);
	}
	state.SetItemsProcessed(state.iterations() * count);

	for (CBenchThinker *entity : entities)
		delete entity;
	gEntList.CleanupDeleteList();
	EntityListSystem()->OnLevelUnloadAfterEntities();
}
BENCHMARK(BM_SimulateAllEntitiesThinking)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A box that falls and bounces; once it lies still its think throws it up.
class CBenchFaller : public CBaseEntity
{
public:
	void KickThink()
	{
		if ((m_fFlags & FL_ONGROUND) && CurrentAbsVelocity() == Vector(0.0f, 0.0f, 0.0f))
		{
			AssignGroundEntity(nullptr);
			SetAbsoluteVelocity(Vector(30.0f, -20.0f, 300.0f));
		}
		ScheduleThink(gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick);
	}
};

void BM_SimulateAllEntitiesFalling(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	CFakeEngine engine;
	CEngineGlobals &globals = engine.Globals();
	globals.m_nMaxClients = 1;
	globals.m_flIntervalPerTick = 0.015f;
	globals.m_flFrameTime = 0.015f;
	globals.m_nTickCount = 1;
	globals.m_flCurTime = 0.015f;
	EntityListSystem()->OnLevelLoadBeforeEntities();

	// The world entity at edict 0, then a floor (top at z = 0) to land on.
	ReserveEdictForNextEntity(engine.CreateEdict(0));
	CBaseEntity *world = new CBaseEntity();
	world->FinishConstruction("worldspawn");
	world->CollisionProp()->SetSolidKind(SOLID_BSP);
	{
		CTestWorld map("box -2048 -2048 -64 2048 2048 0\n");
		if (map.Problems() != 0)
			abort();

		const int count = static_cast<int>(state.range(0));
		std::vector<CBenchFaller *> entities;
		for (int i = 0; i < count; ++i)
		{
			CBenchFaller *entity = new CBenchFaller();
			entity->FinishConstruction("bench_faller");
			entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
			entity->SetCollisionBounds(Vector(-4.0f, -4.0f, 0.0f), Vector(4.0f, 4.0f, 8.0f));
			entity->SetMoveKind(MOVETYPE_FLYGRAVITY, 1);
			// Elasticity 0.3 to 0.6 (the tick's gravity counts in full at each
			// hit, so above about 0.65 a small hop goes on for ever).
			entity->StoreElasticity(0.3f + 0.3f * static_cast<float>(i % 5) / 4.0f);
			// A 40 x 25 grid 64 units apart (more rows for more entities),
			// dropped from heights between 20 and 200.
			const float x = -1280.0f + 64.0f * static_cast<float>(i % 40);
			const float y = -1280.0f + 64.0f * static_cast<float>(i / 40);
			entity->SetAbsoluteOrigin(Vector(x, y, 20.0f + static_cast<float>((i * 37) % 180)));
			entities.push_back(entity);
		}

		// Without kicks everything lands and comes to rest on the floor.
		for (int tick = 0; tick < 600; ++tick)
		{
			SimulateAllEntities(true);
			NextTick(globals);
		}
		for (CBenchFaller *entity : entities)
		{
			if (!(entity->m_fFlags & FL_ONGROUND) || std::fabs(entity->CurrentAbsOrigin().z) > 0.1f)
			{
				fprintf(stderr, "an entity did not come to rest on the floor\n");
				abort();
			}
		}

		for (CBenchFaller *entity : entities)
		{
			entity->SetThinkContext(static_cast<BASEPTR>(&CBenchFaller::KickThink), 0.0f, nullptr);
			entity->ScheduleThink(globals.m_flCurTime);
		}
		for (auto _ : state)
		{
			SimulateAllEntities(true);
			NextTick(globals);
		}
		state.SetItemsProcessed(state.iterations() * count);

		for (CBenchFaller *entity : entities)
			UTIL_RemoveEntity(entity);
		UTIL_RemoveEntity(world);
		gEntList.CleanupDeleteList();
	}
	EntityListSystem()->OnLevelUnloadAfterEntities();
}
BENCHMARK(BM_SimulateAllEntitiesFalling)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
