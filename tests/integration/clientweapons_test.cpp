// The local client's guns on test_rounds with game/cfg/client_weapons.cfg:
// the game's gun and view model arrive as the client's own classes of them,
// and two runs print the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kWeaponsRun =
	"-client +developer 1 +maxplayers 2 +map test_rounds +exec client_weapons +quit";

// The origin cl_report_entities printed for the first entity of a class
// (any class for a given index), or of an index.
bool ReportedOrigin(const std::string &report, const char *className, int index, double out[3])
{
	std::istringstream lines(report);
	std::string line;
	while (std::getline(lines, line))
	{
		int reportedIndex = -1;
		char reported[64];
		if (sscanf(line.c_str(), "%d %63s (%lf %lf %lf)", &reportedIndex, reported, &out[0], &out[1], &out[2]) ==
				5 &&
			(className ? std::string(reported) == className : reportedIndex == index))
			return true;
	}
	return false;
}
} // namespace

TEST(ClientWeapons, TheGameGunsAndViewModelArriveAsTheirOwnClientClassesAndTwoRunsPrintTheSame)
{
	int status = -1;
	const std::string output = RunZyrHost(kWeaponsRun, &status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_EQ(output.find("The client has no class CWeaponMPN"), std::string::npos) << output;
	EXPECT_EQ(output.find("The client has no class CZyrViewModel"), std::string::npos) << output;

	// The local player's view model and its guns are among the client's
	// entities.
	double player[3] = {}, viewModel[3] = {}, weapon[3] = {};
	EXPECT_TRUE(ReportedOrigin(output, nullptr, 1, player)) << output;
	EXPECT_TRUE(ReportedOrigin(output, "CZyrViewModel", -1, viewModel)) << output;
	EXPECT_TRUE(ReportedOrigin(output, "CWeaponMPN", -1, weapon)) << output;

	EXPECT_EQ(ComparableOutput(RunZyrHost(kWeaponsRun)), ComparableOutput(output));
}

// In a listen host both libraries register the weapon-script key; the
// console never shows its value, before or after it is set.
TEST(ClientWeapons, TheScriptKeyIsNeverShownInAListenHost)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +sv_weapon_script_key +sv_weapon_script_key abcdefgh "
										  "+sv_weapon_script_key +quit",
		&status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_EQ(CountOccurrences(output, "\"sv_weapon_script_key\" is protected\n"), 2u) << output;
	EXPECT_EQ(output.find("zY;rKa!v"), std::string::npos) << output;
	EXPECT_EQ(output.find("abcdefgh"), std::string::npos) << output;
}
