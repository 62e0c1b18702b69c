#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tgatest.h"
#include "tier1/tgareader.h"
#include "tier1/utlbytebuffer.h"

namespace
{
struct Decoded
{
	bool ok = false;
	int width = 0, height = 0;
	std::vector<uint8> rgba;
};

Decoded LoadRaw(const TgaBytes &file)
{
	Decoded d;
	CUtlByteBuffer buffer(file.data(), static_cast<int>(file.size()), CUtlByteBuffer::READ_ONLY);
	CUtlMemory<uint8> out;
	d.ok = TgaReader_LoadRaw(buffer, out, &d.width, &d.height);
	if (d.ok)
		d.rgba.assign(out.Base(), out.Base() + d.width * d.height * 4);
	return d;
}

TEST(TgaReaderTest, HeaderNamesTheFormatAndGamma)
{
	struct Case
	{
		uint8 type, bits;
		bool ok;
		ImageFormat format;
	};
	const Case cases[] = {
		{2, 24, true, IMAGE_FORMAT_BGR888},
		{2, 32, true, IMAGE_FORMAT_ABGR8888},
		{10, 24, true, IMAGE_FORMAT_BGR888},
		{2, 16, false, IMAGE_FORMAT_RGBA8888},
		{1, 8, true, IMAGE_FORMAT_I8},
		{3, 16, true, IMAGE_FORMAT_I8},  // grey types name I8 whatever the depth
		{9, 8, true, IMAGE_FORMAT_I8},
		{4, 8, false, IMAGE_FORMAT_RGBA8888},
	};
	for (const Case &c : cases)
	{
		const TgaBytes file = TgaFile(c.type, c.bits, 300, 2, 0);
		CUtlByteBuffer buffer(file.data(), static_cast<int>(file.size()), CUtlByteBuffer::READ_ONLY);
		int width = -1, height = -1;
		ImageFormat format = IMAGE_FORMAT_P8;
		float gamma = 0.0f;
		EXPECT_EQ(TgaReader_GetInfo(buffer, &width, &height, &format, &gamma), c.ok) << int(c.type) << "/" << int(c.bits);
		if (!c.ok)
		{
			EXPECT_EQ(width, -1);
			continue;
		}
		EXPECT_EQ(width, 300);
		EXPECT_EQ(height, 2);
		EXPECT_EQ(format, c.format);
		EXPECT_EQ(gamma, 2.2f);
		EXPECT_EQ(buffer.TellGet(), 0);
	}
	const TgaBytes shortHeader(17, 0);
	CUtlByteBuffer buffer(shortHeader.data(), 17, CUtlByteBuffer::READ_ONLY);
	int w, h;
	ImageFormat f;
	float g;
	EXPECT_FALSE(TgaReader_GetInfo(buffer, &w, &h, &f, &g));
}

TEST(TgaReaderTest, BottomUpAndTopDownFilesLoadAlike)
{
	// 1 x 2: top pixel red, bottom pixel blue, 32 bits (B, G, R, A).
	TgaBytes topDown = TgaFile(2, 32, 1, 2, 0x20);
	topDown.insert(topDown.end(), {0, 0, 255, 10, 255, 0, 0, 20});
	TgaBytes bottomUp = TgaFile(2, 32, 1, 2, 0x00);
	bottomUp.insert(bottomUp.end(), {255, 0, 0, 20, 0, 0, 255, 10});
	const Decoded a = LoadRaw(topDown), b = LoadRaw(bottomUp);
	ASSERT_TRUE(a.ok);
	ASSERT_TRUE(b.ok);
	EXPECT_EQ(a.rgba, (std::vector<uint8>{255, 0, 0, 10, 0, 0, 255, 20}));
	EXPECT_EQ(b.rgba, a.rgba);
}

TEST(TgaReaderTest, RunLengthPacketsCarryAcrossRows)
{
	// 4 x 2 grey: a raw packet of 2, then a run of 5 (2 at the end of row 0,
	// 3 at the start of row 1), then a raw packet of 1.
	TgaBytes file = TgaFile(9, 8, 4, 2, 0x20);
	file.insert(file.end(), {0x01, 10, 20, 0x84, 99, 0x00, 42});
	const Decoded d = LoadRaw(file);
	ASSERT_TRUE(d.ok);
	const uint8 expected[8] = {10, 20, 99, 99, 99, 99, 99, 42};
	for (int i = 0; i < 8; ++i)
	{
		EXPECT_EQ(d.rgba[i * 4], expected[i]) << i;
		EXPECT_EQ(d.rgba[i * 4 + 3], 255);
	}

	// 24-bit runs: one run of 4 pixels.
	TgaBytes color = TgaFile(10, 24, 2, 2, 0x20);
	color.insert(color.end(), {0x83, 1, 2, 3});
	const Decoded c = LoadRaw(color);
	ASSERT_TRUE(c.ok);
	EXPECT_EQ(std::vector<uint8>(c.rgba.begin(), c.rgba.begin() + 4), (std::vector<uint8>{3, 2, 1, 255}));
	EXPECT_EQ(std::vector<uint8>(c.rgba.end() - 4, c.rgba.end()), (std::vector<uint8>{3, 2, 1, 255}));
}

TEST(TgaReaderTest, EveryLayoutDecodesEveryPixel)
{
	// 37 x 3 pixels (rows not a multiple of four pixels), stored raw and as
	// run-length packets (runs of 3 and raw packets of 5, across rows), in
	// each layout; every pixel is checked against its stored bytes.
	constexpr int kW = 37, kH = 3, kPixels = kW * kH;
	struct Case
	{
		uint8 type, bits;
		int mapEntries;
	};
	const Case cases[] = {{2, 32, 0}, {2, 24, 0}, {3, 8, 0}, {1, 8, 200}, {10, 32, 0}, {10, 24, 0}, {9, 8, 0},
		{9, 8, 256}};
	for (const Case &c : cases)
	{
		const bool rle = c.type >= 9;
		const int bytes = c.bits / 8;
		TgaBytes file = TgaFile(c.type, c.bits, kW, kH, 0x20, c.mapEntries, c.mapEntries ? 32 : 0);
		TgaBytes map;
		for (int i = 0; i < c.mapEntries * 4; ++i)
			map.push_back(static_cast<uint8>(i * 7 + 3));
		file.insert(file.end(), map.begin(), map.end());
		// Stored pixel i: a run's pixels repeat the run's first.
		std::vector<uint8> stored(static_cast<size_t>(kPixels) * bytes);
		for (int i = 0; i < kPixels; ++i)
		{
			const int source = rle && (i % 8) < 3 ? i - i % 8 : i;
			for (int b = 0; b < bytes; ++b)
				stored[static_cast<size_t>(i) * bytes + b] = static_cast<uint8>(source * 31 + b * 85 + 1);
		}
		for (int i = 0; i < kPixels;)
		{
			const uint8 *first = &stored[static_cast<size_t>(i) * bytes];
			if (!rle)
			{
				file.insert(file.end(), stored.begin(), stored.end());
				break;
			}
			const bool run = i % 8 == 0;
			const int count = std::min(run ? 3 : 5, kPixels - i);
			file.push_back(static_cast<uint8>((run ? 0x80 : 0) | (count - 1)));
			file.insert(file.end(), first, first + (run ? 1 : count) * bytes);
			i += count;
		}
		const Decoded d = LoadRaw(file);
		ASSERT_TRUE(d.ok) << int(c.type) << "/" << int(c.bits);
		for (int i = 0; i < kPixels; ++i)
		{
			const uint8 *in = &stored[static_cast<size_t>(i) * bytes];
			uint8 expected[4];
			if (c.mapEntries)
			{
				if (in[0] < c.mapEntries)
				{
					const uint8 *entry = &map[static_cast<size_t>(in[0]) * 4];
					expected[0] = entry[2];
					expected[1] = entry[1];
					expected[2] = entry[0];
					expected[3] = entry[3];
				}
				else
				{
					expected[0] = expected[1] = expected[2] = 0;
					expected[3] = 255;
				}
			}
			else if (bytes == 1)
			{
				expected[0] = expected[1] = expected[2] = in[0];
				expected[3] = 255;
			}
			else
			{
				expected[0] = in[2];
				expected[1] = in[1];
				expected[2] = in[0];
				expected[3] = bytes == 4 ? in[3] : 255;
			}
			EXPECT_EQ(std::vector<uint8>(d.rgba.begin() + i * 4, d.rgba.begin() + i * 4 + 4),
				std::vector<uint8>(expected, expected + 4))
				<< int(c.type) << "/" << int(c.bits) << " pixel " << i;
		}
	}
}

TEST(TgaReaderTest, ColourMapsAreBoundedAndClearedPerLoad)
{
	// 256 entries of 32 bits (1024 bytes) load; entry 255 is B 1, G 2, R 3, A 4.
	TgaBytes full = TgaFile(1, 8, 1, 1, 0x20, 256, 32);
	for (int i = 0; i < 256; ++i)
		full.insert(full.end(), {static_cast<uint8>(i == 255 ? 1 : 9), 2, 3, 4});
	full.push_back(255);
	Decoded d = LoadRaw(full);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(d.rgba, (std::vector<uint8>{3, 2, 1, 4}));

	// 257 such entries are too many.
	TgaBytes tooMany = TgaFile(1, 8, 1, 1, 0x20, 257, 32);
	tooMany.resize(tooMany.size() + 257 * 4 + 1, 0);
	EXPECT_FALSE(LoadRaw(tooMany).ok);

	// Entries of 16 bits are refused.
	TgaBytes sixteen = TgaFile(1, 8, 1, 1, 0x20, 2, 16);
	sixteen.resize(sixteen.size() + 4 + 1, 0);
	EXPECT_FALSE(LoadRaw(sixteen).ok);

	// A 2-entry 24-bit map: index 1 reads it, index 200 reads black and not
	// the previous file's entry 200.
	TgaBytes small = TgaFile(1, 8, 2, 1, 0x20, 2, 24);
	small.insert(small.end(), {0, 0, 0, 30, 20, 10, 1, 200});
	d = LoadRaw(small);
	ASSERT_TRUE(d.ok);
	EXPECT_EQ(d.rgba, (std::vector<uint8>{10, 20, 30, 255, 0, 0, 0, 255}));

	// Type 10 with a colour map is not a reader format.
	TgaBytes mapped10 = TgaFile(10, 24, 1, 1, 0x20, 1, 24);
	mapped10.resize(mapped10.size() + 3 + 4, 0);
	EXPECT_FALSE(LoadRaw(mapped10).ok);
}

TEST(TgaReaderTest, BadFilesAreRefusedWithoutOverrun)
{
	struct Case
	{
		const char *what;
		TgaBytes file;
	};
	TgaBytes shortPixels = TgaFile(2, 24, 2, 2, 0);
	shortPixels.resize(shortPixels.size() + 11, 0);  // one byte short
	TgaBytes wideRle = TgaFile(9, 8, 2049, 1, 0);
	for (int i = 0; i < 17; ++i)
		wideRle.insert(wideRle.end(), {0xFF, 7});
	TgaBytes shortRle = TgaFile(9, 8, 4, 1, 0);
	shortRle.insert(shortRle.end(), {0x03, 1, 2, 3});  // raw packet of 4 with 3 pixels
	TgaBytes huge = TgaFile(2, 32, 65535, 65535, 0);
	huge.resize(huge.size() + 64, 0);
	TgaBytes idTooLong = TgaFile(2, 24, 1, 1, 0);
	idTooLong[0] = 200;
	idTooLong.insert(idTooLong.end(), {1, 2, 3});
	const Case cases[] = {
		{"pixels one byte short", shortPixels},
		{"run-length row wider than 2048", wideRle},
		{"run-length data ends inside a packet", shortRle},
		{"image above 2^31 bytes", huge},
		{"identification field past the end", idTooLong},
		{"16-bit grey", TgaFile(3, 16, 1, 1, 0)},
		{"zero width", TgaFile(2, 24, 0, 4, 0)},
	};
	for (const Case &c : cases)
		EXPECT_FALSE(LoadRaw(c.file).ok) << c.what;
}

class TgaReaderFileTest : public TgaFileTest
{
};

TEST_F(TgaReaderFileTest, LoadsIntoDestinationsLargeEnoughForFormatAndMips)
{
	// 256 x 256 grey file.
	TgaBytes big = TgaFile(3, 8, 256, 256, 0x20);
	big.resize(big.size() + 256 * 256, 77);
	AddFile("materials/big.tga", big);
	std::vector<uint8> dst(static_cast<size_t>(ImageMemoryRequired(256, 256, 1, IMAGE_FORMAT_RGB888, true)), 0);
	EXPECT_FALSE(TgaReader_LoadFile(dst.data(), "materials/big.tga", 128, 128, IMAGE_FORMAT_RGB888, 2.2f, false));
	ASSERT_TRUE(TgaReader_LoadFile(dst.data(), "materials/big.tga", 256, 256, IMAGE_FORMAT_RGB888, 2.2f, true));
	EXPECT_EQ(dst[0], 77);
	EXPECT_EQ(dst.back(), 77);  // the 1 x 1 level

	// A 1 x 16 file with mips needs 31 pixels: a 4 x 4 destination holds 16
	// pixels at its first level, but only 21 over its chain.
	TgaBytes tall = TgaFile(3, 8, 1, 16, 0x20);
	tall.resize(tall.size() + 16, 5);
	AddFile("tall.tga", tall);
	std::vector<uint8> small(21 * 4);
	EXPECT_FALSE(TgaReader_LoadFile(small.data(), "tall.tga", 4, 4, IMAGE_FORMAT_RGBA8888, 2.2f, true));
	EXPECT_TRUE(TgaReader_LoadFile(small.data(), "tall.tga", 4, 4, IMAGE_FORMAT_RGBA8888, 2.2f, false));

	// A destination format without a converter, and mips of a size that is
	// not a power of two, cannot be built: the load says so.
	EXPECT_FALSE(TgaReader_LoadFile(small.data(), "tall.tga", 4, 4, IMAGE_FORMAT_RGB565, 2.2f, false));
	TgaBytes odd = TgaFile(3, 8, 3, 1, 0x20);
	odd.insert(odd.end(), {1, 2, 3});
	AddFile("odd.tga", odd);
	EXPECT_TRUE(TgaReader_LoadFile(small.data(), "odd.tga", 3, 1, IMAGE_FORMAT_RGBA8888, 2.2f, false));
	EXPECT_FALSE(TgaReader_LoadFile(small.data(), "odd.tga", 3, 1, IMAGE_FORMAT_RGBA8888, 2.2f, true));

	int width, height;
	ImageFormat format;
	float gamma;
	ASSERT_TRUE(TgaReader_GetFileInfo("materials/big.tga", &width, &height, &format, &gamma));
	EXPECT_EQ(format, IMAGE_FORMAT_I8);
	EXPECT_FALSE(TgaReader_GetFileInfo("missing.tga", &width, &height, &format, &gamma));
	CUtlMemory<uint8> raw;
	ASSERT_TRUE(TgaReader_LoadRawFile("tall.tga", raw, &width, &height));
	EXPECT_EQ(height, 16);
}

TEST(TgaReaderTest, FileOperationsFailWithoutAFileSystem)
{
	int width, height;
	ImageFormat format;
	float gamma;
	uint8 dst[4];
	CUtlMemory<uint8> raw;
	EXPECT_FALSE(TgaReader_GetFileInfo("x.tga", &width, &height, &format, &gamma));
	EXPECT_FALSE(TgaReader_LoadFile(dst, "x.tga", 1, 1, IMAGE_FORMAT_RGBA8888, 2.2f, false));
	EXPECT_FALSE(TgaReader_LoadRawFile("x.tga", raw, &width, &height));
}
} // namespace
