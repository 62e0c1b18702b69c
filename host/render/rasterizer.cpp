#include "host/render/rasterizer.h"
#include "host/render/rastersampling.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace
{
using RasterSampling::FloorToInt;
using RasterSampling::LoadTexel;
using RasterSampling::SampleLevel;
using RasterSampling::WrapCoord;

// Sub-pixel bits of the fixed-point set-up.
constexpr int SUBPIXEL_BITS = 4;
constexpr int SUBPIXEL = 1 << SUBPIXEL_BITS;
constexpr int HALF_PIXEL = SUBPIXEL / 2;
// Clipping against 7 planes (6 of the volume, w above 0) and the custom
// ones adds at most one vertex per plane to a triangle.
constexpr int MAX_POLYGON = 3 + 7 + CRasterizer::MAX_CLIP_PLANES;
// Viewports are kept within this many pixels of the origin so that fixed
// point positions and their products fit.
constexpr int MAX_VIEW_COORD = 1 << 15;

// Vertices with a coordinate that is not a number, infinite or beyond this
// are not drawn (their primitive is dropped), so that no product overflows.
constexpr float MAX_CLIP_COORD = 1e18f;

bool IsDrawable(const RasterVertex &v)
{
	for (float c : v.m_Clip)
	{
		if (!(c >= -MAX_CLIP_COORD && c <= MAX_CLIP_COORD))
			return false;
	}
	for (float d : v.m_Distance)
	{
		if (!(d >= -MAX_CLIP_COORD && d <= MAX_CLIP_COORD))
			return false;
	}
	return true;
}

int ClampCoord(int value)
{
	return value < -MAX_VIEW_COORD ? -MAX_VIEW_COORD : value > MAX_VIEW_COORD ? MAX_VIEW_COORD : value;
}

// Signed distance of a vertex to clip plane k: inside when >= 0.
float PlaneDistance(const RasterVertex &v, int k)
{
	switch (k)
	{
	case 0: return v.m_Clip[3] + v.m_Clip[0];
	case 1: return v.m_Clip[3] - v.m_Clip[0];
	case 2: return v.m_Clip[3] + v.m_Clip[1];
	case 3: return v.m_Clip[3] - v.m_Clip[1];
	case 4: return v.m_Clip[2];
	case 5: return v.m_Clip[3] - v.m_Clip[2];
	case 6: return v.m_Clip[3] - 1e-5f;
	default: return v.m_Distance[k - 7];
	}
}

RasterVertex Lerp(const RasterVertex &a, const RasterVertex &b, float t)
{
	RasterVertex out;
	for (int i = 0; i < 4; ++i)
	{
		out.m_Clip[i] = a.m_Clip[i] + (b.m_Clip[i] - a.m_Clip[i]) * t;
		out.m_Color[i] = a.m_Color[i] + (b.m_Color[i] - a.m_Color[i]) * t;
	}
	for (int i = 0; i < 2; ++i)
	{
		out.m_TexCoord[i] = a.m_TexCoord[i] + (b.m_TexCoord[i] - a.m_TexCoord[i]) * t;
		out.m_Distance[i] = a.m_Distance[i] + (b.m_Distance[i] - a.m_Distance[i]) * t;
	}
	return out;
}

// Clips a convex polygon in place against every plane; returns the count.
int ClipPolygon(RasterVertex *polygon, int count, int planes)
{
	RasterVertex scratch[MAX_POLYGON];
	for (int k = 0; k < 7 + planes && count > 0; ++k)
	{
		// A plane with every vertex inside leaves the polygon as it is.
		bool allInside = true;
		for (int i = 0; i < count && allInside; ++i)
			allInside = PlaneDistance(polygon[i], k) >= 0.0f;
		if (allInside)
			continue;
		int out = 0;
		for (int i = 0; i < count; ++i)
		{
			const RasterVertex &a = polygon[i];
			const RasterVertex &b = polygon[(i + 1) % count];
			const float da = PlaneDistance(a, k);
			const float db = PlaneDistance(b, k);
			if (da >= 0.0f)
				scratch[out++] = a;
			if ((da >= 0.0f) != (db >= 0.0f) && out < MAX_POLYGON)
				scratch[out++] = Lerp(a, b, da / (da - db));
		}
		count = out;
		memcpy(static_cast<void *>(polygon), scratch, sizeof(RasterVertex) * count);
	}
	return count;
}

// Clips a segment; false when nothing is left.
bool ClipSegment(RasterVertex &a, RasterVertex &b, int planes)
{
	for (int k = 0; k < 7 + planes; ++k)
	{
		const float da = PlaneDistance(a, k);
		const float db = PlaneDistance(b, k);
		if (da < 0.0f && db < 0.0f)
			return false;
		if (da < 0.0f)
			a = Lerp(a, b, da / (da - db));
		else if (db < 0.0f)
			b = Lerp(a, b, da / (da - db));
	}
	return true;
}

} // namespace

// The set-up records, named outside this file so that the rasteriser can
// keep their storage from draw to draw.
namespace RasterSetup
{
// A vertex on the screen: its position in pixels (and in fixed point), its
// depth, 1/w and the attributes divided by w.
struct ScreenVertex
{
	float m_X, m_Y, m_Z, m_InvW;
	int32 m_FixedX, m_FixedY;
	float m_Color[4]; // over w
	float m_TexCoord[2]; // over w
};

struct SetupTriangle
{
	ScreenVertex m_V[3];
	int64 m_Area;
	int m_MinX, m_MinY, m_MaxX, m_MaxY; // pixels, inclusive
	int m_nLevel;
};

struct SetupLine
{
	ScreenVertex m_A, m_B;
};
} // namespace RasterSetup

namespace
{
using RasterSetup::ScreenVertex;
using RasterSetup::SetupLine;
using RasterSetup::SetupTriangle;

ScreenVertex ToScreen(const RasterVertex &v, const RasterState &state)
{
	ScreenVertex out;
	const float invW = 1.0f / v.m_Clip[3];
	const float vx = static_cast<float>(ClampCoord(state.m_nViewX));
	const float vy = static_cast<float>(ClampCoord(state.m_nViewY));
	const float vw = static_cast<float>(ClampCoord(state.m_nViewWidth));
	const float vh = static_cast<float>(ClampCoord(state.m_nViewHeight));
	out.m_X = vx + (v.m_Clip[0] * invW + 1.0f) * 0.5f * vw;
	out.m_Y = vy + (1.0f - v.m_Clip[1] * invW) * 0.5f * vh;
	out.m_Z = state.m_flDepthNear + v.m_Clip[2] * invW * (state.m_flDepthFar - state.m_flDepthNear);
	out.m_InvW = invW;
	out.m_FixedX = static_cast<int32>(floorf(out.m_X * SUBPIXEL + 0.5f));
	out.m_FixedY = static_cast<int32>(floorf(out.m_Y * SUBPIXEL + 0.5f));
	for (int i = 0; i < 4; ++i)
		out.m_Color[i] = v.m_Color[i] * invW;
	for (int i = 0; i < 2; ++i)
		out.m_TexCoord[i] = v.m_TexCoord[i] * invW;
	return out;
}

// The pixels a draw may touch: the viewport within the surface.
struct Scissor
{
	int m_X0, m_Y0, m_X1, m_Y1; // exclusive ends
};

Scissor MakeScissor(const RasterSurface &surface, const RasterState &state)
{
	Scissor s;
	const int vx = ClampCoord(state.m_nViewX), vy = ClampCoord(state.m_nViewY);
	s.m_X0 = vx > 0 ? vx : 0;
	s.m_Y0 = vy > 0 ? vy : 0;
	const int x1 = vx + ClampCoord(state.m_nViewWidth);
	const int y1 = vy + ClampCoord(state.m_nViewHeight);
	s.m_X1 = x1 < surface.m_nWidth ? x1 : surface.m_nWidth;
	s.m_Y1 = y1 < surface.m_nHeight ? y1 : surface.m_nHeight;
	return s;
}

// The mip level whose texels are closest to one per pixel: ratio is texels
// per pixel by area, the level rounds log4 of it.
int ChooseLevel(float ratio, int levels)
{
	int level = 0;
	float step = 2.0f; // 4^level x 2: the ratio where the next level is nearer
	while (level + 1 < levels && ratio >= step)
	{
		++level;
		step *= 4.0f;
	}
	return level;
}

// 0..1 per lane; not a number gives 0.
inline __m128 Clamp01(__m128 value)
{
	return _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// Lanes 0..2 of rgb with lane 3 of alpha.
inline __m128 WithAlpha(__m128 rgb, __m128 alpha)
{
	const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
	return _mm_or_ps(_mm_andnot_ps(mask, rgb), _mm_and_ps(mask, alpha));
}

inline void StoreBytes(uint8 *pixel, __m128 value)
{
	const __m128i words = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(Clamp01(value), _mm_set1_ps(255.0f)),
		_mm_set1_ps(0.5f)));
	const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
	const int32 bits = _mm_cvtsi128_si32(packed);
	memcpy(pixel, &bits, sizeof(bits));
}

// What a draw needs per pixel besides the state: its textures prepared.
struct DrawContext
{
	const RasterSurface &m_Surface;
	const RasterState &m_State;
	RasterSampler m_Texture;
	RasterSampler m_NormalMap;
	__m128 m_ConstantColor;
	__m128 m_FogColor;
	// Triangles may be filled four pixels at a time (FillFour): opaque, no
	// alpha test, no fog, colour written, a texture (if any) sampled at its
	// own coordinates, and a pixel program (if any) that shades four.
	bool m_bFour;
	// Textured triangles of the four-pixel fill without a program may be
	// filled eight pixels at a time (wide::Fill) on processors with AVX2,
	// or sixteen (widest::Fill) on processors with AVX-512: the most lanes
	// the draw may use (4: neither).
	int m_nLanes = 4;

	DrawContext(const RasterSurface &surface, const RasterState &state) : m_Surface(surface), m_State(state)
	{
		m_bFour = state.m_Blend == RASTER_BLEND_OPAQUE && !state.m_bAlphaTest && !state.m_bFog &&
			state.m_bColorWrite && !state.m_bScreenTexture &&
			(!state.m_pProgram || state.m_pProgram->m_pShadeFour);
		if (state.m_pTexture)
			m_Texture.Prepare(*state.m_pTexture);
		if (state.m_pNormalMap)
			m_NormalMap.Prepare(*state.m_pNormalMap);
		m_ConstantColor = _mm_loadu_ps(state.m_ConstantColor);
		m_FogColor = _mm_setr_ps(state.m_FogColor[0], state.m_FogColor[1], state.m_FogColor[2], 0.0f);
	}
};

// Whether a pixel at depth z passes the depth test.
inline bool DepthPasses(const DrawContext &draw, size_t index, float z)
{
	const RasterSurface &surface = draw.m_Surface;
	return !(surface.m_pDepth && draw.m_State.m_bDepthTest && z > surface.m_pDepth[index]);
}

// Shades and writes one pixel that passed the depth test; true when it
// passed the alpha test too. color is the interpolated vertex colour.
bool ShadePixel(const DrawContext &draw, int x, int y, size_t index, __m128 vertexColor, float u, float v, float z,
	float w, int level)
{
	const RasterSurface &surface = draw.m_Surface;
	const RasterState &state = draw.m_State;
	__m128 color = _mm_mul_ps(vertexColor, draw.m_ConstantColor);
	if (state.m_pProgram)
	{
		float in[4], out[4];
		_mm_storeu_ps(in, vertexColor);
		state.m_pProgram->m_pShade(state.m_pProgram->m_pContext, x, y, u, v, in, out);
		color = _mm_loadu_ps(out);
	}
	else if (state.m_pTexture)
	{
		__m128 texel;
		if (state.m_bScreenTexture)
		{
			float offsetU = 0.0f, offsetV = 0.0f;
			if (state.m_pNormalMap)
			{
				float normal[4];
				_mm_storeu_ps(normal, SampleLevel(draw.m_NormalMap, 0, u, v));
				offsetU = (normal[0] * 2.0f - 1.0f) * state.m_flRefractAmount;
				offsetV = (normal[1] * 2.0f - 1.0f) * state.m_flRefractAmount;
			}
			const float su = (static_cast<float>(x) + 0.5f) / static_cast<float>(state.m_pTexture->m_nWidth);
			const float sv = (static_cast<float>(y) + 0.5f) / static_cast<float>(state.m_pTexture->m_nHeight);
			texel = SampleLevel(draw.m_Texture, 0, su + offsetU, sv + offsetV);
		}
		else
		{
			texel = SampleLevel(draw.m_Texture, level, u, v);
		}
		color = _mm_mul_ps(color, texel);
	}
	if (state.m_bAlphaTest &&
		_mm_cvtss_f32(_mm_shuffle_ps(color, color, _MM_SHUFFLE(3, 3, 3, 3))) < state.m_flAlphaReference)
		return false;
	if (state.m_bFog)
	{
		const float range = state.m_flFogEnd - state.m_flFogStart;
		float f;
		if (range > 0.0f)
		{
			f = (state.m_flFogEnd - w) / range;
			f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
		}
		else
		{
			f = w < state.m_flFogEnd;
		}
		const __m128 fogged = _mm_add_ps(_mm_mul_ps(color, _mm_set1_ps(f)), _mm_mul_ps(draw.m_FogColor,
			_mm_set1_ps(1.0f - f)));
		color = WithAlpha(fogged, color);
	}
	if (surface.m_pDepth && state.m_bDepthWrite)
		surface.m_pDepth[index] = z;
	if (!state.m_bColorWrite)
		return true;
	uint8 *pixel = surface.m_pRGBA + index * 4;
	if (state.m_Blend == RASTER_BLEND_OPAQUE)
	{
		StoreBytes(pixel, color);
		return true;
	}
	const __m128 dst = _mm_div_ps(LoadTexel(pixel), _mm_set1_ps(255.0f));
	const __m128 source = Clamp01(color);
	const __m128 a = _mm_shuffle_ps(source, source, _MM_SHUFFLE(3, 3, 3, 3));
	__m128 out;
	switch (state.m_Blend)
	{
	case RASTER_BLEND_ALPHA:
	{
		const __m128 keep = _mm_mul_ps(dst, _mm_sub_ps(_mm_set1_ps(1.0f), a));
		out = WithAlpha(_mm_add_ps(_mm_mul_ps(source, a), keep), _mm_add_ps(a, keep));
		break;
	}
	case RASTER_BLEND_ADDITIVE: out = WithAlpha(_mm_add_ps(dst, _mm_mul_ps(source, a)), dst); break;
	default: out = WithAlpha(_mm_mul_ps(dst, source), dst); break;
	}
	StoreBytes(pixel, out);
	return true;
}


// The four-pixel fill. Every lane does what ShadePixel does for its pixel,
// operation for operation, so the pixels are the same either way.
namespace four
{
using Floats = __m128;
using Ints = __m128i;

using RasterSampling::Four::CanSample;
using RasterSampling::Four::Sample;

inline Floats Weighted(Floats w0, Floats w1, Floats w2, float a0, float a1, float a2)
{
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, _mm_set1_ps(a0)), _mm_mul_ps(w1, _mm_set1_ps(a1))),
		_mm_mul_ps(w2, _mm_set1_ps(a2)));
}

