/*
 * Sizes, converts and rearranges images held as raw bytes. One table indexed by format supplies
 * the bytes per pixel that the sizing, rotating, flipping and transposing code works from.
 * ConvertImageFormat chooses a path by format pair: direct conversion between wide formats, the
 * DXT coder or decoder, a plain row copy, or two row converters that meet in a single RGBA8888
 * row, so an ordinary format needs one converter each way rather than one per pair. The normal-map
 * functions stand apart and work on fixed byte layouts. Destination buffers are sized by the
 * caller.
 */
#include "tier1/imageformat.h"

#include <climits>
#include <cstring>

#include "tier1/dxtdecode.h"
#include "tier1/dxtencode.h"
#include "tier1/halffloat.h"
#include "tier1/mathlib.h"
#include "tier1/utlmemory.h"
#include "tier1/vector.h"

namespace
{
// Rows must stay in the order of the ImageFormat enum, because the format value is the index.
// Block-compressed formats have 0 bytes per pixel, so LevelBytes sizes them by block instead.
const ImageFormatInfo g_ImageFormatInfo[NUM_IMAGE_FORMATS] = {
	{"RGBA8888", 4, 8, 8, 8, 8, false},
	{"ABGR8888", 4, 8, 8, 8, 8, false},
	{"RGB888", 3, 8, 8, 8, 0, false},
	{"BGR888", 3, 8, 8, 8, 0, false},
	{"RGB565", 2, 5, 6, 5, 0, false},
	{"I8", 1, 0, 0, 0, 0, false},
	{"IA88", 2, 0, 0, 0, 8, false},
	{"P8", 1, 0, 0, 0, 0, false},
	{"A8", 1, 0, 0, 0, 8, false},
	{"RGB888_BLUESCREEN", 3, 8, 8, 8, 0, false},
	{"BGR888_BLUESCREEN", 3, 8, 8, 8, 0, false},
	{"ARGB8888", 4, 8, 8, 8, 8, false},
	{"BGRA8888", 4, 8, 8, 8, 8, false},
	{"DXT1", 0, 0, 0, 0, 0, true},
	{"DXT3", 0, 0, 0, 0, 8, true},
	{"DXT5", 0, 0, 0, 0, 8, true},
	{"BGRX8888", 4, 8, 8, 8, 0, false},
	{"BGR565", 2, 5, 6, 5, 0, false},
	{"BGRX5551", 2, 5, 5, 5, 0, false},
	{"BGRA4444", 2, 4, 4, 4, 4, false},
	{"DXT1_ONEBITALPHA", 0, 0, 0, 0, 0, true},
	{"BGRA5551", 2, 5, 5, 5, 1, false},
	{"UV88", 2, 8, 8, 0, 0, false},
	{"UVWQ8888", 4, 8, 8, 8, 8, false},
	{"RGBA16161616F", 8, 16, 16, 16, 16, false},
	{"RGBA16161616", 8, 16, 16, 16, 16, false},
	{"IMAGE_FORMAT_UVLX8888", 4, 8, 8, 8, 8, false},
	{"IMAGE_FORMAT_R32F", 4, 32, 0, 0, 0, false},
	{"IMAGE_FORMAT_RGB323232F", 12, 32, 32, 32, 0, false},
	{"IMAGE_FORMAT_RGBA32323232F", 16, 32, 32, 32, 32, false},
};

// DXT1_ONEBITALPHA is not counted here; LevelBytes tests for it separately.
bool IsDxt(ImageFormat format)
{
	return format == IMAGE_FORMAT_DXT1 || format == IMAGE_FORMAT_DXT3 || format == IMAGE_FORMAT_DXT5;
}

// Size of one level without mips, in 64 bits.
int64 LevelBytes(int64 width, int64 height, int64 depth, ImageFormat format)
{
	// DXT1_ONEBITALPHA is stored in DXT1's 8-byte blocks.
	if (IsDxt(format) || format == IMAGE_FORMAT_DXT1_ONEBITALPHA)
	{
		// Whole 4 x 4 blocks: a partial block at the right or bottom edge is
		// stored whole, as the encoder writes it.
		if (width <= 0 || height <= 0)
			return 0;
		// A volume level two or three slices deep is sized as four, while a single slice stays
		// one: 8 x 8 x 2 in DXT1 takes 2 * 2 * 4 * 8 = 128 bytes.
		if (depth > 1 && depth < 4)
			depth = 4;
		const int64 blockBytes = (format == IMAGE_FORMAT_DXT3 || format == IMAGE_FORMAT_DXT5) ? 16 : 8;
		// Sides round up to whole blocks, so a 5 x 5 DXT1 level takes 2 * 2 * 8 = 32 bytes.
		return ((width + 3) / 4) * ((height + 3) / 4) * depth * blockBytes;
	}
	return width * ImageFormat_BytesPerPixel(format) * height * depth;
}

// Saturates instead of wrapping: a size too large for an int is reported as INT32_MAX, and a
// negative one as 0.
int ClampToInt(int64 value)
{
	if (value > INT32_MAX)
		return INT32_MAX;
	if (value < 0)
		return 0;
	return static_cast<int>(value);
}

// Widens a field of bits bits to 8 by repeating its top bits below it.
inline uint8 Widen5(uint32 v)
{
	// Filling the low bits makes both ends of the range exact: 31 gives 248 | 7 = 255, 16 gives
	// 128 | 4 = 132, and 0 stays 0.
	return static_cast<uint8>((v << 3) | (v >> 2));
}
inline uint8 Widen6(uint32 v)
{
	// The same for six bits: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
	return static_cast<uint8>((v << 2) | (v >> 4));
}
// Built from single bytes, so the pointer needs no alignment and the result does not depend on the
// host's byte order.
inline uint16 ReadLittleWord(const uint8 *p)
{
	return static_cast<uint16>(p[0] | (p[1] << 8));
}
// Stores the low 16 bits of v; higher bits are dropped.
inline void WriteLittleWord(uint8 *p, uint32 v)
{
	p[0] = static_cast<uint8>(v);
	p[1] = static_cast<uint8>(v >> 8);
}

// Row converters to RGBA8888.
void RGBA8888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	// Source and destination must not overlap. This copy also serves UVWQ8888 and UVLX8888, whose
	// four bytes pass through with no change of meaning.
	memcpy(dst, src, static_cast<size_t>(count) * 4);
}
void ABGR8888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[3];
		dst[1] = src[2];
		dst[2] = src[1];
		dst[3] = src[0];
	}
}
void RGB888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 3, dst += 4)
	{
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
		dst[3] = 255;
	}
}
void BGR888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 3, dst += 4)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
		dst[3] = 255;
	}
}
void I8ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 1, dst += 4)
	{
		dst[0] = dst[1] = dst[2] = src[0];
		dst[3] = 255;
	}
}
void IA88ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		dst[0] = dst[1] = dst[2] = src[0];
		dst[3] = src[1];
	}
}
void A8ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 1, dst += 4)
	{
		// The format stores no colour, so the pixel becomes white with the stored alpha.
		dst[0] = dst[1] = dst[2] = 255;
		dst[3] = src[0];
	}
}
void RGB888BluescreenToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 3, dst += 4)
	{
		// Just the exact key colour, pure blue, becomes transparent black; 0, 0, 254 is still an
		// opaque colour.
		if (src[0] == 0 && src[1] == 0 && src[2] == 255)
		{
			dst[0] = dst[1] = dst[2] = dst[3] = 0;
			continue;
		}
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
		dst[3] = 255;
	}
}
void BGR888BluescreenToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 3, dst += 4)
	{
		// The same blue key, seen in BGR byte order, so the 255 comes first.
		if (src[0] == 255 && src[1] == 0 && src[2] == 0)
		{
			dst[0] = dst[1] = dst[2] = dst[3] = 0;
			continue;
		}
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
		dst[3] = 255;
	}
}
void ARGB8888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[1];
		dst[1] = src[2];
		dst[2] = src[3];
		dst[3] = src[0];
	}
}
void BGRA8888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
		dst[3] = src[3];
	}
}
void BGRX8888ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
		// The fourth source byte is ignored and the pixel made opaque.
		dst[3] = 255;
	}
}
void BGR565ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		const uint32 w = ReadLittleWord(src);
		// Red sits in the top five bits although the format name starts with B: the word 0xF800
		// gives 255, 0, 0.
		dst[0] = Widen5((w >> 11) & 31);
		dst[1] = Widen6((w >> 5) & 63);
		dst[2] = Widen5(w & 31);
		dst[3] = 255;
	}
}
void BGRX5551ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		// Bit 15 carries nothing here and is masked away; BGRA5551 uses the same layout with that
		// bit as alpha.
		const uint32 w = ReadLittleWord(src);
		dst[0] = Widen5((w >> 10) & 31);
		dst[1] = Widen5((w >> 5) & 31);
		dst[2] = Widen5(w & 31);
		dst[3] = 255;
	}
}
void BGRA5551ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		const uint32 w = ReadLittleWord(src);
		dst[0] = Widen5((w >> 10) & 31);
		dst[1] = Widen5((w >> 5) & 31);
		dst[2] = Widen5(w & 31);
		// The single alpha bit becomes fully clear or fully opaque, with nothing between.
		dst[3] = (w & 0x8000) ? 255 : 0;
	}
}
void BGRA4444ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		const uint32 w = ReadLittleWord(src);
		// Each four-bit field moves to the upper half of its byte and the lower half stays zero,
		// so 15 gives 240 and 8 gives 128.
		dst[0] = static_cast<uint8>(((w >> 8) & 15) << 4);
		dst[1] = static_cast<uint8>(((w >> 4) & 15) << 4);
		dst[2] = static_cast<uint8>((w & 15) << 4);
		dst[3] = static_cast<uint8>(((w >> 12) & 15) << 4);
	}
}
void UV88ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 2, dst += 4)
	{
		dst[0] = src[0];
		dst[1] = src[1];
		// Two-channel data occupies red and green; the channels it lacks are set to 0, alpha
		// included.
		dst[2] = 0;
		dst[3] = 0;
	}
}
void RGBA16161616ToRGBA8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 8, dst += 4)
	{
		for (int c = 0; c < 3; ++c)
		{
			const uint32 v = ReadLittleWord(src + 2 * c);
			// Colour is fixed point with 4096 as full brightness: 2048 gives 128, 4095 gives 255,
			// and brighter values saturate rather than wrap.
			dst[c] = v >= 4096 ? 255 : static_cast<uint8>(v >> 4);
		}
		// Alpha uses the whole 16-bit range instead, so its high byte is the 8-bit value.
		dst[3] = static_cast<uint8>(ReadLittleWord(src + 6) >> 8);
	}
}

