// Image formats, image sizes and pixel conversion.
//
// ImageFormat numbers are fixed: the client hands them to the engine's
// material system when it creates textures and render targets. Images are
// stored row after row, top row first, with no padding unless a caller passes
// an explicit row stride; a volume stores its depth slices one after another;
// a mip chain stores its levels from the largest down, each directly after
// the previous one.
//
// The compressed formats (DXT1, DXT3, DXT5, DXT1_ONEBITALPHA) have 0 bytes per
// pixel in the table: their sizes come only from ImageMemoryRequired, which
// counts 4 x 4 blocks of 8 bytes (DXT1, DXT1_ONEBITALPHA) or 16 bytes (DXT3,
// DXT5), a partial block at the right or bottom edge counting whole.
//
// RGBA16161616 holds colour as fixed point with 4096 meaning full intensity,
// while its alpha is taken at the full 16-bit scale (65535 opaque) where it
// is reduced to 8 bits. RGBA16161616F holds four IEEE half-precision floats.
//
// Nothing here prints; unsupported combinations and bad sizes answer false
// and write nothing. Format numbers passed in must be valid (0 to 29).
#pragma once

#include "tier0/platform.h"

enum ImageFormat
{
	IMAGE_FORMAT_RGBA8888 = 0,
	IMAGE_FORMAT_ABGR8888,
	IMAGE_FORMAT_RGB888,
	IMAGE_FORMAT_BGR888,
	IMAGE_FORMAT_RGB565,
	IMAGE_FORMAT_I8,
	IMAGE_FORMAT_IA88,
	IMAGE_FORMAT_P8,
	IMAGE_FORMAT_A8,
	IMAGE_FORMAT_RGB888_BLUESCREEN,
	IMAGE_FORMAT_BGR888_BLUESCREEN,
	IMAGE_FORMAT_ARGB8888,
	IMAGE_FORMAT_BGRA8888,
	IMAGE_FORMAT_DXT1,
	IMAGE_FORMAT_DXT3,
	IMAGE_FORMAT_DXT5,
	IMAGE_FORMAT_BGRX8888,
	IMAGE_FORMAT_BGR565,
	IMAGE_FORMAT_BGRX5551,
	IMAGE_FORMAT_BGRA4444,
	IMAGE_FORMAT_DXT1_ONEBITALPHA,
	IMAGE_FORMAT_BGRA5551,
	IMAGE_FORMAT_UV88,
	IMAGE_FORMAT_UVWQ8888,
	IMAGE_FORMAT_RGBA16161616F,
	IMAGE_FORMAT_RGBA16161616,
	IMAGE_FORMAT_UVLX8888,
	IMAGE_FORMAT_R32F,
	IMAGE_FORMAT_RGB323232F,
	IMAGE_FORMAT_RGBA32323232F,

	NUM_IMAGE_FORMATS
};

// One row of the format table.
struct ImageFormatInfo
{
	const char *m_pName;
	int32 m_NumBytes;      // bytes per pixel; 0 for compressed formats
	int32 m_NumRedBits;
	int32 m_NumGreenBits;
	int32 m_NumBlueBits;
	int32 m_NumAlphaBits;
	bool m_IsCompressed;
};

const ImageFormatInfo &ImageFormatInfo_Get(ImageFormat format);
int ImageFormat_BytesPerPixel(ImageFormat format);
bool ImageFormat_IsCompressed(ImageFormat format);

// Bytes of an image (a depth of 0 or less counts as 1); with mips, of the
// whole chain down to 1 x 1 x 1. Sizes past the 32-bit range answer INT32_MAX.
int ImageMemoryRequired(int width, int height, int depth, ImageFormat format, bool mipmap);
// Mip levels down to 1 x 1 x 1; 0 when width or height is 0 or less.
int ImageMipCount(int width, int height, int depth);
// Halves both sizes up to levels times, stopping at 1 x 1.
void ImageReduceSize(int &width, int &height, int levels);
// Bytes of the first levels levels of an uncompressed 2-D mip chain.
int ImageMemoryForMips(int width, int height, ImageFormat format, int levels);

// Converts a width x height rectangle between formats; a stride of 0 means
// tightly packed rows. False (and nothing written) for combinations without
// a converter, for negative sizes, and for compressed sources or destinations
// with a non-zero stride.
bool ConvertImageFormat(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int width,
	int height, int srcStride = 0, int dstStride = 0);

// A row function: count pixels from src into dst.
typedef void (*ImageRowConverter_t)(const uint8 *src, uint8 *dst, int count);
// Row converters to and from RGBA8888; null when the format has none.
ImageRowConverter_t GetRowConverterToRGBA8888(ImageFormat format);
ImageRowConverter_t GetRowConverterFromRGBA8888(ImageFormat format);

// Pixel operations on whole pixels of the format's size; false at once for
// compressed formats.
// A square image turned a quarter turn counter-clockwise: destination (x, y)
// = source (size - 1 - y, x). Source and destination may be the same.
bool ImageRotate90(const uint8 *src, uint8 *dst, int size, ImageFormat format);
bool ImageRotate180(const uint8 *src, uint8 *dst, int size, ImageFormat format);
// Row i of the (tightly packed) source goes to destination row height - 1 - i;
// dstStride 0 means width x bytes per pixel. In place when src == dst.
bool ImageFlipVertical(const uint8 *src, uint8 *dst, int width, int height, ImageFormat format, int dstStride = 0);
bool ImageFlipHorizontal(const uint8 *src, uint8 *dst, int width, int height, ImageFormat format, int dstStride = 0);
// Swaps pixel (row i, column j) with (row j, column i), in place.
bool ImageTranspose(uint8 *pixels, int size, ImageFormat format);

// Normal maps on 8-bit data: byte b stands for (b - 128) / 127.
// Source: two bytes per pixel (height, alpha); destination RGBA8888.
void NormalMapFromHeight(const uint8 *src, int width, int height, uint8 *dst, float bumpScale);
void NormalMapRenormalize(uint8 *rgba, int pixelCount);
// RGBA8888 to signed bytes: R-127, G-127, B-127, A-127 / R-127, G-127, A, 255
// / R-127, G-127.
void NormalMapToUVWQ8888(const uint8 *src, int width, int height, uint8 *dst);
void NormalMapToUVLX8888(const uint8 *src, int width, int height, uint8 *dst);
void NormalMapToUV88(const uint8 *src, int width, int height, uint8 *dst);