// Whether the triangle's edge values over its box (and up to three pixels
// past it) fit 31 bits.
bool EdgesFit(const int64 *rowStart, const int64 *stepX, const int64 *stepY, int columns, int rows)
{
	for (int i = 0; i < 3; ++i)
	{
		const int64 bound = (rowStart[i] < 0 ? -rowStart[i] : rowStart[i]) +
			(stepX[i] < 0 ? -stepX[i] : stepX[i]) * (columns + 8) + (stepY[i] < 0 ? -stepY[i] : stepY[i]) * rows + 2;
		if (bound >= (int64(1) << 30))
			return false;
	}
	return true;
}

// The three edge values of four neighbouring pixels of a row, when they fit
// 31 bits (EdgesFit): a vector per edge.
class NarrowEdges
{
public:
	NarrowEdges(const int64 *stepX, const int64 *unbias)
	{
		for (int i = 0; i < 3; ++i)
		{
			const int32 s = static_cast<int32>(stepX[i]);
			m_Lanes[i] = _mm_setr_epi32(0, s, 2 * s, 3 * s);
			m_Step[i] = _mm_set1_epi32(4 * s);
			m_Unbias[i] = _mm_set1_epi32(static_cast<int32>(unbias[i]));
		}
	}
	void StartRow(const int64 *row)
	{
		for (int i = 0; i < 3; ++i)
			m_E[i] = _mm_add_epi32(_mm_set1_epi32(static_cast<int32>(row[i])), m_Lanes[i]);
	}
	// A bit per lane inside the triangle, of the first remaining lanes.
	int Covered(int remaining) const
	{
		const Ints valid = _mm_cmpgt_epi32(_mm_set1_epi32(remaining), _mm_setr_epi32(0, 1, 2, 3));
		const Ints inside = _mm_andnot_si128(_mm_srai_epi32(_mm_or_si128(_mm_or_si128(m_E[0], m_E[1]), m_E[2]), 31),
			valid);
		return _mm_movemask_ps(_mm_castsi128_ps(inside));
	}
	// The weight of edge i's vertex: its unbiased value over the area.
	Floats Weight(int i, Floats invArea) const
	{
		return _mm_mul_ps(_mm_cvtepi32_ps(_mm_add_epi32(m_E[i], m_Unbias[i])), invArea);
	}
	void Advance()
	{
		for (int i = 0; i < 3; ++i)
			m_E[i] = _mm_add_epi32(m_E[i], m_Step[i]);
	}

private:
	Ints m_E[3], m_Lanes[3], m_Step[3], m_Unbias[3];
};

// The same for any edge values: four 64-bit values per edge.
class WideEdges
{
public:
	WideEdges(const int64 *stepX, const int64 *unbias)
	{
		for (int i = 0; i < 3; ++i)
		{
			m_StepX[i] = stepX[i];
			m_Unbias[i] = unbias[i];
		}
	}
	void StartRow(const int64 *row)
	{
		for (int i = 0; i < 3; ++i)
		{
			for (int lane = 0; lane < 4; ++lane)
				m_E[i][lane] = row[i] + lane * m_StepX[i];
		}
	}
	int Covered(int remaining) const
	{
		int mask = 0;
		for (int lane = 0; lane < 4 && lane < remaining; ++lane)
			mask |= (m_E[0][lane] | m_E[1][lane] | m_E[2][lane]) >= 0 ? 1 << lane : 0;
		return mask;
	}
	Floats Weight(int i, Floats invArea) const
	{
		const int64 *e = m_E[i];
		const int64 unbias = m_Unbias[i];
		return _mm_mul_ps(_mm_setr_ps(static_cast<float>(e[0] + unbias), static_cast<float>(e[1] + unbias),
							  static_cast<float>(e[2] + unbias), static_cast<float>(e[3] + unbias)),
			invArea);
	}
	void Advance()
	{
		for (int i = 0; i < 3; ++i)
		{
			for (int lane = 0; lane < 4; ++lane)
				m_E[i][lane] += 4 * m_StepX[i];
		}
	}

private:
	int64 m_E[3][4];
	int64 m_StepX[3], m_Unbias[3];
};

// Channels whose value over w is, bit for bit, 1/w at every vertex of a
// triangle (a white vertex's).
inline void ColorsAreInvW(const SetupTriangle &tri, bool *colorIsInvW)
{
	for (int c = 0; c < 4; ++c)
	{
		colorIsInvW[c] = true;
		for (const ScreenVertex &vertex : tri.m_V)
			colorIsInvW[c] = colorIsInvW[c] && !memcmp(&vertex.m_Color[c], &vertex.m_InvW, sizeof(float));
	}
}

// Writes the words of LANES pixels whose lanes the mask covers; the pixels
// written.
template <int LANES> inline int WriteCovered(uint8 *pixels, const int32 *words, int mask)
{
	if (mask == (1 << LANES) - 1)
	{
		memcpy(pixels, words, LANES * sizeof(int32));
		return LANES;
	}
	int written = 0;
	for (int lane = 0; lane < LANES; ++lane)
	{
		if (mask & (1 << lane))
		{
			memcpy(pixels + lane * 4, &words[lane], sizeof(int32));
			++written;
		}
	}
	return written;
}

// The depths of LANES pixels of a row, of the lanes the mask covers (the
// others may lie past the row: they read 0).
template <int LANES> inline void ReadCoveredDepths(const float *depths, int mask, float *out)
{
	if (mask == (1 << LANES) - 1)
	{
		memcpy(out, depths, LANES * sizeof(float));
		return;
	}
	for (int lane = 0; lane < LANES; ++lane)
		out[lane] = mask & (1 << lane) ? depths[lane] : 0.0f;
}

// Writes the depths of the lanes the mask covers.
template <int LANES> inline void WriteCoveredDepths(float *depths, int mask, const float *z)
{
	for (int lane = 0; lane < LANES; ++lane)
	{
		if (mask & (1 << lane))
			depths[lane] = z[lane];
	}
}

// Fill for a program with a run form and no depth: each row's covered
// groups have their coordinates interpolated as Fill does, are shaded in
// runs of up to RUN_GROUPS and their covered pixels written.
template <class Edges>
int64 FillRuns(const DrawContext &draw, const SetupTriangle &tri, Edges &edges, int x0, int x1, int y0, int y1,
	int64 *row, const int64 *stepY, Floats area)
{
	constexpr int RUN_GROUPS = 32;
	const RasterSurface &surface = draw.m_Surface;
	const RasterProgram *program = draw.m_State.m_pProgram;
	const ScreenVertex &v0 = tri.m_V[0], &v1 = tri.m_V[1], &v2 = tri.m_V[2];
	float us[RUN_GROUPS * 4], vs[RUN_GROUPS * 4];
	int32 words[RUN_GROUPS * 4];
	int masks[RUN_GROUPS];
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		edges.StartRow(row);
		uint8 *pixels = surface.m_pRGBA + static_cast<size_t>(y) * surface.m_nWidth * 4;
		int first = x0, groups = 0;
		const auto flush = [&] {
			if (!groups)
				return;
			program->m_pShadeRun(program->m_pContext, first, y, groups, us, vs, words);
			for (int g = 0; g < groups; ++g)
				passed += WriteCovered<4>(pixels + static_cast<size_t>(first + 4 * g) * 4, words + 4 * g, masks[g]);
			groups = 0;
		};
		bool inside = false;
		for (int x = x0; x < x1; x += 4, edges.Advance())
		{
			const int mask = edges.Covered(x1 - x);
			if (!mask)
			{
				// The covered pixels of a row are one run.
				if (inside)
					break;
				continue;
			}
			inside = true;
			if (!groups)
				first = x;
			const Floats w0 = edges.Weight(0, area), w1 = edges.Weight(1, area), w2 = edges.Weight(2, area);
			const Floats invW = Weighted(w0, w1, w2, v0.m_InvW, v1.m_InvW, v2.m_InvW);
			const Floats pw = _mm_div_ps(_mm_set1_ps(1.0f), invW);
			_mm_storeu_ps(us + 4 * groups,
				_mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[0], v1.m_TexCoord[0], v2.m_TexCoord[0]), pw));
			_mm_storeu_ps(vs + 4 * groups,
				_mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[1], v1.m_TexCoord[1], v2.m_TexCoord[1]), pw));
			masks[groups++] = mask;
			if (groups == RUN_GROUPS)
				flush();
		}
		flush();
		for (int i = 0; i < 3; ++i)
			row[i] += stepY[i];
	}
	return passed;
}

// Fills rows y0..y1-1, columns x0..x1-1 of a triangle; the pixels that
// passed.
template <class Edges>
int64 Fill(const DrawContext &draw, const SetupTriangle &tri, int x0, int x1, int y0, int y1, const int64 *rowStart,
	const int64 *stepX, const int64 *stepY, const int64 *unbias, float invArea)
{
	const RasterSurface &surface = draw.m_Surface;
	const RasterState &state = draw.m_State;
	const bool depthTest = surface.m_pDepth && state.m_bDepthTest;
	const bool depthWrite = surface.m_pDepth && state.m_bDepthWrite;
	const bool textured = state.m_pTexture != nullptr;
	const RasterProgram *program = state.m_pProgram;
	const ScreenVertex &v0 = tri.m_V[0], &v1 = tri.m_V[1], &v2 = tri.m_V[2];
	Edges edges(stepX, unbias);
	int64 row[3] = {rowStart[0], rowStart[1], rowStart[2]};
	const Floats area = _mm_set1_ps(invArea);
	float constant[4];
	_mm_storeu_ps(constant, draw.m_ConstantColor);
	bool colorIsInvW[4];
	ColorsAreInvW(tri, colorIsInvW);
	int64 passed = 0;
	if (program && program->m_pShadeRun && !depthTest && !depthWrite)
		return FillRuns(draw, tri, edges, x0, x1, y0, y1, row, stepY, area);
	for (int y = y0; y < y1; ++y)
	{
		edges.StartRow(row);
		const size_t rowIndex = static_cast<size_t>(y) * surface.m_nWidth;
		bool inside = false;
		for (int x = x0; x < x1; x += 4, edges.Advance())
		{
			int mask = edges.Covered(x1 - x);
			if (!mask)
			{
				// The covered pixels of a row are one run.
				if (inside)
					break;
				continue;
			}
			inside = true;
			const Floats w0 = edges.Weight(0, area), w1 = edges.Weight(1, area), w2 = edges.Weight(2, area);
			const Floats invW = Weighted(w0, w1, w2, v0.m_InvW, v1.m_InvW, v2.m_InvW);
			const Floats z = Weighted(w0, w1, w2, v0.m_Z, v1.m_Z, v2.m_Z);
			const size_t index = rowIndex + static_cast<size_t>(x);
			if (depthTest)
			{
				// Only the lanes inside are read; a pixel fails where z lies
				// beyond its depth.
				float depth[4];
				ReadCoveredDepths<4>(surface.m_pDepth + index, mask, depth);
				mask &= _mm_movemask_ps(_mm_cmpngt_ps(z, _mm_loadu_ps(depth)));
				if (!mask)
					continue;
			}
			const Floats pw = _mm_div_ps(_mm_set1_ps(1.0f), invW);
			// A channel whose values over w are the vertices' 1/w sums to
			// invW itself.
			const Floats unit = _mm_mul_ps(invW, pw);
			Floats color[4];
			if (program)
			{
				// The program takes the interpolated vertex colour and
				// replaces the constant colour and any texture.
				Floats vertexColor[4];
				for (int c = 0; c < 4; ++c)
				{
					vertexColor[c] = colorIsInvW[c]
						? unit
						: _mm_mul_ps(Weighted(w0, w1, w2, v0.m_Color[c], v1.m_Color[c], v2.m_Color[c]), pw);
				}
				const Floats u = _mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[0], v1.m_TexCoord[0], v2.m_TexCoord[0]), pw);
				const Floats v = _mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[1], v1.m_TexCoord[1], v2.m_TexCoord[1]), pw);
				program->m_pShadeFour(program->m_pContext, x, y, u, v, vertexColor, color);
			}
			else
			{
				for (int c = 0; c < 4; ++c)
				{
					const Floats interpolated = colorIsInvW[c]
						? unit
						: _mm_mul_ps(Weighted(w0, w1, w2, v0.m_Color[c], v1.m_Color[c], v2.m_Color[c]), pw);
					color[c] = _mm_mul_ps(interpolated, _mm_set1_ps(constant[c]));
				}
			}
			if (textured && !program)
			{
				const Floats u = _mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[0], v1.m_TexCoord[0], v2.m_TexCoord[0]), pw);
				const Floats v = _mm_mul_ps(Weighted(w0, w1, w2, v0.m_TexCoord[1], v1.m_TexCoord[1], v2.m_TexCoord[1]), pw);
				Floats texel[4];
				Sample(draw.m_Texture, tri.m_nLevel, u, v, texel);
				for (int c = 0; c < 4; ++c)
					color[c] = _mm_mul_ps(color[c], texel[c]);
			}
			if (depthWrite)
			{
				float written[4];
				_mm_storeu_ps(written, z);
				WriteCoveredDepths<4>(surface.m_pDepth + index, mask, written);
			}
			// To bytes as StoreBytes does, the four channels packed per pixel.
			const Ints packed = RasterSampling::Four::PackPixels(color);
			int32 words[4];
			_mm_storeu_si128(reinterpret_cast<Ints *>(words), packed);
			passed += WriteCovered<4>(surface.m_pRGBA + index * 4, words, mask);
		}
		for (int i = 0; i < 3; ++i)
			row[i] += stepY[i];
	}
	return passed;
}
} // namespace four

// The eight-pixel fill of textured triangles without a program, on
// processors with AVX2: every lane does, operation for operation, what a
// lane of four::Fill does for its pixel (the same float operations in the
// same order, on eight pixels at once), so the pixels are the same either
// way. Each lane mixes its four texels: a weight of 0 mixes in nothing
// (a + (b - a) x 0 is a for the channel values), so the samples the
// four-pixel fill takes unmixed come out the same.
namespace wide
{
#define ZYR_TARGET_AVX2 __attribute__((target("avx2")))
using Floats = __m256;
using Ints = __m256i;

bool HaveAvx2()
{
	static const bool avx2 = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx2") != 0;
	}();
	return avx2;
}

ZYR_TARGET_AVX2 inline Floats Weighted(Floats w0, Floats w1, Floats w2, float a0, float a1, float a2)
{
	return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(w0, _mm256_set1_ps(a0)), _mm256_mul_ps(w1, _mm256_set1_ps(a1))),
		_mm256_mul_ps(w2, _mm256_set1_ps(a2)));
}

// RasterSampling::Four::AxisOf on eight lanes.
struct Axis
{
	Ints m_First, m_Second;
	Floats m_Weight;
};

ZYR_TARGET_AVX2 inline Axis AxisOf(Floats c, int size, bool clamp, int mask)
{
	const Floats low = _mm256_set1_ps(-1024.0f), high = _mm256_set1_ps(1024.0f);
	c = _mm256_and_ps(c, _mm256_and_ps(_mm256_cmp_ps(c, low, _CMP_GT_OQ), _mm256_cmp_ps(c, high, _CMP_LT_OQ)));
	const Floats s = _mm256_sub_ps(_mm256_mul_ps(c, _mm256_set1_ps(static_cast<float>(size))), _mm256_set1_ps(0.5f));
	const Ints truncated = _mm256_cvttps_epi32(s);
	// Where the truncation lies above the value, one less (the mask is -1).
	const Ints is = _mm256_add_epi32(truncated,
		_mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), s, _CMP_GT_OQ)));
	Axis axis;
	axis.m_Weight = _mm256_sub_ps(s, _mm256_cvtepi32_ps(is));
	axis.m_First = is;
	axis.m_Second = _mm256_add_epi32(is, _mm256_set1_epi32(1));
	if (clamp)
	{
		const Ints zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(size - 1);
		axis.m_First = _mm256_min_epi32(_mm256_max_epi32(axis.m_First, zero), last);
		axis.m_Second = _mm256_min_epi32(_mm256_max_epi32(axis.m_Second, zero), last);
	}
	else
	{
		const Ints masks = _mm256_set1_epi32(mask);
		axis.m_First = _mm256_and_si256(axis.m_First, masks);
		axis.m_Second = _mm256_and_si256(axis.m_Second, masks);
	}
	return axis;
}

