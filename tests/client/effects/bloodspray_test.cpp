// The blood effects: the colour table, which emitters a spray's flags make,
// and the chunk emitter's roll and velocity decay.
#include "client/effects/bloodspray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/particleeffectbinding.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "vstdlib/random.h"

namespace
{
// Every draw at the middle of its range.
class CMidpointRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int) override {}
	float RandomFloat(float lo, float hi) override { return (lo + hi) * 0.5f; }
	int RandomInt(int lo, int hi) override { return (lo + hi) / 2; }
	float RandomFloatExp(float lo, float hi, float) override { return (lo + hi) * 0.5f; }
};

// A chunk emitter exposing its per-particle rules.
class CTestBloodEmitter final : public CBloodSprayEmitter
{
public:
	CTestBloodEmitter() : CBloodSprayEmitter("test") { SetAutoDelete(false); }
	~CTestBloodEmitter() override = default;
};
} // namespace

TEST(BloodSprayTest, ColourIndicesGiveTheirColoursAndAnyOtherMagenta)
{
	const struct
	{
		int index;
		unsigned char red, green, blue;
	} cases[] = {{247, 72, 0, 0}, {195, 195, 195, 0}, {20, 20, 20, 20}, {0, 255, 0, 255}, {-1, 255, 0, 255}};
	for (const auto &c : cases)
	{
		unsigned char red = 1, green = 1, blue = 1;
		GetBloodColor(c.index, red, green, blue);
		EXPECT_EQ(red, c.red) << c.index;
		EXPECT_EQ(green, c.green) << c.index;
		EXPECT_EQ(blue, c.blue) << c.index;
	}
}

// Flags choose drops (1, streaks of a trail emitter), chunks (2) and mist
// (4); chunks and mist share the "bloodgore" emitter; nothing for flags 0.
TEST(BloodSprayTest, TheFlagsChooseTheEmittersAndTheirParticles)
{
	CParticleTestScope particles;
	const struct
	{
		int flags;
		const char *effects;
	} cases[] = {{0, ""}, {4, "bloodgore 6;"}, {2, "bloodgore 6;"}, {6, "bloodgore 12;"},
		{1, "CTrailParticles 38;"}, {7, "CTrailParticles 38;bloodgore 12;"}};
	for (const auto &c : cases)
	{
		ParticleMgr()->DetachAllEffects();
		CEffectParams data;
		data.m_vOrigin.Init(0, 0, 0);
		data.m_vNormal.Init(1, 0, 0);
		data.m_flScale = 4.0f;
		data.m_fFlags = c.flags;
		data.m_nColor = 247;
		DispatchEffect("bloodspray", data);
		EXPECT_EQ(LiveParticleEffects(), c.effects) << c.flags;
	}
}

// Roll delta 10 after a step of 0.1 s is 6; a frame of 0.4 s leaves a
// tenth of the speed (the emitter's gravity 0 takes nothing more).
TEST(BloodSprayTest, ChunksRollDownAndSlowToATenthEveryFourTenths)
{
	CParticleTestScope particles;
	CTestBloodEmitter emitter;
	SimpleEmitterParticle particle = {};
	particle.m_flRollDelta = 10.0f;
	emitter.StepRoll(&particle, 0.1f);
	EXPECT_NEAR(particle.m_flRollDelta, 6.0f, 1e-5f);
	EXPECT_NEAR(particle.m_flRoll, 1.0f, 1e-5f);

	particle.m_vecVelocity.Init(100, -50, 0);
	emitter.StepVelocity(&particle, 0.4f);
	EXPECT_NEAR(particle.m_vecVelocity.x, 10.0f, 1e-3f);
	EXPECT_NEAR(particle.m_vecVelocity.y, -5.0f, 1e-3f);

	// Flag 2 leaves a particle alone.
	particle.m_iFlags = 2;
	emitter.StepVelocity(&particle, 0.4f);
	EXPECT_NEAR(particle.m_vecVelocity.x, 10.0f, 1e-3f);
}

// Sizes are stored modulo 256: a chunk drawn at size 200 ends at 144.
TEST(BloodSprayTest, ChunkSizesWrapAtAByte)
{
	CParticleTestScope particles;
	CMidpointRandom midpoint;
	IUniformRandomStream *saved = random_stream;
	random_stream = &midpoint;
	// Scale 320: start sizes drawn from 80..320, the midpoint 200.
	FX_BloodSpray(Vector(0, 0, 0), Vector(1, 0, 0), 320.0f, 255, 0, 0, 2);
	random_stream = saved;
	ASSERT_EQ(ParticleMgr()->EffectCount(), 1);
	CParticleEffectBinding *binding = ParticleMgr()->GetEffects()[ParticleMgr()->GetEffects().Head()];
	ParticleHeader *chunks[8] = {};
	ASSERT_EQ(binding->CollectParticles(8, chunks), 6);
	for (ParticleHeader *chunk : chunks)
	{
		if (!chunk)
			continue;
		EXPECT_EQ(static_cast<SimpleEmitterParticle *>(chunk)->m_uchStartSize, 200);
		EXPECT_EQ(static_cast<SimpleEmitterParticle *>(chunk)->m_uchEndSize, 144);
	}
}
