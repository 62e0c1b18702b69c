// The software rasteriser: coverage by the top-left rule, depth, clip
// planes, lines, bilinear sampling, and the same pixels for any number of
// threads.
#include "host/render/rasterizer.h"
#include "host/render/rastersampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "tier1/checksum_md5.h"

namespace
{
constexpr int SIZE = 32;

struct Surface
{
	std::vector<uint8> m_RGBA = std::vector<uint8>(SIZE * SIZE * 4, 0);
	std::vector<float> m_Depth = std::vector<float>(SIZE * SIZE, 1.0f);
	RasterSurface Get()
	{
		return {m_RGBA.data(), m_Depth.data(), SIZE, SIZE};
	}
	const uint8 *Pixel(int x, int y) const { return &m_RGBA[(static_cast<size_t>(y) * SIZE + x) * 4]; }
};

// A vertex at pixel position (x, y) of the 32 x 32 viewport, depth z.
RasterVertex At(float x, float y, float z = 0.5f, float r = 1.0f, float g = 1.0f, float b = 1.0f, float a = 1.0f)
{
	RasterVertex v = {};
	v.m_Clip[0] = x / SIZE * 2.0f - 1.0f;
	v.m_Clip[1] = 1.0f - y / SIZE * 2.0f;
	v.m_Clip[2] = z;
	v.m_Clip[3] = 1.0f;
	v.m_Color[0] = r;
	v.m_Color[1] = g;
	v.m_Color[2] = b;
	v.m_Color[3] = a;
	return v;
}

RasterState FullView()
{
	RasterState state;
	state.m_nViewWidth = SIZE;
	state.m_nViewHeight = SIZE;
	return state;
}
} // namespace

TEST(Rasterizer, TrianglesSharingEdgesCoverEachPixelOnce)
{
	// A fan of triangles around an off-centre point, corners off the pixel
	// grid, drawn additively at a quarter: a pixel covered twice reads 128.
	struct Case
	{
		const char *name;
		float cx, cy;
	};
	const Case cases[] = {{"grid centre", 16.0f, 16.0f}, {"off grid", 15.3f, 14.7f}, {"on a pixel centre", 12.5f, 20.5f}};
	for (const Case &c : cases)
	{
		Surface surface;
		RasterState state = FullView();
		state.m_Blend = RASTER_BLEND_ADDITIVE;
		state.m_bDepthTest = false;
		std::vector<RasterVertex> vertices = {At(c.cx, c.cy, 0.5f, 0.25f, 0.25f, 0.25f)};
		const float ring[][2] = {{-3.2f, -2.9f}, {17.1f, -4.0f}, {35.3f, -3.7f}, {36.0f, 15.5f}, {35.2f, 35.9f},
			{16.6f, 34.4f}, {-2.6f, 36.1f}, {-4.4f, 16.2f}};
		for (const auto &p : ring)
			vertices.push_back(At(p[0], p[1], 0.5f, 0.25f, 0.25f, 0.25f));
		std::vector<int> indices;
		for (int i = 0; i < 8; ++i)
			indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % 8});
		CRasterizer raster;
		const int64 passed = raster.DrawTriangles(surface.Get(), state, vertices.data(), indices.data(), 8);
		EXPECT_EQ(passed, SIZE * SIZE) << c.name;
		int wrong = 0;
		for (int i = 0; i < SIZE * SIZE; ++i)
			wrong += surface.m_RGBA[static_cast<size_t>(i) * 4] != 64;
		EXPECT_EQ(wrong, 0) << c.name;
	}
}

TEST(Rasterizer, TopLeftRuleOnAnAxisAlignedSquare)
{
	// A square from (2.5, 2.5) to (6.5, 6.5), its edges (and the diagonal
	// its two triangles share) through pixel centres: those on its left and
	// top edges are in, those on its right and bottom edges out.
	Surface surface;
	const RasterState state = FullView();
	const std::vector<RasterVertex> v = {At(2.5f, 2.5f), At(6.5f, 2.5f), At(6.5f, 6.5f), At(2.5f, 6.5f)};
	const int indices[] = {0, 1, 2, 0, 2, 3};
	CRasterizer raster;
	EXPECT_EQ(raster.DrawTriangles(surface.Get(), state, v.data(), indices, 2), 16);
	EXPECT_EQ(surface.Pixel(2, 2)[0], 255);
	EXPECT_EQ(surface.Pixel(5, 5)[0], 255);
	EXPECT_EQ(surface.Pixel(6, 2)[0], 0);
	EXPECT_EQ(surface.Pixel(2, 6)[0], 0);
}

