// The spotlight end: a light renewed every frame above it, none at a light
// scale of 0.
#include "client/world/spotlightend.h"

#include <gtest/gtest.h>

#include "client/core/clientthinklist.h"
#include "keyedlights.h"
#include "testglobals.h"

TEST(SpotlightEnd, RenewsAShortLivedLightAboveItselfWhileItsScaleIsPositive)
{
	CScopedTestGlobals globals{gpGlobals, 2.0f};
	CKeyedLights lights;
	C_SpotlightEnd end;
	EXPECT_EQ(end.m_flLightScale, 100.0f);
	end.SetAbsoluteOrigin(Vector(1, 2, 3));
	end.m_clrRender = 0x80FF4000; // green 0x40, blue 0xFF, alpha 0x80
	end.RunClientThink();
	const DynamicLight *light = lights.Light(end.EntityIndex());
	ASSERT_NE(light, nullptr);
	EXPECT_EQ(light->m_vecOrigin, Vector(1, 2, 8));
	EXPECT_EQ(light->m_flRadius, 300.0f);
	EXPECT_FLOAT_EQ(light->m_flDie, 2.05f);
	EXPECT_EQ(light->m_Green, 0x40 * 0x80 / 255);
	EXPECT_EQ(light->m_Blue, 0x80);
	end.RunClientThink();
	EXPECT_EQ(lights.m_nAllocations, 1);

	C_SpotlightEnd dark;
	dark.m_flLightScale = 0.0f;
	dark.RunClientThink();
	EXPECT_EQ(dark.m_pDynamicLight, nullptr);
	EXPECT_EQ(lights.m_nAllocations, 1);
	EXPECT_FALSE(dark.WantsToBeDrawn());
}
