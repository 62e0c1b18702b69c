// The ziziv jet: its particles' life, alpha and growth, the lighting ramp of
// emissive and plain jets, and a jet that is never drawn consuming its spawn
// timer without adding particles.
#include "client/effects/zizivjet.h"

#include <gtest/gtest.h>

#include <limits>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "fakeengineclient.h"
#include "particletest.h"
#include "testglobals.h"

namespace
{
// Points the global engine at the fixture's fake for each test. The old pointer is put back in the
// destructor body, which runs before the members are destroyed, so the global never outlives the
// fake it points to.
class ZizivJetTest : public testing::Test
{
protected:
	ZizivJetTest() : m_pSavedEngine(engine) { engine = &m_Engine; }
	~ZizivJetTest() override { engine = m_pSavedEngine; }

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
	CFakeEngineClient m_Engine;
	IEngineClient *m_pSavedEngine;
};
} // namespace

TEST_F(ZizivJetTest, TheDefaultJetsParticlesLiveTwoThirdsOfASecondBrightestAtAThird)
{
	C_ZizivJet jet;
	jet.OnDataChanged(DATA_UPDATE_CREATED);
	EXPECT_FLOAT_EQ(jet.m_flParticleLife, 2.0f / 3.0f);
	ZizivJetParticle particle{};
	particle.m_flDieTime = jet.m_flParticleLife;
	float brightest = 0.0f, when = 0.0f;
	// Of the 21 samples, i = 10 falls at half the life, 1/3 s, so the peak is hit exactly and the
	// time can be checked to 1e-5.
	for (int i = 0; i <= 20; ++i)
	{
		particle.m_flLifetime = jet.m_flParticleLife * static_cast<float>(i) / 20.0f;
		const float alpha = jet.ParticleAlpha(&particle);
		if (alpha > brightest)
		{
			brightest = alpha;
			when = particle.m_flLifetime;
		}
	}
	EXPECT_NEAR(when, 1.0f / 3.0f, 1e-5f);
	EXPECT_NEAR(brightest, 1.0f, 1e-4f);
}

TEST_F(ZizivJetTest, ParticlesGrowWithTheirAgeInSeconds)
{
	C_ZizivJet jet;
	jet.m_Speed = 40.0f;
	jet.m_JetLength = 80.0f; // two seconds
	ZizivJetParticle particle{};
	particle.m_flDieTime = 2.0f;
	particle.m_uchStartSize = 10;
	particle.m_uchEndSize = 25;
	const struct
	{
		// Size is 10 + (25 - 10) * age for both types: 25 at one second and 40 at two. The end
		// size is therefore passed, not reached, when a particle lives longer than a second.
		int type;
		float age, size;
	} cases[] = {{0, 0.0f, 10.0f}, {0, 1.0f, 25.0f}, {0, 2.0f, 40.0f}, {1, 1.0f, 25.0f}, {1, 2.0f, 40.0f}};
	for (const auto &c : cases)
	{
		jet.m_nType = c.type;
		particle.m_flLifetime = c.age;
		EXPECT_FLOAT_EQ(jet.ParticleSize(&particle), c.size) << c.type << " " << c.age;
	}
}

TEST_F(ZizivJetTest, AnEmissiveJetAddsTheRenderColourToTheLightAndAPlainOneMultiplies)
{
	m_Engine.m_Light.Init(0.8f, 0.8f, 0.8f);
	const struct
	{
		// With white at full, adding to a light of 0.8 would give 1.8 and is held at 1;
		// multiplying leaves 0.8.
		int spawnflags;
		float expected;
	} cases[] = {{1, 1.0f}, {0, 0.8f}};
	for (const auto &c : cases)
	{
		C_ZizivJet jet;
		jet.m_spawnflags = c.spawnflags;
		jet.SetRenderColour(255, 255, 255, 255);
		jet.StartEffect(ParticleMgr(), nullptr);
		for (const Vector &step : jet.m_LightRamp)
		{
			EXPECT_FLOAT_EQ(step.x, c.expected);
			EXPECT_FLOAT_EQ(step.z, c.expected);
		}
		// The colour along the ramp at any age stays on it.
		EXPECT_FLOAT_EQ(jet.RampColour(0.3f, 0.6f).y, c.expected);
	}
	// A ramp is rebuilt only when the jet moved.
	C_ZizivJet jet;
	jet.SetRenderColour(255, 255, 255, 255);
	jet.StartEffect(ParticleMgr(), nullptr);
	// The light changes while the jet stays put, so the first refresh must keep 0.8; one unit of
	// movement is enough for the second to sample 0.5.
	m_Engine.m_Light.Init(0.5f, 0.5f, 0.5f);
	jet.RefreshLightingRamp();
	EXPECT_FLOAT_EQ(jet.m_LightRamp[2].x, 0.8f);
	jet.SetAbsoluteOrigin(Vector(0, 0, 1));
	jet.RefreshLightingRamp();
	EXPECT_FLOAT_EQ(jet.m_LightRamp[2].x, 0.5f);
}

TEST_F(ZizivJetTest, AJetNeverDrawnConsumesItsTimerButAddsNothing)
{
	C_ZizivJet jet;
	jet.StartEffect(ParticleMgr(), nullptr);
	jet.UpdateEffect(0.1f);
	EXPECT_EQ(jet.m_EffectBinding.GetParticleCount(), 0);
	// 26 a second: the first at once, then one every 1/26 s.
	EXPECT_NEAR(jet.m_flTimeToNextSpawn, 3.0f / 26.0f - 0.1f, 1e-5f);
	// The 0.0154 s left over carries into this update: spawns fall at about 0.015, 0.054 and 0.092
	// s, three within the 0.1 s step.
	jet.m_EffectBinding.SetFlags(BINDING_DRAWN_LAST_FRAME);
	jet.UpdateEffect(0.1f);
	EXPECT_EQ(jet.m_EffectBinding.GetParticleCount(), 3);
}

TEST_F(ZizivJetTest, BadRatesAndLivesNeitherHangNorLeaveTheRamp)
{
	// The count has only an upper bound here; that UpdateEffect returns at all is the other half
	// of the check.
	for (float rate : {-26.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f})
	{
		C_ZizivJet jet;
		jet.m_Rate = rate;
		jet.StartEffect(ParticleMgr(), nullptr);
		jet.m_EffectBinding.SetFlags(BINDING_DRAWN_LAST_FRAME);
		jet.UpdateEffect(0.1f);
		EXPECT_LE(jet.m_EffectBinding.GetParticleCount(), kMaxParticles) << rate;
	}
	C_ZizivJet jet;
	// An age of 0.5 divided by these gives -500, infinity and NaN, none of them a usable position
	// along the ramp.
	for (float dieTime : {-0.001f, 0.0f, std::numeric_limits<float>::quiet_NaN()})
	{
		const Vector colour = jet.RampColour(0.5f, dieTime);
		EXPECT_TRUE(std::isfinite(colour.x)) << dieTime;
	}
}
