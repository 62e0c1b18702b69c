// The view's post-processing over the host's material system at 640 x 480,
// with the game's materials and the shader library's shaders: one view of
// each vision mode (0: the camera effect, 2 night, 3 thermal, 4 motion
// vision) with the journal and pixels off, counting the allocations a view
// makes after the first; the "zyr_motionvision" material drawn with its
// recorded half (a variable changed before each draw) and without; and the
// night chain drawn with pixels at 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "countingnew.h"
#include "engine/imaterial.h"
#include "engine/imaterialvar.h"
#include "engine/viewsetup.h"
#include "host/render/hostframe.h"
#include "postprocesshost.h"

#if defined(ZYR_SHADER_LIBRARY) && defined(ZYR_GAME_DIR)
namespace
{
using Chain = void (CViewRender::*)(const CViewSetupRecord &);

Chain ChainOf(int mode)
{
	switch (mode)
	{
	case 2:
		return &CViewRender::DrawNightVision;
	case 3:
		return &CViewRender::DrawThermalVision;
	case 4:
		return &CViewRender::DrawMotionVision;
	default:
		return &CViewRender::DrawCameraEffect;
	}
}

CViewSetupRecord FullView()
{
	CViewSetupRecord view;
	view.width = 640;
	view.height = 480;
	return view;
}

// The game's materials with the shader library; stops the program when the
// library does not load.
void LoadLibrary(CPostProcessHost &host)
{
	if (!host.Materials().LoadShaderLibrary(ZYR_SHADER_LIBRARY))
	{
		fprintf(stderr, "bench_vision: %s did not load\n", ZYR_SHADER_LIBRARY);
		abort();
	}
}

// The draws a view of the mode makes (the journal's count), checked before
// timing: 6 for the camera effect, 8 night, 4 thermal and motion.
int DrawsOfOneView(CPostProcessHost &host, CViewRender &render, int mode)
{
	host.Set("host_journal_render", "1");
	host.Journal().Clear();
	(render.*ChainOf(mode))(FullView());
	int draws = 0;
	for (const CHostJournal::Entry *entry : host.Journal().OfKind("render"))
		draws += entry->Field("op") == "draw";
	host.Journal().Clear();
	host.Set("host_journal_render", "0");
	return draws;
}

void BM_VisionView(benchmark::State &state)
{
	const int mode = static_cast<int>(state.range(0));
	CPostProcessHost host(ZYR_GAME_DIR);
	LoadLibrary(host);
	CViewRender render;
	const int expected = mode == 0 ? 6 : mode == 2 ? 8 : 4;
	if (DrawsOfOneView(host, render, mode) != expected)
	{
		state.SkipWithError("the chain did not draw its quads");
		return;
	}
	host.Materials().SetDrawPixels(false);
	const CViewSetupRecord view = FullView();
	(render.*ChainOf(mode))(view);
	g_nCountedAllocations = 0;
	long views = 0;
	for (auto _ : state)
	{
		g_bCountingAllocations = true;
		(render.*ChainOf(mode))(view);
		g_bCountingAllocations = false;
		++views;
	}
	state.counters["allocations_per_view"] =
		benchmark::Counter(static_cast<double>(g_nCountedAllocations) / static_cast<double>(views ? views : 1));
}
BENCHMARK(BM_VisionView)->Arg(0)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// "dev/motionvision" ("zyr_motionvision") over the screen with pixels off:
// range 1 changes "$bloomlvl" before each draw, so the pass records its
// state again; range 0 runs only the dynamic half.
void BM_MotionVisionMaterial(benchmark::State &state)
{
	const bool record = state.range(0) != 0;
	CPostProcessHost host(ZYR_GAME_DIR);
	LoadLibrary(host);
	IMaterial *material = host.Materials().FindMaterial("dev/motionvision", "Other textures", true, nullptr);
	bool found = false;
	IMaterialVar *bloom = material ? material->FindVar("$bloomlvl", &found, false) : nullptr;
	if (!material || !found || std::string(material->GetShaderName()) != "zyr_motionvision")
	{
		state.SkipWithError("dev/motionvision is not a zyr_motionvision material with $bloomlvl");
		return;
	}
	host.Materials().SetDrawPixels(false);
	host.Materials().DrawFullScreenQuad(material);
	float level = 0.5f;
	for (auto _ : state)
	{
		if (record)
		{
			level = level == 0.5f ? 0.55f : 0.5f;
			bloom->SetFloatValue(level);
		}
		host.Materials().DrawFullScreenQuad(material);
	}
}
BENCHMARK(BM_MotionVisionMaterial)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The night chain with pixels over the test card, at 1 and 8 threads.
void BM_NightChainPixels(benchmark::State &state)
{
	CPostProcessHost host(ZYR_GAME_DIR);
	host.Set("host_render_threads", state.range(0) == 8 ? "8" : "1");
	LoadLibrary(host);
	CHostFrame::DrawTestCard(host.Materials().BackBuffer());
	CViewRender render;
	const CViewSetupRecord view = FullView();
	for (auto _ : state)
		render.DrawNightVision(view);
}
BENCHMARK(BM_NightChainPixels)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace
#endif
