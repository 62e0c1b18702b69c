// A 10 x 10 grid of burning fires 60 units apart (each heating its
// neighbours and burning what stands in its box) with 32 players standing
// among them: one simulated second (67 ticks of every entity's thinks) per
// iteration. The counters are the spatial-partition queries and the traces
// one simulated second asks, and the time a tick takes on average
// ("per_tick"; the fire simulation's share of a 1.5 ms server tick).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "benchplayers.h"
#include "countingtrace.h"
#include "entitytestcontext.h"
#include "game_shared/entity/collisionproperty.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/effects/fire.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "testgamerules.h"
#include "testworld.h"
#include "tier0/dbg.h"

namespace
{
// 100 fires in all. At 60 units apart their centres run from -270 to 270 on both axes, which
// centres the grid on the origin.
constexpr int kGrid = 10;
constexpr int kClients = 32;
// 67 ticks of 0.015 s make 1.005 s.
constexpr int kTicksPerSecond = 67;

// Passes every call on to the world's partition and counts the queries.
class CCountingPartition final : public ISpatialPartition
{
public:
	// Keeps a plain pointer and doesn't own it, so the inner partition has to outlive this object.
	explicit CCountingPartition(ISpatialPartition *inner) : m_pInner(inner) {}
	// Handles are the inner partition's own. Those made through the wrapper therefore stay valid
	// when the global is set back to the inner one.
	SpatialPartitionHandle_t CreateHandle(IHandleEntity *entity) override { return m_pInner->CreateHandle(entity); }
	void DestroyHandle(SpatialPartitionHandle_t handle) override { m_pInner->DestroyHandle(handle); }
	void Insert(SpatialPartitionListMask_t mask, SpatialPartitionHandle_t handle) override
	{
		m_pInner->Insert(mask, handle);
	}
	void Remove(SpatialPartitionListMask_t mask, SpatialPartitionHandle_t handle) override
	{
		m_pInner->Remove(mask, handle);
	}
	void RemoveFromAllLists(SpatialPartitionHandle_t handle) override { m_pInner->RemoveFromAllLists(handle); }
	void ElementMoved(SpatialPartitionHandle_t handle, const Vector &mins, const Vector &maxs) override
	{
		m_pInner->ElementMoved(handle, mins, maxs);
	}
	void HideElement(SpatialPartitionHandle_t handle) override { m_pInner->HideElement(handle); }
	void UnhideElement(SpatialPartitionHandle_t handle) override { m_pInner->UnhideElement(handle); }
	void SuppressLists(SpatialPartitionListMask_t mask, bool suppress) override
	{
		m_pInner->SuppressLists(mask, suppress);
	}
	SpatialPartitionListMask_t GetSuppressedLists() override { return m_pInner->GetSuppressedLists(); }
	void InstallQueryCallback(IPartitionQueryCallback *callback) override
	{
		m_pInner->InstallQueryCallback(callback);
	}
	void RemoveQueryCallback(IPartitionQueryCallback *callback) override { m_pInner->RemoveQueryCallback(callback); }
	void EnumerateElementsInBox(SpatialPartitionListMask_t mask, const Vector &mins, const Vector &maxs, bool coarse,
		IPartitionEnumerator *enumerator) override
	{
		// Counts calls, not elements found. Queries the inner partition makes on itself don't pass
		// through here and aren't counted.
		++m_nQueries;
		m_pInner->EnumerateElementsInBox(mask, mins, maxs, coarse, enumerator);
	}
	void EnumerateElementsInSphere(SpatialPartitionListMask_t mask, const Vector &origin, float radius, bool coarse,
		IPartitionEnumerator *enumerator) override
	{
		++m_nQueries;
		m_pInner->EnumerateElementsInSphere(mask, origin, radius, coarse, enumerator);
	}
	void EnumerateElementsAlongRay(SpatialPartitionListMask_t mask, const CTraceRay &ray, bool coarse,
		IPartitionEnumerator *enumerator) override
	{
		++m_nQueries;
		m_pInner->EnumerateElementsAlongRay(mask, ray, coarse, enumerator);
	}

