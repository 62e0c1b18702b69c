#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tier1/dxtdecode.h"
#include "tier1/imageformat.h"

namespace
{
// A DXT1 block: two 5:6:5 words, then one index byte per row.
std::vector<uint8> ColorBlock(uint16 c0, uint16 c1, uint32 indices)
{
	return {static_cast<uint8>(c0), static_cast<uint8>(c0 >> 8), static_cast<uint8>(c1), static_cast<uint8>(c1 >> 8),
		static_cast<uint8>(indices), static_cast<uint8>(indices >> 8), static_cast<uint8>(indices >> 16),
		static_cast<uint8>(indices >> 24)};
}

TEST(DxtDecodeTest, PalettesWidenByShiftingAndTruncate)
{
	DxtColor p[4];
	const std::vector<uint8> four = ColorBlock(0xFFFF, 0x0000, 0);
	DxtDecodeColorPalette(four.data(), p);
	EXPECT_EQ(p[0].r, 248);
	EXPECT_EQ(p[0].g, 252);
	EXPECT_EQ(p[0].b, 248);
	EXPECT_EQ(p[2].r, 165);
	EXPECT_EQ(p[2].g, 168);
	EXPECT_EQ(p[2].b, 165);
	EXPECT_EQ(p[3].r, 82);
	EXPECT_EQ(p[3].g, 84);
	EXPECT_EQ(p[3].b, 82);
	EXPECT_EQ(p[3].a, 255);

	const std::vector<uint8> three = ColorBlock(0x1234, 0x1234, 0);
	DxtDecodeColorPalette(three.data(), p);
	EXPECT_EQ(p[3].r, 0);
	EXPECT_EQ(p[3].g, 255);
	EXPECT_EQ(p[3].b, 255);
	EXPECT_EQ(p[3].a, 0);

	uint8 a[8];
	DxtDecodeAlphaPalette(255, 0, a);
	EXPECT_EQ(std::vector<uint8>(a, a + 8), (std::vector<uint8>{255, 0, 218, 182, 145, 109, 72, 36}));
	DxtDecodeAlphaPalette(0, 255, a);
	EXPECT_EQ(std::vector<uint8>(a, a + 8), (std::vector<uint8>{0, 255, 51, 102, 153, 204, 0, 255}));
}

TEST(DxtDecodeTest, BlocksLandInEveryDestinationLayout)
{
	// Row 0: indices 0, 1, 2, 3; other rows index 0. Pure red (0xF800) and
	// blue (0x001F) in four-colour mode.
	const std::vector<uint8> block = ColorBlock(0xF800, 0x001F, 0xE4);
	std::vector<uint8> out(16 * 4);
	ASSERT_TRUE(ConvertImageFormat(block.data(), IMAGE_FORMAT_DXT1, out.data(), IMAGE_FORMAT_RGBA8888, 4, 4));
	EXPECT_EQ(std::vector<uint8>(out.begin(), out.begin() + 16),
		(std::vector<uint8>{248, 0, 0, 255, 0, 0, 248, 255, 165, 0, 82, 255, 82, 0, 165, 255}));
	EXPECT_EQ(out[4 * 4], 248);  // row 1, index 0

	ASSERT_TRUE(ConvertImageFormat(block.data(), IMAGE_FORMAT_DXT1, out.data(), IMAGE_FORMAT_BGR888, 4, 4));
	EXPECT_EQ(std::vector<uint8>(out.begin(), out.begin() + 6), (std::vector<uint8>{0, 0, 248, 248, 0, 0}));
	ASSERT_TRUE(ConvertImageFormat(block.data(), IMAGE_FORMAT_DXT1, out.data(), IMAGE_FORMAT_BGR565, 4, 4));
	EXPECT_EQ(out[0] | (out[1] << 8), 0xF800);
	EXPECT_EQ(out[2] | (out[3] << 8), 0x001F);

	// DXT5 alpha over the colour: alpha 128 sets BGRA5551's bit 15, 127 clears it.
	std::vector<uint8> dxt5 = {128, 127};
	// Indices: pixel 0 takes entry 0 (128), pixel 1 entry 1 (127), the rest 0.
	const uint32 group = 0u | (1u << 3);
	dxt5.insert(dxt5.end(), {static_cast<uint8>(group), static_cast<uint8>(group >> 8), 0, 0, 0, 0});
	const std::vector<uint8> white = ColorBlock(0xFFFF, 0x0000, 0);
	dxt5.insert(dxt5.end(), white.begin(), white.end());
	ASSERT_TRUE(ConvertImageFormat(dxt5.data(), IMAGE_FORMAT_DXT5, out.data(), IMAGE_FORMAT_BGRA5551, 4, 4));
	EXPECT_EQ(out[1] & 0x80, 0x80);
	EXPECT_EQ(out[3] & 0x80, 0x00);
	ASSERT_TRUE(ConvertImageFormat(dxt5.data(), IMAGE_FORMAT_DXT5, out.data(), IMAGE_FORMAT_BGRA4444, 4, 4));
	EXPECT_EQ(out[1] >> 4, 8);
	EXPECT_EQ(out[3] >> 4, 7);
	ASSERT_TRUE(ConvertImageFormat(dxt5.data(), IMAGE_FORMAT_DXT5, out.data(), IMAGE_FORMAT_BGRX8888, 4, 4));
	EXPECT_EQ(out[3], 128);
	EXPECT_EQ(out[7], 127);
}

TEST(DxtDecodeTest, SmallImagesCopyTheirCornerAndLargeOnesWholeBlocks)
{
	// A 2 x 2 image: one block, its top-left 2 x 2 pixels.
	const std::vector<uint8> block = ColorBlock(0xF800, 0x001F, 0x00000004);  // pixel (1, 0) index 1
	uint8 out[2 * 2 * 3 + 1];
	memset(out, 0xEE, sizeof(out));
	ASSERT_TRUE(ConvertImageFormat(block.data(), IMAGE_FORMAT_DXT1, out, IMAGE_FORMAT_RGB888, 2, 2));
	const uint8 expected[] = {248, 0, 0, 0, 0, 248, 248, 0, 0, 248, 0, 0, 0xEE};
	EXPECT_EQ(0, memcmp(out, expected, sizeof(expected)));

	// 6 x 2: two blocks side by side, the first six columns written.
	std::vector<uint8> twoBlocks = ColorBlock(0xF800, 0xF800, 0);
	const std::vector<uint8> blue = ColorBlock(0x001F, 0x001F, 0);
	twoBlocks.insert(twoBlocks.end(), blue.begin(), blue.end());
	std::vector<uint8> rgba(6 * 2 * 4);
	ASSERT_TRUE(ConvertImageFormat(twoBlocks.data(), IMAGE_FORMAT_DXT1, rgba.data(), IMAGE_FORMAT_RGBA8888, 6, 2));
	EXPECT_EQ(rgba[3 * 4], 248);      // column 3: red block
	EXPECT_EQ(rgba[4 * 4 + 2], 248);  // column 4: blue block
	EXPECT_EQ(rgba[(6 + 5) * 4 + 2], 248);

	// 5 x 4: two blocks, the second giving only column 4, and nothing
	// written past the image.
	std::vector<uint8> wide(5 * 4 * 4 + 1, 0xEE);
	ASSERT_TRUE(ConvertImageFormat(twoBlocks.data(), IMAGE_FORMAT_DXT1, wide.data(), IMAGE_FORMAT_RGBA8888, 5, 4));
	EXPECT_EQ(wide[0], 248);
	EXPECT_EQ(wide[4 * 4 + 2], 248);  // blue
	EXPECT_EQ(wide[(3 * 5 + 4) * 4 + 2], 248);
	EXPECT_EQ(wide[5 * 4 * 4], 0xEE);
}
} // namespace
