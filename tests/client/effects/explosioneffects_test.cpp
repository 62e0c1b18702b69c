// Explosions: the blast direction from the six probes, which parts each
// flag removes, and the water explosion's depth, sounds, ring and columns.
#include "client/effects/explosioneffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/fxlines.h"
#include "client/effects/particleeffectbinding.h"
#include "engine/ienginetrace.h"
#include "engine/isoundemittersystem.h"
#include "echosoundscripts.h"
#include "particletest.h"
#include "recordingenginesound.h"
#include "waterworld.h"

namespace
{
// The debug names and particle counts of the live effects.
std::string LiveEffects()
{
	std::string text;
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
		text += std::string(effects[i]->GetEffect()->GetDebugName()) + " " +
			std::to_string(effects[i]->GetParticleCount()) + ";";
	return text;
}

// The same without the counts (where they are drawn at random).
std::string LiveEffectNames()
{
	std::string text;
	const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
	for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
		text += std::string(effects[i]->GetEffect()->GetDebugName()) + ";";
	return text;
}

class ExplosionEffectsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedTrace = enginetrace;
		m_pSavedScripts = soundemitterbase;
		m_pSavedSound = enginesound;
		enginetrace = &m_World;
		soundemitterbase = &m_Scripts;
		enginesound = &m_Sound;
	}
	void TearDown() override
	{
		enginetrace = m_pSavedTrace;
		soundemitterbase = m_pSavedScripts;
		enginesound = m_pSavedSound;
	}
	std::string Waves() const
	{
		std::string waves;
		for (const CRecordingEngineSound::Played &played : m_Sound.m_Played)
			waves += played.m_Wave + ";";
		return waves;
	}

	CParticleTestScope m_Particles;
	CScopedEffectsList m_Effects;
	CWaterWorld m_World;
	CEchoSoundScripts m_Scripts;
	CRecordingEngineSound m_Sound;
	IEngineTrace *m_pSavedTrace = nullptr;
	ISoundEmitterSystem *m_pSavedScripts = nullptr;
	IEngineSound *m_pSavedSound = nullptr;
};
} // namespace

// In the open every probe runs free: up, confinement 2.
TEST_F(ExplosionEffectsTest, InOpenAirTheBlastGoesUp)
{
	C_BaseExplosionEffect &explosion = GetBaseExplosionEffect();
	explosion.Create(Vector(0, 0, 0), 100.0f, 0.0f, TE_EXPLFLAG_NOSOUND | TE_EXPLFLAG_NOPARTICLES);
	EXPECT_NEAR(explosion.BlastDirection().x, 0.0f, 1e-6f);
	EXPECT_NEAR(explosion.BlastDirection().y, 0.0f, 1e-6f);
	EXPECT_NEAR(explosion.BlastDirection().z, 1.0f, 1e-6f);
	EXPECT_EQ(explosion.Confinement(), 2.0f);
	EXPECT_EQ(LiveEffects(), "") << "scale 0: no fireball";
	EXPECT_EQ(Waves(), "");
}

// 0x80 drops the 44 smoke particles (embers and fire cloud remain); 0x40
// the whole fireball; 8 the debris streaks and flecks.
TEST_F(ExplosionEffectsTest, FlagsRemoveTheirParts)
{
	const struct
	{
		int flags;
		const char *effects;
	} cases[] = {
		{TE_EXPLFLAG_NOPARTICLES, "exp_smoke 92;"},
		{TE_EXPLFLAG_NOPARTICLES | TE_EXPLFLAG_NOFIREBALLSMOKE, "exp_smoke 48;"},
		{TE_EXPLFLAG_NOPARTICLES | TE_EXPLFLAG_NOFIREBALL, ""},
	};
	for (const auto &c : cases)
	{
		ParticleMgr()->DetachAllEffects();
		m_Sound.m_Played.clear();
		GetBaseExplosionEffect().Create(Vector(0, 0, 0), 100.0f, 1.0f, c.flags);
		EXPECT_EQ(LiveEffects(), c.effects) << c.flags;
		EXPECT_EQ(Waves(), "BaseExplosionEffect.Sound.wav;") << c.flags;
	}
	ParticleMgr()->DetachAllEffects();
	GetBaseExplosionEffect().Create(Vector(0, 0, 0), 100.0f, 1.0f, TE_EXPLFLAG_NOFIREBALL | TE_EXPLFLAG_NOSOUND);
	EXPECT_EQ(LiveEffectNames(), "CTrailParticles;CreateDebris 2;");
}

