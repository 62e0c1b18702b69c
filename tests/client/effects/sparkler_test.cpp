// The sparkler and the "Sparkle" burst: 128 sparks a second whatever the
// frame, none while switched off, sizes from the scale's whole part, and a
// burst of 64 that brightens as it dies.
#include "client/effects/sparkler.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particlemgr.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "testglobals.h"

namespace
{
class SparklerTest : public testing::Test
{
protected:
	SparklerTest() { m_Particles.m_Materials.Add("effects/yellowflare", 16, 16); }
	// The first particle of an effect.
	static SimpleEmitterParticle *First(CParticleEffect *effect)
	{
		const auto &batches = effect->GetBinding().GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			ParticleMaterialBatch *batch = batches[i];
			if (batch->m_Particles.m_pNext != &batch->m_Particles)
				return static_cast<SimpleEmitterParticle *>(batch->m_Particles.m_pNext);
		}
		return nullptr;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(SparklerTest, EmitsOneSparkPerHundredTwentyEighthOfASecondWhileOn)
{
	C_Sparkler sparkler;
	sparkler.m_flScale = 2.5f;
	sparkler.OnDataChanged(DATA_UPDATE_CREATED);
	ASSERT_TRUE(sparkler.m_pSparkEmitter);
	CParticleEffectBinding &binding = sparkler.m_pSparkEmitter->GetBinding();
	m_Globals->m_flFrameTime = 0.1f;
	sparkler.RunClientThink();
	EXPECT_EQ(binding.GetParticleCount(), 0); // switched off
	sparkler.m_bEmit = true;
	sparkler.RunClientThink();
	// The first at once, then 12 more within the tenth of a second.
	EXPECT_EQ(binding.GetParticleCount(), 13);
	m_Globals->m_flFrameTime = 1.0f / 64.0f;
	sparkler.RunClientThink();
	EXPECT_EQ(binding.GetParticleCount(), 15);
	const SimpleEmitterParticle *spark = First(sparkler.m_pSparkEmitter.Get());
	ASSERT_NE(spark, nullptr);
	EXPECT_EQ(spark->m_uchStartSize, 2);
	EXPECT_EQ(spark->m_uchEndSize, 0);
	EXPECT_GE(spark->m_flDieTime, 0.25f);
	EXPECT_LE(spark->m_flDieTime, 0.5f);
	EXPECT_LE(spark->m_vecVelocity.Length(), 8.0f * 2.5f + 1e-3f);
	EXPECT_GE(spark->m_vecVelocity.Length(), 4.0f * 2.5f - 1e-3f);
}

TEST_F(SparklerTest, ASparkleBurstThrowsSixtyFourSparksThatBrightenAsTheyDie)
{
	CEffectParams params;
	params.m_vOrigin.Init(1, 2, 3);
	params.m_flScale = 0.75f;
	SparkleCallback(params);
	EXPECT_EQ(LiveParticleEffects(), "Sparkle 64;");
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	auto *emitter = static_cast<CSimpleEmitter *>(effects[effects.Head()]->GetEffect());
	const SimpleEmitterParticle *spark = First(emitter);
	ASSERT_NE(spark, nullptr);
	EXPECT_EQ(spark->m_uchStartSize, 0); // a scale below 1 gives no size
	EXPECT_EQ(spark->m_uchStartAlpha, 0);
	EXPECT_EQ(spark->m_uchEndAlpha, 255);
	EXPECT_EQ(spark->m_flDieTime, 1.0f);
	EXPECT_EQ(spark->m_Pos, Vector(1, 2, 3));
}
