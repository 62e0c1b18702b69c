// The view's post-processing over the host's material system at 640 x 480:
// one view of each vision mode (0: the camera effect, 2 night, 3 thermal,
// 4 motion vision) with the journal and pixels off, the work the client and
// the material system do for it (lookups, parameters, target switches, the
// quads' set-up), and the allocations a view makes after the first; and the
// night chain drawn with pixels at 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "countingnew.h"
#include "engine/viewsetup.h"
#include "postprocesshost.h"

namespace
{
// The game's post-processing materials as their files give them.
const char *const kMaterials[][2] = {
	{"dev/camfx_brightpass", "\"zyr_camfx_brightpass\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$pixelsizex\" \"0\" "
							 "\"$pixelsizey\" \"0\" \"$bpcontrast\" \"1.55\" }"},
	{"dev/camfx_blur", "\"zyr_camfx_blur\" { \"$blurtexture\" \"_rt_SmallHDR0\" \"$pixelsizex\" \"0\" "
					   "\"$pixelsizey\" \"0\" \"$iteration\" \"1\" }"},
	{"dev/camfx_camera", "\"zyr_camfx_camera\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$blurtexture\" "
						 "\"_rt_SmallHDR0\" \"$pixelsizex\" \"0\" \"$pixelsizey\" \"0\" \"$bloomlvl\" \"0.55\" "
						 "\"$finalgamma\" \"0.75\" }"},
	{"dev/nightvision_brightpass", "\"zyr_nightvision_brightpass\" { \"$fbtexture\" \"_rt_FullFrameFB\" }"},
	{"dev/nightvision_nv", "\"zyr_nightvision_nv\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$blurtexture\" "
						   "\"_rt_SmallHDR0\" \"$bloomlvl\" \"0.55\" \"$finalgamma\" \"0.75\" }"},
	{"dev/zyr_gaussx", "\"zyr_gaussx\" { \"$fbtexture\" \"_rt_SmallHDR0\" \"$pixelsizex\" \"0\" }"},
	{"dev/zyr_gaussy", "\"zyr_gaussy\" { \"$fbtexture\" \"_rt_SmallHDR1\" \"$pixelsizey\" \"0\" }"},
	{"dev/thermalvision_tv2", "\"zyr_thermalvison_tv\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$blurtexture\" "
							  "\"_rt_SmallHDR0\" }"},
	{"dev/motionvision", "\"zyr_motionvision\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$blurtexture\" "
						 "\"_rt_SmallHDR0\" \"$bloomlvl\" \"0.55\" \"$finalgamma\" \"0.75\" }"},
};

void AddMaterials(CPostProcessHost &host)
{
	for (const auto &material : kMaterials)
	{
		if (!host.Materials().MaterialFromText(material[0], "Other textures", material[1], "bench"))
		{
			fprintf(stderr, "bench_vision: material %s not made\n", material[0]);
			abort();
		}
	}
}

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
	CPostProcessHost host(nullptr);
	AddMaterials(host);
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

// The night chain with pixels, at 1 and 8 threads.
void BM_NightChainPixels(benchmark::State &state)
{
	const char *threads = state.range(0) == 8 ? "8" : "1";
	CPostProcessHost host(nullptr);
	host.Set("host_render_threads", threads);
	AddMaterials(host);
	CViewRender render;
	const CViewSetupRecord view = FullView();
	for (auto _ : state)
		render.DrawNightVision(view);
}
BENCHMARK(BM_NightChainPixels)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace
