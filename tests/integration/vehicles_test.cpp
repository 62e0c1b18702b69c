// Vehicles through zyrhost as a user runs them: "ch_createjeep" puts a jeep
// in front of alice on test_room; game/cfg/drive_jeep.cfg has the local
// player get into jeep1 on test_jeep, drive it and get out again, each
// once, the engine's sound states going through idle and first gear, while
// the vehicle driver takes jeep2 into the trigger at p3; the seat's picture
// is written the same in two runs.
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"

TEST(VehiclesRun, ChCreateJeepMakesOneJeep)
{
	int status = -1;
	const std::string output =
		RunZyrHost("+developer 1 +sv_cheats 1 +maxplayers 1 +map test_room +client_connect alice +client_activate 1 "
				   "+exec join_team +wait 100 +client_command 1 ch_createjeep +wait 10 +report_entities +quit",
			&status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(CountOccurrences(output, "Class: prop_vehicle_jeep (1)\n"), 1u) << output;
}

TEST(VehiclesRun, TheLocalPlayerDrivesJeep1AndGetsOutAndTwoRunsAgree)
{
	const ZyrHostRuns runs = RunZyrHostTwice("zyrdrivejeep",
		"-client -testfont +developer 2 +sv_cheats 1 +maxplayers 1 +g_debug_vehiclesound 1 +map test_jeep "
		"+exec drive_jeep +quit",
		"jeep_seat.png");
	const std::string &output = runs.outputs[0];
	const char *const once[] = {"output: (prop_vehicle_jeep,jeep1) -> (printer,Trigger)(PlayerOn)\n",
		"output: (prop_vehicle_jeep,jeep1) -> (printer,Trigger)(PlayerOff)\n",
		"output: (trigger_once,t_p3) -> (printer,Trigger)(OnTrigger)\n",
		"Wrote screenshots/jeep_seat.png (640x480)\n"};
	for (const char *line : once)
		EXPECT_EQ(CountOccurrences(output, line), 1u) << line << output;
	// Out of the jeep before the level ends: the entity list comes after.
	EXPECT_LT(output.find("(PlayerOff)"), output.find("Class: prop_vehicle_jeep (2)")) << output;
	for (const char *state : {"Switched to state: 5 (SS_IDLE)\n", "Switched to state: 6 (SS_GEAR_0)\n"})
		EXPECT_NE(output.find(state), std::string::npos) << state << output;
	ASSERT_GT(runs.pictures[0].size(), 8u);
	EXPECT_EQ(runs.pictures[0], runs.pictures[1]);
	EXPECT_EQ(ComparableOutput(runs.outputs[0]), ComparableOutput(runs.outputs[1]));
}

// The vehicle driver on test_jeep has its model and its hull's box, so it
// passes its path corners; a corner asking for more than the vehicle's top
// speed (tests/fixtures/vehicles/maps/test_jeep_speeds.tmap: p2 at 1.5) is
// refused with a warning, and the drive goes on to the trigger at p3.
TEST(VehiclesRun, TheVehicleDriverPassesItsCornersAndRefusesASpeedAboveOne)
{
	struct Case
	{
		const char *map;
		size_t warnings;
	} cases[] = {{"-searchpath " ZYR_FIXTURE_DIR "/vehicles +map test_jeep_speeds", 1}, {"+map test_jeep", 0}};
	for (const Case &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost(std::string("+sv_cheats 1 +developer 2 +maxplayers 1 ") + c.map +
												  " +client_connect alice +client_activate 1 +wait 900 +quit",
			&status);
		EXPECT_EQ(status, 0) << output;
		EXPECT_EQ(output.find("roller_vehicledriver.mdl not found"), std::string::npos) << output;
		EXPECT_EQ(CountOccurrences(output, "path_track p2 tried to tell the npc_vehicledriver to set speed to 1.500. "
										   "npc_vehicledriver only accepts values between 0 and 1.\n"),
			c.warnings)
			<< c.map << "\n" << output;
		EXPECT_EQ(CountOccurrences(output, "output: (trigger_once,t_p3) -> (printer,Trigger)(OnTrigger)\n"), 1u)
			<< c.map << "\n" << output;
	}
}