// Row converters from RGBA8888.
void RGBA8888ToABGR8888(const uint8 *src, uint8 *dst, int count)
{
	ABGR8888ToRGBA8888(src, dst, count);  // the same byte reversal
}
void RGBA8888ToRGB888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 3)
	{
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
	}
}
void RGBA8888ToBGR888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 3)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
	}
}
// A weighted sum of red, green and blue whose weights add up to 1. The cast truncates: pure red
// gives 76.245, stored as 76.
inline uint8 Intensity(const uint8 *rgba)
{
	return static_cast<uint8>(0.299f * rgba[0] + 0.587f * rgba[1] + 0.114f * rgba[2]);
}
void RGBA8888ToI8(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 1)
		dst[0] = Intensity(src);
}
void RGBA8888ToIA88(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
	{
		dst[0] = Intensity(src);
		dst[1] = src[3];
	}
}
void RGBA8888ToA8(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 1)
		dst[0] = src[3];
}
void RGBA8888ToRGB888Bluescreen(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 3)
	{
		// Alpha 0 is written as the key colour that the matching reader turns transparent. Any
		// other alpha value is dropped and the colour kept.
		if (src[3] == 0)
		{
			dst[0] = 0;
			dst[1] = 0;
			dst[2] = 255;
			continue;
		}
		dst[0] = src[0];
		dst[1] = src[1];
		dst[2] = src[2];
	}
}
void RGBA8888ToBGR888Bluescreen(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 3)
	{
		if (src[3] == 0)
		{
			dst[0] = 255;
			dst[1] = 0;
			dst[2] = 0;
			continue;
		}
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
	}
}
void RGBA8888ToARGB8888(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[3];
		dst[1] = src[0];
		dst[2] = src[1];
		dst[3] = src[2];
	}
}
void RGBA8888ToBGRA8888(const uint8 *src, uint8 *dst, int count)
{
	BGRA8888ToRGBA8888(src, dst, count);  // the same swap of bytes 0 and 2
}
void RGBA8888ToBGRX8888(const uint8 *src, uint8 *dst, int count)
{
	// Three bytes are written per four-byte pixel; byte 3 of the destination keeps its old
	// content.
	for (int i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = src[2];
		dst[1] = src[1];
		dst[2] = src[0];
	}
}
void RGBA8888ToBGR565(const uint8 *src, uint8 *dst, int count)
{
	// The low bits of each channel are cut off, not rounded: 255, 128, 7 becomes the fields 31,
	// 32, 0, or 0xFC00.
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
		WriteLittleWord(dst, ((src[0] >> 3) << 11) | ((src[1] >> 2) << 5) | (src[2] >> 3));
}
void RGBA8888ToBGRX5551(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
		WriteLittleWord(dst, ((src[0] >> 3) << 10) | ((src[1] >> 3) << 5) | (src[2] >> 3));
}
void RGBA8888ToBGRA5551(const uint8 *src, uint8 *dst, int count)
{
	// Bit 15 takes the top bit of alpha, so 128 and above count as opaque and 127 and below as
	// clear.
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
		WriteLittleWord(dst, ((src[3] >> 7) << 15) | ((src[0] >> 3) << 10) | ((src[1] >> 3) << 5) | (src[2] >> 3));
}
void RGBA8888ToBGRA4444(const uint8 *src, uint8 *dst, int count)
{
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
		WriteLittleWord(dst, ((src[3] >> 4) << 12) | ((src[0] >> 4) << 8) | ((src[1] >> 4) << 4) | (src[2] >> 4));
}
void RGBA8888ToUV88(const uint8 *src, uint8 *dst, int count)
{
	// Blue and alpha have no place in the two-byte format and are dropped.
	for (int i = 0; i < count; ++i, src += 4, dst += 2)
	{
		dst[0] = src[0];
		dst[1] = src[1];
	}
}