TEST(Rasterizer, DepthKeepsTheNearerSurfaceInEitherOrder)
{
	const std::vector<RasterVertex> v = {At(0, 0, 0.3f, 1, 0, 0), At(32, 0, 0.3f, 1, 0, 0), At(0, 32, 0.3f, 1, 0, 0),
		At(0, 0, 0.6f, 0, 1, 0), At(32, 0, 0.6f, 0, 1, 0), At(0, 32, 0.6f, 0, 1, 0)};
	const int nearFirst[] = {0, 1, 2, 3, 4, 5};
	const int farFirst[] = {3, 4, 5, 0, 1, 2};
	for (const int *order : {nearFirst, farFirst})
	{
		Surface surface;
		CRasterizer raster;
		raster.DrawTriangles(surface.Get(), FullView(), v.data(), order, 2);
		EXPECT_EQ(surface.Pixel(4, 4)[0], 255);
		EXPECT_EQ(surface.Pixel(4, 4)[1], 0);
		EXPECT_FLOAT_EQ(surface.m_Depth[4 * SIZE + 4], 0.3f);
	}
}

TEST(Rasterizer, ClipPlanesAndTheNearPlaneCutTriangles)
{
	// The whole view with a plane keeping x >= 10 (the distance is given
	// per vertex); a triangle partly behind the eye (z < 0) is cut there.
	Surface surface;
	RasterState state = FullView();
	state.m_nClipPlanes = 1;
	std::vector<RasterVertex> v = {At(0, 0), At(64, 0), At(0, 64)};
	for (RasterVertex &vertex : v)
		vertex.m_Distance[0] = (vertex.m_Clip[0] + 1.0f) * 16.0f - 10.0f;
	const int indices[] = {0, 1, 2};
	CRasterizer raster;
	EXPECT_EQ(raster.DrawTriangles(surface.Get(), state, v.data(), indices, 1), 22 * 32);
	EXPECT_EQ(surface.Pixel(9, 0)[0], 0);
	EXPECT_EQ(surface.Pixel(10, 0)[0], 255);

	Surface behind;
	std::vector<RasterVertex> w = {At(0, 0, -1.0f), At(64, 0, 1.0f), At(0, 64, 1.0f)};
	EXPECT_GT(raster.DrawTriangles(behind.Get(), FullView(), w.data(), indices, 1), 0);
	EXPECT_EQ(behind.Pixel(0, 0)[0], 0);
}

TEST(Rasterizer, LinesAreHalfOpenAndPointsOnePixel)
{
	Surface surface;
	const std::vector<RasterVertex> v = {At(2, 3.5f), At(12, 3.5f), At(20.5f, 2), At(20.5f, 7), At(25.2f, 30.9f)};
	const int lines[] = {0, 1, 2, 3};
	const int point[] = {4};
	CRasterizer raster;
	EXPECT_EQ(raster.DrawLines(surface.Get(), FullView(), v.data(), lines, 2), 10 + 5);
	EXPECT_EQ(surface.Pixel(2, 3)[0], 255);
	EXPECT_EQ(surface.Pixel(11, 3)[0], 255);
	EXPECT_EQ(surface.Pixel(12, 3)[0], 0);
	EXPECT_EQ(surface.Pixel(20, 6)[0], 255);
	EXPECT_EQ(raster.DrawPoints(surface.Get(), FullView(), v.data(), point, 1), 1);
	EXPECT_EQ(surface.Pixel(25, 30)[0], 255);
}

TEST(Rasterizer, SamplesBilinearlyWrappingOrClamping)
{
	// 2 x 1: black, white.
	const uint8 texels[] = {0, 0, 0, 255, 255, 255, 255, 255};
	RasterTexture texture;
	texture.m_pRGBA = texels;
	texture.m_nWidth = 2;
	texture.m_nHeight = 1;
	float rgba[4];
	CRasterizer::Sample(texture, 0, 0.25f, 0.5f, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 0.0f);
	CRasterizer::Sample(texture, 0, 0.5f, 0.5f, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 0.5f);
	// Past the right edge: wrapping mixes in the black texel again.
	CRasterizer::Sample(texture, 0, 1.0f, 0.5f, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 0.5f);
	texture.m_bClamp = true;
	CRasterizer::Sample(texture, 0, 1.0f, 0.5f, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 1.0f);
	// Far out or not a number: a texel, not a crash.
	CRasterizer::Sample(texture, 0, NAN, 1e30f, rgba);
	EXPECT_GE(rgba[0], 0.0f);
	// A level past the texture's one: its last level, not what follows it.
	CRasterizer::Sample(texture, 3, 0.75f, 0.5f, rgba);
	EXPECT_FLOAT_EQ(rgba[0], 1.0f);
}

