// Sparks: counts bounded and stopped at the pool's limit, the metal sparks'
// lives by scale, and the glow emitter's view bits.
#include "client/effects/sparks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/effects/fxlines.h"
#include "client/effects/trailparticles.h"
#include "tier1/appsystems.h"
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
	CScopedEffectsList effects;
	for (const int scale : {1, 2})
	{
		ParticleMgr()->DetachAllEffects();
		effects.m_List.ClearEffects();
		FX_MetalSpark(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, 1), scale);
		ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
		// The flash: one unit off the surface, 24..28 units shrinking to
		// nothing in 0.1 s.
		ASSERT_EQ(effects.m_List.Count(), 1);
		const auto *flash = dynamic_cast<CFXQuad *>(effects.m_List.EffectAt(0));
		ASSERT_NE(flash, nullptr);
		EXPECT_EQ(flash->Record().m_vecOrigin, Vector(0, 0, 1));
		EXPECT_GE(flash->Record().m_flStartScale, 24.0f);
		EXPECT_LE(flash->Record().m_flStartScale, 28.0f);
		EXPECT_EQ(flash->Record().m_flEndScale, 0.0f);
		EXPECT_FLOAT_EQ(flash->Record().m_flDieTime, 0.1f);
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

// Two flashes facing the normal, both along the bias curves: one shrinking
// from 64 in 0.25 s, one growing from 16 to 32 in 0.5 s; each holds its
// material until the list lets it go.
TEST(SparksTest, AnEnergySplashQueuesTwoFlashesBeforeItsSparks)
{
	CParticleTestScope scope;
	CScopedEffectsList effects;
	IMaterialSystem *saved = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &scope.m_Materials;
	CParticleTestMaterial *first = scope.m_Materials.Add("effects/combinemuzzle1_nocull", 8, 8);
	FX_EnergySplash(Vector(5, 0, 0), Vector(1, 0, 0), false);
	EXPECT_EQ(ParticleMgr()->EffectCount(), 1);
	ASSERT_EQ(effects.m_List.Count(), 2);
	const struct
	{
		float startScale, endScale, life;
	} expected[] = {{64.0f, 0.0f, 0.25f}, {16.0f, 32.0f, 0.5f}};
	for (int i = 0; i < 2; ++i)
	{
		const auto *quad = dynamic_cast<CFXQuad *>(effects.m_List.EffectAt(i));
		ASSERT_NE(quad, nullptr);
		const FXQuadRecord &record = quad->Record();
		EXPECT_EQ(record.m_uiFlags, FXQUAD_BIAS_SCALE | FXQUAD_BIAS_ALPHA) << i;
		EXPECT_EQ(record.m_vecOrigin, Vector(5, 0, 0)) << i;
		EXPECT_EQ(record.m_vecNormal, Vector(1, 0, 0)) << i;
		EXPECT_EQ(record.m_flStartScale, expected[i].startScale) << i;
		EXPECT_EQ(record.m_flEndScale, expected[i].endScale) << i;
		EXPECT_FLOAT_EQ(record.m_flDieTime, expected[i].life) << i;
		EXPECT_FLOAT_EQ(record.m_flScaleBias, 0.75f) << i;
		EXPECT_FLOAT_EQ(record.m_flAlphaBias, 0.4f) << i;
	}
	EXPECT_EQ(effects.m_List.EffectAt(0)->GetEffectName(), std::string("Quad"));
	EXPECT_EQ(first->m_nReferences, 1);
	effects.m_List.DrawEffects(0.3);
	EXPECT_EQ(effects.m_List.Count(), 1);
	EXPECT_EQ(first->m_nReferences, 0);
	g_pActiveMaterialSystem = saved;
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
