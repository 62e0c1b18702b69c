#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tier1/checksum_md5.h"
#include "tier1/dxtencode.h"
#include "tier1/imageformat.h"

namespace
{
using Bytes = std::vector<uint8>;

Bytes Solid(int width, int height, uint8 r, uint8 g, uint8 b, uint8 a)
{
	Bytes image;
	for (int i = 0; i < width * height; ++i)
		image.insert(image.end(), {r, g, b, a});
	return image;
}

Bytes Encode(const Bytes &rgba, int width, int height, ImageFormat format)
{
	Bytes blocks(static_cast<size_t>(ImageMemoryRequired(width, height, 1, format, false)), 0xCD);
	EXPECT_TRUE(ConvertImageFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, blocks.data(), format, width, height));
	return blocks;
}

// The encoder's own decoder, back to RGBA8888.
Bytes DecodeSurface(const Bytes &blocks, int width, int height, uint32 encodeType)
{
	DxtSurfaceDesc compressed = {};
	compressed.dwWidth = static_cast<uint32>(width);
	compressed.dwHeight = static_cast<uint32>(height);
	compressed.lpSurface = const_cast<uint8 *>(blocks.data());
	compressed.ddpfPixelFormat.dwRGBBitCount = encodeType;
	DxtSurfaceDesc out = {};
	Bytes bgra(static_cast<size_t>(width) * height * 4);
	DxtDecodeSurface(compressed, out, bgra.data());
	EXPECT_EQ(out.lPitch, width * 4);
	Bytes rgba(bgra.size());
	EXPECT_TRUE(ConvertImageFormat(bgra.data(), IMAGE_FORMAT_BGRA8888, rgba.data(), IMAGE_FORMAT_RGBA8888, width, height));
	return rgba;
}

TEST(DxtEncodeTest, SingleColourTableReachesValuesByItsRules)
{
	struct Case
	{
		int bits, rule, value;
		bool reached;
		int e0, e1;
	};
	const Case cases[] = {
		{5, 0, 128, false, 0, 0},
		{5, 1, 128, false, 0, 0},
		{5, 2, 128, false, 0, 0},
		{5, 0, 127, false, 0, 0},
		{5, 1, 127, true, 16, 15},
		{5, 2, 127, false, 0, 0},
		{5, 0, 129, false, 0, 0},
		{5, 1, 129, false, 0, 0},
		{5, 2, 129, true, 15, 16},
		{6, 2, 128, true, 31, 32},
		{5, 0, 255, true, 31, 31},  // r0 pairs have equal end points
		{6, 0, 0, true, 0, 0},
	};
	for (const Case &c : cases)
	{
		int e0 = -1, e1 = -1;
		ASSERT_EQ(DxtSingleColorEndPoints(c.bits, c.rule, c.value, e0, e1), c.reached)
			<< c.bits << " bits, rule " << c.rule << ", value " << c.value;
		if (c.reached)
		{
			EXPECT_EQ(e0, c.e0) << c.bits << "/" << c.rule << "/" << c.value;
			EXPECT_EQ(e1, c.e1) << c.bits << "/" << c.rule << "/" << c.value;
		}
	}
}

TEST(DxtEncodeTest, SolidBlocksUseTheSingleColourTable)
{
	// Red 127 is reached only by r1: end points 16 and 15, in three-colour
	// order (15 first), every index 2.
	const Bytes blocks = Encode(Solid(4, 4, 127, 0, 0, 255), 4, 4, IMAGE_FORMAT_DXT1);
	EXPECT_EQ(blocks, (Bytes{0x00, 0x78, 0x00, 0x80, 0xAA, 0xAA, 0xAA, 0xAA}));
	const Bytes back = DecodeSurface(blocks, 4, 4, DXT_ENCODE_DXT1);
	EXPECT_EQ(back[0], 127);
	EXPECT_EQ(back[1], 0);
	EXPECT_EQ(back[3], 255);

	// White: equal end points, the second raised by 1 (wrapping), swapped
	// into three-colour order, every index then 1.
	const Bytes white = Encode(Solid(4, 4, 255, 255, 255, 255), 4, 4, IMAGE_FORMAT_DXT1);
	EXPECT_EQ(white, (Bytes{0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}));
}