// The texels converted to floats, four at a time with the odd ones at the
// end of a range, hold the bits Fetch computes from each texel's bytes:
// widths that are and are not multiples of four, the rows in two ranges
// whose split falls inside a group of four, every byte value.
TEST(Rasterizer, ConvertedTexelsHoldTheBitsOfTheirBytes)
{
	for (const int width : {1, 3, 4, 7, 13, 64})
	{
		const int height = 9;
		std::vector<uint8> texels(static_cast<size_t>(width) * height * 4);
		for (size_t i = 0; i < texels.size(); ++i)
			texels[i] = static_cast<uint8>(i * 37 + 11);
		RasterSampler sampler;
		sampler.Prepare({texels.data(), width, height, 1, false});
		// Spare floats past the end catch a write beyond the rows asked for.
		std::vector<float> unit(texels.size() + 8, -1.0f);
		sampler.MakeUnitTexels(0, 5, unit.data());
		sampler.MakeUnitTexels(5, height, unit.data());
		for (size_t i = texels.size(); i < unit.size(); ++i)
			EXPECT_EQ(unit[i], -1.0f) << width;
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				float expected[4];
				sampler.Fetch(x, y, expected);
				ASSERT_EQ(memcmp(expected, &unit[(static_cast<size_t>(y) * width + x) * 4], sizeof(expected)), 0)
					<< width << " wide, texel " << x << "," << y;
			}
		}
	}
}

TEST(Rasterizer, SamePixelsForAnyNumberOfThreads)
{
	// Many overlapping blended and depth-tested triangles.
	std::vector<RasterVertex> v;
	std::vector<int> indices;
	uint32 seed = 12345;
	auto next = [&] {
		seed = seed * 1103515245u + 12345u;
		return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
	};
	for (int t = 0; t < 200; ++t)
	{
		for (int k = 0; k < 3; ++k)
		{
			v.push_back(At(next() * 40.0f - 4.0f, next() * 40.0f - 4.0f, next(), next(), next(), next(), next()));
			indices.push_back(static_cast<int>(v.size()) - 1);
		}
	}
	RasterState state = FullView();
	state.m_Blend = RASTER_BLEND_ALPHA;
	state.m_bFog = true;
	state.m_flFogStart = 0.5f;
	state.m_flFogEnd = 1.5f;
	Surface one, eight;
	CRasterizer single, many;
	many.SetThreads(8);
	EXPECT_EQ(many.Threads(), 8);
	const int64 a = single.DrawTriangles(one.Get(), state, v.data(), indices.data(), 200);
	const int64 b = many.DrawTriangles(eight.Get(), state, v.data(), indices.data(), 200);
	EXPECT_EQ(a, b);
	EXPECT_EQ(one.m_RGBA, eight.m_RGBA);
	EXPECT_EQ(one.m_Depth, eight.m_Depth);
	many.SetThreads(1000);
	EXPECT_EQ(many.Threads(), CRasterizer::MAX_THREADS);
}


TEST(Rasterizer, RunBandsTakesEveryBandOnceJobAfterJob)
{
	// Jobs handed out back to back (the workers still awake from the last,
	// some still looking at it when the next is handed out) and after pauses
	// (asleep), a job of few bands after one of many and the other way
	// round, with the thread count changed between runs: each job's bands
	// all run, each once, and the job has finished when RunBands returns.
	CRasterizer raster;
	constexpr int MOST = 64;
	std::vector<std::atomic<int>> runs(MOST);
	for (int threads : {2, 8, 3, 24})
	{
		raster.SetThreads(threads);
		for (int job = 0; job < 20000; ++job)
		{
			const int bands = job % 2 ? MOST : 2 + job % 7;
			raster.RunBands(bands, [&](int band) { runs[static_cast<size_t>(band)].fetch_add(1); });
			for (int band = 0; band < MOST; ++band)
			{
				ASSERT_EQ(runs[static_cast<size_t>(band)].exchange(0), band < bands ? 1 : 0)
					<< threads << " threads, job " << job << ", band " << band;
			}
			if (job % 5000 == 0)
				std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	}
}

namespace
{
// Eight threads each make a rasteriser of eight threads, hand it twenty
// jobs of two and of eight bands and let it go (its destructor stops its
// workers), 600 times over; then the process ends with status 0. A worker
// that misses its stop sleeps for ever and its rasteriser's destructor
// waits for it: when no rasteriser has gone for 30 s the watchdog reports
// it and ends the process with status 1. The stop must fall within a few
// instructions of a worker's wake to be missed, so the runs are many and
// side by side.
[[noreturn]] void StopRasterisersOverAndOver()
{
	constexpr int CALLERS = 8, STOPS = 600, JOBS = 20, THREADS = 8;
	std::atomic<int> stopped{0};
	std::thread watchdog([&] {
		int last = -1;
		for (int quiet = 0; quiet < 300;)
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			const int now = stopped.load();
			quiet = now == last ? quiet + 1 : 0;
			last = now;
		}
		fprintf(stderr, "no rasteriser stopped its workers for 30 s (%d of %d stopped)\n", last, CALLERS * STOPS);
		fflush(stderr);
		_exit(1);
	});
	watchdog.detach();
	std::vector<std::thread> callers;
	for (int caller = 0; caller < CALLERS; ++caller)
	{
		callers.emplace_back([&] {
			for (int stop = 0; stop < STOPS; ++stop)
			{
				CRasterizer raster;
				raster.SetThreads(THREADS);
				for (int job = 0; job < JOBS; ++job)
					raster.RunBands(job % 2 ? THREADS : 2, [](int) {});
				stopped.fetch_add(1);
			}
		});
	}
	for (std::thread &caller : callers)
		caller.join();
	_exit(0);
}
} // namespace

