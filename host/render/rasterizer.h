// The host's software rasteriser: triangles, lines and points in clip space
// drawn into an RGBA8888 surface with a float depth per pixel.
//
// Triangles are clipped against the view volume (x and y within -w..w, z
// within 0..w) and up to MAX_CLIP_PLANES planes whose signed distances the
// caller gives per vertex, then set up in fixed point (4 bits below the
// pixel) and filled by the top-left rule at pixel centres: two triangles
// sharing an edge never both cover a pixel on it. Colour and texture
// coordinates are interpolated with perspective, depth linearly on screen.
// Everything per pixel depends only on that pixel's exact edge values, so
// the surface is cut into bands of rows drawn by any number of threads
// (1 to MAX_THREADS) with the same pixels for any count.
#pragma once

#include <emmintrin.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

struct RasterVertex
{
	float m_Clip[4];     // x, y, z, w after projection
	float m_Color[4];    // 0..1
	float m_TexCoord[2];
	float m_Distance[2]; // signed distances to the custom clip planes (kept >= 0)
};

// An RGBA8888 texture with its mip chain (largest level first).
struct RasterTexture
{
	const uint8 *m_pRGBA = nullptr;
	int m_nWidth = 0;
	int m_nHeight = 0;
	int m_nLevels = 1;
	bool m_bClamp = false; // clamp coordinates at the edges instead of wrapping
};

// A texture ready for sampling: each mip level's texels and size found
// once, and masks in place of remainders for power-of-two sizes. Prepared
// once per draw and sampled by any number of threads.
struct HOST_API RasterSampler
{
	static constexpr int MAX_LEVELS = 32;
	const uint8 *m_pLevel[MAX_LEVELS];
	int m_nWidth[MAX_LEVELS];
	int m_nHeight[MAX_LEVELS];
	// size - 1 for a power of two, else -1 (wrapped by remainders).
	int m_nMaskX[MAX_LEVELS];
	int m_nMaskY[MAX_LEVELS];
	int m_nLevels = 0;
	bool m_bClamp = false;
	// The top level's texels as 0..1 floats, RGBA per texel, when the
	// caller made them (MakeUnitTexels): the very values a sample on texel
	// centres computes, read in place of converting the bytes each time.
	// Null: the bytes are converted. Prepare leaves it null.
	const float *m_pUnit = nullptr;

	void Prepare(const RasterTexture &texture);
	// Converts the top level's rows y0..y1-1 into out (width x 4 floats a
	// row, in the same rows); a caller spreads the rows over threads and
	// then points m_pUnit at out.
	void MakeUnitTexels(int y0, int y1, float *out) const;
	// Bilinear sample of the top level at (u, v) (0..1 each): RGBA in 0..1.
	void Sample(float u, float v, float *rgba) const;
	// The top level's texel at (x, y), clamped or wrapped as the texture
	// is: RGBA in 0..1.
	void Fetch(int x, int y, float *rgba) const;
};

// A pixel program: the colour of each pixel computed from its position,
// its interpolated texture coordinates and vertex colour, in place of the
// texture and the constant colour (the alpha test, fog, depth and blending
// still follow the state). Called from every band's thread at once: it
// must only read its context.
struct RasterProgram
{
	void (*m_pShade)(const void *context, int x, int y, float u, float v, const float *color, float *rgba) =
		nullptr;
	const void *m_pContext = nullptr;
	// The same program for pixels x..x+3 of row y, a pixel per lane: each
	// lane computes, operation for operation, what m_pShade computes for its
	// pixel (so the pixels are the same either way). color and rgba are four
	// channels of four lanes. Null: the pixels are shaded one at a time.
	void (*m_pShadeFour)(const void *context, int x, int y, __m128 u, __m128 v, const __m128 *color,
		__m128 *rgba) = nullptr;
	// The same program over a block of a full-screen pass (CRasterizer's
	// screen passes): pixel (x, y) for x0 <= x < x1 and y0 <= y < y1 takes
	// the texture coordinates (u[x - x0], v[y - y0]) and a white vertex
	// colour, and its RGBA8888 bytes go to pixels + (y - y0) x stride +
	// (x - x0) x 4, the very bytes the fill packs from m_pShadeFour's
	// colours. x1 - x0 is a multiple of 4. False: the block is not one the
	// program takes this way (nothing written; the four form draws it).
	// Null: the four form draws every block.
	bool (*m_pShadeBlock)(const void *context, int x0, int x1, int y0, int y1, const float *u, const float *v,
		uint8 *pixels, size_t stride) = nullptr;
	// The same program over a run of groups of four pixels of row y, from
	// pixel x on, for programs whose colour does not depend on the vertex
	// colour: group g's pixels take the coordinates u[4g..4g+3] and
	// v[4g..4g+3] and their RGBA8888 words (the bytes the fill packs from
	// m_pShadeFour's colours) go to words[4g..4g+3]. Filling without depth,
	// the rasteriser hands a row's groups over in runs, so that the program
	// works through them in steps rather than a pixel group at a time.
	void (*m_pShadeRun)(const void *context, int x, int y, int groups, const float *u, const float *v,
		int32 *words) = nullptr;
};