TEST(DxtEncodeTest, TwoColourBlocksAreExact)
{
	Bytes image = Solid(4, 4, 0, 0, 0, 255);
	for (int i = 0; i < 16; i += 2)
		image[i * 4] = image[i * 4 + 1] = image[i * 4 + 2] = 255;
	const Bytes blocks = Encode(image, 4, 4, IMAGE_FORMAT_DXT1);
	EXPECT_EQ(DecodeSurface(blocks, 4, 4, DXT_ENCODE_DXT1), image);
	Bytes decoded(64);
	ASSERT_TRUE(ConvertImageFormat(blocks.data(), IMAGE_FORMAT_DXT1, decoded.data(), IMAGE_FORMAT_RGBA8888, 4, 4));
	EXPECT_EQ(decoded[0], 248);  // the shift-only decoder's white
	EXPECT_EQ(decoded[4], 0);
}

TEST(DxtEncodeTest, AlphaBlocksPickTheirSetup)
{
	// Alpha 0 and 255 only: setup 0 is exact, written 255 then 0.
	Bytes image = Solid(4, 4, 10, 20, 30, 0);
	for (int i = 0; i < 16; i += 3)
		image[i * 4 + 3] = 255;
	Bytes blocks = Encode(image, 4, 4, IMAGE_FORMAT_DXT5);
	EXPECT_EQ(blocks[0], 255);
	EXPECT_EQ(blocks[1], 0);
	Bytes back = DecodeSurface(blocks, 4, 4, DXT_ENCODE_DXT5);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(back[i * 4 + 3], image[i * 4 + 3]) << i;

	// Constant alpha 200: end points 200 and 201, every index 0.
	blocks = Encode(Solid(4, 4, 10, 20, 30, 200), 4, 4, IMAGE_FORMAT_DXT5);
	EXPECT_EQ((Bytes(blocks.begin(), blocks.begin() + 8)), (Bytes{200, 201, 0, 0, 0, 0, 0, 0}));

	// A ramp keeps its alpha within a few steps.
	Bytes ramp = Solid(4, 4, 10, 20, 30, 0);
	for (int i = 0; i < 16; ++i)
		ramp[i * 4 + 3] = static_cast<uint8>(i * 17);
	back = DecodeSurface(Encode(ramp, 4, 4, IMAGE_FORMAT_DXT5), 4, 4, DXT_ENCODE_DXT5);
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(back[i * 4 + 3], i * 17, 10) << i;

	// DXT3: 4-bit alpha, rounded.
	blocks = Encode(ramp, 4, 4, IMAGE_FORMAT_DXT3);
	back = DecodeSurface(blocks, 4, 4, DXT_ENCODE_DXT3);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(back[i * 4 + 3], i * 17) << i;
}