// Workers are stopped (a new thread count, the rasteriser's end) while
// some are still waking for the last job: each sees its stop wherever the
// stop falls among its looks at the job and the stop flag, and leaves. The
// runs go in a child process, which a worker that never leaves would keep
// waiting.
TEST(RasterizerDeathTest, StoppedWorkersAlwaysLeave)
{
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(StopRasterisersOverAndOver(), testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style);
}

namespace
{
std::string SurfaceMd5(const Surface &surface)
{
	MD5Context_t context;
	MD5_Init(&context);
	MD5_Update(&context, surface.m_RGBA.data(), static_cast<int>(surface.m_RGBA.size()));
	MD5_Update(&context, reinterpret_cast<const uint8 *>(surface.m_Depth.data()),
		static_cast<int>(surface.m_Depth.size() * sizeof(float)));
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &context);
	return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
}

// A texture of width x height with levels mip levels of patterned texels.
std::vector<uint8> Texels(int width, int height, int levels)
{
	size_t count = 0;
	for (int w = width, h = height, i = 0; i < levels; ++i, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
		count += static_cast<size_t>(w) * h * 4;
	std::vector<uint8> texels(count);
	for (size_t i = 0; i < count; ++i)
		texels[i] = static_cast<uint8>((i * 2654435761u) >> 23);
	return texels;
}
} // namespace

TEST(Rasterizer, TexturedBlendedFoggedTrianglesGiveThePinnedPixels)
{
	// Perspective triangles (w from 0.5 to 2.5) with texture coordinates
	// well past 0..1, over a patterned surface, in each sampling and
	// shading mode; RGBA and depth hashed.
	const std::vector<uint8> wrapped = Texels(16, 8, 5), odd = Texels(6, 10, 1), normals = Texels(4, 4, 1);
	RasterTexture mipmapped{wrapped.data(), 16, 8, 5, false};
	RasterTexture clamped{odd.data(), 6, 10, 1, true};
	RasterTexture repeated{odd.data(), 6, 10, 1, false};
	RasterTexture normalMap{normals.data(), 4, 4, 1, false};
	RasterTexture screen{wrapped.data(), 32, 4, 1, true};
	struct Case
	{
		const char *name;
		std::function<void(RasterState &)> set;
		const char *md5;
	};
	const Case cases[] = {
		{"mip levels, wrapped", [&](RasterState &s) { s.m_pTexture = &mipmapped; },
			"ec2b1ef66bc4ef0a86d8eeae1356b825"},
		{"clamped", [&](RasterState &s) { s.m_pTexture = &clamped; }, "6ddfdab578fda7d0482ffc2654cc61f7"},
		{"wrapped, odd size", [&](RasterState &s) { s.m_pTexture = &repeated; }, "b3bb0840f898ffc3bd5fc1c74019fd19"},
		{"alpha test and blend, fog",
			[&](RasterState &s) {
				s.m_pTexture = &mipmapped;
				s.m_bAlphaTest = true;
				s.m_flAlphaReference = 0.3f;
				s.m_Blend = RASTER_BLEND_ALPHA;
				s.m_bFog = true;
				s.m_flFogStart = 0.8f;
				s.m_flFogEnd = 2.0f;
				s.m_FogColor[1] = 0.5f;
			},
			"249581545055eacd471e6367cc229214"},
		{"additive, tinted",
			[&](RasterState &s) {
				s.m_pTexture = &repeated;
				s.m_Blend = RASTER_BLEND_ADDITIVE;
				s.m_ConstantColor[2] = 0.25f;
			},
			"6eaeec94f8ea08db03bdf296d15010cf"},
		{"modulate, no depth write",
			[&](RasterState &s) {
				s.m_pTexture = &clamped;
				s.m_Blend = RASTER_BLEND_MODULATE;
				s.m_bDepthWrite = false;
			},
			"69e8c9ad3e12d2dedf583ce0ae69a49c"},
		{"refraction",
			[&](RasterState &s) {
				s.m_pTexture = &screen;
				s.m_bScreenTexture = true;
				s.m_pNormalMap = &normalMap;
				s.m_flRefractAmount = 0.1f;
			},
			"db65e9647402e26a47f8edd45c609e7f"},
		{"a view far larger than the surface",
			[&](RasterState &s) {
				s.m_pTexture = &mipmapped;
				s.m_nViewX = -2990;
				s.m_nViewY = -1500;
				s.m_nViewWidth = 6000;
				s.m_nViewHeight = 3000;
			},
			"f4d975314574ca861bb00854c5ae077d"},
		{"untextured, no colour write", [&](RasterState &s) { s.m_bColorWrite = false; },
			"a5001b6784476cce7cccd064416cacfa"},
	};
	for (const Case &c : cases)
	{
		std::vector<RasterVertex> v;
		std::vector<int> indices;
		uint32 seed = 777;
		auto next = [&] {
			seed = seed * 1103515245u + 12345u;
			return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
		};
		for (int t = 0; t < 60; ++t)
		{
			for (int k = 0; k < 3; ++k)
			{
				// One value per statement: arguments have no order of evaluation.
				float values[7];
				for (float &value : values)
					value = next();
				RasterVertex vertex = At(values[0] * 44.0f - 6.0f, values[1] * 44.0f - 6.0f, values[2], values[3],
					values[4], values[5], values[6]);
				const float w = 0.5f + next() * 2.0f;
				for (float &coord : vertex.m_Clip)
					coord *= w;
				vertex.m_TexCoord[0] = next() * 6.0f - 3.0f;
				vertex.m_TexCoord[1] = next() * 6.0f - 3.0f;
				v.push_back(vertex);
				indices.push_back(static_cast<int>(v.size()) - 1);
			}
		}
		RasterState state = FullView();
		c.set(state);
		std::string md5[2];
		for (int run = 0; run < 2; ++run)
		{
			Surface surface;
			for (size_t i = 0; i < surface.m_RGBA.size(); ++i)
				surface.m_RGBA[i] = static_cast<uint8>(i * 7);
			CRasterizer raster;
			raster.SetThreads(run ? 8 : 1);
			raster.DrawTriangles(surface.Get(), state, v.data(), indices.data(), 60);
			md5[run] = SurfaceMd5(surface);
		}
		EXPECT_EQ(md5[0], md5[1]) << c.name;
		EXPECT_EQ(md5[0], c.md5) << c.name;
	}
}

