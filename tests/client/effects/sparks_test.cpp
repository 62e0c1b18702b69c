// Sparks: counts bounded and stopped at the pool's limit, the metal sparks'
// lives by scale, and the glow emitter's view bits.
#include "client/effects/sparks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/effects/trailparticles.h"
#include "particletest.h"

namespace
{
int LiveParticles()
{
	int count = 0;
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
		count += effects[i]->GetParticleCount();
	return count;
}
} // namespace

// Magnitude 0 makes no streaks or specks but the flash (sizes 0); any
// magnitude, however large, stays within the pool.
TEST(SparksTest, ElectricSparkCountsStayWithinThePool)
{
	CParticleTestScope scope;
	FX_ElectricSpark(Vector(0, 0, 0), 0, 1, nullptr);
	ASSERT_EQ(ParticleMgr()->EffectCount(), 3);
	EXPECT_EQ(LiveParticles(), 3) << "the flash's three particles";
	for (const int magnitude : {8, 1000, 100000, -100000, std::numeric_limits<int>::max()})
	{
		ParticleMgr()->DetachAllEffects();
		FX_ElectricSpark(Vector(0, 0, 0), magnitude, 1, nullptr);
		EXPECT_LE(LiveParticles(), kMaxParticles) << magnitude;
		EXPECT_LE(ParticleMgr()->GetLiveParticleCount(), kMaxParticles) << magnitude;
	}
}

// Scale 1: 8 to 16 sparks, all short-lived; scale 2: every third lives
// 0.15..0.25 s.
TEST(SparksTest, MetalSparksLiveLongerAtLargerScales)
{
	CParticleTestScope scope;
	for (const int scale : {1, 2})
	{
		ParticleMgr()->DetachAllEffects();
		FX_MetalSpark(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1), scale);
		ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
		CParticleEffectBinding *binding = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
		ParticleHeader *sparks[64] = {};
		const int count = binding->CollectParticles(64, sparks);
		EXPECT_GE(count, 8 * scale);
		EXPECT_LE(count, 16 * scale);
		int longLived = 0;
		for (int i = 0; i < count; ++i)
		{
			const float dieTime = static_cast<TrailEmitterParticle *>(sparks[i])->m_flDieTime;
			longLived += dieTime >= 0.15f ? 1 : 0;
			EXPECT_LE(dieTime, 0.25f);
		}
		EXPECT_EQ(longLived, scale == 1 ? 0 : (count + 2) / 3) << scale;
	}
}

TEST(SparksTest, ViewIdentifiersPastSevenShareTheLastBit)
{
	const struct
	{
		int view;
		unsigned char bit;
	} cases[] = {{0, 0x01}, {3, 0x08}, {7, 0x80}, {9, 0x80}, {-2, 0x01}};
	for (const auto &c : cases)
		EXPECT_EQ(CSimpleGlowEmitter::ViewMask(c.view), c.bit) << c.view;
}
