// The squad fight of npcscene.so on test_squadfight (cfg/squad_fight.cfg):
// red1 finds alice first; red2 and red3, behind the wall, learn of her from
// red1 and find her later, red3 by way of the loose smg, which it picks up.
// At the end alice's "npc_kill red1" kills red1, once. No task of the fight
// lacks its start. Two runs print the same.
// On test_squadwake (cfg/squad_wake.cfg) the reds sleep until alice wakes
// red1, whose squad wakes with it; a crowd filter keeps the third of them
// off her; alice's debug commands select red2 (its box goes with
// "ai_no_select_box", its enemy-choice lines stay) and take it out of the
// level, its smg left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kSquadFight = "-searchpath " ZYR_FIXTURE_DIR "/npcs +sv_cheats 1 +developer 2 +map test_squadfight "
								"+client_connect alice +client_activate 1 +exec squad_fight +wait 1500 +quit";

TEST(SquadFight, Red1FindsAliceFirstTheSquadFollowsRed3TakesTheSmgOnTheWayAndRed1DiesOnce)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrsquadfight");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHostWithServerLibrary(GameLibraryPath("npcscene.so"), kSquadFight,
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];

	const std::string found[] = {"output: (npc_test_soldier,red1) -> (relay_found,Trigger)(OnFoundEnemy)",
		"output: (npc_test_soldier,red2) -> (relay_found,Trigger)(OnFoundEnemy)",
		"output: (npc_test_soldier,red3) -> (relay_found,Trigger)(OnFoundEnemy)"};
	for (const std::string &line : found)
		EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
	EXPECT_LT(output.find(found[0]), output.find(found[1]));
	EXPECT_LT(output.find(found[0]), output.find(found[2]));
	const std::string pickup = "output: (weapon_smg1,smg) -> (relay_pickup,Trigger)(OnNPCPickup)";
	EXPECT_EQ(CountOccurrences(output, pickup), 1u) << output;
	// The kill comes 1200 ticks into the configuration, after the fight.
	const std::string death = "output: (npc_test_soldier,red1) -> (relay_death,Trigger)(OnDeath)";
	EXPECT_EQ(CountOccurrences(output, death), 1u) << output;
	EXPECT_EQ(CountOccurrences(output, "-> (relay_death,Trigger)(OnDeath)"), 1u) << "no other soldier dies\n" << output;
	for (const std::string &before : {found[0], found[1], found[2], pickup})
		EXPECT_LT(output.find(before), output.find(death)) << before;
	EXPECT_EQ(output.find("No StartTask entry"), std::string::npos) << output;
	EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SquadFight, WakingRed1WakesItsSquadTheCrowdFilterKeepsTheThirdOffAndADestroyedRedDropsItsGun)
{
	// One client slot, or sleepers wake by themselves; dedicated, so that
	// the debug drawing stays to be listed.
	int status = -1;
	const std::string output = RunZyrHostWithServerLibrary(GameLibraryPath("npcscene.so"),
		"-dedicated -searchpath " ZYR_FIXTURE_DIR "/npcs +sv_cheats 1 +developer 2 +maxplayers 1 "
		"+map test_squadwake +client_connect alice +client_activate 1 +exec squad_wake +wait 900 +quit",
		&status);
	EXPECT_EQ(status, 0) << output;

	// Selected, red2 has its red box; with "ai_no_select_box" 1 none.
	EXPECT_NE(output.find("1 debug overlays\nbox (-300 -150 0.03125) (-13 -13 0) (13 13 72) (0 0 0) rgba 255 0 0 20 "
						  "0s\n0 debug overlays\n"),
		std::string::npos)
		<< output;

	// Nobody wakes before the input; then all three, once each.
	const size_t wake = output.find("input : red1.Wake()");
	ASSERT_NE(wake, std::string::npos) << output;
	EXPECT_EQ(output.rfind("(OnWake)", wake), std::string::npos) << output;
	for (const char *red : {"red1", "red2", "red3"})
	{
		const std::string line = std::string("output: (npc_test_soldier,") + red + ") -> (relay_wake,Trigger)(OnWake)";
		EXPECT_EQ(CountOccurrences(output, line), 1u) << line << "\n" << output;
	}

	// The third to want her is refused (red2's choice, printed although its
	// box is not drawn).
	EXPECT_NE(output.find("    player rejected: not valid (npc_test_soldier: 44/red2) ["), std::string::npos) << output;

	// "npc_destroy red2": two soldiers are left, and all three smgs.
	EXPECT_NE(output.find("Class: npc_test_soldier (2)\n"), std::string::npos) << output;
	EXPECT_NE(output.find("Class: weapon_smg1 (3)\n"), std::string::npos) << output;
	EXPECT_EQ(output.find("(OnDeath)"), std::string::npos) << "destroyed, not killed\n" << output;
}

// "ai_debug_squads" on test_squadfight, before alice is found: red1, the
// squad's leader, shows the green marker over its head and a line to each
// of the other two reds; the followers draw nothing, and without the
// setting no squad line is listed.
TEST(SquadFight, TheSquadDisplayListsTheLeadersMarkerAndItsLinesToTheOtherReds)
{
	const char *const run = "-searchpath " ZYR_FIXTURE_DIR "/npcs +sv_cheats 1 +map test_squadfight "
							"+client_connect alice +client_activate 1 %s +wait 100 +debug_overlays +quit";
	std::string outputs[2];
	for (int shown = 0; shown < 2; ++shown)
	{
		char arguments[512];
		snprintf(arguments, sizeof(arguments), run, shown ? "+ai_debug_squads 1" : "");
		int status = -1;
		outputs[shown] = RunZyrHostWithServerLibrary(GameLibraryPath("npcscene.so"), arguments, &status);
		EXPECT_EQ(status, 0) << outputs[shown];
	}
	EXPECT_EQ(CountOccurrences(outputs[0], "rgb 0 255 0 depth 0.1s\n"), 0u) << outputs[0];
	const std::string &output = outputs[1];
	EXPECT_EQ(CountOccurrences(output, "rgb 0 255 0 depth 0.1s\n"), 5u) << output;
	for (const char *line : {"line (-300 0 76.0312) (-300 0 140.031) rgb 0 255 0 depth 0.1s\n",
			 "line (-300 0 140.031) (-300 32 172.031) rgb 0 255 0 depth 0.1s\n",
			 "line (-300 0 140.031) (-300 -32 172.031) rgb 0 255 0 depth 0.1s\n",
			 "line (-300 0 64.0312) (400 -150 64.0312) rgb 0 255 0 depth 0.1s\n",
			 "line (-300 0 64.0312) (400 150 64.0312) rgb 0 255 0 depth 0.1s\n"})
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
}
} // namespace
