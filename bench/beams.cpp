// The beam manager's per-frame advance: CViewRenderBeams::AdvanceBeams over
// 1,000 live beams (a third straight noisy beams, a third disks, a third
// shrinking point rings; fractal noise regenerated each frame for the noisy
// ones), per frame and per beam. The beams are not registered with the leaf
// system: this is the manager's own work. Checked before timing: all 1,000
// stay active and the noisy ones carry noise.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/effects/beams.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "spewcapture.h"

namespace
{
constexpr int kBeams = 1000;
constexpr int kSprite = 3;

struct Scene
{
	CEngineGlobals globals{};
	CFakeModelInfoClient models;
	CFakeEngineClient client;
	CViewRenderBeams beams;

	Scene()
	{
		SpewOutputFunc(QuietSpew);
		gpGlobals = &globals;
		modelinfoclient = &models;
		engine = &client;
		globals.m_flCurTime = 10.0f;
		globals.m_flFrameTime = 0.015f;
		beams.StartUp();
		for (int i = 0; i < kBeams; ++i)
		{
			BeamCreateParams params;
			params.m_nModelIndex = kSprite;
			params.m_flWidth = 4.0f;
			params.m_flEndWidth = 4.0f;
			params.m_flBrightness = 255.0f;
			params.m_bRenderable = false;
			const float x = static_cast<float>(i);
			switch (i % 3)
			{
			case 0:
				params.m_nType = TE_BEAMPOINTS;
				params.m_vecStart.Init(x, 0, 0);
				params.m_vecEnd.Init(x, 256, 64);
				params.m_flAmplitude = 2.0f;
				beams.MakePointBeam(params);
				break;
			case 1:
				params.m_nType = TE_BEAMDISK;
				params.m_vecStart.Init(x, 0, 0);
				params.m_vecEnd.Init(x, 0, 128);
				beams.MakeCircleBeam(params);
				break;
			default:
				params.m_vecCenter.Init(x, 0, 0);
				params.m_flStartRadius = 16.0f;
				params.m_flEndRadius = 256.0f;
				params.m_flLife = 0.0f;
				beams.MakePointRing(params);
				break;
			}
		}
	}
	~Scene()
	{
		beams.RemoveAllBeams();
		beams.ShutDown();
		engine = nullptr;
		modelinfoclient = nullptr;
		gpGlobals = nullptr;
	}
};

void BM_AdvanceBeams(benchmark::State &state)
{
	Scene scene;
	scene.beams.AdvanceBeams();
	bool noisy = false;
	for (Beam_t *beam = scene.beams.ActiveBeams(); beam; beam = beam->next)
		noisy = noisy || beam->rgNoise[64] != 0.0f;
	if (scene.beams.ActiveBeamCount() != kBeams || !noisy)
	{
		state.SkipWithError("the beams did not advance as set up");
		return;
	}
	for (auto _ : state)
	{
		scene.globals.m_flCurTime += scene.globals.m_flFrameTime;
		scene.beams.AdvanceBeams();
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * kBeams);
}
BENCHMARK(BM_AdvanceBeams)->Unit(benchmark::kMicrosecond);
} // namespace
