// The smoke and rocket trails: the fixed-rate puff timer and where it puts
// puffs, when a trail stops, the rocket's fill of its move (at most 50
// puffs, none for a short move), the puffs' roll, fade and darkening, and
// received values that would otherwise loop forever or overflow.
#include "client/effects/smoketrail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "particletest.h"
#include "testglobals.h"

namespace
{
class SmokeTrailTest : public testing::Test
{
protected:
	SmokeTrailTest()
	{
		m_Globals->m_flFrameTime = kFrame;
		m_Particles.m_Materials.Add("particle/particle_smokegrenade", 32, 32);
		m_Particles.m_Materials.Add("particle/particle_noisesphere", 32, 32);
	}
	static const ParticleHeader *FirstParticle(CParticleEffect *emitter)
	{
		const auto &batches = emitter->GetBinding().GetBatches();
		for (unsigned short i = batches.Head(); i != batches.InvalidIndex(); i = batches.Next(i))
		{
			const ParticleMaterialBatch *batch = batches[i];
			if (batch->m_Particles.m_pNext != &batch->m_Particles)
				return batch->m_Particles.m_pNext;
		}
		return nullptr;
	}
	int Puffs(CParticleEffect *emitter) { return emitter ? emitter->GetBinding().GetParticleCount() : -1; }
	// One frame of the trail's update at the next frame's time.
	void Frame(IParticleEffect &trail)
	{
		m_Globals->m_flCurTime += kFrame;
		trail.UpdateEffect(kFrame);
	}

	static constexpr float kFrame = 1.0f / 60.0f;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(SmokeTrailTest, TenPuffsASecondAtSixtyFramesEachWhereTheEntityWasWhenTheTimerFired)
{
	C_SmokeTrail trail;
	trail.m_SpawnRadius = 0.0f;
	trail.StartEffect(ParticleMgr(), nullptr);
	ASSERT_NE(trail.GetEmitter(), nullptr);
	// The first puff comes at once, then one every 0.1 s: 10 in 59 frames.
	for (int i = 0; i < 59; ++i)
		Frame(trail);
	EXPECT_EQ(Puffs(trail.GetEmitter()), 10);

	// A moving trail: a frame of 0.1 s with the timer due 0.04 s into it
	// places the puff 0.04 s along the way from where the frame began.
	C_SmokeTrail moving;
	moving.m_SpawnRadius = 0.0f;
	moving.StartEffect(ParticleMgr(), nullptr);
	moving.m_flTimeToNextSpawn = 0.04f;
	moving.SetAbsoluteOrigin(Vector(100, 0, 0));
	moving.SetAbsoluteVelocity(Vector(1000, 0, 0));
	moving.UpdateEffect(0.1f);
	ASSERT_EQ(Puffs(moving.GetEmitter()), 1);
	const ParticleHeader *puff = FirstParticle(moving.GetEmitter());
	ASSERT_NE(puff, nullptr);
	EXPECT_NEAR(puff->m_Pos.x, 40.0f, 1e-3f);
	EXPECT_NEAR(moving.m_flTimeToNextSpawn, 0.04f, 1e-5f);
}

TEST_F(SmokeTrailTest, NothingIsEmittedWhenSwitchedOffStoppedOrWithABadRate)
{
	const struct
	{
		bool emit;
		float stopTime; // relative to now; 0 never
		float rate;
	} cases[] = {
		{false, 0.0f, 10.0f},
		{true, -0.01f, 10.0f},
		{true, 0.0f, -5.0f},
		{true, 0.0f, std::numeric_limits<float>::quiet_NaN()},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.emit << " " << c.stopTime << " " << c.rate);
		C_SmokeTrail trail;
		trail.m_SpawnRate = c.rate;
		trail.StartEffect(ParticleMgr(), nullptr);
		trail.SetEmit(c.emit);
		trail.m_StopEmitTime = c.stopTime == 0.0f ? 0.0f : m_Globals->m_flCurTime + c.stopTime;
		for (int i = 0; i < 30; ++i)
			Frame(trail);
		EXPECT_EQ(Puffs(trail.GetEmitter()), 0);
	}
	// A stop time still ahead lets the trail emit.
	C_SmokeTrail later;
	later.StartEffect(ParticleMgr(), nullptr);
	later.m_StopEmitTime = m_Globals->m_flCurTime + 1.0f;
	Frame(later);
	EXPECT_EQ(Puffs(later.GetEmitter()), 1);
}

TEST_F(SmokeTrailTest, AHugeRateFillsTheEmitterOnceAndStops)
{
	C_SmokeTrail trail;
	trail.m_SpawnRate = 1e9f;
	trail.StartEffect(ParticleMgr(), nullptr);
	Frame(trail);
	EXPECT_EQ(Puffs(trail.GetEmitter()), kMaxParticles);
}

TEST_F(SmokeTrailTest, ARocketFillsItsMoveWithAtMostFiftyPuffsAndNoneForAShortMove)
{
	const struct
	{
		float startSize;
		float move;
		int puffs;
	} cases[] = {
		{35.0f, 17.0f, 0},   // less than half the start size
		{35.0f, 35.0f, 2},
		{10.0f, 100.0f, 20},
		{35.0f, 10000.0f, 50},
		{0.0f, 100.0f, 50},  // a start size of 0 makes the count infinite
		{std::numeric_limits<float>::quiet_NaN(), 100.0f, 0},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.startSize << " " << c.move);
		C_RocketTrail rocket;
		rocket.m_StartSize = c.startSize;
		rocket.StartEffect(ParticleMgr(), nullptr);
		rocket.SetAbsoluteOrigin(Vector(c.move, 0, 0));
		Frame(rocket);
		EXPECT_EQ(Puffs(rocket.GetEmitter()), c.puffs);
		EXPECT_EQ(rocket.m_vecLastPosition, Vector(c.move, 0, 0));
	}
	// Switched off, the rocket still keeps its last position.
	C_RocketTrail off;
	off.m_bEmit = false;
	off.StartEffect(ParticleMgr(), nullptr);
	off.SetAbsoluteOrigin(Vector(500, 0, 0));
	Frame(off);
	EXPECT_EQ(Puffs(off.GetEmitter()), 0);
	// A frame of no time does nothing at all.
	C_RocketTrail paused;
	paused.StartEffect(ParticleMgr(), nullptr);
	paused.SetAbsoluteOrigin(Vector(500, 0, 0));
	m_Globals->m_flFrameTime = 0.0f;
	paused.UpdateEffect(0.0f);
	EXPECT_EQ(paused.m_vecLastPosition, Vector(0, 0, 0));
}

