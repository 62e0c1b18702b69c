// Trains and the wind in the real server library on the host: in
// test_trains the track train runs round its loop of four nodes, passing
// each ("OnPass" printed with "developer 2") in order about 2 s apart and
// round again, alike in two runs; the wind blows its two crates east, along
// its yaw.
#include <gtest/gtest.h>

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