namespace
{
// A program whose colour shows the low bits of its coordinates, so that a
// coordinate one unit in the last place off changes the pixel; its block
// form counts its calls and leaves the block to the four form.
int g_nBlockCalls = 0;

void BitsOfCoordinates(const void *, int, int, __m128 u, __m128 v, const __m128 *, __m128 *rgba)
{
	const __m128i low = _mm_set1_epi32(0xFF);
	const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
	rgba[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_castps_si128(u), low)), scale);
	rgba[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_castps_si128(v), low)), scale);
	rgba[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(_mm_castps_si128(u), 8), low)), scale);
	rgba[3] = _mm_mul_ps(u, v);
}

bool CountedBlock(const void *, int, int, int, int, const float *, const float *, uint8 *, size_t)
{
	++g_nBlockCalls;
	return false;
}

void BitsOfCoordinatesRun(const void *context, int x, int y, int groups, const float *u, const float *v, int32 *words)
{
	for (int g = 0; g < groups; ++g)
	{
		__m128 rgba[4];
		BitsOfCoordinates(context, x + 4 * g, y, _mm_loadu_ps(u + 4 * g), _mm_loadu_ps(v + 4 * g), nullptr, rgba);
		_mm_storeu_si128(reinterpret_cast<__m128i *>(words + 4 * g), RasterSampling::Four::PackPixels(rgba));
	}
}

// The material system's full-screen quad over the viewport.
void FullScreenQuad(std::vector<RasterVertex> &vertices, std::vector<int> &indices)
{
	const float corners[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}};
	vertices.clear();
	for (const auto &corner : corners)
	{
		RasterVertex v = {};
		v.m_Clip[0] = corner[0];
		v.m_Clip[1] = corner[1];
		v.m_Clip[3] = 1.0f;
		v.m_TexCoord[0] = corner[2];
		v.m_TexCoord[1] = corner[3];
		v.m_Color[0] = v.m_Color[1] = v.m_Color[2] = v.m_Color[3] = 1.0f;
		vertices.push_back(v);
	}
	indices = {0, 1, 2, 0, 2, 3};
}
} // namespace