// The six direct conversions between the wide formats.
float ReadFloat(const uint8 *p)
{
	// Copying through memcpy lets the float sit at any byte address and keeps clear of the
	// aliasing rules a pointer cast would break.
	float f;
	memcpy(&f, p, 4);
	return f;
}
void WriteFloat(uint8 *p, float f)
{
	memcpy(p, &f, 4);
}

// value x scale clamped to 0..65535 and truncated; NaN gives 0.
uint16 ToUnsigned16(float value)
{
	// Phrased as a negated test because each ordered comparison with NaN is false; a plain value
	// <= 0 would let NaN through to the cast.
	if (!(value > 0.0f))
		return 0;
	// This has to precede the cast, since converting a float outside the target's range is
	// undefined.
	if (value >= 65535.0f)
		return 65535;
	return static_cast<uint16>(value);
}

// Clamped to +-65504 first, then to half precision.
uint16 ToHalf(float value)
{
	// Infinities are brought into range here. NaN fails both tests and goes on to FloatToHalf,
	// which turns it into a zero.
	if (value > 65504.0f)
		value = 65504.0f;
	else if (value < -65504.0f)
		value = -65504.0f;
	return FloatToHalf(value);
}

// Covers the six ordered pairs of the three wide formats, treating the image as one run of count
// packed pixels. Outside the pair noted below, a 16-bit integer value of 4096 stands for 1.0, so
// 8192 becomes 2.0f.
bool ConvertWideFormats(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int64 count)
{
	if (srcFormat == IMAGE_FORMAT_RGBA16161616 && dstFormat == IMAGE_FORMAT_RGB323232F)
	{
		for (int64 i = 0; i < count; ++i, src += 8, dst += 12)
			for (int c = 0; c < 3; ++c)
				WriteFloat(dst + 4 * c, ReadLittleWord(src + 2 * c) / 4096.0f);
		return true;
	}
	if (srcFormat == IMAGE_FORMAT_RGB323232F && dstFormat == IMAGE_FORMAT_RGBA16161616)
	{
		// Negative values give 0 rather than wrapping round.
		for (int64 i = 0; i < count; ++i, src += 12, dst += 8)
		{
			for (int c = 0; c < 3; ++c)
				WriteLittleWord(dst + 2 * c, ToUnsigned16(ReadFloat(src + 4 * c) * 4096.0f));
			// The float source has no alpha, so the pixel is written as fully opaque.
			WriteLittleWord(dst + 6, 65535);
		}
		return true;
	}
	if (srcFormat == IMAGE_FORMAT_RGBA16161616F && dstFormat == IMAGE_FORMAT_RGB323232F)
	{
		for (int64 i = 0; i < count; ++i, src += 8, dst += 12)
			for (int c = 0; c < 3; ++c)
				WriteFloat(dst + 4 * c, HalfToFloat(ReadLittleWord(src + 2 * c)));
		return true;
	}
	if (srcFormat == IMAGE_FORMAT_RGB323232F && dstFormat == IMAGE_FORMAT_RGBA16161616F)
	{
		// The alpha half is left as it was.
		for (int64 i = 0; i < count; ++i, src += 12, dst += 8)
			for (int c = 0; c < 3; ++c)
				WriteLittleWord(dst + 2 * c, ToHalf(ReadFloat(src + 4 * c)));
		return true;
	}
	if (srcFormat == IMAGE_FORMAT_RGBA16161616 && dstFormat == IMAGE_FORMAT_RGBA16161616F)
	{
		// All four values divided by 65536, not by 4096.
		for (int64 i = 0; i < count; ++i, src += 8, dst += 8)
			for (int c = 0; c < 4; ++c)
				WriteLittleWord(dst + 2 * c, ToHalf(ReadLittleWord(src + 2 * c) / 65536.0f));
		return true;
	}
	if (srcFormat == IMAGE_FORMAT_RGBA16161616F && dstFormat == IMAGE_FORMAT_RGBA16161616)
	{
		// Alpha goes through the same scale as the colours: 1.0 becomes 4096, and anything from
		// 16.0 up saturates at 65535.
		for (int64 i = 0; i < count; ++i, src += 8, dst += 8)
			for (int c = 0; c < 4; ++c)
				WriteLittleWord(dst + 2 * c, ToUnsigned16(HalfToFloat(ReadLittleWord(src + 2 * c)) * 4096.0f));
		return true;
	}
	return false;
}

