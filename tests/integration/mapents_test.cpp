// test_mapents through zyrhost as a user runs it: developer commentary
// switched on mid-game (game/cfg/commentary_walk.cfg) plays node1 once, its
// start and stop each traced once beside the magnet's two attachments, and
// the commentary panel's picture is the same every run; with -makedevshots
// the map's two cameras write their pictures in turn, the commands the
// server sends reaching the host's own client's console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

TEST(MapEnts, CommentaryWalkPlaysNodeOneOnceAndDrawsThePanelTheSameEveryRun)
{
	const ZyrHostRuns runs = RunZyrHostTwice("zyrmapents",
		"-client -testfont +developer 2 +sv_cheats 1 +maxplayers 1 +map test_mapents +exec commentary_walk",
		"commentary.png");
	const std::string &output = runs.outputs[0];
	const std::string started =
		"output: (point_commentary_node,node1) -> (trace,Trigger)(OnCommentaryStarted)\n";
	const std::string stopped =
		"output: (point_commentary_node,node1) -> (trace,Trigger)(OnCommentaryStopped)\n";
	EXPECT_EQ(CountOccurrences(output, started), 1u) << output;
	EXPECT_EQ(CountOccurrences(output, stopped), 1u) << output;
	EXPECT_LT(output.find(started), output.find(stopped)) << output;
	// Two of the three barrels stick; the third finds the magnet full and
	// the crate is wood.
	EXPECT_EQ(CountOccurrences(output, "output: (phys_magnet,magnet) -> (trace,Trigger)(OnAttach)\n"), 2u) << output;
	EXPECT_EQ(CountOccurrences(output, "(OnCommentaryMidGame)\n"), 2u) << "output and input lines\n" << output;
	EXPECT_EQ(CountOccurrences(output, "Wrote screenshots/commentary.png (640x480)\n"), 1u) << output;
	ASSERT_GT(runs.pictures[0].size(), 8u);
	EXPECT_EQ(runs.pictures[0], runs.pictures[1]);
	EXPECT_EQ(ComparableOutput(runs.outputs[0]), ComparableOutput(runs.outputs[1]));
}

TEST(MapEnts, DeveloperShotsWriteCamOneThenCamTwoAndTheRunEnds)
{
	const std::filesystem::path tmp = TestWriteDirectory("zyrdevshots");
	std::filesystem::create_directories(tmp);
	int status = -1;
	const std::string output = RunZyrHost("-client -makedevshots +maxplayers 1 +map test_mapents +wait 1500", &status,
		"TMPDIR='" + tmp.string() + "'");
	EXPECT_EQ(status, 0) << output;
	const size_t cam1 = output.find("Wrote screenshots/test_mapents_cam1.png (640x480)\n");
	const size_t cam2 = output.find("Wrote screenshots/test_mapents_cam2.png (640x480)\n");
	ASSERT_NE(cam1, std::string::npos) << output;
	ASSERT_NE(cam2, std::string::npos) << output;
	EXPECT_LT(cam1, cam2);
	// The cameras' set-up ran at the local client's console.
	EXPECT_NE(output.find("godmode ON\n"), std::string::npos) << output;
	EXPECT_NE(output.find("devshots_nextmap: no map after test_mapents, quitting\n"), std::string::npos) << output;

	// Each picture is the hall seen from its camera: the world drawn (the
	// left strip beside the team menu is not black) and the two views apart.
	std::vector<uint8> pictures[2];
	const char *const names[2] = {"test_mapents_cam1.png", "test_mapents_cam2.png"};
	for (int shot = 0; shot < 2; ++shot)
	{
		int width = 0, height = 0;
		pictures[shot] = DecodePngFile(OnlyRunDirectory(tmp) / "screenshots" / names[shot], width, height);
		ASSERT_EQ(width, 640) << names[shot];
		int lit = 0;
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < 100; ++x)
			{
				const uint8 *pixel = &pictures[shot][(static_cast<size_t>(y) * 640 + x) * 4];
				lit += pixel[0] + pixel[1] + pixel[2] > 60 ? 1 : 0;
			}
		}
		EXPECT_GT(lit, height * 100 * 3 / 4) << names[shot];
	}
	EXPECT_NE(pictures[0], pictures[1]);
	std::filesystem::remove_all(tmp);
}
