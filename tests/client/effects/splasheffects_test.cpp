// Splashes: switched off by "cl_show_splashes", and droplets that fade and
// vanish into the water surface.
#include "client/effects/splasheffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/effects/clienteffects.h"
#include "convarscope.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/fxlines.h"
#include "client/physics/clientphysics.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/util/ieffects.h"
#include "lettersurfaceprops.h"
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

namespace
{
// Notes the dust and metal sparks asked for ("dust" or "sparks" and the
// direction).
class CScrapeEffects final : public IEffects
{
public:
	void Beam(const Vector &, const Vector &, int, int, uint8, uint8, float, uint8, uint8, uint8, uint8, uint8, uint8,
		uint8, uint8, uint8) override
	{
	}
	void Smoke(const Vector &, int, float, float) override {}
	void Sparks(const Vector &, int, int, const Vector *) override {}
	void Dust(const Vector &, const Vector &direction, float size, float speed) override
	{
		m_Calls.push_back("dust");
		m_Direction = direction;
		m_flSize = size;
		m_flSpeed = speed;
	}
	void MuzzleFlash(const Vector &, const QAngle &, float, int) override {}
	void MetalSparks(const Vector &, const Vector &direction) override
	{
		m_Calls.push_back("sparks");
		m_Direction = direction;
	}
	void EnergySplash(const Vector &, const Vector &, bool) override {}
	void ArmorRicochet(const Vector &, const Vector &) override {}
	float CurrentTime() const override { return 0.0f; }
	bool IsServerSide() const override { return false; }
	void SetSoundsSuppressed(bool) override {}

	std::vector<std::string> m_Calls;
	Vector m_Direction;
	float m_flSize = 0.0f, m_flSpeed = 0.0f;
};
} // namespace

// A scrape over concrete raises dust from 7840, over dirt from 2250; metal
// or grate over concrete or metal throws sparks above 25000; both fly back
// along the scrape.
TEST(SplashEffectsTest, ScrapesRaiseDustAndSparksByMaterialAndEnergy)
{
	enum { CONCRETE, DIRT, METAL, GRATE, WOOD };
	const struct
	{
		float energy;
		int surface, hitSurface;
		std::vector<std::string> calls;
	} cases[] = {
		{7839.0f, WOOD, CONCRETE, {}},
		{7840.0f, WOOD, CONCRETE, {"dust"}},
		{2249.0f, WOOD, DIRT, {}},
		{2250.0f, WOOD, DIRT, {"dust"}},
		{25000.0f, METAL, METAL, {}},
		{25001.0f, METAL, METAL, {"sparks"}},
		{25001.0f, GRATE, CONCRETE, {"dust", "sparks"}},
		{25001.0f, WOOD, METAL, {}},
		{25001.0f, METAL, DIRT, {"dust"}},
	};
	CLetterSurfaceProps surfaces;
	surfaces.m_pLetters = "CDMGW";
	CScrapeEffects effects;
	IPhysicsSurfaceProps *savedProps = physprops;
	IEffects *savedEffects = g_pClientEffects;
	physprops = &surfaces;
	g_pClientEffects = &effects;
	for (const auto &c : cases)
	{
		effects.m_Calls.clear();
		ScrapeImpactEffect(Vector(1, 2, 3), Vector(0, 10, 0), c.energy, c.surface, c.hitSurface);
		EXPECT_EQ(effects.m_Calls, c.calls) << c.energy << " " << c.surface << " on " << c.hitSurface;
		if (!c.calls.empty())
		{
			EXPECT_EQ(effects.m_Direction, Vector(0, -1, 0));
		}
	}
	EXPECT_EQ(effects.m_flSize, 1.0f);
	EXPECT_EQ(effects.m_flSpeed, 16.0f);
	physprops = savedProps;
	g_pClientEffects = savedEffects;
	ClearRecordedSplashEffects();
}
