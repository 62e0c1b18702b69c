// The player as the local client receives it: the server sends its players
// as the game's "CZYRPlayer", and the client makes each one its own game
// player, a C_ZYRPlayer, through that record (the report names it). A
// player on a controllable train drives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class PlayerOnTheClient : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartListenHost("player");
	}
};

TEST_F(PlayerOnTheClient, TheLocalClientsPlayerArrivesAsCZYRPlayer)
{
	std::string text = Run("developer 1; maxplayers 2; map test_room");
	{
		CSpewCapture spew;
		m_pHost->RunTicks(5);
		text += spew.Text();
	}
	EXPECT_EQ(text.find("no class CZYRPlayer"), std::string::npos) << text;
	const std::string report = Run("cl_report_entities");
	EXPECT_NE(report.find("   1 CZYRPlayer "), std::string::npos) << report;
}
} // namespace

namespace
{
// alice stands on the deck of test_tracktrain's train (input counts only
// after the level's first 3 s), steps onto it, takes its controls with the
// use key, gives it a forward step of throttle, rides it east for 100 ticks
// and lets the controls go with the use key again.
const char *const kTrainRide =
	"+sv_cheats 1 +map test_tracktrain +client_connect alice +client_activate 1 +exec join_team "
	"+client_usercmd 1 forward 0 count 210 +wait 210 +client_usercmd 1 forward 50 count 10 +wait 15 "
	"+host_showplayers 1 +wait 1 +host_showplayers 0 +client_usercmd 1 buttons 32 +wait 3 "
	"+client_usercmd 1 buttons 8 +wait 3 +client_usercmd 1 forward 0 count 100 +wait 100 "
	"+host_showplayers 1 +wait 1 +host_showplayers 0 +client_usercmd 1 buttons 32 +wait 3 "
	"+host_journal sound +host_journal usermsg -ticks 1";

// The x of each "player 1 origin" line, in order.
std::vector<float> AliceXs(const std::string &output)
{
	std::vector<float> xs;
	for (size_t at = output.find("player 1 origin "); at != std::string::npos;
		 at = output.find("player 1 origin ", at + 1))
		xs.push_back(std::stof(output.substr(at + 16)));
	return xs;
}
} // namespace

TEST(ZyrHostPlayer, UseOnAControllableTrainTakesItsControlsAndForwardDrivesIt)
{
	int status = -1;
	const std::string output = RunZyrHost(kTrainRide, &status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(CountOccurrences(output, "wave=plats/train_use1.wav"), 1u) << output;
	// The train's HUD: neutral once she takes the controls, slow after the
	// forward step, off when she lets go.
	const size_t neutral = output.find("name=Train state=1\n");
	const size_t slow = output.find("name=Train state=2\n");
	const size_t off = output.rfind("name=Train state=0\n");
	ASSERT_NE(neutral, std::string::npos) << output;
	ASSERT_NE(slow, std::string::npos) << output;
	ASSERT_NE(off, std::string::npos) << output;
	EXPECT_LT(neutral, slow);
	EXPECT_LT(slow, off);
	// Riding the train at a quarter of its full speed (50 units a second).
	const std::vector<float> xs = AliceXs(output);
	ASSERT_EQ(xs.size(), 2u) << output;
	EXPECT_GT(xs[1] - xs[0], 60.0f) << output;
	EXPECT_LT(xs[1] - xs[0], 90.0f) << output;
}
