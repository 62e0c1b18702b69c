// game/cfg/menus_tour.cfg through zyrhost as a user runs it: each of the
// game's menus and the read-outs is pictured while it is shown, every
// picture is drawn the same way twice, and the content the menus draw
// (the class pictures, the layout files) is all found. The team menu is
// also met at three screen sizes.
#include <gtest/gtest.h>

#include <cstdio>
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

// The team menu the server shows a joining player stands where its layout
// puts it at each screen size (centred), reads the two teams' names on its
// buttons, and closes once its team 2 button has been clicked.
TEST(TeamMenu, StandsWhereItsLayoutPutsItReadsTheTeamsAndClosesAfterJoining)
{
	struct Case
	{
		const char *size;
		int x, y;
	};
	const Case cases[] = {{"640x480", 120, 110}, {"800x600", 200, 170}, {"1024x768", 312, 254}};
	for (const Case &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost(std::string("-client -testfont -size ") + c.size +
				" +maxplayers 2 +map test_ctg +wait 100 +vgui_dump +vgui_drawlist +vgui_cursor JoinTeam2Button"
				" +wait 2 +vgui_mouse left press +wait 1 +vgui_mouse left release +wait 30 +vgui_dump -ticks 300",
			&status);
		ASSERT_EQ(status, 0) << output;
		char place[64];
		snprintf(place, sizeof(place), "CZyrTeamMenu \"team\" %d %d 400 260", c.x, c.y);
		const size_t shown = output.find(std::string(place) + " popup\n");
		ASSERT_NE(shown, std::string::npos) << c.size << "\n" << output;
		// The buttons' texts, 11 pixels into the buttons 64 below the top.
		EXPECT_EQ(DrawnCharactersOnRow(output, c.y + 75), "VODADIDIZ") << c.size;
		EXPECT_NE(output.find("\"player<1><LOOPBACK><Unassigned>\" joined team \"Vodadi\"\n"), std::string::npos)
			<< c.size << "\n" << output;
		EXPECT_NE(output.find(std::string(place) + " hidden popup\n", shown), std::string::npos)
			<< c.size << ": the menu stayed open\n" << output;
	}
}
