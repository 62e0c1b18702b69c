// The client's world through zyrhost: soundscapes and the voice status on
// test_room, scene playback on test_scenes, the environment and prop
// classes the maps send, and the in-world screen of test_screens in its
// pictures (the same each run and at any thread count; switched off by its
// input, the panel is gone), the hall of test_worldents with its ropes, and
// the fish of test_effects through the pool's water.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pngpixels.h"
#include "serverhost.h"

namespace
{
std::string ReadWholeFile(const std::filesystem::path &path)
{
	std::ifstream file(path, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ShotRun
{
	std::string m_Output;
	int m_Status = -1;
	std::string m_File;
	std::vector<uint8> m_Pixels;
	int m_Width = 0;
	int m_Height = 0;
};

// Runs zyrhost once per set of arguments, side by side, each in a write
// directory of its own; the output and the picture of the name of each.
std::vector<ShotRun> RunShots(const std::vector<std::string> &runs, const std::string &shot = "screens")
{
	const std::filesystem::path root = TestWriteDirectory("zyrscreens");
	std::string script;
	for (size_t run = 0; run < runs.size(); ++run)
	{
		const std::filesystem::path dir = root / std::to_string(run);
		std::filesystem::create_directories(dir);
		script += "(TMPDIR='" + dir.string() + "' " ZYR_ZYRHOST " -serverlib " + ServerLibraryPath() + " " +
				  runs[run] + " > '" + dir.string() + "/output.txt' 2>&1; echo $? > '" + dir.string() +
				  "/status.txt') & ";
	}
	script += "wait";
	std::vector<ShotRun> results(runs.size());
	if (std::system(script.c_str()) != 0)
		return results;
	for (size_t run = 0; run < runs.size(); ++run)
	{
		const std::filesystem::path dir = root / std::to_string(run);
		ShotRun &result = results[run];
		result.m_Output = ReadWholeFile(dir / "output.txt");
		result.m_Status = atoi(ReadWholeFile(dir / "status.txt").c_str());
		for (const auto &entry : std::filesystem::directory_iterator(dir))
		{
			const std::filesystem::path file = entry.path() / "screenshots" / (shot + ".png");
			if (!std::filesystem::exists(file))
				continue;
			result.m_File = ReadWholeFile(file);
			result.m_Pixels = DecodePngFile(file, result.m_Width, result.m_Height);
		}
	}
	std::filesystem::remove_all(root);
	return results;
}

// Bytes of the rectangle [x0, x1) x [y0, y1) of a picture.
std::vector<uint8> Region(const ShotRun &run, int x0, int y0, int x1, int y1)
{
	std::vector<uint8> bytes;
	for (int y = y0; y < y1; ++y)
	{
		const uint8 *row = run.m_Pixels.data() + (static_cast<size_t>(y) * run.m_Width + x0) * 4;
		bytes.insert(bytes.end(), row, row + (x1 - x0) * 4);
	}
	return bytes;
}

// The mean of one channel (0 red, 1 green, 2 blue) over a rectangle.
int Mean(const ShotRun &run, int x0, int y0, int x1, int y1, int channel)
{
	const std::vector<uint8> bytes = Region(run, x0, y0, x1, y1);
	long sum = 0;
	for (size_t i = static_cast<size_t>(channel); i < bytes.size(); i += 4)
		sum += bytes[i];
	return bytes.empty() ? 0 : static_cast<int>(sum / static_cast<long>(bytes.size() / 4));
}
} // namespace

TEST(ClientWorld, TheForcedSoundscapePlaysItsHumAndTheVoiceStatusAsksForTheMod)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +developer 1 +sv_cheats 1 +voice_clientdebug 1 +map test_room "
										  "+wait 10 +playsoundscape test_sounds.room_b +wait 200 "
										  "+cl_soundscape_printdebuginfo +host_journal sound +quit",
		&status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("- 1: test_sounds.room_b"), std::string::npos) << output;
	// Forcing changes what plays, not the current index: that stays the one the
	// server's parameters name, 0 in test_room, which has no soundscape entity.
	EXPECT_NE(output.find("- CURRENT SOUNDSCAPE: 0"), std::string::npos) << output;
	EXPECT_NE(output.find("CVoiceStatus::UpdateServerState: Sending 'VModEnable 1'"), std::string::npos) << output;
	const size_t hum = output.find("wave=ambient/hum.wav");
	ASSERT_NE(hum, std::string::npos) << output;
	const size_t lineEnd = output.find('\n', hum);
	EXPECT_NE(output.substr(hum, lineEnd - hum).find("source=client"), std::string::npos) << output;
}

