// The temp-entity manager's frame, CTempEnts::RunFrame, over 500 local temp
// entities: 250 spinning shells (full gravity, world collision, fading) and
// 250 break pieces (half gravity, world collision, lit by group), falling
// through a one-box world whose floor lies far below, so that every entity
// traces every frame. Each entity is shown through the leaf system every
// frame. Before timing the benchmark checks that all 500 stay alive and
// move; every 200 frames (untimed) they are put back up. It counts the
// allocations during the timed frames (operator new and the engine
// allocator): after the pool's peak both must stay 0.
//
// Yardstick: the 16.7 ms frame; aim for at most 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "allocationcounter.h"
#include "client/effects/localtempentity.h"
#include "client/effects/tempents.h"
#include "countingnew.h"
#include "spewcapture.h"
#include "tempentstest.h"
#include "tracedworld.h"

namespace
{
constexpr int kEntities = 500;
constexpr int kFramesPerDrop = 200;

struct Scene
{
	CTempEntsTestScope scope;
	CTracedWorld world{"box -4096 -4096 -16000 4096 4096 -15000\n"};

	Scene()
	{
		scope.m_Globals->m_flFrameTime = 0.015f;
		for (int i = 0; i < kEntities; ++i)
		{
			const Vector at(static_cast<float>(i % 25) * 16.0f, static_cast<float>(i / 25) * 16.0f, 0.0f);
			if (i % 2 == 0)
			{
				C_LocalTempEntity *shell = scope.m_Manager.AllocTent(at, scope.Studio());
				shell->m_nTentFlags |= TENT_FADE | TENT_HITWORLD | TENT_SPIN | TENT_GRAVITY;
				shell->m_nBounceSound = 32;
				shell->m_angSpin.Init(300, 200, 100);
			}
			else
				scope.m_Manager.SpawnBreakPieces(at, QAngle(0, 0, 0), Vector(8, 8, 8), Vector(0, 0, 0), 50, 1, 1,
					2, 0x80);
		}
		Drop();
	}
	// Every entity back at its start, moving, with a long life.
	void Drop()
	{
		int i = 0;
		for (C_LocalTempEntity *tent : scope.Active())
		{
			tent->SetAbsoluteOrigin(Vector(static_cast<float>(i % 25) * 16.0f, static_cast<float>(i / 25) * 16.0f, 0));
			tent->m_vecTentVelocity.Init(40, 20, 100);
			tent->m_flDieTime = scope.m_Globals->m_flCurTime + 1000.0f;
			++i;
		}
	}
};

Scene &TheScene()
{
	static Scene *s_pScene = [] {
		SpewOutputFunc(QuietSpew);
		return new Scene;
	}();
	return *s_pScene;
}

void BM_RunFrame500(benchmark::State &state)
{
	Scene &scene = TheScene();
	if (!scene.world.m_bLoaded || scene.scope.m_Manager.ActiveCount() != kEntities)
	{
		fprintf(stderr, "set-up failed: world %d, %d entities\n", scene.world.m_bLoaded, scene.scope.m_Manager.ActiveCount());
		abort();
	}
	// Checked first: a frame keeps all 500 and moves them.
	const Vector before = scene.scope.Active()[0]->GetAbsoluteOrigin();
	scene.scope.RunFrameAt(10.015f, 0.015f);
	if (scene.scope.m_Manager.ActiveCount() != kEntities || scene.scope.Active()[0]->GetAbsoluteOrigin() == before)
	{
		fprintf(stderr, "a frame lost or did not move its entities: %d left\n", scene.scope.m_Manager.ActiveCount());
		abort();
	}

	long newCalls = 0;
	long engineAllocations = 0;
	int frame = 0;
	for (auto _ : state)
	{
		if (++frame % kFramesPerDrop == 0)
		{
			state.PauseTiming();
			scene.Drop();
			state.ResumeTiming();
		}
		CAllocationCounter counter;
		g_nCountedAllocations = 0;
		g_bCountingAllocations = true;
		scene.scope.RunFrameAt(10.0f + static_cast<float>(frame) * 0.015f, 0.015f);
		g_bCountingAllocations = false;
		newCalls += g_nCountedAllocations;
		engineAllocations += counter.Count();
	}
	if (scene.scope.m_Manager.ActiveCount() != kEntities)
		abort();
	state.counters["entities"] = kEntities;
	state.counters["new_calls"] = static_cast<double>(newCalls);
	state.counters["engine_allocations"] = static_cast<double>(engineAllocations);
	printf("RunFrame over %d entities: %ld operator new calls, %ld engine allocations in %d frames\n", kEntities,
		newCalls, engineAllocations, frame);
}
BENCHMARK(BM_RunFrame500)->Unit(benchmark::kMicrosecond);
} // namespace