// A full-screen quad over a viewport of power-of-two sides is drawn as a
// screen pass, with the pixels (and count) the fill gives, pixels outside
// the viewport untouched; at other sides the fill draws it.
TEST(Rasterizer, ScreenPassesGiveTheFillsPixels)
{
	const struct
	{
		int surfaceWidth, surfaceHeight, x, y, width, height;
		bool pass;
	} cases[] = {
		{1024, 512, 0, 0, 1024, 512, true},
		{80, 40, 8, 4, 64, 32, true},
		{80, 40, 0, 0, 16, 16, true},
		{80, 40, 4, 2, 4, 1, true},
		{80, 40, 0, 0, 80, 40, false},
		{80, 40, 40, 0, 64, 32, false},
	};
	std::vector<RasterVertex> vertices;
	std::vector<int> indices;
	FullScreenQuad(vertices, indices);
	RasterProgram program;
	program.m_pShadeFour = BitsOfCoordinates;
	program.m_pShadeBlock = CountedBlock;
	for (const auto &c : cases)
	{
		RasterState state;
		state.m_nViewX = c.x;
		state.m_nViewY = c.y;
		state.m_nViewWidth = c.width;
		state.m_nViewHeight = c.height;
		state.m_bDepthTest = state.m_bDepthWrite = false;
		state.m_pProgram = &program;
		std::vector<uint8> pixels[2];
		int64 passed[2];
		for (int direct = 0; direct < 2; ++direct)
		{
			pixels[direct].resize(static_cast<size_t>(c.surfaceWidth) * c.surfaceHeight * 4);
			for (size_t i = 0; i < pixels[direct].size(); ++i)
				pixels[direct][i] = static_cast<uint8>(i * 7);
			CRasterizer raster;
			raster.SetThreads(3);
			raster.SetScreenPasses(direct != 0);
			g_nBlockCalls = 0;
			const RasterSurface surface = {pixels[direct].data(), nullptr, c.surfaceWidth, c.surfaceHeight};
			passed[direct] = raster.DrawTriangles(surface, state, vertices.data(), indices.data(), 2);
			EXPECT_EQ(g_nBlockCalls > 0, direct && c.pass) << c.width << "x" << c.height;
		}
		EXPECT_EQ(passed[0], passed[1]) << c.width << "x" << c.height;
		EXPECT_TRUE(pixels[0] == pixels[1]) << c.width << "x" << c.height << " at " << c.x << "," << c.y;
	}
}

// A program's run form takes a row's covered groups in runs (longer than
// one run of the fill's, partial at the edges): the pixels and the count are
// those of the four form, over triangles of any slope.
TEST(Rasterizer, RunsOfGroupsGiveTheFourFormsPixels)
{
	constexpr int WIDTH = 320, HEIGHT = 24;
	std::vector<RasterVertex> vertices;
	std::vector<int> indices;
	const float corners[][2] = {{-3.5f, 1.2f}, {317.3f, -2.0f}, {150.2f, 25.0f}, {2.0f, 23.9f}, {318.0f, 20.1f}};
	for (const auto &corner : corners)
	{
		RasterVertex v = {};
		v.m_Clip[0] = corner[0] / WIDTH * 2.0f - 1.0f;
		v.m_Clip[1] = 1.0f - corner[1] / HEIGHT * 2.0f;
		v.m_Clip[2] = 0.5f;
		v.m_Clip[3] = 1.0f + corner[0] / 400.0f;
		v.m_TexCoord[0] = corner[0] / 97.0f;
		v.m_TexCoord[1] = corner[1] / 13.0f;
		vertices.push_back(v);
	}
	indices = {0, 1, 2, 0, 2, 3, 1, 4, 2};
	RasterProgram four, run;
	four.m_pShadeFour = run.m_pShadeFour = BitsOfCoordinates;
	run.m_pShadeRun = BitsOfCoordinatesRun;
	std::vector<uint8> pixels[2];
	int64 passed[2];
	const RasterProgram *programs[2] = {&four, &run};
	for (int i = 0; i < 2; ++i)
	{
		RasterState state;
		state.m_nViewWidth = WIDTH;
		state.m_nViewHeight = HEIGHT;
		state.m_bDepthTest = state.m_bDepthWrite = false;
		state.m_pProgram = programs[i];
		pixels[i].assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0x5A);
		std::vector<float> depth(static_cast<size_t>(WIDTH) * HEIGHT, 1.0f);
		CRasterizer raster;
		passed[i] = raster.DrawTriangles({pixels[i].data(), depth.data(), WIDTH, HEIGHT}, state, vertices.data(),
			indices.data(), 3);
	}
	EXPECT_GT(passed[0], WIDTH * HEIGHT / 2);
	EXPECT_EQ(passed[0], passed[1]);
	EXPECT_TRUE(pixels[0] == pixels[1]);
}

// A white texel's byte, its channel's mix of texel values x (0..255) over
// 255, times 255 and rounded, is x rounded: the sixteen-pixel fill takes it
// so. The quotient and the product move x by less than 2^-16 in all, so the
// two can part only for x within 2^-14 of a half: each such float is
// checked.
TEST(Rasterizer, WhiteTexelBytesAreTheirMixesRounded)
{
	int64 checked = 0;
	for (int n = 0; n < 255; ++n)
	{
		const float half = static_cast<float>(n) + 0.5f, reach = 1.0f / 16384.0f;
		for (float x = half - reach; x <= half + reach; x = std::nextafter(x, 256.0f), ++checked)
		{
			const float texel = std::min(std::max(x / 255.0f, 0.0f), 1.0f);
			ASSERT_EQ(static_cast<int>(texel * 255.0f + 0.5f), static_cast<int>(x + 0.5f)) << x;
		}
	}
	EXPECT_GT(checked, 255 * 8);
}

