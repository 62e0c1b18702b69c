// The rules in the running server: "scores" reads the clients through the
// player facts, a name change keeps its per-cent signs as text, and the
// time limit ends the level at the next map of "mapcycle.txt".
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class ServerRules : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrrules");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap("test_room"));
	}
	void TearDown() override
	{
		Run("mp_timelimit 0\n");
		ServerHostTest::TearDown();
	}
};
} // namespace

TEST_F(ServerRules, ScoresListTheClientsAndANameStaysText)
{
	Run("client_connect alice\nclient_activate 1\nclient_connect bert\nclient_activate 2\n");
	m_pHost->RunTicks(2);
	Run("client_setting 2 name \"50%s%n\"\n");
	const std::string output = Run("scores\n");
	EXPECT_NE(output.find("client 1 \"alice\" userid 1 team 0 frags 0 deaths 0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("client 2 \"50%s%n\" userid 2 team 0 frags 0 deaths 0\n"), std::string::npos) << output;
}

TEST_F(ServerRules, TheTimeLimitChangesToTheNextLevelOfTheCycle)
{
	Run("client_connect alice\nclient_activate 1\n");
	m_pHost->RunTicks(2);
	// 0.01 minutes: 0.6 s, 40 ticks.
	Run("mp_timelimit 0.01\n");
	CSpewCapture spew;
	int ticks = 0;
	while (ticks < 60 && std::string(m_pHost->GetMapName()) == "test_room")
	{
		m_pHost->RunTicks(1);
		++ticks;
	}
	EXPECT_EQ(ticks + 2, 40) << "the limit is reached at tick 40 (0.6 s)";
	EXPECT_NE(spew.Text().find("CHANGE LEVEL: test_room2\n"), std::string::npos) << spew.Text();
	EXPECT_STREQ(m_pHost->GetMapName(), "test_room2");
}
