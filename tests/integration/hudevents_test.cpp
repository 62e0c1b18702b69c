// Game events reach the local client's listeners over the loopback: the
// engine's "server_spawn" at each level start (with the server's name), and
// the server's "player_death", which the client's death notices print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/igameevents.h"
#include "host/core/clientservices.h"
#include "host/core/enginehost.h"
#include "host/core/gameeventmanager.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
// Notes each event it hears on the client's side: its name and one value.
class CClientListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent *event) override
	{
		const std::string name = event->GetName();
		m_Heard.push_back(name + (name == "server_spawn" ? std::string(" ") + event->GetString("mapname") + " " +
																  event->GetString("hostname")
														 : " " + std::to_string(event->GetInt("userid"))));
	}
	std::vector<std::string> m_Heard;
};

class HudEvents : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartListenHost("hudevents");
		if (HasFatalFailure())
			return;
		m_pHost->GetGameEvents().AddListener(&m_Listener, "server_spawn", false);
		m_pHost->GetGameEvents().AddListener(&m_Listener, "player_death", false);
	}
	void TearDown() override
	{
		if (m_pHost)
			m_pHost->GetGameEvents().RemoveListener(&m_Listener);
		ServerHostTest::TearDown();
	}

	CClientListener m_Listener;
};
} // namespace

TEST_F(HudEvents, EachLevelStartAndAKillReachTheLocalClientsListeners)
{
	Run("map test_room");
	m_pHost->RunTicks(4);
	EXPECT_EQ(m_Listener.m_Heard, std::vector<std::string>{"server_spawn test_room Zyrkaven"});

	// The server's event for the local player (user id 1) killed by nobody.
	CGameEventManager &events = m_pHost->GetGameEvents();
	IGameEvent *death = events.CreateEvent("player_death");
	ASSERT_NE(death, nullptr);
	death->SetInt("userid", 1);
	death->SetInt("attacker", 0);
	death->SetString("weapon", "world");
	events.FireEvent(death);
	{
		CSpewCapture spew;
		m_pHost->RunTicks(4);
		EXPECT_EQ(m_Listener.m_Heard, (std::vector<std::string>{"server_spawn test_room Zyrkaven", "player_death 1"}));
		// The client's death notices print the kill (the name is the player
		// resource's for the slot).
		EXPECT_NE(spew.Text().find(" suicided.\n"), std::string::npos) << spew.Text();
	}

	Run("map test_room");
	m_pHost->RunTicks(4);
	ASSERT_EQ(m_Listener.m_Heard.size(), 3u);
	EXPECT_EQ(m_Listener.m_Heard[2], "server_spawn test_room Zyrkaven") << "fired again at the next level start";
}

TEST_F(HudEvents, TheLoadingImageSwitchIsWhatTheEngineClientReports)
{
	EXPECT_FALSE(m_pHost->GetEngineClient().IsDrawingLoadingImage());
	Run("host_loading 1");
	EXPECT_TRUE(m_pHost->GetEngineClient().IsDrawingLoadingImage());
	Run("host_loading 0");
	EXPECT_FALSE(m_pHost->GetEngineClient().IsDrawingLoadingImage());
}

TEST_F(HudEvents, ThePauseSwitchIsWhatTheEngineClientReports)
{
	EXPECT_FALSE(m_pHost->GetEngineClient().IsPaused());
	Run("host_paused 1");
	EXPECT_TRUE(m_pHost->GetEngineClient().IsPaused());
	EXPECT_FALSE(m_pHost->GetEngineClient().IsDrawingLoadingImage()) << "the two switches are apart";
	Run("host_paused 0");
	EXPECT_FALSE(m_pHost->GetEngineClient().IsPaused());
}