ZYR_TARGET_AVX2 inline Floats Channel(Ints texels, int channel)
{
	return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texels, 8 * channel), _mm256_set1_epi32(0xFF)));
}

// The texels of eight lanes, read by plain loads (a gather instruction is
// slower here than the loads it stands for).
ZYR_TARGET_AVX2 inline Ints Gather(const uint8 *data, const int32 *index)
{
	int32 texel[8];
	for (int lane = 0; lane < 8; ++lane)
		memcpy(&texel[lane], data + static_cast<size_t>(index[lane]) * 4, sizeof(int32));
	return _mm256_setr_epi32(texel[0], texel[1], texel[2], texel[3], texel[4], texel[5], texel[6], texel[7]);
}

// Eight lanes' pairs of side-by-side texels, one 8-byte load each: the
// first texels to one vector and the second to another.
ZYR_TARGET_AVX2 inline void LoadPairs(const uint8 *data, const int32 *first, Ints &firsts, Ints &seconds)
{
	long long pair[8];
	for (int lane = 0; lane < 8; ++lane)
		memcpy(&pair[lane], data + static_cast<size_t>(first[lane]) * 4, sizeof(pair[lane]));
	const Floats low = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[0], pair[1], pair[2], pair[3]));
	const Floats high = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[4], pair[5], pair[6], pair[7]));
	// Lanes 0 1 4 5 2 3 6 7 after the shuffle; the permutation puts them in
	// order.
	firsts = _mm256_permute4x64_epi64(
		_mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
	seconds = _mm256_permute4x64_epi64(
		_mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0));
}

// NearAxisOf of the sixteen-lane form on eight lanes: the floor rounded
// down directly (the coordinates lie within -1024..1024). Inside: the
// lanes' two texels lie within the level as they are.
ZYR_TARGET_AVX2 inline Axis NearAxisOf(Floats c, int size, bool clamp, int mask, bool inside = false)
{
	const Floats s = _mm256_sub_ps(_mm256_mul_ps(c, _mm256_set1_ps(static_cast<float>(size))), _mm256_set1_ps(0.5f));
	const Floats floor = _mm256_floor_ps(s);
	const Ints is = _mm256_cvttps_epi32(floor);
	Axis axis;
	axis.m_Weight = _mm256_sub_ps(s, floor);
	axis.m_First = is;
	axis.m_Second = _mm256_add_epi32(is, _mm256_set1_epi32(1));
	if (inside)
		return axis;
	if (clamp)
	{
		const Ints zero = _mm256_setzero_si256(), last = _mm256_set1_epi32(size - 1);
		axis.m_First = _mm256_min_epi32(_mm256_max_epi32(axis.m_First, zero), last);
		axis.m_Second = _mm256_min_epi32(_mm256_max_epi32(axis.m_Second, zero), last);
	}
	else
	{
		const Ints masks = _mm256_set1_epi32(mask);
		axis.m_First = _mm256_and_si256(axis.m_First, masks);
		axis.m_Second = _mm256_and_si256(axis.m_Second, masks);
	}
	return axis;
}

// Channel c of eight texels as floats: the byte moved down (and the rest
// cleared) by one shift, mask or byte shuffle.
ZYR_TARGET_AVX2 inline Floats ChannelOf(Ints texels, int channel)
{
	switch (channel)
	{
	case 0: return _mm256_cvtepi32_ps(_mm256_and_si256(texels, _mm256_set1_epi32(0xFF)));
	case 3: return _mm256_cvtepi32_ps(_mm256_srli_epi32(texels, 24));
	default:
	{
		// Byte c of each of the four texels of a 16-byte lane; 0x80 clears.
		const __m128i pick = _mm_setr_epi32(static_cast<int>(0x80808000u + channel),
			static_cast<int>(0x80808004u + channel), static_cast<int>(0x80808008u + channel),
			static_cast<int>(0x8080800Cu + channel));
		return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(texels, _mm256_broadcastsi128_si256(pick)));
	}
	}
}

// Eight lanes' pairs of side-by-side texels of a level of count texels, the
// first texel of each pair at first: from the run of nine at lane 0's first
// texel when every lane's lies within eight of it, else pair by pair.
ZYR_TARGET_AVX2 inline void LoadPairsOf(const uint8 *data, size_t count, Ints first, Ints &firsts, Ints &seconds)
{
	const int32 base = _mm_cvtsi128_si32(_mm256_castsi256_si128(first));
	const Ints offsets = _mm256_sub_epi32(first, _mm256_set1_epi32(base));
	// Offsets below 0 compare as large.
	const Ints beyond = _mm256_cmpeq_epi32(_mm256_max_epu32(offsets, _mm256_set1_epi32(7)), _mm256_set1_epi32(7));
	if (_mm256_movemask_epi8(beyond) == -1 && base >= 0 && static_cast<size_t>(base) + 9 <= count)
	{
		const uint8 *run = data + static_cast<size_t>(base) * 4;
		firsts = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(run)), offsets);
		seconds = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(run + 4)), offsets);
		return;
	}
	alignas(32) int32 index[8];
	_mm256_store_si256(reinterpret_cast<Ints *>(index), first);
	LoadPairs(data, index, firsts, seconds);
}

// The mixes of eight lanes' texels, p00 and p10 side by side in a row and
// p01 and p11 below them, by the weights of the second texels along each
// axis, each channel as RasterSampling::Four::Sample mixes it but for the
// division (the samples are these over 255).
ZYR_TARGET_AVX2 __attribute__((always_inline)) inline void MixTexels(Ints p00, Ints p10, Ints p01, Ints p11,
	Floats ws, Floats wt, Floats *mixes)
{
	for (int c = 0; c < 4; ++c)
	{
		const Floats c00 = ChannelOf(p00, c), c01 = ChannelOf(p01, c);
		const Floats top = _mm256_add_ps(c00, _mm256_mul_ps(_mm256_sub_ps(ChannelOf(p10, c), c00), ws));
		const Floats bottom = _mm256_add_ps(c01, _mm256_mul_ps(_mm256_sub_ps(ChannelOf(p11, c), c01), ws));
		mixes[c] = _mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), wt));
	}
}

// The mixes of the texels of a level of width x height texels that two axes
// give, read as RasterSampling::Four::Sample reads them.
ZYR_TARGET_AVX2 __attribute__((always_inline)) inline void MixAxes(const uint8 *data, int width, int height,
	const Axis &x, const Axis &y, Floats *mixes)
{
	const Ints widths = _mm256_set1_epi32(width);
	const Ints row0 = _mm256_madd_epi16(y.m_First, widths), row1 = _mm256_madd_epi16(y.m_Second, widths);
	const Ints first0 = _mm256_add_epi32(row0, x.m_First), first1 = _mm256_add_epi32(row1, x.m_First);
	Ints p00, p10, p01, p11;
	if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(x.m_Second, _mm256_add_epi32(x.m_First, _mm256_set1_epi32(1)))) == -1)
	{
		// Each lane's two texels of a row lie side by side.
		const size_t count = static_cast<size_t>(width) * height;
		LoadPairsOf(data, count, first0, p00, p10);
		LoadPairsOf(data, count, first1, p01, p11);
	}
	else
	{
		alignas(32) int32 at[4][8];
		_mm256_store_si256(reinterpret_cast<Ints *>(at[0]), first0);
		_mm256_store_si256(reinterpret_cast<Ints *>(at[1]), _mm256_add_epi32(row0, x.m_Second));
		_mm256_store_si256(reinterpret_cast<Ints *>(at[2]), first1);
		_mm256_store_si256(reinterpret_cast<Ints *>(at[3]), _mm256_add_epi32(row1, x.m_Second));
		p00 = Gather(data, at[0]);
		p10 = Gather(data, at[1]);
		p01 = Gather(data, at[2]);
		p11 = Gather(data, at[3]);
	}
	MixTexels(p00, p10, p01, p11, x.m_Weight, y.m_Weight, mixes);
}

// MixAxes at coordinates whose every lane's texels lie inside a level of
// width x height texels: the second row's pairs lie a row below the first's,
// at the same offsets from lane 0's.
ZYR_TARGET_AVX2 __attribute__((always_inline)) inline void MixInside(const uint8 *data, int width, int height,
	Floats u, Floats v, Floats *mixes)
{
	const Axis x = NearAxisOf(u, width, true, 0, true), y = NearAxisOf(v, height, true, 0, true);
	const Ints first = _mm256_add_epi32(_mm256_madd_epi16(y.m_First, _mm256_set1_epi32(width)), x.m_First);
	const size_t count = static_cast<size_t>(width) * height;
	const int32 base = _mm_cvtsi128_si32(_mm256_castsi256_si128(first));
	const Ints offsets = _mm256_sub_epi32(first, _mm256_set1_epi32(base));
	const Ints near = _mm256_cmpeq_epi32(_mm256_max_epu32(offsets, _mm256_set1_epi32(7)), _mm256_set1_epi32(7));
	Ints p00, p10, p01, p11;
	if (_mm256_movemask_epi8(near) == -1 && base >= 0 && static_cast<size_t>(base) + width + 9 <= count)
	{
		const uint8 *run = data + static_cast<size_t>(base) * 4, *below = run + static_cast<size_t>(width) * 4;
		p00 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(run)), offsets);
		p10 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(run + 4)), offsets);
		p01 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(below)), offsets);
		p11 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints *>(below + 4)), offsets);
	}
	else
	{
		LoadPairsOf(data, count, first, p00, p10);
		LoadPairsOf(data, count, _mm256_add_epi32(first, _mm256_set1_epi32(width)), p01, p11);
	}
	MixTexels(p00, p10, p01, p11, x.m_Weight, y.m_Weight, mixes);
}

// Eight pixels' channel bytes (0..255 in each lane of a vector per
// channel) packed pixel by pixel, red in the low byte.
ZYR_TARGET_AVX2 inline Ints PackChannels(const Ints *bytes)
{
	// Per 16-byte lane: r0-3 g0-3 b0-3 a0-3 (pixels 0-3, then 4-7), then
	// each pixel's four together.
	const Ints planar = _mm256_packus_epi16(_mm256_packus_epi32(bytes[0], bytes[1]),
		_mm256_packus_epi32(bytes[2], bytes[3]));
	const __m128i order = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
	return _mm256_shuffle_epi8(planar, _mm256_broadcastsi128_si256(order));
}

// The packed bytes of eight white pixels at w = 1 from their mixes: a
// channel's byte, round(mix / 255 x 255), is round(mix)
// (WhiteTexelBytesAreTheirMixesRounded).
ZYR_TARGET_AVX2 inline Ints PackMixes(const Floats *mixes)
{
	Ints bytes[4];
	for (int c = 0; c < 4; ++c)
		bytes[c] = _mm256_cvttps_epi32(_mm256_add_ps(mixes[c], _mm256_set1_ps(0.5f)));
	return PackChannels(bytes);
}

// Whether wide::Fill draws a triangle that four::Fill would: a texture
// that four::Fill samples, no program, edge values that fit 31 bits.
// The bilinear samples of a level (RasterSampling::Four::Sample's) but for
// the division: the mixes of the texels' channel values (0..255) that the
// samples are those over 255, rgba per channel.
ZYR_TARGET_AVX2 inline void SampleMixes(const RasterSampler &sampler, int level, Floats u, Floats v, Floats *mixes)
{
	level = level < sampler.m_nLevels ? level : sampler.m_nLevels - 1;
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	const Axis x = AxisOf(u, width, sampler.m_bClamp, sampler.m_nMaskX[level]);
	const Axis y = AxisOf(v, height, sampler.m_bClamp, sampler.m_nMaskY[level]);
	MixAxes(sampler.m_pLevel[level], width, height, x, y, mixes);
}

bool Takes(const DrawContext &draw, int level)
{
	return draw.m_nLanes >= 8 && draw.m_bFour && !draw.m_State.m_pProgram && draw.m_State.m_pTexture &&
		four::CanSample(draw.m_Texture, level) && HaveAvx2();
}

