// game/cfg/ctg_watch.cfg through zyrhost as a user runs it: the local client
// joins Vodadi by clicking through the team, class and loadout menus the
// server shows it, alice kills bob (the local client's death notice prints
// it), and the scoreboard shown over the HUD lists the three players; both
// runs in the test face write the same picture, the committed one, and a run
// in the DejaVu faces draws the README's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "readmepictures.h"
#include "serverhost.h"

namespace
{
const char *const kWatchRun = "-client +developer 1 +maxplayers 3 +map test_ctg +exec ctg_watch";

// The scoreboard's rows the panel dump lists as shown.
size_t ShownRows(const std::string &output)
{
	size_t rows = 0;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find("CItemButton \"\"") != std::string::npos && line.find(" hidden") == std::string::npos)
			++rows;
	}
	return rows;
}
} // namespace

TEST(CtgWatch, TheLocalClientJoinsByTheMenusAndTheScoreboardListsThreePlayers)
{
	const ZyrHostRuns runs = RunZyrHostTwice("zyrctgwatch", std::string("-testfont ") + kWatchRun, "hud_round.png");
	const std::string *pictures = runs.pictures;

	const std::string &output = runs.outputs[0];
	// Each menu's click reached the server: the team button's "jointeam 2",
	// the class picture's "SetVariant 0" (which confirms the class) and the
	// loadout button's "loadout 0" and "playerready" (which ready the player).
	EXPECT_NE(output.find("\"player<1><LOOPBACK><Unassigned>\" joined team \"Vodadi\"\n"), std::string::npos)
		<< output;
	EXPECT_NE(output.find("client 1 \"player\" userid 1 team 2 "), std::string::npos) << output;
	EXPECT_NE(output.find("\"alice<2><LOOPBACK><Vodadi>\" killed \"bob<3><LOOPBACK><DIZ>\" with \"mpn\"\n"),
		std::string::npos)
		<< output;
	// The death notice's console line, and the centre print's label shown for
	// the round's "- GO! GO! GO! -".
	EXPECT_NE(output.find("\nalice killed bob with a mpn.\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Label \"CCenterStringLabel\" 0 96 640 144\n"), std::string::npos) << output;
	EXPECT_NE(DrawnCharacters(output).find("-GO!GO!GO!-"), std::string::npos) << "drawn by the centre print";
	EXPECT_EQ(CountOccurrences(output, " CWeaponMPN "), 3u) << "the local player spawned with loadout 0\n" << output;
	EXPECT_EQ(ShownRows(output), 3u) << output;
	EXPECT_NE(output.find("Wrote screenshots/hud_round.png (640x480)\n"), std::string::npos) << output;
	ASSERT_GT(pictures[0].size(), 8u);
	EXPECT_EQ(pictures[0].substr(1, 3), "PNG");
	EXPECT_EQ(pictures[0], pictures[1]);
	// scripts/pictures commits the test face's picture, and the README's
	// in the DejaVu faces (within the tolerance of readmepictures.h).
	const std::filesystem::path testFace = std::filesystem::path(ZYR_SOURCE_DIR) / "tests/fixtures/pictures/hud_round.png";
	EXPECT_TRUE(pictures[0] == ReadBinaryFile(testFace)) << testFace.string() << " is stale: run scripts/pictures";
	const DrawnPicture readme = DrawPicture("zyrctgwatchreadme", kWatchRun, "hud_round.png");
	ASSERT_EQ(readme.m_Status, 0) << readme.m_Output;
	EXPECT_EQ(ShownRows(readme.m_Output), 3u) << readme.m_Output;
	EXPECT_EQ(ReadmePictureMismatch(readme.m_Pixels, readme.m_Width, readme.m_Height, "hud_round"), "");
}
