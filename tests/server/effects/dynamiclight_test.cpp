// light_dynamic's keys, its exponent limit and its on/off flags.
#include <gtest/gtest.h>

#include "server/effects/dynamiclight.h"
#include "../mapents/triggers/triggertest.h"

namespace
{
// Spawns dynamic lights from map keys and checks the values they end up with. The first test
// covers clamping of the exponent and its console warning, the second how spawn flags, colour,
// pitch and the on/off inputs change the light's fields.
class DynamicLightTest : public TriggerTest
{
};
} // namespace

TEST_F(DynamicLightTest, ExponentIsHeldToItsRangeWithAWarning)
{
	struct Case
	{
		const char *brightness;
		int exponent;
		const char *warning;
	};
	const Case cases[] = {
		{"200", 127, "light_dynamic at [0 0 0] has invalid exponent value (200 must be between -127 and 127).\n"},
		{"-300", -127, "light_dynamic at [0 0 0] has invalid exponent value (-300 must be between -127 and 127).\n"},
		{"5", 5, ""},
	};
	for (const Case &c : cases)
	{
		// A new capture for each row keeps an earlier warning out of the comparison; the row
		// within the range must print nothing.
		CSpewCapture spew;
		CDynamicLight *light = Spawn<CDynamicLight>("light_dynamic", nullptr, {{"brightness", c.brightness}});
		EXPECT_EQ(light->m_Exponent, c.exponent);
		EXPECT_EQ(spew.Text(), c.warning);
	}
}

TEST_F(DynamicLightTest, SpawnFlagsAreTheLightsFlagsAndOffSendsThree)
{
	CDynamicLight *light = Spawn<CDynamicLight>("light_dynamic", nullptr,
		{{"spawnflags", "2"}, {"_light", "255 128 0 200"}, {"pitch", "30"}});
	// The spawn flags move into the light's own field, leaving m_spawnflags at 0.
	EXPECT_EQ(light->m_Flags, 2);
	EXPECT_EQ(light->m_spawnflags, 0) << "the entity's own spawn flags stay";
	EXPECT_EQ(light->m_clrRender.g, 128);
	// The pitch key is applied with its sign turned.
	EXPECT_FLOAT_EQ(light->CurrentAbsAngles().x, -30.0f);
	Input(light, "TurnOff");
	// Switching off turns the 2 into 3 and Toggle brings the 2 back, so the map's flag survives
	// the switch.
	EXPECT_EQ(light->m_Flags, 3);
	Input(light, "Toggle");
	EXPECT_EQ(light->m_Flags, 2);
}