// four::Fill<NarrowEdges> for such a triangle, eight pixels at a time.
ZYR_TARGET_AVX2 int64 Fill(const DrawContext &draw, const SetupTriangle &tri, int x0, int x1, int y0, int y1,
	const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias, float invArea)
{
	const RasterSurface &surface = draw.m_Surface;
	const RasterState &state = draw.m_State;
	const bool depthTest = surface.m_pDepth && state.m_bDepthTest;
	const bool depthWrite = surface.m_pDepth && state.m_bDepthWrite;
	const ScreenVertex &v0 = tri.m_V[0], &v1 = tri.m_V[1], &v2 = tri.m_V[2];
	Ints lanes[3], step[3], unbiases[3];
	for (int i = 0; i < 3; ++i)
	{
		const int32 s = static_cast<int32>(stepX[i]);
		lanes[i] = _mm256_mullo_epi32(_mm256_set1_epi32(s), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
		step[i] = _mm256_set1_epi32(8 * s);
		unbiases[i] = _mm256_set1_epi32(static_cast<int32>(unbias[i]));
	}
	int64 row[3] = {rowStart[0], rowStart[1], rowStart[2]};
	const Floats area = _mm256_set1_ps(invArea);
	float constant[4];
	_mm_storeu_ps(constant, draw.m_ConstantColor);
	bool colorIsInvW[4];
	four::ColorsAreInvW(tri, colorIsInvW);
	const Ints laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
	// Products with 1 (a vertex at w = 1) leave their factors as they are:
	// they are not formed.
	const bool unitW = v0.m_InvW == 1.0f && v1.m_InvW == 1.0f && v2.m_InvW == 1.0f;
	// Every channel of the colour is the texel's times 1/w over 1/w (white
	// vertices) times 1: where that quotient is 1, the texel's, whose bytes
	// are its mixes rounded (PackMixes).
	bool plainColor = true;
	for (int c = 0; c < 4; ++c)
		plainColor = plainColor && colorIsInvW[c] && constant[c] == 1.0f;
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		Ints e[3];
		for (int i = 0; i < 3; ++i)
			e[i] = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32>(row[i])), lanes[i]);
		const size_t rowIndex = static_cast<size_t>(y) * surface.m_nWidth;
		bool inside = false;
		for (int x = x0; x < x1; x += 8)
		{
			const Ints valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(x1 - x), laneIndex);
			const Ints covered = _mm256_andnot_si256(
				_mm256_srai_epi32(_mm256_or_si256(_mm256_or_si256(e[0], e[1]), e[2]), 31), valid);
			int mask = _mm256_movemask_ps(_mm256_castsi256_ps(covered));
			Floats w[3];
			for (int i = 0; i < 3; ++i)
			{
				w[i] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(e[i], unbiases[i])), area);
				e[i] = _mm256_add_epi32(e[i], step[i]);
			}
			if (!mask)
			{
				// The covered pixels of a row are one run.
				if (inside)
					break;
				continue;
			}
			inside = true;
			const Floats invW = unitW ? _mm256_add_ps(_mm256_add_ps(w[0], w[1]), w[2])
									  : Weighted(w[0], w[1], w[2], v0.m_InvW, v1.m_InvW, v2.m_InvW);
			const size_t index = rowIndex + static_cast<size_t>(x);
			Floats z = _mm256_setzero_ps();
			if (depthTest || depthWrite)
				z = Weighted(w[0], w[1], w[2], v0.m_Z, v1.m_Z, v2.m_Z);
			if (depthTest)
			{
				// Only the lanes inside are read; a pixel fails where z lies
				// beyond its depth.
				float depth[8];
				four::ReadCoveredDepths<8>(surface.m_pDepth + index, mask, depth);
				mask &= _mm256_movemask_ps(_mm256_cmp_ps(z, _mm256_loadu_ps(depth), _CMP_NGT_UQ));
				if (!mask)
					continue;
			}
			const Floats pw = _mm256_div_ps(_mm256_set1_ps(1.0f), invW);
			const Floats unit = _mm256_mul_ps(invW, pw);
			const Floats u =
				_mm256_mul_ps(Weighted(w[0], w[1], w[2], v0.m_TexCoord[0], v1.m_TexCoord[0], v2.m_TexCoord[0]), pw);
			const Floats v =
				_mm256_mul_ps(Weighted(w[0], w[1], w[2], v0.m_TexCoord[1], v1.m_TexCoord[1], v2.m_TexCoord[1]), pw);
			Floats mixes[4];
			SampleMixes(draw.m_Texture, tri.m_nLevel, u, v, mixes);
			Ints packed;
			if (plainColor && _mm256_movemask_ps(_mm256_cmp_ps(unit, _mm256_set1_ps(1.0f), _CMP_NEQ_UQ)) == 0)
				packed = PackMixes(mixes);
			else
			{
				// The colour, clamped, scaled to 255 and rounded, packed as
				// four::PackPixels packs it.
				Ints bytes[4];
				for (int c = 0; c < 4; ++c)
				{
					const Floats texel = _mm256_div_ps(mixes[c], _mm256_set1_ps(255.0f));
					const Floats interpolated = colorIsInvW[c]
						? unit
						: _mm256_mul_ps(Weighted(w[0], w[1], w[2], v0.m_Color[c], v1.m_Color[c], v2.m_Color[c]), pw);
					const Floats color = _mm256_mul_ps(_mm256_mul_ps(interpolated, _mm256_set1_ps(constant[c])), texel);
					const Floats clamped =
						_mm256_min_ps(_mm256_max_ps(color, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
					bytes[c] = _mm256_cvttps_epi32(
						_mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
				}
				packed = PackChannels(bytes);
			}
			if (depthWrite)
			{
				float written[8];
				_mm256_storeu_ps(written, z);
				four::WriteCoveredDepths<8>(surface.m_pDepth + index, mask, written);
			}
			int32 words[8];
			_mm256_storeu_si256(reinterpret_cast<Ints *>(words), packed);
			passed += four::WriteCovered<8>(surface.m_pRGBA + index * 4, words, mask);
		}
		for (int i = 0; i < 3; ++i)
			row[i] += stepY[i];
	}
	return passed;
}
} // namespace wide

// The sixteen-pixel fill of the same triangles, on processors with
// AVX-512: every lane does, operation for operation, what a lane of
// wide::Fill does for its pixel, so the pixels are the same either way,
// but for white texels (whose bytes are taken from their mixes of texel
// values, the same bytes). Masks stand in for the vector compares and the
// partial loads and stores.
// GCC 12 takes the placeholder operand of its AVX-512 intrinsics
// (_mm512_undefined_ps and the like) for a variable that may be used
// uninitialised; it is not one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace widest
{
#define ZYR_TARGET_AVX512 __attribute__((target("avx512f,avx512bw")))
using Floats = __m512;
using Ints = __m512i;
using Mask = __mmask16;

bool HaveAvx512()
{
	static const bool avx512 = [] {
		__builtin_cpu_init();
		return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
	}();
	return avx512;
}

ZYR_TARGET_AVX512 inline Floats Weighted(Floats w0, Floats w1, Floats w2, float a0, float a1, float a2)
{
	return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(w0, _mm512_set1_ps(a0)), _mm512_mul_ps(w1, _mm512_set1_ps(a1))),
		_mm512_mul_ps(w2, _mm512_set1_ps(a2)));
}

struct Axis
{
	Ints m_First, m_Second;
	Floats m_Weight;
};

// wide::AxisOf on sixteen lanes whose coordinates lie within -1024..1024
// (which wide::AxisOf leaves as they are); other lanes' texels are any
// within the level. The floor is rounded down directly: for the values
// here (below 2^25) it is the float of wide::AxisOf's integer. Inside: the
// lanes' two texels lie within the level as they are (neither clamped nor
// wrapped).
ZYR_TARGET_AVX512 inline Axis NearAxisOf(Floats c, int size, bool clamp, int mask, bool inside = false)
{
	const Floats s = _mm512_sub_ps(_mm512_mul_ps(c, _mm512_set1_ps(static_cast<float>(size))), _mm512_set1_ps(0.5f));
	const Floats floor = _mm512_roundscale_ps(s, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
	// Lanes out of range (or not numbers) convert to the lowest integer,
	// which the clamp or the mask brings within the level.
	const Ints is = _mm512_cvttps_epi32(floor);
	Axis axis;
	axis.m_Weight = _mm512_sub_ps(s, floor);
	axis.m_First = is;
	axis.m_Second = _mm512_add_epi32(is, _mm512_set1_epi32(1));
	if (inside)
		return axis;
	if (clamp)
	{
		const Ints zero = _mm512_setzero_si512(), last = _mm512_set1_epi32(size - 1);
		axis.m_First = _mm512_min_epi32(_mm512_max_epi32(axis.m_First, zero), last);
		axis.m_Second = _mm512_min_epi32(_mm512_max_epi32(axis.m_Second, zero), last);
	}
	else
	{
		const Ints masks = _mm512_set1_epi32(mask);
		axis.m_First = _mm512_and_si512(axis.m_First, masks);
		axis.m_Second = _mm512_and_si512(axis.m_Second, masks);
	}
	return axis;
}

// wide::AxisOf on sixteen lanes.
ZYR_TARGET_AVX512 inline Axis AxisOf(Floats c, int size, bool clamp, int mask)
{
	const Mask inRange = _mm512_cmp_ps_mask(c, _mm512_set1_ps(-1024.0f), _CMP_GT_OQ) &
		_mm512_cmp_ps_mask(c, _mm512_set1_ps(1024.0f), _CMP_LT_OQ);
	return NearAxisOf(_mm512_maskz_mov_ps(inRange, c), size, clamp, mask);
}

// wide::Channel on sixteen lanes: the middle bytes are moved down (and the
// rest cleared) by one byte shuffle.
ZYR_TARGET_AVX512 inline Floats Channel(Ints texels, int channel)
{
	switch (channel)
	{
	case 0: return _mm512_cvtepi32_ps(_mm512_and_si512(texels, _mm512_set1_epi32(0xFF)));
	case 3: return _mm512_cvtepi32_ps(_mm512_srli_epi32(texels, 24));
	default:
	{
		// Byte c of each of the four texels of a 16-byte lane; 0x80 clears.
		const Ints pick = _mm512_set4_epi32(static_cast<int>(0x8080800Cu + channel),
			static_cast<int>(0x80808008u + channel), static_cast<int>(0x80808004u + channel),
			static_cast<int>(0x80808000u + channel));
		return _mm512_cvtepi32_ps(_mm512_shuffle_epi8(texels, pick));
	}
	}
}

// The pairs of side-by-side texels at offsets 0..15 into a run of 17.
ZYR_TARGET_AVX512 inline void PairsOfRun(const uint8 *run, Ints offsets, Ints &firsts, Ints &seconds)
{
	firsts = _mm512_permutexvar_epi32(offsets, _mm512_loadu_si512(run));
	seconds = _mm512_permutexvar_epi32(offsets, _mm512_loadu_si512(run + 4));
}

// Sixteen lanes' pairs of side-by-side texels of a level of count texels,
// the first texel of each pair at first: the first texels to one vector and
// the second to another. Lanes whose texels lie within sixteen of lane 0's
// (a row of a slightly scaled picture) take them from two loads of the run
// there; others are read pair by pair.
ZYR_TARGET_AVX512 inline void LoadPairs(const uint8 *data, size_t count, Ints first, Ints &firsts, Ints &seconds)
{
	const int32 base = _mm_cvtsi128_si32(_mm512_castsi512_si128(first));
	const Ints offsets = _mm512_sub_epi32(first, _mm512_set1_epi32(base));
	// Offsets below 0 compare as large.
	if (_mm512_cmpgt_epu32_mask(offsets, _mm512_set1_epi32(15)) == 0 && static_cast<size_t>(base) + 17 <= count)
	{
		PairsOfRun(data + static_cast<size_t>(base) * 4, offsets, firsts, seconds);
		return;
	}
	alignas(64) int32 index[16];
	_mm512_store_si512(index, first);
	alignas(64) long long pair[16];
	for (int lane = 0; lane < 16; ++lane)
		memcpy(&pair[lane], data + static_cast<size_t>(index[lane]) * 4, sizeof(pair[lane]));
	const Ints low = _mm512_load_si512(pair), high = _mm512_load_si512(pair + 8);
	firsts = _mm512_permutex2var_epi32(low,
		_mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), high);
	seconds = _mm512_permutex2var_epi32(low,
		_mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31), high);
}

// LoadPairs for two rows of a level width texels wide, the pairs of the
// second a row after those of the first: when lane 0's first row holds the
// first row's pairs, the second row's lie as far into the row below.
ZYR_TARGET_AVX512 inline void LoadPairRows(const uint8 *data, size_t count, int width, Ints first, Ints &p00,
	Ints &p10, Ints &p01, Ints &p11)
{
	const int32 base = _mm_cvtsi128_si32(_mm512_castsi512_si128(first));
	const Ints offsets = _mm512_sub_epi32(first, _mm512_set1_epi32(base));
	if (_mm512_cmpgt_epu32_mask(offsets, _mm512_set1_epi32(15)) == 0 &&
		static_cast<size_t>(base) + static_cast<size_t>(width) + 17 <= count)
	{
		const uint8 *run = data + static_cast<size_t>(base) * 4;
		PairsOfRun(run, offsets, p00, p10);
		PairsOfRun(run + static_cast<size_t>(width) * 4, offsets, p01, p11);
		return;
	}
	LoadPairs(data, count, first, p00, p10);
	LoadPairs(data, count, _mm512_add_epi32(first, _mm512_set1_epi32(width)), p01, p11);
}

// The texels of sixteen lanes.
ZYR_TARGET_AVX512 inline Ints Gather(const uint8 *data, Ints index)
{
	alignas(64) int32 at[16], texel[16];
	_mm512_store_si512(at, index);
	for (int lane = 0; lane < 16; ++lane)
		memcpy(&texel[lane], data + static_cast<size_t>(at[lane]) * 4, sizeof(int32));
	return _mm512_load_si512(texel);
}

// The mixes of sixteen lanes' texels, p00 and p10 side by side in a row
// and p01 and p11 below them, by the weights of the second texels along
// each axis: each channel mixed as wide::MixTexels mixes it.
ZYR_TARGET_AVX512 __attribute__((always_inline)) inline void MixTexels(Ints p00, Ints p10, Ints p01, Ints p11,
	Floats ws, Floats wt, Floats *mixes)
{
	for (int c = 0; c < 4; ++c)
	{
		const Floats c00 = Channel(p00, c), c01 = Channel(p01, c);
		const Floats top = _mm512_add_ps(c00, _mm512_mul_ps(_mm512_sub_ps(Channel(p10, c), c00), ws));
		const Floats bottom = _mm512_add_ps(c01, _mm512_mul_ps(_mm512_sub_ps(Channel(p11, c), c01), ws));
		mixes[c] = _mm512_add_ps(top, _mm512_mul_ps(_mm512_sub_ps(bottom, top), wt));
	}
}

// The mixes of the texels of a level of width x height texels that two axes
// give: each lane's texels read and mixed as wide::MixAxes mixes them, but
// for the division (the samples are the mixes of the channel values,
// 0..255, over 255).
ZYR_TARGET_AVX512 __attribute__((always_inline)) inline void MixAxes(const uint8 *data, int width, int height,
	const Axis &x, const Axis &y, Floats *mixes)
{
	// Rows and widths are below 2^15: one 16-bit product per lane.
	const Ints widths = _mm512_set1_epi32(width);
	const Ints row0 = _mm512_madd_epi16(y.m_First, widths), row1 = _mm512_madd_epi16(y.m_Second, widths);
	const Ints first0 = _mm512_add_epi32(row0, x.m_First), first1 = _mm512_add_epi32(row1, x.m_First);
	Ints p00, p10, p01, p11;
	if (_mm512_cmpneq_epi32_mask(x.m_Second, _mm512_add_epi32(x.m_First, _mm512_set1_epi32(1))) == 0)
	{
		// Each lane's two texels of a row lie side by side.
		const size_t count = static_cast<size_t>(width) * height;
		LoadPairs(data, count, first0, p00, p10);
		LoadPairs(data, count, first1, p01, p11);
	}
	else
	{
		p00 = Gather(data, first0);
		p10 = Gather(data, _mm512_add_epi32(row0, x.m_Second));
		p01 = Gather(data, first1);
		p11 = Gather(data, _mm512_add_epi32(row1, x.m_Second));
	}
	MixTexels(p00, p10, p01, p11, x.m_Weight, y.m_Weight, mixes);
}

// MixAxes at coordinates whose every lane's texels lie inside a level of
// width x height texels (neither clamped nor wrapped).
ZYR_TARGET_AVX512 __attribute__((always_inline)) inline void MixInside(const uint8 *data, int width, int height,
	Floats u, Floats v, Floats *mixes)
{
	const Axis x = NearAxisOf(u, width, true, 0, true), y = NearAxisOf(v, height, true, 0, true);
	Ints p00, p10, p01, p11;
	LoadPairRows(data, static_cast<size_t>(width) * height, width,
		_mm512_add_epi32(_mm512_madd_epi16(y.m_First, _mm512_set1_epi32(width)), x.m_First), p00, p10, p01, p11);
	MixTexels(p00, p10, p01, p11, x.m_Weight, y.m_Weight, mixes);
}

// wide::SampleMixes on sixteen lanes: the mixes of the
// texels' channel values (0..255) that the samples are those over 255.
ZYR_TARGET_AVX512 inline void SampleMixes(const RasterSampler &sampler, int level, Floats u, Floats v, Floats *mixes)
{
	level = level < sampler.m_nLevels ? level : sampler.m_nLevels - 1;
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	const Axis x = AxisOf(u, width, sampler.m_bClamp, sampler.m_nMaskX[level]);
	const Axis y = AxisOf(v, height, sampler.m_bClamp, sampler.m_nMaskY[level]);
	MixAxes(sampler.m_pLevel[level], width, height, x, y, mixes);
}

