// Trains and the wind in the real server library on the host: in
// test_trains the track train runs round its loop of four nodes, passing
// each ("OnPass" printed with "developer 2") in order about 2 s apart and
// round again, alike in two runs; the wind blows its two crates east, along
// its yaw. On test_traincontrols a player drives the train from its
// controls and rides it. On test_trainstart the train starts past a player
// behind it without taking her along, and carries one on its deck; a
// waiting train's physics object is where the train is.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class TrainsMap : public ServerHostTest
{
protected:
	// Runs test_trains for 700 ticks with developer 2: each node pass with
	// the tick it was printed in; the physics dump after the run.
	std::vector<std::pair<std::string, int>> RunMap(std::string *dump)
	{
		std::vector<std::pair<std::string, int>> passes;
		StartHost("zyrtrains");
		if (HasFatalFailure())
			return passes;
		// What the level start printed (Run captures it).
		Collect(Run("developer 2\nmaxplayers 2\nmap test_trains\n"), passes);
		for (int tick = 0; tick < 700; ++tick)
		{
			CSpewCapture spew;
			m_pHost->RunTicks(1);
			Collect(spew.Text(), passes);
		}
		*dump = Run("host_physics_dump\n");
		return passes;
	}

	void Collect(const std::string &text, std::vector<std::pair<std::string, int>> &passes)
	{
		for (const char *node : {"t1", "t2", "t3", "t4"})
		{
			const std::string line = std::string("-> (pass_log,Trigger)(") + node + ")";
			for (size_t n = CountOccurrences(text, line); n > 0; --n)
				passes.emplace_back(node, m_pHost->IsLevelActive() ? m_pHost->GetGlobals().m_nTickCount : 0);
		}
	}

	// The x and y of each wind crate in the physics dump (the fire corner's
	// crate lies in the west half, the wind's in the east).
	static std::vector<std::pair<float, float>> Crates(const std::string &dump)
	{
		std::vector<std::pair<float, float>> places;
		std::istringstream lines(dump);
		for (std::string line; std::getline(lines, line);)
		{
			const size_t crate = line.find("models/props/crate.mdl (");
			if (crate == std::string::npos)
				continue;
			std::istringstream place(line.substr(crate + 24));
			float x = 0.0f, y = 0.0f;
			place >> x >> y;
			if (x > 0.0f)
				places.emplace_back(x, y);
		}
		return places;
	}
};
} // namespace

TEST_F(TrainsMap, TheTrainPassesItsNodesInOrderRoundTheLoopAndTheWindBlowsEast)
{
	std::string dump;
	const std::vector<std::pair<std::string, int>> passes = RunMap(&dump);
	ASSERT_GE(passes.size(), 6u);
	const char *order[] = {"t1", "t2", "t3", "t4", "t1", "t2"};
	for (size_t i = 0; i < 6; ++i)
	{
		EXPECT_EQ(passes[i].first, order[i]) << i;
		if (i >= 2)
		{
			// 200 units at 100 a second; a few units are cut at each corner.
			const float seconds = static_cast<float>(passes[i].second - passes[i - 1].second) * 0.015f;
			EXPECT_NEAR(seconds, 2.0f, 0.1f) << i;
		}
	}

	const std::vector<std::pair<float, float>> crates = Crates(dump);
	ASSERT_EQ(crates.size(), 2u) << dump;
	for (const auto &[x, y] : crates)
	{
		EXPECT_GT(x, 300.0f) << "blown east from x 280";
		EXPECT_GT(x - 280.0f, std::fabs(y - (y < -300.0f ? -340.0f : -260.0f))) << "mostly along the yaw";
	}

	m_pHost.reset();
	std::string again;
	EXPECT_EQ(RunMap(&again), passes);
}

