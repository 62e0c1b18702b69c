// The visual benchmark through zyrhost with the real client library: on the
// host's virtual clock (0.015 s a tick) a whole benchmark takes 77 seconds
// and then prints its 22 rows, every feature measured; a second short of
// that nothing is printed yet.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
// The lines of the output that are benchmark rows ("<rate> fps - <what>").
std::vector<std::string> Rows(const std::string &output)
{
	std::vector<std::string> rows;
	std::istringstream in(output);
	std::string line;
	while (std::getline(in, line))
	{
		if (line.find(" fps - ") != std::string::npos)
			rows.push_back(line);
	}
	return rows;
}

std::string RunBenchmark(float seconds)
{
	const int ticks = static_cast<int>(seconds / 0.015f);
	int status = -1;
	const std::string output =
		RunZyrHost("-client +map test_room +perfvisualbenchmark -ticks " + std::to_string(ticks), &status);
	EXPECT_EQ(status, 0) << output;
	return output;
}
} // namespace

TEST(PerfVisualBenchmark, AWholeBenchmarkTakesSeventySevenSecondsOfHostTimeAndPrintsTwentyTwoRows)
{
	EXPECT_TRUE(Rows(RunBenchmark(76.0f)).empty());

	const std::string output = RunBenchmark(78.0f);
	const std::vector<std::string> rows = Rows(output);
	ASSERT_EQ(rows.size(), 22u) << output;
	// One frame a tick: every run measured about 67 frames a second.
	for (const std::string &row : rows)
		EXPECT_EQ(row.rfind("67 fps - ", 0), 0u) << row;
	for (const char *what : {"67 fps - Default", "67 fps - world geometry", "67 fps - ropes"})
		EXPECT_NE(std::find(rows.begin(), rows.end(), what), rows.end()) << what;
}