// Must accept exactly the pairs ConvertWideFormats handles, as ConvertImageFormat returns that
// function's result directly. Equal formats are excluded and take the row copy, which honours
// strides.
bool IsWidePair(ImageFormat srcFormat, ImageFormat dstFormat)
{
	const auto wide = [](ImageFormat f) {
		return f == IMAGE_FORMAT_RGBA16161616 || f == IMAGE_FORMAT_RGBA16161616F || f == IMAGE_FORMAT_RGB323232F;
	};
	return wide(srcFormat) && wide(dstFormat) && srcFormat != dstFormat;
}

// The layouts ConvertImageFormat will hand to DxtDecodeImage; a DXT source with any other
// uncompressed destination is refused.
bool IsDxtDecodeDestination(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_RGB888:
	case IMAGE_FORMAT_BGR888:
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_BGR565:
	case IMAGE_FORMAT_BGRX5551:
	case IMAGE_FORMAT_BGRA5551:
	case IMAGE_FORMAT_BGRA4444:
		return true;
	default:
		return false;
	}
}

// The layouts ConvertImageFormat will hand to ConvertToDxt; other uncompressed sources are
// refused.
bool IsDxtEncodeSource(ImageFormat format)
{
	return format == IMAGE_FORMAT_RGBA8888 || format == IMAGE_FORMAT_RGB888 || format == IMAGE_FORMAT_BGRA8888 ||
		format == IMAGE_FORMAT_BGRX8888;
}

// Copies one pixel of bytes bytes.
inline void CopyPixel(uint8 *dst, const uint8 *src, int bytes)
{
	memcpy(dst, src, static_cast<size_t>(bytes));
}
} // namespace

// The value is used as an index without a range check, so it must be one of the table's formats.
// The same holds for the two lookups that follow.
const ImageFormatInfo &ImageFormatInfo_Get(ImageFormat format)
{
	return g_ImageFormatInfo[format];
}

