// The Gauss explosion: 16 to 32 spark trails and an electric spark whatever
// its kind; a full particle pool ends the burst before the spark.
#include "client/effects/tegaussexplosion.h"

#include <gtest/gtest.h>

#include <string>

#include "client/effects/trailparticles.h"
#include "effectlookup.h"
#include "particletest.h"

TEST(GaussExplosionTest, AReceivedBurstThrowsSixteenToThirtyTwoTrailsWhateverItsKind)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("effects/spark", 32, 32);
	for (const int kind : {0, 3})
	{
		ParticleMgr()->DetachAllEffects();
		g_TEGaussExplosion.m_vecOrigin = Vector(5, 6, 7);
		g_TEGaussExplosion.m_vecDirection = Vector(0, 0, 1);
		g_TEGaussExplosion.m_nType = kind;
		g_TEGaussExplosion.PostDataUpdate(0);
		IParticleEffect *burst = ParticleEffectNamed("CTrailParticles");
		ASSERT_NE(burst, nullptr) << kind;
		EXPECT_EQ(burst->GetSortPosition(), Vector(5, 6, 7));
		const int trails = dynamic_cast<CParticleEffect *>(burst)->GetBinding().GetParticleCount();
		EXPECT_GE(trails, 16) << kind;
		EXPECT_LE(trails, 32) << kind;
		EXPECT_NE(ParticleEffectNamed("CSimpleGlowEmitter"), nullptr) << "the electric spark's flash";
	}
}

// With the pool full the first trail is refused: no spark follows.
TEST(GaussExplosionTest, AFullPoolEndsTheBurstBeforeTheSpark)
{
	CParticleTestScope scope;
	scope.m_Materials.Add("effects/spark", 32, 32);
	CTEParticleRenderer *filler = CTEParticleRenderer::Create("filler", Vector(0, 0, 0));
	ASSERT_NE(filler, nullptr);
	while (TEClassicParticle *p = filler->AddParticle())
		p->m_flLifetime = 10.0f;
	const int before = ParticleMgr()->EffectCount();
	GaussExplosionEffect(Vector(0, 0, 0), Vector(1, 0, 0), 0);
	EXPECT_EQ(ParticleMgr()->GetLiveParticleCount(), kMaxParticles);
	EXPECT_EQ(ParticleEffectNamed("CSimpleGlowEmitter"), nullptr);
	EXPECT_LE(ParticleMgr()->EffectCount(), before + 1) << "only the emptied burst";
	filler->ReleaseReference();
}