TEST(ClientWorld, ScenePrintShowsTheClientsEventsAndTheMapsClassesAllArrive)
{
	int status = -1;
	const std::string output =
		RunZyrHost("-client +developer 1 +maxplayers 2 +scene_print 1 +map test_scenes +wait 400 +quit", &status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find(" cl:  "), std::string::npos) << output;
	bool smile = false, talk = false;
	for (size_t at = output.find(" cl:  "); at != std::string::npos; at = output.find(" cl:  ", at + 1))
	{
		const std::string line = output.substr(at, output.find('\n', at) - at);
		const bool start = line.find("start ") != std::string::npos;
		smile = smile || (start && line.find("smile") != std::string::npos);
		talk = talk || (start && line.find("talk") != std::string::npos);
		EXPECT_EQ(line.find("hello"), std::string::npos) << line;
	}
	EXPECT_TRUE(smile) << output;
	EXPECT_TRUE(talk) << output;

	for (const char *map : {"test_triggers", "test_dynamic", "test_props", "test_trains"})
	{
		const std::string run = RunZyrHost(std::string("-client +developer 1 +map ") + map + " +wait 20 +quit", &status);
		ASSERT_EQ(status, 0) << run;
		for (const char *cls : {"CSun", "CShadowControl", "CEnvDetailController", "CBreakableSurface", "CPhysicsProp",
				 "CPhysBox", "CFuncTrackTrain", "CFunc_Dust", "CFireSmoke", "CEntityFlame", "CEntityDissolve",
				 "CColorCorrection", "CDynamicLight"})
		{
			EXPECT_EQ(run.find(std::string("The client has no class ") + cls + " "), std::string::npos)
				<< map << ": " << cls;
		}
	}
}

// The east wall of test_screens seen by a player who has joined a team: a
// human's team menu opens a second into the level and would cover it. The
// panel, the crate and the pane are drawn whole and find their content.
TEST(ClientWorld, TheControlPanelIsDrawnOnItsWallAlikeEachRunAndGoesWhenSwitchedOff)
{
	const std::string start = "-client +developer 1 +sv_cheats 1 +map test_screens +exec join_team ";
	const std::string end = " +screenshot screens +quit";
	const std::vector<ShotRun> runs = RunShots({start + "+wait 100" + end,
		start + "+host_render_threads 8 +wait 100" + end,
		start + "+wait 20 +client_command 1 ent_fire screen1 SetInactive +wait 80" + end});
	ASSERT_EQ(runs.size(), 3u);
	for (const ShotRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		EXPECT_EQ(CountOccurrences(run.m_Output, "Wrote screenshots/screens.png (640x480)\n"), 1u) << run.m_Output;
		EXPECT_EQ(run.m_Output.find("not found"), std::string::npos) << run.m_Output;
		ASSERT_EQ(run.m_Width, 640);
		ASSERT_EQ(run.m_Height, 480);
	}
	EXPECT_EQ(runs[0].m_File, runs[1].m_File) << "the same picture at any thread count";
	// The panel faces the player from the middle of the east wall (about
	// x 291 to 350, y 219 to 264): its upper right and its lower left corner
	// both go when it is switched off.
	EXPECT_NE(Region(runs[0], 335, 222, 348, 232), Region(runs[2], 335, 222, 348, 232)) << "the panel's upper right";
	EXPECT_NE(Region(runs[0], 293, 250, 306, 262), Region(runs[2], 293, 250, 306, 262)) << "the panel's lower left";
	// The pane (left) is brighter than the wall beside it; the crate (right)
	// is tinted where the floor beside it is grey.
	EXPECT_GT(Mean(runs[0], 165, 245, 185, 265, 0), Mean(runs[0], 235, 245, 255, 265, 0) + 20) << "the pane";
	EXPECT_GT(Mean(runs[0], 445, 300, 465, 320, 2), Mean(runs[0], 445, 300, 465, 320, 1) + 30) << "the crate";
	EXPECT_LT(Mean(runs[0], 515, 300, 535, 320, 2), Mean(runs[0], 515, 300, 535, 320, 1) + 10) << "the floor";
}

