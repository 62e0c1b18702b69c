// The networked fire: its scale proxies and easing, the ceiling test that
// lowers or suppresses the smoke, the smoke's pace, the flames' frame wrap,
// the from-above sprites only with their flag, and the two sprite tints.
#include "client/world/firesmoke.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "client/view/clientleafsystem.h"
#include "fakemodelinfoclient.h"
#include "game/receivetable.h"
#include "particletest.h"
#include "scriptedtrace.h"
#include "testglobals.h"

namespace
{
// Every ray goes m_flFraction of its way; the last ray is kept.
class CCeilingTrace final : public CScriptedTraceBase
{
public:
	CCeilingTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int mask, ITraceFilter *, CTraceResult *trace) override
	{
		m_nMask = mask;
		m_Ray = ray;
		++m_nRays;
		FillScriptedTrace(ray, m_flFraction, nullptr, trace);
		trace->m_Plane.normal.Init(0.0f, 0.0f, -1.0f);
		trace->m_Plane.dist = -100.0f;
	}
	float m_flFraction = 1.0f;
	unsigned int m_nMask = 0;
	CTraceRay m_Ray{};
	int m_nRays = 0;
};

// The fake model information's sprite (index 3) as the flame model, in a
// scope with the client's model information swapped.
class FireSmokeTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedModels = modelinfoclient;
		modelinfoclient = &m_Models;
		m_Globals->m_flFrameTime = 0.1f;
		m_Fire.m_nFlameModelIndex = 3;
		m_Fire.m_nFlameFromAboveModelIndex = 3;
		m_Fire.SetAbsoluteOrigin(Vector(0, 0, 0));
	}
	void TearDown() override { modelinfoclient = m_pSavedModels; }

	void Receive(ReceiveVarProxyFn proxy, float value, float &field)
	{
		ReceiveProxyData data{};
		data.m_Value.m_Float = value;
		proxy(&data, &m_Fire, &field);
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f};
	CFakeModelInfoClient m_Models;
	IModelInfoClient *m_pSavedModels = nullptr;
	CCeilingTrace m_Trace;
	C_FireSmoke m_Fire;
};
} // namespace

// A scale time of -1 jumps to the target at the next frame; a time t eases
// linearly; the same target received again does not restart the change.
TEST_F(FireSmokeTest, TheScaleEasesOverTheReceivedTimeAndMinusOneJumps)
{
	m_Fire.m_nFlags = C_FireSmoke::FIRESMOKE_ACTIVE;
	Receive(C_FireSmoke::ReceiveScaleProxy, 2.0f, m_Fire.m_flScale);
	Receive(C_FireSmoke::ReceiveScaleTimeProxy, -1.0f, m_Fire.m_flScaleTime);
	EXPECT_EQ(m_Fire.m_flScale, 2.0f);
	EXPECT_EQ(m_Fire.m_flScaleTime, -1.0f);
	m_Fire.SimulateFrame();
	EXPECT_EQ(m_Fire.m_flScaleNow, 2.0f);
	EXPECT_EQ(m_Fire.m_flStartScale, 2.0f);

	Receive(C_FireSmoke::ReceiveScaleProxy, 4.0f, m_Fire.m_flScale);
	Receive(C_FireSmoke::ReceiveScaleTimeProxy, 2.0f, m_Fire.m_flScaleTime);
	EXPECT_EQ(m_Fire.m_flScaleFrom, 2.0f);
	m_Globals->m_flCurTime = 11.0f;
	m_Fire.SimulateFrame();
	EXPECT_FLOAT_EQ(m_Fire.m_flScaleNow, 3.0f);
	// The same target again: the change goes on from where it started.
	Receive(C_FireSmoke::ReceiveScaleProxy, 4.0f, m_Fire.m_flScale);
	EXPECT_EQ(m_Fire.m_flScaleFrom, 2.0f);
	m_Globals->m_flCurTime = 12.5f;
	m_Fire.SimulateFrame();
	EXPECT_EQ(m_Fire.m_flScaleNow, 4.0f);
}

