// The host's versions of the shader library's programs, by name
// (host/render/PROGRAMS.md documents each: inputs, samplers, registers and
// what it computes). A vertex program adjusts the draw's vertices before
// they are rasterised; a pixel program computes each pixel's colour from
// its texture coordinates, the bound samplers and the constant registers.
//
// Everything is computed in single-precision floats with the host's own
// exp2/log2 (HostExp2, HostLog2), never the C library's, so a frame's pixels
// are the same on every machine and for any number of rasteriser threads.
// A sampler with no texture bound reads (0, 0, 0, 0).
#pragma once

#include <vector>

#include "host/core/hostapi.h"
#include "host/render/rasterizer.h"

struct HostProgramInputs
{
	static constexpr int SAMPLERS = 4;
	static constexpr int VERTEX_REGISTERS = 256;
	static constexpr int PIXEL_REGISTERS = 32;

	RasterSampler m_Samplers[SAMPLERS];
	bool m_bBound[SAMPLERS] = {};
	float m_VertexConstants[VERTEX_REGISTERS][4] = {};
	float m_PixelConstants[PIXEL_REGISTERS][4] = {};

	// A sampler's bilinear sample (0s when nothing is bound).
	void Sample(int sampler, float u, float v, float *rgba) const;
	// A sampler's texel (0s when nothing is bound).
	void Fetch(int sampler, int x, int y, float *rgba) const;
};

// Adjusts the vertices in place; normals (one per vertex, world space) are
// given for meshes that carry them, else null.
typedef void (*HostVertexProgram)(const HostProgramInputs &inputs, std::vector<RasterVertex> &vertices,
	const float *normals);
// context is the HostProgramInputs of the draw.
typedef void (*HostPixelProgram)(const void *context, int x, int y, float u, float v, const float *color,
	float *rgba);

// A pixel program for pixels x..x+3 of row y, a pixel per lane, computing
// in each lane exactly what the one-pixel program computes (the rasteriser's
// RasterProgram::m_pShadeFour); color and rgba hold four channels.
typedef void (*HostPixelProgramFour)(const void *context, int x, int y, __m128 u, __m128 v, const __m128 *color,
	__m128 *rgba);

// A pixel program over a block of a full-screen pass (the rasteriser's
// RasterProgram::m_pShadeBlock): the bytes the four-pixel form's colours
// give, or false with nothing written.
typedef bool (*HostPixelProgramBlock)(const void *context, int x0, int x1, int y0, int y1, const float *u,
	const float *v, uint8 *pixels, size_t stride);
// A pixel program over a run of groups of four pixels of a row (the
// rasteriser's RasterProgram::m_pShadeRun).
typedef void (*HostPixelProgramRun)(const void *context, int x, int y, int groups, const float *u, const float *v,
	int32 *words);
// The program of that name (exact), or null.
HOST_API HostVertexProgram FindVertexProgram(const char *name);
HOST_API HostPixelProgram FindPixelProgram(const char *name);
// The four-pixel form of a pixel program, or null when it has none.
HOST_API HostPixelProgramFour FindPixelProgramFour(HostPixelProgram program);
// The block form of a pixel program, or null when it has none.
HOST_API HostPixelProgramBlock FindPixelProgramBlock(HostPixelProgram program);
// The run form of a pixel program, or null when it has none.
HOST_API HostPixelProgramRun FindPixelProgramRun(HostPixelProgram program);

// 2^x and log2(x) in floats (x > 0 for the logarithm; 0 or less gives a
// large negative value), within a few units in the last place.
HOST_API float HostExp2(float x);
HOST_API float HostLog2(float x);
// x^y for x >= 0 (0 for x <= 0).
HOST_API float HostPow(float x, float y);
// values[i] = HostPow(values[i], y) for i < count (the same bits), many
// at a time where the processor has wide vectors.
HOST_API void HostPowMany(float *values, int count, float y);