TEST(DxtEncodeTest, PartialAndExcludedBlocks)
{
	// A 2 x 2 surface: one block; the 12 missing positions take index 3
	// (DXT1) and alpha index 0 (DXT5).
	Bytes image = Solid(2, 2, 0, 0, 0, 255);
	image[0] = 255;
	Bytes blocks = Encode(image, 2, 2, IMAGE_FORMAT_DXT1);
	ASSERT_EQ(blocks.size(), 8u);
	const uint32 bits = blocks[4] | (blocks[5] << 8) | (blocks[6] << 16) | (static_cast<uint32>(blocks[7]) << 24);
	for (int pos = 0; pos < 16; ++pos)
	{
		const bool missing = (pos & 3) >= 2 || pos >= 8;
		EXPECT_TRUE(!missing || ((bits >> (2 * pos)) & 3) == 3u) << pos;
	}
	EXPECT_EQ(DecodeSurface(blocks, 2, 2, DXT_ENCODE_DXT1), image);

	Bytes dxt5 = Encode(Solid(2, 2, 0, 0, 0, 100), 2, 2, IMAGE_FORMAT_DXT5);
	EXPECT_EQ((Bytes(dxt5.begin() + 2, dxt5.begin() + 8)), (Bytes{0, 0, 0, 0, 0, 0}));

	// Every pixel within the colour key: end points 0 and 1, every index 3.
	DxtSurfaceDesc in = {};
	Bytes pixels = Solid(4, 4, 1, 2, 3, 255);
	in.dwWidth = in.dwHeight = 4;
	in.lPitch = 16;
	in.lpSurface = pixels.data();
	in.ddckCKSrcBlt[0] = 0x000000;
	in.ddckCKSrcBlt[1] = 0x0F0F0F;
	in.ddpfPixelFormat.dwFlags = DXT_PF_RGB;
	in.ddpfPixelFormat.dwRGBBitCount = 32;
	in.ddpfPixelFormat.dwRBitMask = 0xFF;
	in.ddpfPixelFormat.dwGBitMask = 0xFF00;
	in.ddpfPixelFormat.dwBBitMask = 0xFF0000;
	DxtSurfaceDesc out = {};
	Bytes keyed(8);
	const float weights[3] = {0.3086f, 0.6094f, 0.082f};
	DxtEncodeSurface(in, nullptr, out, keyed.data(), DXT_ENCODE_DXT1 | DXT_ENCODE_TRANSPARENT_COLORKEY, weights);
	EXPECT_EQ(keyed, (Bytes{0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
	EXPECT_EQ(out.dwFlags, 0x1806u);
	EXPECT_EQ(out.ddpfPixelFormat.dwFourCC, 0x12345678u);
	EXPECT_EQ(out.ddpfPixelFormat.dwRGBBitCount, 0x01u);

	// Alpha reference: pixels whose alpha is not above it are transparent.
	DxtSetAlphaReference(128);
	Bytes half = Solid(4, 4, 200, 100, 50, 255);
	half[3] = 128;
	in.lpSurface = half.data();
	in.ddpfPixelFormat.dwFlags = DXT_PF_RGB | DXT_PF_ALPHAPIXELS;
	in.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
	DxtEncodeSurface(in, nullptr, out, keyed.data(), DXT_ENCODE_DXT1 | DXT_ENCODE_TRANSPARENT_ALPHA, weights);
	DxtSetAlphaReference(0);
	const Bytes back = DecodeSurface(keyed, 4, 4, DXT_ENCODE_DXT1);
	EXPECT_EQ(back[3], 0);
	EXPECT_EQ(back[7], 255);
}

// Mean absolute error per colour channel after a DXT1 round trip.
double RoundTripError(const Bytes &image, int size)
{
	const Bytes back = DecodeSurface(Encode(image, size, size, IMAGE_FORMAT_DXT1), size, size, DXT_ENCODE_DXT1);
	long long total = 0;
	for (size_t i = 0; i < image.size(); i += 4)
		for (int c = 0; c < 3; ++c)
			total += std::abs(back[i + c] - image[i + c]);
	return static_cast<double>(total) / (size * size * 3);
}

TEST(DxtEncodeTest, GradientsRoundTripClosely)
{
	// Colours on a line code almost exactly; a gradient in two directions
	// (off any line) within a few steps.
	Bytes line, plane;
	for (int y = 0; y < 16; ++y)
	{
		for (int x = 0; x < 16; ++x)
		{
			line.insert(line.end(), {static_cast<uint8>(x * 16), static_cast<uint8>(x * 12), static_cast<uint8>(x * 4), 255});
			plane.insert(plane.end(), {static_cast<uint8>(x * 16), static_cast<uint8>(y * 16),
				static_cast<uint8>(255 - x * 8), static_cast<uint8>(x * y)});
		}
	}
	EXPECT_LT(RoundTripError(line, 16), 2.0);
	EXPECT_LT(RoundTripError(plane, 16), 9.0);
	const Bytes &image = plane;

	Bytes rgb(16 * 16 * 3);
	ASSERT_TRUE(ConvertImageFormat(image.data(), IMAGE_FORMAT_RGBA8888, rgb.data(), IMAGE_FORMAT_RGB888, 16, 16));
	Bytes fromRgb(256);
	ASSERT_TRUE(ConvertImageFormat(rgb.data(), IMAGE_FORMAT_RGB888, fromRgb.data(), IMAGE_FORMAT_DXT5, 16, 16));
	const Bytes opaque = DecodeSurface(fromRgb, 16, 16, DXT_ENCODE_DXT5);
	EXPECT_EQ(opaque[3], 255);  // no alpha in the source: opaque

	Bytes bgra(image.size());
	ASSERT_TRUE(ConvertImageFormat(image.data(), IMAGE_FORMAT_RGBA8888, bgra.data(), IMAGE_FORMAT_BGRA8888, 16, 16));
	Bytes fromBgra(128);
	ASSERT_TRUE(ConvertImageFormat(bgra.data(), IMAGE_FORMAT_BGRA8888, fromBgra.data(), IMAGE_FORMAT_DXT1, 16, 16));
	EXPECT_EQ(fromBgra, Encode(image, 16, 16, IMAGE_FORMAT_DXT1));

	// Strides and other sources are refused.
	Bytes out(128);
	EXPECT_FALSE(ConvertImageFormat(image.data(), IMAGE_FORMAT_RGBA8888, out.data(), IMAGE_FORMAT_DXT1, 16, 16, 64, 0));
	EXPECT_FALSE(ConvertImageFormat(image.data(), IMAGE_FORMAT_ABGR8888, out.data(), IMAGE_FORMAT_DXT1, 16, 16));
	// The same DXT format copies.
	Bytes copy(128);
	const Bytes dxt = Encode(image, 16, 16, IMAGE_FORMAT_DXT1);
	ASSERT_TRUE(ConvertImageFormat(dxt.data(), IMAGE_FORMAT_DXT1, copy.data(), IMAGE_FORMAT_DXT1, 16, 16));
	EXPECT_EQ(copy, dxt);
}

TEST(DxtEncodeTest, SizesCountBlocks)
{
	DxtSurfaceDesc desc = {};
	desc.dwWidth = desc.dwHeight = 256;
	EXPECT_EQ(DxtEncodedSize(desc, DXT_ENCODE_DXT1), 32768);
	EXPECT_EQ(DxtEncodedSize(desc, DXT_ENCODE_DXT3), 65536);
	EXPECT_EQ(DxtEncodedSize(desc, DXT_ENCODE_DXT5), 65536);
	desc.dwWidth = 5;
	desc.dwHeight = 1;
	EXPECT_EQ(DxtEncodedSize(desc, DXT_ENCODE_DXT1), 16);
	EXPECT_EQ(DxtDecodedSize(desc), 20);
}
} // namespace

TEST(DxtEncodeTest, AVariedPictureEncodesToThePinnedBlocks)
{
	// Noise over smooth shapes and hard edges, with alpha: blocks of every
	// kind the colour and alpha coders meet, hashed; whole blocks and (at
	// 61 x 59) blocks cut by the edges.
	const auto picture = [](int width, int height) {
		Bytes pixels;
		uint32 seed = 99;
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				seed = seed * 1664525u + 1013904223u;
				const int noise = static_cast<int>(seed >> 27);
				const bool edge = ((x / 8) + (y / 8)) % 3 == 0;
				pixels.insert(pixels.end(), {static_cast<uint8>(edge ? 240 : x * 4 + noise),
					static_cast<uint8>((y * 4 + noise * 3) & 255), static_cast<uint8>(edge ? 16 : (x * y) & 255),
					static_cast<uint8>(y < 32 ? 255 : (x * 8 + noise) & 255)});
			}
		}
		return pixels;
	};
	struct Case
	{
		ImageFormat format;
		int width, height;
		const char *md5;
	};
	const Case cases[] = {{IMAGE_FORMAT_DXT1, 64, 64, "a837e1713a8479864fcac33c938a5806"},
		{IMAGE_FORMAT_DXT5, 64, 64, "d85b3281796998b48d6babca5bcccff3"},
		{IMAGE_FORMAT_DXT1, 61, 59, "1de582e0067a9d81827400afbe7ea331"},
		{IMAGE_FORMAT_DXT3, 61, 59, "a176e6883532dfb0a5ec4e287739838a"}};
	for (const Case &c : cases)
	{
		const Bytes blocks = Encode(picture(c.width, c.height), c.width, c.height, c.format);
		MD5Context_t context;
		MD5_Init(&context);
		MD5_Update(&context, blocks.data(), static_cast<int>(blocks.size()));
		uint8 digest[MD5_DIGEST_LENGTH];
		MD5_Final(digest, &context);
		EXPECT_STREQ(MD5_ToHexText(digest, MD5_DIGEST_LENGTH), c.md5) << c.format << " " << c.width;
	}
}

