// One view's collection: 1,000 visible slab leaves holding 4,000 renderables
// (3,500 opaque, 400 translucent, 100 two-pass), each one to three leaves
// wide; the translucent render leaves are chosen, every leaf is collected in
// order and the translucent entries each leaf added are sorted by depth, as
// the view renderer does. Then the depth sort alone on per-leaf runs beside
// std::sort on the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/renderlist.h"
#include "client/view/viewrender.h"
#include "fakeleafengine.h"

namespace
{
constexpr int kLeaves = 1000;
constexpr int kRenderables = 4000;
constexpr int kTranslucent = 400;
constexpr int kTwoPass = 100;

struct View
{
	CFakeLeafEngine m_Engine{kLeaves};
	CClientLeafSystem m_System;
	// Sized once and never grown, because the leaf system is handed the address of each element.
	std::vector<CFakeLeafRenderable> m_Renderables = std::vector<CFakeLeafRenderable>(kRenderables);
	std::vector<unsigned short> m_Leaves;
	std::unique_ptr<CRenderList> m_pList = std::make_unique<CRenderList>();
	// Initialised before the constructor body replaces the global, so it holds the engine to put
	// back.
	IEngineClient *m_pOldEngine = engine;

	View()
	{
		engine = &m_Engine;
		SetActiveView(Vector(-100.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), VIEW_ID_MAIN);
		m_System.OnLevelLoadBeforeEntities();
		std::mt19937 random(48);
		// The low end stays below 99,700 and the width below 200, so no renderable reaches past
		// 99,900 of the 100,000 units the leaves span.
		std::uniform_real_distribution<float> x(0.0f, kLeaves * 100.0f - 300.0f);
		std::uniform_real_distribution<float> width(10.0f, 200.0f);
		for (int i = 0; i < kRenderables; ++i)
		{
			CFakeLeafRenderable &renderable = m_Renderables[i];
			const float low = x(random);
			renderable.SetX(low, low + width(random));
			// The index picks the group: 0 to 99 are two-pass, 100 to 499 translucent and 500 to
			// 3999 opaque. Positions are random, so the groups still mix along the row of leaves.
			int group = RENDER_GROUP_OPAQUE_ENTITY;
			if (i < kTwoPass)
				group = RENDER_GROUP_TWOPASS;
			else if (i < kTwoPass + kTranslucent)
				group = RENDER_GROUP_TRANSLUCENT_ENTITY;
			// Two-pass renderables count as translucent too, since part of them is drawn in that
			// pass.
			renderable.m_bTranslucent = group != RENDER_GROUP_OPAQUE_ENTITY;
			m_System.RegisterRenderable(&renderable, group);
		}
		m_System.PreRender();
		for (int leaf = 0; leaf < kLeaves; ++leaf)
			m_Leaves.push_back(static_cast<unsigned short>(leaf));
	}
	~View()
	{
		// The system is shut down while the fake engine is still the global one; only then is the
		// old pointer restored.
		m_System.OnLevelUnloadAfterEntities();
		engine = m_pOldEngine;
	}
};

void BM_CollectView(benchmark::State &state)
{
	View view;
	int frame = 0;
	int entries = 0;
	for (auto _ : state)
	{
		// Each pass gets a frame number of its own, and the same number goes to the leaf
		// assignment and to the collection.
		++frame;
		view.m_System.AssignTranslucentRenderLeaves(kLeaves, view.m_Leaves.data(), nullptr, frame);
		CRenderList &list = *view.m_pList;
		// Only the counts are cleared; the entries are overwritten in place. Without this the list
		// would go on growing from pass to pass.
		for (int &count : list.m_RenderGroupCounts)
			count = 0;
		RenderCollectInfo info{};
		info.m_pRenderList = &list;
		info.m_nRenderFrame = frame;
		for (int i = 0; i < kLeaves; ++i)
		{
			// The count before the leaf marks where its run starts. If it goes from 12 to 15,
			// entries 12 to 14 are sorted, and the order between leaves stays as collected.
			const int before = list.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];
			view.m_System.CollectLeafRenderables(view.m_Leaves[i], i, info);
			const int added = list.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY] - before;
			if (added > 0)
				SortTranslucentByDepth(&list.m_RenderGroups[RENDER_GROUP_TRANSLUCENT_ENTITY][before], added);
		}
		entries = list.m_RenderGroupCounts[RENDER_GROUP_OPAQUE_ENTITY] +
				  list.m_RenderGroupCounts[RENDER_GROUP_TRANSLUCENT_ENTITY];
		benchmark::DoNotOptimize(entries);
	}
	// 3,500 opaque and 400 translucent give one entry each and 100 two-pass give two, 4,100 in
	// all. A renderable that spans several leaves must not be listed once per leaf.
	if (entries != kRenderables + kTwoPass)
		state.SkipWithError("every renderable and two-pass half is one entry");
	state.counters["entries"] = entries;
}
BENCHMARK(BM_CollectView)->Unit(benchmark::kMicrosecond);