// The corridor of test_triggers, whose colour-correction entity by the start
// warms the view through its lookup (less blue, more red); with
// "mat_colorcorrection" 0 the view is drawn as it is.
TEST(ClientWorld, TheColourCorrectionEntityTintsTheViewThroughItsLookup)
{
	const std::string start = "-client +developer 1 +sv_cheats 1 +map test_triggers +exec join_team ";
	const std::string end = "+wait 100 +screenshot correction +quit";
	const std::vector<ShotRun> runs = RunShots({start + end, start + "+mat_colorcorrection 0 " + end}, "correction");
	ASSERT_EQ(runs.size(), 2u);
	for (const ShotRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		EXPECT_EQ(CountOccurrences(run.m_Output, "Wrote screenshots/correction.png (640x480)\n"), 1u) << run.m_Output;
		EXPECT_EQ(run.m_Output.find("RGB table"), std::string::npos) << run.m_Output;
	}
	// The right-hand wall.
	EXPECT_LT(Mean(runs[0], 500, 150, 600, 300, 2) + 40, Mean(runs[1], 500, 150, 600, 300, 2)) << "blue";
	EXPECT_GT(Mean(runs[0], 500, 150, 600, 300, 0), Mean(runs[1], 500, 150, 600, 300, 0) + 5) << "red";
}

// The hall of the world entities, seen by a player who has joined a team (no
// team menu in front of it): the same picture each run and at any thread
// count; without rope drawing the two ropes across it are gone; the
// temp-entity tester's beams show once they are sent.
TEST(ClientWorld, TheWorldEntitiesHallIsTheSameEachRunAndItsRopesGoWithRopeDrawingOff)
{
	const std::string start = "-client +developer 1 +sv_cheats 1 +map test_worldents +exec join_team ";
	const std::string end = " +screenshot worldents +quit";
	const std::vector<ShotRun> runs = RunShots(
		{start + "+wait 200" + end, start + "+host_render_threads 8 +wait 200" + end,
			start + "+r_drawropes 0 +wait 200" + end,
			start + "+wait 20 +client_command 1 te 5 beampoints +wait 180" + end},
		"worldents");
	ASSERT_EQ(runs.size(), 4u);
	for (const ShotRun &run : runs)
	{
		ASSERT_EQ(run.m_Status, 0) << run.m_Output;
		EXPECT_EQ(CountOccurrences(run.m_Output, "Wrote screenshots/worldents.png (640x480)\n"), 1u) << run.m_Output;
		EXPECT_EQ(run.m_Output.find("The client has no class"), std::string::npos) << run.m_Output;
		// The level's teardown frees the ropes with their ends.
		EXPECT_EQ(run.m_Output.find("in destructor!"), std::string::npos) << run.m_Output;
		ASSERT_EQ(run.m_Width, 640);
		ASSERT_EQ(run.m_Height, 480);
	}
	EXPECT_EQ(runs[0].m_File, runs[1].m_File) << "the same picture at any thread count";
	EXPECT_NE(runs[0].m_File, runs[2].m_File) << "the ropes are drawn";
	EXPECT_NE(runs[0].m_File, runs[3].m_File) << "the beams are drawn";
}

// The fish pool of test_effects seen from above through its translucent
// water: the six fish are drawn as their hit boxes, pink against the blue.
TEST(ClientWorld, TheFishShowThroughThePoolsWater)
{
	const std::vector<ShotRun> runs =
		RunShots({"-client +developer 1 +sv_cheats 1 +map test_effects +exec fish_pool +quit"}, "fish_pool");
	ASSERT_EQ(runs.size(), 1u);
	const ShotRun &run = runs[0];
	ASSERT_EQ(run.m_Status, 0) << run.m_Output;
	EXPECT_EQ(CountOccurrences(run.m_Output, "Wrote screenshots/fish_pool.png (640x480)\n"), 1u) << run.m_Output;
	ASSERT_EQ(run.m_Width, 640);
	ASSERT_EQ(run.m_Height, 480);
	// A fish is pale pink; the water and the floor under it are a dark blue
	// (red about 80).
	const std::vector<uint8> middle = Region(run, 120, 80, 520, 400);
	int fishPixels = 0;
	for (size_t i = 0; i < middle.size(); i += 4)
		fishPixels += middle[i] > 140 ? 1 : 0;
	EXPECT_GT(fishPixels, 1000) << "the fish are drawn";
	EXPECT_GT(Mean(run, 40, 300, 120, 380, 2), Mean(run, 40, 300, 120, 380, 0) + 20) << "over the water";
}
