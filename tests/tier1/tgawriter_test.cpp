/*
 * Checks the TGA writer by comparing exact file bytes and by decoding its output with the TGA
 * reader. The buffer test sends small pixel arrays through TgaWriter_WriteToBuffer and takes the
 * bytes out with Written. The file tests use the fixture's in-memory file system: they create or
 * add a file, overwrite a rectangle in it and compare the contents before and after. Refused calls
 * must leave the buffer or file as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "spewcapture.h"
#include "tgatest.h"
#include "tier1/tgareader.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Copies up to the write position, so the result is the whole output only while that position
// stands at the end.
TgaBytes Written(const CUtlByteBuffer &buffer)
{
	const uint8 *base = static_cast<const uint8 *>(buffer.Base());
	return TgaBytes(base, base + buffer.TellPut());
}

TEST(TgaWriterTest, BuffersGetHeaderAndConvertedPixels)
{
	const uint8 rgb[6] = {1, 2, 3, 4, 5, 6};
	CUtlByteBuffer buffer;
	ASSERT_TRUE(TgaWriter_WriteToBuffer(rgb, buffer, 2, 1, IMAGE_FORMAT_RGB888, IMAGE_FORMAT_RGB888));
	// An 18-byte header comes first: type 2, width 2 and height 1 as little-endian pairs, 24 bits,
	// descriptor 32 for top-down rows. Pixels are stored blue first, so 1, 2, 3 becomes 3, 2, 1.
	EXPECT_EQ(Written(buffer),
		(TgaBytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 32, 3, 2, 1, 6, 5, 4}));

	// I8: image type 1 without a colour map, read back through the grey decoder.
	const uint8 grey[2] = {40, 200};
	CUtlByteBuffer greyBuffer;
	ASSERT_TRUE(TgaWriter_WriteToBuffer(grey, greyBuffer, 2, 1, IMAGE_FORMAT_I8, IMAGE_FORMAT_I8));
	const TgaBytes file = Written(greyBuffer);
	EXPECT_EQ(file[1], 0);
	EXPECT_EQ(file[2], 1);
	EXPECT_EQ(file[5] | file[6], 0);
	CUtlByteBuffer in(file.data(), static_cast<int>(file.size()), CUtlByteBuffer::READ_ONLY);
	CUtlMemory<uint8> rgba;
	int w, h;
	ASSERT_TRUE(TgaReader_LoadRaw(in, rgba, &w, &h));
	// Index 4 is the red of the second pixel and index 7 its alpha, which the reader fills with
	// 255.
	EXPECT_EQ(rgba[4], 200);
	EXPECT_EQ(rgba[7], 255);

	// RGBA8888 is written as BGRA8888 and reads back unchanged.
	const uint8 rgba8[8] = {9, 8, 7, 6, 5, 4, 3, 2};
	CUtlByteBuffer bgra;
	ASSERT_TRUE(TgaWriter_WriteToBuffer(rgba8, bgra, 1, 2, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_RGBA8888));
	const TgaBytes bgraFile = Written(bgra);
	CUtlByteBuffer back(bgraFile.data(), static_cast<int>(bgraFile.size()), CUtlByteBuffer::READ_ONLY);
	ASSERT_TRUE(TgaReader_LoadRaw(back, rgba, &w, &h));
	EXPECT_EQ(0, memcmp(rgba.Base(), rgba8, 8));

	CUtlByteBuffer refused;
	EXPECT_FALSE(TgaWriter_WriteToBuffer(rgb, refused, 2, 1, IMAGE_FORMAT_RGB888, IMAGE_FORMAT_BGR565));
	EXPECT_EQ(refused.TellPut(), 0);
	// The header's size fields are 16 bits wide, so 70000 cannot be stored. The source holds just
	// two pixels, so the refusal has to come before pixels are read.
	EXPECT_FALSE(TgaWriter_WriteToBuffer(rgb, refused, 70000, 1, IMAGE_FORMAT_RGB888, IMAGE_FORMAT_BGR888));
}

class TgaWriterFileTest : public TgaFileTest
{
};

TEST_F(TgaWriterFileTest, BlankFilesTakeRectanglesInPlace)
{
	ASSERT_TRUE(TgaWriter_CreateBlankFile("shot.tga", 3, 2, IMAGE_FORMAT_BGR888));
	TgaBytes file = FileBytes("shot.tga");
	ASSERT_EQ(file.size(), 18u + 18u);
	EXPECT_EQ(file[17], 0x20);
	EXPECT_EQ((TgaBytes(file.begin() + 18, file.begin() + 21)), (TgaBytes{30, 154, 255}));

	// A 2 x 1 rectangle at (1, 1), from a source row of 3 pixels.
	const uint8 src[9] = {1, 1, 1, 2, 2, 2, 9, 9, 9};
	// The third source pixel, 9, 9, 9, lies outside the rectangle and is there only to show that
	// the stride of 3 is not taken for the width.
	ASSERT_TRUE(TgaWriter_WriteRectToFile(src, "shot.tga", 1, 1, 2, 1, 3, IMAGE_FORMAT_BGR888));
	file = FileBytes("shot.tga");
	ASSERT_EQ(file.size(), 36u);
	// Skipping 9 bytes passes row 0. In row 1 the pixel at x = 0 keeps the fill colour.
	EXPECT_EQ((TgaBytes(file.begin() + 18 + 9, file.end())), (TgaBytes{30, 154, 255, 1, 1, 1, 2, 2, 2}));

	// A rectangle reaching past the image is refused and changes nothing.
	EXPECT_FALSE(TgaWriter_WriteRectToFile(src, "shot.tga", 2, 1, 2, 1, 3, IMAGE_FORMAT_BGR888));
	EXPECT_EQ(FileBytes("shot.tga"), file);

	ASSERT_TRUE(TgaWriter_CreateBlankFile("grey.tga", 2, 1, IMAGE_FORMAT_I8));
	EXPECT_EQ(FileBytes("grey.tga").size(), 20u);
	EXPECT_EQ(FileBytes("grey.tga")[19], 30);
	EXPECT_FALSE(TgaWriter_CreateBlankFile("bad.tga", 2, 1, IMAGE_FORMAT_RGBA8888));
}

TEST_F(TgaWriterFileTest, UpdatesOfAnotherDepthWarnAndChangeNothing)
{
	ASSERT_TRUE(TgaWriter_CreateBlankFile("shot.tga", 1, 1, IMAGE_FORMAT_BGR888));
	const TgaBytes before = FileBytes("shot.tga");
	const uint8 src[4] = {1, 2, 3, 4};
	CSpewCapture spew;
	EXPECT_FALSE(TgaWriter_WriteRectToFile(src, "shot.tga", 0, 0, 1, 1, 1, IMAGE_FORMAT_BGRA8888));
	EXPECT_EQ(spew.Text(), "TGA doesn't match source data.\n");
	EXPECT_EQ(FileBytes("shot.tga"), before);
	EXPECT_FALSE(TgaWriter_WriteRectToFile(src, "missing.tga", 0, 0, 1, 1, 1, IMAGE_FORMAT_BGR888));
}

TEST_F(TgaWriterFileTest, BottomUpFilesTakeRowsFromTheBottom)
{
	// A 1 x 2 bottom-up file with an identification field of 2 bytes.
	TgaBytes file = TgaFile(2, 24, 1, 2, 0);
	// Byte 0 of the header is the length of the identification field, so the pixels start at 18 +
	// 2 = 20.
	file[0] = 2;
	file.insert(file.end(), {'i', 'd', 0, 0, 0, 0, 0, 0});
	AddFile("old.tga", file);
	const uint8 top[3] = {7, 8, 9};
	ASSERT_TRUE(TgaWriter_WriteRectToFile(top, "old.tga", 0, 0, 1, 1, 1, IMAGE_FORMAT_BGR888));
	const TgaBytes after = FileBytes("old.tga");
	// Row 0 of the caller is the top of the image, which a bottom-up file stores last, at 20 + 3 =
	// 23.
	EXPECT_EQ((TgaBytes(after.begin() + 20, after.end())), (TgaBytes{0, 0, 0, 7, 8, 9}));
	CUtlMemory<uint8> rgba;
	int w, h;
	ASSERT_TRUE(TgaReader_LoadRawFile("old.tga", rgba, &w, &h));
	EXPECT_EQ(rgba[0], 9);  // top row, red from the file's third byte
}
} // namespace