enum RasterBlend
{
	RASTER_BLEND_OPAQUE,   // source
	RASTER_BLEND_ALPHA,    // source x alpha + destination x (1 - alpha)
	RASTER_BLEND_ADDITIVE, // destination + source x alpha
	RASTER_BLEND_MODULATE, // destination x source
};

struct RasterState
{
	int m_nViewX = 0, m_nViewY = 0, m_nViewWidth = 0, m_nViewHeight = 0;
	float m_flDepthNear = 0.0f, m_flDepthFar = 1.0f;
	bool m_bDepthTest = true;
	bool m_bDepthWrite = true;
	bool m_bColorWrite = true;
	RasterBlend m_Blend = RASTER_BLEND_OPAQUE;
	bool m_bAlphaTest = false;
	float m_flAlphaReference = 0.5f;
	// Triangles counter-clockwise on screen are not drawn.
	bool m_bCullBack = false;
	// Linear fog over the distance along the view (w).
	bool m_bFog = false;
	float m_flFogStart = 0.0f, m_flFogEnd = 1.0f;
	float m_FogColor[3] = {};
	int m_nClipPlanes = 0;
	// Multiplies every colour (the material's colour and alpha).
	float m_ConstantColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	// Sampled at the texture coordinates; null: white.
	const RasterTexture *m_pTexture = nullptr;
	// Refraction: m_pTexture is sampled at the pixel's own position (a copy
	// of the frame the size of the target or larger), moved by
	// m_flRefractAmount x the normal map's x and y (-1..1) when it has one.
	bool m_bScreenTexture = false;
	const RasterTexture *m_pNormalMap = nullptr;
	float m_flRefractAmount = 0.0f;
	// Replaces the texture and constant colour when set.
	const RasterProgram *m_pProgram = nullptr;
};

struct RasterSurface
{
	uint8 *m_pRGBA = nullptr; // RGBA8888, rows top first
	float *m_pDepth = nullptr; // null: no depth
	int m_nWidth = 0;
	int m_nHeight = 0;
};

namespace RasterSetup
{
struct SetupTriangle;
struct SetupLine;
} // namespace RasterSetup

class HOST_API CRasterizer
{
public:
	static constexpr int MAX_CLIP_PLANES = 2;
	static constexpr int MAX_THREADS = 64;
	// Rows per band.
	static constexpr int BAND_ROWS = 16;

	CRasterizer();
	~CRasterizer();
	CRasterizer(const CRasterizer &) = delete;
	CRasterizer &operator=(const CRasterizer &) = delete;

	// Threads that fill the bands (clamped to 1..MAX_THREADS).
	void SetThreads(int threads);
	int Threads() const { return m_nThreads; }

	// Draws the primitives of indices (3 per triangle, 2 per line, 1 per
	// point) and answers the pixels that passed the depth and alpha tests.
	int64 DrawTriangles(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
		const int *indices, int triangleCount);
	int64 DrawLines(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
		const int *indices, int lineCount);
	int64 DrawPoints(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
		const int *indices, int pointCount);

