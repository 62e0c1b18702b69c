// Fire, flames and dissolving in the real server library on the host, in
// test_trains: the lit fire heats the second one, which reports its
// ignition, and the sensor between them reports their heat; an igniter sets the crate on fire (the burning sound, then the
// stop sound when its lifetime ends, and no flame left); a dissolver takes
// the barrel away 2 s after its input.
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"

namespace
{
class FireMap : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartHost("zyrfire");
		if (HasFatalFailure())
			return;
		Run("developer 2\nmaxplayers 2\nmap test_trains\nsv_cheats 1\nclient_connect alice\nclient_activate 1\n");
	}

	// Runs the seconds of game time; what the run printed.
	std::string RunFor(float seconds)
	{
		CSpewCapture spew;
		m_pHost->RunTicks(TicksOf(seconds));
		return spew.Text();
	}

	// The ticks of the sound starts of the wave, in order.
	std::vector<int> SoundTicks(const std::string &wave) const
	{
		std::vector<int> ticks;
		for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("sound"))
		{
			if (entry->Field("wave") == wave && entry->Field("event") == "start")
				ticks.push_back(entry->m_nTick);
		}
		return ticks;
	}

	// Whether an entity of that name is there (the map holds other props).
	bool Present(const char *name)
	{
		const std::string found = Run((std::string("find_ent ") + name + "\n").c_str());
		return found.find(std::string("' : '") + name + "'") != std::string::npos;
	}

	size_t Listed(const char *classname)
	{
		const std::string report = Run("report_entities\n");
		const std::string line = std::string("Class: ") + classname + " (";
		const size_t at = report.find(line);
		return at == std::string::npos ? 0 : std::stoul(report.substr(at + line.size()));
	}
};
} // namespace

TEST_F(FireMap, TheHeatedSecondFireReportsItsIgnition)
{
	const std::string text = RunFor(5.0f);
	EXPECT_EQ(CountOccurrences(text, "(env_fire,fire2) -> (fire_relay,Trigger)(OnIgnited)"), 1u) << text;
	EXPECT_EQ(CountOccurrences(text, "(env_firesensor,firesensor) -> (fire_relay,Trigger)(OnHeatLevelStart)"), 1u)
		<< "their heat held at 20 for a second";
	EXPECT_EQ(CountOccurrences(text, "(env_fire,fire1) -> "), 0u) << "the first fire has no connection";
	EXPECT_EQ(Listed("_firesmoke"), 2u);
}

TEST_F(FireMap, TheIgnitedCrateBurnsForTheIgnitersLifetimeAndTheFlameGoes)
{
	RunFor(0.5f);
	const int before = m_pHost->GetGlobals().m_nTickCount;
	Run("client_command 1 ent_fire igniter Ignite\n");
	RunFor(1.0f);
	EXPECT_EQ(Listed("entityflame"), 1u);
	const std::vector<int> burning = SoundTicks("ambient/fire/fire_small_loop1.wav");
	ASSERT_EQ(burning.size(), 1u);
	EXPECT_GE(burning[0], before);
	RunFor(3.0f);
	const std::vector<int> stopped = SoundTicks("ambient/fire/fire_stop.wav");
	ASSERT_EQ(stopped.size(), 1u);
	// The lifetime of 3 s ends at the flame's first think after it.
	const float burned = (stopped[0] - burning[0]) * m_pHost->GetGlobals().m_flIntervalPerTick;
	EXPECT_GE(burned, 3.0f);
	EXPECT_LE(burned, 3.25f);
	EXPECT_EQ(Listed("entityflame"), 0u);
	EXPECT_TRUE(Present("crate1")) << "the crate stays";
}

TEST_F(FireMap, TheDissolvedBarrelIsGoneTwoSecondsLater)
{
	RunFor(0.5f);
	EXPECT_TRUE(Present("barrel1"));
	Run("client_command 1 ent_fire dissolver Dissolve\n");
	RunFor(1.9f);
	EXPECT_TRUE(Present("barrel1"));
	EXPECT_EQ(Listed("env_entity_dissolver"), 2u) << "the map's and the barrel's";
	RunFor(0.2f);
	EXPECT_FALSE(Present("barrel1"));
	EXPECT_TRUE(Present("crate1"));
	EXPECT_EQ(Listed("env_entity_dissolver"), 1u);
}
