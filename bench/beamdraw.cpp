// The beam drawing routines' cost: 1,000 noisy straight beams of 20 points
// each drawn through DrawBeamSegments into a counting dynamic mesh, per
// frame and per beam (the yardstick: a 16.7 ms frame, of which these should
// take at most 1 ms). Checked before timing: every beam draws its 40
// vertices in one draw, and a warm frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "allocationcounter.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "client/effects/spritemodeldata.h"
#include "client/view/viewrender.h"
#include "client/world/beamdraw.h"
#include "engine/edict.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
constexpr int kBeams = 1000;

struct Scene
{
	CEngineGlobals globals{};
	CFakeModelInfoClient models;
	CParticleTestMaterials materials;
	CSpriteModelData sprite;
	float noise[NOISE_DIVISIONS + 1];

	Scene()
	{
		SpewOutputFunc(QuietSpew);
		gpGlobals = &globals;
		modelinfoclient = &models;
		g_pActiveMaterialSystem = &materials;
		materials.m_Mesh.m_bKeepDrawn = false;
		materials.Add("sprites/glow", 64, 32);
		if (!sprite.LoadFromFile("sprites/glow"))
			abort();
		models.m_pSpriteData = &sprite;
		SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), 0);
		FillFractalNoise(noise, NOISE_DIVISIONS, 1.0f);
	}
	~Scene()
	{
		sprite.Release();
		g_pActiveMaterialSystem = nullptr;
		modelinfoclient = nullptr;
		gpGlobals = nullptr;
	}
	void Frame()
	{
		for (int i = 0; i < kBeams; ++i)
		{
			const float y = static_cast<float>(i % 100) * 4.0f - 200.0f;
			DrawBeamSegments(NOISE_DIVISIONS, noise, models.GetModel(3), 0.0f, 5, Vector(200, y, -50),
				Vector(0, 8, 200), 2.0f, 2.0f, 4.0f, 0.5f, 1.0f, 20, 0, Vector(1, 0.5f, 0.25f), 0.0f, 1.0f);
		}
	}
};

void BM_NoisyBeamsFrame(benchmark::State &state)
{
	Scene scene;
	scene.Frame();
	if (scene.materials.m_Mesh.m_nDraws != kBeams || scene.materials.m_Mesh.m_nDrawnVertices != 40LL * kBeams)
	{
		state.SkipWithError("the beams did not draw their 40 vertices each");
		return;
	}
	{
		CAllocationCounter counter;
		scene.Frame();
		if (counter.Count() != 0)
		{
			state.SkipWithError("a warm frame allocated");
			return;
		}
	}
	for (auto _ : state)
	{
		scene.Frame();
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_NoisyBeamsFrame)->Unit(benchmark::kMicrosecond);
} // namespace