	// A program's full-screen quad (the material system's screen-space
	// rectangle over a whole viewport of power-of-two sides within the
	// surface) is drawn row by row without edge tests or interpolation:
	// each pixel's texture coordinates there are exactly those the fill
	// interpolates, so the pixels are the same. On by default; tests turn it
	// off to draw the same quad through the fill.
	void SetScreenPasses(bool on) { m_bScreenPasses = on; }
	// Textured triangles without a program are filled eight pixels at a
	// time where the processor has AVX2, or sixteen where it has AVX-512,
	// with the pixels of the four-pixel fill. On by default; tests turn it
	// off (or keep to eight) to compare them.
	void SetWideFill(bool on) { m_nFillLanes = on ? 16 : 4; }
	// The most pixels the fill takes at a time: 4, 8 or 16 (as the
	// processor allows).
	void SetFillLanes(int lanes) { m_nFillLanes = lanes; }

	// Samples a texture bilinearly at (u, v) of a mip level (0..1 each).
	static void Sample(const RasterTexture &texture, int level, float u, float v, float *rgba);

	// Runs job(band) for band 0..bands-1 over the threads; returns when all
	// are done. The material system converts a target's rows through it
	// too, so that the steps between draws spread over the same threads.
	// The job is called through a pointer to it (nothing is allocated).
	template <class Job> void RunBands(int bands, const Job &job)
	{
		RunJob(bands, &job, [](const void *callable, int band) { (*static_cast<const Job *>(callable))(band); });
	}

private:
	typedef void (*JobCall)(const void *job, int band);
	void RunJob(int bands, const void *job, JobCall call);
	// RunBands of a job answering a count per band; the sum.
	template <class Job> int64 CountBands(int bands, const Job &job)
	{
		// One count per band, added in band order after all are done.
		m_BandCounts.assign(static_cast<size_t>(bands > 0 ? bands : 0), 0);
		RunBands(bands, [&](int band) { m_BandCounts[static_cast<size_t>(band)] = job(band); });
		int64 total = 0;
		for (int64 count : m_BandCounts)
			total += count;
		return total;
	}
	void StopWorkers();
	void WorkerLoop(uint32 seen);
	// Draws the triangles as a screen pass when they are one (see
	// SetScreenPasses): true, with the pixels drawn in passed.
	bool DrawScreenPass(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
		const int *indices, int triangleCount, int64 &passed);

	// Takes bands of the current job (generation) until none is left.
	void TakeBands(uint32 generation);

	int m_nThreads = 1;
	std::vector<std::thread> m_Workers;
	// The job in hand. m_Claim holds the job's generation (high 32 bits) and
	// the next band to take (low 32 bits), so that a thread still holding an
	// older job's generation can never take one of a newer job's bands.
	// m_Wake is the generation the sleeping workers wait on (a futex word);
	// m_BandsLeft counts the bands not finished yet, and the caller sleeps
	// on it once it has nothing left to take.
	alignas(64) std::atomic<uint64> m_Claim{0};
	std::atomic<const void *> m_pJob{nullptr};
	std::atomic<JobCall> m_pJobCall{nullptr};
	std::atomic<int> m_nBands{0};
	alignas(64) std::atomic<int> m_BandsLeft{0};
	std::atomic<int> m_CallerWaiting{0};
	alignas(64) std::atomic<uint32> m_Wake{0};
	std::atomic<int> m_Sleepers{0};
	std::atomic<bool> m_bStop{false};
	alignas(64) uint32 m_nGeneration = 0;
	// Kept from draw to draw, so that a frame of draws allocates nothing:
	// the counts of CountBands, the set-up triangles of each chunk and the
	// set-up lines.
	std::vector<int64> m_BandCounts;
	std::vector<std::vector<RasterSetup::SetupTriangle>> m_Chunks;
	std::vector<RasterSetup::SetupLine> m_Lines;
	// The texture coordinates of a screen pass's columns and rows.
	std::vector<float> m_PassU, m_PassV;
	bool m_bScreenPasses = true;
	int m_nFillLanes = 16;
};