int ImageFormat_BytesPerPixel(ImageFormat format)
{
	return g_ImageFormatInfo[format].m_NumBytes;
}

bool ImageFormat_IsCompressed(ImageFormat format)
{
	return g_ImageFormatInfo[format].m_IsCompressed;
}

// Adds up levels in 64 bits and clamps once at the end. With mipmap set, it halves each side,
// never below 1, down to 1 x 1 x 1: a 4 x 4 RGBA8888 image takes 64 + 16 + 4 = 84 bytes, and in
// DXT1 8 + 8 + 8 = 24, as small levels still fill a block.
int ImageMemoryRequired(int width, int height, int depth, ImageFormat format, bool mipmap)
{
	if (depth <= 0)
		depth = 1;
	if (!mipmap)
		return ClampToInt(LevelBytes(width, height, depth, format));
	// The halving below would turn a zero side into 1 and count levels for an empty image, so such
	// sizes get the single-level result.
	if (width <= 0 || height <= 0)
		return ClampToInt(LevelBytes(width, height, depth, format));
	int64 total = 0;
	for (;;)
	{
		total += LevelBytes(width, height, depth, format);
		if (width == 1 && height == 1 && depth == 1)
			break;
		width = width > 1 ? width >> 1 : 1;
		height = height > 1 ? height >> 1 : 1;
		depth = depth > 1 ? depth >> 1 : 1;
	}
	return ClampToInt(total);
}

// Walks the same halving sequence as ImageMemoryRequired, so the two agree on the number of
// levels: 8 x 2 goes through 4 x 1, 2 x 1 and 1 x 1, which makes 4. An empty image has none.
int ImageMipCount(int width, int height, int depth)
{
	if (depth <= 0)
		depth = 1;
	if (width <= 0 || height <= 0)
		return 0;
	int count = 1;
	while (width > 1 || height > 1 || depth > 1)
	{
		width = width > 1 ? width >> 1 : 1;
		height = height > 1 ? height >> 1 : 1;
		depth = depth > 1 ? depth >> 1 : 1;
		++count;
	}
	return count;
}

void ImageReduceSize(int &width, int &height, int levels)
{
	// Stops early at 1 x 1, so a large level count costs nothing, and zero or negative counts
	// leave the size alone. One level takes 5 x 3 to 2 x 1.
	while (levels-- > 0 && (width > 1 || height > 1))
	{
		width = width > 1 ? width >> 1 : 1;
		height = height > 1 ? height >> 1 : 1;
	}
}

int ImageMemoryForMips(int width, int height, ImageFormat format, int levels)
{
	if (levels < 1)
		return 0;
	int64 total = 0;
	// Sized by pixel rather than by block, so this is for uncompressed formats. Two levels of a 4
	// x 4 RGBA8888 image take 64 + 16 = 80 bytes.
	const int64 bytes = ImageFormat_BytesPerPixel(format);
	for (int level = 0; level < levels; ++level)
	{
		total += bytes * width * height;
		// The chain ends at 1 x 1 however many levels were asked for.
		if (width <= 1 && height <= 1)
			break;
		width = width > 1 ? width >> 1 : 1;
		height = height > 1 ? height >> 1 : 1;
	}
	return ClampToInt(total);
}

// Returns null for a format with no byte-per-channel reading here, such as P8, RGB565 or the float
// formats, so callers must test the result.
ImageRowConverter_t GetRowConverterToRGBA8888(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_UVWQ8888:
	case IMAGE_FORMAT_UVLX8888:
		return RGBA8888ToRGBA8888;
	case IMAGE_FORMAT_ABGR8888: return ABGR8888ToRGBA8888;
	case IMAGE_FORMAT_RGB888: return RGB888ToRGBA8888;
	case IMAGE_FORMAT_BGR888: return BGR888ToRGBA8888;
	case IMAGE_FORMAT_I8: return I8ToRGBA8888;
	case IMAGE_FORMAT_IA88: return IA88ToRGBA8888;
	case IMAGE_FORMAT_A8: return A8ToRGBA8888;
	case IMAGE_FORMAT_RGB888_BLUESCREEN: return RGB888BluescreenToRGBA8888;
	case IMAGE_FORMAT_BGR888_BLUESCREEN: return BGR888BluescreenToRGBA8888;
	case IMAGE_FORMAT_ARGB8888: return ARGB8888ToRGBA8888;
	case IMAGE_FORMAT_BGRA8888: return BGRA8888ToRGBA8888;
	case IMAGE_FORMAT_BGRX8888: return BGRX8888ToRGBA8888;
	case IMAGE_FORMAT_BGR565: return BGR565ToRGBA8888;
	case IMAGE_FORMAT_BGRX5551: return BGRX5551ToRGBA8888;
	case IMAGE_FORMAT_BGRA5551: return BGRA5551ToRGBA8888;
	case IMAGE_FORMAT_BGRA4444: return BGRA4444ToRGBA8888;
	case IMAGE_FORMAT_UV88: return UV88ToRGBA8888;
	case IMAGE_FORMAT_RGBA16161616: return RGBA16161616ToRGBA8888;
	default: return nullptr;
	}
}