TEST_F(SmokeTrailTest, APuffsRollSpeedDecaysButNeverBelowAHalf)
{
	const struct
	{
		float rollDelta, frameTime, expectedDelta, expectedRoll;
	} cases[] = {
		{0.3f, 0.01f, 0.5f, 0.003f},
		{-0.2f, 0.01f, -0.5f, -0.002f},
		{0.0f, 0.01f, -0.5f, 0.0f},
		{4.0f, 0.01f, 3.68f, 0.04f},
	};
	for (const auto &c : cases)
	{
		SimpleEmitterParticle particle{};
		particle.m_flRollDelta = c.rollDelta;
		EXPECT_FLOAT_EQ(SmokeTrailRollStep(&particle, c.frameTime), c.expectedRoll);
		EXPECT_FLOAT_EQ(particle.m_flRollDelta, c.expectedDelta);
	}
}

TEST_F(SmokeTrailTest, APuffFadesInAndOutAlongHalfASineAndDarkens)
{
	CSmokeParticle smoke("smokeTrail");
	CRocketTrailParticle rocket("smokeTrail");
	SimpleEmitterParticle particle{};
	particle.m_flDieTime = 4.0f;
	particle.m_uchStartAlpha = 200;
	particle.m_uchColor[0] = 255;
	particle.m_uchColor[1] = 102;
	particle.m_uchColor[2] = 0;
	const struct
	{
		float age, alpha, darkening;
	} cases[] = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.5546f, 0.75f}, {2.0f, 0.7843f, 0.5f}, {3.0f, 0.5546f, 0.25f}};
	for (const auto &c : cases)
	{
		particle.m_flLifetime = c.age;
		EXPECT_NEAR(smoke.ParticleAlpha(&particle), c.alpha, 1e-3f) << c.age;
		EXPECT_NEAR(rocket.ParticleAlpha(&particle), c.alpha, 1e-3f) << c.age;
		const Vector colour = smoke.ParticleColour(&particle);
		EXPECT_NEAR(colour.x, c.darkening, 1e-5f);
		EXPECT_NEAR(colour.y, 0.4f * c.darkening, 1e-5f);
		// The rocket's puffs keep their colour.
		EXPECT_NEAR(rocket.ParticleColour(&particle).y, 0.4f, 1e-5f);
	}
}
