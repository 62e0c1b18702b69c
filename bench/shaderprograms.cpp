// The host's versions of the shader library's programs: the separable
// Gaussian pair ("zyr_gaussx" then "zyr_gaussy") over a 1024 x 512 target
// through the material system and the shader library, at 1 and 8 rasteriser
// threads, beside pixman's separable convolution with the same nine weights
// each way (one pass, edges padded as the host's targets clamp). The two
// pictures are compared before anything is timed. Then one pass of the
// growing-offset blur and one night-vision composite over 640 x 480, the
// passes the night chain repeats, at 1 and 8 threads.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/render/materialsystem.h"
#include "host/render/shadersystem.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

#ifdef ZYR_SHADER_LIBRARY
namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 512;
// The programs' kernel: the centre, then 1 to 4 texels out.
constexpr double kWeights[5] = {0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162};

void SetThreads(int threads)
{
	static bool registered = (CHostMaterialSystemHardwareConfig::RegisterSettings(true), true);
	(void)registered;
	if (ConVar *var = GetCVarIF()->FindVar("host_render_threads"))
		var->SetStringValue(std::to_string(threads).c_str());
}

uint8 SourceByte(size_t i)
{
	return static_cast<uint8>((i * 2654435761u) >> 24);
}

// Targets A (the source), B and C; gaussx draws A into B, gaussy B into C.
struct GaussScene
{
	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials{kWidth, kHeight};
	CHostTexture *m_pA, *m_pB, *m_pC;
	IMaterial *m_pX, *m_pY;
	bool m_bLoaded;

	GaussScene()
	{
		m_Materials.SetHardwareConfig(&m_Config);
		m_bLoaded = m_Materials.LoadShaderLibrary(ZYR_SHADER_LIBRARY);
		m_pA = Target("_rt_GaussA");
		m_pB = Target("_rt_GaussB");
		m_pC = Target("_rt_GaussC");
		for (size_t i = 0; i < m_pA->Pixels().size(); ++i)
			m_pA->Pixels()[i] = (i & 3) == 3 ? 255 : SourceByte(i);
		m_pX = m_Materials.MaterialFromText("bench/gaussx", "Other textures",
			"\"zyr_gaussx\" { \"$fbtexture\" \"_rt_GaussA\" \"$pixelsizex\" \"0.0009765625\" }", "bench");
		m_pY = m_Materials.MaterialFromText("bench/gaussy", "Other textures",
			"\"zyr_gaussy\" { \"$fbtexture\" \"_rt_GaussB\" \"$pixelsizey\" \"0.001953125\" }", "bench");
	}
	CHostTexture *Target(const char *name)
	{
		return m_Materials.OwnTexture(m_Materials.CreateNamedRenderTargetTexture(name, kWidth, kHeight, 0,
			IMAGE_FORMAT_RGBA8888, 0, 0, 0));
	}
	void Draw()
	{
		m_Materials.PushRenderTargetAndViewport(m_pB, 0, 0, kWidth, kHeight);
		m_Materials.DrawFullScreenQuad(m_pX);
		m_Materials.PopRenderTargetAndViewport();
		m_Materials.PushRenderTargetAndViewport(m_pC, 0, 0, kWidth, kHeight);
		m_Materials.DrawFullScreenQuad(m_pY);
		m_Materials.PopRenderTargetAndViewport();
	}
};

// pixman's one-pass separable convolution of the same source, RGBA bytes.
struct PixmanScene
{
	std::vector<uint32_t> m_Source, m_Dest;
	pixman_image_t *m_pSource, *m_pDest;
	std::vector<pixman_fixed_t> m_Params;

	PixmanScene() : m_Source(static_cast<size_t>(kWidth) * kHeight), m_Dest(m_Source.size())
	{
		uint8 *bytes = reinterpret_cast<uint8 *>(m_Source.data());
		for (size_t i = 0; i < m_Source.size() * 4; ++i)
			bytes[i] = (i & 3) == 3 ? 255 : SourceByte(i);
		m_pSource = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight, m_Source.data(), kWidth * 4);
		m_pDest = pixman_image_create_bits(PIXMAN_a8b8g8r8, kWidth, kHeight, m_Dest.data(), kWidth * 4);
		// Nine taps each way, no sub-pixel phases.
		m_Params = {pixman_int_to_fixed(9), pixman_int_to_fixed(9), 0, 0};
		for (int axis = 0; axis < 2; ++axis)
		{
			for (int k = -4; k <= 4; ++k)
				m_Params.push_back(pixman_double_to_fixed(kWeights[k < 0 ? -k : k]));
		}
		pixman_image_set_filter(m_pSource, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, m_Params.data(),
			static_cast<int>(m_Params.size()));
		pixman_image_set_repeat(m_pSource, PIXMAN_REPEAT_PAD);
	}
	~PixmanScene()
	{
		pixman_image_unref(m_pSource);
		pixman_image_unref(m_pDest);
	}
	void Draw()
	{
		pixman_image_composite32(PIXMAN_OP_SRC, m_pSource, nullptr, m_pDest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
	}
	const uint8 *Bytes() const { return reinterpret_cast<const uint8 *>(m_Dest.data()); }
};

