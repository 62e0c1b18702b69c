// A frame of the real client library drawn by zyrhost: the camera effect's
// passes in the render journal, a screenshot with it and one without, and
// the save-game screenshot beside the saved game, each the same bytes in two
// runs; without -render the saved game's picture still holds the room; a
// solid fade covers the view to its edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"
#include "tests/support/filetext.h"

namespace
{
// The journal's draw lines of a material, in order.
std::vector<std::string> DrawsOf(const std::string &output, const std::string &material)
{
	std::vector<std::string> lines;
	std::istringstream in(output);
	std::string line;
	while (std::getline(in, line))
	{
		if (line.find("op=draw") != std::string::npos &&
			line.find("material=" + material + " ") != std::string::npos)
			lines.push_back(line);
	}
	return lines;
}
} // namespace

TEST(ViewFrame, TheCameraEffectDrawsItsPassesAndEachPictureIsTheSameInTwoRuns)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrviewframe");
	const char *const command = "-client +developer 1 +map test_room -size 320x240 +host_render_testcard 1 "
								"+host_journal_render 1 +wait 2 +screenshot cam +wait 2 +host_journal render "
								"+mat_hdr_level 0 +wait 2 +screenshot plain +save s1 -ticks 3";
	std::string cam[2], plain[2], shot[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		const std::string output = RunZyrHost(command, &status, "TMPDIR='" + tmp.string() + "'");
		ASSERT_EQ(status, 0) << output;
		// Each frame journaled draws one bright pass, four blurs numbered 1
		// to 4 and the camera composite.
		const size_t frames = DrawsOf(output, "dev/camfx_brightpass").size();
		ASSERT_GE(frames, 1u) << output;
		EXPECT_EQ(DrawsOf(output, "dev/camfx_camera").size(), frames) << output;
		const std::vector<std::string> blurs = DrawsOf(output, "dev/camfx_blur");
		ASSERT_EQ(blurs.size(), 4 * frames) << output;
		for (size_t i = 0; i < blurs.size(); ++i)
			EXPECT_NE(blurs[i].find("$iteration " + std::to_string(i % 4 + 1) + "\""), std::string::npos) << blurs[i];
		EXPECT_NE(output.find("Saved the game to save/s1.sav\n"), std::string::npos) << output;

		const std::filesystem::path written = OnlyRunDirectory(tmp);
		cam[run] = ReadFileText(written / "screenshots" / "cam.png");
		plain[run] = ReadFileText(written / "screenshots" / "plain.png");
		shot[run] = ReadFileText(written / "save" / "s1.tga");
	}
	std::filesystem::remove_all(dir);
	ASSERT_GT(cam[0].size(), 8u);
	EXPECT_NE(cam[0], plain[0]);
	EXPECT_EQ(cam[0], cam[1]);
	EXPECT_EQ(plain[0], plain[1]);
	// 18 header bytes and 180 x 100 pixels of three bytes.
	EXPECT_EQ(shot[0].size(), 54018u);
	EXPECT_EQ(shot[0], shot[1]);
}

TEST(ViewFrame, ASavedGamesPictureHoldsTheRoomWithoutRender)
{
	// Without -render the frames make no pixels; the saved game's picture is
	// drawn and read back all the same.
	const std::filesystem::path tmp = TestWriteDirectory("zyrsaveshot");
	ASSERT_TRUE(std::filesystem::create_directories(tmp));
	int status = -1;
	const std::string output =
		RunZyrHost("-client +map test_room +wait 100 +save s1 -ticks 3", &status, "TMPDIR='" + tmp.string() + "'");
	ASSERT_EQ(status, 0) << output;
	const std::string shot = ReadFileText(OnlyRunDirectory(tmp) / "save" / "s1.tga");
	std::filesystem::remove_all(tmp);
	ASSERT_EQ(shot.size(), 54018u) << output;
	int black = 0;
	for (size_t at = 18; at + 3 <= shot.size(); at += 3)
		black += shot[at] == 0 && shot[at + 1] == 0 && shot[at + 2] == 0;
	EXPECT_LT(black, 180 * 100 / 10) << "the room's walls, floor and ceiling fill the picture";
}

TEST(ViewFrame, ASavedGamesPictureSetsUpItsModelsBonesAsAFrameDoes)
{
	// test_mapents' ragdoll stands in the saved game's picture; the save is
	// written between frames, and its drawing sets up the ragdoll's bones
	// with the rights a frame's drawing has.
	const std::filesystem::path tmp = TestWriteDirectory("zyrsavebones");
	ASSERT_TRUE(std::filesystem::create_directories(tmp));
	int status = -1;
	const std::string output = RunZyrHost(
		"-client +developer 1 +map test_mapents +wait 100 +save s1 -ticks 3", &status, "TMPDIR='" + tmp.string() + "'");
	std::filesystem::remove_all(tmp);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Saved the game to save/s1.sav\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("Bone access not allowed"), std::string::npos) << output;
}

// A solid red fade after the player joined a team (the server shows the
// class and loadout menus in turn and hides them as the player becomes
// active) covers the whole view, its edge rows and columns too: no menu's
// background frame is left over the view with its border on the edge
// pixels. The HUD is hidden so that every pixel of the frame is the fade's.
TEST(ViewFrame, ASolidFadeCoversTheViewToItsEdgesOnceTheMenusAreGone)
{
	const std::filesystem::path tmp = TestWriteDirectory("zyrfadeedges");
	ASSERT_TRUE(std::filesystem::create_directories(tmp));
	int status = -1;
	const std::string output = RunZyrHost("-client -size 320x240 +sv_cheats 1 +maxplayers 1 +map test_room "
										  "+exec join_team +wait 100 +hidehud 4 +client_command 1 fadeout 0.5 255 0 0 "
										  "+wait 70 +screenshot red -ticks 300",
		&status, "TMPDIR='" + tmp.string() + "'");
	ASSERT_EQ(status, 0) << output;
	int width = 0, height = 0;
	const std::vector<uint8> pixels = DecodePngFile(OnlyRunDirectory(tmp) / "screenshots" / "red.png", width, height);
	std::filesystem::remove_all(tmp);
	ASSERT_EQ(width, 320) << output;
	ASSERT_EQ(height, 240);
	auto colour = [&](int x, int y) {
		const uint8 *pixel = &pixels[(static_cast<size_t>(y) * width + x) * 4];
		return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
	};
	// Per edge: how many of its pixels are not the fade's, and the first.
	struct Edge
	{
		const char *name;
		int x0, y0, dx, dy, count;
	};
	const Edge edges[] = {{"top row", 0, 0, 1, 0, width}, {"bottom row", 0, height - 1, 1, 0, width},
		{"left column", 0, 0, 0, 1, height}, {"right column", width - 1, 0, 0, 1, height}};
	for (const Edge &edge : edges)
	{
		int wrong = 0;
		std::string first;
		for (int i = 0; i < edge.count; ++i)
		{
			const std::string seen = colour(edge.x0 + i * edge.dx, edge.y0 + i * edge.dy);
			if (seen != "255 0 0" && wrong++ == 0)
				first = "pixel " + std::to_string(i) + ": " + seen;
		}
		EXPECT_EQ(wrong, 0) << edge.name << ", first " << first;
	}
	EXPECT_EQ(colour(width / 2, height / 2), "255 0 0");
}
