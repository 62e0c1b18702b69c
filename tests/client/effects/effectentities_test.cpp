// The water bullet's trail (one bubble and one splash per 5 units moved,
// at least one of each) and the core ball's eased stretch per axis.
#include "client/effects/effectentities.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/engineinterfaces.h"
#include "client/effects/particlemgr.h"
#include "particletest.h"
#include "tier1/matrix3x4.h"
#include "testglobals.h"

TEST(WaterBullet, LeavesABubbleAndASplashEveryFiveUnitsAndOneOfEachStandingStill)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	CParticleTestScope particles;
	particles.m_Materials.Add("effects/bubble", 8, 8);
	particles.m_Materials.Add("effects/splash2", 8, 8);
	struct Case
	{
		float move;
		int each;
	} cases[] = {{0.0f, 1}, {4.0f, 1}, {100.0f, 20}};
	for (const Case &c : cases)
	{
		C_WaterBullet bullet;
		bullet.OnDataChanged(DATA_UPDATE_CREATED);
		ASSERT_TRUE(bullet.m_pBubbleEmitter);
		bullet.SetAbsoluteOrigin(Vector(c.move, 0, 0));
		bullet.UpdateFrameEffects();
		CParticleEffectBinding &binding = bullet.m_pBubbleEmitter->GetBinding();
		EXPECT_EQ(binding.GetParticleCount(), 2 * c.each) << c.move;
		EXPECT_EQ(bullet.m_vecLastBubbleOrigin, Vector(c.move, 0, 0));
		// Every one rises at 32 along 64 of the path, within 2.5 units of
		// its spot; the last 5 units short of the current position.
		float furthest = -1.0f;
		const auto &batches = binding.GetBatches();
		for (unsigned short b = batches.Head(); b != batches.InvalidIndex(); b = batches.Next(b))
		{
			ParticleHeader *head = &batches[b]->m_Particles;
			for (ParticleHeader *p = head->m_pNext; p != head; p = p->m_pNext)
			{
				const auto *particle = static_cast<SimpleEmitterParticle *>(p);
				EXPECT_EQ(particle->m_vecVelocity.z, 32.0f);
				EXPECT_NEAR(particle->m_vecVelocity.x, c.move > 0.0f ? 64.0f : 0.0f, 1e-3f);
				furthest = std::max(furthest, particle->m_Pos.x);
			}
		}
		EXPECT_LE(furthest, (c.move > 0.0f ? c.move - 5.0f * c.move / (5.0f * c.each) : 0.0f) + 2.5f);
	}
}

TEST(PropCoreBall, EachAxisEasesToItsTargetAndANewTargetStartsFromTheScaleOnScreen)
{
	CScopedTestGlobals globals(gpGlobals, 10.0f, 667);
	C_PropCoreBall ball;
	ball.m_flScaleY = ball.m_flScaleZ = 1.0f;
	ball.m_flLerpTimeX = 2.0f;
	ball.m_flGoalTimeX = 10.0f;
	ball.ReceiveScale(0, 3.0f);
	struct Step
	{
		float time, scale;
	} steps[] = {{9.0f, 1.0f}, {10.0f, 1.0f}, {11.0f, 2.0f}, {12.0f, 3.0f}, {20.0f, 3.0f}};
	for (const Step &step : steps)
	{
		globals->m_flCurTime = step.time;
		EXPECT_NEAR(ball.StepAxisScale(0), step.scale, 1e-5f) << step.time;
		EXPECT_EQ(ball.StepAxisScale(1), 1.0f);
	}
	EXPECT_FALSE(ball.m_bRunningScale[0]);

	// Halfway to 5 from 3 (shown 4), a new target of 1 eases from 4.
	ball.m_flGoalTimeX = 20.0f;
	ball.ReceiveScale(0, 5.0f);
	globals->m_flCurTime = 21.0f;
	EXPECT_NEAR(ball.StepAxisScale(0), 4.0f, 1e-5f);
	ball.ReceiveScale(0, 1.0f);
	ball.m_flGoalTimeX = 21.0f;
	EXPECT_NEAR(ball.StepAxisScale(0), 4.0f, 1e-5f);
	globals->m_flCurTime = 22.0f;
	EXPECT_NEAR(ball.StepAxisScale(0), 2.5f, 1e-5f);

	// A change without a duration is made at once; the rows scale.
	ball.m_flLerpTimeY = 0.0f;
	ball.m_flGoalTimeY = 22.0f;
	ball.ReceiveScale(1, 0.5f);
	Matrix3x4 bone;
	SetIdentityMatrix3x4(bone);
	ball.ApplyRenderFxToBones(bone);
	EXPECT_NEAR(bone[0][0], 2.5f, 1e-5f);
	EXPECT_EQ(bone[1][1], 0.5f);
	EXPECT_EQ(bone[2][2], 1.0f);
	EXPECT_EQ(bone[1][3], 0.0f);
}