// The packed bytes of sixteen pixels of colour 1 x 1 x texel: the texel
// (mix / 255, within 0..1), whose byte, round(texel x 255), is that of the
// mix itself, round(mix) (the tests check the mixes where the two could
// part).
ZYR_TARGET_AVX512 inline Ints PackMixes(const Floats *mixes)
{
	Ints packed = _mm512_setzero_si512();
	for (int c = 0; c < 4; ++c)
	{
		const Ints byte = _mm512_cvttps_epi32(_mm512_add_ps(mixes[c], _mm512_set1_ps(0.5f)));
		packed = _mm512_or_si512(packed, _mm512_slli_epi32(byte, 8 * c));
	}
	return packed;
}

// The byte of a channel of sixteen colours as four::PackPixels finds it:
// clamped to 0..1, scaled to 255 and rounded.
ZYR_TARGET_AVX512 inline Ints ColorByte(Floats color)
{
	const Floats clamped = _mm512_min_ps(_mm512_max_ps(color, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
	return _mm512_cvttps_epi32(_mm512_add_ps(_mm512_mul_ps(clamped, _mm512_set1_ps(255.0f)), _mm512_set1_ps(0.5f)));
}

// wide::Fill sixteen pixels at a time.
ZYR_TARGET_AVX512 int64 Fill(const DrawContext &draw, const SetupTriangle &tri, int x0, int x1, int y0, int y1,
	const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias, float invArea)
{
	const RasterSurface &surface = draw.m_Surface;
	const RasterState &state = draw.m_State;
	const bool depthTest = surface.m_pDepth && state.m_bDepthTest;
	const bool depthWrite = surface.m_pDepth && state.m_bDepthWrite;
	const ScreenVertex &v0 = tri.m_V[0], &v1 = tri.m_V[1], &v2 = tri.m_V[2];
	const Ints laneIndex = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
	Ints lanes[3], step[3], unbiases[3];
	for (int i = 0; i < 3; ++i)
	{
		const int32 s = static_cast<int32>(stepX[i]);
		lanes[i] = _mm512_mullo_epi32(_mm512_set1_epi32(s), laneIndex);
		step[i] = _mm512_set1_epi32(16 * s);
		unbiases[i] = _mm512_set1_epi32(static_cast<int32>(unbias[i]));
	}
	int64 row[3] = {rowStart[0], rowStart[1], rowStart[2]};
	const Floats area = _mm512_set1_ps(invArea);
	float constant[4];
	_mm_storeu_ps(constant, draw.m_ConstantColor);
	bool colorIsInvW[4];
	four::ColorsAreInvW(tri, colorIsInvW);
	// Products with 1 (a vertex at w = 1, a constant colour of 1) leave their
	// factors as they are: they are not formed.
	const bool unitW = v0.m_InvW == 1.0f && v1.m_InvW == 1.0f && v2.m_InvW == 1.0f;
	// Every channel of the colour is the texel's times 1/w over 1/w (white
	// vertices) times 1: where that quotient is 1, the texel's.
	bool plainColor = true;
	for (int c = 0; c < 4; ++c)
		plainColor = plainColor && colorIsInvW[c] && constant[c] == 1.0f;
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		Ints e[3];
		for (int i = 0; i < 3; ++i)
			e[i] = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32>(row[i])), lanes[i]);
		const size_t rowIndex = static_cast<size_t>(y) * surface.m_nWidth;
		bool inside = false;
		for (int x = x0; x < x1; x += 16)
		{
			const Mask valid = x1 - x >= 16 ? Mask(0xFFFF) : static_cast<Mask>((1u << (x1 - x)) - 1);
			// Inside where no edge value is below 0.
			Mask mask = _mm512_mask_cmpge_epi32_mask(valid, _mm512_or_si512(_mm512_or_si512(e[0], e[1]), e[2]),
				_mm512_setzero_si512());
			Floats w[3];
			for (int i = 0; i < 3; ++i)
			{
				w[i] = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(e[i], unbiases[i])), area);
				e[i] = _mm512_add_epi32(e[i], step[i]);
			}
			if (!mask)
			{
				// The covered pixels of a row are one run.
				if (inside)
					break;
				continue;
			}
			inside = true;
			const Floats invW = unitW ? _mm512_add_ps(_mm512_add_ps(w[0], w[1]), w[2])
									  : Weighted(w[0], w[1], w[2], v0.m_InvW, v1.m_InvW, v2.m_InvW);
			const size_t index = rowIndex + static_cast<size_t>(x);
			Floats z = _mm512_setzero_ps();
			if (depthTest || depthWrite)
				z = Weighted(w[0], w[1], w[2], v0.m_Z, v1.m_Z, v2.m_Z);
			if (depthTest)
			{
				// Only the lanes inside are read; a pixel fails where z lies
				// beyond its depth.
				const Floats depth = _mm512_maskz_loadu_ps(mask, surface.m_pDepth + index);
				mask &= _mm512_cmp_ps_mask(z, depth, _CMP_NGT_UQ);
				if (!mask)
					continue;
			}
			const Floats pw = _mm512_div_ps(_mm512_set1_ps(1.0f), invW);
			const Floats unit = _mm512_mul_ps(invW, pw);
			const Floats u =
				_mm512_mul_ps(Weighted(w[0], w[1], w[2], v0.m_TexCoord[0], v1.m_TexCoord[0], v2.m_TexCoord[0]), pw);
			const Floats v =
				_mm512_mul_ps(Weighted(w[0], w[1], w[2], v0.m_TexCoord[1], v1.m_TexCoord[1], v2.m_TexCoord[1]), pw);
			Floats mixes[4];
			SampleMixes(draw.m_Texture, tri.m_nLevel, u, v, mixes);
			Ints packed;
			if (plainColor && _mm512_cmpneq_ps_mask(unit, _mm512_set1_ps(1.0f)) == 0)
				packed = PackMixes(mixes);
			else
			{
				packed = _mm512_setzero_si512();
				for (int c = 0; c < 4; ++c)
				{
					const Floats texel = _mm512_div_ps(mixes[c], _mm512_set1_ps(255.0f));
					const Floats interpolated = colorIsInvW[c]
						? unit
						: _mm512_mul_ps(Weighted(w[0], w[1], w[2], v0.m_Color[c], v1.m_Color[c], v2.m_Color[c]), pw);
					const Floats scaled =
						constant[c] == 1.0f ? interpolated : _mm512_mul_ps(interpolated, _mm512_set1_ps(constant[c]));
					packed = _mm512_or_si512(packed, _mm512_slli_epi32(ColorByte(_mm512_mul_ps(scaled, texel)), 8 * c));
				}
			}
			if (depthWrite)
				_mm512_mask_storeu_ps(surface.m_pDepth + index, mask, z);
			_mm512_mask_storeu_epi32(surface.m_pRGBA + index * 4, mask, packed);
			passed += __builtin_popcount(mask);
		}
		for (int i = 0; i < 3; ++i)
			row[i] += stepY[i];
	}
	return passed;
}

// RasterSampler::MakeUnitTexels's texels first..last-1 (first..last a
// multiple of 4 apart), four at a time in the sixteen lanes: each channel
// widened, converted and divided as the four-lane steps do it.
ZYR_TARGET_AVX512 void UnitTexels(const uint8 *texels, size_t first, size_t last, float *out)
{
	const Floats scale = _mm512_set1_ps(255.0f);
	for (size_t i = first; i < last; i += 4)
	{
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texels + i * 4));
		_mm512_storeu_ps(out + i * 4, _mm512_div_ps(_mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)), scale));
	}
}

// Triangles of screen rectangles (full-screen passes, panels): one edge
// along a row of pixels and one down a column, at w = 1, white, textured,
// without depth; Fill's pixels, found with less work. The weight of the
// vertex across from the edge along a row is the same over each row, and
// that of the vertex across from the edge down a column the same down each
// column: each is found once (by the same operations, so the same floats)
// and only the third weight per pixel. A row's covered pixels are found
// from its edge values instead of group by group.
constexpr int RECTANGLE_COLUMNS = 2048;
// Texture coordinates of at most this size keep every covered pixel's
// coordinates within -1024..1024, so that NearAxisOf takes them: a covered
// pixel's weights are 0 or more and add up to about 1.
constexpr float RECTANGLE_REACH = 256.0f;
// Texture coordinates of at most this size stray from the vertices' range
// by less than a tenth of a texel when interpolated: one whose range lies a
// texel inside the level reads no texel past it.
constexpr float RECTANGLE_INSIDE_REACH = 4.0f;

// Whether the coordinates a..b of a triangle's vertices (at most
// RECTANGLE_INSIDE_REACH) read texels only inside a level of size texels, a
// texel or more from its edges: its two texels of a lane lie side by side.
inline bool ReadsInside(float a, float b, int size)
{
	const double low = static_cast<double>(a) * size - 0.5, high = static_cast<double>(b) * size - 0.5;
	return a >= -RECTANGLE_INSIDE_REACH && b <= RECTANGLE_INSIDE_REACH && low >= 1.0 && high <= size - 3.0;
}

// The edges along a row and down a column of a triangle FillRectangle
// takes; false when it takes none.
bool TakesRectangle(const DrawContext &draw, const SetupTriangle &tri, const int64 *stepX, const int64 *stepY,
	int columns, int &rowEdge, int &columnEdge)
{
	const RasterSurface &surface = draw.m_Surface;
	const RasterState &state = draw.m_State;
	if ((surface.m_pDepth && (state.m_bDepthTest || state.m_bDepthWrite)) || columns > RECTANGLE_COLUMNS)
		return false;
	bool colorIsInvW[4];
	four::ColorsAreInvW(tri, colorIsInvW);
	float constant[4];
	_mm_storeu_ps(constant, draw.m_ConstantColor);
	for (int c = 0; c < 4; ++c)
	{
		if (!colorIsInvW[c] || constant[c] != 1.0f)
			return false;
	}
	for (const ScreenVertex &vertex : tri.m_V)
	{
		if (vertex.m_InvW != 1.0f || !(fabsf(vertex.m_TexCoord[0]) <= RECTANGLE_REACH) ||
			!(fabsf(vertex.m_TexCoord[1]) <= RECTANGLE_REACH))
			return false;
	}
	rowEdge = columnEdge = -1;
	for (int i = 0; i < 3; ++i)
	{
		if (stepX[i] == 0 && stepY[i] != 0)
			rowEdge = i;
		else if (stepY[i] == 0 && stepX[i] != 0)
			columnEdge = i;
	}
	return rowEdge >= 0 && columnEdge >= 0;
}

// The covered pixels of a row, first..last (from x0; none when last <
// first): where no edge value, rowEdges[i] + x stepX[i], lies below 0.
inline void CoveredRun(const int64 *rowEdges, const int64 *stepX, int columns, int64 &first, int64 &last)
{
	first = 0;
	last = columns - 1;
	for (int i = 0; i < 3; ++i)
	{
		const int64 e = rowEdges[i], s = stepX[i];
		if (s > 0 && e < 0)
		{
			const int64 from = (-e + s - 1) / s;
			first = from > first ? from : first;
		}
		else if (s < 0 && e >= 0)
		{
			const int64 to = e / -s;
			last = to < last ? to : last;
		}
		else if (e < 0)
			last = -1;
	}
}

// Fill for a triangle TakesRectangle takes, ROW and COLUMN its edges along
// a row and down a column.
template <int ROW, int COLUMN>
ZYR_TARGET_AVX512 int64 FillRectangle(const DrawContext &draw, const SetupTriangle &tri, int x0, int x1, int y0,
	int y1, const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias, float invArea)
{
	constexpr int SLANT = 3 - ROW - COLUMN;
	const RasterSurface &surface = draw.m_Surface;
	const RasterSampler &sampler = draw.m_Texture;
	const int level = tri.m_nLevel < sampler.m_nLevels ? tri.m_nLevel : sampler.m_nLevels - 1;
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	const bool clamp = sampler.m_bClamp;
	const int maskX = sampler.m_nMaskX[level], maskY = sampler.m_nMaskY[level];
	const uint8 *data = sampler.m_pLevel[level];
	const ScreenVertex &row = tri.m_V[ROW], &column = tri.m_V[COLUMN], &slant = tri.m_V[SLANT];
	const Ints laneIndex = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
	const Floats area = _mm512_set1_ps(invArea);
	const int columns = x1 - x0;
	// Down each column: the column vertex's weight and its products with
	// the vertex's coordinates (the edge value does not change from row to
	// row).
	alignas(64) float columnWeight[RECTANGLE_COLUMNS + 16], columnU[RECTANGLE_COLUMNS + 16],
		columnV[RECTANGLE_COLUMNS + 16];
	{
		const int32 s = static_cast<int32>(stepX[COLUMN]);
		Ints e = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32>(rowStart[COLUMN] + unbias[COLUMN])),
			_mm512_mullo_epi32(_mm512_set1_epi32(s), laneIndex));
		for (int i = 0; i < columns; i += 16)
		{
			const Floats w = _mm512_mul_ps(_mm512_cvtepi32_ps(e), area);
			_mm512_store_ps(columnWeight + i, w);
			_mm512_store_ps(columnU + i, _mm512_mul_ps(w, _mm512_set1_ps(column.m_TexCoord[0])));
			_mm512_store_ps(columnV + i, _mm512_mul_ps(w, _mm512_set1_ps(column.m_TexCoord[1])));
			e = _mm512_add_epi32(e, _mm512_set1_epi32(16 * s));
		}
	}
	const int32 slantStep = static_cast<int32>(stepX[SLANT]);
	const Ints slantLanes = _mm512_mullo_epi32(_mm512_set1_epi32(slantStep), laneIndex);
	const Floats one = _mm512_set1_ps(1.0f);
	bool inside = true;
	for (int axis = 0; axis < 2; ++axis)
	{
		float low = slant.m_TexCoord[axis], high = low;
		for (const ScreenVertex &vertex : tri.m_V)
		{
			low = vertex.m_TexCoord[axis] < low ? vertex.m_TexCoord[axis] : low;
			high = vertex.m_TexCoord[axis] > high ? vertex.m_TexCoord[axis] : high;
		}
		inside = inside && ReadsInside(low, high, axis ? height : width);
	}
	int64 edges[3] = {rowStart[0], rowStart[1], rowStart[2]};
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		int64 first, last;
		CoveredRun(edges, stepX, columns, first, last);
		// The row vertex's weight and products, the same over the row.
		const float rowWeight =
			static_cast<float>(static_cast<int32>(edges[ROW]) + static_cast<int32>(unbias[ROW])) * invArea;
		const Floats rowW = _mm512_set1_ps(rowWeight), rowU = _mm512_set1_ps(rowWeight * row.m_TexCoord[0]),
			rowV = _mm512_set1_ps(rowWeight * row.m_TexCoord[1]);
		Ints e = _mm512_add_epi32(
			_mm512_set1_epi32(static_cast<int32>(edges[SLANT] + first * stepX[SLANT] + unbias[SLANT])), slantLanes);
		uint8 *pixels = surface.m_pRGBA + (static_cast<size_t>(y) * surface.m_nWidth + x0) * 4;
		for (int64 x = first; x <= last; x += 16)
		{
			const int64 count = last - x + 1;
			const Mask mask = count >= 16 ? Mask(0xFFFF) : static_cast<Mask>((1u << count) - 1);
			Floats w[3], pu[3], pv[3];
			w[SLANT] = _mm512_mul_ps(_mm512_cvtepi32_ps(e), area);
			pu[SLANT] = _mm512_mul_ps(w[SLANT], _mm512_set1_ps(slant.m_TexCoord[0]));
			pv[SLANT] = _mm512_mul_ps(w[SLANT], _mm512_set1_ps(slant.m_TexCoord[1]));
			e = _mm512_add_epi32(e, _mm512_set1_epi32(16 * slantStep));
			w[COLUMN] = _mm512_loadu_ps(columnWeight + x);
			pu[COLUMN] = _mm512_loadu_ps(columnU + x);
			pv[COLUMN] = _mm512_loadu_ps(columnV + x);
			w[ROW] = rowW;
			pu[ROW] = rowU;
			pv[ROW] = rowV;
			// Fill's sums, in its order, at w = 1.
			const Floats invW = _mm512_add_ps(_mm512_add_ps(w[0], w[1]), w[2]);
			const Floats pw = _mm512_div_ps(one, invW);
			const Floats unit = _mm512_mul_ps(invW, pw);
			Floats u = _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(pu[0], pu[1]), pu[2]), pw);
			Floats v = _mm512_mul_ps(_mm512_add_ps(_mm512_add_ps(pv[0], pv[1]), pv[2]), pw);
			Floats mixes[4];
			if (inside)
			{
				// Lanes past the run read the first pixel's texels (theirs
				// might lie past the level).
				if (count < 16)
				{
					u = _mm512_mask_mov_ps(_mm512_broadcastss_ps(_mm512_castps512_ps128(u)), mask, u);
					v = _mm512_mask_mov_ps(_mm512_broadcastss_ps(_mm512_castps512_ps128(v)), mask, v);
				}
				MixInside(data, width, height, u, v, mixes);
			}
			else
				MixAxes(data, width, height, NearAxisOf(u, width, clamp, maskX), NearAxisOf(v, height, clamp, maskY),
					mixes);
			Ints packed;
			if ((_mm512_cmpneq_ps_mask(unit, one) & mask) == 0)
				packed = PackMixes(mixes);
			else
			{
				packed = _mm512_setzero_si512();
				for (int c = 0; c < 4; ++c)
				{
					const Floats texel = _mm512_div_ps(mixes[c], _mm512_set1_ps(255.0f));
					packed = _mm512_or_si512(packed, _mm512_slli_epi32(ColorByte(_mm512_mul_ps(unit, texel)), 8 * c));
				}
			}
			_mm512_mask_storeu_epi32(pixels + x * 4, mask, packed);
			passed += count < 16 ? count : 16;
		}
		for (int i = 0; i < 3; ++i)
			edges[i] += stepY[i];
	}
	return passed;
}