// 200 units under water: the surface 200 units up, the deep sound and
// bubbles; at 100 the base sound and no bubbles; above water with water
// 300 below, the surface below and depth 0.
TEST_F(ExplosionEffectsTest, AWaterExplosionFindsItsSurfaceAndDepth)
{
	m_World.m_flSurface = 200.0f;
	const struct
	{
		float z;
		float surface, depth;
		const char *waves;
		bool bubbles;
	} cases[] = {
		{0.0f, 200.0f, 200.0f, "Physics.WaterSplash.wav;WaterExplosionEffect.Sound.wav;", true},
		{100.0f, 200.0f, 100.0f, "Physics.WaterSplash.wav;BaseExplosionEffect.Sound.wav;", false},
		{500.0f, 200.0f, 0.0f, "Physics.WaterSplash.wav;BaseExplosionEffect.Sound.wav;", false},
	};
	for (const auto &c : cases)
	{
		ParticleMgr()->DetachAllEffects();
		m_Sound.m_Played.clear();
		C_WaterExplosionEffect &water = GetWaterExplosionEffect();
		water.Create(Vector(0, 0, c.z), 100.0f, 0.0f, 0);
		EXPECT_NEAR(water.WaterSurface().z, c.surface, 1e-3f) << c.z;
		EXPECT_NEAR(water.Depth(), c.depth, 1e-3f) << c.z;
		EXPECT_EQ(Waves(), c.waves) << c.z;
		EXPECT_EQ(LiveEffects().find("waterexp_bubbles 16;") != std::string::npos, c.bubbles) << c.z;
	}
}

// The fireball of a water explosion is a ring spreading on the surface and
// two columns thrown up from it, unless the fireball is switched off.
TEST_F(ExplosionEffectsTest, AWaterExplosionsFireballIsARingAndTwoColumns)
{
	m_World.m_flSurface = 200.0f;
	C_WaterExplosionEffect &water = GetWaterExplosionEffect();
	water.Create(Vector(0, 0, 0), 100.0f, 1.0f, TE_EXPLFLAG_NOSOUND | TE_EXPLFLAG_NOPARTICLES);
	CEffectsList &list = m_Effects.m_List;
	ASSERT_EQ(list.Count(), 3);
	const auto *ring = dynamic_cast<CFXQuad *>(list.EffectAt(0));
	ASSERT_NE(ring, nullptr);
	EXPECT_NEAR(ring->Record().m_vecOrigin.z, 202.0f, 1e-3f);
	EXPECT_EQ(ring->Record().m_flStartScale, 64.0f);
	EXPECT_EQ(ring->Record().m_flEndScale, 256.0f);
	EXPECT_EQ(ring->Record().m_flDieTime, 2.0f);
	for (int i = 1; i < 3; ++i)
	{
		EXPECT_NE(dynamic_cast<CFXLine *>(list.EffectAt(i)), nullptr) << i;
		EXPECT_STREQ(list.EffectAt(i)->GetEffectName(), "Line");
	}
	// The columns last half the fireball's life (0.4..0.5 s), the ring 2 s.
	list.DrawEffects(0.5);
	EXPECT_EQ(list.Count(), 1);
	list.ClearEffects();
	water.Create(Vector(0, 0, 0), 100.0f, 1.0f, TE_EXPLFLAG_NOSOUND | TE_EXPLFLAG_NOPARTICLES | TE_EXPLFLAG_NOFIREBALL);
	EXPECT_EQ(list.Count(), 0);
}

// Speed decays towards 32 a second and is held there; a still particle
// stays still.
TEST_F(ExplosionEffectsTest, FireParticlesNeverSlowBelow32)
{
	EffectRefPtr<CExplosionParticle> fire = CExplosionParticle::Create("exp_smoke");
	SimpleEmitterParticle particle = {};
	particle.m_vecVelocity.Init(0, 40, 0);
	fire->StepVelocity(&particle, 1.0f);
	EXPECT_NEAR(particle.m_vecVelocity.y, 32.0f, 1e-3f);
	particle.m_vecVelocity.Init(0, 0, 0);
	fire->StepVelocity(&particle, 1.0f);
	EXPECT_EQ(particle.m_vecVelocity, Vector(0, 0, 0));
}

// The emitters of a detached explosion are deleted, and the next explosion's
// are built in their blocks: the same objects' memory, each starting with
// only the new explosion's particles.
TEST_F(ExplosionEffectsTest, TheNextExplosionReusesTheEmittersBlocksClean)
{
	auto liveEmitters = [] {
		std::vector<const void *> emitters;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		for (unsigned short i = effects.Head(); i != effects.InvalidIndex(); i = effects.Next(i))
			emitters.push_back(effects[i]->GetEffect());
		return emitters;
	};
	ParticleMgr()->DetachAllEffects();
	GetBaseExplosionEffect().Create(Vector(0, 0, 0), 100.0f, 1.0f, TE_EXPLFLAG_NOSOUND);
	const std::vector<const void *> first = liveEmitters();
	ASSERT_EQ(first.size(), 3u) << LiveEffectNames();
	ParticleMgr()->DetachAllEffects();
	ASSERT_EQ(LiveEffects(), "");

	GetBaseExplosionEffect().Create(Vector(500, 0, 0), 100.0f, 1.0f, TE_EXPLFLAG_NOSOUND | TE_EXPLFLAG_NOPARTICLES);
	const std::vector<const void *> second = liveEmitters();
	ASSERT_EQ(second.size(), 1u);
	EXPECT_NE(std::find(first.begin(), first.end(), second[0]), first.end()) << "the fire emitter's block is reused";
	EXPECT_EQ(LiveEffects(), "exp_smoke 92;");
	Vector mins, maxs;
	ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()]->GetBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(372, -128, -128));
	EXPECT_EQ(maxs, Vector(628, 128, 128));
	ParticleMgr()->DetachAllEffects();
}
