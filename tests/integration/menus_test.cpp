// game/cfg/menus_tour.cfg through zyrhost as a user runs it: each of the
// game's menus and the read-outs is pictured while it is shown, every
// picture is drawn the same way twice, and the content the menus draw
// (the class pictures, the layout files) is all found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

namespace
{
const char *const kTourRun =
	"-client -testfont +developer 1 +maxplayers 3 +hostname Zyrkaven +map test_ctg +exec menus_tour";
const char *const kPictures[] = {"menu_team", "menu_class", "menu_loadout", "menu_loadout_dev", "menu_scores",
	"menu_info", "menu_nav_progress", "menu_readouts"};
} // namespace

TEST(MenusTour, EachMenuIsPicturedWhileShownTheSameEachRun)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrmenus");
	std::string outputs[2];
	std::filesystem::path screenshots[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		std::filesystem::create_directories(tmp);
		int status = -1;
		outputs[run] = RunZyrHost(kTourRun, &status, "TMPDIR='" + tmp.string() + "'");
		ASSERT_EQ(status, 0) << outputs[run];
		screenshots[run] = OnlyRunDirectory(tmp) / "screenshots";
	}
	const std::string &output = outputs[0];
	// Every texture and layout file the menus ask for is there and decodes.
	EXPECT_EQ(MissingThingLines(output), "") << output;
	EXPECT_EQ(output.find("could not be decoded"), std::string::npos) << output;

	std::string previous;
	for (const char *name : kPictures)
	{
		const std::string file = std::string(name) + ".png";
		EXPECT_NE(output.find("Wrote screenshots/" + file + " (640x480)\n"), std::string::npos) << file;
		const std::string picture = ReadBinaryFile(screenshots[0] / file);
		ASSERT_GT(picture.size(), 8u) << file;
		EXPECT_TRUE(picture == ReadBinaryFile(screenshots[1] / file)) << file << ": two runs differ";
		// Each step shows another panel than the one before it.
		EXPECT_FALSE(picture == previous) << file << " shows what the picture before it showed";
		previous = picture;
	}

	// The class menu draws the three pictures of the class over black
	// buttons: the middle of the first one is the picture's own colour.
	int width = 0, height = 0;
	const std::vector<uint8> pixels = DecodePngFile(screenshots[0] / "menu_class.png", width, height);
	ASSERT_EQ(width, 640);
	const uint8 *middle = &pixels[(static_cast<size_t>(258) * width + 200) * 4];
	EXPECT_GT(middle[0] + middle[1] + middle[2], 60) << "the first class picture is not drawn";
	std::filesystem::remove_all(dir);
}
