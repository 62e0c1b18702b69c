// game/cfg/drive_armour.cfg on test_armour through zyrhost: alice climbs
// into the mobile armour, rides it forward (never faster than the armour's
// 56.76 units a second), stays in after a use inside the first 3 s, turns
// left with lean held and climbs out with use after 3 s; two runs print the
// same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
struct Sample
{
	float x, y, z;
};

// The "player 1 origin x y z health h" lines, in order.
std::vector<Sample> AliceOrigins(const std::string &output)
{
	std::vector<Sample> samples;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		Sample s{};
		int health = 0;
		if (sscanf(line.c_str(), "player 1 origin %f %f %f health %d", &s.x, &s.y, &s.z, &health) == 4)
			samples.push_back(s);
	}
	return samples;
}

TEST(ArmourRun, AliceDrivesTheArmourAndLeavesItOnlyAfterThreeSeconds)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrarmour");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = RunZyrHost("+developer 1 +maxplayers 1 +map test_armour +exec drive_armour", &status,
			"TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	EXPECT_EQ(ComparableOutput(outputs[0]), ComparableOutput(outputs[1]));

	const std::vector<Sample> samples = AliceOrigins(outputs[0]);
	ASSERT_GE(samples.size(), 10u) << outputs[0];
	// In the armour: she sits at its origin (the armour stands on the floor
	// 3 units below its hull's foot) and rides east with it; the 2 s of
	// forward (133 ticks) and the use after them cover at most 56.76 units
	// a second.
	const Sample &first = samples.front();
	const Sample &riding = samples[samples.size() - 2];
	EXPECT_NEAR(first.x, -560.0f, 1.0f) << outputs[0];
	EXPECT_NEAR(first.z, -2.969f, 0.01f);
	EXPECT_NEAR(riding.z, -2.969f, 0.01f) << "still in after a use inside the first 3 s";
	EXPECT_GT(riding.x - first.x, 50.0f);
	EXPECT_LE(riding.x - first.x, 56.76f * 134 * 0.015f + 0.01f);
	// Out after 3 s, 100 above and 100 behind the armour, which had turned
	// left (behind it lies to the south-west).
	const Sample &out = samples.back();
	EXPECT_GT(out.z, 80.0f) << outputs[0];
	EXPECT_LT(out.y, -10.0f);
	EXPECT_LT(out.x, riding.x);
}
} // namespace
