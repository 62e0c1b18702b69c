// Pixel visibility for 500 lights seen by two views (the main view and the
// 3-D sky's), a frame at a time: every light asked in each view, each view's
// proxies issued (counting pass and proxy), and the scene's end. The
// material system is a fake that answers every light with 100 possible and
// 60 visible pixels and keeps no geometry, so this is the system's own work: the
// lookups through the pools, the reads and the proxies' geometry. Checked
// before timing: every light answers 0.6 in both views. Aim: 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pixelvistest.h"
#include "spewcapture.h"

namespace
{
constexpr int kLights = 500;

struct Scene
{
	CPixelVisTestScope scope;
	std::vector<PixelVisQueryParams> lights;
	std::vector<PixelVisHandle> handles;

	Scene() : handles(kLights, 0)
	{
		SpewOutputFunc(QuietSpew);
		scope.m_Materials.m_Mesh.m_bKeepDrawn = false;
		scope.m_Materials.m_bRecordDrawn = false;
		for (int i = 0; i < kLights; ++i)
		{
			// A fan of lights in front of the view, 200 to 700 units out.
			const float y = static_cast<float>(i % 25 - 12) * 16.0f;
			const float z = static_cast<float>(i / 25 - 10) * 12.0f;
			lights.push_back(CPixelVisTestScope::Params(Vector(200.0f + static_cast<float>(i), y, z), 4.0f));
		}
	}

	float Frame()
	{
		float sum = 0.0f;
		for (int view : {1, 0})
		{
			SetActiveView(Vector(0, 0, 0), QAngle(0, 0, 0), view);
			for (int i = 0; i < kLights; ++i)
				sum += QueryPixelVisibility(lights[static_cast<size_t>(i)], &handles[static_cast<size_t>(i)]);
			PixelVisibilityEndView();
		}
		PixelVisibilityEndScene();
		++scope.m_Globals.m_nFrameCount;
		return sum;
	}
};

void BM_PixelVisibilityFrame(benchmark::State &state)
{
	Scene scene;
	// Every query counts 60 of 100 possible pixels: 0.6, reached after a few
	// frames of fading.
	scene.Frame();
	std::vector<int> &counts = scene.scope.m_Materials.m_CountByHandle;
	counts.assign(scene.scope.m_Materials.m_nNextQuery, -1);
	for (PixelVisHandle handle : scene.handles)
	{
		for (int view : {0, 1})
		{
			const PixelVisQuery *query = PixelVisibilitySystem().QueryOf(handle, view);
			if (!query)
				abort();
			counts[query->m_queryHandle] = 60;
			counts[query->m_queryHandleCount] = 100;
		}
	}
	float sum = 0.0f;
	for (int i = 0; i < 200; ++i)
		sum = scene.Frame();
	if (sum < 0.6f * 2 * kLights - 0.01f || sum > 0.6f * 2 * kLights + 0.01f)
	{
		fprintf(stderr, "pixel visibility answered %f in all, not %f\n", static_cast<double>(sum), 0.6 * 2 * kLights);
		abort();
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(scene.Frame());
	state.SetItemsProcessed(state.iterations() * kLights * 2);
}
BENCHMARK(BM_PixelVisibilityFrame)->Unit(benchmark::kMicrosecond);
} // namespace
