// Props in the real server library on the host: in test_props the crate
// falls, takes impact damage and breaks into its three boards
// ("break_prop"), and the props end asleep on the floor; with two client
// slots the clients break the crate themselves (one physics-prop temp
// entity) and no board appears on the server.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class PropsMap : public ServerHostTest
{
protected:
	// Runs test_props with that many client slots for 300 ticks; what the
	// entity report and the physics dump printed.
	std::string RunMap(int maxPlayers)
	{
		StartHost("zyrprops");
		if (HasFatalFailure())
			return "";
		Run(("maxplayers " + std::to_string(maxPlayers) + "\nmap test_props\n").c_str());
		m_pHost->RunTicks(300);
		return Run("report_entities\nhost_physics_dump\n");
	}

	int BreakPropEvents() const
	{
		int count = 0;
		for (const CHostJournal::Entry *event : m_pHost->GetJournal().OfKind("event"))
			count += event->Field("name") == "break_prop";
		return count;
	}
};

// The dump lines of physics props, each "... asleep" when it sleeps.
int AwakeProps(const std::string &dump)
{
	int awake = 0;
	std::istringstream lines(dump);
	for (std::string line; std::getline(lines, line);)
		if (line.find("models/props/") != std::string::npos && line.find("asleep") == std::string::npos)
			++awake;
	return awake;
}
} // namespace

TEST_F(PropsMap, TheCrateLandsBreaksAndEveryPropSleepsOnTheFloor)
{
	const std::string report = RunMap(1);
	EXPECT_NE(report.find("Class: prop_physics (4)"), std::string::npos) << report;
	EXPECT_EQ(BreakPropEvents(), 1);
	EXPECT_NE(report.find("models/props/barrel.mdl"), std::string::npos) << report;
	for (const char *board : {"crate_board01", "crate_board02", "crate_board03"})
		EXPECT_NE(report.find(board), std::string::npos) << board;
	EXPECT_EQ(report.find("models/props/crate.mdl"), std::string::npos) << "the crate is gone";
	EXPECT_EQ(AwakeProps(report), 0) << report;
}

// With developer 2 the level's chain prints each output it fires: the auto's
// OnMapSpawn, the relay's OnTrigger and the pane's OnBreak (the pane has
// cleared its name as it broke, so its outputs cannot reach it again).
TEST_F(PropsMap, TheLevelStartChainBreaksThePane)
{
	StartHost("zyrprops");
	ASSERT_FALSE(HasFatalFailure());
	Run("developer 2\nmaxplayers 1\nmap test_props\n");
	CSpewCapture spew;
	m_pHost->RunTicks(30);
	const std::string text = spew.Text();
	for (const char *line : {"(logic_auto,) -> (pane_relay,Trigger)", "(logic_relay,pane_relay) -> (glass_pane,Break)",
							 "(func_breakable,) -> (pane_relay,Disable)"})
		EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(PropsMap, WithTwoSlotsTheClientsBreakTheCrate)
{
	const std::string report = RunMap(2);
	EXPECT_NE(report.find("Class: prop_physics (1)"), std::string::npos) << report;
	EXPECT_EQ(BreakPropEvents(), 1);
	const std::string journal = Run("host_journal te\n");
	size_t count = 0;
	for (size_t at = journal.find("class=CTEPhysicsProp"); at != std::string::npos;
		 at = journal.find("class=CTEPhysicsProp", at + 1))
	{
		++count;
		const size_t end = journal.find('\n', at);
		EXPECT_NE(journal.substr(at, end - at).find("m_nFlags=1"), std::string::npos) << journal.substr(at, end - at);
	}
	EXPECT_EQ(count, 1u) << journal;
}
