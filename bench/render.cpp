// The host's software renderer at 640 x 480: 10,000 textured, depth-tested
// triangles at 1, 2 and 8 threads; a bilinear full-screen pass (a 640 x 480
// texture drawn over the screen at a slight scale) beside pixman doing the
// same with its bilinear filter; 200 small rectangles at 1 and 8 threads;
// and a frame of the same draws while frames make no pixels (only the
// journal's work).
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/core/journal.h"
#include "host/render/materialsystem.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTriangles = 10000;

void SetSetting(const char *name, const char *value)
{
	static bool registered = (CHostMaterialSystemHardwareConfig::RegisterSettings(true), true);
	(void)registered;
	if (ConVar *var = GetCVarIF()->FindVar(name))
		var->SetStringValue(value);
}

// A material system at 640 x 480 with a 256 x 256 patterned texture on an
// "Unlit" material, and the full-frame texture on a second one.
struct Scene
{
	CHostMaterialSystem m_Materials;
	IMaterial *m_pTextured = nullptr;
	IMaterial *m_pFullFrame = nullptr;

	Scene()
	{
		m_Materials.SetBackBufferSize(kWidth, kHeight);
		ITexture *pattern = m_Materials.CreateProceduralTexture("bench/pattern", "", 256, 256,
			IMAGE_FORMAT_RGBA8888, 0);
		std::vector<uint8> &pixels = m_Materials.OwnTexture(pattern)->Pixels();
		for (size_t i = 0; i < pixels.size(); ++i)
			pixels[i] = static_cast<uint8>((i * 2654435761u) >> 24);
		m_pTextured = m_Materials.MaterialFromText("bench/textured", "", "\"Unlit\" { }", "bench");
		m_pTextured->FindVar("$basetexture", nullptr, false)->SetTextureValue(pattern);
		m_pFullFrame = m_Materials.MaterialFromText("bench/fullframe", "", "\"Unlit\" { }", "bench");
		ITexture *frame = m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", false);
		std::vector<uint8> &framePixels = m_Materials.OwnTexture(frame)->Pixels();
		for (size_t i = 0; i < framePixels.size(); ++i)
			framePixels[i] = static_cast<uint8>((i * 40503u) >> 8);
		m_pFullFrame->FindVar("$basetexture", nullptr, false)->SetTextureValue(frame);
	}

	// 10,000 triangles of about 30 pixels each way, spread over the
	// screen at random depths, in one mesh per 2,000.
	void DrawTriangles()
	{
		uint32 seed = 1;
		auto next = [&] {
			seed = seed * 1664525u + 1013904223u;
			return static_cast<float>(seed >> 8) / 16777216.0f;
		};
		for (int batch = 0; batch < kTriangles / 2000; ++batch)
		{
			IMesh *mesh = m_Materials.GetDynamicMesh(true, nullptr, nullptr, m_pTextured);
			mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
			MeshDesc_t desc;
			mesh->LockMesh(6000, 6000, desc);
			for (int v = 0; v < 6000; v += 3)
			{
				const float cx = next() * 2.0f - 1.0f, cy = next() * 2.0f - 1.0f, z = next();
				const float offsets[3][2] = {{-0.05f, -0.06f}, {0.05f, -0.04f}, {0.0f, 0.07f}};
				for (int k = 0; k < 3; ++k)
				{
					float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
						(v + k) * desc.m_VertexSize_Position);
					position[0] = cx + offsets[k][0];
					position[1] = cy + offsets[k][1];
					position[2] = z;
					float *texCoord = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pTexCoord[0]) +
						(v + k) * desc.m_VertexSize_TexCoord[0]);
					texCoord[0] = offsets[k][0] * 4.0f;
					texCoord[1] = offsets[k][1] * 4.0f;
				}
			}
			mesh->GenerateIndices(MATERIAL_TRIANGLES, 6000, desc);
			mesh->UnlockMesh(6000, 6000, desc);
			mesh->Draw();
		}
	}
};

