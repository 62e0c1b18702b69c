/*
 * Pins the format table, the size arithmetic, the pixel converters, the image rotations and the
 * normal map writers to exact numbers and bytes. Single-pixel conversions go to and from RGBA8888
 * through two helpers that prefill the output, so a byte the converter skips stays visible. The
 * wide formats are tested apart because they convert directly between each other, each pair with
 * its own scale. Several tests reuse a buffer from one step as the input or the expected result of
 * the next, so their steps must stay in order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tier1/halffloat.h"
#include "tier1/imageformat.h"

namespace
{
TEST(ImageFormatTest, TableRowsKeepTheirNumbersNamesAndSizes)
{
	// The names are compared exactly, and some rows carry the IMAGE_FORMAT_ prefix while others do
	// not. Making them uniform would break these checks.
	EXPECT_STREQ(ImageFormatInfo_Get(IMAGE_FORMAT_RGBA8888).m_pName, "RGBA8888");
	EXPECT_STREQ(ImageFormatInfo_Get(IMAGE_FORMAT_UVLX8888).m_pName, "IMAGE_FORMAT_UVLX8888");
	EXPECT_STREQ(ImageFormatInfo_Get(IMAGE_FORMAT_RGBA32323232F).m_pName, "IMAGE_FORMAT_RGBA32323232F");
	EXPECT_STREQ(ImageFormatInfo_Get(IMAGE_FORMAT_UVWQ8888).m_pName, "UVWQ8888");
	// The numeric values are fixed, so inserting a format before one of these would shift it and
	// fail here.
	EXPECT_EQ(IMAGE_FORMAT_DXT1, 13);
	EXPECT_EQ(IMAGE_FORMAT_RGBA16161616, 25);
	EXPECT_EQ(IMAGE_FORMAT_RGBA32323232F, 29);
	EXPECT_EQ(ImageFormat_BytesPerPixel(IMAGE_FORMAT_RGB323232F), 12);
	// A block-compressed format has no whole number of bytes per pixel and reports 0. Its size has
	// to come from ImageMemoryRequired, which counts blocks.
	EXPECT_EQ(ImageFormat_BytesPerPixel(IMAGE_FORMAT_DXT5), 0);
	EXPECT_TRUE(ImageFormat_IsCompressed(IMAGE_FORMAT_DXT1_ONEBITALPHA));
	EXPECT_FALSE(ImageFormat_IsCompressed(IMAGE_FORMAT_BGRA5551));
	EXPECT_EQ(ImageFormatInfo_Get(IMAGE_FORMAT_BGRA5551).m_NumAlphaBits, 1);
}

TEST(ImageFormatTest, MemorySizesCountLevelsAndBlocks)
{
	struct Case
	{
		int width, height, depth;
		ImageFormat format;
		bool mips;
		int bytes;
	};
	// With mips, 256 x 256 down to 1 x 1 is 87381 pixels, times 4 bytes = 349524. The 4 x 4 DXT1
	// chain has three levels, and each takes a whole 8-byte block even at 2 x 2 and 1 x 1, giving
	// 24. The last row would need 2^34 bytes, so the result stops at INT32_MAX instead of
	// wrapping.
	const Case cases[] = {
		{256, 256, 1, IMAGE_FORMAT_RGBA8888, true, 349524},
		{256, 256, 1, IMAGE_FORMAT_RGBA8888, false, 262144},
		{1, 1, 1, IMAGE_FORMAT_DXT1, false, 8},
		{2, 2, 1, IMAGE_FORMAT_DXT5, false, 16},
		{4, 4, 1, IMAGE_FORMAT_DXT1, true, 24},
		{4, 4, 0, IMAGE_FORMAT_RGB888, false, 48},        // depth 0 counts as 1
		{8, 8, 2, IMAGE_FORMAT_DXT3, false, 4 * 16 * 4},  // depth 2 becomes 4
		{256, 256, 1, IMAGE_FORMAT_DXT1, false, 32768},
		{5, 5, 1, IMAGE_FORMAT_DXT1, false, 32},  // partial edge blocks count whole
		{4, 4097, 1, IMAGE_FORMAT_DXT5, false, 1025 * 16},
		// DXT1_ONEBITALPHA is stored in DXT1's blocks, not in 0 bytes.
		{8, 8, 1, IMAGE_FORMAT_DXT1_ONEBITALPHA, false, 32},
		{65536, 65536, 1, IMAGE_FORMAT_RGBA8888, false, INT32_MAX},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ImageMemoryRequired(c.width, c.height, c.depth, c.format, c.mips), c.bytes)
			<< c.width << "x" << c.height << "x" << c.depth << " " << ImageFormatInfo_Get(c.format).m_pName;

	// The largest dimension, depth included, sets the count: 256 halves eight times to reach 1,
	// which makes 9 levels, and 4 x 4 x 16 has 5. A zero dimension gives no levels.
	EXPECT_EQ(ImageMipCount(256, 128, 1), 9);
	EXPECT_EQ(ImageMipCount(1, 1, 1), 1);
	EXPECT_EQ(ImageMipCount(0, 4, 1), 0);
	EXPECT_EQ(ImageMipCount(4, 4, 16), 5);
	// Ten levels are asked for, but the chain ends at 1 x 1: 4 x 2, 2 x 1 and 1 x 1 are 11 pixels
	// of 3 bytes.
	EXPECT_EQ(ImageMemoryForMips(4, 2, IMAGE_FORMAT_RGB888, 10), 3 * (8 + 2 + 1));
	EXPECT_EQ(ImageMemoryForMips(4, 2, IMAGE_FORMAT_RGB888, 0), 0);
	int w = 8, h = 2;
	// Both sizes are changed in place. Two halvings take 8 to 2, while 2 would drop to 0 and is
	// held at 1.
	ImageReduceSize(w, h, 2);
	EXPECT_EQ(w, 2);
	EXPECT_EQ(h, 1);
	ImageReduceSize(w, h, 5);
	EXPECT_EQ(w, 1);
	EXPECT_EQ(h, 1);
}

// One pixel of a format to RGBA8888 through the generic path.
std::vector<uint8> ToRGBA(ImageFormat format, std::vector<uint8> pixel)
{
	std::vector<uint8> out(4, 0xCD);
	// This is EXPECT and not ASSERT because a fatal gtest assertion can only be used in a function
	// returning void.
	EXPECT_TRUE(ConvertImageFormat(pixel.data(), format, out.data(), IMAGE_FORMAT_RGBA8888, 1, 1));
	return out;
}

std::vector<uint8> FromRGBA(ImageFormat format, std::vector<uint8> rgba)
{
	// The buffer holds exactly one pixel of the target format, so this helper suits only formats
	// whose bytes per pixel are not 0.
	std::vector<uint8> out(ImageFormat_BytesPerPixel(format), 0xCD);
	EXPECT_TRUE(ConvertImageFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, out.data(), format, 1, 1));
	return out;
}

TEST(ImageFormatTest, RowConvertersReadEachLayout)
{
	using V = std::vector<uint8>;
	struct Case
	{
		ImageFormat format;
		V pixel, rgba;
	};
	// The 16-bit formats are given low byte first. {0x00, 0x80} is the word 0x8000, whose top five
	// bits hold red 16 in BGR565; widening repeats the high bits, 16 * 8 + 16 / 4 = 132. BGRA4444
	// does not repeat them, so 15 becomes 240 and not 255. In BGRA5551 the top bit is alpha and
	// gives 0 or 255.
	const Case cases[] = {
		{IMAGE_FORMAT_ABGR8888, {1, 2, 3, 4}, {4, 3, 2, 1}},
		{IMAGE_FORMAT_BGR888, {1, 2, 3}, {3, 2, 1, 255}},
		{IMAGE_FORMAT_IA88, {9, 7}, {9, 9, 9, 7}},
		{IMAGE_FORMAT_A8, {7}, {255, 255, 255, 7}},
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {0, 0, 255}, {0, 0, 0, 0}},
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {0, 1, 255}, {0, 1, 255, 255}},
		{IMAGE_FORMAT_BGR888_BLUESCREEN, {255, 0, 0}, {0, 0, 0, 0}},
		{IMAGE_FORMAT_ARGB8888, {4, 1, 2, 3}, {1, 2, 3, 4}},
		{IMAGE_FORMAT_BGRX8888, {3, 2, 1, 9}, {1, 2, 3, 255}},
		{IMAGE_FORMAT_BGR565, {0xFF, 0xFF}, {255, 255, 255, 255}},
		{IMAGE_FORMAT_BGR565, {0x00, 0x80}, {132, 0, 0, 255}},  // red 16 widens to 132
		{IMAGE_FORMAT_BGRA4444, {0xFF, 0xFF}, {240, 240, 240, 240}},
		{IMAGE_FORMAT_BGRA5551, {0x1F, 0x00}, {0, 0, 255, 0}},
		{IMAGE_FORMAT_BGRA5551, {0x00, 0x80}, {0, 0, 0, 255}},
		{IMAGE_FORMAT_UV88, {5, 6}, {5, 6, 0, 0}},
		// R 4096 and 4095 both 255; G 16 gives 1; A 65535 gives 255.
		{IMAGE_FORMAT_RGBA16161616, {0x00, 0x10, 0x10, 0x00, 0xFF, 0x0F, 0xFF, 0xFF}, {255, 1, 255, 255}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ToRGBA(c.format, c.pixel), c.rgba) << ImageFormatInfo_Get(c.format).m_pName;
}

TEST(ImageFormatTest, RowConvertersWriteEachLayout)
{
	using V = std::vector<uint8>;
	struct Case
	{
		ImageFormat format;
		V rgba, pixel;
	};
	// Packed formats keep the high bits of each channel. For BGRA4444, 0x10, 0x20, 0x30, 0x40
	// leave red 1, green 2, blue 3, alpha 4, packed as 0x4123 and stored as 0x23, 0x41. For the
	// bluescreen formats, alpha 0 writes the blue key colour in place of the pixel, while alpha 1
	// already keeps the colour.
	const Case cases[] = {
		{IMAGE_FORMAT_ABGR8888, {1, 2, 3, 4}, {4, 3, 2, 1}},
		{IMAGE_FORMAT_I8, {100, 200, 50, 9}, {153}},  // 29.9 + 117.4 + 5.7 truncated
		{IMAGE_FORMAT_RGB888_BLUESCREEN, {9, 9, 9, 0}, {0, 0, 255}},
		{IMAGE_FORMAT_BGR888_BLUESCREEN, {9, 8, 7, 1}, {7, 8, 9}},
		{IMAGE_FORMAT_ARGB8888, {1, 2, 3, 4}, {4, 1, 2, 3}},
		{IMAGE_FORMAT_BGRX8888, {1, 2, 3, 4}, {3, 2, 1, 0xCD}},  // the fourth byte is left alone
		{IMAGE_FORMAT_BGR565, {255, 255, 255, 0}, {0xFF, 0xFF}},
		{IMAGE_FORMAT_BGRX5551, {255, 0, 0, 255}, {0x00, 0x7C}},
		{IMAGE_FORMAT_BGRA5551, {0, 0, 0, 128}, {0x00, 0x80}},
		{IMAGE_FORMAT_BGRA4444, {0x10, 0x20, 0x30, 0x40}, {0x23, 0x41}},
		{IMAGE_FORMAT_UV88, {1, 2, 3, 4}, {1, 2}},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FromRGBA(c.format, c.rgba), c.pixel) << ImageFormatInfo_Get(c.format).m_pName;
}

TEST(ImageFormatTest, FormatsWithoutConvertersFailAndWriteNothing)
{
	uint8 src[64] = {1, 2, 3, 4};
	uint8 dst[64];
	const ImageFormat noRowConverter[] = {IMAGE_FORMAT_RGB565, IMAGE_FORMAT_P8, IMAGE_FORMAT_R32F,
		IMAGE_FORMAT_RGBA32323232F, IMAGE_FORMAT_RGBA16161616F, IMAGE_FORMAT_DXT1_ONEBITALPHA};
	for (ImageFormat format : noRowConverter)
	{
		// Refilled for each format so that a write made by one pass cannot hide or cause a failure
		// in another.
		memset(dst, 0xCD, sizeof(dst));
		EXPECT_FALSE(ConvertImageFormat(src, format, dst, IMAGE_FORMAT_RGBA8888, 1, 1)) << format;
		EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_RGBA8888, dst, format, 1, 1)) << format;
		EXPECT_EQ(dst[0], 0xCD);
	}
	// RGBA16161616 reads through the generic path but is never written by it.
	EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_RGBA8888, dst, IMAGE_FORMAT_RGBA16161616, 1, 1));
	// A DXT3 source converts to nothing; DXT sources refuse strides.
	EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_DXT3, dst, IMAGE_FORMAT_RGBA8888, 4, 4));
	// Only the destination stride is nonzero here, and that alone is enough for a refusal.
	EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_DXT1, dst, IMAGE_FORMAT_RGBA8888, 1, 1, 0, 16));
	// A DXT1 source is not decoded into a single-channel format.
	EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_DXT1, dst, IMAGE_FORMAT_I8, 4, 4));
	// A negative width is refused even though this pair of formats can be converted.
	EXPECT_FALSE(ConvertImageFormat(src, IMAGE_FORMAT_RGBA8888, dst, IMAGE_FORMAT_RGB888, -1, 1));
}

TEST(ImageFormatTest, CopiesKeepBytesAndHonourStrides)
{
	// BGRA8888 to BGRX8888 is a plain copy: alpha survives in the unused byte.
	const uint8 bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	uint8 out[8] = {};
	ASSERT_TRUE(ConvertImageFormat(bgra, IMAGE_FORMAT_BGRA8888, out, IMAGE_FORMAT_BGRX8888, 2, 1));
	EXPECT_EQ(0, memcmp(out, bgra, 8));

	// Two rows of one RGB888 pixel, source rows 4 bytes apart, destination rows 5.
	const uint8 rows[8] = {10, 20, 30, 0, 40, 50, 60, 0};
	uint8 strided[10];
	// The filler shows that the padding byte after each 4-byte destination pixel is not written.
	memset(strided, 0xEE, sizeof(strided));
	ASSERT_TRUE(ConvertImageFormat(rows, IMAGE_FORMAT_RGB888, strided, IMAGE_FORMAT_RGBA8888, 1, 2, 4, 5));
	const uint8 expected[10] = {10, 20, 30, 255, 0xEE, 40, 50, 60, 255, 0xEE};
	EXPECT_EQ(0, memcmp(strided, expected, sizeof(expected)));

	// A row wider than the stack row buffer converts whole.
	std::vector<uint8> wide(3000 * 3);
	// The values wrap at 256. Swapping red and blue twice must restore them over the full 9000
	// bytes.
	for (size_t i = 0; i < wide.size(); ++i)
		wide[i] = static_cast<uint8>(i);
	std::vector<uint8> back(wide.size());
	std::vector<uint8> bgr(wide.size());
	ASSERT_TRUE(ConvertImageFormat(wide.data(), IMAGE_FORMAT_RGB888, bgr.data(), IMAGE_FORMAT_BGR888, 3000, 1));
	ASSERT_TRUE(ConvertImageFormat(bgr.data(), IMAGE_FORMAT_BGR888, back.data(), IMAGE_FORMAT_RGB888, 3000, 1));
	EXPECT_EQ(back, wide);
}

uint16 Word(const uint8 *p)
{
	// Builds the word low byte first from single bytes, so the pointer needs no 16-bit alignment.
	return static_cast<uint16>(p[0] | (p[1] << 8));
}

TEST(ImageFormatTest, WideFormatsConvertDirectly)
{
	// RGBA16161616 to RGBA16161616F divides by 65536, not by 4096: 4096
	// becomes 1/16 and 65535 almost 1.
	const uint16 fixed[4] = {4096, 0, 32768, 65535};
	uint8 half[8];
	ASSERT_TRUE(ConvertImageFormat(reinterpret_cast<const uint8 *>(fixed), IMAGE_FORMAT_RGBA16161616, half,
		IMAGE_FORMAT_RGBA16161616F, 1, 1));
	EXPECT_EQ(HalfToFloat(Word(half)), 0.0625f);
	EXPECT_EQ(HalfToFloat(Word(half + 4)), 0.5f);
	// 65535 / 65536 needs more mantissa bits than a half has, so this value is compared with a
	// tolerance while the powers of two are exact.
	EXPECT_NEAR(HalfToFloat(Word(half + 6)), 1.0f, 1e-3f);

	// Halves back: times 4096, clamped to 0..65535.
	uint16 halves[4] = {FloatToHalf(1.0f), FloatToHalf(-2.0f), FloatToHalf(100.0f), FloatToHalf(0.5f)};
	uint16 back[4];
	ASSERT_TRUE(ConvertImageFormat(reinterpret_cast<const uint8 *>(halves), IMAGE_FORMAT_RGBA16161616F,
		reinterpret_cast<uint8 *>(back), IMAGE_FORMAT_RGBA16161616, 1, 1));
	// This scale is not the inverse of the one above: 4096 goes out as 0.0625, and 0.0625 * 4096
	// would come back as 256. Here 100 * 4096 exceeds the range and is clamped to 65535.
	EXPECT_EQ(back[0], 4096);
	EXPECT_EQ(back[1], 0);
	EXPECT_EQ(back[2], 65535);
	EXPECT_EQ(back[3], 2048);

	// Floats to RGBA16161616: times 4096, negative values give 0, alpha 65535.
	const float floats[3] = {0.5f, -1.0f, 20.0f};
	uint16 wide[4];
	ASSERT_TRUE(ConvertImageFormat(reinterpret_cast<const uint8 *>(floats), IMAGE_FORMAT_RGB323232F,
		reinterpret_cast<uint8 *>(wide), IMAGE_FORMAT_RGBA16161616, 1, 1));
	// 0.5 * 4096 = 2048, and 20 * 4096 = 81920 is clamped. The source has no alpha, so the fourth
	// word is filled with 65535.
	EXPECT_EQ(wide[0], 2048);
	EXPECT_EQ(wide[1], 0);
	EXPECT_EQ(wide[2], 65535);
	EXPECT_EQ(wide[3], 65535);

	float out[3];
	ASSERT_TRUE(ConvertImageFormat(reinterpret_cast<const uint8 *>(wide), IMAGE_FORMAT_RGBA16161616,
		reinterpret_cast<uint8 *>(out), IMAGE_FORMAT_RGB323232F, 1, 1));
	// Reading back divides by the same 4096, so 2048 returns as exactly 0.5. The negative input
	// was already lost as 0 on the way in.
	EXPECT_EQ(out[0], 0.5f);
	EXPECT_EQ(out[1], 0.0f);

	// Floats to halves clamp to 65504 and leave the alpha half alone.
	const float big[3] = {1e6f, -1e6f, 0.25f};
	// The fourth half starts with a marker because the three-channel source has nothing to put
	// there.
	uint16 h[4] = {0, 0, 0, 0xABCD};
	ASSERT_TRUE(ConvertImageFormat(reinterpret_cast<const uint8 *>(big), IMAGE_FORMAT_RGB323232F,
		reinterpret_cast<uint8 *>(h), IMAGE_FORMAT_RGBA16161616F, 1, 1));
	EXPECT_EQ(HalfToFloat(h[0]), 65504.0f);
	EXPECT_EQ(HalfToFloat(h[1]), -65504.0f);
	EXPECT_EQ(HalfToFloat(h[2]), 0.25f);
	EXPECT_EQ(h[3], 0xABCD);
}

// A 3 x 3 (or n x n) image of one-byte pixels numbered in reading order.
std::vector<uint8> Numbered(int size)
{
	// One operand is widened first so the product is computed as size_t. Pixel numbers are unique
	// only up to 16 x 16, after which the byte wraps.
	std::vector<uint8> v(static_cast<size_t>(size) * size);
	for (size_t i = 0; i < v.size(); ++i)
		v[i] = static_cast<uint8>(i);
	return v;
}

TEST(ImageFormatTest, RotationsFlipsAndTransposeMoveWholePixels)
{
	// 0 1 2 / 3 4 5 / 6 7 8 turned counter-clockwise is 2 5 8 / 1 4 7 / 0 3 6,
	// in place or not (the middle row and column of odd sizes move too).
	const std::vector<uint8> rotated = {2, 5, 8, 1, 4, 7, 0, 3, 6};
	std::vector<uint8> src = Numbered(3), dst(9, 0xCD);
	ASSERT_TRUE(ImageRotate90(src.data(), dst.data(), 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(dst, rotated);
	// Source and destination are the same buffer, so the rotation must not overwrite pixels it
	// still has to read.
	ASSERT_TRUE(ImageRotate90(src.data(), src.data(), 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(src, rotated);

	// 4 x 4 RGB888: destination (x, y) is source (3 - y, x).
	std::vector<uint8> rgb(48), out(48);
	// All 48 bytes differ, so a swapped channel shows up as well as a misplaced pixel.
	for (size_t i = 0; i < rgb.size(); ++i)
		rgb[i] = static_cast<uint8>(i);
	ASSERT_TRUE(ImageRotate90(rgb.data(), out.data(), 4, IMAGE_FORMAT_RGB888));
	for (int y = 0; y < 4; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(0, memcmp(&out[(y * 4 + x) * 3], &rgb[(x * 4 + (3 - y)) * 3], 3)) << x << "," << y;

	std::vector<uint8> half = Numbered(3);
	ASSERT_TRUE(ImageRotate180(half.data(), dst.data(), 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(dst, (std::vector<uint8>{8, 7, 6, 5, 4, 3, 2, 1, 0}));

	std::vector<uint8> flip = Numbered(3);
	ASSERT_TRUE(ImageFlipVertical(flip.data(), dst.data(), 3, 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(dst, (std::vector<uint8>{6, 7, 8, 3, 4, 5, 0, 1, 2}));
	ASSERT_TRUE(ImageFlipVertical(flip.data(), flip.data(), 3, 3, IMAGE_FORMAT_I8));
	// dst still holds the result of the two-buffer flip, which the in-place flip has to match.
	EXPECT_EQ(flip, dst);

	// The in-place flip changed the image, so it is numbered afresh before the horizontal case.
	flip = Numbered(3);
	ASSERT_TRUE(ImageFlipHorizontal(flip.data(), dst.data(), 3, 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(dst, (std::vector<uint8>{2, 1, 0, 5, 4, 3, 8, 7, 6}));
	ASSERT_TRUE(ImageFlipHorizontal(flip.data(), flip.data(), 3, 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(flip, dst);

	// Transposing takes a single buffer and works in place, exchanging (x, y) with (y, x): bytes 1
	// and 3 trade places while the diagonal 0, 4, 8 stays.
	std::vector<uint8> t = Numbered(3);
	ASSERT_TRUE(ImageTranspose(t.data(), 3, IMAGE_FORMAT_I8));
	EXPECT_EQ(t, (std::vector<uint8>{0, 3, 6, 1, 4, 7, 2, 5, 8}));

	// Compressed formats are refused because their pixels are stored in shared blocks and cannot
	// be moved one by one.
	EXPECT_FALSE(ImageRotate90(t.data(), t.data(), 3, IMAGE_FORMAT_DXT1));
	EXPECT_FALSE(ImageFlipVertical(t.data(), t.data(), 3, 3, IMAGE_FORMAT_DXT5));
	EXPECT_FALSE(ImageTranspose(t.data(), 3, IMAGE_FORMAT_DXT3));
}

TEST(ImageFormatTest, NormalMapsUse128AsZero)
{
	// A flat height field gives the straight-up normal 128, 128, 254 (the
	// normalisation's epsilon guard leaves z just below 1).
	const uint8 flat[2 * 4] = {50, 7, 50, 7, 50, 7, 50, 7};
	uint8 rgba[16];
	NormalMapFromHeight(flat, 2, 2, rgba, 1.0f);
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_EQ(rgba[i * 4 + 0], 128);
		EXPECT_EQ(rgba[i * 4 + 1], 128);
		EXPECT_EQ(rgba[i * 4 + 2], 254);
		EXPECT_EQ(rgba[i * 4 + 3], 7);
	}

	// With x and y at the zero value 128, only z is left, at 72 above zero. Renormalising
	// stretches it to full length, stored as 254, and leaves alpha at 9.
	uint8 pixel[4] = {128, 128, 200, 9};
	NormalMapRenormalize(pixel, 1);
	EXPECT_EQ(pixel[0], 128);
	EXPECT_EQ(pixel[2], 254);
	EXPECT_EQ(pixel[3], 9);

	const uint8 n[4] = {255, 0, 127, 200};
	uint8 out[4];
	// Here 127 is subtracted from each channel: 255 gives 128, 0 gives -127, stored as the byte
	// 129, and 127 gives 0.
	NormalMapToUVWQ8888(n, 1, 1, out);
	EXPECT_EQ(out[0], 128);
	EXPECT_EQ(out[1], static_cast<uint8>(-127));
	EXPECT_EQ(out[2], 0);
	// In this layout the third byte takes the source alpha, 200, instead of z, and the fourth is
	// 255.
	NormalMapToUVLX8888(n, 1, 1, out);
	EXPECT_EQ(out[2], 200);
	EXPECT_EQ(out[3], 255);
	NormalMapToUV88(n, 1, 1, out);
	EXPECT_EQ(out[1], static_cast<uint8>(-127));
}
} // namespace
