// The player as the local client receives it: the server sends its players
// as the game's "CZYRPlayer", and the client makes each one its own game
// player, a C_ZYRPlayer, through that record (the report names it).
#include <gtest/gtest.h>

#include <memory>
#include <string>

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
