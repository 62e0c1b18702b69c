// The flashlight's two forms: the projected light pulled back from walls and
// the dynamic light dimmed with distance; the headlight's fixed light.
#include <gtest/gtest.h>

#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/view/clientshadowmgr.h"
#include "client/view/flashlighteffect.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "fakeengineclient.h"
#include "host/render/renderservices.h"
#include "tier1/convar.h"

namespace
{
// Callers use the result unchecked and the cast assumes a variable, so the name must belong to a
// registered variable, not a command.
ConVar *Var(const char *name)
{
	return static_cast<ConVar *>(ConVar_FindCommandBase(name));
}

// A wall across +x at m_flWall (none when it is 0): every trace going that
// way ends on it.
class CWallTrace final : public IEngineTrace
{
public:
	void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
	{
		*trace = CTraceResult();
		trace->m_vecStart = ray.m_Start;
		trace->m_flFraction = 1.0f;
		// The strict comparison lets a trace that stops exactly at the wall run its full length.
		// From x 0 with a delta of 128 and a wall at 64 the fraction is 0.5; a start already past
		// the wall gives a negative quotient, which is raised to 0.
		if (m_flWall != 0.0f && ray.m_Delta.x > 0.0f && ray.m_Start.x + ray.m_Delta.x > m_flWall)
			trace->m_flFraction = std::max(0.0f, (m_flWall - ray.m_Start.x) / ray.m_Delta.x);
		trace->m_vecEnd = ray.m_Start + ray.m_Delta * trace->m_flFraction;
	}
	float m_flWall = 0.0f;
};

class CTestEffects final : public IVEfx
{
public:
	// Hands out the same slot each time, reset and tagged with the key. The count therefore shows
	// whether an effect held on to its light, and a test can read the light here after the effect
	// has dropped it.
	DynamicLight *AllocateDynamicLight(int key) override
	{
		m_Light = DynamicLight{};
		m_Light.m_nKey = key;
		++m_nAllocations;
		return &m_Light;
	}
	void ShootBrushDecal(int, int, const EngineModel *, const Vector &, const QAngle &, const Vector &,
		const Vector &, int) override
	{
	}
	DynamicLight m_Light{};
	int m_nAllocations = 0;
};

class FlashlightEffectTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_pOldEngine = engine;
		m_pOldTrace = enginetrace;
		m_pOldEffects = effects;
		m_pOldShadowMgr = shadowmgr;
		engine = &m_Engine;
		enginetrace = &m_Trace;
		effects = &m_Effects;
		shadowmgr = &m_EngineShadows;
		// Set before r_newflashlight, because that variable's change callback returns it to 0 at a
		// support level of 60.
		m_Engine.m_nDXSupportLevel = 90;
		Var("r_newflashlight")->SetIntValue(1);
		Var("r_flashlightoffsety")->SetFloatValue(0.0f);
		Var("r_flashlightmodels")->SetIntValue(0);
	}
	void TearDown() override
	{
		Var("r_newflashlight")->SetIntValue(1);
		Var("r_flashlightoffsety")->SetFloatValue(-20.0f);
		Var("r_flashlightmodels")->SetIntValue(1);
		engine = m_pOldEngine;
		enginetrace = m_pOldTrace;
		effects = m_pOldEffects;
		shadowmgr = m_pOldShadowMgr;
	}
	// Looks from the origin along +x, the side the test wall is on, with -y to the right and +z
	// up.
	void Update(CFlashlightEffect &light, int distance = 1000)
	{
		light.UpdateLight(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, -1, 0), Vector(0, 0, 1), distance);
	}
	// Goes from the effect's client handle to the engine's shadow handle and from there to the
	// stored record. The tests check for null before they read it.
	const CHostShadowMgr::Shadow *Projected(const CFlashlightEffect &light) const
	{
		return m_EngineShadows.Find(ClientShadowMgr()->GetEngineShadow(light.LightHandle()));
	}

	CFakeEngineClient m_Engine;
	CWallTrace m_Trace;
	CTestEffects m_Effects;
	CHostShadowMgr m_EngineShadows;
	IEngineClient *m_pOldEngine = nullptr;
	IEngineTrace *m_pOldTrace = nullptr;
	IVEfx *m_pOldEffects = nullptr;
	IShadowMgr *m_pOldShadowMgr = nullptr;
};

