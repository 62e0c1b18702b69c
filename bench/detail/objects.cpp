// One view's detail props, as the view renderer runs them: 50,000 detail
// sprites over 500 slab leaves (leaf i is x 100 i .. 100 i + 100, every y
// within 400 units), faded for a view that moves along the leaves each
// iteration, then the visible leaves' sprites drawn back to front in
// batched quads (the full translucent pass), then the same leaves through
// the in-leaf pass with a closest point half way and none.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "detailtest.h"

namespace
{
constexpr int kLeaves = 500;
constexpr int kObjects = 50000;

std::vector<uint8> FieldOfSprites()
{
	CDetailLump lump;
	lump.m_Sprites.push_back(DetailTestSprite());
	lump.m_Sprites.push_back(DetailSpriteRecord{-4.0f, 8.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f});
	std::mt19937 random(49);
	std::uniform_real_distribution<float> within(0.0f, 99.0f), side(-400.0f, 400.0f);
	for (int i = 0; i < kObjects; ++i)
	{
		CDetailLump::Object object;
		const int leaf = i * kLeaves / kObjects;
		object.m_Origin.Init(leaf * 100.0f + within(random), side(random), 0.0f);
		object.m_nLeaf = static_cast<uint16>(leaf);
		object.m_nIndex = static_cast<uint16>(i % 2);
		object.m_nOrientation = static_cast<uint8>(i % 3);
		object.m_flScale = 1.5f;
		lump.m_Objects.push_back(object);
	}
	return lump.Bytes();
}

void BM_DetailView(benchmark::State &state)
{
	CDetailTestScope scope(kLeaves, FieldOfSprites());
	scope.m_Materials.m_Mesh.m_Inner.m_bKeepDrawn = false;
	CDetailObjectSystem &system = scope.System();
	if (system.ObjectCount() != kObjects)
	{
		state.SkipWithError("the lump did not load");
		return;
	}
	std::vector<int> leaves;
	float x = 1000.0f;
	for (auto _ : state)
	{
		x = x > kLeaves * 100.0f - 1000.0f ? 1000.0f : x + 37.0f;
		const Vector eye(x, 0.0f, 64.0f), forward(1.0f, 0.0f, 0.0f);
		system.BuildDetailObjectRenderLists(eye);
		// The leaves within the detail distance, farthest first.
		leaves.clear();
		const int last = static_cast<int>((x + 1200.0f) / 100.0f);
		for (int leaf = std::min(last, kLeaves - 1); leaf >= std::max(0, last - 24); --leaf)
			leaves.push_back(leaf);
		system.BeginTranslucentDetailPass();
		system.RenderTranslucentDetailObjects(eye, forward, static_cast<int>(leaves.size()), leaves.data());
		const Vector halfway(x + 600.0f, 0.0f, 64.0f);
		for (int leaf : leaves)
		{
			system.RenderTranslucentDetailObjectsInLeaf(eye, forward, leaf, &halfway);
			system.RenderTranslucentDetailObjectsInLeaf(eye, forward, leaf, nullptr);
		}
	}
	state.counters["quads"] = benchmark::Counter(
		static_cast<double>(scope.m_Materials.m_Mesh.m_Inner.m_nDrawnVertices) / 4.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetailView)->Unit(benchmark::kMicrosecond);
} // namespace
