// The listen host's client takes the rules the server names: each level's
// "GameRulesCreation" string creates the game's rules on the client, which
// report themselves as the level ends.
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
class LocalClientRules : public ServerHostTest
{
protected:
	void SetUp() override
	{
		m_WriteDir = TestWriteDirectory("clientgamerules");
		m_pHost = std::make_unique<CEngineHost>();
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ServerLibraryPath().c_str()));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->LoadClientLibrary(GameLibraryPath("client.so").c_str()));
		ASSERT_TRUE(m_pHost->InitClientLibrary());
		m_pHost->GetLocalClient().SetEnabled(true);
		ASSERT_TRUE(m_pHost->StartGame());
	}
	void TearDown() override
	{
		if (m_pHost)
			Run("developer 0");
		ServerHostTest::TearDown();
	}
};

TEST_F(LocalClientRules, EachLevelsRulesAreTheGamesOnTheClient)
{
	std::string output = Run("developer 1; maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	output += Run("map test_ctg");
	m_pHost->RunTicks(5);
	output += Run("map test_room");
	EXPECT_EQ(output.find("missing gamerules class"), std::string::npos) << output;
	// Both levels ended with the game's rules on the client: the second
	// level's table was hooked again.
	size_t count = 0;
	for (size_t at = output.find("Client CZYRGameRules::LevelShutdown\n"); at != std::string::npos;
		 at = output.find("Client CZYRGameRules::LevelShutdown\n", at + 1))
		++count;
	EXPECT_EQ(count, 2u) << output;
}

} // namespace