// Per-leaf runs of translucent entries (lengths 1 to 8) with scrambled depths.
struct Runs
{
	std::vector<CFakeLeafRenderable> m_Renderables;
	std::vector<RenderListEntry> m_Entries;
	std::vector<int> m_Lengths;

	explicit Runs(int count)
	{
		std::mt19937 random(48);
		std::uniform_real_distribution<float> depth(0.0f, 5000.0f);
		// The entries built below point into this vector, so they are made only after it is full.
		m_Renderables.reserve(count);
		for (int i = 0; i < count; ++i)
		{
			const float d = depth(random);
			// Bounds of 5 either side centre the renderable on d. With the view at x = -100
			// looking along +x, its depth is d + 100.
			m_Renderables.emplace_back(d - 5.0f, d + 5.0f);
		}
		for (CFakeLeafRenderable &renderable : m_Renderables)
			m_Entries.push_back(RenderListEntry{&renderable, 0, 0, 0});
		for (int left = count; left > 0;)
		{
			// Capped by what is left, so the lengths add up to count exactly: with 3 left and a
			// draw of 6, the last run is 3.
			const int length = std::min(left, 1 + static_cast<int>(random() % 8));
			m_Lengths.push_back(length);
			left -= length;
		}
		// Depth is measured from the active view, so it has to be set before either sort runs.
		SetActiveView(Vector(-100.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), VIEW_ID_MAIN);
	}
};

void BM_GapSortRuns(benchmark::State &state)
{
	Runs runs(static_cast<int>(state.range(0)));
	std::vector<RenderListEntry> work(runs.m_Entries.size());
	for (auto _ : state)
	{
		// The sort works in place, so the scrambled order is restored first; otherwise later
		// passes would sort runs already in order. The std::sort bench makes the same copy, so
		// both times include it.
		std::copy(runs.m_Entries.begin(), runs.m_Entries.end(), work.begin());
		RenderListEntry *run = work.data();
		for (const int length : runs.m_Lengths)
		{
			SortTranslucentByDepth(run, length);
			run += length;
		}
		benchmark::DoNotOptimize(work.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GapSortRuns)->Arg(500)->Arg(4000);

// std::sort on the same runs with the same keys, computed once per entry.
void BM_StdSortRuns(benchmark::State &state)
{
	Runs runs(static_cast<int>(state.range(0)));
	std::vector<RenderListEntry> work(runs.m_Entries.size());
	// Allocated once outside the loop; each run reuses the slots from the front.
	std::vector<std::pair<float, RenderListEntry>> keyed(runs.m_Entries.size());
	// Read after Runs is constructed, since its constructor sets the view.
	const Vector &origin = ActiveViewOrigin();
	const Vector &forward = ActiveViewForward();
	for (auto _ : state)
	{
		std::copy(runs.m_Entries.begin(), runs.m_Entries.end(), work.begin());
		size_t start = 0;
		for (const int length : runs.m_Lengths)
		{
			for (int i = 0; i < length; ++i)
			{
				IClientRenderable *renderable = work[start + i].m_pRenderable;
				Vector mins, maxs;
				renderable->GetDrawBounds(mins, maxs);
				const Vector centre = renderable->GetDrawOrigin() + (mins + maxs) * 0.5f;
				// The key is the distance of the bounds' centre along the view direction. Storing
				// it beside the entry keeps the comparisons from asking the renderable again.
				keyed[i] = {DotProduct(centre - origin, forward), work[start + i]};
			}
			// Ascending depth, nearest first, comparing the key alone.
			std::sort(keyed.begin(), keyed.begin() + length,
				[](const auto &a, const auto &b) { return a.first < b.first; });
			// Goes back to the run's own place in work, so runs never mix.
			for (int i = 0; i < length; ++i)
				work[start + i] = keyed[i].second;
			start += static_cast<size_t>(length);
		}
		benchmark::DoNotOptimize(work.data());
	}
	// Items are entries, not runs, which makes the rate comparable between the two sorts and the
	// two sizes.
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortRuns)->Arg(500)->Arg(4000);
} // namespace