// Textured triangles without a program, filled eight or sixteen pixels at a
// time where the processor allows, give the four-pixel fill's pixels, depths
// and counts: perspective triangles with coordinates past 0..1 and coloured
// vertices, over rows that end inside a group of eight, in each sampling
// and depth mode; and a picture drawn over a rectangle at a slight scale (a
// full-screen pass: neighbouring pixels read neighbouring texels), clamped
// and wrapped at its edges.
TEST(Rasterizer, WideFillGivesTheFourPixelFillsPixels)
{
	constexpr int WIDTH = 203, HEIGHT = 37;
	const std::vector<uint8> wrapped = Texels(16, 8, 5), odd = Texels(6, 10, 1), picture = Texels(211, 40, 1),
		square = Texels(256, 32, 1);
	RasterTexture mipmapped{wrapped.data(), 16, 8, 5, false};
	RasterTexture clamped{odd.data(), 6, 10, 1, true};
	RasterTexture frame{picture.data(), 211, 40, 1, true};
	RasterTexture tiled{square.data(), 256, 32, 1, false};
	struct Case
	{
		const char *name;
		const RasterTexture *texture;
		bool depth, white, scaled;
	};
	const Case cases[] = {
		{"mip levels, wrapped, depth", &mipmapped, true, false, false},
		{"clamped, no depth", &clamped, false, false, false},
		{"clamped, white vertices, depth", &clamped, true, true, false},
		{"wrapped, white vertices, no depth", &mipmapped, false, true, false},
		{"slight scale, clamped, no depth", &frame, false, true, true},
		{"slight scale, wrapped, depth", &tiled, true, true, true},
	};
	for (const Case &c : cases)
	{
		std::vector<RasterVertex> vertices;
		uint32 seed = 4242;
		auto next = [&] {
			seed = seed * 1103515245u + 12345u;
			return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
		};
		for (int k = 0; c.scaled ? k < 4 : k < 3 * 40; ++k)
		{
			if (c.scaled)
			{
				// A rectangle over most of the view, its texture coordinates
				// from about texel 2 to the far side (clamped) or from just
				// before the near side to a few texels short of the far one
				// (wrapped).
				RasterVertex v = {};
				const float right = k == 1 || k == 2 ? 1.0f : 0.0f, bottom = k >= 2 ? 1.0f : 0.0f;
				v.m_Clip[0] = right * 1.9f - 0.97f;
				v.m_Clip[1] = 0.96f - bottom * 1.93f;
				v.m_Clip[2] = 0.3f;
				v.m_Clip[3] = 1.0f;
				for (float &channel : v.m_Color)
					channel = 1.0f;
				const bool clampedEdges = c.texture->m_bClamp;
				v.m_TexCoord[0] = clampedEdges ? 0.01f + right * 0.99f : -0.002f + right * 0.967f;
				v.m_TexCoord[1] = clampedEdges ? 0.02f + bottom * 0.98f : -0.01f + bottom * 0.971f;
				vertices.push_back(v);
				continue;
			}
			float values[9];
			for (float &value : values)
				value = next();
			RasterVertex v = {};
			const float w = 0.5f + values[0] * 2.0f;
			v.m_Clip[0] = (values[1] * 2.6f - 1.3f) * w;
			v.m_Clip[1] = (values[2] * 2.6f - 1.3f) * w;
			v.m_Clip[2] = values[3] * w;
			v.m_Clip[3] = w;
			for (int ch = 0; ch < 4; ++ch)
				v.m_Color[ch] = c.white ? 1.0f : values[4 + ch];
			v.m_TexCoord[0] = values[8] * 6.0f - 3.0f;
			v.m_TexCoord[1] = next() * 6.0f - 3.0f;
			vertices.push_back(v);
		}
		std::vector<int> indices(vertices.size());
		for (size_t i = 0; i < indices.size(); ++i)
			indices[i] = static_cast<int>(i);
		if (c.scaled)
			indices = {0, 1, 2, 0, 2, 3};
		RasterState state;
		state.m_nViewWidth = WIDTH;
		state.m_nViewHeight = HEIGHT;
		state.m_bDepthTest = state.m_bDepthWrite = c.depth;
		state.m_pTexture = c.texture;
		// (The rectangles are drawn white, as full-screen passes are.)
		state.m_ConstantColor[1] = c.scaled ? 1.0f : 0.75f;
		std::vector<uint8> pixels[3];
		std::vector<float> depth[3];
		int64 passed[3];
		for (int wide = 0; wide < 3; ++wide)
		{
			pixels[wide].assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0x5A);
			depth[wide].assign(static_cast<size_t>(WIDTH) * HEIGHT, 0.8f);
			CRasterizer raster;
			raster.SetFillLanes(4 << wide);
			passed[wide] = raster.DrawTriangles({pixels[wide].data(), depth[wide].data(), WIDTH, HEIGHT}, state,
				vertices.data(), indices.data(), static_cast<int>(vertices.size() / 3));
		}
		EXPECT_GT(passed[0], WIDTH * HEIGHT / 4) << c.name;
		for (int wide = 1; wide < 3; ++wide)
		{
			EXPECT_EQ(passed[0], passed[wide]) << c.name << ", " << (4 << wide) << " lanes";
			EXPECT_TRUE(pixels[0] == pixels[wide]) << c.name << ", " << (4 << wide) << " lanes";
			EXPECT_TRUE(depth[0] == depth[wide]) << c.name << ", " << (4 << wide) << " lanes";
		}
	}
}

