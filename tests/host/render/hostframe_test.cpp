// The host's frame: the test card, PNG encoding and the screenshot commands.
#include "host/render/hostframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/hostfilesystem.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"

namespace
{
// Rows are packed without padding at four bytes a pixel, so this suits 4-byte formats and the
// caller keeps x and y inside the texture. In a card 320 wide, (16, 180) starts at byte (180 x 320
// + 16) x 4 = 230464.
const uint8 *PixelAt(const CHostTexture &texture, int x, int y)
{
	return texture.Pixels().data() + (static_cast<size_t>(y) * texture.Width() + x) * 4;
}

// PNG stores its integers with the highest byte first. Each byte is widened before its shift; the
// bytes 0, 0, 0, 33 give 33.
uint32 BigEndian32(const uint8 *bytes)
{
	return (uint32(bytes[0]) << 24) | (uint32(bytes[1]) << 16) | (uint32(bytes[2]) << 8) | bytes[3];
}

// Joins a file system, a material system and a frame over a new temporary folder for each test.
// The 64 x 32 back buffer and the map name "test_room" reappear in the messages the tests expect.
// Members are destroyed in reverse order, so the frame goes before the two objects it was handed
// pointers to.
class HostFrameTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// mkdtemp writes the folder's real name over the six X's, so this has to be a writable
		// array and not a pointer to a literal.
		char pattern[] = "/tmp/zyr_hostframe_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_Dir = pattern;
		ASSERT_TRUE(m_Files.SetWriteDirectory(m_Dir.c_str()));
		ASSERT_TRUE(m_Materials.SetBackBufferSize(64, 32));
		m_Frame.SetMaterialSystem(&m_Materials);
		m_Frame.SetFileSystem(&m_Files);
		m_Frame.SetMapName([] { return std::string("test_room"); });
	}
	void TearDown() override { std::filesystem::remove_all(m_Dir); }
	// A file that cannot be opened reads as an empty string, so a comparison with the expected
	// bytes fails instead of throwing.
	std::string Read(const std::string &name)
	{
		std::ifstream in(m_Dir / name, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	std::filesystem::path m_Dir;
	CHostFileSystem m_Files;
	CHostMaterialSystem m_Materials;
	CHostFrame m_Frame;
};
} // namespace

