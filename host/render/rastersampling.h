// The bilinear sample of a prepared texture, inline for the callers that
// sample per pixel: the rasteriser's fill and the host's pixel programs;
// one pixel at a time (SampleLevel) or four, a pixel per lane (Four::Sample),
// each lane computing what SampleLevel computes for its coordinates.
#pragma once

#include <xmmintrin.h>
#include <emmintrin.h>

#include <cstring>

#include "host/render/rasterizer.h"

namespace RasterSampling
{
inline __m128 LoadTexel(const uint8 *texel)
{
	int32 bits;
	memcpy(&bits, texel, sizeof(bits));
	const __m128i zero = _mm_setzero_si128();
	const __m128i bytes = _mm_cvtsi32_si128(bits);
	return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// floorf for values whose magnitude is below 2^31.
inline int FloorToInt(float value)
{
	const int truncated = static_cast<int>(value);
	return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

// value modulo size (0..size-1), by the mask when size is a power of two.
inline int WrapCoord(int value, int size, int mask)
{
	return mask >= 0 ? value & mask : ((value % size) + size) % size;
}

// Bilinear sample of a level at (u, v): RGBA in 0..1.
inline __m128 SampleLevel(const RasterSampler &sampler, int level, float u, float v)
{
	level = level < sampler.m_nLevels ? level : sampler.m_nLevels - 1;
	const uint8 *data = sampler.m_pLevel[level];
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	// Coordinates far out of range (or not numbers) are brought near 0..1
	// first so that integer conversions stay in range.
	if (!(u > -1024.0f && u < 1024.0f))
		u = 0.0f;
	if (!(v > -1024.0f && v < 1024.0f))
		v = 0.0f;
	const float s = u * static_cast<float>(width) - 0.5f;
	const float t = v * static_cast<float>(height) - 0.5f;
	const int is = FloorToInt(s), it = FloorToInt(t);
	const float ws = s - static_cast<float>(is), wt = t - static_cast<float>(it);
	int x0 = is, x1 = is + 1, y0 = it, y1 = it + 1;
	if (sampler.m_bClamp)
	{
		x0 = x0 < 0 ? 0 : x0 >= width ? width - 1 : x0;
		x1 = x1 < 0 ? 0 : x1 >= width ? width - 1 : x1;
		y0 = y0 < 0 ? 0 : y0 >= height ? height - 1 : y0;
		y1 = y1 < 0 ? 0 : y1 >= height ? height - 1 : y1;
	}
	else
	{
		const int maskX = sampler.m_nMaskX[level], maskY = sampler.m_nMaskY[level];
		x0 = WrapCoord(x0, width, maskX);
		x1 = WrapCoord(x1, width, maskX);
		y0 = WrapCoord(y0, height, maskY);
		y1 = WrapCoord(y1, height, maskY);
	}
	const uint8 *row0 = data + static_cast<size_t>(y0) * width * 4;
	const uint8 *row1 = data + static_cast<size_t>(y1) * width * 4;
	const __m128 p00 = LoadTexel(row0 + static_cast<size_t>(x0) * 4);
	const __m128 p10 = LoadTexel(row0 + static_cast<size_t>(x1) * 4);
	const __m128 p01 = LoadTexel(row1 + static_cast<size_t>(x0) * 4);
	const __m128 p11 = LoadTexel(row1 + static_cast<size_t>(x1) * 4);
	const __m128 vs = _mm_set1_ps(ws);
	const __m128 top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p10, p00), vs));
	const __m128 bottom = _mm_add_ps(p01, _mm_mul_ps(_mm_sub_ps(p11, p01), vs));
	return _mm_div_ps(_mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), _mm_set1_ps(wt))), _mm_set1_ps(255.0f));
}

namespace Four
{
using Floats = __m128;
using Ints = __m128i;

inline Ints Select(Ints mask, Ints yes, Ints no)
{
	return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Lanes clamped to 0..limit.
inline Ints ClampInts(Ints value, Ints limit)
{
	value = _mm_andnot_si128(_mm_srai_epi32(value, 31), value);
	return Select(_mm_cmpgt_epi32(value, limit), limit, value);
}

// floor of each lane (magnitudes below 2^31).
inline Ints FloorInts(Floats value)
{
	const Ints truncated = _mm_cvttps_epi32(value);
	// Where the truncation lies above the value, one less (the mask is -1).
	return _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), value)));
}

inline Floats Channel(Ints texels, int channel)
{
	const Ints mask = _mm_set1_epi32(0xFF);
	switch (channel)
	{
	case 0: return _mm_cvtepi32_ps(_mm_and_si128(texels, mask));
	case 1: return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texels, 8), mask));
	case 2: return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texels, 16), mask));
	default: return _mm_cvtepi32_ps(_mm_srli_epi32(texels, 24));
	}
}