// FillRectangle for a triangle's edges along a row and down a column.
int64 FillRectangleOf(int rowEdge, int columnEdge, const DrawContext &draw, const SetupTriangle &tri, int x0, int x1,
	int y0, int y1, const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias,
	float invArea)
{
	using Kernel = int64 (*)(const DrawContext &, const SetupTriangle &, int, int, int, int, const int64 *,
		const int64 *, const int64 *, const int64 *, float);
	// By edge along a row, then edge down a column.
	static const Kernel KERNELS[3][3] = {{nullptr, FillRectangle<0, 1>, FillRectangle<0, 2>},
		{FillRectangle<1, 0>, nullptr, FillRectangle<1, 2>}, {FillRectangle<2, 0>, FillRectangle<2, 1>, nullptr}};
	return KERNELS[rowEdge][columnEdge](draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
}
} // namespace widest
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// widest::FillRectangle on eight lanes, for processors with AVX2 and
// without AVX-512: the same rectangles (widest::TakesRectangle), each lane
// doing what a lane of the sixteen-lane form does for its pixel, so that the
// pixels are wide::Fill's. Lane masks stand in for the mask registers, and
// each pair of texels of a lane comes from two loads of the run of nine
// texels at lane 0's first one where the lanes' texels lie within eight of
// it.
namespace wide
{
// Fill for a triangle widest::TakesRectangle takes, ROW and COLUMN its edges
// along a row and down a column.
template <int ROW, int COLUMN>
ZYR_TARGET_AVX2 int64 FillRectangle(const DrawContext &draw, const SetupTriangle &tri, int x0, int x1, int y0,
	int y1, const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias, float invArea)
{
	constexpr int SLANT = 3 - ROW - COLUMN;
	constexpr int COLUMNS = widest::RECTANGLE_COLUMNS;
	const RasterSurface &surface = draw.m_Surface;
	const RasterSampler &sampler = draw.m_Texture;
	const int level = tri.m_nLevel < sampler.m_nLevels ? tri.m_nLevel : sampler.m_nLevels - 1;
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	const bool clamp = sampler.m_bClamp;
	const int maskX = sampler.m_nMaskX[level], maskY = sampler.m_nMaskY[level];
	const uint8 *data = sampler.m_pLevel[level];
	const ScreenVertex &row = tri.m_V[ROW], &column = tri.m_V[COLUMN], &slant = tri.m_V[SLANT];
	const Ints laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
	const Floats area = _mm256_set1_ps(invArea);
	const int columns = x1 - x0;
	// Down each column: the column vertex's weight and its products with
	// the vertex's coordinates (the edge value does not change from row to
	// row).
	alignas(32) float columnWeight[COLUMNS + 8], columnU[COLUMNS + 8], columnV[COLUMNS + 8];
	{
		const int32 s = static_cast<int32>(stepX[COLUMN]);
		Ints e = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32>(rowStart[COLUMN] + unbias[COLUMN])),
			_mm256_mullo_epi32(_mm256_set1_epi32(s), laneIndex));
		for (int i = 0; i < columns; i += 8)
		{
			const Floats w = _mm256_mul_ps(_mm256_cvtepi32_ps(e), area);
			_mm256_store_ps(columnWeight + i, w);
			_mm256_store_ps(columnU + i, _mm256_mul_ps(w, _mm256_set1_ps(column.m_TexCoord[0])));
			_mm256_store_ps(columnV + i, _mm256_mul_ps(w, _mm256_set1_ps(column.m_TexCoord[1])));
			e = _mm256_add_epi32(e, _mm256_set1_epi32(8 * s));
		}
	}
	const int32 slantStep = static_cast<int32>(stepX[SLANT]);
	const Ints slantLanes = _mm256_mullo_epi32(_mm256_set1_epi32(slantStep), laneIndex);
	const Floats one = _mm256_set1_ps(1.0f);
	bool inside = true;
	for (int axis = 0; axis < 2; ++axis)
	{
		float low = slant.m_TexCoord[axis], high = low;
		for (const ScreenVertex &vertex : tri.m_V)
		{
			low = vertex.m_TexCoord[axis] < low ? vertex.m_TexCoord[axis] : low;
			high = vertex.m_TexCoord[axis] > high ? vertex.m_TexCoord[axis] : high;
		}
		inside = inside && widest::ReadsInside(low, high, axis ? height : width);
	}
	int64 edges[3] = {rowStart[0], rowStart[1], rowStart[2]};
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		int64 first, last;
		widest::CoveredRun(edges, stepX, columns, first, last);
		// The row vertex's weight and products, the same over the row.
		const float rowWeight =
			static_cast<float>(static_cast<int32>(edges[ROW]) + static_cast<int32>(unbias[ROW])) * invArea;
		const Floats rowW = _mm256_set1_ps(rowWeight), rowU = _mm256_set1_ps(rowWeight * row.m_TexCoord[0]),
			rowV = _mm256_set1_ps(rowWeight * row.m_TexCoord[1]);
		Ints e = _mm256_add_epi32(
			_mm256_set1_epi32(static_cast<int32>(edges[SLANT] + first * stepX[SLANT] + unbias[SLANT])), slantLanes);
		uint8 *pixels = surface.m_pRGBA + (static_cast<size_t>(y) * surface.m_nWidth + x0) * 4;
		for (int64 x = first; x <= last; x += 8)
		{
			const int64 count = last - x + 1;
			// All lanes, or the first count.
			const Ints lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(count < 8 ? static_cast<int32>(count) : 8),
				laneIndex);
			Floats w[3], pu[3], pv[3];
			w[SLANT] = _mm256_mul_ps(_mm256_cvtepi32_ps(e), area);
			pu[SLANT] = _mm256_mul_ps(w[SLANT], _mm256_set1_ps(slant.m_TexCoord[0]));
			pv[SLANT] = _mm256_mul_ps(w[SLANT], _mm256_set1_ps(slant.m_TexCoord[1]));
			e = _mm256_add_epi32(e, _mm256_set1_epi32(8 * slantStep));
			w[COLUMN] = _mm256_loadu_ps(columnWeight + x);
			pu[COLUMN] = _mm256_loadu_ps(columnU + x);
			pv[COLUMN] = _mm256_loadu_ps(columnV + x);
			w[ROW] = rowW;
			pu[ROW] = rowU;
			pv[ROW] = rowV;
			// Fill's sums, in its order, at w = 1.
			const Floats invW = _mm256_add_ps(_mm256_add_ps(w[0], w[1]), w[2]);
			const Floats sumU = _mm256_add_ps(_mm256_add_ps(pu[0], pu[1]), pu[2]);
			const Floats sumV = _mm256_add_ps(_mm256_add_ps(pv[0], pv[1]), pv[2]);
			Floats unit, u, v;
			if (_mm256_movemask_ps(_mm256_cmp_ps(invW, one, _CMP_NEQ_UQ)) == 0)
			{
				// 1 / 1 is 1, and the products with it the sums themselves:
				// the division is not made.
				unit = one;
				u = sumU;
				v = sumV;
			}
			else
			{
				const Floats pw = _mm256_div_ps(one, invW);
				unit = _mm256_mul_ps(invW, pw);
				u = _mm256_mul_ps(sumU, pw);
				v = _mm256_mul_ps(sumV, pw);
			}
			Floats mixes[4];
			if (inside)
			{
				// Lanes past the run read the first pixel's texels (theirs
				// might lie past the level).
				if (count < 8)
				{
					const Floats kept = _mm256_castsi256_ps(lanes);
					u = _mm256_blendv_ps(_mm256_broadcastss_ps(_mm256_castps256_ps128(u)), u, kept);
					v = _mm256_blendv_ps(_mm256_broadcastss_ps(_mm256_castps256_ps128(v)), v, kept);
				}
				MixInside(data, width, height, u, v, mixes);
			}
			else
				MixAxes(data, width, height, NearAxisOf(u, width, clamp, maskX), NearAxisOf(v, height, clamp, maskY),
					mixes);
			Ints packed;
			const Ints notUnit = _mm256_castps_si256(_mm256_cmp_ps(unit, one, _CMP_NEQ_UQ));
			if (_mm256_testz_si256(notUnit, lanes))
				packed = PackMixes(mixes);
			else
			{
				packed = _mm256_setzero_si256();
				for (int c = 0; c < 4; ++c)
				{
					const Floats texel = _mm256_div_ps(mixes[c], _mm256_set1_ps(255.0f));
					const Floats color = _mm256_mul_ps(unit, texel);
					const Floats clamped = _mm256_min_ps(_mm256_max_ps(color, _mm256_setzero_ps()), one);
					const Ints byte = _mm256_cvttps_epi32(
						_mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
					packed = _mm256_or_si256(packed, _mm256_slli_epi32(byte, 8 * c));
				}
			}
			if (count >= 8)
				_mm256_storeu_si256(reinterpret_cast<Ints *>(pixels + x * 4), packed);
			else
				_mm256_maskstore_epi32(reinterpret_cast<int *>(pixels + x * 4), lanes, packed);
			passed += count < 8 ? count : 8;
		}
		for (int i = 0; i < 3; ++i)
			edges[i] += stepY[i];
	}
	return passed;
}

// FillRectangle for a triangle's edges along a row and down a column.
int64 FillRectangleOf(int rowEdge, int columnEdge, const DrawContext &draw, const SetupTriangle &tri, int x0, int x1,
	int y0, int y1, const int64 *rowStart, const int64 *stepX, const int64 *stepY, const int64 *unbias,
	float invArea)
{
	using Kernel = int64 (*)(const DrawContext &, const SetupTriangle &, int, int, int, int, const int64 *,
		const int64 *, const int64 *, const int64 *, float);
	// By edge along a row, then edge down a column.
	static const Kernel KERNELS[3][3] = {{nullptr, FillRectangle<0, 1>, FillRectangle<0, 2>},
		{FillRectangle<1, 0>, nullptr, FillRectangle<1, 2>}, {FillRectangle<2, 0>, FillRectangle<2, 1>, nullptr}};
	return KERNELS[rowEdge][columnEdge](draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
}
} // namespace wide

// Whether an edge from a to b is a top or a left edge of a triangle whose
// inside lies where the edge function is positive (clockwise on a screen
// whose y grows downwards).
bool IsTopLeft(int32 dx, int32 dy)
{
	return dy < 0 || (dy == 0 && dx > 0);
}

