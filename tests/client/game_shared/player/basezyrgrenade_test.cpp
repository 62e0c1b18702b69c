// The client's build of the hand grenades: their tables, the pin held while
// attack is held, the throw on the first frame after the release (not
// before the pin animation is over), the redraw awaited without a round
// taken, and the cycle cleared by a holster or an empty pouch.
#include "game_shared/player/basezyrgrenade.h"

#include <gtest/gtest.h>

#include "client/core/receivetable.h"
#include "client/player/baseviewmodel.h"
#include "clientweaponfixture.h"
#include "game/clientclass.h"
#include "game_shared/player/usercmd.h"

namespace
{
class ClientGrenadeTest : public GameWeaponClientTest
{
protected:
	C_ZYRGrenade *Grenade(int rounds)
	{
		C_BaseViewModel *viewModel = Make<C_BaseViewModel>("models/weapons/v_grenade.mdl");
		m_pPlayer->m_hViewModel[0] = viewModel->GetRefEHandle();
		return Held<C_ZYRGrenade>("weapon_grenade", "v_grenade", -1, -1, rounds);
	}
	void Frame(C_ZYRGrenade *grenade, int buttons)
	{
		Advance(0.015f);
		m_pPlayer->m_nButtons = buttons;
		grenade->PostFrameUpdate();
	}
};
} // namespace

TEST_F(ClientGrenadeTest, BothGrenadesReceiveTheCycleOverTheWeaponTable)
{
	ReceivePropTable *base = C_BaseZYRGrenade::GetReceiveTable();
	EXPECT_STREQ(base->GetName(), "DT_BaseZYRGrenade");
	ASSERT_EQ(base->GetNumProps(), 4);
	EXPECT_EQ(base->GetProp(0)->GetDataTable(), C_WeaponZYRBase::GetReceiveTable());
	EXPECT_STREQ(base->GetProp(1)->GetName(), "m_bRedraw");
	EXPECT_STREQ(base->GetProp(2)->GetName(), "m_bPinPulled");
	EXPECT_STREQ(base->GetProp(3)->GetName(), "m_fThrowTime");
	C_ZYRGrenade frag;
	C_ZYRSmokeGrenade smoke;
	struct Row
	{
		C_BaseZYRGrenade *grenade;
		const char *network;
		const char *table;
		int id;
	} rows[] = {{&frag, "CZYRGrenade", "DT_ZYRGrenade", 3}, {&smoke, "CZYRSmokeGrenade", "DT_ZYRSmokeGrenade", 22}};
	for (const Row &row : rows)
	{
		CClientClassRecord *record = row.grenade->GetNetworkClass();
		EXPECT_STREQ(record->GetName(), row.network);
		EXPECT_STREQ(record->GetTable()->GetName(), row.table);
		ASSERT_EQ(record->GetTable()->GetNumProps(), 1);
		EXPECT_EQ(record->GetTable()->GetProp(0)->GetDataTable(), base);
		EXPECT_EQ(row.grenade->GetWeaponId(), row.id);
		EXPECT_STREQ(row.grenade->GetHolsterAttachmentName(), "grenade0");
		EXPECT_FALSE(row.grenade->IsShownWhenHolstered());
		EXPECT_FALSE(row.grenade->IsFullAuto());
		EXPECT_FALSE(row.grenade->CanAim());
	}
}

// The pin stays pulled for as long as attack is held, long after its
// animation; the first frame with attack up throws, and the next frame
// releases the grenade: the weapon then waits for the server's redraw, its
// rounds untouched.
TEST_F(ClientGrenadeTest, ThePinStaysPulledWhileAttackIsHeldAndTheThrowFollowsTheRelease)
{
	C_ZYRGrenade *grenade = Grenade(2);
	grenade->FirePrimary();
	ASSERT_TRUE(grenade->m_bPinPulled);
	EXPECT_EQ(grenade->m_Activity, ACT_VM_PULLPIN);
	ASSERT_GT(grenade->m_flPinReadyTime, Now());
	EXPECT_FLOAT_EQ(grenade->m_flNextPrimaryAttack, grenade->m_flPinReadyTime);

	for (int frame = 0; frame < 200; ++frame)
		Frame(grenade, IN_ATTACK);
	ASSERT_GT(Now(), grenade->m_flPinReadyTime + 1.0f);
	EXPECT_TRUE(grenade->m_bPinPulled) << "attack still held";
	EXPECT_EQ(grenade->m_fThrowTime, 0.0f);

	Frame(grenade, 0);
	EXPECT_FALSE(grenade->m_bPinPulled);
	EXPECT_FLOAT_EQ(grenade->m_fThrowTime, Now());
	EXPECT_EQ(grenade->m_Activity, ACT_VM_THROW);
	EXPECT_EQ(grenade->m_flPinReadyTime, 0.0f);

	Frame(grenade, 0);
	EXPECT_EQ(grenade->m_fThrowTime, 0.0f);
	EXPECT_TRUE(grenade->m_bRedraw);
	EXPECT_EQ(m_pPlayer->AmmoCount(kAmmoType), 2) << "the round is the server's to take";
	// Awaiting the redraw, attack pulls no pin.
	grenade->FirePrimary();
	EXPECT_FALSE(grenade->m_bPinPulled);
}

// Attack released during the pin animation: the throw waits for its end.
TEST_F(ClientGrenadeTest, AnEarlyReleaseThrowsOnceThePinAnimationIsOver)
{
	C_ZYRGrenade *grenade = Grenade(1);
	grenade->FirePrimary();
	ASSERT_TRUE(grenade->m_bPinPulled);
	const float ready = grenade->m_flPinReadyTime;
	while (Now() + 0.015f < ready)
	{
		Frame(grenade, 0);
		ASSERT_TRUE(grenade->m_bPinPulled) << Now() << " before " << ready;
	}
	for (int frame = 0; frame < 3 && grenade->m_bPinPulled; ++frame)
		Frame(grenade, 0);
	EXPECT_FALSE(grenade->m_bPinPulled);
	EXPECT_GT(grenade->m_fThrowTime, ready);
	EXPECT_LT(grenade->m_fThrowTime, ready + 0.031f) << "the first frame after the pin animation";
}

// No rounds: no pin. A holster or a new deploy returns a pulled pin to the
// ready state, so no grenade leaves the hand.
TEST_F(ClientGrenadeTest, AnEmptyPouchPullsNoPinAndAHolsterCancelsTheThrow)
{
	C_ZYRGrenade *grenade = Grenade(0);
	grenade->FirePrimary();
	EXPECT_FALSE(grenade->m_bPinPulled);

	m_pPlayer->SetAmmoCount(1, kAmmoType);
	grenade->FirePrimary();
	ASSERT_TRUE(grenade->m_bPinPulled);
	grenade->Holster();
	EXPECT_FALSE(grenade->m_bPinPulled);
	for (int frame = 0; frame < 100; ++frame)
		Frame(grenade, 0);
	EXPECT_EQ(grenade->m_fThrowTime, 0.0f);
	EXPECT_FALSE(grenade->m_bRedraw);
}
