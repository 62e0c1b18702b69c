// test_dynamic played through zyrhost as a user runs it: the prop door opens
// at 1 s (its outputs printed with "developer 2") and its physics shadow
// turns with it; the explosion pushes the crate, which comes to rest and
// sleeps; the glass shatters; the ropes are there; two runs print the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "serverhost.h"

namespace
{
const char *const kArguments = "+developer 2 +maxplayers 1 +map test_dynamic +wait 400 +report_entities "
							   "+host_physics_dump +host_journal te";

struct DumpedObject
{
	bool found = false;
	float origin[3] = {};
	float angles[3] = {};
	bool asleep = false;
};

// The host_physics_dump line of the first object of the model.
DumpedObject FindObject(const std::string &output, const std::string &model)
{
	DumpedObject object;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		const size_t at = line.find(model + " (");
		if (at == std::string::npos)
			continue;
		object.found = std::sscanf(line.c_str() + at + model.size(), " ( %f %f %f) ( %f %f %f)", &object.origin[0],
						   &object.origin[1], &object.origin[2], &object.angles[0], &object.angles[1],
						   &object.angles[2]) == 6;
		object.asleep = line.find(") asleep") != std::string::npos;
		break;
	}
	return object;
}

} // namespace

TEST(DynamicMap, DoorCrateGlassAndRopesPlayTheSameTwice)
{
	int status = -1;
	const std::string first = RunZyrHost(kArguments, &status);
	ASSERT_EQ(status, 0) << first;

	// "Open" fires OnOpen itself, then again as the movement starts.
	EXPECT_EQ(CountOccurrences(first, "(prop_door_rotating,door) -> (door_relay,Trigger)(OnOpen)"), 2u) << first;
	EXPECT_EQ(CountOccurrences(first, "(prop_door_rotating,door) -> (door_relay,Trigger)(OnFullyOpen)"), 1u) << first;
	EXPECT_EQ(CountOccurrences(first, "te: class=CTEShatterSurface"), 8u) << "4 x 2 panes";
	EXPECT_NE(first.find("Class: move_rope (1)"), std::string::npos);
	EXPECT_NE(first.find("Class: keyframe_rope (2)"), std::string::npos);

	// The crate (made at x 256) was pushed away from the blast at x 224, did
	// not break, and sleeps.
	const DumpedObject crate = FindObject(first, "models/props/crate.mdl");
	ASSERT_TRUE(crate.found) << first;
	EXPECT_GT(crate.origin[0], 262.0f);
	EXPECT_NEAR(crate.origin[2], 16.0f, 1.0f) << "resting on the floor";
	EXPECT_TRUE(crate.asleep);
	EXPECT_FALSE(FindObject(first, "models/props/crate_board01.mdl").found) << "no break pieces";

	// The door's shadow turned a quarter turn with the door.
	const DumpedObject door = FindObject(first, "models/props/door.mdl");
	ASSERT_TRUE(door.found) << first;
	EXPECT_NEAR(std::fabs(door.angles[1]), 90.0f, 0.5f);

	const std::string second = RunZyrHost(kArguments, &status);
	EXPECT_EQ(ComparableOutput(first), ComparableOutput(second));
}