int64 FillTriangle(const DrawContext &draw, const SetupTriangle &tri, const Scissor &band)
{
	const int x0 = tri.m_MinX > band.m_X0 ? tri.m_MinX : band.m_X0;
	const int x1 = tri.m_MaxX + 1 < band.m_X1 ? tri.m_MaxX + 1 : band.m_X1;
	const int y0 = tri.m_MinY > band.m_Y0 ? tri.m_MinY : band.m_Y0;
	const int y1 = tri.m_MaxY + 1 < band.m_Y1 ? tri.m_MaxY + 1 : band.m_Y1;
	if (x0 >= x1 || y0 >= y1)
		return 0;
	// Edge i runs from vertex i+1 to vertex i+2; its value weighs vertex i.
	// Edges that are not top or left are biased by -1 so that pixels on
	// them fail the test; the bias is undone for the weights.
	int64 stepX[3], stepY[3], rowStart[3], unbias[3];
	const int64 px = static_cast<int64>(x0) * SUBPIXEL + HALF_PIXEL;
	const int64 py = static_cast<int64>(y0) * SUBPIXEL + HALF_PIXEL;
	for (int i = 0; i < 3; ++i)
	{
		const ScreenVertex &a = tri.m_V[(i + 1) % 3];
		const ScreenVertex &b = tri.m_V[(i + 2) % 3];
		const int64 dx = static_cast<int64>(b.m_FixedX) - a.m_FixedX;
		const int64 dy = static_cast<int64>(b.m_FixedY) - a.m_FixedY;
		unbias[i] = IsTopLeft(static_cast<int32>(dx), static_cast<int32>(dy)) ? 0 : 1;
		rowStart[i] = dx * (py - a.m_FixedY) - dy * (px - a.m_FixedX) - unbias[i];
		stepX[i] = -dy * SUBPIXEL;
		stepY[i] = dx * SUBPIXEL;
	}
	const float invArea = 1.0f / static_cast<float>(tri.m_Area);
	if (draw.m_bFour && (!draw.m_State.m_pTexture || four::CanSample(draw.m_Texture, tri.m_nLevel)))
	{
		if (four::EdgesFit(rowStart, stepX, stepY, x1 - x0, y1 - y0))
		{
			if (wide::Takes(draw, tri.m_nLevel))
			{
				int rowEdge, columnEdge;
				const bool rectangle = widest::TakesRectangle(draw, tri, stepX, stepY, x1 - x0, rowEdge, columnEdge);
				if (draw.m_nLanes >= 16 && widest::HaveAvx512())
				{
					if (rectangle)
						return widest::FillRectangleOf(rowEdge, columnEdge, draw, tri, x0, x1, y0, y1, rowStart, stepX,
							stepY, unbias, invArea);
					return widest::Fill(draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
				}
				if (rectangle)
					return wide::FillRectangleOf(rowEdge, columnEdge, draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY,
						unbias, invArea);
				return wide::Fill(draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
			}
			return four::Fill<four::NarrowEdges>(draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
		}
		return four::Fill<four::WideEdges>(draw, tri, x0, x1, y0, y1, rowStart, stepX, stepY, unbias, invArea);
	}
	// Per vertex (1/w, depth, u/w, v/w) and colour over w: the weighted sums
	// of each are formed lane by lane.
	__m128 attributes[3], colors[3];
	for (int i = 0; i < 3; ++i)
	{
		const ScreenVertex &vertex = tri.m_V[i];
		attributes[i] = _mm_setr_ps(vertex.m_InvW, vertex.m_Z, vertex.m_TexCoord[0], vertex.m_TexCoord[1]);
		colors[i] = _mm_loadu_ps(vertex.m_Color);
	}
	const RasterSurface &surface = draw.m_Surface;
	int64 passed = 0;
	for (int y = y0; y < y1; ++y)
	{
		int64 e0 = rowStart[0], e1 = rowStart[1], e2 = rowStart[2];
		size_t index = static_cast<size_t>(y) * surface.m_nWidth + x0;
		bool inside = false;
		for (int x = x0; x < x1; ++x, ++index, e0 += stepX[0], e1 += stepX[1], e2 += stepX[2])
		{
			if ((e0 | e1 | e2) < 0)
			{
				// The covered pixels of a row are one run: past it, the row
				// is done.
				if (inside)
					break;
				continue;
			}
			inside = true;
			const __m128 w0 = _mm_set1_ps(static_cast<float>(e0 + unbias[0]) * invArea);
			const __m128 w1 = _mm_set1_ps(static_cast<float>(e1 + unbias[1]) * invArea);
			const __m128 w2 = _mm_set1_ps(static_cast<float>(e2 + unbias[2]) * invArea);
			const __m128 sums = _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, attributes[0]), _mm_mul_ps(w1, attributes[1])),
				_mm_mul_ps(w2, attributes[2]));
			const float z = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1)));
			if (!DepthPasses(draw, index, z))
				continue;
			const float pw = 1.0f / _mm_cvtss_f32(sums);
			const __m128 color = _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, colors[0]), _mm_mul_ps(w1, colors[1])),
												_mm_mul_ps(w2, colors[2])),
				_mm_set1_ps(pw));
			const __m128 texCoord = _mm_mul_ps(_mm_movehl_ps(sums, sums), _mm_set1_ps(pw));
			if (ShadePixel(draw, x, y, index, color, _mm_cvtss_f32(texCoord),
					_mm_cvtss_f32(_mm_shuffle_ps(texCoord, texCoord, _MM_SHUFFLE(1, 1, 1, 1))), z, pw, tri.m_nLevel))
				++passed;
		}
		for (int i = 0; i < 3; ++i)
			rowStart[i] += stepY[i];
	}
	return passed;
}

// A pixel of a line or a point: its interpolated values.
struct PixelInput
{
	float m_Color[4];
	float m_TexCoord[2];
	float m_Z;
	float m_W;
	int m_nLevel;
};

bool ShadeInput(const DrawContext &draw, int x, int y, const PixelInput &in)
{
	const size_t index = static_cast<size_t>(y) * draw.m_Surface.m_nWidth + x;
	return DepthPasses(draw, index, in.m_Z) && ShadePixel(draw, x, y, index, _mm_loadu_ps(in.m_Color),
		in.m_TexCoord[0], in.m_TexCoord[1], in.m_Z, in.m_W, in.m_nLevel);
}

// A line one pixel wide: for each column (or row, along the longer axis)
// whose centre lies in [start, end), the pixel the line crosses there.
int64 FillLine(const DrawContext &draw, const SetupLine &line, const Scissor &band)
{
	const ScreenVertex &a = line.m_A;
	const ScreenVertex &b = line.m_B;
	const float dx = b.m_X - a.m_X, dy = b.m_Y - a.m_Y;
	const bool alongX = fabsf(dx) >= fabsf(dy);
	const float from = alongX ? a.m_X : a.m_Y;
	const float to = alongX ? b.m_X : b.m_Y;
	const float length = to - from;
	if (length == 0.0f)
		return 0;
	const float lo = length > 0.0f ? from : to;
	const float hi = length > 0.0f ? to : from;
	int first = static_cast<int>(ceilf(lo - 0.5f));
	int last = static_cast<int>(ceilf(hi - 0.5f)) - 1;
	const int limit0 = alongX ? band.m_X0 : band.m_Y0;
	const int limit1 = alongX ? band.m_X1 : band.m_Y1;
	first = first > limit0 ? first : limit0;
	last = last < limit1 - 1 ? last : limit1 - 1;
	int64 passed = 0;
	for (int i = first; i <= last; ++i)
	{
		const float t = (static_cast<float>(i) + 0.5f - from) / length;
		const float other = alongX ? a.m_Y + dy * t : a.m_X + dx * t;
		const int o = static_cast<int>(floorf(other));
		const int x = alongX ? i : o;
		const int y = alongX ? o : i;
		if (x < band.m_X0 || x >= band.m_X1 || y < band.m_Y0 || y >= band.m_Y1)
			continue;
		PixelInput in;
		const float invW = a.m_InvW + (b.m_InvW - a.m_InvW) * t;
		const float pw = 1.0f / invW;
		for (int k = 0; k < 4; ++k)
			in.m_Color[k] = (a.m_Color[k] + (b.m_Color[k] - a.m_Color[k]) * t) * pw;
		for (int k = 0; k < 2; ++k)
			in.m_TexCoord[k] = (a.m_TexCoord[k] + (b.m_TexCoord[k] - a.m_TexCoord[k]) * t) * pw;
		in.m_Z = a.m_Z + (b.m_Z - a.m_Z) * t;
		in.m_W = pw;
		in.m_nLevel = 0;
		if (ShadeInput(draw, x, y, in))
			++passed;
	}
	return passed;
}

// Clips and sets up triangle t of a draw, adding what is left to out (a
// fan of up to MAX_POLYGON - 2 triangles).
void SetupTriangles(const RasterState &state, const RasterVertex *vertices, const int *indices, int t, int planes,
	std::vector<SetupTriangle> &out)
{
	RasterVertex polygon[MAX_POLYGON];
	bool drawable = true;
	for (int i = 0; i < 3; ++i)
	{
		polygon[i] = vertices[indices[3 * t + i]];
		drawable = drawable && IsDrawable(polygon[i]);
	}
	if (!drawable)
		return;
	const int count = ClipPolygon(polygon, 3, planes);
	if (count < 3)
		return;
	ScreenVertex screen[MAX_POLYGON];
	for (int i = 0; i < count; ++i)
		screen[i] = ToScreen(polygon[i], state);
	// The clipped polygon is a fan around its first vertex.
	for (int i = 1; i + 1 < count; ++i)
	{
		SetupTriangle tri;
		tri.m_V[0] = screen[0];
		tri.m_V[1] = screen[i];
		tri.m_V[2] = screen[i + 1];
		const int64 ax = tri.m_V[1].m_FixedX - static_cast<int64>(tri.m_V[0].m_FixedX);
		const int64 ay = tri.m_V[1].m_FixedY - static_cast<int64>(tri.m_V[0].m_FixedY);
		const int64 bx = tri.m_V[2].m_FixedX - static_cast<int64>(tri.m_V[0].m_FixedX);
		const int64 by = tri.m_V[2].m_FixedY - static_cast<int64>(tri.m_V[0].m_FixedY);
		int64 area = ax * by - ay * bx;
		if (area == 0 || (area < 0 && state.m_bCullBack))
			continue;
		if (area < 0)
		{
			std::swap(tri.m_V[1], tri.m_V[2]);
			area = -area;
		}
		tri.m_Area = area;
		int32 minX = tri.m_V[0].m_FixedX, maxX = minX, minY = tri.m_V[0].m_FixedY, maxY = minY;
		for (int k = 1; k < 3; ++k)
		{
			minX = tri.m_V[k].m_FixedX < minX ? tri.m_V[k].m_FixedX : minX;
			maxX = tri.m_V[k].m_FixedX > maxX ? tri.m_V[k].m_FixedX : maxX;
			minY = tri.m_V[k].m_FixedY < minY ? tri.m_V[k].m_FixedY : minY;
			maxY = tri.m_V[k].m_FixedY > maxY ? tri.m_V[k].m_FixedY : maxY;
		}
		// Pixels whose centre may lie inside (the edge tests decide).
		tri.m_MinX = (minX - HALF_PIXEL + SUBPIXEL - 1) >> SUBPIXEL_BITS;
		tri.m_MinY = (minY - HALF_PIXEL + SUBPIXEL - 1) >> SUBPIXEL_BITS;
		tri.m_MaxX = (maxX - HALF_PIXEL) >> SUBPIXEL_BITS;
		tri.m_MaxY = (maxY - HALF_PIXEL) >> SUBPIXEL_BITS;
		tri.m_nLevel = 0;
		if (state.m_pTexture && !state.m_bScreenTexture && state.m_pTexture->m_nLevels > 1)
		{
			// Texels covered per pixel covered, over the whole triangle
			// (its texture coordinates taken without perspective).
			const float u0 = polygon[0].m_TexCoord[0], v0 = polygon[0].m_TexCoord[1];
			const float du1 = polygon[i].m_TexCoord[0] - u0, dv1 = polygon[i].m_TexCoord[1] - v0;
			const float du2 = polygon[i + 1].m_TexCoord[0] - u0, dv2 = polygon[i + 1].m_TexCoord[1] - v0;
			const float texels = fabsf(du1 * dv2 - dv1 * du2) * static_cast<float>(state.m_pTexture->m_nWidth) *
				static_cast<float>(state.m_pTexture->m_nHeight);
			const float pixels = static_cast<float>(area) / (SUBPIXEL * SUBPIXEL);
			tri.m_nLevel = ChooseLevel(texels / pixels, state.m_pTexture->m_nLevels);
		}
		out.push_back(tri);
	}
}

int ClipPlanes(const RasterState &state)
{
	const int planes = state.m_nClipPlanes;
	return planes < 0 ? 0 : planes > CRasterizer::MAX_CLIP_PLANES ? CRasterizer::MAX_CLIP_PLANES : planes;
}

int BandCount(const Scissor &scissor)
{
	if (scissor.m_X0 >= scissor.m_X1 || scissor.m_Y0 >= scissor.m_Y1)
		return 0;
	return (scissor.m_Y1 - scissor.m_Y0 + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS;
}

Scissor BandOf(const Scissor &scissor, int band)
{
	Scissor s = scissor;
	s.m_Y0 = scissor.m_Y0 + band * CRasterizer::BAND_ROWS;
	s.m_Y1 = s.m_Y0 + CRasterizer::BAND_ROWS < scissor.m_Y1 ? s.m_Y0 + CRasterizer::BAND_ROWS : scissor.m_Y1;
	return s;
}
} // namespace

CRasterizer::CRasterizer() = default;

CRasterizer::~CRasterizer()
{
	StopWorkers();
}