// The upward trace: 184 units, brushes only, once. A ceiling within 92 units
// (fraction below 0.5) takes the smoke away; one between 92 and 184 units
// keeps its plane and halves the fraction for the puffs' lives.
TEST_F(FireSmokeTest, ACeilingLowersOrSuppressesTheSmoke)
{
	const struct
	{
		float fraction;
		bool smoke;
		bool clipped;
		float clipFraction;
	} cases[] = {{0.4f, false, false, 1.0f}, {0.5f, true, true, 0.25f}, {0.75f, true, true, 0.375f},
		{1.0f, true, false, 1.0f}};
	for (const auto &c : cases)
	{
		C_FireSmoke fire;
		fire.SetAbsoluteOrigin(Vector(5, 6, 7));
		fire.m_nFlags = C_FireSmoke::FIRESMOKE_ACTIVE | C_FireSmoke::FIRESMOKE_SMOKE;
		m_Trace.m_flFraction = c.fraction;
		m_Trace.m_nRays = 0;
		fire.SimulateFrame();
		fire.SimulateFrame();
		EXPECT_EQ(m_Trace.m_nRays, 1) << c.fraction;
		EXPECT_EQ(m_Trace.m_nMask, 0x400Bu);
		EXPECT_EQ(m_Trace.m_Ray.m_Start, Vector(5, 6, 7));
		EXPECT_EQ(m_Trace.m_Ray.m_Delta, Vector(0, 0, 184));
		EXPECT_EQ((fire.m_nFlags & C_FireSmoke::FIRESMOKE_SMOKE) != 0, c.smoke) << c.fraction;
		EXPECT_EQ((fire.m_nFlags & C_FireSmoke::FIRESMOKE_SMOKE_COLLISION) != 0, c.clipped) << c.fraction;
		EXPECT_FLOAT_EQ(fire.m_flSmokeClipFraction, c.clipFraction) << c.fraction;
		if (c.clipped)
		{
			EXPECT_EQ(fire.m_planeSmokeClip.normal, Vector(0, 0, -1));
		}
	}
}

// Two puffs a second of game time whatever the frame rate, each lit and
// living 1.5 to 2 times the clip fraction; the emitter carries its name.
TEST_F(FireSmokeTest, SmokePuffsComeTwiceASecondWhateverTheFrameRate)
{
	for (const float frameTime : {0.25f, 0.125f, 0.5f})
	{
		CParticleTestScope particles;
		particles.m_Materials.Add("particle/SmokeStack", 64, 64);
		C_FireSmoke fire;
		fire.m_nFlags = C_FireSmoke::FIRESMOKE_ACTIVE | C_FireSmoke::FIRESMOKE_SMOKE;
		fire.m_nFlameModelIndex = 3;
		fire.BuildFlames();
		ASSERT_TRUE(fire.m_pSmokeEmitter);
		EXPECT_STREQ(fire.m_pSmokeEmitter->GetDebugName(), "C_FireSmoke::m_pSmokeEmitter");
		m_Globals->m_flFrameTime = frameTime;
		// Puffs at 0, 0.5 and 1.0 s: three in the frames of a second.
		const int frames = static_cast<int>(1.0f / frameTime);
		for (int i = 0; i < frames; ++i)
			fire.SimulateFrame();
		EXPECT_EQ(fire.m_pSmokeEmitter->GetBinding().GetParticleCount(), 3) << frameTime;
		const ParticleLightInfo &light = fire.m_pSmokeEmitter->GetLighting().m_PointLight;
		EXPECT_EQ(light.m_vColor, Vector(1.0f, 0.5f, 0.2f));
		EXPECT_EQ(light.m_flIntensity, 2500.0f);
	}
}

