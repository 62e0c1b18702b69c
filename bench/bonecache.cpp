// The bone cache under its 16384-byte budget: N idle entities of the
// sixty-bone model (full caches of 3140 bytes) each ask for their bones once
// a tick (15 ms) as the animated entity does: a cache filled within 0.1 s is
// used, a stale one refilled in place, a missing (evicted) one set up and
// created again. Counter "setups_per_tick": the setups a tick needs (each
// setup here is a copy of ready matrices: the cache's own cost). With the
// budget holding the caches, an idle entity sets up once every seventh
// tick; from the N whose caches no longer fit, every ask sets up: the line
// printed first names that N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "game_shared/animation/bonecache.h"
#include "tests/support/sixtybonemodel.h"

namespace
{
constexpr float kTick = 0.015f;
constexpr float kTolerance = 0.1f;
constexpr int kTicks = 140;

struct Crowd
{
	sixtybone::Written written{sixtybone::MakeModel()};
	Matrix3x4 matrices[MAXSTUDIOBONES];
	std::vector<memhandle_t> handles;
	long setups = 0;

	explicit Crowd(int count) : handles(static_cast<size_t>(count), 0)
	{
		for (Matrix3x4 &m : matrices)
			SetIdentityMatrix3x4(m);
	}
	~Crowd()
	{
		for (memhandle_t handle : handles)
			BoneCacheDestroy(handle);
	}

	void Tick(float now)
	{
		for (memhandle_t &handle : handles)
		{
			CBoneCache *cache = BoneCacheLookup(handle);
			if (cache && cache->IsFresh(now, kTolerance))
				continue;
			setups++;
			if (cache)
				cache->StoreBones(matrices, sixtybone::BONE_COUNT, now);
			else
				handle = BoneCacheCreate({written.model.get(), matrices, now, BONE_USED_BY_ANYTHING});
		}
	}
	// Setups per tick over kTicks ticks after the first.
	double SetupsPerTick(float &now)
	{
		Tick(now);
		setups = 0;
		for (int t = 0; t < kTicks; t++)
			Tick(now += kTick);
		return static_cast<double>(setups) / kTicks;
	}
};

// The first N at which every entity sets up every tick.
int BreakingCount()
{
	static const int count = [] {
		for (int n = 1; n <= 64; n++)
		{
			Crowd crowd(n);
			float now = 10.0f;
			if (crowd.SetupsPerTick(now) >= n)
			{
				printf("bone cache: from %d idle sixty-bone entities on, every ask sets the bones up again\n", n);
				return n;
			}
		}
		return 0;
	}();
	return count;
}

void BM_BoneCacheTick(benchmark::State &state)
{
	BreakingCount();
	const int n = static_cast<int>(state.range(0));
	Crowd crowd(n);
	float now = 10.0f;
	double perTick = 0.0;
	for (auto _ : state)
		perTick = crowd.SetupsPerTick(now);
	state.counters["setups_per_tick"] = perTick;
	state.counters["per_tick"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTicks,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A fixed number of runs keeps the clock within float's precision of a tick.
BENCHMARK(BM_BoneCacheTick)->Arg(1)->Arg(4)->Arg(5)->Arg(6)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Iterations(200);
} // namespace
