// Re-placing moved renderables: a level of 10,000 slab leaves (leaf i holds x
// from 100 i to 100 i + 100), 2,000 renderables of 60 to 260 units spread over
// it, and 30 % of them moved each frame and re-placed by the leaf system's
// before-render hook; beside the same work on a pair of
// std::unordered_multimap (leaf to renderable and renderable to leaf) fed by
// the same leaf query.
#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "fakeleafengine.h"
#include "spewcapture.h"

namespace
{
// Two benchmarks place 2,000 renderables in 10,000 leaves, then in each iteration take the next
// 600 entries of a seeded move list and re-place what moved. Each builds its own Moves from the
// same seed, so both follow the same positions. The first goes through CClientLeafSystem with the
// global engine pointer swapped for a fake; the second calls the leaf query itself and keeps the
// answers in CMultimapLeaves. The initial placement stays outside the timed loop in both.
constexpr int kLeaves = 10000;
constexpr int kRenderables = 2000;
constexpr int kMovedPerFrame = kRenderables * 3 / 10;

// Each frame's moves, drawn once: which renderable and its new low x.
struct Moves
{
	// m_Which and m_X run in step, one entry per move; m_Width is indexed by renderable, so a
	// renderable keeps its width wherever it goes.
	std::vector<int> m_Which;
	std::vector<float> m_X;
	std::vector<float> m_Width;

	Moves()
	{
		std::mt19937 random(48);
		// The highest low x, 999,700, plus the greatest width, 260, gives 999,960, still inside
		// the last leaf, which ends at 1,000,000.
		std::uniform_real_distribution<float> x(0.0f, kLeaves * 100.0f - 300.0f);
		std::uniform_real_distribution<float> width(60.0f, 260.0f);
		for (int i = 0; i < kRenderables; ++i)
			m_Width.push_back(width(random));
		// Sixteen frames of 600 moves, so the cursor wraps exactly at a frame's end. Draws may
		// repeat: one frame can name the same renderable twice.
		for (int i = 0; i < kMovedPerFrame * 16; ++i)
		{
			m_Which.push_back(static_cast<int>(random() % kRenderables));
			m_X.push_back(x(random));
		}
	}
};

void BM_LeafSystemReplaceMoved(benchmark::State &state)
{
	CFakeLeafEngine fake(kLeaves);
	IEngineClient *oldEngine = engine;
	// Set before the leaf system is built and put back only after the level unload, so the engine
	// calls made in between reach the fake.
	engine = &fake;
	const Moves moves;
	CClientLeafSystem system;
	system.OnLevelLoadBeforeEntities();
	std::vector<CFakeLeafRenderable> renderables(kRenderables);
	for (int i = 0; i < kRenderables; ++i)
	{
		renderables[i].SetX(moves.m_X[i], moves.m_X[i] + moves.m_Width[i]);
		system.RegisterRenderable(&renderables[i], RENDER_GROUP_OPAQUE_ENTITY);
	}
	system.PreRender();
	size_t next = 0;
	for (auto _ : state)
	{
		for (int i = 0; i < kMovedPerFrame; ++i, next = (next + 1) % moves.m_Which.size())
		{
			CFakeLeafRenderable &renderable = renderables[moves.m_Which[next]];
			renderable.SetX(moves.m_X[next], moves.m_X[next] + moves.m_Width[moves.m_Which[next]]);
			system.MarkRenderableMoved(renderable.m_hRender);
		}
		system.PreRender();
	}
	state.SetItemsProcessed(state.iterations() * kMovedPerFrame);
	system.OnLevelUnloadAfterEntities();
	engine = oldEngine;
}
BENCHMARK(BM_LeafSystemReplaceMoved)->Unit(benchmark::kMicrosecond);

// The same placement kept in two hash multimaps.
class CMultimapLeaves final : public ISpatialLeafEnumerator
{
public:
	bool VisitLeaf(int leaf, intptr_t context) override
	{
		const int renderable = static_cast<int>(context);
		m_LeafToRenderable.emplace(leaf, renderable);
		m_RenderableToLeaf.emplace(renderable, leaf);
		return true;
	}
	void Remove(int renderable)
	{
		const auto leaves = m_RenderableToLeaf.equal_range(renderable);
		// For a renderable in leaves 3 and 4 this erases one entry under each leaf. The break is
		// needed because erase invalidates entry; it belongs to the other map and stays valid.
		// That map's range is erased last, as this loop is still walking it.
		for (auto it = leaves.first; it != leaves.second; ++it)
		{
			auto inLeaf = m_LeafToRenderable.equal_range(it->second);
			for (auto entry = inLeaf.first; entry != inLeaf.second; ++entry)
			{
				if (entry->second == renderable)
				{
					m_LeafToRenderable.erase(entry);
					break;
				}
			}
		}
		m_RenderableToLeaf.erase(leaves.first, leaves.second);
	}

	std::unordered_multimap<int, int> m_LeafToRenderable;
	std::unordered_multimap<int, int> m_RenderableToLeaf;
};

void BM_MultimapPairReplaceMoved(benchmark::State &state)
{
	CFakeLeafQuery query;
	query.m_nLeafCount = kLeaves;
	const Moves moves;
	CMultimapLeaves leaves;
	// A box under 300 units wide crosses at most three leaf borders, so it touches at most four
	// leaves: 50 to 310 touches leaves 0 to 3. With 8,000 entries reserved, neither map rehashes
	// while timed.
	leaves.m_LeafToRenderable.reserve(kRenderables * 4);
	leaves.m_RenderableToLeaf.reserve(kRenderables * 4);
	std::vector<CFakeLeafRenderable> renderables(kRenderables);
	std::vector<bool> moved(kRenderables, false);
	std::vector<int> movedList;
	movedList.reserve(kMovedPerFrame);
	for (int i = 0; i < kRenderables; ++i)
	{
		renderables[i].SetX(moves.m_X[i], moves.m_X[i] + moves.m_Width[i]);
		query.EnumerateLeavesInBox(renderables[i].m_Mins, renderables[i].m_Maxs, &leaves, i);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		for (int i = 0; i < kMovedPerFrame; ++i, next = (next + 1) % moves.m_Which.size())
		{
			const int which = moves.m_Which[next];
			renderables[which].SetX(moves.m_X[next], moves.m_X[next] + moves.m_Width[which]);
			// A renderable drawn twice in a frame is listed once, and its last position counts,
			// because the bounds are read only after all the moves.
			if (!moved[which])
			{
				moved[which] = true;
				movedList.push_back(which);
			}
		}
		for (const int which : movedList)
		{
			leaves.Remove(which);
			Vector mins, maxs;
			renderables[which].GetDrawBoundsWorld(mins, maxs);
			query.EnumerateLeavesInBox(mins, maxs, &leaves, which);
			moved[which] = false;
		}
		movedList.clear();
	}
	state.SetItemsProcessed(state.iterations() * kMovedPerFrame);
}
BENCHMARK(BM_MultimapPairReplaceMoved)->Unit(benchmark::kMicrosecond);
} // namespace
