// The bilinear sample of a prepared texture, inline for the callers that
// sample per pixel: the rasteriser's fill and the host's pixel programs.
#pragma once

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
} // namespace RasterSampling
