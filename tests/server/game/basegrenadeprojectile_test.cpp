// The projectiles: a frag grenade explodes at its fuse wherever it is, a
// smoke grenade waits until it has stopped and stays, spent; a slow bounce
// on a floor stops the grenade, a slow one off a steep slope too; a grenade
// thrown again from where it lies never falls through the floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ienginetrace.h"
#include "server/effects/particlesmokegrenade.h"
#include "game_shared/player/basegrenadeprojectile.h"
#include "zyrthrowntest.h"

namespace
{
class GrenadeProjectileTest : public ZyrThrownWeaponTest
{
};

TEST_F(GrenadeProjectileTest, AFragGrenadeExplodesAtItsFuse)
{
	CZYRPlayer *thrower = MakePlayer(1, Vector(0, 0, 0));
	CGrenadeProjectile *grenade =
		CGrenadeProjectile::Create(Vector(0, 0, 300), QAngle(0, 0, 0), Vector(0, 0, 0), QAngle(0, 0, 0), thrower);
	ASSERT_NE(grenade, nullptr);
	m_Context.Track(grenade);
	EXPECT_FLOAT_EQ(grenade->m_flDamage, 135.0f);
	EXPECT_FLOAT_EQ(grenade->m_DmgRadius, 270.0f);
	EXPECT_FLOAT_EQ(grenade->m_flGravity, 0.4f);
	EXPECT_EQ(grenade->Thrower(), thrower);
	EXPECT_STREQ(grenade->GetNetworkClassName(), "CBaseGrenadeProjectile");

	Advance(1.9f);
	grenade->DangerSoundThink();
	EXPECT_EQ(Explosion(), nullptr);
	Advance(0.2f);
	grenade->DangerSoundThink();
	ASSERT_NE(Explosion(), nullptr);
	EXPECT_EQ(Explosion()->Field("m_nRadius"), "270");
	EXPECT_EQ(Explosion()->Field("m_nMagnitude"), "135");
}

// The spent smoke projectile stays in the world (not solid, no think), as
// the game leaves it; its two clouds fade on their own.
TEST_F(GrenadeProjectileTest, ASmokeGrenadeWaitsUntilItStopsAndStaysSpent)
{
	CZYRPlayer *thrower = MakePlayer(1, Vector(0, 0, 0));
	CSmokeGrenadeProjectile *grenade = CSmokeGrenadeProjectile::Create(Vector(0, 0, 2), QAngle(0, 0, 0),
		Vector(100, 0, 0), QAngle(0, 0, 0), thrower);
	ASSERT_NE(grenade, nullptr);
	m_Context.Track(grenade);
	Advance(2.5f);
	grenade->DangerSoundThink();
	EXPECT_EQ(Count("env_particlesmokegrenade"), 0) << "still rolling";

	grenade->SetAbsoluteVelocity(Vector(0, 0, 0));
	Advance(0.2f);
	grenade->DangerSoundThink();
	ASSERT_EQ(Count("env_particlesmokegrenade"), 2);
	ParticleSmokeGrenade *first =
		dynamic_cast<ParticleSmokeGrenade *>(gEntList.FindEntityOfClass(nullptr, "env_particlesmokegrenade"));
	ParticleSmokeGrenade *second =
		dynamic_cast<ParticleSmokeGrenade *>(gEntList.FindEntityOfClass(first, "env_particlesmokegrenade"));
	ASSERT_TRUE(first && second);
	m_Context.Track(first);
	m_Context.Track(second);
	EXPECT_FLOAT_EQ(first->m_FadeStartTime + second->m_FadeStartTime, 35.0f);
	EXPECT_EQ(first->m_CurrentStage, 1);
	EXPECT_EQ(Explosion(), nullptr) << "smoke deals no blast";
	EXPECT_FALSE(grenade->IsMarkedForDeletion());
	EXPECT_FALSE(grenade->CollisionProp()->IsSolid());
	EXPECT_EQ(grenade->m_pfnThink, nullptr);
}

TEST_F(GrenadeProjectileTest, ASlowBounceStopsTheGrenadeOnFloorsAndSlopes)
{
	CZYRPlayer *thrower = MakePlayer(1, Vector(0, 0, 0));
	const struct
	{
		Vector normal;
		Vector velocity;
		bool stops;
	} cases[] = {
		{Vector(0, 0, 1), Vector(20, 0, -20), true},
		{Vector(0, 0, 1), Vector(300, 0, -300), false},
		{Vector(0.8f, 0, 0.6f), Vector(-20, 0, -10), true},
	};
	for (const auto &c : cases)
	{
		CGrenadeProjectile *grenade = CGrenadeProjectile::Create(Vector(0, 0, 50), QAngle(0, 0, 0), c.velocity,
			QAngle(10, 10, 10), thrower);
		ASSERT_NE(grenade, nullptr);
		m_Context.Track(grenade);
		CTraceResult trace = {};
		trace.m_Plane.normal = c.normal;
		trace.m_flFraction = 1.0f;
		Vector velocity;
		grenade->ResolveFlyCollision(trace, velocity);
		EXPECT_EQ(grenade->CurrentAbsVelocity() == Vector(0, 0, 0), c.stops) << c.velocity.x;
	}
}
TEST_F(GrenadeProjectileTest, AGrenadeThrownAgainFromWhereItLiesStaysOverTheFloor)
{
	// Grenades bounce to rest on the floor (z 0) and are thrown again from
	// there, each time anew, for 20 s: none may pass through the floor. Each
	// is thrown back toward where it started, so it stays over the test
	// world's floor rather than walking off its edge.
	const Vector throwVelocity(120.0f, 40.0f, 250.0f);
	std::vector<CGrenadeProjectile *> grenades;
	for (int i = 0; i < 10; ++i)
	{
		CGrenadeProjectile *grenade = CGrenadeProjectile::Create(Vector(96.0f * i - 480.0f, 0, 64),
			QAngle(0, 0, 0), throwVelocity, QAngle(600, 0, 0), nullptr);
		ASSERT_NE(grenade, nullptr);
		m_Context.Track(grenade);
		grenade->SetDetonateDelay(1.0e6f);
		grenades.push_back(grenade);
	}
	int throws = 0;
	float lowest = 0.0f;
	for (int tick = 0; tick < 1333; ++tick)
	{
		Advance(0.015f);
		for (size_t index = 0; index < grenades.size(); ++index)
		{
			CGrenadeProjectile *grenade = grenades[index];
			grenade->PhysicsSimulate();
			if (grenade->CurrentAbsVelocity() == Vector(0, 0, 0))
			{
				grenade->AssignGroundEntity(nullptr);
				const float startX = 96.0f * static_cast<float>(index) - 480.0f;
				const float back = grenade->CurrentAbsOrigin().x > startX ? -1.0f : 1.0f;
				grenade->SetAbsoluteVelocity(Vector(back * throwVelocity.x, back * throwVelocity.y, throwVelocity.z));
				++throws;
			}
			lowest = std::min(lowest, grenade->CurrentAbsOrigin().z);
		}
	}
	EXPECT_GT(throws, 20);
	EXPECT_GE(lowest, -0.5f);
}
} // namespace
