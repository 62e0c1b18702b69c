// game/cfg/bots_match.cfg on test_ctg: alice says "hi", four bots join and
// fire all the time, two rounds are played; the log carries the chat line
// and the team joins, the journal the chat and round events, and two runs
// print the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

TEST(BotsMatch, AliceChatsFourBotsPlayTwoRoundsAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrbotsmatch");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost(
			"+sv_cheats 1 +developer 1 +maxplayers 8 +map test_ctg +exec bots_match", &status,
			"TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];
	EXPECT_NE(output.find("\"alice<1><LOOPBACK><Vodadi>\" say \"hi\"\n"), std::string::npos) << output;
	EXPECT_NE(output.find("\"alice<1><LOOPBACK><>\" entered the game\n"), std::string::npos) << output;
	EXPECT_NE(output.find(" event: name=player_say userid=1 text=hi priority=1"), std::string::npos) << output;
	EXPECT_GE(CountOccurrences(output, " event: name=game_round_restart"), 2u) << output;
	for (const char *bot : {"\"Bot01\"", "\"Bot02\"", "\"Bot03\"", "\"Bot04\""})
		EXPECT_NE(output.find(bot), std::string::npos) << bot;
	// Without "VModEnable 1" a client hears nobody.
	EXPECT_NE(output.find("voice: 1 \"alice\" hears nobody\n"), std::string::npos) << output;
	EXPECT_EQ(CountOccurrences(output, " hears nobody\n"), 5u);
	EXPECT_EQ(outputs[0], outputs[1]);
}