TEST(DxtEncodeTest, EveryProcessorFormCodesTheSameBlocks)
{
	// Blocks of noise, of a few colours (some a step apart), of gradients and
	// of noise in green alone (whose best splits may tie), with alpha of
	// every kind (0, 255 and between), whole and cut by the edges; coded by
	// the plain forms, by those for AVX2 and by those for AVX-512 (where the
	// processor has them) in every block format and transparency, with the
	// library's weights, with a weight of 0 and from a palette.
	const auto picture = [](int width, int height) {
		Bytes pixels(static_cast<size_t>(width) * height * 4);
		uint32 seed = 7;
		const auto next = [&seed] {
			seed = seed * 1103515245u + 12345u;
			return seed >> 8;
		};
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				uint8 *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
				const int kind = ((x / 4) + 3 * (y / 4)) % 4;
				const uint32 noise = next();
				const uint8 few = static_cast<uint8>((x * 7 + y * 3) % 3 * 40 + (noise & 1));
				p[0] = static_cast<uint8>(kind == 0 ? noise : kind == 1 ? few : kind == 2 ? x * 5 : 185);
				p[1] = static_cast<uint8>(kind == 0 ? noise >> 8 : kind == 1 ? few * 2 : kind == 2 ? y * 7 + x
																					   : 124 + (noise >> 12) % 7);
				p[2] = static_cast<uint8>(kind == 0 ? noise >> 16 : kind == 1 ? 255 - few : kind == 2 ? 200 - y : 154);
				p[3] = static_cast<uint8>(x % 5 == 0 ? 255 : y % 7 == 0 ? 0 : kind == 0 ? noise >> 4 : x * 9);
			}
		}
		return pixels;
	};
	struct Surface
	{
		int width, height;
		Bytes pixels;
	};
	// Blocks of green noise whose best splits tie (green 124 and a step
	// per digit, row by row), side by side.
	static const char *const kTies[] = {"2426535246406355", "5664036036560266", "5156103416645021",
		"5262332404656646", "6605663502362662"};
	Bytes ties;
	for (int row = 0; row < 4; ++row)
	{
		for (const char *block : kTies)
		{
			for (int col = 0; col < 4; ++col)
				ties.insert(ties.end(), {185, static_cast<uint8>(124 + block[row * 4 + col] - '0'), 154, 255});
		}
	}
	const Surface surfaces[] = {{64, 64, picture(64, 64)}, {37, 29, picture(37, 29)}, {20, 4, ties}};
	const uint32 types[] = {DXT_ENCODE_DXT1, DXT_ENCODE_DXT1 | DXT_ENCODE_TRANSPARENT_ALPHA,
		DXT_ENCODE_DXT1 | DXT_ENCODE_TRANSPARENT_COLORKEY, DXT_ENCODE_DXT3, DXT_ENCODE_DXT5};
	const float weightSets[2][3] = {{0.3086f, 0.6094f, 0.082f}, {0.5f, 0.0f, 0.5f}};
	// A palette of 64 entries from the picture's first pixels, and each
	// pixel's index.
	const Bytes &first = surfaces[0].pixels;
	const Bytes palette(first.begin(), first.begin() + 256 * 4);
	Bytes indices(64 * 64);
	for (size_t i = 0; i < indices.size(); ++i)
		indices[i] = static_cast<uint8>(first[i * 4] ^ first[i * 4 + 1]);
	DxtSetAlphaReference(100);
	for (const Surface &surface : surfaces)
	{
		for (int source = 0; source < 2; ++source)
		{
			const bool paletted = source == 1;
			if (paletted && surface.width != 64)
				continue;
			DxtSurfaceDesc in = {};
			in.dwWidth = static_cast<uint32>(surface.width);
			in.dwHeight = static_cast<uint32>(surface.height);
			in.lPitch = surface.width * (paletted ? 1 : 4);
			in.lpSurface = const_cast<uint8 *>(paletted ? indices.data() : surface.pixels.data());
			in.ddckCKSrcBlt[0] = 0x000000;
			in.ddckCKSrcBlt[1] = 0x404040;
			in.ddpfPixelFormat.dwFlags = DXT_PF_RGB | DXT_PF_ALPHAPIXELS;
			in.ddpfPixelFormat.dwRGBBitCount = paletted ? 8 : 32;
			in.ddpfPixelFormat.dwRBitMask = 0xFF;
			in.ddpfPixelFormat.dwGBitMask = 0xFF00;
			in.ddpfPixelFormat.dwBBitMask = 0xFF0000;
			in.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
			for (uint32 type : types)
			{
				for (const float *weights : weightSets)
				{
					Bytes blocks[3];
					for (int forms = 0; forms < 3; ++forms)
					{
						DxtSetProcessorForms(forms);
						DxtSurfaceDesc out = {};
						blocks[forms].assign(static_cast<size_t>(DxtEncodedSize(in, type)), 0);
						DxtEncodeSurface(in, paletted ? palette.data() : nullptr, out, blocks[forms].data(), type,
							weights);
					}
					for (int forms = 1; forms < 3; ++forms)
					{
						EXPECT_EQ(blocks[forms], blocks[0]) << surface.width << " wide, " << (paletted ? "palette, " : "")
															<< "type " << type << ", weight " << weights[1]
															<< ", forms " << forms;
					}
				}
			}
		}
	}
	DxtSetProcessorForms(2);
	DxtSetAlphaReference(0);
}
