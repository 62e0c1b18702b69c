// Screenshots of zyrhost runs: the test card of a level run by the real
// libraries with the local client, written as the same PNG bytes each run;
// and the panels laid out on a screen of another size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "serverhost.h"
#include "tests/support/filetext.h"

namespace
{
} // namespace

TEST(ScreenshotCommand, TheTestCardRunWritesTheSameFileEachTime)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrscreenshot");
	const char *const runs[] = {
		"-client +map test_room -size 320x240 +host_render_testcard 1 +screenshot card -ticks 3",
		"-client +map test_room -size 320x240 +host_render_testcard 1 +screenshot card -ticks 3",
		"-client +map test_room -size 320x240 +host_render_testcard 1 +screenshot card +screenshot ../x -ticks 3",
	};
	std::string files[3];
	for (int run = 0; run < 3; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		const std::string output = RunZyrHost(runs[run], &status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << output;
		EXPECT_NE(output.find("Wrote screenshots/card.png (320x240)\n"), std::string::npos) << output;
		if (run == 2)
		{
			EXPECT_NE(output.find("Screenshot name refused: ../x\n"), std::string::npos) << output;
		}
		files[run] = ReadFileText(OnlyRunDirectory(tmp) / "screenshots" / "card.png");
	}
	std::filesystem::remove_all(dir);
	ASSERT_GT(files[0].size(), 8u);
	EXPECT_EQ(files[0].substr(1, 3), "PNG");
	EXPECT_EQ(files[0], files[1]);
	EXPECT_EQ(files[0], files[2]);
}

// A wait between two screenshots at the end of the commands: the frames of
// the wait take the first, and the second still gets its frame.
TEST(ScreenshotCommand, AScreenshotAfterAWaitIsTakenAsWellAsTheOneBeforeIt)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrscreenshotwait");
	ASSERT_TRUE(std::filesystem::create_directories(dir));
	int status = -1;
	const std::string output =
		RunZyrHost("-client +map test_room -size 160x120 +host_render_testcard 1 +screenshot first +wait 3"
				   " +screenshot second",
			&status, "TMPDIR='" + dir.string() + "'");
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Wrote screenshots/first.png (160x120)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Wrote screenshots/second.png (160x120)\n"), std::string::npos) << output;
	std::filesystem::remove_all(dir);
}

TEST(ScreenshotCommand, ABadSizeStopsTheHost)
{
	int status = -1;
	const std::string output = RunZyrHost("-client -size 320x8 +map test_room", &status);
	EXPECT_NE(status, 0);
	EXPECT_NE(output.find("Bad -size \"320x8\": WIDTHxHEIGHT, each 16 to 8192\n"), std::string::npos) << output;
}

TEST(ScreenSize, ThePanelsFollowTheScreenSize)
{
	// The roots fill the screen, and positions given from the right and
	// bottom edges ("r145"; "r43", "r160") count from the screen's. The HUD
	// is proportional: its layout's sizes and distances, given for 640x480,
	// scale by 800/640 and 600/480 (145 wide is 181, 400 tall is 500, "r43"
	// lies 53 from the right edge, "r160" 200 from the bottom).
	int status = -1;
	const std::string output =
		RunZyrHost("-client -size 800x600 +map test_room +wait 5 +vgui_dump -ticks 2", &status);
	ASSERT_EQ(status, 0) << output;
	for (const char *panel : {"\"ZYR Root Panel\" 0 0 800 600\n", "ZYRViewport \"CBaseViewport\" 0 0 800 600\n",
			 "CHudVoiceStatus \"HudVoiceStatus\" 619 0 181 500\n",
			 "CHudVoiceSelfStatus \"HudVoiceSelfStatus\" 747 400 30 30"})
		EXPECT_NE(output.find(panel), std::string::npos) << panel << "\n" << output;
}
