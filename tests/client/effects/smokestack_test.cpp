// The smoke stack: the fixed-rate emission (one or two particles a frame at
// rate 80, nothing after the first at rate 0, none at all for a rate that
// would loop forever), the alpha and size over a particle's life, the twist
// about the origin, the visibility gate after the warm-up, and an alpha of 0
// drawing nothing.
#include "client/effects/smokestack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "convarscope.h"
#include "particletest.h"
#include "testglobals.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

extern ConVar particle_simulateoverflow;

namespace
{
class SmokeStackTest : public testing::Test
{
protected:
	SmokeStackTest()
	{
		InitMathLibrary(2.2f, 2.2f, 0.0f, 2, true, true, true, true);
		m_Globals->m_flFrameTime = kFrame;
	}
	static int Count(C_SmokeStack &stack) { return stack.m_EffectBinding.GetParticleCount(); }
	// The particles of the stack, in no particular order.
	static std::vector<SmokeStackParticle *> Particles(C_SmokeStack &stack)
	{
		std::vector<SmokeStackParticle *> out;
		const auto &batches = stack.m_EffectBinding.GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			ParticleMaterialBatch *batch = batches[i];
			for (ParticleHeader *p = batch->m_Particles.m_pNext; p != &batch->m_Particles; p = p->m_pNext)
				out.push_back(static_cast<SmokeStackParticle *>(p));
		}
		return out;
	}

	static constexpr float kFrame = 1.0f / 60.0f;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(SmokeStackTest, AtRateEightyAFrameEmitsOneParticleMostlyAndTwoSometimes)
{
	C_SmokeStack stack;
	stack.StartEffect(ParticleMgr(), nullptr);
	int ones = 0, twos = 0;
	for (int frame = 0; frame < 60; ++frame)
	{
		const int before = Count(stack);
		stack.UpdateEffect(kFrame);
		const int added = Count(stack) - before;
		ASSERT_GE(added, 1) << frame;
		ASSERT_LE(added, 2) << frame;
		(added == 1 ? ones : twos)++;
	}
	EXPECT_GT(ones, twos);
	EXPECT_GT(twos, 0);
	// 80 a second: 81 in a second counting the first at once.
	EXPECT_NEAR(ones + 2 * twos, 80, 1);
}

TEST_F(SmokeStackTest, ARateOfZeroEmitsOnlyTheFirstAndABadRateNothing)
{
	const struct
	{
		float rate;
		int expected;
	} cases[] = {{0.0f, 1}, {-80.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e9f, kMaxParticles}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.rate);
		C_SmokeStack stack;
		stack.m_Rate = c.rate;
		stack.StartEffect(ParticleMgr(), nullptr);
		for (int frame = 0; frame < 10; ++frame)
			stack.UpdateEffect(kFrame);
		EXPECT_EQ(Count(stack), c.expected);
	}
}

// A particle the binding refuses is skipped and the frame's emission goes
// on: with the binding refusing about seven in ten at random, a second's 80
// particles still leave about a quarter standing, not the few before the
// first refusal.
TEST_F(SmokeStackTest, ARefusedParticleIsSkippedAndTheRestOfTheFrameStillEmits)
{
	CVarScope overflow(particle_simulateoverflow, "1");
	C_SmokeStack stack;
	stack.StartEffect(ParticleMgr(), nullptr);
	stack.UpdateEffect(1.0f);
	EXPECT_GE(Count(stack), 10);
	EXPECT_LE(Count(stack), 45);
}

TEST_F(SmokeStackTest, AlphaRisesAndFallsOverTheLifeAndSizeGrows)
{
	C_SmokeStack stack;
	stack.m_flAlpha = 200.0f;
	const struct
	{
		float t, alpha, size;
	} cases[] = {{0.0f, 0.0f, 10.0f}, {0.25f, 100.0f, 11.25f}, {0.5f, 200.0f, 12.5f}, {0.75f, 50.0f, 13.75f}};
	for (const auto &c : cases)
	{
		EXPECT_NEAR(stack.ParticleAlphaAt(c.t), c.alpha, 1e-3f) << c.t;
		EXPECT_FLOAT_EQ(stack.ParticleSizeAt(c.t), c.size) << c.t;
	}
}

