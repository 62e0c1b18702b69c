// The talking allies of npcscene.so on test_allies: alice joins, walks up to
// ally1 and stands looking at it. ally1 greets her once when it first sees
// her in front of it and, once she has stared at it long enough, remarks on
// it (idle chatter drawn at random may come first and hold the remark back
// for the idle speech delay: the run lasts 30 s). Two runs print the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
// The response-rule trace lines of the output, in order.
std::vector<std::string> ResponseRuleLines(const std::string &output)
{
	std::vector<std::string> lines;
	std::istringstream in(output);
	std::string line;
	while (std::getline(in, line))
	{
		if (line.rfind("RESPONSERULES: ", 0) == 0)
			lines.push_back(line);
	}
	return lines;
}
} // namespace

TEST(AlliesRun, Ally1GreetsAliceOnceThenRemarksOnHerStareAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrallies");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHostWithServerLibrary(GameLibraryPath("npcscene.so"),
			"-searchpath " ZYR_FIXTURE_DIR "/npcs +sv_cheats 1 +developer 1 +map test_allies +client_connect alice "
			"+client_activate 1 +exec allies_greet +wait 2000 +quit",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];

	const std::vector<std::string> lines = ResponseRuleLines(output);
	ASSERT_FALSE(lines.empty()) << output;
	// Only the selected ally is traced, and it greets before anything else.
	for (const std::string &line : lines)
		EXPECT_EQ(line.rfind("RESPONSERULES: ally1 spoke '", 0), 0u) << line;
	EXPECT_EQ(lines.front(), "RESPONSERULES: ally1 spoke 'TLK_HELLO'. Found response '!TALK_HELLO'.") << output;
	EXPECT_EQ(CountOccurrences(output, "spoke 'TLK_HELLO'"), 1u) << output;
	size_t stares = 0;
	for (size_t i = 1; i < lines.size(); ++i)
		stares += lines[i] == "RESPONSERULES: ally1 spoke 'TLK_STARE'. Found response 'What are you looking at?'." ? 1 : 0;
	EXPECT_GE(stares, 1u) << output;
	EXPECT_EQ(outputs[0], outputs[1]);
}