TEST(HostFrameTestCard, HasBarsARampADiscAndAChecker)
{
	CHostTexture card("card", 320, 240, IMAGE_FORMAT_RGBA8888, true, true);
	CHostFrame::DrawTestCard(card);
	struct Case
	{
		int x, y;
		uint8 r, g, b;
	};
	// The points sit on edges: the disc's centre is (160, 120) with radius 60, so row 59 still
	// shows the bar. In the checker 16 pixels across flip the colour, and 16 down flip it back.
	const Case cases[] = {
		{0, 0, 255, 255, 255},     // first bar: white
		{40, 0, 255, 255, 0},      // yellow
		{319, 0, 0, 0, 0},         // last bar: black
		{250, 100, 0, 0, 255},     // blue, beside the disc
		{160, 120, 128, 128, 128}, // the disc's middle
		{160, 59, 255, 0, 255},    // just above the disc (radius 60): magenta
		{0, 150, 0, 0, 0},         // the ramp's ends
		{319, 150, 255, 255, 255},
		{0, 180, 0, 0, 0},         // the checker's first squares
		{16, 180, 255, 255, 255},
		{16, 196, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		const uint8 *pixel = PixelAt(card, c.x, c.y);
		EXPECT_EQ(pixel[0], c.r) << c.x << "," << c.y;
		EXPECT_EQ(pixel[1], c.g) << c.x << "," << c.y;
		EXPECT_EQ(pixel[2], c.b) << c.x << "," << c.y;
		EXPECT_EQ(pixel[3], 255);
	}
}

TEST(HostFramePng, IsAnRgbPngOfTheSizeAndTheSameBytesEachTime)
{
	CHostTexture card("card", 33, 17, IMAGE_FORMAT_RGBA8888, true, false);
	CHostFrame::DrawTestCard(card);
	std::vector<uint8> first, second;
	ASSERT_TRUE(CHostFrame::EncodePng(card.Pixels().data(), 33, 17, first));
	ASSERT_TRUE(CHostFrame::EncodePng(card.Pixels().data(), 33, 17, second));
	EXPECT_EQ(first, second);
	// The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so passing this check keeps
	// the fixed offsets read below inside the data.
	ASSERT_GT(first.size(), 33u);
	EXPECT_EQ(memcmp(first.data(), "\x89PNG\r\n\x1a\n", 8), 0);
	EXPECT_EQ(memcmp(first.data() + 12, "IHDR", 4), 0);
	EXPECT_EQ(BigEndian32(first.data() + 16), 33u);
	EXPECT_EQ(BigEndian32(first.data() + 20), 17u);
	EXPECT_EQ(first[24], 8); // bits per channel
	EXPECT_EQ(first[25], 2); // RGB
	// No time chunk.
	const std::string bytes(first.begin(), first.end());
	EXPECT_EQ(bytes.find("tIME"), std::string::npos);
	// The output still holds the earlier picture here; a refused size has to empty it rather than
	// leave the old bytes behind.
	EXPECT_FALSE(CHostFrame::EncodePng(card.Pixels().data(), 0, 17, first));
	EXPECT_TRUE(first.empty());
}

TEST_F(HostFrameTest, AScreenshotIsWrittenAfterTheNextFrame)
{
	// A request is just queued: the file appears at EndFrame, and until then the waiting shot
	// alone makes RendersPixels true.
	ASSERT_TRUE(m_Frame.RequestScreenshot("card", false));
	EXPECT_TRUE(m_Frame.RendersPixels());
	EXPECT_FALSE(std::filesystem::exists(m_Dir / "screenshots/card.png"));
	m_Frame.BeginFrame();
	// The viewport covers pixels 0 to 7 each way, so (7, 7) takes the clear colour and (8, 8)
	// keeps what BeginFrame left there.
	m_Materials.PushRenderTargetAndViewport(nullptr, 0, 0, 8, 8);
	m_Materials.ClearColor3ub(10, 20, 30);
	m_Materials.ClearBuffers(true, false);
	m_Materials.PopRenderTargetAndViewport();
	CSpewCapture spew;
	m_Frame.EndFrame();
	EXPECT_EQ(spew.Text(), "Wrote screenshots/card.png (64x32)\n");
	EXPECT_FALSE(m_Frame.RendersPixels());
	std::vector<uint8> expected;
	ASSERT_TRUE(CHostFrame::EncodePng(m_Materials.BackBuffer().Pixels().data(), 64, 32, expected));
	EXPECT_EQ(Read("screenshots/card.png"), std::string(expected.begin(), expected.end()));
	EXPECT_EQ(PixelAt(m_Materials.BackBuffer(), 7, 7)[2], 30);
	EXPECT_EQ(PixelAt(m_Materials.BackBuffer(), 8, 8)[3], 255); // the frame started from opaque black
}

TEST_F(HostFrameTest, UnnamedScreenshotsTakeTheMapAndTheNextFreeCount)
{
	std::filesystem::create_directories(m_Dir / "screenshots");
	std::ofstream(m_Dir / "screenshots/test_room0000.png") << "taken";
	ASSERT_TRUE(m_Files.AddSearchPath(m_Dir.c_str(), "MOD"));
	// Both unnamed shots are queued before either file is written, yet they must end up with
	// different counts, 0001 and 0002; looking at the disk when asked would give them the same
	// one.
	ASSERT_TRUE(m_Frame.RequestScreenshot("", false));
	ASSERT_TRUE(m_Frame.RequestScreenshot("", false));
	ASSERT_TRUE(m_Frame.RequestScreenshot("shot", true));
	CSpewCapture spew;
	m_Frame.BeginFrame();
	m_Frame.EndFrame();
	EXPECT_EQ(spew.Text(), "Wrote screenshots/test_room0001.png (64x32)\n"
						   "Wrote screenshots/test_room0002.png (64x32)\n"
						   "Wrote screenshots/test_room_shot.png (64x32)\n");
}

TEST_F(HostFrameTest, RefusesNamesThatLeaveTheFolderOrAreTooLong)
{
	const std::string longest(64, 'a');
	struct Case
	{
		std::string name;
		bool accepted;
	};
	// Two dots in a row are refused even without a separator, as in "x..y". The length limit is
	// 64: 64 letters pass and 65 do not.
	const Case cases[] = {
		{"../x", false},
		{"a/b", false},
		{"a\\b", false},
		{"x..y", false},
		{longest, true},
		{longest + "a", false},
	};
	for (const Case &c : cases)
	{
		CSpewCapture spew;
		EXPECT_EQ(m_Frame.RequestScreenshot(c.name.c_str(), false), c.accepted) << c.name;
		EXPECT_EQ(spew.Text(), c.accepted ? "" : "Screenshot name refused: " + c.name + "\n");
	}
	CSpewCapture spew;
	// WriteScreenshotFile takes a whole file name with its .png ending and writes at once,
	// straight into the write directory, with no frame begun or ended.
	EXPECT_FALSE(m_Frame.WriteScreenshotFile("shot.tga"));
	EXPECT_FALSE(m_Frame.WriteScreenshotFile("../shot.png"));
	EXPECT_TRUE(m_Frame.WriteScreenshotFile("shot.png"));
	EXPECT_EQ(spew.Text(), "Screenshot name refused: shot.tga\n"
						   "Screenshot name refused: ../shot.png\n"
						   "Wrote shot.png (64x32)\n");
}

TEST_F(HostFrameTest, AFailedWriteIsReported)
{
	// A plain file where the folder must go.
	std::ofstream(m_Dir / "screenshots") << "in the way";
	ASSERT_TRUE(m_Frame.RequestScreenshot("card", false));
	CSpewCapture spew;
	// No frame was begun, yet EndFrame still tries the waiting shot. That differs from a frame
	// begun without pixels, which leaves the shot waiting.
	m_Frame.EndFrame();
	EXPECT_EQ(spew.Text(), "Couldn't write screenshots/card.png\n");
}

TEST_F(HostFrameTest, AScreenshotAskedForDuringAFrameIsTheNextFramesPicture)
{
	// A frame drawn without pixels: the shot asked for during it (as a
	// command the server sends the local client is run) waits for the next
	// frame, which is drawn with pixels.
	m_Frame.BeginFrame();
	EXPECT_FALSE(m_Materials.DrawsPixels());
	// BeginFrame has already decided that this frame makes no pixels, so the request can take
	// effect at the next BeginFrame at the earliest.
	ASSERT_TRUE(m_Frame.RequestScreenshot("cam", true));
	EXPECT_EQ(m_Frame.PendingScreenshots(), 1);
	{
		CSpewCapture spew;
		m_Frame.EndFrame();
		EXPECT_EQ(spew.Text(), "");
	}
	EXPECT_FALSE(std::filesystem::exists(m_Dir / "screenshots/test_room_cam.png"));
	EXPECT_TRUE(m_Frame.RendersPixels());
	m_Frame.BeginFrame();
	EXPECT_TRUE(m_Materials.DrawsPixels());
	CSpewCapture spew;
	m_Frame.EndFrame();
	EXPECT_EQ(spew.Text(), "Wrote screenshots/test_room_cam.png (64x32)\n");
	EXPECT_EQ(m_Frame.PendingScreenshots(), 0);
}

TEST_F(HostFrameTest, FramesMakeNoPixelsUnlessAsked)
{
	// The grey value 9 marks the buffer: a frame without pixels must leave it alone, while a frame
	// with pixels starts by clearing it to 0.
	m_Materials.ClearColor3ub(9, 9, 9);
	m_Materials.ClearBuffers(true, false);
	m_Frame.BeginFrame();
	EXPECT_EQ(PixelAt(m_Materials.BackBuffer(), 0, 0)[0], 9);
	EXPECT_FALSE(m_Materials.DrawsPixels());
	m_Frame.SetRenderPixels(true);
	m_Frame.BeginFrame();
	EXPECT_EQ(PixelAt(m_Materials.BackBuffer(), 0, 0)[0], 0);
	EXPECT_TRUE(m_Materials.DrawsPixels());
}

namespace
{
// Only the frames drawn with pixels are timed; the line is printed on demand.
TEST_F(HostFrameTest, FrameStatsCountThePixelFramesOnly)
{
	{
		CSpewCapture spew;
		m_Frame.PrintFrameStats();
		EXPECT_EQ(spew.Text(), "frame cost: median 0.0 ms, p99 0.0 ms, max 0.0 ms over 0 frames\n");
	}

	for (int frame = 0; frame < 3; ++frame)
	{
		m_Frame.BeginFrame();
		m_Frame.EndFrame();
	}
	EXPECT_EQ(m_Frame.PixelFrameCount(), 0);
	m_Frame.SetRenderPixels(true);
	for (int frame = 0; frame < 2; ++frame)
	{
		m_Frame.BeginFrame();
		m_Frame.EndFrame();
	}
	EXPECT_EQ(m_Frame.PixelFrameCount(), 2);
	// An end without a begin adds nothing.
	m_Frame.EndFrame();
	EXPECT_EQ(m_Frame.PixelFrameCount(), 2);

	CSpewCapture second;
	m_Frame.PrintFrameStats();
	// Timings differ from run to run, so just the start of the line and its frame count are
	// compared. rfind with position 0 gives 0 when the text begins with the prefix.
	EXPECT_EQ(second.Text().rfind("frame cost: median ", 0), 0u) << second.Text();
	EXPECT_NE(second.Text().find(" ms over 2 frames\n"), std::string::npos) << second.Text();
}
} // namespace
