// The hand grenades as weapons: the throw vector by pitch, the dying toss's
// cap, the pin held and released, and a switch with the pin pulled.
#include <gtest/gtest.h>

#include <cmath>

#include "game_shared/player/basegrenadeprojectile.h"
#include "game_shared/player/basezyrgrenade.h"
#include "game_shared/player/usercmd.h"
#include "zyrthrowntest.h"

namespace
{
class ZyrGrenadeTest : public ZyrThrownWeaponTest
{
};

TEST_F(ZyrGrenadeTest, ThrowSpeedFollowsThePitchUpToItsCap)
{
	const struct
	{
		// The rows fit throw pitch = -10 + pitch * 100/90 looking down, or * 80/90 looking up with
		// 315 taken as -45, and speed = (90 - throw pitch) * 6 up to the cap. For 315: -10 - 40 =
		// -50, then 140 * 6 = 840, cut to 750.
		float pitch, cap, throwPitch, speed;
	} cases[] = {
		{89.0f, 750.0f, 88.888f, 6.667f},  // straight down: a drop
		{0.0f, 750.0f, -10.0f, 600.0f},    // straight ahead
		{315.0f, 750.0f, -50.0f, 750.0f},  // 45 up: 840 capped
		{0.0f, 400.0f, -10.0f, 400.0f},    // the dying toss
	};
	for (const auto &c : cases)
	{
		Vector forward;
		float speed = 0.0f;
		CBaseZYRGrenade::ComputeThrow(QAngle(c.pitch, 0.0f, 0.0f), c.cap, &forward, &speed);
		EXPECT_NEAR(speed, c.speed, 0.01f) << "pitch " << c.pitch;
		// A positive pitch looks down while a positive z points up, hence the minus sign before
		// the angle is turned into degrees.
		EXPECT_NEAR(std::asin(-forward.z) * 180.0f / 3.14159265f, c.throwPitch, 0.01f) << "pitch " << c.pitch;
	}
}

TEST_F(ZyrGrenadeTest, TheHeldPinThrowsOnReleaseAndTakesARound)
{
	CZYRPlayer *player = MakePlayer(1, Vector(0, 0, 0));
	CZYRGrenade *grenade = Hold<CZYRGrenade>(player, "weapon_grenade");
	ASSERT_NE(grenade, nullptr);
	ASSERT_EQ(player->AmmoCount(grenade->m_iPrimaryAmmoType), 1);

	Step(player, IN_ATTACK);
	ASSERT_TRUE(grenade->m_bPinPulled);
	EXPECT_TRUE(grenade->IsGrenadeArmed());
	// 200 steps of 0.015 s hold the button for 3 s, so time alone does not throw the grenade.
	for (int i = 0; i < 200; ++i)
	{
		Advance(0.015f);
		Step(player, IN_ATTACK);
	}
	EXPECT_TRUE(grenade->m_bPinPulled) << "held attack keeps the pin pulled";
	EXPECT_EQ(Count("grenade_projectile"), 0);

	Advance(0.015f);
	Step(player, 0);
	EXPECT_FALSE(grenade->m_bPinPulled);
	// A throw time above 0 marks a pending throw. Releasing the button only sets it; the
	// projectile and the round spent come with the step after.
	EXPECT_GT(grenade->m_fThrowTime, 0.0f);
	EXPECT_EQ(Count("grenade_projectile"), 0) << "the grenade leaves the hand on the next frame";
	Advance(0.015f);
	Step(player, 0);
	EXPECT_EQ(Count("grenade_projectile"), 1);
	EXPECT_EQ(player->AmmoCount(grenade->m_iPrimaryAmmoType), 0);
	EXPECT_TRUE(grenade->m_bRedraw);
}

TEST_F(ZyrGrenadeTest, HolsteringWithThePinPulledClearsItWithoutAThrow)
{
	CZYRPlayer *player = MakePlayer(1, Vector(0, 0, 0));
	CZYRSmokeGrenade *grenade = Hold<CZYRSmokeGrenade>(player, "weapon_smokegrenade");
	ASSERT_NE(grenade, nullptr);
	Step(player, IN_ATTACK);
	ASSERT_TRUE(grenade->m_bPinPulled);
	EXPECT_FALSE(grenade->AllowsAutoSwitchFrom());
	// Holstering must also leave the throw time at 0, otherwise a pending throw would remain on a
	// weapon that is no longer in hand.
	grenade->Holster();
	EXPECT_FALSE(grenade->m_bPinPulled);
	EXPECT_EQ(grenade->m_fThrowTime, 0.0f);
	EXPECT_EQ(Count("smokegrenade_projectile"), 0);
}
} // namespace