TEST_F(SmokeStackTest, ATwistOfNinetyADegreeTurnsEveryParticleNineDegreesInATenthOfASecond)
{
	C_SmokeStack stack;
	stack.m_flTwist = 90.0f;
	stack.m_vWind.Init(0, 0, 0);
	stack.SetAbsoluteOrigin(Vector(100, 0, 0));
	stack.StartEffect(ParticleMgr(), nullptr);
	m_Globals->m_flFrameTime = 0.1f;
	ParticleMgr()->SimulateEffects(0.1f); // emits; the first step of a new binding is skipped
	std::vector<SmokeStackParticle *> particles = Particles(stack);
	ASSERT_FALSE(particles.empty());
	std::vector<Vector> before, velocity;
	for (SmokeStackParticle *p : particles)
	{
		before.push_back(p->m_Pos);
		velocity.push_back(p->m_Velocity);
	}
	stack.m_bEmit = 0;
	ParticleMgr()->SimulateEffects(0.1f);
	const float a = 9.0f * static_cast<float>(M_PI) / 180.0f;
	for (size_t i = 0; i < particles.size(); ++i)
	{
		const float dx = before[i].x - 100.0f, dy = before[i].y;
		const Vector turned(100.0f + dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a),
			before[i].z);
		const Vector expected = turned + velocity[i] * 0.1f;
		EXPECT_NEAR(particles[i]->m_Pos.x, expected.x, 1e-3f);
		EXPECT_NEAR(particles[i]->m_Pos.y, expected.y, 1e-3f);
		EXPECT_NEAR(particles[i]->m_Pos.z, expected.z, 1e-3f);
	}
}

TEST_F(SmokeStackTest, AfterTheWarmUpAStackNotDrawnNeitherEmitsNorMoves)
{
	C_SmokeStack stack;
	stack.StartEffect(ParticleMgr(), nullptr);
	ParticleMgr()->SimulateEffects(kFrame);
	ParticleMgr()->SimulateEffects(kFrame);
	const int count = Count(stack);
	ASSERT_GT(count, 0);
	const Vector first = Particles(stack).front()->m_Pos;
	// The think that ends the warm-up; the stack was not drawn.
	stack.RunClientThink();
	stack.m_EffectBinding.ClearFlags(BINDING_DRAWN_LAST_FRAME);
	ParticleMgr()->SimulateEffects(kFrame);
	EXPECT_EQ(Count(stack), count);
	EXPECT_EQ(Particles(stack).front()->m_Pos, first);
	// Drawn last frame, it runs again.
	stack.m_EffectBinding.SetFlags(BINDING_DRAWN_LAST_FRAME);
	ParticleMgr()->SimulateEffects(kFrame);
	EXPECT_GT(Count(stack), count);
}

TEST_F(SmokeStackTest, ParticlesDieAtTheEndOfTheJetAndABadLifeRateRemovesThem)
{
	const struct
	{
		float speed, length;
		int framesToDie; // of 0.1 s after the one that emits
	} cases[] = {{30.0f, 6.0f, 2}, {30.0f, 0.0f, 1}, {0.0f, 0.0f, 1}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.speed << " " << c.length);
		C_SmokeStack stack;
		stack.m_Speed = c.speed;
		stack.m_JetLength = c.length;
		stack.m_Rate = 0.0f; // one particle
		stack.StartEffect(ParticleMgr(), nullptr);
		m_Globals->m_flFrameTime = 0.1f;
		ParticleMgr()->SimulateEffects(0.1f);
		ASSERT_EQ(Count(stack), 1);
		for (int i = 0; i < c.framesToDie; ++i)
		{
			EXPECT_EQ(Count(stack), 1) << i;
			ParticleMgr()->SimulateEffects(0.1f);
		}
		EXPECT_EQ(Count(stack), 0);
	}
}

TEST_F(SmokeStackTest, ARenderAlphaOfZeroDrawsNothing)
{
	C_SmokeStack stack;
	stack.SetRenderColour(255, 255, 255, 0);
	stack.RefreshLighting();
	for (float t : {0.1f, 0.5f, 0.9f})
		EXPECT_LT(stack.ParticleAlphaAt(t), 0.5f);
}

// A lit column's lighting state hands its own directional light to the
// particle manager (the pixel shader's proxy reads it there) and stamps the
// frame number, not the tick.
TEST(LitSmokeLightingStateTest, RefreshHandsTheLightOnAndStampsTheFrame)
{
	CParticleTestScope particles;
	CScopedTestGlobals globals{gpGlobals, 10.0f, 667};
	gpGlobals->m_nFrameCount = 42;
	ParticleLightInfo before;
	ParticleMgr()->GetDirectionalLight(before);
	LitSmokeLightingState state;
	state.Reset();
	state.Attach(ParticleMgr(), nullptr);
	state.m_DirectionalLight.m_vPos = Vector(1, 2, 3);
	state.m_DirectionalLight.m_flIntensity = 5.0f;
	state.Refresh(0.0f);
	EXPECT_EQ(state.m_nFrameStamp, 42);
	ParticleLightInfo light;
	ParticleMgr()->GetDirectionalLight(light);
	EXPECT_EQ(light.m_vPos, Vector(1, 2, 3));
	EXPECT_EQ(light.m_flIntensity, 5.0f);
	ParticleMgr()->SetDirectionalLight(before);
}
