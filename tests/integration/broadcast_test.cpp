// The broadcast director on test_ctg through the host's broadcast server:
// the relay connects, the spectators are told to wait until the 1-s delay is
// covered, then the director's chase shots follow the four firing bots
// (printed at developer level 1), and two runs print the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "serverhost.h"

TEST(Broadcast, TheDirectorsShotsFollowTheBotsAfterTheWaitingNoticeAndTwoRunsPrintTheSame)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrbroadcast");
	std::string outputs[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		outputs[run] = ComparableOutput(RunZyrHost("-dedicated +sv_cheats 1 +developer 1 +maxplayers 8 +map test_ctg "
												   "+tv_delay 1 +host_tv RerediZO +bot_add +bot_add +bot_add +bot_add "
												   "+bot_flipout 1 +wait 2500 +quit",
			&status, "TMPDIR='" + tmp.string() + "'"));
		EXPECT_EQ(status, 0) << outputs[run];
	}
	std::filesystem::remove_all(dir);
	const std::string &output = outputs[0];
	EXPECT_NE(output.find("host_tv: RerediZO relays from client 1\n"), std::string::npos) << output;
	const size_t wait = output.find("tv: hltv_message text Please wait for broadcast to start ...\n");
	const size_t chase = output.find("tv: hltv_chase target1 ");
	ASSERT_NE(wait, std::string::npos) << output;
	ASSERT_NE(chase, std::string::npos) << output;
	EXPECT_LT(wait, chase);
	// A hit's chase (96 units, two players) and ranked players' chases
	// (112 units).
	EXPECT_NE(output.find(" distance 96 ineye "), std::string::npos) << output;
	EXPECT_NE(output.find(" distance 112 "), std::string::npos) << output;
	EXPECT_EQ(outputs[0], outputs[1]);
}
