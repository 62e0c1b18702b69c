// The capture-the-ghost round of game/cfg/ctg_local.cfg: the listen host's
// own client plays alice's part by its keys, over a loopback that holds each
// packet 100 ms, against bob, a fake client.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
const char *const kLocalRound =
	"-client +developer 1 +maxplayers 2 +sv_cheats 1 +loopback_lag 100 +cl_showerror 1 +map test_ctg +exec ctg_local";

// One run's output, shared by the tests of this file (whichever runs first
// makes it), and its exit status.
const std::string &RoundOutput(int *status = nullptr)
{
	static int s_nStatus = -1;
	static const std::string s_Output = RunZyrHost(kLocalRound, &s_nStatus);
	if (status)
		*status = s_nStatus;
	return s_Output;
}

// The lines of the output that hold the text.
std::vector<std::string> LinesWith(const std::string &output, const std::string &what)
{
	std::vector<std::string> found;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find(what) != std::string::npos)
			found.push_back(line);
	}
	return found;
}
} // namespace

// The local player walks and turns by "+forward", "+left" and "+right",
// fires its VAV45 by "+attack" and kills bob; the client holds both players,
// their guns, the rules proxy, the teams and the ghost as the game's own
// classes; no prediction misses; every run prints the same.
TEST(LocalRound, TheLocalPlayerKillsBobByItsKeysAndTwoRunsPrintTheSame)
{
	int status = -1;
	const std::string &output = RoundOutput(&status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_NE(output.find("\"player<1><LOOPBACK><Vodadi>\" killed \"bob<2><LOOPBACK><DIZ>\" with \"mpn\"\n"),
		std::string::npos)
		<< output;
	EXPECT_EQ(LinesWith(output, "event: name=player_death userid=2 attacker=1 weapon=mpn ").size(), 1u) << output;
	EXPECT_NE(output.find("client 1 \"player\" userid 1 team 2 frags 3 deaths 0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("client 2 \"bob\" userid 2 team 3 frags 0 deaths 1\n"), std::string::npos) << output;
	// Every command was predicted where the server took the player.
	EXPECT_EQ(output.find("pred error"), std::string::npos) << output;

	// cl_report_entities: index and class of each of the client's entities.
	std::map<int, std::string> classes;
	std::map<std::string, int> counts;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		int index = -1;
		char name[64];
		double origin[3];
		if (sscanf(line.c_str(), "%d %63s (%lf %lf %lf)", &index, name, &origin[0], &origin[1], &origin[2]) == 5)
		{
			classes[index] = name;
			++counts[name];
		}
	}
	EXPECT_EQ(classes[1], "CZYRPlayer") << output;
	EXPECT_EQ(classes[2], "CZYRPlayer") << output;
	EXPECT_EQ(counts["CWeaponMPN"], 2) << output;
	EXPECT_EQ(counts["CZYRGameRulesProxy"], 1) << output;
	EXPECT_EQ(counts["CZYRTeam"], 4) << output;
	EXPECT_EQ(counts["CWeaponGhost"], 1) << output;

	EXPECT_EQ(ComparableOutput(RunZyrHost(kLocalRound)), ComparableOutput(output));
}

// Each shot the client predicts plays the gun's "single_shot" sound
// ("Weapon_MPN.Single", weapons/smg_single.wav) once for the shooter, though
// the slow loopback has the client predict each command several times: the
// 30 rounds of the clip make 30 sounds, each at its own time.
TEST(LocalRound, EachPredictedShotPlaysItsSoundOnceOnTheShootersClient)
{
	int status = -1;
	const std::string &output = RoundOutput(&status);
	ASSERT_EQ(status, 0) << output;
	std::vector<std::string> times;
	for (const std::string &line : LinesWith(output, "wave=weapons/smg_single.wav"))
	{
		if (line.find("sound to 1: event=start entity=1 channel=1 ") == std::string::npos ||
			line.find(" source=client") == std::string::npos)
			continue;
		const size_t at = line.find(" time=");
		ASSERT_NE(at, std::string::npos) << line;
		times.push_back(line.substr(at + 6, line.find(' ', at + 6) - (at + 6)));
	}
	ASSERT_EQ(times.size(), 30u) << output;
	for (size_t i = 1; i < times.size(); ++i)
		EXPECT_LT(std::stod(times[i - 1]), std::stod(times[i])) << "shot " << i;
}
