// The dynamic light entity: the model light follows the flags, a spot lights
// the surface its axis meets (dimmed by the distance) and keeps no end light
// over open space.
#include "client/world/dynamiclight.h"

#include <gtest/gtest.h>

#include "client/core/engineinterfaces.h"
#include "keyedlights.h"
#include "scriptedtrace.h"
#include "testglobals.h"

namespace
{
// Every ray goes m_flFraction of its way.
class CFractionTrace final : public CScriptedTraceBase
{
public:
	CFractionTrace() : CScriptedTraceBase(enginetrace) {}
	void TraceRay(const CTraceRay &ray, unsigned int mask, ITraceFilter *, CTraceResult *trace) override
	{
		m_nMask = mask;
		FillScriptedTrace(ray, m_flFraction, nullptr, trace);
	}
	float m_flFraction = 1.0f;
	unsigned int m_nMask = 0;
};

class DynamicLightTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Light.m_clrRender = 0xFF204080; // red 0x80, green 0x40, blue 0x20
		m_Light.m_Radius = 200.0f;
		m_Light.m_SpotRadius = 50.0f;
		m_Light.m_Exponent = 2;
		m_Light.SetAbsoluteOrigin(Vector(10, 0, 0));
	}

	CScopedTestGlobals m_Globals{gpGlobals, 5.0f};
	CKeyedLights m_Lights;
	CFractionTrace m_Trace;
	C_DynamicLight m_Light;
};
} // namespace

TEST_F(DynamicLightTest, FlagTwoSwitchesTheModelLightOffAndClearingItAllocatesAnew)
{
	m_Light.RunClientThink();
	const int key = m_Light.EntityIndex();
	ASSERT_NE(m_Light.m_pModelLight, nullptr);
	const DynamicLight *light = m_Lights.Light(key);
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->m_Red, 0x80);
	EXPECT_EQ(light->m_Blue, 0x20);
	EXPECT_EQ(light->m_Exponent, 2);
	EXPECT_EQ(light->m_flRadius, 200.0f);
	EXPECT_EQ(light->m_vecOrigin, Vector(10, 0, 0));
	// An omni light also lights the world.
	EXPECT_EQ(light->m_nFlags & 0x1, 0);
	EXPECT_EQ(m_Lights.m_nAllocations, 1);
	m_Light.RunClientThink();
	EXPECT_EQ(m_Lights.m_nAllocations, 1);

	m_Light.m_Flags = 0x2;
	m_Light.RunClientThink();
	EXPECT_EQ(m_Light.m_pModelLight, nullptr);
	EXPECT_EQ(light->m_flDie, 5.0f);
	m_Light.m_Flags = 0;
	m_Light.RunClientThink();
	EXPECT_NE(m_Light.m_pModelLight, nullptr);
	EXPECT_EQ(m_Lights.m_nAllocations, 2);
}

TEST_F(DynamicLightTest, ASpotLightsWhereItsAxisMeetsTheWorldAndNothingOverOpenSpace)
{
	m_Light.m_OuterAngle = 30.0f;
	m_Light.m_Flags = 0x4;
	m_Trace.m_flFraction = 0.5f;
	m_Light.RunClientThink();
	EXPECT_EQ(m_Trace.m_nMask, 0x2000Bu);
	// The spot never lights the world from its origin.
	EXPECT_EQ(m_Lights.Light(m_Light.EntityIndex())->m_nFlags, 0x4 | 0x1);
	const DynamicLight *end = m_Lights.Light(-m_Light.EntityIndex());
	ASSERT_NE(end, nullptr);
	ASSERT_EQ(m_Light.m_pSpotEndLight, end);
	// Half the radius along the entity's forward axis (+x), a quarter as
	// bright, lighting no models.
	EXPECT_EQ(end->m_vecOrigin, Vector(110, 0, 0));
	EXPECT_EQ(end->m_Red, 0x20);
	EXPECT_EQ(end->m_nFlags, 0x2 | 0x4);
	EXPECT_EQ(end->m_flRadius, 50.0f);

	m_Trace.m_flFraction = 1.0f;
	m_Light.RunClientThink();
	EXPECT_EQ(m_Light.m_pSpotEndLight, nullptr);
	EXPECT_EQ(end->m_flDie, 5.0f);
}
