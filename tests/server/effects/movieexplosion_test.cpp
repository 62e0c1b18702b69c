// The movie explosion's create operation and the smoke cloud's fade times
// and transmit rule.
#include <gtest/gtest.h>

#include "engine/edict.h"
#include "entitytest.h"
#include "server/effects/movieexplosion.h"
#include "server/effects/particlesmokegrenade.h"

namespace
{
// Checks three effect entities: an explosion built through its own create call, a smoke cloud
// whose fade times are stored as offsets from its creation, and a fire that takes position and
// direction from its placement keys. The cases share the fixture's fake engine, whose clock the
// smoke case moves by hand between steps.
class MovieExplosionTest : public EntityTest<>
{
};
} // namespace

TEST_F(MovieExplosionTest, MakeMovieExplosionPlacesAnActivatedExplosion)
{
	MovieExplosion *explosion = MovieExplosion::MakeMovieExplosion(Vector(10, 20, 30));
	ASSERT_NE(explosion, nullptr);
	m_Context.Track(explosion);
	EXPECT_EQ(explosion->GetLocalOrigin(), Vector(10, 20, 30));
	EXPECT_FALSE(explosion->IsMarkedForDeletion());
}

TEST_F(MovieExplosionTest, SmokeCloudFadeTimesFromNowCountFromItsSpawnTime)
{
	m_Engine.Globals().m_flCurTime = 100.0f;
	ParticleSmokeGrenade *cloud = Make<ParticleSmokeGrenade>("env_particlesmokegrenade");
	EXPECT_EQ(cloud->m_FadeStartTime, 17.0f);
	EXPECT_EQ(cloud->m_FadeEndTime, 22.0f);
	m_Engine.Globals().m_flCurTime = 103.0f;
	// At 103 the cloud is 3 seconds old, so the stored offsets become 3 + 5 = 8 and 3 + 8 = 11,
	// not clock times such as 108.
	cloud->SetFadeTimesFromNow(5.0f, 8.0f);
	EXPECT_EQ(cloud->m_FadeStartTime, 8.0f);
	EXPECT_EQ(cloud->m_FadeEndTime, 11.0f);

	constexpr int kTransmitBits = FL_EDICT_ALWAYS | FL_EDICT_DONTSEND | FL_EDICT_PVSCHECK;
	EXPECT_EQ(cloud->RecomputeTransmitState() & kTransmitBits, FL_EDICT_ALWAYS) << "whatever a client can see";
	cloud->AddEffectFlags(EF_NODRAW);
	EXPECT_EQ(cloud->RecomputeTransmitState() & kTransmitBits, FL_EDICT_DONTSEND);
}

TEST_F(MovieExplosionTest, AParticleFireBurnsFromItsPlacementAlongItsForwardDirection)
{
	CParticleFire *fire = Make<CParticleFire>("env_particlefire");
	fire->ApplyKeyValue("origin", "10 20 30");
	fire->ApplyKeyValue("angles", "90 0 0");
	fire->SpawnEntity();
	EXPECT_EQ(fire->m_vOrigin, Vector(10, 20, 30));
	// The cosine of 90 degrees is not exactly 0 in floating point, hence the tolerance.
	EXPECT_NEAR(fire->m_vDirection.x, 0.0f, 1e-6f);
	EXPECT_NEAR(fire->m_vDirection.z, -1.0f, 1e-6f) << "pitch 90 looks down";
}