TEST_F(FlashlightEffectTest, ProjectedLightIsPulledBackFromAWallAhead)
{
	m_Trace.m_flWall = 64.0f;
	CFlashlightEffect light(1);
	Update(light);
	EXPECT_EQ(light.LightHandle(), CLIENTSHADOW_INVALID_HANDLE) << "off: nothing";
	light.TurnOn();
	Update(light);
	ASSERT_NE(Projected(light), nullptr);
	EXPECT_FLOAT_EQ(light.PullBack(), 19.9f);
	EXPECT_NEAR(Projected(light)->m_Light.m_vecLightOrigin.x, -19.9f, 1e-4);
	EXPECT_EQ(Projected(light)->m_Light.m_fVerticalFOVDegrees, 45.0f);
	EXPECT_TRUE(Projected(light)->m_bProjected);

	// Converging by 30% a frame, never into a wall behind.
	Update(light);
	// The gap to the wall is 64 - 19.9 = 44.1; 30% of it is 13.23, so the second update reaches
	// 33.13.
	EXPECT_NEAR(light.PullBack(), 19.9f + 0.3f * (64.0f - 19.9f), 1e-4);
	m_Trace.m_flWall = 0.0f;
	const float before = light.PullBack();
	Update(light);
	EXPECT_NEAR(light.PullBack(), before * 0.7f, 1e-4) << "open space: decays towards 0";

	// Kept because TurnOff clears the effect's own handle; the old one is needed to see that the
	// shadow itself is gone.
	const ClientShadowHandle_t handle = light.LightHandle();
	light.TurnOff();
	EXPECT_EQ(light.LightHandle(), CLIENTSHADOW_INVALID_HANDLE);
	EXPECT_FALSE(ClientShadowMgr()->IsValidShadow(handle));
}

TEST_F(FlashlightEffectTest, DynamicLightDimsWithDistance)
{
	Var("r_newflashlight")->SetIntValue(0);
	CFlashlightEffect light(3);
	light.TurnOn();
	const struct
	{
		float wall;
		int colour;
	} cases[] = {{250.0f, 255}, {0.0f, 63}};
	for (const auto &c : cases)
	{
		m_Trace.m_flWall = c.wall;
		Update(light);
		ASSERT_NE(light.GetDynamicLight(), nullptr);
		EXPECT_EQ(m_Effects.m_Light.m_Red, c.colour) << c.wall;
		EXPECT_EQ(m_Effects.m_Light.m_nKey, 3);
		EXPECT_FLOAT_EQ(m_Effects.m_Light.m_flRadius, 80.0f);
	}
	EXPECT_EQ(m_Effects.m_nAllocations, 1) << "the light of its key is kept";

	// Switching forms swaps the lights on the next update.
	Var("r_newflashlight")->SetIntValue(1);
	Update(light);
	EXPECT_NE(light.LightHandle(), CLIENTSHADOW_INVALID_HANDLE);
	EXPECT_EQ(light.GetDynamicLight(), nullptr);
	// The effect no longer gives the light out, so its slot is read directly: a die time equal to
	// the current time ends it without delay.
	EXPECT_FLOAT_EQ(m_Effects.m_Light.m_flDie, gpGlobals ? gpGlobals->m_flCurTime : 0.0f);
}

TEST_F(FlashlightEffectTest, OldHardwareKeepsTheDynamicLight)
{
	m_Engine.m_nDXSupportLevel = 60;
	CFlashlightEffect light(1);
	// SetUp left the variable at 1, so the 0 comes from building the effect at level 60.
	EXPECT_EQ(Var("r_newflashlight")->GetInt(), 0);
	Var("r_newflashlight")->SetIntValue(1);
	EXPECT_EQ(Var("r_newflashlight")->GetInt(), 0) << "undone by the change callback";
}

TEST_F(FlashlightEffectTest, HeadlightHasFixedFieldsOfView)
{
	CHeadlightEffect light;
	EXPECT_EQ(light.EntityIndex(), 0);
	light.TurnOn();
	Update(light);
	ASSERT_NE(Projected(light), nullptr);
	EXPECT_EQ(Projected(light)->m_Light.m_fHorizontalFOVDegrees, 90.0f);
	EXPECT_EQ(Projected(light)->m_Light.m_fVerticalFOVDegrees, 75.0f);
	// The eye is at the origin, so this is the sum of the forward, right and up vectors: (1, 0, 0)
	// + (0, -1, 0) + (0, 0, 1).
	EXPECT_EQ(Projected(light)->m_Light.m_vecLightOrigin, Vector(1, -1, 1));
}
} // namespace