// Null again means unsupported. RGBA16161616 has a reader above but no writer here, so through
// RGBA8888 it can serve as a source but not as a destination.
ImageRowConverter_t GetRowConverterFromRGBA8888(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_RGBA8888:
	case IMAGE_FORMAT_UVWQ8888:
	case IMAGE_FORMAT_UVLX8888:
		return RGBA8888ToRGBA8888;
	case IMAGE_FORMAT_ABGR8888: return RGBA8888ToABGR8888;
	case IMAGE_FORMAT_RGB888: return RGBA8888ToRGB888;
	case IMAGE_FORMAT_BGR888: return RGBA8888ToBGR888;
	case IMAGE_FORMAT_I8: return RGBA8888ToI8;
	case IMAGE_FORMAT_IA88: return RGBA8888ToIA88;
	case IMAGE_FORMAT_A8: return RGBA8888ToA8;
	case IMAGE_FORMAT_RGB888_BLUESCREEN: return RGBA8888ToRGB888Bluescreen;
	case IMAGE_FORMAT_BGR888_BLUESCREEN: return RGBA8888ToBGR888Bluescreen;
	case IMAGE_FORMAT_ARGB8888: return RGBA8888ToARGB8888;
	case IMAGE_FORMAT_BGRA8888: return RGBA8888ToBGRA8888;
	case IMAGE_FORMAT_BGRX8888: return RGBA8888ToBGRX8888;
	case IMAGE_FORMAT_BGR565: return RGBA8888ToBGR565;
	case IMAGE_FORMAT_BGRX5551: return RGBA8888ToBGRX5551;
	case IMAGE_FORMAT_BGRA5551: return RGBA8888ToBGRA5551;
	case IMAGE_FORMAT_BGRA4444: return RGBA8888ToBGRA4444;
	case IMAGE_FORMAT_UV88: return RGBA8888ToUV88;
	default: return nullptr;
	}
}

bool ConvertImageFormat(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int width,
	int height, int srcStride, int dstStride)
{
	// Zero is a valid stride, meaning packed rows, so just negative values are turned away.
	if (width < 0 || height < 0 || srcStride < 0 || dstStride < 0)
		return false;

	// The wide path gets a pixel count and no strides, so its rows must be packed. The count is
	// widened before multiplying to keep it from overflowing an int.
	if (IsWidePair(srcFormat, dstFormat))
		return ConvertWideFormats(src, srcFormat, dst, dstFormat, static_cast<int64>(width) * height);

	// Equal DXT formats are copied as whole blocks in one piece, with no decoding and no use of
	// the strides.
	if (IsDxt(dstFormat) && dstFormat == srcFormat)
	{
		memcpy(dst, src, static_cast<size_t>(ImageMemoryRequired(width, height, 1, dstFormat, false)));
		return true;
	}
	if (IsDxt(dstFormat) && IsDxtEncodeSource(srcFormat))
		return ConvertToDxt(src, srcFormat, dst, dstFormat, width, height, srcStride, dstStride);
	if (IsDxt(srcFormat) && IsDxtDecodeDestination(dstFormat))
	{
		// The decode path takes packed images and the DXT1 and DXT5 formats; a stride or a DXT3
		// source gives false before anything is written.
		if (srcStride != 0 || dstStride != 0 || srcFormat == IMAGE_FORMAT_DXT3)
			return false;
		DxtDecodeImage(src, dst, width, height, srcFormat, dstFormat);
		return true;
	}
	// This must come before the per-pixel code, where a DXT format would count as 0 bytes per
	// pixel.
	if (IsDxt(srcFormat) || IsDxt(dstFormat))
		return false;

	const int srcBytes = ImageFormat_BytesPerPixel(srcFormat);
	const int dstBytes = ImageFormat_BytesPerPixel(dstFormat);
	// Strides are in bytes: a packed BGR888 row 10 pixels wide is 30.
	if (srcStride == 0)
		srcStride = width * srcBytes;
	if (dstStride == 0)
		dstStride = width * dstBytes;

	// BGRA8888 to BGRX8888 can be a plain copy because the fourth byte is ignored by readers of
	// BGRX8888. The opposite direction needs the converters, which set alpha to 255.
	if (srcFormat == dstFormat || (srcFormat == IMAGE_FORMAT_BGRA8888 && dstFormat == IMAGE_FORMAT_BGRX8888))
	{
		const size_t rowBytes = static_cast<size_t>(width) * srcBytes;
		for (int y = 0; y < height; ++y)
			memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride, rowBytes);
		return true;
	}

	const ImageRowConverter_t toRGBA = GetRowConverterToRGBA8888(srcFormat);
	const ImageRowConverter_t fromRGBA = GetRowConverterFromRGBA8888(dstFormat);
	// Both converters are looked up before the first row, so an unsupported pair leaves the
	// destination untouched.
	if (!toRGBA || !fromRGBA)
		return false;

	// One row of RGBA8888: on the stack for ordinary widths.
	uint8 stackRow[4 * 1024];
	CUtlMemory<uint8> heapRow;
	uint8 *row = stackRow;
	// 1024 pixels of four bytes exactly fill stackRow; wider rows need the heap buffer.
	if (width > 1024)
	{
		heapRow.EnsureCapacity(width * 4);
		row = heapRow.Base();
	}
	for (int y = 0; y < height; ++y)
	{
		toRGBA(src + static_cast<size_t>(y) * srcStride, row, width);
		fromRGBA(row, dst + static_cast<size_t>(y) * dstStride, width);
	}
	return true;
}