// Four pixels' colours (a channel per vector, a pixel per lane) as the
// rasteriser writes them: each channel clamped to 0..1, scaled to 255 and
// rounded, the pixels' RGBA8888 bytes in the lanes.
inline Ints PackPixels(const Floats *color)
{
	const Floats scale = _mm_set1_ps(255.0f), round = _mm_set1_ps(0.5f);
	Ints packed = _mm_setzero_si128();
	for (int c = 0; c < 4; ++c)
	{
		const Floats clamped = _mm_min_ps(_mm_max_ps(color[c], _mm_setzero_ps()), _mm_set1_ps(1.0f));
		const Ints byte = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), round));
		packed = _mm_or_si128(packed, _mm_slli_epi32(byte, 8 * c));
	}
	return packed;
}

inline Ints Gather(const uint8 *data, const int32 *index)
{
	int32 texels[4];
	for (int lane = 0; lane < 4; ++lane)
		memcpy(&texels[lane], data + static_cast<size_t>(index[lane]) * 4, sizeof(int32));
	return _mm_loadu_si128(reinterpret_cast<const Ints *>(texels));
}

// Whether a level can be sampled here: wrapped by masks or clamped, and
// small enough for 16-bit products of its rows.
inline bool CanSample(const RasterSampler &sampler, int level)
{
	level = level < sampler.m_nLevels ? level : sampler.m_nLevels - 1;
	return (sampler.m_bClamp || (sampler.m_nMaskX[level] >= 0 && sampler.m_nMaskY[level] >= 0)) &&
		sampler.m_nWidth[level] < 32768 && sampler.m_nHeight[level] < 32768;
}

// One axis of four bilinear samples: the two texels each lane reads along it
// (wrapped or clamped) and the weight of the second.
struct Axis
{
	Ints m_First, m_Second;
	Floats m_Weight;
};

// The axis of coordinates c (0..1) over size texels, as SampleLevel finds
// it: far or not-a-number coordinates count as 0.
__attribute__((always_inline)) inline Axis AxisOf(Floats c, int size, bool clamp, int mask)
{
	const Floats low = _mm_set1_ps(-1024.0f), high = _mm_set1_ps(1024.0f);
	c = _mm_and_ps(c, _mm_and_ps(_mm_cmpgt_ps(c, low), _mm_cmplt_ps(c, high)));
	const Floats s = _mm_sub_ps(_mm_mul_ps(c, _mm_set1_ps(static_cast<float>(size))), _mm_set1_ps(0.5f));
	const Ints is = FloorInts(s);
	Axis axis;
	axis.m_Weight = _mm_sub_ps(s, _mm_cvtepi32_ps(is));
	axis.m_First = is;
	axis.m_Second = _mm_add_epi32(is, _mm_set1_epi32(1));
	if (clamp)
	{
		const Ints last = _mm_set1_epi32(size - 1);
		axis.m_First = ClampInts(axis.m_First, last);
		axis.m_Second = ClampInts(axis.m_Second, last);
	}
	else
	{
		const Ints masks = _mm_set1_epi32(mask);
		axis.m_First = _mm_and_si128(axis.m_First, masks);
		axis.m_Second = _mm_and_si128(axis.m_Second, masks);
	}
	return axis;
}

// Whether an axis's weight is 0 in every lane: its samples lie on texel
// centres and take the first texel alone.
inline bool IsFlat(const Axis &axis)
{
	return _mm_movemask_ps(_mm_cmpeq_ps(axis.m_Weight, _mm_setzero_ps())) == 0xF;
}

