// The client's particle manager in a level: the dump command lists the eight
// particle singletons the level load made.
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"

TEST(ParticlesRun, TheDumpListsTheEightSingletonsOfTheLevel)
{
	int status = -1;
	const std::string output =
		RunZyrHost("-client +developer 1 +map test_room +wait 5 +cl_particles_dump_effects", &status);
	EXPECT_EQ(status, 0) << output;
	const size_t heading = output.find("Particle Effect Systems:\n");
	ASSERT_NE(heading, std::string::npos) << output;
	const char *names[] = {"Simple Particle Singleton", "Simple Particle Singleton [sky]", "Ember Particle Singleton",
		"Ember Particle Singleton [sky]", "Fire Smoke Particle Singleton", "Fire Smoke Particle Singleton [sky]",
		"Fire Particle Singleton", "Fire Particle Singleton [sky]"};
	size_t at = heading;
	for (const char *name : names)
	{
		const size_t line = output.find(std::string("AutoBBox: off \"") + name + "\" \n", at);
		ASSERT_NE(line, std::string::npos) << name << "\n" << output;
		at = line;
	}
}
