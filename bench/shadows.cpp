// The shadow manager's bookkeeping for one frame with 200 render-to-texture
// casters of which 40 stand in the visible leaf: PreRender with every caster
// moved (each rebuilt), then the silhouette pass with the budget of 32,
// beside the packer's churn when 300 records ask for fragments of every
// size frame after frame. The yardstick is 1.5 ms of a 15 ms frame for the
// client's bookkeeping. Before timing, the benchmark checks that the pass
// draws 32 silhouettes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/shadowtexturepacker.h"
#include "fakeleafengine.h"
#include "fakemodelinfoclient.h"
#include "host/render/renderservices.h"
#include "shadowcaster.h"
#include "testglobals.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"

namespace
{
constexpr int kCasters = 200;
constexpr int kVisible = 40;

struct ShadowScene
{
	CScopedTestGlobals globals{gpGlobals};
	CFakeLeafEngine leafEngine{8};
	CFakeLeafRenderView renderView;
	CFakeModelInfoClient modelInfo;
	CHostShadowMgr engineShadows;
	CTestShadowMaterials materials;
	CTestSilhouetteRender modelRender;
	std::vector<std::unique_ptr<CTestShadowCaster>> casters;

	ShadowScene()
	{
		engine = &leafEngine;
		render = &renderView;
		modelinfoclient = &modelInfo;
		shadowmgr = &engineShadows;
		g_pActiveMaterialSystem = &materials;
		modelrender = &modelRender;
		ClientLeafSystem()->OnLevelLoadBeforeEntities();
		ClientShadowMgr()->InitSystem();
		ClientShadowMgr()->OnLevelLoadBeforeEntities();
		for (int i = 0; i < kCasters; ++i)
		{
			const float half = 4.0f + static_cast<float>(i % 17);
			casters.push_back(std::make_unique<CTestShadowCaster>(modelInfo.At(modelInfo.studio),
				Vector(-half, -half, 0.0f), Vector(half, half, 2.0f * half)));
			CTestShadowCaster &caster = *casters.back();
			// The visible ones in leaf 0, the rest in leaves 3 to 7.
			caster.m_Origin.Init(i < kVisible ? 50.0f : 350.0f + static_cast<float>(i % 5) * 100.0f, 0.0f, 0.0f);
			caster.m_hShadow = ClientShadowMgr()->CreateShadow(caster.m_hEntity, 0x000E);
		}
		ClientShadowMgr()->PreRender();
	}
	~ShadowScene()
	{
		casters.clear();
		ClientShadowMgr()->OnLevelUnloadAfterEntities();
		ClientShadowMgr()->ShutdownSystem();
	}

	void Frame(int frame)
	{
		// Every caster moves a little and asks for a rebuild.
		for (auto &caster : casters)
		{
			caster->m_Origin.y = static_cast<float>(frame % 4);
			ClientShadowMgr()->AddStaleShadow(caster.get(), false);
		}
		ClientShadowMgr()->PreRender();
		ClientShadowMgr()->AdvanceFrame();
		++gpGlobals->m_nFrameCount;
		static const unsigned short leaves[] = {0};
		modelRender.m_Drawn.clear();
		ClientShadowMgr()->ComputeShadowTextures(nullptr, 1, leaves);
	}
};

void BM_ShadowFrame(benchmark::State &state)
{
	ShadowScene scene;
	scene.Frame(1);
	if (scene.modelRender.m_Drawn.size() != 32)
	{
		state.SkipWithError("the silhouette pass did not draw 32 silhouettes");
		return;
	}
	int frame = 2;
	for (auto _ : state)
	{
		scene.Frame(frame++);
		benchmark::DoNotOptimize(scene.modelRender.m_Drawn.data());
	}
}
BENCHMARK(BM_ShadowFrame)->Unit(benchmark::kMicrosecond);

void BM_PackerChurn(benchmark::State &state)
{
	CShadowTexturePacker packer;
	packer.Init();
	std::vector<unsigned short> records;
	for (int i = 0; i < 300; ++i)
		records.push_back(packer.AllocateTexture(16 << (i % 5)));
	std::srand(7);
	std::vector<float> areas;
	for (int i = 0; i < 300; ++i)
		areas.push_back(static_cast<float>(std::rand() % 70000));
	int offset = 0;
	for (auto _ : state)
	{
		packer.AdvanceFrame();
		int granted = 0;
		for (size_t i = 0; i < records.size(); ++i)
			granted += packer.UseTexture(records[i], (i + offset) % 3 == 0, areas[(i + offset) % areas.size()]);
		++offset;
		benchmark::DoNotOptimize(granted);
	}
}
BENCHMARK(BM_PackerChurn)->Unit(benchmark::kMicrosecond);
} // namespace
