// The client animates the server's models: on test_anim the walking cycler
// ("walker", models/walker.mdl on its walk) breathes through the walk's own
// client event (5004 "Walker.Breath"), played by the client library once a
// walk cycle (31 frames at 30 a second); two runs print the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
const char *const kWalkerRun = "-client +developer 1 +map test_anim +wait 200 +host_journal sound +quit";
}

TEST(ClientAnimation, TheWalkingCyclerBreathesFromItsOwnClientEventOnceAWalkCycle)
{
	int status = 0;
	const std::string output = RunZyrHost(kWalkerRun, &status);
	ASSERT_EQ(status, 0) << output;
	const std::regex breath(R"(sound to 1: event=start entity=(\d+) channel=2 wave=walker/breath\.wav .* time=([0-9.]+) source=client)");
	std::vector<float> times;
	std::string entity;
	for (std::sregex_iterator it(output.begin(), output.end(), breath), end; it != end; ++it)
	{
		if (!entity.empty())
		{
			EXPECT_EQ((*it)[1].str(), entity);
		}
		entity = (*it)[1].str();
		times.push_back(std::strtof((*it)[2].str().c_str(), nullptr));
	}
	// Three seconds, the walk starting after two hits at spawn: two breaths.
	ASSERT_EQ(times.size(), 2u) << output;
	EXPECT_EQ(CountOccurrences(output, "walker/breath.wav"), 2u);
	// The client interpolates the received cycle (its history starts again
	// only when a sequence restarts), so an event is heard within a few
	// ticks of where the cycle itself passes it: one cycle apart, to 0.05 s.
	const float cycle = 31.0f / 30.0f;
	EXPECT_NEAR(times[1] - times[0], cycle, 0.05f);

	EXPECT_EQ(ComparableOutput(RunZyrHost(kWalkerRun)), ComparableOutput(output));
}
