// Triggers and the map-wide environment in the real server library on the
// host: on test_triggers alice walks east through t_multi (its outputs
// printed with "developer 2"), the hurt volume, the push, the teleport to
// "dest", t_once and the changelevel trigger, which under the game's rules
// changes nothing. The fog controller's debug text, the environment
// entities sent to her, and a level transition that carries the crate
// inside the transition volume.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/icollideable.h"
#include "game/iserverentity.h"
#include "host/core/enginehost.h"
#include "pngpixels.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
const char *const kStartTouch = "(trigger_multiple,t_multi) -> (relay,Trigger)(OnStartTouch)";
const char *const kTrigger = "(trigger_multiple,t_multi) -> (relay,Trigger)(OnTrigger)";
const char *const kOnce = "(trigger_once,t_once) -> (relay,Trigger)(t_once)";

class TriggersMap : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrtriggers");
		if (HasFatalFailure())
			return;
		m_Loading = Run("developer 2\nmaxplayers 2\nsv_cheats 1\nmap test_triggers\nclient_connect alice\n"
						"client_activate 1\n");
		ASSERT_TRUE(m_pHost->IsLevelActive());
		Run("exec join_team\nclient_usercmd 1 forward 0 count 100\n");
		m_pHost->RunTicks(100);
	}

	NO_DYNAMIC_TYPE_CHECK Vector AliceOrigin()
	{
		ServerEdict *edict = m_pHost->GetEngineServer().PEntityOfEntIndex(1);
		return edict->GetUnknown()->GetCollisionObject()->CollisionOrigin();
	}

	std::string m_Loading;
};
} // namespace

TEST_F(TriggersMap, LoadingWarnsOfTheDynamicLightsExponent)
{
	EXPECT_NE(m_Loading.find("light_dynamic at [96 0 200] has invalid exponent value (200 must be between -127 and "
							 "127).\n"),
		std::string::npos)
		<< m_Loading;
}

TEST_F(TriggersMap, AliceWalksThroughTheTriggers)
{
	Run("client_usercmd 1 forward 200 count 500\n");
	std::string printed;
	float minY = 1e9f, maxY = -1e9f;
	{
		CSpewCapture spew;
		for (int tick = 0; tick < 520; ++tick)
		{
			m_pHost->RunTicks(1);
			const Vector origin = AliceOrigin();
			if (origin.x > 640.0f && origin.x < 760.0f)
			{
				minY = std::min(minY, origin.y);
				maxY = std::max(maxY, origin.y);
			}
		}
		printed = spew.Text();
	}
	EXPECT_EQ(CountOccurrences(printed, kStartTouch), 1u) << printed;
	EXPECT_EQ(CountOccurrences(printed, kTrigger), 2u) << "at entry and 1 s later";
	EXPECT_EQ(CountOccurrences(printed, kOnce), 1u);
	EXPECT_GT(maxY, minY) << "the push moves her north";
	EXPECT_GT(AliceOrigin().x, 1000.0f) << "she landed at dest and walked on";
	EXPECT_EQ(printed.find("OnChangeLevel"), std::string::npos);
	EXPECT_TRUE(m_pHost->IsLevelActive());
	const std::string entities = Run("report_entities\n");
	EXPECT_EQ(entities.find("trigger_once"), std::string::npos) << entities;
}

TEST_F(TriggersMap, FogDebugTextAndTheEnvironmentSentToAlice)
{
	Run("client_command 1 ent_text fog1\n");
	m_pHost->RunTicks(1);
	const std::string overlays = Run("debug_overlays\n");
	for (const char *line : {"State: On", "Start: 100", "End  : 2000"})
		EXPECT_NE(overlays.find(line), std::string::npos) << line << "\n" << overlays;
	const std::string sent = Run("client_transmit 1\n");
	for (const char *name : {"env_sun", "shadow_control", "water_lod_control", "env_detail_controller",
			 "color_correction"})
		EXPECT_NE(sent.find(name), std::string::npos) << name << "\n" << sent;
}

TEST_F(TriggersMap, TheTransitionCarriesOnlyTheCrateInsideTheVolume)
{
	Run("changelevel test_room2 room_link\n");
	m_pHost->RunTicks(2);
	const std::string entities = Run("report_entities\n");
	EXPECT_NE(entities.find("Class: prop_physics (1)"), std::string::npos) << entities;
}

// The bundled script "sun_glow" looks up through the sky at the env_sun: its
// overlays are faded in by pixel visibility (the sun's proxy lies at the far
// plane, behind the sky faces), so the sun's middle is white, while the sky
// beyond its glow (the top left corner) keeps its own colour.
TEST(TriggersSun, TheSunAndItsGlowAreDrawnInTheSky)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrsun");
	ASSERT_TRUE(std::filesystem::create_directories(dir));
	int status = -1;
	const std::string output =
		RunZyrHost("-client +developer 1 +sv_cheats 1 +maxplayers 2 +map test_triggers +exec sun_glow", &status,
			"TMPDIR='" + dir.string() + "'");
	EXPECT_EQ(status, 0) << output;
	int width = 0, height = 0;
	const std::vector<uint8> pixels =
		DecodePngFile(OnlyRunDirectory(dir) / "screenshots" / "sun_glow.png", width, height);
	std::filesystem::remove_all(dir);
	ASSERT_EQ(width, 640) << output;
	ASSERT_EQ(height, 480);
	auto at = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; };
	const uint8 *sun = at(320, 195);
	EXPECT_GE(sun[0], 240);
	EXPECT_GE(sun[1], 240);
	EXPECT_GE(sun[2], 240);
	const uint8 *sky = at(20, 80);
	EXPECT_GT(sky[2], sky[0] + 40) << int(sky[0]) << " " << int(sky[1]) << " " << int(sky[2]);
}
