// The game's guns in the real server library, on test_rounds with
// two_teams.cfg: alice (team 2, Assault, loadout 0) spawns with the VAV45
// ("weapon_mpn") and the Tachi; holding the trigger sends bob (team 3), and
// only bob, each round as the "Shotgun Shot" temp entity.
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "serverhost.h"

namespace
{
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
