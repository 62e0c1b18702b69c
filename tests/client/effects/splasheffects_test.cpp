// Splashes: switched off by "cl_show_splashes", and droplets that fade and
// vanish into the water surface.
#include "client/effects/splasheffects.h"

#include <gtest/gtest.h>

#include "client/effects/clienteffects.h"
#include "convarscope.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/fxlines.h"
#include "particletest.h"
#include "waterworld.h"

namespace
{
// A splash emitter exposing its rules.
class CTestSplash final : public CSplashParticle
{
public:
	CTestSplash() : CSplashParticle("test") { SetAutoDelete(false); }
	~CTestSplash() override = default;
};
} // namespace

TEST(SplashEffectsTest, SplashesMakeNothingWhileSwitchedOff)
{
	CParticleTestScope scope;
	for (const char *shown : {"0", "1"})
	{
		CVarScope show(cl_show_splashes, shown);
		ParticleMgr()->DetachAllEffects();
		FX_GunshotSplash(Vector(0, 0, 0), Vector(0, 0, 1), 100.0f);
		FX_GunshotSlimeSplash(Vector(0, 0, 0), Vector(0, 0, 1), 100.0f);
		EXPECT_EQ(ParticleMgr()->EffectCount(), shown[0] == '1' ? 4 : 0) << shown;
	}
}

// A ripple lies half a unit above the water within 64 units below the point,
// growing from 16 to 128 times its scale; over dry ground there is none. A
// water splash makes its own ripple.
TEST(SplashEffectsTest, RipplesLieOnTheWaterBelowThePoint)
{
	CParticleTestScope scope;
	CScopedEffectsList effects;
	CWaterWorld world;
	IEngineTrace *saved = enginetrace;
	enginetrace = &world;
	const struct
	{
		float surface;
		bool ripple;
	} cases[] = {{-1e6f, false}, {-63.0f, true}, {-65.0f, false}, {5.0f, true}};
	for (const auto &c : cases)
	{
		world.m_flSurface = c.surface;
		effects.m_List.ClearEffects();
		FX_WaterRipple(Vector(3, 4, 0), 2.0f, nullptr, 1.5f, 0.5f);
		ASSERT_EQ(effects.m_List.Count(), c.ripple ? 1 : 0) << c.surface;
		if (!c.ripple)
			continue;
		const FXQuadRecord &ring = dynamic_cast<CFXQuad *>(effects.m_List.EffectAt(0))->Record();
		EXPECT_NEAR(ring.m_vecOrigin.z, c.surface + 0.5f, 1e-3f) << c.surface;
		EXPECT_EQ(ring.m_vecNormal, Vector(0, 0, 1));
		EXPECT_EQ(ring.m_flStartScale, 32.0f);
		EXPECT_EQ(ring.m_flEndScale, 256.0f);
		EXPECT_EQ(ring.m_flStartAlpha, 0.5f);
		EXPECT_EQ(ring.m_Color, Vector(0.8f, 0.8f, 0.75f));
		EXPECT_EQ(ring.m_flDieTime, 1.5f);
	}
	world.m_flSurface = -1.0f;
	effects.m_List.ClearEffects();
	FX_GunshotSplash(Vector(0, 0, 0), Vector(0, 0, 1), 16.0f);
	EXPECT_EQ(effects.m_List.Count(), 1);
	enginetrace = saved;
}

// A droplet of size 4 keeps its start alpha above the surface, has half of
// it with its centre 1 unit below, none at 2 below, and is freed once its
// top is below the surface.
TEST(SplashEffectsTest, DropletsFadeIntoTheSurfaceAndVanishBelowIt)
{
	CParticleTestScope scope;
	CTestSplash splash;
	splash.SetClipHeight(100.0f);
	SimpleEmitterParticle *droplet = splash.AddDefaultParticle(nullptr, Vector(0, 0, 101), 10.0f, 4);
	droplet->m_uchStartAlpha = 200;
	droplet->m_uchEndAlpha = 0;
	const struct
	{
		float z, alpha;
	} cases[] = {{101, 200 / 255.0f}, {99, 100 / 255.0f}, {98, 0}, {97, 0}};
	for (const auto &c : cases)
	{
		droplet->m_Pos.z = c.z;
		EXPECT_NEAR(splash.ParticleAlpha(droplet), c.alpha, 1e-5f) << c.z;
	}
	droplet->m_Pos.z = 95.9f;
	droplet->m_vecVelocity.Init(0, 0, 0);
	const auto &batches = splash.GetBinding().GetBatches();
	ParticleSimulateCursor cursor{&splash.GetBinding(), batches[batches.Head()], 0.0f, nullptr};
	splash.StepParticles(&cursor);
	EXPECT_EQ(splash.GetBinding().GetParticleCount(), 0);
}