namespace
{
// How long an idle worker, or a caller whose last bands are still being
// drawn, spins before it sleeps. A frame hands out many short jobs one
// after another (each draw sets up its triangles, then fills its bands, and
// the steps between draws convert rows), and waking a sleeping thread costs
// more than the gap between two of them: tens of microseconds a wake on a
// virtual machine, for the thread that wakes and the one woken.
constexpr auto SPIN_TIME = std::chrono::microseconds(100);

// Spins (with the processor's pause) until ready() or SPIN_TIME has passed:
// whether ready() came true.
template <class Ready> bool SpinUntil(const Ready &ready)
{
	const auto start = std::chrono::steady_clock::now();
	for (int i = 1;; ++i)
	{
		if (ready())
			return true;
		_mm_pause();
		if ((i & 63) == 0 && std::chrono::steady_clock::now() - start > SPIN_TIME)
			return ready();
	}
}

// The futex calls on a 32-bit atomic: sleep while it holds value; wake up
// to count sleepers.
template <class Word> void FutexWait(std::atomic<Word> &word, Word value)
{
	static_assert(sizeof(Word) == 4 && std::atomic<Word>::is_always_lock_free);
	syscall(SYS_futex, reinterpret_cast<Word *>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

template <class Word> void FutexWake(std::atomic<Word> &word, int count)
{
	static_assert(sizeof(Word) == 4 && std::atomic<Word>::is_always_lock_free);
	syscall(SYS_futex, reinterpret_cast<Word *>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
} // namespace

void CRasterizer::SetThreads(int threads)
{
	threads = threads < 1 ? 1 : threads > MAX_THREADS ? MAX_THREADS : threads;
	if (threads == m_nThreads)
		return;
	StopWorkers();
	m_nThreads = threads;
	for (int i = 1; i < threads; ++i)
		m_Workers.emplace_back([this, seen = m_nGeneration] { WorkerLoop(seen); });
}

void CRasterizer::StopWorkers()
{
	if (m_Workers.empty())
		return;
	m_bStop.store(true);
	m_Wake.store(++m_nGeneration);
	FutexWake(m_Wake, INT_MAX);
	for (std::thread &worker : m_Workers)
		worker.join();
	m_Workers.clear();
	m_bStop.store(false);
}

void CRasterizer::WorkerLoop(uint32 seen)
{
	for (;;)
	{
		if (!SpinUntil([&] { return m_Wake.load(std::memory_order_acquire) != seen; }))
		{
			// Counted as asleep before the last look at the generation: a
			// caller that publishes a job after it sees the sleeper and wakes
			// it, one before it is seen here.
			m_Sleepers.fetch_add(1);
			while (m_Wake.load() == seen)
				FutexWait(m_Wake, seen);
			m_Sleepers.fetch_sub(1);
		}
		// The generation first, then the stop flag. StopWorkers raises the
		// flag before it hands out the stop's generation, so a worker that
		// reads that generation sees the flag. The other way round, a stop
		// that fell between the two looks was taken for a job: the worker
		// went back to sleep on the stop's generation and never left, and
		// the join waited for it for ever.
		seen = m_Wake.load(std::memory_order_acquire);
		if (m_bStop.load())
			return;
		TakeBands(seen);
	}
}

void CRasterizer::TakeBands(uint32 generation)
{
	uint64 claim = m_Claim.load(std::memory_order_acquire);
	if (static_cast<uint32>(claim >> 32) != generation)
		return;
	// The job's fields, read as a sequence lock's data: the caller closes
	// the claim to the next generation before it changes them, so a band
	// taken below (a claim unchanged since this load) is the job read here.
	const void *job = m_pJob.load(std::memory_order_relaxed);
	const JobCall call = m_pJobCall.load(std::memory_order_relaxed);
	const uint32 bands = static_cast<uint32>(m_nBands.load(std::memory_order_relaxed));
	std::atomic_thread_fence(std::memory_order_acquire);
	for (;;)
	{
		if (static_cast<uint32>(claim >> 32) != generation || static_cast<uint32>(claim) >= bands)
			return;
		if (!m_Claim.compare_exchange_weak(claim, claim + 1, std::memory_order_acquire))
			continue;
		call(job, static_cast<int>(static_cast<uint32>(claim)));
		// The caller is woken by the last band only when it went to sleep
		// (it says so before its last look at the count).
		if (m_BandsLeft.fetch_sub(1) == 1 && m_CallerWaiting.load())
			FutexWake(m_BandsLeft, 1);
		claim = m_Claim.load(std::memory_order_acquire);
	}
}

void CRasterizer::RunJob(int bands, const void *job, JobCall call)
{
	if (bands <= 0)
		return;
	if (m_Workers.empty() || bands == 1)
	{
		for (int band = 0; band < bands; ++band)
			call(job, band);
		return;
	}
	const uint32 generation = ++m_nGeneration;
	// Closed (no band to take, under a generation no thread holds yet)
	// while the fields change: a thread still taking the last job's bands
	// fails its claim rather than take one with this job's fields.
	m_Claim.store(static_cast<uint64>(generation) << 32 | UINT32_MAX, std::memory_order_relaxed);
	std::atomic_thread_fence(std::memory_order_release);
	m_pJob.store(job, std::memory_order_relaxed);
	m_pJobCall.store(call, std::memory_order_relaxed);
	m_nBands.store(bands, std::memory_order_relaxed);
	m_BandsLeft.store(bands, std::memory_order_relaxed);
	m_Claim.store(static_cast<uint64>(generation) << 32, std::memory_order_release);
	m_Wake.store(generation);
	// Sleeping workers are woken only as many as there are bands for them.
	if (const int sleepers = m_Sleepers.load())
		FutexWake(m_Wake, sleepers < bands - 1 ? sleepers : bands - 1);
	// The calling thread takes bands too, then waits for the others' last.
	TakeBands(generation);
	if (!SpinUntil([&] { return m_BandsLeft.load(std::memory_order_acquire) == 0; }))
	{
		m_CallerWaiting.store(1);
		for (int left; (left = m_BandsLeft.load()) != 0;)
			FutexWait(m_BandsLeft, left);
		m_CallerWaiting.store(0);
	}
}

void CRasterizer::Sample(const RasterTexture &texture, int level, float u, float v, float *rgba)
{
	RasterSampler sampler;
	sampler.Prepare(texture);
	_mm_storeu_ps(rgba, SampleLevel(sampler, level < 0 ? 0 : level, u, v));
}

namespace
{
// Whether the triangles are the material system's screen-space rectangle
// over the whole viewport: two triangles (0 1 2, 0 2 3) of the clip-space
// corners (-1, 1), (1, 1), (1, -1), (-1, -1) at w = 1 with the texture
// coordinates (0, 0) to (1, 1) and white colours.
bool IsFullScreenQuad(const RasterVertex *vertices, const int *indices, int triangleCount)
{
	static const int QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};
	static const float CORNERS[4][4] = {{-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
		{1.0f, -1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 0.0f, 1.0f}};
	if (triangleCount != 2 || memcmp(indices, QUAD_INDICES, sizeof(QUAD_INDICES)) != 0)
		return false;
	for (int i = 0; i < 4; ++i)
	{
		const RasterVertex &v = vertices[i];
		if (v.m_Clip[0] != CORNERS[i][0] || v.m_Clip[1] != CORNERS[i][1] || !(v.m_Clip[2] >= 0.0f && v.m_Clip[2] <= 1.0f) ||
			v.m_Clip[3] != 1.0f || v.m_TexCoord[0] != CORNERS[i][2] || v.m_TexCoord[1] != CORNERS[i][3])
			return false;
		for (float c : v.m_Color)
		{
			if (c != 1.0f)
				return false;
		}
	}
	return true;
}

bool IsPowerOfTwo(int value)
{
	return value > 0 && (value & (value - 1)) == 0;
}
} // namespace

bool CRasterizer::DrawScreenPass(const RasterSurface &surface, const RasterState &state,
	const RasterVertex *vertices, const int *indices, int triangleCount, int64 &passed)
{
	// The fill's pixels, taken four at a time by the program, with no test
	// that could drop one.
	const RasterProgram *program = state.m_pProgram;
	if (!m_bScreenPasses || !program || !program->m_pShadeFour || state.m_Blend != RASTER_BLEND_OPAQUE ||
		state.m_bAlphaTest || state.m_bFog || !state.m_bColorWrite || state.m_bScreenTexture ||
		ClipPlanes(state) != 0 || (surface.m_pDepth && (state.m_bDepthTest || state.m_bDepthWrite)))
		return false;
	// Sides of powers of two up to 2048 (and 4 columns or more): the
	// fixed-point edge values are multiples of 128 below 2^30 over an area
	// that is a power of two, so the fill's weights, their sums and the
	// interpolated coordinates are exact: pixel (x, y) takes u = (x + 0.5) /
	// width and v = (y + 0.5) / height of the viewport, one u per column and
	// one v per row, from either triangle.
	const int vx = state.m_nViewX, vy = state.m_nViewY, width = state.m_nViewWidth, height = state.m_nViewHeight;
	if (vx < 0 || vy < 0 || width < 4 || width > 2048 || height > 2048 || !IsPowerOfTwo(width) ||
		!IsPowerOfTwo(height) || vx > surface.m_nWidth - width || vy > surface.m_nHeight - height ||
		!IsFullScreenQuad(vertices, indices, triangleCount))
		return false;
	m_PassU.resize(static_cast<size_t>(width));
	m_PassV.resize(static_cast<size_t>(height));
	for (int x = 0; x < width; ++x)
		m_PassU[static_cast<size_t>(x)] = static_cast<float>(2 * x + 1) / static_cast<float>(2 * width);
	for (int y = 0; y < height; ++y)
		m_PassV[static_cast<size_t>(y)] = static_cast<float>(2 * y + 1) / static_cast<float>(2 * height);
	const size_t stride = static_cast<size_t>(surface.m_nWidth) * 4;
	const float *columns = m_PassU.data();
	RunBands((height + BAND_ROWS - 1) / BAND_ROWS, [&](int band) {
		const int y0 = vy + band * BAND_ROWS;
		const int y1 = y0 + BAND_ROWS < vy + height ? y0 + BAND_ROWS : vy + height;
		const float *rows = m_PassV.data() + (y0 - vy);
		uint8 *pixels = surface.m_pRGBA + static_cast<size_t>(y0) * stride + static_cast<size_t>(vx) * 4;
		if (program->m_pShadeBlock &&
			program->m_pShadeBlock(program->m_pContext, vx, vx + width, y0, y1, columns, rows, pixels, stride))
			return;
		const __m128 white[4] = {_mm_set1_ps(1.0f), _mm_set1_ps(1.0f), _mm_set1_ps(1.0f), _mm_set1_ps(1.0f)};
		for (int y = y0; y < y1; ++y)
		{
			const __m128 v = _mm_set1_ps(rows[y - y0]);
			uint8 *row = pixels + static_cast<size_t>(y - y0) * stride;
			for (int x = 0; x < width; x += 4)
			{
				__m128 color[4];
				program->m_pShadeFour(program->m_pContext, vx + x, y, _mm_loadu_ps(columns + x), v, white, color);
				_mm_storeu_si128(reinterpret_cast<__m128i *>(row + static_cast<size_t>(x) * 4),
					RasterSampling::Four::PackPixels(color));
			}
		}
	});
	passed = static_cast<int64>(width) * height;
	return true;
}

int64 CRasterizer::DrawTriangles(const RasterSurface &surface, const RasterState &state,
	const RasterVertex *vertices, const int *indices, int triangleCount)
{
	const Scissor scissor = MakeScissor(surface, state);
	const int bands = BandCount(scissor);
	if (!bands || triangleCount <= 0)
		return 0;
	int64 passed = 0;
	if (DrawScreenPass(surface, state, vertices, indices, triangleCount, passed))
		return passed;
	const int planes = ClipPlanes(state);
	// Set-up in chunks over the threads, each chunk's triangles in order.
	constexpr int CHUNK = 512;
	const int chunks = (triangleCount + CHUNK - 1) / CHUNK;
	if (m_Chunks.size() < static_cast<size_t>(chunks))
		m_Chunks.resize(static_cast<size_t>(chunks));
	const std::span<const std::vector<SetupTriangle>> triangles(m_Chunks.data(), static_cast<size_t>(chunks));
	RunBands(chunks, [&](int chunk) {
		std::vector<SetupTriangle> &out = m_Chunks[static_cast<size_t>(chunk)];
		out.clear();
		const int first = chunk * CHUNK;
		const int last = first + CHUNK < triangleCount ? first + CHUNK : triangleCount;
		out.reserve(static_cast<size_t>(last - first));
		for (int t = first; t < last; ++t)
			SetupTriangles(state, vertices, indices, t, planes, out);
	});
	// Only the rows the triangles reach are cut into bands (a small draw
	// wakes no threads for rows it does not touch).
	Scissor reached = scissor;
	int minY = scissor.m_Y1, maxY = scissor.m_Y0 - 1;
	for (const std::vector<SetupTriangle> &chunk : triangles)
	{
		for (const SetupTriangle &tri : chunk)
		{
			minY = tri.m_MinY < minY ? tri.m_MinY : minY;
			maxY = tri.m_MaxY > maxY ? tri.m_MaxY : maxY;
		}
	}
	reached.m_Y0 = minY > scissor.m_Y0 ? minY : scissor.m_Y0;
	reached.m_Y1 = maxY + 1 < scissor.m_Y1 ? maxY + 1 : scissor.m_Y1;
	DrawContext draw(surface, state);
	draw.m_nLanes = m_nFillLanes;
	return CountBands(BandCount(reached), [&](int band) {
		const Scissor rows = BandOf(reached, band);
		int64 count = 0;
		for (const std::vector<SetupTriangle> &chunk : triangles)
		{
			for (const SetupTriangle &tri : chunk)
			{
				if (tri.m_MaxY >= rows.m_Y0 && tri.m_MinY < rows.m_Y1)
					count += FillTriangle(draw, tri, rows);
			}
		}
		return count;
	});
}

int64 CRasterizer::DrawLines(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
	const int *indices, int lineCount)
{
	const Scissor scissor = MakeScissor(surface, state);
	const int bands = BandCount(scissor);
	if (!bands || lineCount <= 0)
		return 0;
	const int planes = ClipPlanes(state);
	std::vector<SetupLine> &lines = m_Lines;
	lines.clear();
	for (int l = 0; l < lineCount; ++l)
	{
		RasterVertex a = vertices[indices[2 * l]];
		RasterVertex b = vertices[indices[2 * l + 1]];
		if (!IsDrawable(a) || !IsDrawable(b) || !ClipSegment(a, b, planes))
			continue;
		lines.push_back({ToScreen(a, state), ToScreen(b, state)});
	}
	const DrawContext draw(surface, state);
	return CountBands(bands, [&](int band) {
		const Scissor rows = BandOf(scissor, band);
		int64 count = 0;
		for (const SetupLine &line : lines)
			count += FillLine(draw, line, rows);
		return count;
	});
}

int64 CRasterizer::DrawPoints(const RasterSurface &surface, const RasterState &state, const RasterVertex *vertices,
	const int *indices, int pointCount)
{
	const Scissor scissor = MakeScissor(surface, state);
	const int planes = ClipPlanes(state);
	const DrawContext draw(surface, state);
	int64 passed = 0;
	for (int p = 0; p < pointCount; ++p)
	{
		const RasterVertex &v = vertices[indices[p]];
		bool inside = IsDrawable(v);
		for (int k = 0; k < 7 + planes && inside; ++k)
			inside = PlaneDistance(v, k) >= 0.0f;
		if (!inside)
			continue;
		const ScreenVertex s = ToScreen(v, state);
		const int x = static_cast<int>(floorf(s.m_X));
		const int y = static_cast<int>(floorf(s.m_Y));
		if (x < scissor.m_X0 || x >= scissor.m_X1 || y < scissor.m_Y0 || y >= scissor.m_Y1)
			continue;
		PixelInput in;
		for (int k = 0; k < 4; ++k)
			in.m_Color[k] = v.m_Color[k];
		in.m_TexCoord[0] = v.m_TexCoord[0];
		in.m_TexCoord[1] = v.m_TexCoord[1];
		in.m_Z = s.m_Z;
		in.m_W = v.m_Clip[3];
		in.m_nLevel = 0;
		if (ShadeInput(draw, x, y, in))
			++passed;
	}
	return passed;
}

void RasterSampler::Prepare(const RasterTexture &texture)
{
	const uint8 *data = texture.m_pRGBA;
	int width = texture.m_nWidth, height = texture.m_nHeight;
	m_bClamp = texture.m_bClamp;
	m_pUnit = nullptr;
	const int wanted = texture.m_nLevels < 1 ? 1 : texture.m_nLevels > MAX_LEVELS ? MAX_LEVELS : texture.m_nLevels;
	for (m_nLevels = 0; m_nLevels < wanted; ++m_nLevels)
	{
		m_pLevel[m_nLevels] = data;
		m_nWidth[m_nLevels] = width;
		m_nHeight[m_nLevels] = height;
		m_nMaskX[m_nLevels] = (width & (width - 1)) == 0 ? width - 1 : -1;
		m_nMaskY[m_nLevels] = (height & (height - 1)) == 0 ? height - 1 : -1;
		// A 1 x 1 level is the last: asking for more stays there.
		if (width > 1 || height > 1)
		{
			data += static_cast<size_t>(width) * height * 4;
			width = width > 1 ? width / 2 : 1;
			height = height > 1 ? height / 2 : 1;
		}
	}
}

void RasterSampler::MakeUnitTexels(int y0, int y1, float *out) const
{
	const __m128 scale = _mm_set1_ps(255.0f);
	const size_t first = static_cast<size_t>(y0) * m_nWidth[0], last = static_cast<size_t>(y1) * m_nWidth[0];
	size_t i = first;
	if (widest::HaveAvx512())
	{
		const size_t whole = first + (last - first) / 4 * 4;
		widest::UnitTexels(m_pLevel[0], first, whole, out);
		i = whole;
	}
	// Four texels a step: each channel widened, converted and divided as
	// LoadTexel's lanes are, one load and four stores.
	const __m128i zero = _mm_setzero_si128();
	for (; i + 4 <= last; i += 4)
	{
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_pLevel[0] + i * 4));
		const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
		float *texels = out + i * 4;
		_mm_storeu_ps(texels, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale));
		_mm_storeu_ps(texels + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale));
		_mm_storeu_ps(texels + 8, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale));
		_mm_storeu_ps(texels + 12, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale));
	}
	for (; i < last; ++i)
		_mm_storeu_ps(out + i * 4, _mm_div_ps(LoadTexel(m_pLevel[0] + i * 4), scale));
}

void RasterSampler::Sample(float u, float v, float *rgba) const
{
	_mm_storeu_ps(rgba, SampleLevel(*this, 0, u, v));
}

void RasterSampler::Fetch(int x, int y, float *rgba) const
{
	const int width = m_nWidth[0], height = m_nHeight[0];
	if (m_bClamp)
	{
		x = x < 0 ? 0 : x >= width ? width - 1 : x;
		y = y < 0 ? 0 : y >= height ? height - 1 : y;
	}
	else
	{
		x = WrapCoord(x, width, m_nMaskX[0]);
		y = WrapCoord(y, height, m_nMaskY[0]);
	}
	const size_t index = static_cast<size_t>(y) * width + x;
	if (m_pUnit)
	{
		memcpy(rgba, m_pUnit + index * 4, 4 * sizeof(float));
		return;
	}
	_mm_storeu_ps(rgba, _mm_div_ps(LoadTexel(m_pLevel[0] + index * 4),
		_mm_set1_ps(255.0f)));
}
