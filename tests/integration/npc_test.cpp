// The guard of test_npc in the real server library, run by zyrhost as the
// README gives it: alice joins a team beyond the wall; the guard, selected
// with its enemy choice traced, sees her through the gap, takes her as its
// enemy and leaves its idle stand for the angry wake-up. Two runs print the
// same (the overlong-think report, which reads the wall clock, is off).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

TEST(NpcRunCommand, TheGuardChoosesAliceAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrnpcrun");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost("+sv_cheats 1 +developer 1 +map test_npc +client_connect alice "
														"+client_activate 1 +exec npc_sees +wait 300 +quit",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];
	// In the order the guard's AI prints them.
	size_t at = 0;
	for (const char *text : {"Schedule: SCHED_IDLE_STAND", "BestEnemy() {", " accepted (1)", "Enemy changed from <<null>> to ",
			 "      Break condition -> COND_NEW_ENEMY", "Schedule: SCHED_WAKE_ANGRY"})
	{
		const size_t found = output.find(text, at);
		ASSERT_NE(found, std::string::npos) << text << "\n" << output;
		at = found;
	}
	EXPECT_NE(output.find("Enemy changed from <<null>> to player"), std::string::npos) << output;
	EXPECT_EQ(output.find("no such sound script entry"), std::string::npos) << output;
	EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(NpcRunCommand, NpcDestroyTakesTheGuardOutOfTheLevel)
{
	int status = -1;
	const std::string output = RunZyrHost("+sv_cheats 1 +developer 1 +map test_npc +client_connect alice "
										  "+client_activate 1 +exec join_team +client_command 1 npc_destroy guard "
										  "+wait 10 +report_entities +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("Class: player (1)\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("monster_generic"), std::string::npos) << output;
}

TEST(NpcRunCommand, TheNpcSettingsWithoutACallerAreRegistered)
{
	int status = -1;
	const std::string output = RunZyrHost("+ai_no_select_box +ai_shot_stats_term +sk_ally_regen_time -ticks 1", &status);
	EXPECT_EQ(status, 0) << output;
	for (const char *line : {"\"ai_no_select_box\" = \"0\"\n", "\"ai_shot_stats_term\" = \"1000\"\n",
			 "\"sk_ally_regen_time\" = \"0.3003\"\n"})
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
	EXPECT_EQ(output.find("Unknown command"), std::string::npos) << output;
}

// "ai_show_hints" on test_npc: the hint of node 8 (graph node 7), free, is
// listed by "debug_overlays" as its type and node, a blue box and its facing
// line; asked for again the display goes off and, once the last drawing has
// lasted its tenth of a second, lists nothing.
TEST(NpcRunCommand, TheHintDisplayListsTheLevelsHintUntilItIsSwitchedOff)
{
	int status = -1;
	const std::string output = RunZyrHost("+sv_cheats 1 +map test_npc +client_connect alice +client_activate 1 "
										  "+ai_show_hints +wait 100 +debug_overlays +ai_show_hints +wait 20 "
										  "+debug_overlays +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	const size_t second = output.rfind(" debug overlays\n");
	ASSERT_NE(second, std::string::npos) << output;
	const std::string shown = output.substr(0, second);
	const std::string after = output.substr(second);
	for (const char *line : {"text (-384 -154 8.13125) 0.1s \"(100), (7)\"\n",
			 "box (-384 -160 0.13125) (-3 -3 -3) (3 3 3) (0 0 0) rgba 0 0 255 0 0.1s\n",
			 "line (-384 -160 0.13125) (-372 -160 0.13125) rgb 0 0 255 depth 0.1s\n"})
	{
		EXPECT_NE(shown.find(line), std::string::npos) << line << output;
		EXPECT_EQ(after.find(line), std::string::npos) << line << output;
	}
}