// The bilinear samples of a level at the texels two axes give: rgba per
// channel, each lane as SampleLevel computes it. unit: the level's texels as
// 0..1 floats (RasterSampler::m_pUnit), or null.
__attribute__((always_inline)) inline void SampleAxes(const uint8 *data, int width, const Axis &x, const Axis &y,
	Floats *rgba, const float *unit = nullptr)
{
	const Floats scale = _mm_set1_ps(255.0f);
	const Floats ws = x.m_Weight, wt = y.m_Weight;
	// A weight of 0 in every lane (a sample on texel centres, as the
	// full-screen passes mostly take) leaves the first texel of the pair
	// bit for bit: a + (b - a) x 0 is a for the finite channel values. Those
	// pairs are not mixed, and their second texels not read.
	const bool flatX = IsFlat(x), flatY = IsFlat(y);
	// Rows and widths are below 2^15: one 16-bit product per lane.
	const Ints widths = _mm_set1_epi32(width);
	const Ints row0 = _mm_madd_epi16(y.m_First, widths), row1 = _mm_madd_epi16(y.m_Second, widths);
	if (flatX && flatY)
	{
		int32 index[4];
		_mm_storeu_si128(reinterpret_cast<Ints *>(index), _mm_add_epi32(row0, x.m_First));
		if (unit)
		{
			// The texels' own floats, turned from a texel per lane into a
			// channel per lane.
			Floats t0 = _mm_loadu_ps(unit + static_cast<size_t>(index[0]) * 4);
			Floats t1 = _mm_loadu_ps(unit + static_cast<size_t>(index[1]) * 4);
			Floats t2 = _mm_loadu_ps(unit + static_cast<size_t>(index[2]) * 4);
			Floats t3 = _mm_loadu_ps(unit + static_cast<size_t>(index[3]) * 4);
			_MM_TRANSPOSE4_PS(t0, t1, t2, t3);
			rgba[0] = t0;
			rgba[1] = t1;
			rgba[2] = t2;
			rgba[3] = t3;
			return;
		}
		const Ints texels = Gather(data, index);
		for (int c = 0; c < 4; ++c)
			rgba[c] = _mm_div_ps(Channel(texels, c), scale);
		return;
	}
	Ints p00, p10, p01, p11;
	if (_mm_movemask_epi8(_mm_cmpeq_epi32(x.m_Second, _mm_add_epi32(x.m_First, _mm_set1_epi32(1)))) == 0xFFFF)
	{
		// Each lane's two texels of a row lie side by side: one load each.
		int32 first0[4], first1[4];
		_mm_storeu_si128(reinterpret_cast<Ints *>(first0), _mm_add_epi32(row0, x.m_First));
		_mm_storeu_si128(reinterpret_cast<Ints *>(first1), _mm_add_epi32(row1, x.m_First));
		Ints pairs[2][4];
		for (int lane = 0; lane < 4; ++lane)
		{
			pairs[0][lane] = _mm_loadl_epi64(reinterpret_cast<const Ints *>(data + static_cast<size_t>(first0[lane]) * 4));
			pairs[1][lane] = _mm_loadl_epi64(reinterpret_cast<const Ints *>(data + static_cast<size_t>(first1[lane]) * 4));
		}
		for (int row = 0; row < 2; ++row)
		{
			const Ints ab = _mm_unpacklo_epi32(pairs[row][0], pairs[row][1]);
			const Ints cd = _mm_unpacklo_epi32(pairs[row][2], pairs[row][3]);
			(row ? p01 : p00) = _mm_unpacklo_epi64(ab, cd);
			(row ? p11 : p10) = _mm_unpackhi_epi64(ab, cd);
		}
	}
	else
	{
		int32 index[4][4];
		_mm_storeu_si128(reinterpret_cast<Ints *>(index[0]), _mm_add_epi32(row0, x.m_First));
		_mm_storeu_si128(reinterpret_cast<Ints *>(index[1]), _mm_add_epi32(row0, x.m_Second));
		_mm_storeu_si128(reinterpret_cast<Ints *>(index[2]), _mm_add_epi32(row1, x.m_First));
		_mm_storeu_si128(reinterpret_cast<Ints *>(index[3]), _mm_add_epi32(row1, x.m_Second));
		p00 = Gather(data, index[0]);
		p10 = Gather(data, index[1]);
		p01 = Gather(data, index[2]);
		p11 = Gather(data, index[3]);
	}
	for (int c = 0; c < 4; ++c)
	{
		const Floats c00 = Channel(p00, c);
		const Floats top = flatX ? c00 : _mm_add_ps(c00, _mm_mul_ps(_mm_sub_ps(Channel(p10, c), c00), ws));
		if (flatY)
		{
			rgba[c] = _mm_div_ps(top, scale);
			continue;
		}
		const Floats c01 = Channel(p01, c);
		const Floats bottom = flatX ? c01 : _mm_add_ps(c01, _mm_mul_ps(_mm_sub_ps(Channel(p11, c), c01), ws));
		rgba[c] = _mm_div_ps(_mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), wt)), scale);
	}
}

// SampleLevel for four coordinates; rgba per channel (a level CanSample
// takes). Inlined: a call would pass the four channels through memory.
__attribute__((always_inline)) inline void Sample(const RasterSampler &sampler, int level, Floats u, Floats v, Floats *rgba)
{
	level = level < sampler.m_nLevels ? level : sampler.m_nLevels - 1;
	const int width = sampler.m_nWidth[level], height = sampler.m_nHeight[level];
	const Axis x = AxisOf(u, width, sampler.m_bClamp, sampler.m_nMaskX[level]);
	const Axis y = AxisOf(v, height, sampler.m_bClamp, sampler.m_nMaskY[level]);
	SampleAxes(sampler.m_pLevel[level], width, x, y, rgba, level == 0 ? sampler.m_pUnit : nullptr);
}

} // namespace Four
} // namespace RasterSampling