void BM_Triangles(benchmark::State &state)
{
	SetSetting("host_render_threads", std::to_string(state.range(0)).c_str());
	Scene scene;
	static_cast<CHostMaterial *>(scene.m_pTextured)->SetMaterialVarFlag(MATERIAL_VAR_NOCULL, true);
	for (auto _ : state)
	{
		scene.m_Materials.ClearBuffers(true, true);
		scene.DrawTriangles();
	}
	SetSetting("host_render_threads", "1");
}
BENCHMARK(BM_Triangles)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whether a frame is the full-frame texture's texels (8, 6) to (631, 473)
// drawn bilinearly over the screen: each channel within 1 of the mix of
// its four texels (found here in double precision).
bool IsTheScaledFrame(const std::vector<uint8> &frame, const std::vector<uint8> &texels)
{
	for (int y = 0; y < kHeight; ++y)
	{
		for (int x = 0; x < kWidth; ++x)
		{
			const double s = 8.0 + (x + 0.5) * 624.0 / kWidth - 0.5, t = 6.0 + (y + 0.5) * 468.0 / kHeight - 0.5;
			const int s0 = static_cast<int>(s), t0 = static_cast<int>(t);
			const double ws = s - s0, wt = t - t0;
			for (int c = 0; c < 4; ++c)
			{
				const auto texel = [&](int tx, int ty) {
					return static_cast<double>(texels[(static_cast<size_t>(ty) * kWidth + tx) * 4 + c]);
				};
				const double top = texel(s0, t0) + (texel(s0 + 1, t0) - texel(s0, t0)) * ws;
				const double bottom = texel(s0, t0 + 1) + (texel(s0 + 1, t0 + 1) - texel(s0, t0 + 1)) * ws;
				const double mix = top + (bottom - top) * wt;
				if (std::abs(frame[(static_cast<size_t>(y) * kWidth + x) * 4 + c] - mix) > 1.0)
					return false;
			}
		}
	}
	return true;
}

void BM_FullScreenPass(benchmark::State &state)
{
	SetSetting("host_render_threads", std::to_string(state.range(0)).c_str());
	Scene scene;
	// Texels (8, 6) to (631, 473): a slight scale, so every pixel mixes four
	// texels.
	const auto draw = [&scene] {
		scene.m_Materials.DrawScreenSpaceRectangle(scene.m_pFullFrame, 0, 0, kWidth, kHeight, 8, 6, 631, 473,
			kWidth, kHeight);
	};
	draw();
	ITexture *frame = scene.m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", false);
	if (!IsTheScaledFrame(scene.m_Materials.BackBuffer().Pixels(), scene.m_Materials.OwnTexture(frame)->Pixels()))
	{
		fprintf(stderr, "BM_FullScreenPass: the pass does not draw the scaled frame\n");
		abort();
	}
	for (auto _ : state)
		draw();
	SetSetting("host_render_threads", "1");
}
BENCHMARK(BM_FullScreenPass)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmallRectangles(benchmark::State &state)
{
	// A HUD's worth of small draws: 200 textured 12 x 12 rectangles over
	// the screen.
	SetSetting("host_render_threads", std::to_string(state.range(0)).c_str());
	Scene scene;
	for (auto _ : state)
	{
		for (int i = 0; i < 200; ++i)
			scene.m_Materials.DrawScreenSpaceRectangle(scene.m_pTextured, (i * 37) % 620, (i * 53) % 460, 12, 12, 0,
				0, 11, 11, 256, 256);
	}
	SetSetting("host_render_threads", "1");
}
BENCHMARK(BM_SmallRectangles)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PixmanFullScreenPass(benchmark::State &state)
{
	std::vector<uint32_t> src(static_cast<size_t>(kWidth) * kHeight), dst(src.size());
	for (size_t i = 0; i < src.size(); ++i)
		src[i] = static_cast<uint32_t>(i * 2654435761u);
	pixman_image_t *source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
	pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
	pixman_transform_t transform;
	pixman_transform_init_scale(&transform, pixman_double_to_fixed(624.0 / kWidth),
		pixman_double_to_fixed(468.0 / kHeight));
	pixman_transform_translate(&transform, nullptr, pixman_int_to_fixed(8), pixman_int_to_fixed(6));
	pixman_image_set_transform(source, &transform);
	pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
	for (auto _ : state)
	{
		pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
		benchmark::DoNotOptimize(dst.data());
	}
	pixman_image_unref(source);
	pixman_image_unref(dest);
}
BENCHMARK(BM_PixmanFullScreenPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JournalOnlyFrame(benchmark::State &state)
{
	SetSetting("host_journal_render", "1");
	Scene scene;
	CHostJournal journal;
	scene.m_Materials.SetJournal(&journal);
	scene.m_Materials.SetDrawPixels(false);
	for (auto _ : state)
	{
		// A frame of a HUD's worth of draws, journaled without pixels: a
		// full-screen pass and ten small rectangles.
		scene.m_Materials.DrawFullScreenQuad(scene.m_pFullFrame);
		for (int i = 0; i < 10; ++i)
			scene.m_Materials.DrawScreenSpaceRectangle(scene.m_pTextured, i * 10, 0, 10, 10, 0, 0, 9, 9, 256, 256);
	}
	SetSetting("host_journal_render", "0");
}
BENCHMARK(BM_JournalOnlyFrame)->Unit(benchmark::kMicrosecond);
} // namespace