// Turns a square image a quarter turn counter-clockwise when row 0 is the top: the pixel at (x, y)
// is taken from (size - 1 - y, x), so the top right corner lands top left. Needs packed rows.
bool ImageRotate90(const uint8 *src, uint8 *dst, int size, ImageFormat format)
{
	if (ImageFormat_IsCompressed(format))
		return false;
	if (size <= 1)
	{
		if (size == 1 && src != dst)
			CopyPixel(dst, src, ImageFormat_BytesPerPixel(format));
		return true;
	}
	const int bytes = ImageFormat_BytesPerPixel(format);
	const auto at = [size, bytes](int x, int y) { return (static_cast<size_t>(y) * size + x) * bytes; };
	// Each group of four pixels that turn into each other's places moves
	// through a buffer, so the destination may be the source. With an odd
	// size the groups include the middle row and column; the centre stays.
	uint8 a[16], b[16], c[16], d[16];
	// Rows are halved rounding down and columns rounding up so that each group is visited once:
	// size 5 gives 2 * 3 = 6 groups, or 24 pixels, plus the centre.
	const int half = size / 2;
	const int halfUp = (size + 1) / 2;
	for (int y = 0; y < half; ++y)
	{
		for (int x = 0; x < halfUp; ++x)
		{
			const size_t pa = at(x, y);
			const size_t pb = at(size - 1 - y, x);
			const size_t pc = at(size - 1 - x, size - 1 - y);
			const size_t pd = at(y, size - 1 - x);
			CopyPixel(a, src + pa, bytes);
			CopyPixel(b, src + pb, bytes);
			CopyPixel(c, src + pc, bytes);
			CopyPixel(d, src + pd, bytes);
			CopyPixel(dst + pa, b, bytes);
			CopyPixel(dst + pb, c, bytes);
			CopyPixel(dst + pc, d, bytes);
			CopyPixel(dst + pd, a, bytes);
		}
	}
	// The centre of an odd size belongs to no group; it needs copying just when the destination is
	// another buffer.
	if ((size & 1) && src != dst)
		CopyPixel(dst + at(half, half), src + at(half, half), bytes);
	return true;
}

bool ImageRotate180(const uint8 *src, uint8 *dst, int size, ImageFormat format)
{
	if (!ImageRotate90(src, dst, size, format))
		return false;
	// The second quarter turn works in place on the destination, which ImageRotate90 allows, so a
	// separate source is left unchanged.
	return ImageRotate90(dst, dst, size, format);
}

bool ImageFlipVertical(const uint8 *src, uint8 *dst, int width, int height, ImageFormat format, int dstStride)
{
	if (ImageFormat_IsCompressed(format))
		return false;
	if (width <= 0 || height <= 0)
		return true;
	const size_t rowBytes = static_cast<size_t>(width) * ImageFormat_BytesPerPixel(format);
	// The stride describes the destination. A separate source is read as packed rows, and zero or
	// less means the destination is packed too.
	const size_t stride = dstStride > 0 ? static_cast<size_t>(dstStride) : rowBytes;
	if (src == dst)
	{
		CUtlMemory<uint8> temp;
		temp.EnsureCapacity(static_cast<int>(rowBytes));
		// Swaps rows from the outside in, stopping at half: with height 5, 0 and 4 then 1 and 3
		// trade places and row 2 stays. Going the full height would swap everything back.
		for (int i = 0; i < height / 2; ++i)
		{
			uint8 *top = dst + i * stride;
			uint8 *bottom = dst + (height - 1 - i) * stride;
			memcpy(temp.Base(), top, rowBytes);
			memcpy(top, bottom, rowBytes);
			memcpy(bottom, temp.Base(), rowBytes);
		}
		return true;
	}
	for (int i = 0; i < height; ++i)
		memcpy(dst + (height - 1 - i) * stride, src + i * rowBytes, rowBytes);
	return true;
}

bool ImageFlipHorizontal(const uint8 *src, uint8 *dst, int width, int height, ImageFormat format, int dstStride)
{
	if (ImageFormat_IsCompressed(format))
		return false;
	if (width <= 0 || height <= 0)
		return true;
	const int bytes = ImageFormat_BytesPerPixel(format);
	const size_t rowBytes = static_cast<size_t>(width) * bytes;
	const size_t stride = dstStride > 0 ? static_cast<size_t>(dstStride) : rowBytes;
	// Sixteen bytes hold the largest pixel in the format table, RGBA32323232F; a wider format
	// would need larger buffers here, in ImageRotate90 and in ImageTranspose.
	uint8 temp[16];
	for (int y = 0; y < height; ++y)
	{
		// In place, pixels are swapped from both ends towards the middle, since a straight
		// mirrored copy would overwrite pixels not yet read. The middle one of an odd width stays
		// put.
		if (src == dst)
		{
			uint8 *row = dst + y * stride;
			for (int x = 0; x < width / 2; ++x)
			{
				uint8 *left = row + static_cast<size_t>(x) * bytes;
				uint8 *right = row + static_cast<size_t>(width - 1 - x) * bytes;
				CopyPixel(temp, left, bytes);
				CopyPixel(left, right, bytes);
				CopyPixel(right, temp, bytes);
			}
			continue;
		}
		const uint8 *in = src + y * rowBytes;
		uint8 *out = dst + y * stride;
		for (int x = 0; x < width; ++x)
			CopyPixel(out + static_cast<size_t>(width - 1 - x) * bytes, in + static_cast<size_t>(x) * bytes, bytes);
	}
	return true;
}