namespace
{
// alice stands on test_traincontrols' train, inside its controls (input
// counts only after the level's first 3 s), takes them with the use key and
// steps the throttle forward: 50 units a second for 200 ticks, then 100 for
// 200 more, her place and the train's printed at the start and after each
// stretch. Then she lets go with the use key, takes the controls again, and
// lets go by stepping sideways.
const char *const kDriverRide =
	"+sv_cheats 1 +map test_traincontrols +client_connect alice +client_activate 1 +exec join_team "
	"+client_usercmd 1 forward 0 count 210 +wait 210 +client_usercmd 1 buttons 32 +wait 3 "
	"+client_usercmd 1 buttons 8 +wait 2 +host_showplayers 1 +wait 1 +host_showplayers 0 +host_physics_dump "
	"+client_usercmd 1 forward 0 count 200 +wait 200 +host_showplayers 1 +wait 1 +host_showplayers 0 "
	"+host_physics_dump +client_usercmd 1 buttons 8 +wait 2 +client_usercmd 1 forward 0 count 200 +wait 200 "
	"+host_showplayers 1 +wait 1 +host_showplayers 0 +host_physics_dump +client_usercmd 1 buttons 32 +wait 3 "
	"+client_usercmd 1 buttons 0 +wait 2 +client_usercmd 1 buttons 32 +wait 3 "
	"+client_usercmd 1 buttons 512 side -100 count 5 +wait 5 "
	"+host_journal usermsg -ticks 1";

struct RidePlace
{
	float m_flPlayerX, m_flPlayerZ, m_flTrainX;
};

// At each physics dump: the x and z of the last "player 1 origin" line
// before it and the x of the train's brush model in it.
std::vector<RidePlace> RidePlaces(const std::string &output)
{
	std::vector<RidePlace> places;
	std::istringstream lines(output);
	float playerX = 0.0f, playerZ = 0.0f;
	for (std::string line; std::getline(lines, line);)
	{
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (sscanf(line.c_str(), "player 1 origin %f %f %f", &x, &y, &z) == 3)
		{
			playerX = x;
			playerZ = z;
		}
		else if (line.find(" *1 ") != std::string::npos && sscanf(line.c_str() + line.find('(') + 1, "%f", &x) == 1)
		{
			places.push_back({playerX, playerZ, x});
		}
	}
	return places;
}
} // namespace

// A driver rides the train she drives: she keeps her place on its deck at
// both throttle steps, and leaves the controls by the use key and by
// stepping aside.
TEST(ZyrHostTrains, TheDriverRidesHerTrainAtBothSpeedsAndLetsGoByUseOrBySteppingAside)
{
	int status = -1;
	const std::string output = RunZyrHost(kDriverRide, &status);
	ASSERT_EQ(status, 0) << output;
	const std::vector<RidePlace> places = RidePlaces(output);
	ASSERT_EQ(places.size(), 3u) << output;
	// 200 ticks of 0.015 s: 150 units at 50 a second, 300 at 100.
	EXPECT_NEAR(places[1].m_flTrainX - places[0].m_flTrainX, 150.0f, 5.0f) << output;
	EXPECT_NEAR(places[2].m_flTrainX - places[1].m_flTrainX, 300.0f, 5.0f) << output;
	for (const RidePlace &place : places)
	{
		// Where she stood when she took the controls: the deck's middle, on
		// its top (z 16, resting within the 2 units of the ground test).
		EXPECT_NEAR(place.m_flPlayerX - place.m_flTrainX, places[0].m_flPlayerX - places[0].m_flTrainX, 0.5f)
			<< output;
		EXPECT_GE(place.m_flPlayerZ, 16.0f) << output;
		EXPECT_LE(place.m_flPlayerZ, 18.0f) << output;
	}
	// The train HUD: neutral on taking the controls, slow and medium at the
	// two steps, off when the use key lets go, medium again when she takes
	// them back, off when she steps aside.
	std::vector<int> states;
	for (size_t at = output.find("name=Train state="); at != std::string::npos;
		 at = output.find("name=Train state=", at + 1))
		states.push_back(std::stoi(output.substr(at + 17)));
	EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 0, 3, 0})) << output;
}

namespace
{
struct DumpedPlace
{
	float m_flX, m_flY, m_flZ;
};

// The first three numbers after the marker on each line that holds it
// (after the marker's next '(' when it is given).
std::vector<DumpedPlace> Places(const std::string &output, const std::string &marker, bool inBrackets)
{
	std::vector<DumpedPlace> places;
	std::istringstream lines(output);
	for (std::string line; std::getline(lines, line);)
	{
		size_t at = line.find(marker);
		if (at == std::string::npos)
			continue;
		at = inBrackets ? line.find('(', at) : at + marker.size();
		DumpedPlace place = {};
		if (at != std::string::npos &&
			sscanf(line.c_str() + at + (inBrackets ? 1 : 0), "%f %f %f", &place.m_flX, &place.m_flY, &place.m_flZ) == 3)
			places.push_back(place);
	}
	return places;
}

// The train's brush model (*1) in each physics dump; each "player 1 origin"
// line's place.
std::vector<DumpedPlace> TrainPlaces(const std::string &output) { return Places(output, " *1 ", true); }
std::vector<DumpedPlace> PlayerPlaces(const std::string &output) { return Places(output, "player 1 origin ", false); }
} // namespace

