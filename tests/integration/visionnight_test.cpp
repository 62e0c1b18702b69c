// game/cfg/vision_night.cfg through zyrhost as a user runs it: the local
// player joins as a Recon and switches its night vision on with "+vision";
// the picture is the night chain's green, at 320x240 in the test face byte
// for byte the one scripts/pictures committed, and at 640x480 in the DejaVu
// faces the README's (the HUD's text keeps its size: at 320x240 it runs into
// the HUD's bars).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "readmepictures.h"
#include "serverhost.h"

namespace
{
const char *const kNightRun = "-client +developer 1 +maxplayers 2 +map test_rounds +exec vision_night";
} // namespace

TEST(VisionNight, NightVisionTurnsTheLocalViewGreenAsTheCommittedPictureShows)
{
	const DrawnPicture night =
		DrawPicture("zyrvisionnight", std::string("-testfont -size 320x240 ") + kNightRun, "vision_night.png");
	ASSERT_EQ(night.m_Status, 0) << night.m_Output;
	EXPECT_NE(night.m_Output.find("Wrote screenshots/vision_night.png (320x240)\n"), std::string::npos)
		<< night.m_Output;
	ASSERT_EQ(night.m_Width, 320);
	ASSERT_EQ(night.m_Height, 240);

	// Night vision tints the whole view: green leads red and blue in nearly
	// every pixel (without it the sky is blue and the floor grey).
	const std::vector<uint8> &pixels = night.m_Pixels;
	size_t green = 0;
	for (size_t i = 0; i + 3 < pixels.size(); i += 4)
		green += pixels[i + 1] > pixels[i] + 20 && pixels[i + 1] > pixels[i + 2] + 20;
	EXPECT_GT(green, 320u * 240u * 9 / 10);

	const std::filesystem::path testFace =
		std::filesystem::path(ZYR_SOURCE_DIR) / "tests/fixtures/pictures/vision_night.png";
	EXPECT_TRUE(night.m_Bytes == ReadBinaryFile(testFace)) << testFace.string() << " is stale: run scripts/pictures";
	const DrawnPicture readme = DrawPicture("zyrvisionnightreadme", kNightRun, "vision_night.png");
	ASSERT_EQ(readme.m_Status, 0) << readme.m_Output;
	EXPECT_NE(readme.m_Output.find("Wrote screenshots/vision_night.png (640x480)\n"), std::string::npos)
		<< readme.m_Output;
	EXPECT_EQ(ReadmePictureMismatch(readme.m_Pixels, readme.m_Width, readme.m_Height, "vision_night"), "");
}
