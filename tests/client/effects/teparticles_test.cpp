// The particle-system temp entities: the blood stream's particle counts and
// colours, the particle line's spacing and bounds, the large funnel, and the
// classic particles' deaths by life and by ramp.
#include "client/effects/teparticles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/effects/simpleemitter.h"
#include "effectlookup.h"
#include "particletest.h"

namespace
{
class TEParticlesTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Scope.m_Materials.Add("particle/particledefault", 32, 32);
		m_Scope.m_Materials.Add("sprites/flare6", 32, 32);
	}
	// One manager step of the frame time (the views count as rendered).
	static void Step(float frameTime)
	{
		ParticleMgr()->AfterViewsRendered();
		ParticleMgr()->SimulateEffects(frameTime);
	}
	CParticleTestScope m_Scope;
};

// Amount 3 makes only the 100 stream particles, 5 adds one drop and its two
// companions; an amount past the field's range is held to it, so no count
// can run away.
TEST_F(TEParticlesTest, ABloodStreamsCountFollowsItsAmount)
{
	const struct
	{
		int amount;
		int particles;
	} cases[] = {{3, 100}, {5, 103}, {0, 100}, {255, 100 + 51 * 3}, {std::numeric_limits<int>::max(), 100 + 51 * 3},
		{-20, 100}};
	for (const auto &c : cases)
	{
		ParticleMgr()->DetachAllEffects();
		TE_PlayBloodStream(Vector(0, 0, 0), Vector(1, 0, 0), 255, 0, 0, 255, c.amount);
		EXPECT_EQ(ParticlesOfEffect<TEClassicParticle>(ParticleEffectNamed("TEBloodStream")).size(), static_cast<size_t>(c.particles))
			<< c.amount;
	}
}

// The colour bytes are fractions of 255 stored x 255.9: full red stays in
// range (70 % to 100 % of it for the stream and drops), the companions' red
// is the random factor alone; green and blue come through, alpha too.
TEST_F(TEParticlesTest, BloodColoursAreFractionsOfTheReceivedBytes)
{
	TE_PlayBloodStream(Vector(0, 0, 0), Vector(0, 0, 1), 255, 64, 0, 255, 5);
	const auto particles = ParticlesOfEffect<TEClassicParticle>(ParticleEffectNamed("TEBloodStream"));
	ASSERT_EQ(particles.size(), 103u);
	for (const TEClassicParticle *p : particles)
	{
		EXPECT_GE(p->m_uchColor[0], 178) << "0.7 x 255.9";
		EXPECT_EQ(p->m_uchColor[1], 64);
		EXPECT_EQ(p->m_uchColor[2], 0);
		EXPECT_EQ(p->m_uchColor[3], 255);
		EXPECT_TRUE(p->m_nType == TE_PARTICLE_RAIN || p->m_nType == TE_PARTICLE_VOXEL);
	}
}

// A 10-unit line gets particles at 0, 3, 6 and 9 units and the walked origin
// ends at 12; a line of any length stays within the pool, and a line of no
// or undefined length makes nothing.
TEST_F(TEParticlesTest, AParticleLinePlacesOneParticleEveryThreeUnits)
{
	Vector current(0, 0, 0);
	TE_PlayShowLine(current, Vector(10, 0, 0));
	auto particles = ParticlesOfEffect<TEClassicParticle>(ParticleEffectNamed("TEShowLine"));
	ASSERT_EQ(particles.size(), 4u);
	std::vector<float> xs;
	for (const TEClassicParticle *p : particles)
	{
		xs.push_back(p->m_Pos.x);
		EXPECT_FLOAT_EQ(p->m_flLifetime, 30.0f);
		EXPECT_EQ(p->m_uchColor[0], 0);
		EXPECT_EQ(p->m_uchColor[1], 255);
		EXPECT_EQ(p->m_uchColor[2], 255);
	}
	std::sort(xs.begin(), xs.end());
	EXPECT_EQ(xs, (std::vector<float>{0, 3, 6, 9}));
	EXPECT_FLOAT_EQ(current.x, 12.0f);

	const float huge = std::numeric_limits<float>::max();
	for (const Vector &end : {Vector(huge, huge, 0), Vector(1e30f, 0, 0),
			 Vector(std::numeric_limits<float>::quiet_NaN(), 0, 0), Vector(0, 0, 0)})
	{
		ParticleMgr()->DetachAllEffects();
		current.Init(0, 0, 0);
		TE_PlayShowLine(current, end);
		EXPECT_LE(ParticleMgr()->GetLiveParticleCount(), kMaxParticles);
	}
	ParticleMgr()->DetachAllEffects();
	current.Init(0, 0, 0);
	TE_PlayShowLine(current, Vector(0, 0, 0));
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), 0);
}

// 484 particles: a normal funnel starts them around the origin and draws them
// in, a reversed one starts them at the origin and sends them up and out.
TEST_F(TEParticlesTest, AFunnelDrawsItsParticlesInOrOut)
{
	const Vector origin(10, 20, 30);
	for (const bool reversed : {false, true})
	{
		ParticleMgr()->DetachAllEffects();
		TE_PlayLargeFunnel(origin, reversed);
		const auto particles = ParticlesOfEffect<SimpleEmitterParticle>(ParticleEffectNamed("TELargeFunnel"));
		ASSERT_EQ(particles.size(), 484u) << reversed;
		for (const SimpleEmitterParticle *p : particles)
		{
			const Vector toOrigin = origin - p->m_Pos;
			if (reversed)
			{
				EXPECT_EQ(p->m_Pos, origin);
				EXPECT_GT(p->m_vecVelocity.z, 0.0f);
				EXPECT_EQ(p->m_uchStartAlpha, 255);
			}
			else
			{
				EXPECT_NEAR(p->m_vecVelocity.x, toOrigin.x * 0.25f, 1e-3f);
				EXPECT_LT(p->m_vecVelocity.z, 0.0f);
				EXPECT_EQ(p->m_uchEndAlpha, 255);
			}
			EXPECT_FLOAT_EQ(p->m_flDieTime, 4.0f);
			EXPECT_TRUE(p->m_uchStartSize == 4 || p->m_uchStartSize == 15);
		}
	}
}

// A classic particle whose life reaches exactly 0 stays a frame more; below 0
// it goes. A fire particle dies when its ramp reaches step 6, whatever life
// it has left.
TEST_F(TEParticlesTest, ClassicParticlesDieByLifeOrByTheirRamp)
{
	CTEParticleRenderer *renderer = CTEParticleRenderer::Create("ClassicTest", Vector(0, 0, 0));
	ASSERT_NE(renderer, nullptr);
	TEClassicParticle *exact = renderer->AddParticle();
	TEClassicParticle *fire = renderer->AddParticle();
	ASSERT_TRUE(exact && fire);
	exact->m_flLifetime = 0.0625f;
	exact->m_nType = TE_PARTICLE_STATIC;
	fire->m_flLifetime = 100.0f;
	fire->m_nType = TE_PARTICLE_FIRE;
	Step(0.0625f);
	EXPECT_EQ(renderer->GetBinding().GetParticleCount(), 2) << "life exactly 0 stays";
	Step(0.0625f);
	ASSERT_EQ(renderer->GetBinding().GetParticleCount(), 1);
	// 5 steps a second: step 6 comes after 1.2 s, and the particle goes
	// the frame after.
	int frames = 0;
	while (renderer->GetBinding().GetParticleCount() > 0 && frames < 100)
	{
		Step(0.0625f);
		++frames;
	}
	EXPECT_GE(frames, 18);
	EXPECT_LE(frames, 21);
	renderer->ReleaseReference();
}
} // namespace
