// Splashes: switched off by "cl_show_splashes", and droplets that fade and
// vanish into the water surface.
#include "client/effects/splasheffects.h"

#include <gtest/gtest.h>

#include "client/effects/clienteffects.h"
#include "convarscope.h"
#include "particletest.h"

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