// The flames' frames wrap to their fraction past the last frame; the
// from-above sprites are entered and animated only with flag 0x10.
TEST_F(FireSmokeTest, FramesWrapToTheirFractionAndFromAboveSpritesNeedTheirFlag)
{
	m_Models.m_nSpriteFrames = 10;
	for (const int flags : {0x1, 0x1 | 0x10})
	{
		C_FireSmoke fire;
		fire.m_nFlameModelIndex = 3;
		fire.m_nFlameFromAboveModelIndex = 3;
		fire.m_nFlags = flags;
		fire.BuildFlames();
		const bool above = (flags & C_FireSmoke::FIRESMOKE_FROM_ABOVE) != 0;
		for (int i = 0; i < C_FireSmoke::NUM_CHILD_FLAMES; ++i)
		{
			C_FireSprite &flame = fire.m_FlameSprites[i];
			EXPECT_GE(flame.m_flSpriteFramerate, 15.0f);
			EXPECT_LE(flame.m_flSpriteFramerate, 30.0f);
			EXPECT_EQ(flame.m_bHideWhenSteep, above);
			EXPECT_NEAR(flame.m_vecLeanDir.Length(), 1.0f, 1e-5f);
			EXPECT_EQ(flame.m_vecLeanDir.z, 0.0f);
			EXPECT_NE(flame.GetRenderHandleRef(), INVALID_CLIENT_RENDER_HANDLE);
			EXPECT_EQ(fire.m_FromAboveSprites[i].GetRenderHandleRef() != INVALID_CLIENT_RENDER_HANDLE, above);
		}
		fire.m_FlameSprites[0].m_flFrame = 9.5f;
		fire.m_FlameSprites[0].m_flSpriteFramerate = 30.0f;
		fire.m_FromAboveSprites[0].m_flFrame = 1.0f;
		fire.m_FromAboveSprites[0].m_flSpriteFramerate = 20.0f;
		fire.SimulateFrame();
		// 9.5 + 3 = 12.5 is past the tenth frame: 0.5, not 2.5.
		EXPECT_FLOAT_EQ(fire.m_FlameSprites[0].m_flFrame, 0.5f);
		EXPECT_FLOAT_EQ(fire.m_FromAboveSprites[0].m_flFrame, above ? 3.0f : 1.0f);
	}
}

// The flames rise by their previous scale x 128 and the outer ones lean out
// by the spread x the new scale; a scale of 0 is raised to 0.000001 unless
// the fire is shrinking away.
TEST_F(FireSmokeTest, FlamesStandAboveTheFireAndLeanOutByTheirScale)
{
	m_Fire.m_nFlags = C_FireSmoke::FIRESMOKE_ACTIVE;
	m_Fire.BuildFlames();
	m_Fire.m_flScaleNow = m_Fire.m_flScaleTo = 0.5f;
	m_Fire.m_flFlameScales[1] = 0.5f;
	m_Fire.m_FlameSprites[0].SetScaleValue(0.25f);
	m_Fire.m_FlameSprites[1].SetScaleValue(0.25f);
	m_Fire.m_FlameSprites[1].m_vecLeanDir.Init(1, 0, 0);
	m_Fire.SimulateFrame();
	EXPECT_EQ(m_Fire.m_FlameSprites[0].GetLocalPosition(), Vector(0, 0, 32));
	EXPECT_EQ(m_Fire.m_FlameSprites[0].m_flSpriteScale, 0.5f);
	EXPECT_EQ(m_Fire.m_FlameSprites[1].GetLocalPosition(), Vector(64 * 0.25f, 0, 32));
	EXPECT_EQ(m_Fire.m_FlameSprites[1].m_flSpriteScale, 0.25f);

	m_Fire.m_flScaleNow = m_Fire.m_flScaleTo = 0.0f;
	m_Fire.SimulateFrame();
	EXPECT_EQ(m_Fire.m_FlameSprites[0].m_flSpriteScale, 0.000001f);
	m_Fire.m_bShrinkingAway = true;
	m_Fire.SimulateFrame();
	EXPECT_EQ(m_Fire.m_FlameSprites[0].m_flSpriteScale, 0.0f);
}

// The tints by u, the z of the unit vector from the view to the sprite.
TEST(FireSprites, PlainFlamesFadeWhenSeenSteeplyAndFromAboveOnesOnlyShowThen)
{
	const struct
	{
		float u;
		int flame;
		int above;
	} cases[] = {{-1.0f, 0, 255}, {-0.8f, 0, 191}, {-0.7f, 128, 63}, {0.0f, 255, 0}, {0.6f, 255, 63},
		{0.8f, 128, 255}, {0.9f, 0, 255}};
	for (const auto &c : cases)
	{
		EXPECT_EQ(C_FireSprite::SteepBrightness(c.u), c.flame) << c.u;
		EXPECT_EQ(C_FireFromAboveSprite::SteepBrightness(c.u), c.above) << c.u;
	}
}