// The largest difference of any byte between the host's pair and pixman.
int LargestDifference()
{
	SetThreads(1);
	GaussScene host;
	PixmanScene pixman;
	if (!host.m_bLoaded)
		return 256;
	host.Draw();
	pixman.Draw();
	int largest = 0;
	const std::vector<uint8> &ours = host.m_pC->Pixels();
	for (size_t i = 0; i < ours.size(); ++i)
	{
		const int difference = std::abs(static_cast<int>(ours[i]) - static_cast<int>(pixman.Bytes()[i]));
		largest = difference > largest ? difference : largest;
	}
	return largest;
}

void BM_GaussianPair(benchmark::State &state)
{
	// Each rounds once per pass, the host twice: a unit or two apart.
	static const int largest = LargestDifference();
	if (largest > 2)
	{
		state.SkipWithError(("the host's pair differs from pixman's by " + std::to_string(largest)).c_str());
		return;
	}
	state.counters["largest_difference"] = largest;
	SetThreads(static_cast<int>(state.range(0)));
	GaussScene scene;
	for (auto _ : state)
	{
		scene.Draw();
		benchmark::DoNotOptimize(scene.m_pC->Pixels().data());
	}
	SetThreads(1);
}
BENCHMARK(BM_GaussianPair)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixmanSeparableConvolution(benchmark::State &state)
{
	PixmanScene scene;
	for (auto _ : state)
	{
		scene.Draw();
		benchmark::DoNotOptimize(scene.m_Dest.data());
	}
}
BENCHMARK(BM_PixmanSeparableConvolution)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 640 x 480 frame with the night chain's materials over it.
struct NightScene
{
	CHostMaterialSystemHardwareConfig m_Config;
	CHostMaterialSystem m_Materials{640, 480};
	IMaterial *m_pBlur = nullptr;
	IMaterial *m_pComposite = nullptr;
	CHostTexture *m_pTarget = nullptr;

	NightScene()
	{
		m_Materials.SetHardwareConfig(&m_Config);
		if (!m_Materials.LoadShaderLibrary(ZYR_SHADER_LIBRARY))
			return;
		CHostTexture *frame =
			m_Materials.OwnTexture(m_Materials.FindTexture("_rt_FullFrameFB", "RenderTargets", false));
		for (size_t i = 0; i < frame->Pixels().size(); ++i)
			frame->Pixels()[i] = SourceByte(i);
		m_pTarget = m_Materials.OwnTexture(m_Materials.CreateNamedRenderTargetTexture("_rt_NightB", 640, 480, 0,
			IMAGE_FORMAT_RGBA8888, 0, 0, 0));
		m_pBlur = m_Materials.MaterialFromText("bench/blur", "Other textures",
			"\"zyr_camfx_blur\" { \"$blurtexture\" \"_rt_FullFrameFB\" \"$pixelsizex\" \"0.0015625\" "
			"\"$pixelsizey\" \"0.0020833\" \"$iteration\" \"3\" }",
			"bench");
		m_pComposite = m_Materials.MaterialFromText("bench/night", "Other textures",
			"\"zyr_nightvision_nv\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$blurtexture\" \"_rt_NightB\" "
			"\"$nvtexture\" \"effects/zyr_nvgradient\" \"$sltexture\" \"effects/zyr_noise\" }",
			"bench");
	}
	void Draw(IMaterial *material)
	{
		m_Materials.PushRenderTargetAndViewport(material == m_pBlur ? m_pTarget : nullptr, 0, 0, 640, 480);
		m_Materials.DrawFullScreenQuad(material);
		m_Materials.PopRenderTargetAndViewport();
	}
};

void BM_NightPass(benchmark::State &state)
{
	SetThreads(static_cast<int>(state.range(1)));
	NightScene scene;
	IMaterial *material = state.range(0) ? scene.m_pComposite : scene.m_pBlur;
	if (!material)
	{
		state.SkipWithError("the shader library did not load");
		return;
	}
	for (auto _ : state)
		scene.Draw(material);
	SetThreads(1);
}
// Argument 0: 0 the blur pass, 1 the composite; argument 1: threads.
BENCHMARK(BM_NightPass)->Args({0, 1})->Args({0, 8})->Args({1, 1})->Args({1, 8})->Unit(benchmark::kMillisecond)
	->UseRealTime();
} // namespace
#endif
