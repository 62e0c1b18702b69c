// The view renderer's frame: CViewRender::Render of a 640 x 480 main view
// over the host's render view and material system, with the render journal
// and pixels off and no post-processing (vision mode 5), so what is timed is
// the frame's own order of steps (the parts still recording stand in for
// theirs). The post-processing of each vision mode is bench_vision's; a
// frame costs this plus that.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "client/core/engineinterfaces.h"
#include "client/view/rendertargets.h"
#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "engine/iengineclient.h"
#include "engine/imaterialsystem.h"
#include "engine/imaterialsystemhardwareconfig.h"
#include "engine/ivrenderview.h"
#include "game/ibaseclientdll.h"
#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"

namespace
{
template <class T>
T *ClientInterface(const char *name)
{
	return static_cast<T *>(CEngineHost::ClientFactory(name, nullptr));
}

void BM_ViewFrame(benchmark::State &state)
{
	CEngineHost host;
	engine = ClientInterface<IEngineClient>(VENGINE_CLIENT_INTERFACE_VERSION);
	render = ClientInterface<IVRenderView>(VENGINE_RENDERVIEW_INTERFACE_VERSION);
	g_pActiveMaterialSystem = ClientInterface<IMaterialSystem>(MATERIAL_SYSTEM_INTERFACE_VERSION);
	g_pMaterialSystemHardwareConfig =
		ClientInterface<IMaterialSystemHardwareConfig>(MATERIAL_SYSTEM_HARDWARE_CONFIG_INTERFACE_VERSION);
	gpGlobals = &host.GetClientGlobals();
	host.GetMaterialSystem().SetDrawPixels(false);
	g_iLocalPlayerVision = 5;

	CViewRender renderer;
	renderer.Initialize();
	// The frames of one level: the screen effects start afresh on this
	// host's material system, as they do at each level.
	renderer.OnLevelInit();
	const ClientRect rect{0, 0, 640, 480};
	// What the frames say is kept (and still printed): the frame the game
	// draws copies its picture into the frame texture, and a copy the
	// material system refuses means the frame timed is not that one.
	CSpewCapture spew(true);
	renderer.OnRenderStart();
	renderer.Render(rect);
	const int viewsBefore = renderer.GetViewsRenderedCount();
	if (viewsBefore != 1 || spew.Contains("not a texture of the material system"))
	{
		fprintf(stderr, "bench_viewframe: the first frame drew %d views or had a copy refused\n", viewsBefore);
		abort();
	}
	for (auto _ : state)
	{
		renderer.OnRenderStart();
		renderer.Render(rect);
	}
	if (renderer.GetViewsRenderedCount() - viewsBefore != static_cast<int>(state.iterations()) ||
		spew.Contains("not a texture of the material system"))
	{
		fprintf(stderr, "bench_viewframe: a timed frame drew no view or had a copy refused\n");
		abort();
	}
	renderer.OnLevelShutdown();
	renderer.ShutDownRenderer();
	// The client forgets the render targets of this host's material system
	// as its library does at shutdown: the next run's host may sit at the
	// same address, and a kept target of this one would not be its own
	// (its copies of the frame would be refused).
	ReleaseAllRenderTargets();
	g_iLocalPlayerVision = 0;
	engine = nullptr;
	render = nullptr;
	g_pActiveMaterialSystem = nullptr;
	g_pMaterialSystemHardwareConfig = nullptr;
	gpGlobals = nullptr;
}
BENCHMARK(BM_ViewFrame)->Unit(benchmark::kMicrosecond);
} // namespace
