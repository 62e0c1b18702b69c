// The jeep's view blend back to the heading, its field of view and its
// headlight; the "WheelDust" effect.
#include "client/world/propjeep.h"

#include <gtest/gtest.h>

#include <optional>

#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/simpleemitter.h"
#include "client/view/flashlighteffect.h"
#include "game_shared/player/usercmd.h"
#include "game_shared/util/effectparams.h"
#include "particletest.h"
#include "testglobals.h"
#include "tier1/convar.h"

extern ConVar r_JeepFOV;

namespace
{
class JeepTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Globals.emplace(gpGlobals, 10.0f);
		gpGlobals->m_flFrameTime = 0.5f;
		m_pJeep = new C_PropJeep;
		m_pJeep->InitNetworkedEntity(310, 1);
		// The eye (the jeep itself: no model) faces yaw 90 in the world,
		// straight ahead (yaw 0) in the jeep's own frame, where a seated
		// driver's view angles are kept.
		m_pJeep->SetAbsoluteAngles(QAngle(0, 90, 0));
	}
	void TearDown() override
	{
		m_pJeep->ReleaseObject();
		m_Globals.reset();
	}
	// One command with the mouse still (or moved), looking 90 degrees to
	// the jeep's right (yaw -90 in its frame).
	float Command(bool mouseMoved = false)
	{
		CUserCmd command;
		command.viewangles.Init(0, -90, 0);
		command.mousedx = mouseMoved ? 3 : 0;
		m_pJeep->AdjustCommandAngles(nullptr, &command);
		return command.viewangles.y;
	}
	std::optional<CScopedTestGlobals> m_Globals;
	C_PropJeep *m_pJeep = nullptr;
};
} // namespace

// The idle time grows only while the mouse is still and the throttle is at
// least 0.01, and must pass 1.5 s (not reach it) before the view turns 3 %
// of the way back to the heading.
TEST_F(JeepTest, TheViewTurnsBackToTheHeadingOnlyAfterDrivingIdleLongerThanTheBlendTime)
{
	m_pJeep->m_flThrottle = 0.005f;
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(Command(), -90.0f);
	EXPECT_EQ(m_pJeep->m_flViewIdleTime, 0.0f) << "a throttle of 0.005 is standing still";

	m_pJeep->m_flThrottle = -1.0f;
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Command(), -90.0f) << i;
	EXPECT_FLOAT_EQ(m_pJeep->m_flViewIdleTime, 1.5f);
	EXPECT_NEAR(Command(), -87.3f, 1e-3f) << "3 % of the way toward the jeep's heading, not the world's yaw 90";
	EXPECT_EQ(Command(true), -90.0f) << "moving the mouse starts the count again";
	EXPECT_EQ(m_pJeep->m_flViewIdleTime, 0.0f);
}

TEST(JeepFieldOfView, TheSeatTakesTheFieldOfViewSetWhenTheJeepIsMade)
{
	r_JeepFOV.SetStringValue("75");
	C_PropJeep first;
	r_JeepFOV.SetStringValue("90");
	C_PropJeep second;
	EXPECT_EQ(first.m_ViewSmoothingData.flFOV, 75.0f);
	EXPECT_EQ(second.m_ViewSmoothingData.flFOV, 90.0f);
	float fov = 0.0f;
	second.GetSeatFOV(fov);
	EXPECT_EQ(fov, 0.0f) << "the seat's field of view is written by the seat view";
}

TEST_F(JeepTest, TheHeadlightLivesWhileItIsOnAndANewOneComesWithTheNextSwitch)
{
	m_pJeep->SimulateFrame();
	EXPECT_EQ(m_pJeep->m_pHeadlight, nullptr);
	m_pJeep->m_bHeadlightIsOn = true;
	m_pJeep->SimulateFrame();
	ASSERT_NE(m_pJeep->m_pHeadlight, nullptr);
	EXPECT_TRUE(m_pJeep->m_pHeadlight->IsOn());
	m_pJeep->m_bHeadlightIsOn = false;
	m_pJeep->SimulateFrame();
	EXPECT_EQ(m_pJeep->m_pHeadlight, nullptr);
	m_pJeep->m_bHeadlightIsOn = true;
	m_pJeep->SimulateFrame();
	EXPECT_NE(m_pJeep->m_pHeadlight, nullptr) << "freed with the jeep";
}

// Scale 0: one puff at the origin, of size 0 and alpha 0, rising at 0.
TEST(WheelDust, AWheelOfScaleZeroStillThrowsOnePuffOfNoSize)
{
	CParticleTestScope particles;
	for (float scale : {0.0f, 2.0f})
	{
		ParticleMgr()->DetachAllEffects();
		CEffectParams data;
		data.m_vOrigin.Init(10, 20, 30);
		data.m_vNormal.Init(0, 0, 1);
		data.m_flScale = scale;
		DispatchEffect("WheelDust", data);
		EXPECT_EQ(LiveParticleEffects(), "dust 1;") << scale;
		const CParticleMgr::EffectList &effects = ParticleMgr()->GetEffects();
		ASSERT_NE(effects.Head(), effects.InvalidIndex());
		CParticleEffectBinding *binding = effects[effects.Head()];
		const auto &batches = binding->GetBatches();
		ASSERT_NE(batches.Head(), batches.InvalidIndex());
		ParticleHeader *head = &batches[batches.Head()]->m_Particles;
		ASSERT_NE(head->m_pNext, head);
		const auto *puff = static_cast<SimpleEmitterParticle *>(head->m_pNext);
		if (scale == 0.0f)
		{
			EXPECT_EQ(puff->m_Pos, Vector(10, 20, 30));
			EXPECT_EQ(puff->m_uchStartSize, 0);
			EXPECT_EQ(puff->m_uchEndSize, 0);
			EXPECT_EQ(puff->m_uchStartAlpha, 0);
			EXPECT_LE(puff->m_vecVelocity.Length(), 1.0001f);
		}
		else
		{
			EXPECT_NEAR(puff->m_Pos.z, 32.0f, 32.0f);
			EXPECT_GE(puff->m_uchStartSize, 32);
			EXPECT_LE(puff->m_uchStartSize, 48);
			// 128 to 256, kept modulo 256 (256 as 0): the draw follows the
			// random stream as earlier tests left it.
			EXPECT_TRUE(puff->m_uchStartAlpha >= 128 || puff->m_uchStartAlpha == 0) << int(puff->m_uchStartAlpha);
			EXPECT_GE(puff->m_vecVelocity.z, 63.0f);
		}
		EXPECT_EQ(puff->m_uchEndAlpha, 0);
		EXPECT_GE(puff->m_flDieTime, 0.25f);
		EXPECT_LE(puff->m_flDieTime, 0.5f);
	}
}