// test_trainstart's train starts east 2 s into the map (tick 133 or so).
// alice, a client that sends no commands, spawns 8 units behind its back
// end: her place is printed for the 200 ticks from tick 100, most of them
// with the train running, and she never moves, nor is she reported inside
// the train.
TEST(ZyrHostTrains, APlayerBehindAStartingTrainWhoSendsNoCommandsStaysWhereSheIs)
{
	int status = -1;
	const std::string output = RunZyrHost(
		"-dedicated +maxplayers 2 +map test_trainstart +client_connect alice +client_activate 1 +exec join_team "
		"+wait 100 +host_showplayers 1 +wait 200 +host_showplayers 0 +host_physics_dump",
		&status);
	ASSERT_EQ(status, 0) << output;
	const std::vector<DumpedPlace> train = TrainPlaces(output);
	ASSERT_EQ(train.size(), 1u) << output;
	EXPECT_GT(train[0].m_flX, -900.0f + 200.0f) << "the train ran east\n" << output;
	const std::vector<DumpedPlace> alice = PlayerPlaces(output);
	ASSERT_GE(alice.size(), 200u) << output;
	for (const DumpedPlace &place : alice)
	{
		ASSERT_EQ(place.m_flX, -1004.0f) << output;
		ASSERT_EQ(place.m_flY, 0.0f) << output;
	}
	EXPECT_EQ(CountOccurrences(output, "Interpenetrating entities!"), 0u) << output;
}

// bob, on the train's deck and sending idle commands, rides it: once it
// runs (tick 200) and 200 ticks later he stands at the same place on its
// deck, its middle.
TEST(ZyrHostTrains, APlayerOnAStartingTrainsDeckIsCarried)
{
	int status = -1;
	const std::string output = RunZyrHost(
		"-dedicated +maxplayers 2 +map test_trainstart +client_connect bob +client_activate 1 "
		"+client_command 1 jointeam 3 +client_command 1 setclass 1 +client_command 1 playerready "
		"+client_command 1 playerready +client_usercmd 1 forward 0 count 410 +wait 200 "
		"+host_showplayers 1 +wait 1 +host_showplayers 0 +host_physics_dump +wait 200 "
		"+host_showplayers 1 +wait 1 +host_showplayers 0 +host_physics_dump",
		&status);
	ASSERT_EQ(status, 0) << output;
	const std::vector<RidePlace> places = RidePlaces(output);
	ASSERT_EQ(places.size(), 2u) << output;
	EXPECT_GT(places[0].m_flTrainX, -900.0f) << "running\n" << output;
	// 200 ticks of 0.015 s at 130 units a second.
	EXPECT_NEAR(places[1].m_flTrainX - places[0].m_flTrainX, 390.0f, 5.0f) << output;
	for (const RidePlace &place : places)
	{
		EXPECT_NEAR(place.m_flPlayerX - place.m_flTrainX, 0.0f, 0.5f) << output;
		EXPECT_GE(place.m_flPlayerZ, 16.0f) << output;
		EXPECT_LE(place.m_flPlayerZ, 18.0f) << output;
	}
}

// The trains of test_traincontrols and test_trainstart have no "origin":
// they go to their first path node at spawn, and wait there. Their physics
// objects are there from the first tick on, and stay there.
TEST(ZyrHostTrains, AWaitingTrainsPhysicsObjectIsWhereTheTrainIs)
{
	const struct
	{
		const char *map;
		DumpedPlace node;
	} cases[] = {
		{"test_traincontrols", {-300.0f, 0.0f, 8.0f}},
		{"test_trainstart", {-900.0f, 0.0f, 8.0f}},
	};
	for (const auto &c : cases)
	{
		int status = -1;
		const std::string output = RunZyrHost(std::string("-dedicated +map ") + c.map +
												  " +wait 1 +host_physics_dump +wait 100 +host_physics_dump",
			&status);
		ASSERT_EQ(status, 0) << output;
		const std::vector<DumpedPlace> places = TrainPlaces(output);
		ASSERT_EQ(places.size(), 2u) << output;
		for (const DumpedPlace &place : places)
		{
			EXPECT_NEAR(place.m_flX, c.node.m_flX, 0.01f) << c.map << "\n" << output;
			EXPECT_NEAR(place.m_flY, c.node.m_flY, 0.01f) << c.map << "\n" << output;
			EXPECT_NEAR(place.m_flZ, c.node.m_flZ, 0.01f) << c.map << "\n" << output;
		}
	}
}
