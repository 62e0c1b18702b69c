// Image resampling and mip chains.
//
// ResampleRGBA8888 shrinks an RGBA8888 image (2-D or volume) by whole
// power-of-two ratios, gamma-correctly: the box filter averages each
// destination texel's own block of source texels; the nice filter is a
// radially symmetric Lanczos window (order 3) three destination texels wide on
// each side. Normal maps skip gamma and scale colour about 127; alpha-tested
// images reduce alpha to 0 or 255 by coverage, with a pass that keeps thin
// high-contrast alpha details. Coordinates outside the source wrap (sizes are
// powers of two) unless the axis's clamp flag is set.
//
// The gamma tables and the nice-filter kernels are process-wide caches:
// resampling runs on one thread at a time.
#pragma once

#include "tier0/platform.h"
#include "tier1/imageformat.h"

enum ResampleFlags_t
{
	ResampleFlag_NormalMap = 0x1,
	ResampleFlag_AlphaTest = 0x2,
	ResampleFlag_NiceFilter = 0x4,
	ResampleFlag_ClampX = 0x8,
	ResampleFlag_ClampY = 0x10,
	ResampleFlag_ClampZ = 0x20,
};

// One request. Thresholds are 0..1; a negative one means 102 on the 0..255
// scale.
struct ImageResampleInfo
{
	const uint8 *m_pSrc = nullptr;
	uint8 *m_pDest = nullptr;
	int32 m_nSrcWidth = 0;
	int32 m_nSrcHeight = 0;
	int32 m_nSrcDepth = 1;
	int32 m_nDestWidth = 0;
	int32 m_nDestHeight = 0;
	int32 m_nDestDepth = 1;
	float m_flSrcGamma = 0.0f;
	float m_flDestGamma = 0.0f;
	float m_flColorScale = 1.0f;
	float m_flAlphaThreshhold = 0.4f;
	float m_flAlphaHiFreqThreshhold = 0.4f;
	int32 m_nFlags = 0;
};

// Equal sizes: a copy, or a gamma change of R, G and B. Otherwise every size
// must be a power of two (at least 1) and no destination size may exceed its
// source size; false, with nothing written, when not.
bool ResampleRGBA8888(const ImageResampleInfo &info);
// Box averages of the first depth slice of the wide formats (no gamma); false
// for sizes below 1 or a destination larger than its source.
bool ResampleRGBA16161616(const ImageResampleInfo &info);
bool ResampleRGB323232F(const ImageResampleInfo &info);

// Converts an RGBA8888 image into dstFormat level after level, each level
// resampled (box filter) from the full-size source: numLevels levels, or the
// whole chain down to 1 x 1 x 1 for 0. Answers whether the last level was
// resampled and converted.
bool ImageBuildMipChain(const uint8 *src, uint8 *dst, int width, int height, int depth, ImageFormat dstFormat,
	float srcGamma, float dstGamma, int numLevels);

// Entry i is 255 x (i / 255) ^ (gamma / divisor); the byte form rounds and
// clamps to 0..255.
void BuildGammaTableFloat(float table[256], float gamma, float divisor);
void BuildGammaTableByte(uint8 table[256], float gamma, float divisor);
// Replaces R, G and B of every pixel by their table entries; alpha is kept.
void ApplyGammaTable(const uint8 *src, uint8 *dst, int width, int height, int depth, const uint8 table[256]);
