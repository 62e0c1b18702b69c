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
		m_WriteDir = TestWriteDirectory("player");
		m_pHost = std::make_unique<CEngineHost>();
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ServerLibraryPath().c_str()));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->LoadClientLibrary(GameLibraryPath("client.so").c_str()));
		ASSERT_TRUE(m_pHost->InitClientLibrary());
		m_pHost->GetLocalClient().SetEnabled(true);
		ASSERT_TRUE(m_pHost->StartGame());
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
