// Constraints and force controllers in the real server library on the host:
// in test_constraints the crate dropped on the door overloads its hinge,
// which breaks once (its output and its sound), the thruster pushes its box
// across the floor, the walker's ragdoll falls and comes to rest, and two
// runs leave the same physics behind; a car driven by inputs crosses the
// room.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/core/enginehost.h"
#include "serverhost.h"
#include "spewcapture.h"

namespace
{
class ConstraintsMap : public ServerHostTest
{
protected:
	// Runs test_constraints for 600 ticks with developer 2; what the run
	// printed, and the physics dump after it.
	std::string RunMap(std::string *dump)
	{
		StartHost("zyrconstraints");
		if (HasFatalFailure())
			return "";
		Run("developer 2\nmaxplayers 1\nmap test_constraints\n");
		std::string text;
		{
			CSpewCapture spew;
			m_pHost->RunTicks(600);
			text = spew.Text();
		}
		*dump = Run("host_physics_dump\n");
		return text;
	}

	int SoundsOf(const std::string &wave) const
	{
		int count = 0;
		for (const CHostJournal::Entry *entry : m_pHost->GetJournal().OfKind("sound"))
			count += entry->Field("wave") == wave;
		return count;
	}
};

} // namespace

TEST_F(ConstraintsMap, TheHingeBreaksOnceAndTheRunRepeats)
{
	std::string dump;
	const std::string text = RunMap(&dump);
	EXPECT_EQ(CountOccurrences(text, "(phys_hinge,door_hinge) -> (break_relay,Trigger)"), 1u) << text;
	// "Breakable.Crate" plays the wood bounce.
	EXPECT_EQ(SoundsOf("physics/wood_bounce.wav"), 1);
	// The motor's hinge stays; the door's is gone.
	EXPECT_EQ(CountOccurrences(dump, "constraint hinge"), 1u) << dump;
	EXPECT_NE(dump.find("constraint hinge 0 5 on"), std::string::npos) << dump;
	// The thruster's box ends far from where it started (128 128).
	EXPECT_EQ(dump.find("*2                   (   127."), std::string::npos) << dump;
	// The walker's ragdoll fell and every element of it came to rest.
	EXPECT_NE(Run("report_entities\n").find("Class: prop_ragdoll (1)\n"), std::string::npos);
	EXPECT_GE(CountOccurrences(dump, " walker "), 10u) << dump;
	std::istringstream lines(dump);
	for (std::string line; std::getline(lines, line);)
	{
		if (line.find(" walker ") != std::string::npos)
		{
			EXPECT_NE(line.find(") asleep"), std::string::npos) << line;
		}
	}

	// The car drove from (-192 -64) along the west wall to the north one,
	// on its four wheels.
	EXPECT_NE(Run("report_entities\n").find("Class: prop_vehicle (1)\n"), std::string::npos);
	const size_t car = dump.find(" models/vehicles/test_car.mdl (");
	ASSERT_NE(car, std::string::npos) << dump;
	std::istringstream place(dump.substr(car + 32));
	float x = 0.0f, y = 0.0f;
	place >> x >> y;
	EXPECT_GT(y, 100.0f) << dump.substr(car, 100);
	EXPECT_NEAR(x, -192.0f, 16.0f);
	EXPECT_NE(dump.find("contact 4\n"), std::string::npos) << dump;
	EXPECT_EQ(CountOccurrences(dump, " vehicle_wheel "), 4u) << dump;

	m_pHost.reset();
	std::string again;
	RunMap(&again);
	EXPECT_EQ(dump, again);
}