bool ImageTranspose(uint8 *pixels, int size, ImageFormat format)
{
	if (ImageFormat_IsCompressed(format))
		return false;
	const int bytes = ImageFormat_BytesPerPixel(format);
	uint8 temp[16];
	for (int i = 0; i < size; ++i)
	{
		// Covers just the pixels below the diagonal, so each mirrored pair is swapped once;
		// running j across the whole row would swap each pair twice and change nothing.
		for (int j = 0; j < i; ++j)
		{
			uint8 *a = pixels + (static_cast<size_t>(i) * size + j) * bytes;
			uint8 *b = pixels + (static_cast<size_t>(j) * size + i) * bytes;
			CopyPixel(temp, a, bytes);
			CopyPixel(a, b, bytes);
			CopyPixel(b, temp, bytes);
		}
	}
	return true;
}

namespace
{
// Maps -1 to 1, 0 to 128 and 1 to 255, truncating between. Input should lie within -1 to 1 so that
// the result fits a byte.
inline uint8 NormalByte(float c)
{
	return static_cast<uint8>(static_cast<int>(c * 127.0f + 128.0f));
}
} // namespace

// Reads two bytes per pixel, height then alpha, and writes four: the surface normal as three bytes
// and the alpha unchanged. Slopes come from the differences to the right and lower neighbours.
void NormalMapFromHeight(const uint8 *src, int width, int height, uint8 *dst, float bumpScale)
{
	if (width <= 0 || height <= 0)
		return;
	const float s = bumpScale / 255.0f;
	const float t = 1.0f / static_cast<float>(width > height ? width : height);
	for (int y = 0; y < height; ++y)
	{
		// The neighbour past the last row or column is the first one, so the normals match up when
		// the texture is tiled.
		const int below = (y + 1) % height;
		for (int x = 0; x < width; ++x)
		{
			const int right = (x + 1) % width;
			const int here = src[(y * width + x) * 2];
			const float dx = s * static_cast<float>(src[(y * width + right) * 2] - here);
			const float dy = s * static_cast<float>(src[(below * width + x) * 2] - here);
			// The cross product of the surface steps (t, 0, dx) and (0, t, dy), with t as the
			// pixel spacing. Equal heights leave just the z part, which normalizes to (0, 0, 1)
			// and is stored as 128, 128, 255.
			Vector normal(-dx * t, -dy * t, t * t);
			VectorNormalize(normal);
			uint8 *out = dst + (static_cast<size_t>(y) * width + x) * 4;
			out[0] = NormalByte(normal.x);
			out[1] = NormalByte(normal.y);
			out[2] = NormalByte(normal.z);
			out[3] = src[(y * width + x) * 2 + 1];
		}
	}
}

void NormalMapRenormalize(uint8 *rgba, int pixelCount)
{
	for (int i = 0; i < pixelCount; ++i, rgba += 4)
	{
		// Undoes NormalByte's mapping, so 128 reads as 0 and 255 as 1. The vector is then brought
		// back to unit length and stored in place; the alpha byte is not touched.
		Vector v((rgba[0] - 128) / 127.0f, (rgba[1] - 128) / 127.0f, (rgba[2] - 128) / 127.0f);
		VectorNormalize(v);
		rgba[0] = NormalByte(v.x);
		rgba[1] = NormalByte(v.y);
		rgba[2] = NormalByte(v.z);
	}
}

void NormalMapToUVWQ8888(const uint8 *src, int width, int height, uint8 *dst)
{
	const int64 count = static_cast<int64>(width) * height;
	for (int64 i = 0; i < count; ++i, src += 4, dst += 4)
		for (int c = 0; c < 4; ++c)
			dst[c] = static_cast<uint8>(src[c] - 127);
}

void NormalMapToUVLX8888(const uint8 *src, int width, int height, uint8 *dst)
{
	const int64 count = static_cast<int64>(width) * height;
	for (int64 i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = static_cast<uint8>(src[0] - 127);
		dst[1] = static_cast<uint8>(src[1] - 127);
		// The third byte takes the source's alpha, so the blue component is not stored, and the
		// fourth is a constant 255.
		dst[2] = src[3];
		dst[3] = 255;
	}
}

void NormalMapToUV88(const uint8 *src, int width, int height, uint8 *dst)
{
	const int64 count = static_cast<int64>(width) * height;
	// The destination moves two bytes per pixel: x and y are kept as signed bytes, blue and alpha
	// are dropped.
	for (int64 i = 0; i < count; ++i, src += 4, dst += 2)
	{
		dst[0] = static_cast<uint8>(src[0] - 127);
		dst[1] = static_cast<uint8>(src[1] - 127);
	}
}
