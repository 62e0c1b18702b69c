// The movie explosion (emitters slowing a tenth per update, three seconds
// of spheres) and the particle fire (lit where its line meets a wall,
// creeping only along surface boundaries, flames rising upwards).
#include "client/effects/movieexplosion.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "testglobals.h"

namespace
{
// A wall filling x >= 100; a line reaching it stops there.
class CWallTrace final : public CScriptedTraceBase
{
public:
	CWallTrace() : CScriptedTraceBase(enginetrace)
	{
		m_Contents = [](const Vector &point) { return point.x >= 100.0f ? 1 : 0; };
	}
	void TraceRay(const CTraceRay &ray, unsigned int, ITraceFilter *, CTraceResult *trace) override
	{
		const float start = ray.m_Start.x, delta = ray.m_Delta.x;
		float fraction = 1.0f;
		if (start < 100.0f && start + delta >= 100.0f)
			fraction = (100.0f - start) / delta;
		FillScriptedTrace(ray, fraction, nullptr, trace);
	}
};

class MovieExplosionTest : public testing::Test
{
protected:
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestScope m_Particles;
};
} // namespace

TEST_F(MovieExplosionTest, EmittersSlowATenthPerUpdateAndStopAfterThreeSeconds)
{
	C_MovieExplosion explosion;
	explosion.StartEffect(ParticleMgr(), nullptr);
	const Vector speed = explosion.m_Emitters[0].m_Velocity;
	explosion.UpdateEffect(0.01f);
	explosion.UpdateEffect(0.01f);
	EXPECT_NEAR(explosion.m_Emitters[0].m_Velocity.x, speed.x * 0.81f, 1e-4f);
	// The first sphere of each emitter at once.
	EXPECT_EQ(explosion.m_EffectBinding.GetParticleCount(), C_MovieExplosion::kEmitters);
	explosion.UpdateEffect(3.0f);
	const Vector after = explosion.m_Emitters[0].m_Pos;
	const int count = explosion.m_EffectBinding.GetParticleCount();
	explosion.UpdateEffect(0.1f);
	EXPECT_EQ(explosion.m_Emitters[0].m_Pos, after);
	EXPECT_EQ(explosion.m_EffectBinding.GetParticleCount(), count);
}

TEST_F(MovieExplosionTest, AFireAimedAtNothingNeverLights)
{
	CWallTrace wall;
	C_ParticleFire fire;
	fire.m_vDirection.Init(-1, 0, 0);
	fire.StartEffect(ParticleMgr(), nullptr);
	for (int i = 0; i < 30; ++i)
		fire.UpdateEffect(0.1f);
	EXPECT_EQ(fire.m_nFirePoints, 0);
	EXPECT_EQ(fire.m_EffectBinding.GetParticleCount(), 0);
}

TEST_F(MovieExplosionTest, AFireCreepsOnlyAlongTheWallAndItsFlamesRise)
{
	CWallTrace wall;
	C_ParticleFire fire;
	fire.m_vDirection.Init(1, 0, 0);
	fire.StartEffect(ParticleMgr(), nullptr);
	fire.UpdateEffect(0.01f);
	ASSERT_EQ(fire.m_nFirePoints, 1);
	EXPECT_EQ(fire.m_FirePoints[0].m_vPos, Vector(81, 0, 0));
	for (int i = 0; i < 40; ++i)
		fire.UpdateEffect(1.0f / 15.0f);
	ASSERT_GT(fire.m_nFirePoints, 1);
	for (int i = 1; i < fire.m_nFirePoints; ++i)
	{
		// Every later point has solid on some sides and air on others.
		const float x = fire.m_FirePoints[i].m_vPos.x;
		EXPECT_GT(x + 15.0f, 100.0f) << i;
		EXPECT_LT(x - 15.0f, 100.0f) << i;
	}
	// A flame rises: its whole rise points upwards.
	const auto &batches = fire.m_EffectBinding.GetBatches();
	ASSERT_NE(batches.Head(), batches.InvalidIndex());
	ParticleMaterialBatch *batch = batches[batches.Head()];
	for (ParticleHeader *p = batch->m_Particles.m_pNext; p != &batch->m_Particles; p = p->m_pNext)
	{
		const FireParticle *flame = static_cast<FireParticle *>(p);
		EXPECT_GE(flame->m_Direction.x, 0.0f);
		EXPECT_GE(flame->m_Direction.z, 15.0f);
	}
}

TEST_F(MovieExplosionTest, APointWithSolidAllRoundOrNoneSpreadsNothing)
{
	for (int contents : {0, 1})
	{
		CWallTrace wall;
		wall.m_Contents = [contents](const Vector &) { return contents; };
		C_ParticleFire fire;
		fire.StartEffect(ParticleMgr(), nullptr);
		fire.m_FirePoints[0].m_vPos.Init(0, 0, 0);
		fire.m_FirePoints[0].m_flSpawnInterval = 1.0f;
		fire.m_nFirePoints = 1;
		for (int i = 0; i < 20; ++i)
			fire.Spread();
		EXPECT_EQ(fire.m_nFirePoints, 1) << contents;
		EXPECT_EQ(fire.m_FirePoints[0].m_TriedDirections, 0xFF) << contents;
	}
}
