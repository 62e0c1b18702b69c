// Every run docs/SCRIPTS.md gives for the bundled scripts (game/cfg/), as a
// user types it: each ends cleanly and reports no entity handle resolved in
// a destructor (RunZyrHost fails the case on such a line). One case per
// documented command, so that the integration program's entries share them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"
#include "testpaths.h"

namespace
{
struct ScriptRun
{
	std::string m_Name;      // the case's name: the script's, with its place
	std::string m_Arguments; // zyrhost's arguments as documented
};

// The documented command lines: indented lines beginning with "zyrhost ".
std::vector<ScriptRun> DocumentedRuns()
{
	std::vector<ScriptRun> runs;
	std::ifstream in(std::string(ZYR_SOURCE_DIR) + "/docs/SCRIPTS.md");
	std::string line;
	const std::string prefix = "    zyrhost ";
	while (std::getline(in, line))
	{
		if (line.rfind(prefix, 0) != 0)
			continue;
		ScriptRun run;
		run.m_Arguments = line.substr(prefix.size());
		// Named after the script it runs ("+exec <name>"), or the map.
		std::string name = "run";
		for (const char *key : {"+map ", "+exec "})
		{
			const size_t at = run.m_Arguments.find(key);
			if (at == std::string::npos)
				continue;
			std::istringstream word(run.m_Arguments.substr(at + strlen(key)));
			word >> name;
		}
		run.m_Name = std::to_string(runs.size() + 1) + "_" + name;
		runs.push_back(run);
	}
	return runs;
}

class BundledScripts : public ::testing::TestWithParam<ScriptRun>
{
};

TEST_P(BundledScripts, RunAsDocumentedEndCleanlyWithoutReadingHandlesInDestructors)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrscripts");
	std::filesystem::create_directories(dir);
	int status = -1;
	const std::string output = RunZyrHost(GetParam().m_Arguments, &status, "TMPDIR='" + dir.string() + "'");
	EXPECT_EQ(status, 0) << output;
	std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Documented, BundledScripts, ::testing::ValuesIn(DocumentedRuns()),
	[](const ::testing::TestParamInfo<ScriptRun> &info) { return info.param.m_Name; });

// The reference holds the commands this test runs: an empty or unread one
// would pass without running any.
TEST(BundledScriptsReference, HoldsTheDocumentedRuns)
{
	EXPECT_GE(DocumentedRuns().size(), 40u);
}
} // namespace
