// Thinking for many entities, the way the simulation step drives it: each
// entity has a main think and two named contexts, all due every tick, and
// every think schedules itself again for the next tick (contexts by name).
// Also the scheduling of a named context on its own. Each benchmark first
// checks that every think ran exactly once per tick.
//
// The test-support library's fake engine supplies the entity memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "fakeengine.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "spewcapture.h"
#include "tier0/dbg.h"

namespace
{
long long s_nThinks = 0;

class CBenchThinker : public CBaseEntity
{
public:
	CBenchThinker() : CBaseEntity(true) {}

	float NextTickTime() const { return gpGlobals->m_flCurTime + gpGlobals->m_flIntervalPerTick; }
	void MainThink()
	{
		++s_nThinks;
		ScheduleThink(NextTickTime());
	}
	void BlinkThink()
	{
		++s_nThinks;
		ScheduleThink(NextTickTime(), "Blink");
	}
	void FadeThink()
	{
		++s_nThinks;
		ScheduleThink(NextTickTime(), "Fade");
	}
};

void NextTick(CEngineGlobals &globals)
{
	++globals.m_nTickCount;
	globals.m_flCurTime = static_cast<float>(globals.m_nTickCount) * globals.m_flIntervalPerTick;
}

struct BenchLevel
{
	explicit BenchLevel(int count)
	{
		SpewOutputFunc(QuietSpew);
		CEngineGlobals &globals = engine.Globals();
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_nTickCount = 1;
		globals.m_flCurTime = 0.015f;
		for (int i = 0; i < count; ++i)
		{
			CBenchThinker *entity = new CBenchThinker();
			if (!gEntList.AddNonNetworkableEntity(entity).IsValid())
				abort();
			entity->SetThinkContext(static_cast<BASEPTR>(&CBenchThinker::MainThink), 0.0f, nullptr);
			entity->ScheduleThink(globals.m_flCurTime);
			entity->SetThinkContext(static_cast<BASEPTR>(&CBenchThinker::BlinkThink), globals.m_flCurTime, "Blink");
			entity->SetThinkContext(static_cast<BASEPTR>(&CBenchThinker::FadeThink), globals.m_flCurTime, "Fade");
			entities.push_back(entity);
		}
	}
	~BenchLevel()
	{
		for (CBenchThinker *entity : entities)
			delete entity;
		gEntList.CleanupDeleteList();
	}

	void RunTick()
	{
		for (CBenchThinker *entity : entities)
			PhysicsRunDueThinks(entity, THINK_RUN_ALL);
		NextTick(engine.Globals());
	}

	CFakeEngine engine;
	std::vector<CBenchThinker *> entities;
};

// Second argument: "think_limit" on (the default 10 ms: two clock reads per
// think) or 0 (off).
void BM_RunDueThinks(benchmark::State &state)
{
	const int count = static_cast<int>(state.range(0));
	think_limit.SetStringValue(state.range(1) ? "10" : "0");
	BenchLevel level(count);
	s_nThinks = 0;
	for (int tick = 0; tick < 3; ++tick)
		level.RunTick();
	if (s_nThinks != 9LL * count)
		abort();

	for (auto _ : state)
		level.RunTick();
	state.SetItemsProcessed(state.iterations() * count * 3);
	think_limit.Revert();
}
BENCHMARK(BM_RunDueThinks)->ArgsProduct({{1000, 2000}, {1, 0}})->Unit(benchmark::kMicrosecond);

void BM_ScheduleNamedContext(benchmark::State &state)
{
	const int count = static_cast<int>(state.range(0));
	BenchLevel level(count);
	float time = 1.0f;
	float last = 0.0f;
	for (auto _ : state)
	{
		for (CBenchThinker *entity : level.entities)
			entity->ScheduleThink(time, "Fade");
		last = time;
		time += 0.015f;
	}
	if (level.entities[0]->NextThinkTickOf("Fade") != TimeToTick(last))
		abort();
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ScheduleNamedContext)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);
} // namespace
