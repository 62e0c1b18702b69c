// Spore explosions and fire trails: the explosion's rate halves beyond the
// clip distance and comes back within it; a fire trail fills its move with
// one flame per four units, at least one and at most 32, and stops at its
// lifetime.
#include "client/effects/sporeeffects.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "client/view/viewrender.h"
#include "particletest.h"
#include "testglobals.h"

namespace
{
class SporeEffectsTest : public testing::Test
{
protected:
	SporeEffectsTest()
	{
		for (const char *name : {"particle/fire", "particle/particle_noisesphere", "particle/particle_smokegrenade",
				 "sprites/flamelet1", "sprites/flamelet2", "sprites/flamelet3", "sprites/flamelet4",
				 "sprites/flamelet5"})
			m_Particles.m_Materials.Add(name, 16, 16);
		m_SavedView = PrimaryViewOrigin();
		m_SavedAngles = PrimaryViewAngles();
	}
	~SporeEffectsTest() override { SetPrimaryView(m_SavedView, m_SavedAngles); }

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
	Vector m_SavedView;
	QAngle m_SavedAngles;
};
} // namespace

TEST_F(SporeEffectsTest, AnExplosionBeyondTheClipDistanceBurstsAtHalfItsRate)
{
	struct Case
	{
		float distance;
		int bursts; // in the second after the first
	} cases[] = {{600.0f, 16}, {512.0f, 16}, {511.0f, 32}, {0.0f, 32}};
	for (const Case &c : cases)
	{
		SetPrimaryView(Vector(c.distance, 0, 0), QAngle(0, 0, 0));
		C_SporeExplosion spores;
		spores.OnDataChanged(DATA_UPDATE_CREATED);
		ASSERT_TRUE(spores.m_pSporeEffect);
		CParticleEffectBinding &binding = spores.m_pSporeEffect->GetBinding();
		spores.UpdateEffect(0.0f);
		EXPECT_EQ(binding.GetParticleCount(), 5) << c.distance; // four embers and a puff
		spores.UpdateEffect(1.0f);
		EXPECT_EQ(binding.GetParticleCount(), 5 + 5 * c.bursts) << c.distance;
	}

	// Coming near again brings the received rate back.
	SetPrimaryView(Vector(600, 0, 0), QAngle(0, 0, 0));
	C_SporeExplosion spores;
	spores.OnDataChanged(DATA_UPDATE_CREATED);
	spores.UpdateEffect(0.0f);
	EXPECT_EQ(spores.m_flRateInUse, 16.0f);
	SetPrimaryView(Vector(100, 0, 0), QAngle(0, 0, 0));
	spores.UpdateEffect(0.0f);
	EXPECT_EQ(spores.m_flRateInUse, 32.0f);
}

TEST_F(SporeEffectsTest, ARateOfZeroBurstsOnceAndANegativeOrMissingRateNever)
{
	SetPrimaryView(Vector(0, 0, 0), QAngle(0, 0, 0));
	struct Case
	{
		float rate;
		int particles;
	} cases[] = {{0.0f, 5}, {-5.0f, 0}, {NAN, 0}};
	for (const Case &c : cases)
	{
		C_SporeExplosion spores;
		spores.m_flSpawnRate = c.rate;
		spores.OnDataChanged(DATA_UPDATE_CREATED);
		spores.UpdateEffect(1.0f);
		spores.UpdateEffect(1.0f);
		EXPECT_EQ(spores.m_pSporeEffect->GetBinding().GetParticleCount(), c.particles) << c.rate;
	}
}

TEST_F(SporeEffectsTest, AFireTrailPlacesAFlameEveryFourUnitsOfItsMoveBetweenOneAndThirtyTwo)
{
	struct Case
	{
		float move;
		int flames;
	} cases[] = {{0.0f, 1}, {3.0f, 1}, {40.0f, 10}, {400.0f, 32}};
	for (const Case &c : cases)
	{
		C_FireTrail trail;
		trail.OnDataChanged(DATA_UPDATE_CREATED);
		ASSERT_TRUE(trail.m_pSmokeEmitter);
		trail.SetAbsoluteOrigin(Vector(c.move, 0, 0));
		trail.UpdateEffect(0.1f);
		// The flames and one smoke puff.
		EXPECT_EQ(trail.m_pSmokeEmitter->GetBinding().GetParticleCount(), c.flames + 1) << c.move;
		EXPECT_EQ(trail.m_vecLastPosition, Vector(c.move, 0, 0));
	}

	C_FireTrail expired;
	expired.m_flLifetime = 10.0f; // the clock stands at 10
	expired.OnDataChanged(DATA_UPDATE_CREATED);
	expired.UpdateEffect(0.1f);
	EXPECT_EQ(expired.m_pSmokeEmitter->GetBinding().GetParticleCount(), 0);
}
