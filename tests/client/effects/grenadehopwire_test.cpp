// The hopwire grenade and its vortex: the start and stop messages (the model
// hidden from the start on, the refraction fading after a stop while the
// vortex stays active), the vortex following its grenade and keeping its
// last origin once the grenade is gone, the 60-a-second particle timer and
// the pulse of the refraction sprite.
#include "client/effects/grenadehopwire.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "game/clientclass.h"
#include "particletest.h"
#include "testglobals.h"
#include "tier1/bitbuf.h"

namespace
{
class GrenadeHopwireTest : public testing::Test
{
protected:
	GrenadeHopwireTest()
	{
		for (const char *name : {"effects/fleck_cement1", "effects/strider_muzzle", "particle/particle_smokegrenade",
				 "particle/particle_noisesphere"})
			m_Particles.m_Materials.Add(name, 32, 32);
	}
	// One message of the grenade's own class (or the class given).
	static void Send(C_GrenadeHopwire &grenade, int kind, int classID = -1)
	{
		unsigned char bytes[4] = {};
		CBitWriter writer(bytes, sizeof(bytes));
		writer.WriteByte(kind);
		CBitReader reader(bytes, sizeof(bytes));
		grenade.ReceiveEntityMessage(classID == -1 ? grenade.GetNetworkClass()->m_ClassID : classID, reader);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(GrenadeHopwireTest, StartHidesTheModelAndStopFadesTheRefractionWhileTheVortexStays)
{
	C_GrenadeHopwire grenade;
	C_HopwireExplosion &vortex = grenade.GetVortex();
	Send(grenade, 7);
	EXPECT_FALSE(vortex.IsEffectActive());

	Send(grenade, 0);
	EXPECT_TRUE(vortex.IsEffectActive());
	EXPECT_EQ(grenade.DrawModelNow(0), 1);
	EXPECT_FLOAT_EQ(vortex.m_blendCoreSize.ValueAt(10.0f), 300.0f);
	EXPECT_FLOAT_EQ(vortex.m_blendCoreSize.ValueAt(12.0f), 500.0f);
	EXPECT_FLOAT_EQ(vortex.m_blendRefraction.ValueAt(11.5f), 0.1f);
	EXPECT_FLOAT_EQ(vortex.m_blendRefraction.ValueAt(10.75f), 0.05f);

	m_Globals->m_flCurTime = 12.0f;
	Send(grenade, 1);
	EXPECT_TRUE(vortex.IsEffectActive());
	EXPECT_FLOAT_EQ(vortex.m_blendRefraction.ValueAt(12.0f), 0.1f);
	EXPECT_FLOAT_EQ(vortex.m_blendRefraction.ValueAt(13.0f), 0.0f);
}

TEST_F(GrenadeHopwireTest, TheVortexFollowsItsGrenadeAndKeepsTheLastOriginOnceItIsGone)
{
	C_HopwireExplosion vortex;
	auto *grenade = new C_GrenadeHopwire;
	grenade->InitNetworkedEntity(40, 1);
	grenade->SetLocalPosition(Vector(10, 20, 30));
	vortex.FollowEntity(grenade);
	vortex.Update();
	EXPECT_EQ(vortex.GetDrawOrigin(), Vector(10, 20, 30));
	// Released: the entity is deleted and its handle resolves to nothing.
	grenade->ReleaseObject();
	vortex.Update();
	EXPECT_EQ(vortex.GetDrawOrigin(), Vector(10, 20, 30));
}

TEST_F(GrenadeHopwireTest, ParticlesComeSixtyTimesASecondWhateverTheFrameRate)
{
	C_HopwireExplosion vortex;
	EXPECT_TRUE(vortex.SpawnParticles(0.1f));
	EXPECT_EQ(vortex.m_pSpeckAttractor.Get(), nullptr);

	vortex.BeginVortex();
	// The first event at once, then one every 1/60 s: 6 in 0.09 s, 61 in
	// one second of 60 frames.
	ASSERT_TRUE(vortex.SpawnParticles(0.09f));
	ASSERT_NE(vortex.m_pSpeckAttractor.Get(), nullptr);
	EXPECT_EQ(vortex.m_pSpeckAttractor->GetBinding().GetParticleCount(), 6);
	C_HopwireExplosion steady;
	steady.BeginVortex();
	for (int frame = 0; frame < 60; ++frame)
		steady.SpawnParticles(1.0f / 60.0f);
	EXPECT_NEAR(steady.m_pSpeckAttractor->GetBinding().GetParticleCount(), 61, 1);
}

TEST_F(GrenadeHopwireTest, TheSpritePulsesAroundTheCoreSize)
{
	float width, height;
	C_HopwireExplosion::SpriteSize(400.0f, 0.0f, width, height);
	EXPECT_FLOAT_EQ(width, 400.0f);
	EXPECT_FLOAT_EQ(height, 400.0f);
	C_HopwireExplosion::SpriteSize(400.0f, static_cast<float>(M_PI) / 2.0f, width, height);
	EXPECT_FLOAT_EQ(width, 432.0f);
	EXPECT_NEAR(height, 400.0f + 32.0f * std::sin(5.0f * static_cast<float>(M_PI)), 1e-3f);
	for (float t = 0.0f; t < 10.0f; t += 0.01f)
	{
		C_HopwireExplosion::SpriteSize(400.0f, t, width, height);
		ASSERT_GE(width, 400.0f);
		ASSERT_LE(width, 432.0f + 1e-3f);
		ASSERT_GE(height, 368.0f - 1e-3f);
		ASSERT_LE(height, 432.0f + 1e-3f);
	}
}