	ISpatialPartition *m_pInner;
	long m_nQueries = 0;
};

// The inner block destroys the world, the rules and the context before the spew function is reset,
// so their teardown is still quiet.
void BM_FireGrid(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	{
		CEntityTestContext context;
		CFakeEngine &engine = context.Engine();
		CEngineGlobals &globals = engine.Globals();
		globals.m_nMaxClients = kClients;
		globals.m_flIntervalPerTick = 0.015f;
		globals.m_flFrameTime = 0.015f;
		// Tick and time have to agree: 1000 * 0.015 = 15.0, the same product the tick loop
		// computes.
		globals.m_nTickCount = 1000;
		globals.m_flCurTime = 15.0f;
		// The box's top is at z = 0, where the players are placed; the fires sit one unit above
		// it.
		CTestWorld world("box -1024 -1024 -64 1024 1024 0\n");
		CTestGameRules rules;
		if (world.Problems() != 0 || !g_DirtySpatialPartitionEntityList.InitSystem())
			abort();
		// Put in place before the entities are created, so that their calls through the global
		// partition go by way of the counter from the start.
		CCountingPartition counting(partition);
		partition = &counting;
		CCountingTrace tracing(enginetrace);
		IEngineTrace *savedTrace = enginetrace;
		enginetrace = &tracing;

		CreateBenchWorldEntity(engine);
		CBasePlayer *players[kClients] = {};
		for (int slot = 1; slot <= kClients; ++slot)
		{
			CBasePlayer *player = CreateBenchPlayer(slot);
			// Slot 1 gets column 7 and row 3: x = -270 + 420 + 20 = 170, y = -270 + 180 = -90. The
			// extra 20 sets a player beside a fire's centre. Both terms depend on slot modulo 10,
			// so slots 1, 11, 21 and 31 share a place.
			player->SetAbsoluteOrigin(Vector(-270.0f + 60.0f * ((slot * 7) % kGrid) + 20.0f,
				-270.0f + 60.0f * ((slot * 3) % kGrid), 0.0f));
			player->m_lifeState = 0;
			players[slot - 1] = player;
		}
		CFire *fires[kGrid * kGrid] = {};
		for (int i = 0; i < kGrid * kGrid; ++i)
		{
			// The cast also covers a failed creation: a null result stays null and ends the run.
			CFire *fire = dynamic_cast<CFire *>(CreateEntityByName("env_fire"));
			if (!fire)
				abort();
			context.Track(fire);
			// Column is i % 10 and row i / 10, so fire 37 stands at x = 150, y = -90.
			fire->SetAbsoluteOrigin(Vector(-270.0f + 60.0f * (i % kGrid), -270.0f + 60.0f * (i / kGrid), 1.0f));
			fire->ApplyKeyValue("firesize", "128");
			fire->ApplyKeyValue("fireattack", "4");
			fire->ApplyKeyValue("damagescale", "1");
			fire->ApplyKeyValue("spawnflags", "17");  // infinite fuel, stays where placed
			fire->SpawnEntity();
			fires[i] = fire;
		}
		// A separate loop, so that each fire is lit with all its neighbours already spawned. Heat
		// is set to the maximum first, so that the fires start at full heat.
		for (CFire *fire : fires)
		{
			fire->m_flHeatLevel = fire->m_flMaxHeat;
			fire->Ignite();
		}

		long queries = 0, traces = 0;
		for (auto _ : state)
		{
			state.PauseTiming();
			// Refilled off the clock before each iteration, so that the damage of a long run
			// doesn't add up and kill the players. The value still fits a signed 32-bit integer
			// (at most 2,147,483,647).
			for (CBasePlayer *player : players)
				player->m_iHealth = 2000000000;
			counting.m_nQueries = 0;
			tracing.m_nCalls = 0;
			state.ResumeTiming();
			for (int tick = 0; tick < kTicksPerSecond; ++tick)
			{
				++globals.m_nTickCount;
				// Computed from the tick count instead of adding up intervals, which would gather
				// rounding errors. Time runs on from one iteration to the next.
				globals.m_flCurTime = globals.m_nTickCount * globals.m_flIntervalPerTick;
				for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
					PhysicsRunDueThinks(entity, THINK_RUN_ALL);
			}
			// Overwritten each time, so the counters report the last simulated second and not a
			// sum.
			queries = counting.m_nQueries;
			traces = tracing.m_nCalls;
		}
		for (CFire *fire : fires)
		{
			if (!fire->IsBurning())
				abort();  // every fire burns the whole run
		}
		state.counters["queries"] = static_cast<double>(queries);
		state.counters["traces"] = static_cast<double>(traces);
		// The time of one tick: the iteration's time over its ticks.
		state.counters["per_tick"] = benchmark::Counter(static_cast<double>(kTicksPerSecond),
			benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

		// Both counters are locals of this block, so the globals must stop pointing to them before
		// it ends. The entities are then removed through the real partition, before the dirty list
		// is shut down.
		enginetrace = savedTrace;
		partition = counting.m_pInner;
		context.RemoveListedEntities();
		g_DirtySpatialPartitionEntityList.ShutdownSystem();
		g_DirtySpatialPartitionEntityList.OnLevelUnloadAfterEntities();
	}
	SpewOutputFunc(nullptr);
}
BENCHMARK(BM_FireGrid)->Unit(benchmark::kMillisecond);
} // namespace
