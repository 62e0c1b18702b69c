// The player animation event temp entity: its table, who receives it, and
// what a client decodes.
#include <gtest/gtest.h>

#include "entitytest.h"
#include "game_shared/util/predictionsystem.h"
#include "server/game/teplayeranimevent.h"
#include "server/player/baseplayer.h"
#include "testgamerules.h"

namespace
{
class PlayerAnimEventTest : public EntityTest<>
{
protected:
	void SetUp() override { m_Engine.Globals().m_nMaxClients = 4; }
	void TearDown() override
	{
		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
		EntityTest::TearDown();
	}
	CBasePlayer *Player(int slot)
	{
		m_Context.ReserveEdict(slot);
		return Make<CBasePlayer>("player");
	}
	CTestGameRules m_Rules;
};

TEST_F(PlayerAnimEventTest, GoesToThePlayersSeeingTheEyeShooterIncluded)
{
	CBasePlayer *player = Player(1);
	CBasePlayer *other = Player(2);
	Player(3);
	m_Engine.SetClientsSeeing({1, 2});
	// The event is not predicted by its player's client: it is not left out.
	IPredictionSystem::SetPredictingPlayerForAll(player);
	TE_PlayerAnimEvent(other, 4);
	TE_PlayerAnimEvent(player, 7);

	ASSERT_EQ(m_Engine.TempEntities().size(), 2u);
	const CFakeEngine::TempEntitySent &sent = m_Engine.TempEntities()[1];
	EXPECT_EQ(sent.table, "DT_TEPlayerAnimEvent");
	EXPECT_EQ(sent.recipients, (std::vector<int>{1, 2}));
	EXPECT_EQ(sent.delay, 0.0f);
	EXPECT_EQ(sent.Field("m_iEvent"), "7");
	EXPECT_EQ(m_Engine.TempEntities()[0].Field("m_iEvent"), "4");
	EXPECT_NE(sent.Field("m_hPlayer"), m_Engine.TempEntities()[0].Field("m_hPlayer"));
	EXPECT_EQ(g_TEPlayerAnimEvent.m_hPlayer.Get(), player);

	// No player: nothing sent.
	TE_PlayerAnimEvent(nullptr, 1);
	EXPECT_EQ(m_Engine.TempEntities().size(), 2u);
}
} // namespace
