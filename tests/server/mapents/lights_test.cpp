// Switchable lights and their light styles as the engine is told them, the
// fade letter by letter, and the light glow's distances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "server/core/entity/baseentity.h"
#include "server/mapents/lights.h"
#include "spewcapture.h"

namespace
{
// Drives lights and a light glow through key values, inputs, uses and thinks, and checks what they
// tell the engine. The test engine records the style texts in the order they were set, and
// Styles() turns that record into strings, so the tests can compare the history and not just the
// last state. The fade tests advance the tick count and the time by hand and run the due thinks
// after each tick.
class LightEngineTest : public EntityTest<>
{
protected:
	// Every light style the engine was given, as "style:text".
	std::vector<std::string> Styles() const
	{
		std::vector<std::string> styles;
		for (const auto &[style, text] : m_Engine.LightStyles())
			styles.push_back(std::to_string(style) + ":" + text);
		return styles;
	}
};
} // namespace

TEST_F(LightEngineTest, UnnamedLightsGoAndNamedOnesStartByTheirFlag)
{
	// No name is passed here, and that alone makes the spawn mark the light for deletion.
	CLight *unnamed = m_Context.Make<CLight>("light");
	unnamed->ApplyKeyValue("style", "40");
	unnamed->SpawnEntity();
	EXPECT_TRUE(unnamed->IsMarkedForDeletion());
	EXPECT_TRUE(Styles().empty()) << "style 40 is never set";

	// Both rounds write to style 33, and the record runs on, giving two entries a round.
	for (int flags : {0, SF_LIGHT_START_OFF})
	{
		CLight *light = m_Context.Make<CLight>("light", "lamp");
		light->ApplyKeyValue("style", "33");
		// No pattern key is given, so the text comes from this default style.
		light->ApplyKeyValue("defaultstyle", "4");
		light->m_spawnflags = flags;
		light->SpawnEntity();
		// In the round with flags 0 the light is already on, yet the input sends the pattern
		// again; that is the second entry.
		light->ReceiveInput("TurnOn", nullptr, nullptr, variant_t(), 0);
	}
	EXPECT_EQ(Styles(), (std::vector<std::string>{"33:mamamamamama", "33:mamamamamama", "33:a",
									 "33:mamamamamama"}))
		<< "the world's default pattern 4; off with flag 1 until turned on";
}

