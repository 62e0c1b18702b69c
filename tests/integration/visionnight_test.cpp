// game/cfg/vision_night.cfg through zyrhost as a user runs it: the local
// player joins as a Recon and switches its night vision on with "+vision";
// the picture is the night chain's green, and byte for byte the one
// scripts/pictures committed for the README.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

TEST(VisionNight, NightVisionTurnsTheLocalViewGreenAsTheCommittedPictureShows)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrvisionnight");
	std::filesystem::create_directories(dir);
	int status = -1;
	const std::string output = RunZyrHost(
		"-client -testfont -size 320x240 +developer 1 +maxplayers 2 +map test_rounds +exec vision_night", &status,
		"TMPDIR='" + dir.string() + "'");
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Wrote screenshots/vision_night.png (320x240)\n"), std::string::npos) << output;
	const std::filesystem::path file = OnlyRunDirectory(dir) / "screenshots/vision_night.png";
	const std::string bytes = ReadBinaryFile(file);
	int width = 0, height = 0;
	const std::vector<uint8> pixels = DecodePngFile(file, width, height);
	std::filesystem::remove_all(dir);
	ASSERT_EQ(width, 320);
	ASSERT_EQ(height, 240);

	// Night vision tints the whole view: green leads red and blue in nearly
	// every pixel (without it the sky is blue and the floor grey).
	size_t green = 0;
	for (size_t i = 0; i + 3 < pixels.size(); i += 4)
		green += pixels[i + 1] > pixels[i] + 20 && pixels[i + 1] > pixels[i + 2] + 20;
	EXPECT_GT(green, 320u * 240u * 9 / 10);

	EXPECT_TRUE(bytes == ReadBinaryFile(std::filesystem::path(ZYR_SOURCE_DIR) / "docs/images/vision_night.png"))
		<< "docs/images/vision_night.png is stale: run scripts/pictures";
}
