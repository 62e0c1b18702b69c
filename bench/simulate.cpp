// One tick of entity simulation with many thinking entities: every entity on
// the simulation and think list runs its due think, which schedules it again
// for the next tick (the steady state of a level where everything thinks
// every tick). Each benchmark first checks that every entity thought exactly
// once per simulated tick.
//
// The test suite's engine stand-in supplies the entity memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "../tests/server/core/fakeengine.cpp"
#include "server/core/baseentity.h"
#include "server/core/entitylist.h"
#include "server/core/entitylistsystems.h"
#include "server/core/entitysimulation.h"
#include "tier0/dbg.h"

namespace
{
SpewRetval_t QuietSpew(const SpewInfo_t &, const char *)
{
	return SPEW_CONTINUE;
}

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
} // namespace
