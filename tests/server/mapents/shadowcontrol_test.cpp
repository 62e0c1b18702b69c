// shadow_control's keys and defaults and water_lod_control's distances.
#include <gtest/gtest.h>

#include <cmath>

#include "server/mapents/shadowcontrol.h"
#include "tier1/matrix3x4.h"
#include "triggers/triggertest.h"

namespace
{
// Spawns shadow and water controls from lists of map keys and compares their members with the
// expected values. The shadow cases run from no keys at all to angles and direction given
// together, with Forward working out the direction that angles should produce.
class ShadowControlTest : public TriggerTest
{
};

// Positive pitch looks down, so Forward(90, 0) is (0, 0, -1) up to rounding; this is why the
// caller compares with a tolerance.
Vector Forward(float pitch, float yaw)
{
	Vector forward;
	AnglesToForward(QAngle(pitch, yaw, 0), forward);
	return forward;
}
} // namespace

TEST_F(ShadowControlTest, KeysAndDefaults)
{
	struct Case
	{
		std::vector<std::pair<std::string, std::string>> keys;
		Vector direction;
	};
	// With no keys the direction is the default, which is not of unit length. Angles of all zeros
	// count as pitch 80, yaw 30. When both keys are given the angles win, even though the
	// direction comes later in the list.
	const Case cases[] = {
		{{}, Vector(0.2f, 0.2f, -2.0f)},
		{{{"angles", "0 0 0"}}, Forward(80, 30)},
		{{{"angles", "90 0 0"}, {"direction", "1 0 0"}}, Forward(90, 0)},
		{{{"direction", "0 0 -1"}}, Vector(0, 0, -1)},
	};
	for (const Case &c : cases)
	{
		CShadowControl *shadow = Spawn<CShadowControl>("shadow_control", nullptr, c.keys);
		EXPECT_NEAR(shadow->m_shadowDirection.x, c.direction.x, 1e-5f);
		EXPECT_NEAR(shadow->m_shadowDirection.y, c.direction.y, 1e-5f);
		EXPECT_NEAR(shadow->m_shadowDirection.z, c.direction.z, 1e-5f);
	}
	CShadowControl *plain = Spawn<CShadowControl>("shadow_control", nullptr, {});
	EXPECT_EQ(plain->m_shadowColor, (color32{64, 64, 64, 0}));
	EXPECT_FLOAT_EQ(plain->m_flShadowMaxDist, 50.0f);
	EXPECT_FALSE(plain->m_bDisableShadows);
	// Without this capability the entity is not carried over a level change.
	EXPECT_EQ(plain->GetCapabilityFlags() & FCAP_ACROSS_TRANSITION, 0);
	CShadowControl *coloured = Spawn<CShadowControl>("shadow_control", nullptr, {{"color", "1 2 3 4"}, {"distance", "75"}});
	// The fourth number of the key is the alpha, which is 0 by default.
	EXPECT_EQ(coloured->m_shadowColor, (color32{1, 2, 3, 4}));
	EXPECT_FLOAT_EQ(coloured->m_flShadowMaxDist, 75.0f);
}

TEST_F(ShadowControlTest, WaterLodDistances)
{
	CWaterLODControl *plain = Spawn<CWaterLODControl>("water_lod_control", nullptr, {});
	EXPECT_FLOAT_EQ(plain->m_flCheapWaterStartDistance, 1000.0f);
	EXPECT_FLOAT_EQ(plain->m_flCheapWaterEndDistance, 2000.0f);
	CWaterLODControl *keyed = Spawn<CWaterLODControl>("water_lod_control", nullptr,
		{{"cheapwaterstartdistance", "300"}, {"cheapwaterenddistance", "600"}});
	EXPECT_FLOAT_EQ(keyed->m_flCheapWaterStartDistance, 300.0f);
	EXPECT_FLOAT_EQ(keyed->m_flCheapWaterEndDistance, 600.0f);
}
