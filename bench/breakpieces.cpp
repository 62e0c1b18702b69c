// Breaking a model with 8 "break" blocks (PropBreakableCreateAll): the
// blocks are read from the model's collision text, and the list is built
// twice per break (the entity-limit check and the spawning).
//
// BM_ParseBreakBlocks reads the text every time (what each break would cost
// without the per-model cache); BM_CachedBreakList takes the cached list;
// BM_BreakWithoutPieces is a whole break with the active gib limit at 0, so
// that every piece is refused before it is created: the break's own cost
// beside the pieces. Each checks its answer first.
#include <benchmark/benchmark.h>

#include <string>

#include "fakeengine.h"
#include "host/physics/physicscollision.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/physics/breakpieces.h"
#include "spewcapture.h"

namespace
{
std::string EightBlocks()
{
	std::string text = "solid { \"index\" \"0\" \"mass\" \"30\" }\n";
	for (int i = 0; i < 8; ++i)
		text += "break { \"model\" \"wood/board\" \"offset\" \"" + std::to_string(i * 4) +
				" 0 0\" \"fadetime\" \"10\" \"burst\" \"40\" \"health\" \"5\" }\n";
	return text;
}

// The fake engine with the crate model (8 blocks) and its piece model.
struct CBreakWorld
{
	CBreakWorld() : m_Text(EightBlocks()), m_Part(Vector(-16, -16, -16), Vector(16, 16, 16))
	{
		m_pList = &m_Part;
		m_Set = PhysCollideSet{1, &m_pList, m_Text.c_str()};
		g_pCollisionModels = &m_Collision;
		m_Engine.AddModel("models/wood/board.mdl", 3);
		m_nModel = m_Engine.AddModel("models/crate.mdl", 3);
		m_Engine.SetCollisionModelSet(m_nModel, &m_Set);
		ClearBreakModelListCache();
	}
	~CBreakWorld()
	{
		ClearBreakModelListCache();
		g_pCollisionModels = nullptr;
	}
	CFakeEngine m_Engine;
	CPhysicsCollision m_Collision;
	std::string m_Text;
	CPhysCollide m_Part;
	const CPhysCollide *m_pList;
	PhysCollideSet m_Set;
	int m_nModel;
};

void BM_ParseBreakBlocks(benchmark::State &state)
{
	CBreakWorld world;
	CUtlVector<BreakModelEntry> list;
	BuildBreakModelListFromText(list, world.m_Text.c_str(), 0.0f, 0);
	if (list.Count() != 8)
		state.SkipWithError("the text has 8 blocks");
	for (auto _ : state)
	{
		BuildBreakModelListFromText(list, world.m_Text.c_str(), 100.0f, 4);
		benchmark::DoNotOptimize(list.Count());
	}
}
BENCHMARK(BM_ParseBreakBlocks)->Unit(benchmark::kMicrosecond);

void BM_CachedBreakList(benchmark::State &state)
{
	CBreakWorld world;
	CUtlVector<BreakModelEntry> list;
	BuildBreakModelList(list, world.m_nModel, 100.0f, 4);
	if (list.Count() != 8)
		state.SkipWithError("the model has 8 blocks");
	for (auto _ : state)
	{
		BuildBreakModelList(list, world.m_nModel, 100.0f, 4);
		benchmark::DoNotOptimize(list.Count());
	}
}
BENCHMARK(BM_CachedBreakList)->Unit(benchmark::kMicrosecond);

void BM_BreakWithoutPieces(benchmark::State &state)
{
	CBreakWorld world;
	prop_active_gib_limit.SetIntValue(0);
	BreakPieceParams params;
	params.defaultBurstScale = 100.0f;
	params.defaultCollisionGroup = 4;
	if (!BreakPiecesFitEdictLimit(world.m_nModel, nullptr, params, nullptr, -1))
		state.SkipWithError("the pieces fit the entity limit");
	for (auto _ : state)
		PropBreakableCreateAll(world.m_nModel, nullptr, params, nullptr, -1, true);
	prop_active_gib_limit.SetIntValue(999999);
}
BENCHMARK(BM_BreakWithoutPieces)->Unit(benchmark::kMicrosecond);
} // namespace
