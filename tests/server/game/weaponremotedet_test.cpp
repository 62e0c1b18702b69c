// The detpack: arming, placing and detonating by attack and time, the
// holster rules, and a charge lost out of the world.
#include <gtest/gtest.h>

#include "game_shared/player/weaponremotedet.h"
#include "game_shared/player/usercmd.h"
#include "zyrthrowntest.h"

namespace
{
class RemoteDetTest : public ZyrThrownWeaponTest
{
protected:
	// Steps without buttons until the state changes (at most 5 s).
	void WaitForStateChange(CZYRPlayer *player, CWeaponRemoteDet *remote)
	{
		const int state = remote->m_iDetState;
		// The loop also ends when the remote loses its owner, as a spent remote does, since
		// stepping the player would then no longer drive it.
		for (int i = 0; i < 400 && remote->m_iDetState == state && remote->OwnerPlayer(); ++i)
		{
			Advance(0.015f);
			Step(player, 0);
		}
	}
};

TEST_F(RemoteDetTest, HolsteringCancelsArmingAndIsRefusedWhilePlacingOrDetonating)
{
	CZYRPlayer *player = MakePlayer(1, Vector(0, 0, 0));
	CWeaponRemoteDet *remote = Hold<CWeaponRemoteDet>(player, "weapon_remotedet");
	ASSERT_NE(remote, nullptr);
	// One step with the button down is enough to begin arming; the later steps run without it.
	Step(player, IN_ATTACK);
	ASSERT_EQ(remote->m_iDetState, REMOTEDET_ARMING);
	EXPECT_TRUE(remote->Holster());
	EXPECT_EQ(remote->m_iDetState, REMOTEDET_HOLDING);
	// A cancelled arming leaves no state time behind, and no charge has been made by then.
	EXPECT_EQ(remote->m_flDetStateTime, 0.0f);
	EXPECT_EQ(Count("grenade_detapack"), 0);

	remote->TakeOut();
	Advance(2.0f);
	Step(player, IN_ATTACK);
	WaitForStateChange(player, remote);
	ASSERT_EQ(remote->m_iDetState, REMOTEDET_PLACING);
	// The charge is in the world as soon as placing begins, before the remote is ready.
	EXPECT_EQ(Count("grenade_detapack"), 1);
	EXPECT_STREQ(remote->GetWorldModel(), "models/Weapons/w_detremote.mdl");
	EXPECT_FALSE(remote->Holster());
	WaitForStateChange(player, remote);
	ASSERT_EQ(remote->m_iDetState, REMOTEDET_READY);
	EXPECT_EQ(remote->GetDeployActivity(), ACT_VM_DRAW_DEPLOYED);
	Step(player, IN_ATTACK);
	ASSERT_EQ(remote->m_iDetState, REMOTEDET_DETONATING);
	EXPECT_FALSE(remote->Holster());
}

TEST_F(RemoteDetTest, AChargeOutOfTheWorldEndsSpentWithoutAnExplosion)
{
	CZYRPlayer *player = MakePlayer(1, Vector(0, 0, 0));
	CWeaponRemoteDet *remote = Hold<CWeaponRemoteDet>(player, "weapon_remotedet");
	ASSERT_NE(remote, nullptr);
	Step(player, IN_ATTACK);
	WaitForStateChange(player, remote);
	// The first wait ended in the placing state, so the charge can already be fetched here.
	CDetPack *charge = remote->DetPack();
	ASSERT_NE(charge, nullptr);
	EXPECT_FLOAT_EQ(charge->m_flDamage, 300.0f);
	EXPECT_FLOAT_EQ(charge->m_DmgRadius, 350.0f);
	charge->SetAbsoluteOrigin(Vector(20000, 0, 0));
	// The think is called by hand; finding the charge out of the world, it marks it for deletion
	// without exploding.
	charge->DangerSoundThink();
	EXPECT_TRUE(charge->IsMarkedForDeletion());
	// The weapon made this charge, not the fixture, so the context is told of it separately.
	m_Context.Track(charge);
	WaitForStateChange(player, remote);
	// The remote still becomes ready after its charge is lost. This press starts the detonation,
	// which ends in the spent state, and the wait after that sees the remote dropped.
	Step(player, IN_ATTACK);
	WaitForStateChange(player, remote);
	EXPECT_EQ(remote->m_iDetState, REMOTEDET_SPENT);
	WaitForStateChange(player, remote);
	EXPECT_EQ(remote->OwnerPlayer(), nullptr) << "the spent remote is dropped";
	EXPECT_TRUE(remote->IsMarkedForDeletion());
	EXPECT_EQ(Explosion(), nullptr);
}

// A charge whose remote is gone (its owner died: the remote is not dropped)
// never goes off by itself.
TEST_F(RemoteDetTest, AnOrphanedChargeStaysInert)
{
	CZYRPlayer *player = MakePlayer(1, Vector(0, 0, 0));
	// Created directly, so no remote refers to this charge.
	CDetPack *charge = CDetPack::Create(Vector(0, 0, 10), QAngle(0, 0, 0), Vector(0, 0, 0), QAngle(0, 0, 0), player);
	ASSERT_NE(charge, nullptr);
	m_Context.Track(charge);
	// 100 thinks 0.2 s apart cover 20 s.
	for (int i = 0; i < 100; ++i)
	{
		Advance(0.2f);
		charge->DangerSoundThink();
	}
	EXPECT_EQ(Explosion(), nullptr);
	EXPECT_FALSE(charge->IsMarkedForDeletion());
}
} // namespace
