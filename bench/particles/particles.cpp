// The particle system's hot paths: stepping and drawing 2,048 simple
// particles spread over 1, 16 and 64 effects (each measured apart; aim: at
// most 100 ns a particle, no allocation once warm), and the 32-bucket sort
// of 2,048 keys beside std::stable_sort of the same keys. "per_particle" is
// seconds per particle; "allocations" counts the engine allocator's and
// operator new's calls in the timed loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "allocationcounter.h"
#include "client/effects/simpleemitter.h"
#include "countingnew.h"
#include "particletest.h"
#include "spewcapture.h"
#include "vstdlib/random.h"

namespace
{
// 2,048 particles in the given number of emitters, spread in front of the
// eye (the identity view: z < 0 is in front), never dying.
struct ParticleField
{
	explicit ParticleField(int effects)
	{
		m_Scope.m_Materials.m_Mesh.m_bKeepDrawn = false;
		m_Scope.m_Materials.Add("bench/particle", 64, 64);
		ParticleMaterialHandle material = ParticleMgr()->FindMaterial("bench/particle");
		RandomSeed(11);
		for (int e = 0; e < effects; ++e)
		{
			m_Emitters.push_back(CSimpleEmitter::Create("bench"));
			for (int i = 0; i < kMaxParticles / effects; ++i)
			{
				SimpleEmitterParticle *p = m_Emitters.back()->AddDefaultParticle(material,
					Vector(RandomFloat(-200, 200), RandomFloat(-200, 200), RandomFloat(-600, -70)), 1e9f, 8);
				if (!p)
					abort();
				p->m_vecVelocity.Init(RandomFloat(-5, 5), RandomFloat(-5, 5), RandomFloat(-5, 5));
				p->m_flRollDelta = 0.5f;
				p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 200;
				p->m_uchEndAlpha = 64;
			}
		}
		// The views were rendered: the next update steps every effect.
		ParticleMgr()->AfterViewsRendered();
	}

	CParticleTestScope m_Scope;
	std::vector<EffectRefPtr<CSimpleEmitter>> m_Emitters;
};

void Report(benchmark::State &state, long allocations)
{
	state.counters["per_particle"] = benchmark::Counter(static_cast<double>(kMaxParticles),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_StepParticles(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	ParticleField field(static_cast<int>(state.range(0)));
	ParticleMgr()->SimulateEffects(0.016f); // warm-up
	if (ParticleMgr()->GetLiveParticleCount() != kMaxParticles)
	{
		state.SkipWithError("particles were lost");
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		ParticleMgr()->SimulateEffects(0.016f);
		allocations += engineAllocations.Count() + news.Count();
	}
	Report(state, allocations);
}
BENCHMARK(BM_StepParticles)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_DrawParticles(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	ParticleField field(static_cast<int>(state.range(0)));
	CParticleTestMesh &mesh = field.m_Scope.m_Materials.m_Mesh;
	auto drawAll = [&field] {
		ParticleMgr()->NextFrameCode();
		for (auto &emitter : field.m_Emitters)
			emitter->GetBinding().DrawModel(1);
	};
	drawAll(); // warm-up
	if (mesh.m_nDrawnVertices != 4LL * kMaxParticles)
	{
		state.SkipWithError("not every particle was drawn");
		return;
	}
	long allocations = 0;
	for (auto _ : state)
	{
		CAllocationCounter engineAllocations;
		CCountedAllocations news;
		drawAll();
		allocations += engineAllocations.Count() + news.Count();
	}
	Report(state, allocations);
}
BENCHMARK(BM_DrawParticles)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

std::vector<float> SortKeys()
{
	RandomSeed(5);
	std::vector<float> keys(kMaxParticles);
	for (float &key : keys)
		key = static_cast<float>(RandomInt(-2000, -20));
	return keys;
}

void BM_ParticleSortBuckets(benchmark::State &state)
{
	SpewOutputFunc(QuietSpew);
	ParticleField field(1);
	const std::vector<float> keys = SortKeys();
	ParticleMaterialBatch *batch = field.m_Emitters[0]->GetBinding().GetBatches()[0];
	// The answer first: from the head the particles' keys fall into
	// ascending buckets (keys tagged on the particles' x).
	{
		int i = 0;
		for (ParticleHeader *p = batch->m_Particles.m_pNext; p != &batch->m_Particles; p = p->m_pNext)
			p->m_Pos.x = keys[static_cast<size_t>(i++)];
		ParticleSortBuckets(batch, keys.data(), kMaxParticles, -2000, -20);
		const float width = 1980.0f / 31.9999f;
		float previous = -1e9f;
		for (ParticleHeader *p = batch->m_Particles.m_pNext; p != &batch->m_Particles; p = p->m_pNext)
		{
			if (p->m_Pos.x + width < previous)
			{
				state.SkipWithError("the buckets are out of order");
				return;
			}
			previous = std::max(previous, p->m_Pos.x);
		}
	}
	for (auto _ : state)
		ParticleSortBuckets(batch, keys.data(), kMaxParticles, -2000, -20);
	state.counters["per_particle"] = benchmark::Counter(static_cast<double>(kMaxParticles),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleSortBuckets)->Unit(benchmark::kMicrosecond);

void BM_StdStableSort(benchmark::State &state)
{
	const std::vector<float> keys = SortKeys();
	std::vector<std::pair<float, int>> items(keys.size());
	for (auto _ : state)
	{
		for (size_t i = 0; i < keys.size(); ++i)
			items[i] = {keys[i], static_cast<int>(i)};
		std::stable_sort(items.begin(), items.end(),
			[](const std::pair<float, int> &a, const std::pair<float, int> &b) { return a.first < b.first; });
		benchmark::DoNotOptimize(items.data());
	}
	if (!std::is_sorted(items.begin(), items.end(),
			[](const std::pair<float, int> &a, const std::pair<float, int> &b) { return a.first < b.first; }))
		state.SkipWithError("not sorted");
	state.counters["per_particle"] = benchmark::Counter(static_cast<double>(kMaxParticles),
		benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMicrosecond);
} // namespace
