#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tier1/imageresample.h"

namespace
{
std::vector<uint8> SolidImage(int width, int height, uint8 r, uint8 g, uint8 b, uint8 a)
{
	std::vector<uint8> image(static_cast<size_t>(width) * height * 4);
	for (size_t i = 0; i < image.size(); i += 4)
	{
		image[i] = r;
		image[i + 1] = g;
		image[i + 2] = b;
		image[i + 3] = a;
	}
	return image;
}

ImageResampleInfo Request(const std::vector<uint8> &src, int sw, int sh, std::vector<uint8> &dst, int dw, int dh,
	float srcGamma = 1.0f, float dstGamma = 1.0f, int flags = 0)
{
	ImageResampleInfo info;
	info.m_pSrc = src.data();
	info.m_pDest = dst.data();
	info.m_nSrcWidth = sw;
	info.m_nSrcHeight = sh;
	info.m_nDestWidth = dw;
	info.m_nDestHeight = dh;
	info.m_flSrcGamma = srcGamma;
	info.m_flDestGamma = dstGamma;
	info.m_nFlags = flags;
	return info;
}

TEST(ImageResampleTest, EqualSizesCopyOrChangeGammaOfColourOnly)
{
	std::vector<uint8> src = SolidImage(2, 2, 100, 150, 200, 77), dst(16, 0);
	ASSERT_TRUE(ResampleRGBA8888(Request(src, 2, 2, dst, 2, 2, 2.2f, 2.2f)));
	EXPECT_EQ(dst, src);

	ASSERT_TRUE(ResampleRGBA8888(Request(src, 2, 2, dst, 2, 2, 2.2f, 1.0f)));
	uint8 table[256];
	BuildGammaTableByte(table, 2.2f, 1.0f);
	EXPECT_EQ(dst[0], table[100]);
	EXPECT_LT(dst[0], 100);
	EXPECT_EQ(dst[2], table[200]);
	EXPECT_EQ(dst[3], 77);
}

TEST(ImageResampleTest, BoxFilterAveragesEachBlock)
{
	// 256 x 256 with gamma 1.0: each destination channel is the rounded mean
	// of its 2 x 2 block.
	std::vector<uint8> src(256 * 256 * 4), dst(128 * 128 * 4);
	for (size_t i = 0; i < src.size(); ++i)
		src[i] = static_cast<uint8>((i * 7919) >> 3);
	ASSERT_TRUE(ResampleRGBA8888(Request(src, 256, 256, dst, 128, 128)));
	for (int y = 0; y < 128; y += 37)
	{
		for (int x = 0; x < 128; x += 29)
		{
			for (int c = 0; c < 4; ++c)
			{
				int sum = 0;
				for (int dy = 0; dy < 2; ++dy)
					for (int dx = 0; dx < 2; ++dx)
						sum += src[((2 * y + dy) * 256 + 2 * x + dx) * 4 + c];
				// Alpha is exact; colour passes through the gamma tables' floats.
				const int mean = static_cast<int>(sum / 4.0f + 0.5f);
				if (c == 3)
					EXPECT_EQ(dst[(y * 128 + x) * 4 + c], mean);
				else
					EXPECT_NEAR(dst[(y * 128 + x) * 4 + c], mean, 1) << x << "," << y << " " << c;
			}
		}
	}
}

TEST(ImageResampleTest, RefusesSizesThatAreNotPowersOfTwoOrGrow)
{
	std::vector<uint8> src(256 * 256 * 4, 1), dst(256 * 256 * 4, 0xCD);
	struct Case
	{
		int sw, sh, dw, dh;
	};
	const Case cases[] = {
		{256, 192, 128, 96},  // 192 is not a power of two
		{128, 128, 256, 256}, // larger destination
		{256, 256, 0, 128},   // zero size: a ratio would divide by it
		{0, 0, 0, 1},
	};
	for (const Case &c : cases)
	{
		EXPECT_FALSE(ResampleRGBA8888(Request(src, c.sw, c.sh, dst, c.dw, c.dh))) << c.sw << "x" << c.sh;
		EXPECT_EQ(dst[0], 0xCD);
	}
	ImageResampleInfo wide = Request(src, 4, 4, dst, 0, 2);
	EXPECT_FALSE(ResampleRGBA16161616(wide));
	EXPECT_FALSE(ResampleRGB323232F(wide));
}

TEST(ImageResampleTest, NiceFilterKeepsFlatImagesAndWrapsOrClampsAtEdges)
{
	// A flat image stays flat: the kernel's weights sum to 1.
	std::vector<uint8> flat = SolidImage(16, 16, 90, 90, 90, 200), dst(8 * 8 * 4);
	ASSERT_TRUE(ResampleRGBA8888(Request(flat, 16, 16, dst, 8, 8, 1.0f, 1.0f, ResampleFlag_NiceFilter)));
	for (size_t i = 0; i < dst.size(); i += 4)
	{
		ASSERT_NEAR(dst[i], 90, 1);
		ASSERT_NEAR(dst[i + 3], 200, 1);
	}

	// Grey but for the last three columns. Wrapping, the first texel reads
	// them; clamped it reads column 0 instead and stays grey.
	std::vector<uint8> edge = SolidImage(16, 16, 128, 0, 0, 255);
	for (int y = 0; y < 16; ++y)
		for (int x = 13; x < 16; ++x)
			edge[(y * 16 + x) * 4] = 255;
	ASSERT_TRUE(ResampleRGBA8888(Request(edge, 16, 16, dst, 8, 8, 1.0f, 1.0f, ResampleFlag_NiceFilter)));
	EXPECT_GT(std::abs(dst[0] - 128), 2) << int(dst[0]);
	ASSERT_TRUE(ResampleRGBA8888(
		Request(edge, 16, 16, dst, 8, 8, 1.0f, 1.0f, ResampleFlag_NiceFilter | ResampleFlag_ClampX)));
	EXPECT_NEAR(dst[0], 128, 1);
	// The same uncached (rx != ry) kernel answers the same for a flat image.
	std::vector<uint8> tall(4 * 8 * 4);
	ASSERT_TRUE(ResampleRGBA8888(Request(flat, 16, 16, tall, 4, 8, 1.0f, 1.0f, ResampleFlag_NiceFilter)));
	EXPECT_NEAR(tall[0], 90, 1);
}

TEST(ImageResampleTest, AlphaTestReducesAlphaByCoverage)
{
	struct Case
	{
		uint8 alphas[4];
		uint8 expected;
	};
	// 255, 255, 0, 0 covers 127.5 >= 102; 255, 0, 0, 0 covers 63.75 and the
	// coverage pass's average difference (63.75) stays below 102. Alphas of
	// 192 count as uncovered, but their difference from the result (192)
	// lifts the texel; alphas of 100 differ by too little.
	const Case cases[] = {{{255, 255, 0, 0}, 255}, {{255, 0, 0, 0}, 0}, {{193, 193, 193, 0}, 255},
		{{192, 192, 192, 192}, 255}, {{100, 100, 100, 100}, 0}};
	for (const Case &c : cases)
	{
		std::vector<uint8> src = SolidImage(2, 2, 10, 10, 10, 0), dst(4, 0);
		for (int i = 0; i < 4; ++i)
			src[i * 4 + 3] = c.alphas[i];
		ASSERT_TRUE(ResampleRGBA8888(Request(src, 2, 2, dst, 1, 1, 1.0f, 1.0f, ResampleFlag_AlphaTest)));
		EXPECT_EQ(dst[3], c.expected) << int(c.alphas[0]) << "," << int(c.alphas[1]) << "," << int(c.alphas[2]);
	}

	// A thin opaque line in a 4 x 4 block (4 of 16 texels) covers only
	// 63.75 and differs from the transparent result by an average of 63.75:
	// transparent at the default thresholds, opaque with a high-frequency
	// threshold of 0.2 (51).
	std::vector<uint8> line = SolidImage(4, 4, 10, 10, 10, 0), dst(4, 0);
	for (int x = 0; x < 4; ++x)
		line[(1 * 4 + x) * 4 + 3] = 255;
	ImageResampleInfo info = Request(line, 4, 4, dst, 1, 1, 1.0f, 1.0f, ResampleFlag_AlphaTest);
	ASSERT_TRUE(ResampleRGBA8888(info));
	EXPECT_EQ(dst[3], 0);
	info.m_flAlphaHiFreqThreshhold = 0.2f;  // 51
	ASSERT_TRUE(ResampleRGBA8888(info));
	EXPECT_EQ(dst[3], 255);
}

TEST(ImageResampleTest, NormalMapsScaleAboutTheMiddleAndClamp)
{
	std::vector<uint8> src = SolidImage(2, 2, 255, 127, 0, 255), dst(4, 0);
	ImageResampleInfo info = Request(src, 2, 2, dst, 1, 1, 2.2f, 2.2f, ResampleFlag_NormalMap);
	info.m_flColorScale = 2.0f;
	ASSERT_TRUE(ResampleRGBA8888(info));
	EXPECT_EQ(dst[0], 255);  // (255 - 127) x 2 + 127 clamps
	EXPECT_EQ(dst[1], 127);
	EXPECT_EQ(dst[2], 0);
	EXPECT_EQ(dst[3], 255);
}

TEST(ImageResampleTest, WideFormatsAverageBlocks)
{
	const uint16 words[2 * 2 * 4] = {0, 10, 65535, 4, 2, 10, 65535, 4, 4, 10, 65535, 4, 7, 10, 65535, 5};
	uint16 out[4] = {};
	ImageResampleInfo info;
	info.m_pSrc = reinterpret_cast<const uint8 *>(words);
	info.m_pDest = reinterpret_cast<uint8 *>(out);
	info.m_nSrcWidth = info.m_nSrcHeight = 2;
	info.m_nDestWidth = info.m_nDestHeight = 1;
	ASSERT_TRUE(ResampleRGBA16161616(info));
	EXPECT_EQ(out[0], 3);  // 13 / 4
	EXPECT_EQ(out[2], 65535);
	EXPECT_EQ(out[3], 4);

	const float floats[2 * 2 * 3] = {1, 2, 3, 3, 2, 1, 0, 0, 0, 4, 0, 8};
	float mean[3];
	info.m_pSrc = reinterpret_cast<const uint8 *>(floats);
	info.m_pDest = reinterpret_cast<uint8 *>(mean);
	ASSERT_TRUE(ResampleRGB323232F(info));
	EXPECT_EQ(mean[0], 2.0f);
	EXPECT_EQ(mean[1], 1.0f);
	EXPECT_EQ(mean[2], 3.0f);
}

TEST(ImageResampleTest, MipChainWritesEveryLevelInTheDestinationFormat)
{
	// 8 x 4 with level count 0: 8 x 4, 4 x 2, 2 x 1 and 1 x 1 in RGB888.
	std::vector<uint8> src = SolidImage(8, 4, 40, 80, 120, 255);
	const int bytes = ImageMemoryRequired(8, 4, 1, IMAGE_FORMAT_RGB888, true);
	ASSERT_EQ(bytes, 3 * (32 + 8 + 2 + 1));
	std::vector<uint8> dst(bytes + 3, 0xCD);
	ASSERT_TRUE(ImageBuildMipChain(src.data(), dst.data(), 8, 4, 1, IMAGE_FORMAT_RGB888, 2.2f, 2.2f, 0));
	for (int i = 0; i < bytes; i += 3)
	{
		ASSERT_NEAR(dst[i], 40, 1) << i;
		ASSERT_NEAR(dst[i + 2], 120, 1) << i;
	}
	EXPECT_EQ(dst[bytes], 0xCD);

	// One level only.
	std::vector<uint8> one(32 * 3 + 1, 0xCD);
	ASSERT_TRUE(ImageBuildMipChain(src.data(), one.data(), 8, 4, 1, IMAGE_FORMAT_RGB888, 2.2f, 2.2f, 1));
	EXPECT_EQ(one[0], 40);
	EXPECT_EQ(one[32 * 3], 0xCD);
}
} // namespace
