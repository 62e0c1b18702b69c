// Constraints and force controllers in the real server library on the host:
// in test_constraints the crate dropped on the door overloads its hinge,
// which breaks once (its output and its sound), the thruster pushes its box
// across the floor, the walker's ragdoll falls and comes to rest, and two
// runs leave the same physics behind; a car driven by inputs crosses the
// room.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/iservergamedll.h"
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

	// The place and state of each of the walker's ragdoll elements in a
	// physics dump, in the dump's order (angles are left out: a restored
	// roll of -180 is the saved 180).
	static std::vector<std::string> WalkerElements(const std::string &dump)
	{
		std::vector<std::string> elements;
		std::istringstream lines(dump);
		for (std::string line; std::getline(lines, line);)
		{
			const size_t place = line.find('(');
			const size_t angles = line.find('(', place + 1);
			const size_t state = line.find(')', angles);
			if (line.find("walker") != std::string::npos && state != std::string::npos)
				elements.push_back(line.substr(place, angles - place) + line.substr(state + 1));
		}
		return elements;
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

TEST_F(ConstraintsMap, ASavedGameBringsTheRagdollAndEveryConstraintBackWhole)
{
	// A client keeps the level: once he is active again after the load, the
	// restore ends and the level runs on.
	StartHost("zyrconstraintsave");
	ASSERT_FALSE(HasFatalFailure());
	Run("developer 2\nmaxplayers 1\nmap test_constraints\nclient_connect alice\nclient_activate 1\n");
	m_pHost->RunTicks(20);
	const std::string before = Run("host_physics_dump\n");
	const std::string text = Run("save s1\nload s1\n");
	ASSERT_NE(text.find("Saved the game to save/s1.sav\n"), std::string::npos) << text;
	ASSERT_FALSE(m_pHost->GetServerGameDLL()->IsRestoringGame()) << text;
	// Every element is saved with its model and solid and made again; so
	// are the ragdoll's nine joints and the two hinges on the world.
	for (const char *complaint : {"Don't know how to save model", "Failed to reestablish collision model",
			 "RestoreObject:", "Failed to restore physics object"})
		EXPECT_EQ(text.find(complaint), std::string::npos) << complaint << "\n" << text;
	const std::string after = Run("host_physics_dump\n");
	EXPECT_EQ(CountOccurrences(before, "constraint ragdoll "), 9u) << before;
	EXPECT_EQ(CountOccurrences(after, "constraint ragdoll "), 9u) << after;
	EXPECT_EQ(CountOccurrences(before, "constraint hinge 0 "), 2u) << before;
	EXPECT_EQ(CountOccurrences(after, "constraint hinge 0 "), 2u) << after;
	const std::vector<std::string> saved = WalkerElements(before);
	ASSERT_EQ(saved.size(), 10u) << before;
	EXPECT_EQ(WalkerElements(after), saved) << after;

	// The loaded ragdoll falls on, held together, and comes to rest; the
	// crate breaks the loaded door hinge, which tells its entity.
	std::string played;
	{
		CSpewCapture spew;
		m_pHost->RunTicks(600);
		played = spew.Text();
	}
	EXPECT_EQ(CountOccurrences(played, "(phys_hinge,door_hinge) -> (break_relay,Trigger)"), 1u) << played;
	const std::string rested = Run("host_physics_dump\n");
	EXPECT_EQ(CountOccurrences(rested, "constraint hinge 0 "), 1u) << rested;
	EXPECT_EQ(CountOccurrences(rested, "constraint ragdoll "), 9u) << rested;
	const std::vector<std::string> elements = WalkerElements(rested);
	ASSERT_EQ(elements.size(), 10u) << rested;
	for (const std::string &element : elements)
		EXPECT_NE(element.find(" asleep"), std::string::npos) << element;
	EXPECT_NE(Run("report_entities\n").find("Class: prop_ragdoll (1)\n"), std::string::npos);
}
