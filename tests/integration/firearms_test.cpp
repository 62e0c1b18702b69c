// The game's guns in the real server library, on test_rounds with
// two_teams.cfg: alice (team 2, Assault, loadout 0) spawns with the VAV45
// ("weapon_mpn") and the Tachi; holding the trigger sends bob (team 3), and
// only bob, each round as the "Shotgun Shot" temp entity; a client that
// turns after spawning shoots where it looks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "game/iservergamedll.h"
#include "game/playerstate.h"
#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
// The player's state block the engine reads (a call into the server library).
NO_DYNAMIC_TYPE_CHECK CPlayerState *StateBlock(CEngineHost &host, int clientIndex)
{
	IServerGameClients *clients = host.GetClients().GetServerClients();
	return clients ? clients->GetPlayerStateBlock(host.GetEngineServer().PEntityOfEntIndex(clientIndex)) : nullptr;
}

class ServerFirearms : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrfirearms");
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_pHost->SetMaxClients(2));
		ASSERT_TRUE(m_pHost->StartMap("test_rounds"));
	}
	// How often the text stands in the journal's lines of that kind.
	int Count(const char *kind, const std::string &text)
	{
		const std::string journal = Run((std::string("host_journal ") + kind + "\n").c_str());
		int count = 0;
		for (size_t at = journal.find(text); at != std::string::npos; at = journal.find(text, at + 1))
			++count;
		return count;
	}
};

TEST_F(ServerFirearms, AHeldTriggerSendsEveryRoundToTheOtherPlayerOnly)
{
	// "developer" lets input through in the first 3 s of a new game.
	Run("developer 1\nexec two_teams\n");
	m_pHost->RunTicks(TicksOf(1.0f));

	// Twenty ticks of a held trigger: 0.3 s, four cycles of the VAV45.
	Run("client_usercmd 1 buttons 1 count 20\n");
	m_pHost->RunTicks(20);
	const int shots = Count("te", "te to 2: class=CTEFireBullets");
	EXPECT_GE(shots, 3) << Run("host_journal te\n");
	EXPECT_EQ(Count("te", "class=CTEFireBullets"), shots) << "never to the shooter";
	EXPECT_EQ(Count("te", "m_iWeaponID=14 m_iMode=0"), shots) << Run("host_journal te\n");
	EXPECT_EQ(Count("te", "m_bTracer=0"), shots);
}
} // namespace

// After spawning, each client takes its spawn point's angles and the host
// sets the fix-angle mode back to none, so the player's own commands turn
// it: commands that give no angles keep the view, and a turn to pitch -60,
// yaw 45 sends the shot along it.
TEST_F(ServerFirearms, AClientThatTurnsAfterSpawningShootsWhereItLooks)
{
	Run("developer 1\nexec two_teams\n");
	m_pHost->RunTicks(TicksOf(1.0f));
	CHostClients &clients = m_pHost->GetClients();
	for (const int client : {1, 2})
	{
		const CPlayerState *state = StateBlock(*m_pHost, client);
		ASSERT_NE(state, nullptr);
		EXPECT_EQ(state->fixangle, FIXANGLE_NONE) << client;
		EXPECT_EQ(clients.GetViewAngles(client), state->v_angle) << client;
	}
	// Bob (a defender spawn, yaw 180) idles without angles: he keeps facing west.
	EXPECT_EQ(clients.GetViewAngles(2), QAngle(0, 180, 0));
	Run("client_usercmd 2 count 5\nclient_usercmd 1 pitch -60 yaw 45 count 5\n");
	m_pHost->RunTicks(5);
	// Angles travel as fractions of a turn.
	const auto expectAngles = [](const QAngle &angles, float pitch, float yaw) {
		EXPECT_NEAR(std::remainder(angles.x - pitch, 360.0f), 0.0f, 0.05f) << angles.x;
		EXPECT_NEAR(std::remainder(angles.y - yaw, 360.0f), 0.0f, 0.05f) << angles.y;
	};
	expectAngles(StateBlock(*m_pHost, 2)->v_angle, 0.0f, 180.0f);
	expectAngles(StateBlock(*m_pHost, 1)->v_angle, -60.0f, 45.0f);

	// Alice fires without giving angles again: along her view.
	Run("client_usercmd 1 buttons 1 count 2\n");
	m_pHost->RunTicks(2);
	const std::string journal = Run("host_journal te\n");
	const size_t shot = journal.rfind("class=CTEFireBullets");
	ASSERT_NE(shot, std::string::npos) << journal;
	const size_t at = journal.find("m_vecAngles[0]=", shot);
	float pitch = 0.0f, yaw = 0.0f;
	ASSERT_EQ(sscanf(journal.c_str() + at, "m_vecAngles[0]=%f m_vecAngles[1]=%f", &pitch, &yaw), 2) << journal;
	expectAngles(QAngle(pitch, yaw, 0.0f), -60.0f, 45.0f);
}
