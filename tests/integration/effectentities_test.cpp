// test_effects through zyrhost the way a user runs it: alice joins, kills
// herself by the ragdoll magnet (with the player's physics shadow on, which
// turbo physics leaves out: the magnet reports its pull only on a physics
// object), and nine seconds of the map's effect
// entities play: lightning strikes every 2.5 s, bubbles every 1.5 s, the
// blood spray, the terrain morph, the tracer that names nothing, gusts that
// end before they start, the fish and the gibshooter gone after its burst;
// two runs print the same.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
const char *const kEffectArguments =
	"+sv_turbophysics 0 +developer 2 +maxplayers 2 +sv_cheats 1 +map test_effects +client_connect alice +client_activate 1 "
	"+exec join_team +wait 100 +ai_debug_ragdoll_magnets 1 +client_command 1 kill +wait 600 +report_entities "
	"+host_journal";

// The server ticks of the journal lines that hold every one of the parts.
std::vector<int> TicksOf(const std::string &out, const std::vector<std::string> &parts)
{
	std::vector<int> ticks;
	std::istringstream lines(out);
	std::string line;
	while (std::getline(lines, line))
	{
		bool all = line.size() > 1 && line[0] == '[';
		for (const std::string &part : parts)
			all = all && line.find(part) != std::string::npos;
		if (all)
			ticks.push_back(atoi(line.c_str() + 1));
	}
	return ticks;
}

void ExpectEvery(const std::vector<int> &ticks, float seconds, const char *what)
{
	ASSERT_GE(ticks.size(), 2u) << what;
	const int interval = static_cast<int>(seconds / 0.015f + 0.5f);
	for (size_t i = 1; i < ticks.size(); ++i)
		EXPECT_NEAR(ticks[i] - ticks[i - 1], interval, 1) << what << " " << i;
}
} // namespace

TEST(EffectEntitiesRun, TheMapsEffectsPlayAndTwoRunsAgree)
{
	const std::filesystem::path dir = TestWriteDirectory("zyreffects");
	std::array<std::string, 2> outputs;
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost(kEffectArguments, &status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &out = outputs[0];
	EXPECT_EQ(outputs[0], outputs[1]);

	EXPECT_EQ(out.find("Attempted to create unknown entity type"), std::string::npos) << out;
	// Lightning between two fixed points, its scroll held to 100.
	ExpectEvery(TicksOf(out, {"class=CTEBeamEntPoint ", " m_nSpeed=100 "}), 2.5f, "lightning");
	ExpectEvery(TicksOf(out, {"class=CTEFizz "}), 1.5f, "bubbles");
	EXPECT_FALSE(TicksOf(out, {"class=CTEEffectDispatch ", " effect=bloodspray", " m_fFlags=6 "}).empty()) << out;
	EXPECT_FALSE(TicksOf(out, {"terrainmod: type=1 "}).empty());
	EXPECT_EQ(CountOccurrences(out, "env_tracer: unknown entity \"nothing\"\n"), 1u);
	// The wind's gusts fire with no caller; the relay's parameter names them.
	const size_t end = out.find("output: (NULL,NULL) -> (relay,Trigger)(OnGustEnd)");
	const size_t start = out.find("output: (NULL,NULL) -> (relay,Trigger)(OnGustStart)");
	EXPECT_NE(end, std::string::npos);
	EXPECT_NE(start, std::string::npos);
	EXPECT_LT(end, start);
	EXPECT_NE(out.find("Ragdoll magnet adding "), std::string::npos);
	EXPECT_NE(out.find(" inches/sec to player\n"), std::string::npos);
	EXPECT_NE(out.find("Class: fish (6)"), std::string::npos);
	EXPECT_EQ(out.find("Class: gibshooter"), std::string::npos);
}
