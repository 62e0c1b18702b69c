// The ghost in the client's compilation: its table, the library's list of
// ghosts in construction order, and the carrier's team.
#include "game_shared/player/zyrghost.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/core/classmap.h"
#include "client/game/zyrplayer.h"
#include "game/clientclass.h"
#include "tests/client/animation/animationfixture.h"

class ClientGhostTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_nGhostsBefore = g_Ghosts.Count();
	}
	void TearDown() override
	{
		ClientAnimationTest::TearDown();
		EXPECT_EQ(g_Ghosts.Count(), m_nGhostsBefore);
	}

	int m_nGhostsBefore = 0;
};

TEST_F(ClientGhostTest, AGhostArrivesAsAWeaponOfTheGameAndJoinsTheList)
{
	ReceivePropTable *table = C_WeaponGhost::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_WeaponGhost");
	ASSERT_EQ(table->GetNumProps(), 1);
	EXPECT_EQ(table->GetProp(0)->GetDataTable(), C_WeaponZYRBase::GetReceiveTable());

	// The network record's create function makes a listed ghost.
	CClientClassRecord *record = g_pClientClassHead;
	while (record && strcmp(record->GetName(), "CWeaponGhost") != 0)
		record = record->GetNext();
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->GetTable(), table);
	IClientNetworkable *made = record->m_pCreateFn(300, 1);
	C_WeaponGhost *ghost = ToGhost(static_cast<C_BaseEntity *>(made));
	ASSERT_NE(ghost, nullptr);
	EXPECT_EQ(g_Ghosts.Count(), m_nGhostsBefore + 1);
	EXPECT_EQ(g_Ghosts[g_Ghosts.Count() - 1], ghost);
	EXPECT_EQ(ghost->GetWeaponId(), 18);
	// A carrier is found by this classname.
	EXPECT_STREQ(ghost->GetClassname(), "weapon_ghost");
	delete ghost;
}

// Destroying the first of two ghosts leaves the second as the list's only
// addition, in order.
TEST_F(ClientGhostTest, TheListKeepsTheOtherGhostsInOrder)
{
	C_WeaponGhost *first = new C_WeaponGhost;
	C_WeaponGhost *second = new C_WeaponGhost;
	C_WeaponGhost *third = new C_WeaponGhost;
	delete first;
	ASSERT_EQ(g_Ghosts.Count(), m_nGhostsBefore + 2);
	EXPECT_EQ(g_Ghosts[m_nGhostsBefore], second);
	EXPECT_EQ(g_Ghosts[m_nGhostsBefore + 1], third);
	delete third;
	delete second;
}

// A dropped ghost reports carrier team -1; a carrier's team is its own.
TEST_F(ClientGhostTest, TheCarrierTeamIsTheOwnersOrMinusOneWhenDropped)
{
	C_WeaponGhost *ghost = Make<C_WeaponGhost>("models/weapons/v_mpn.mdl");
	EXPECT_EQ(ghost->GetCarrierTeam(), -1);
	C_ZYRPlayer *carrier = Make<C_ZYRPlayer>("models/player.mdl");
	carrier->m_iTeamNum = 3;
	ghost->m_hOwner = carrier->GetRefEHandle();
	EXPECT_EQ(ghost->GetCarrierTeam(), 3);
	ghost->m_hOwner.Term();
	EXPECT_EQ(ghost->GetCarrierTeam(), -1);
}