// Screen rectangles (white, at w = 1, without depth, as full-screen passes
// and panels are drawn) filled eight or sixteen pixels at a time give the
// four-pixel fill's pixels and counts, whichever corner their triangles
// start from and whichever way they wind: reading texels inside the
// texture at a slight scale, enlarged or reduced, the whole texture up to
// its clamped edges, and a rectangle past the view (clipped into a fan)
// wrapping its texture, over rows that end inside a group of sixteen.
TEST(Rasterizer, ScreenRectanglesGiveTheFourPixelFillsPixels)
{
	constexpr int WIDTH = 203, HEIGHT = 37;
	const std::vector<uint8> picture = Texels(211, 40, 1), square = Texels(256, 32, 1);
	RasterTexture clamped{picture.data(), 211, 40, 1, true};
	RasterTexture wrapped{square.data(), 256, 32, 1, false};
	struct Case
	{
		const char *name;
		const RasterTexture *texture;
		float left, top, right, bottom; // clip space
		float u0, v0, u1, v1;
	};
	const Case cases[] = {
		{"inside, slight scale", &clamped, -1.0f, 1.0f, 1.0f, -1.0f, 0.02f, 0.05f, 0.97f, 0.93f},
		{"inside, enlarged", &clamped, -0.9f, 0.8f, 0.95f, -1.0f, 0.4f, 0.3f, 0.5f, 0.6f},
		{"inside, reduced", &wrapped, -1.0f, 1.0f, 0.2f, -0.3f, 0.01f, 0.1f, 0.99f, 0.8f},
		{"whole texture, clamped", &clamped, -1.0f, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
		{"past the view, wrapped", &wrapped, -1.3f, 1.2f, 0.9f, -1.1f, -0.3f, -0.2f, 1.4f, 1.1f},
	};
	for (const Case &c : cases)
	{
		const float corners[4][4] = {{c.left, c.top, c.u0, c.v0}, {c.right, c.top, c.u1, c.v0},
			{c.right, c.bottom, c.u1, c.v1}, {c.left, c.bottom, c.u0, c.v1}};
		std::vector<RasterVertex> vertices(4);
		for (int i = 0; i < 4; ++i)
		{
			vertices[i] = RasterVertex{};
			vertices[i].m_Clip[0] = corners[i][0];
			vertices[i].m_Clip[1] = corners[i][1];
			vertices[i].m_Clip[3] = 1.0f;
			vertices[i].m_TexCoord[0] = corners[i][2];
			vertices[i].m_TexCoord[1] = corners[i][3];
			for (float &channel : vertices[i].m_Color)
				channel = 1.0f;
		}
		RasterState state;
		state.m_nViewWidth = WIDTH;
		state.m_nViewHeight = HEIGHT;
		state.m_bDepthTest = state.m_bDepthWrite = false;
		state.m_pTexture = c.texture;
		for (int first = 0; first < 4; ++first)
		{
			for (int winding = 0; winding < 2; ++winding)
			{
				// The corners from the first on, clockwise or not.
				int order[4];
				for (int k = 0; k < 4; ++k)
					order[k] = (first + (winding ? 4 - k : k)) % 4;
				const int indices[6] = {order[0], order[1], order[2], order[0], order[2], order[3]};
				std::vector<uint8> pixels[3];
				int64 passed[3];
				for (int wide = 0; wide < 3; ++wide)
				{
					pixels[wide].assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0x5A);
					CRasterizer raster;
					raster.SetFillLanes(4 << wide);
					passed[wide] =
						raster.DrawTriangles({pixels[wide].data(), nullptr, WIDTH, HEIGHT}, state, vertices.data(), indices, 2);
				}
				EXPECT_GT(passed[0], WIDTH * HEIGHT / 4) << c.name;
				for (int wide = 1; wide < 3; ++wide)
				{
					EXPECT_EQ(passed[0], passed[wide]) << c.name << ", corner " << first << ", winding " << winding;
					EXPECT_TRUE(pixels[0] == pixels[wide]) << c.name << ", corner " << first << ", winding " << winding
														   << ", " << (4 << wide) << " lanes";
				}
			}
		}
	}
}