TEST_F(LightEngineTest, ToggleAndUseSwitchBySpawnFlagOne)
{
	CLight *light = m_Context.Make<CLight>("light", "lamp");
	light->ApplyKeyValue("style", "32");
	light->ApplyKeyValue("pattern", "az");
	light->SpawnEntity();
	light->ReceiveInput("Toggle", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(light->IsOff());
	light->ReceiveInput("Toggle", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(light->IsOff());
	// The light is on here, so only the first USE_OFF adds an entry.
	light->ReceiveUse(nullptr, nullptr, USE_ON, 0.0f);
	light->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	light->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	EXPECT_EQ(Styles(), (std::vector<std::string>{"32:az", "32:a", "32:az", "32:a"}))
		<< "a use that asks for the present state changes nothing";

	CLight *low = m_Context.Make<CLight>("light", "low");
	low->ApplyKeyValue("style", "5");
	low->SpawnEntity();
	low->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f);
	low->ReceiveInput("TurnOff", nullptr, nullptr, variant_t(), 0);
	EXPECT_EQ(Styles().back(), "5:a") << "a world style ignores use, but its inputs still set it";
	// Four entries came from the first light, so neither the spawn of "low" nor its use sent
	// anything.
	EXPECT_EQ(Styles().size(), 5u);
}

TEST_F(LightEngineTest, FadeStepsOneLetterEveryTenthOfASecond)
{
	m_Engine.Globals().m_flIntervalPerTick = 0.015f;
	m_Engine.Globals().m_nTickCount = 1000;
	// The time must agree with the tick count before the input schedules the first step.
	m_Engine.Globals().m_flCurTime = TickToTime(1000);
	CLight *light = m_Context.Make<CLight>("light", "lamp");
	light->ApplyKeyValue("style", "32");
	light->ApplyKeyValue("pattern", "a");
	light->m_spawnflags = SF_LIGHT_START_OFF;
	light->SpawnEntity();
	variant_t target;
	target.AssignString(MakePooledString("mnop"));
	light->ReceiveInput("FadeToPattern", nullptr, nullptr, target, 0);
	// A fading light counts as on from the input, before its first step.
	EXPECT_FALSE(light->IsOff());

	std::vector<int> ticks;
	// Twelve steps of 7 ticks are 84, so 200 ticks leave room to show that nothing follows.
	for (int i = 0; i < 200; ++i)
	{
		const size_t before = Styles().size();
		++m_Engine.Globals().m_nTickCount;
		m_Engine.Globals().m_flCurTime = TickToTime(m_Engine.Globals().m_nTickCount);
		PhysicsRunDueThinks(light, THINK_RUN_ALL);
		if (Styles().size() != before)
			ticks.push_back(m_Engine.Globals().m_nTickCount);
	}
	// Only the first letter is faded: b to l are 11 single letters, and on reaching m the whole
	// target "mnop" is sent.
	EXPECT_EQ(Styles(), (std::vector<std::string>{"32:a", "32:b", "32:c", "32:d", "32:e", "32:f", "32:g",
									 "32:h", "32:i", "32:j", "32:k", "32:l", "32:mnop"}));
	ASSERT_EQ(ticks.size(), 12u);
	// 0.1 / 0.015 is 6.67, which takes 7 whole ticks.
	EXPECT_EQ(ticks[1] - ticks[0], 7) << "0.1 s apart at 0.015 s a tick";
	EXPECT_EQ(light->NextThinkTickOf(), -1);
}

TEST_F(LightEngineTest, FadeToNothingStepsThroughControlCodes)
{
	m_Engine.Globals().m_nTickCount = 1000;
	m_Engine.Globals().m_flCurTime = TickToTime(1000);
	CLight *light = m_Context.Make<CLight>("light", "lamp");
	light->ApplyKeyValue("style", "32");
	light->ApplyKeyValue("pattern", "c");
	light->SpawnEntity();
	variant_t empty;
	empty.AssignString(nullptr);
	light->ReceiveInput("FadeToPattern", nullptr, nullptr, empty, 0);
	// The loop ends once no think is pending; the limit only guards against a fade that does not
	// end.
	for (int i = 0; i < 2000 && light->NextThinkTickOf() > 0; ++i)
	{
		++m_Engine.Globals().m_nTickCount;
		m_Engine.Globals().m_flCurTime = TickToTime(m_Engine.Globals().m_nTickCount);
		PhysicsRunDueThinks(light, THINK_RUN_ALL);
	}
	// Down from "c" to code 1 one step at a time, then the empty pattern: the
	// engine refuses all but the letters, so the style keeps "a".
	ASSERT_EQ(Styles().size(), 1u + 98u + 1u);
	// Entry 0 is the "c" of the spawn and entry 1 is "b". After "a", code 97, comes the backquote,
	// code 96. Codes 98 down to 1 make the 98 steps.
	EXPECT_EQ(Styles()[2], "32:a");
	EXPECT_EQ(Styles()[3], "32:`");
	EXPECT_EQ(Styles().back(), "32:");
}

TEST_F(LightEngineTest, GlowDistancesAreCutTo16BitsAndTheProxySizeDefaultsToTwo)
{
	CLightGlow *glow = m_Context.Make<CLightGlow>("env_lightglow", "glow");
	glow->ApplyKeyValue("MaxDist", "70000");
	glow->ApplyKeyValue("OuterMaxDist", "-3");
	glow->SpawnEntity();
	// The capture opens after the spawn, so the warning is shown to come from the activation.
	CSpewCapture spew;
	glow->ActivateOnLevelStart();
	EXPECT_EQ(spew.Text(), "env_lightglow maxdist too large (70000 should be 65535).\n");
	// The limit is the largest 16-bit value, 65535, so 70000 is cut to it.
	EXPECT_EQ(glow->m_nMaxDist, 65535);
	EXPECT_EQ(glow->m_nOuterMaxDist, -3) << "negative values are not corrected";
	EXPECT_EQ(glow->m_flGlowProxySize, 2.0f);

	variant_t colour;
	colour.AssignColor(10, 20, 30, 40);
	glow->ReceiveInput("Color", nullptr, nullptr, colour, 0);
	EXPECT_EQ(glow->m_clrRender.b, 30);
	// The colour input sets the alpha too, not only the three colours.
	EXPECT_EQ(glow->m_clrRender.a, 40);
}
