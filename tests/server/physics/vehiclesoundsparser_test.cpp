// The "vehicle_sounds" block of a vehicle script through the host's key
// parser: gears chained by their top speeds, states by name, crash sounds,
// the nine vehicle sounds, and what bad text leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <strings.h>

#include "game_shared/core/gamestringpool.h"
#include "host/physics/physicscollision.h"
#include "server/physics/vehiclesoundsparser.h"

namespace
{
// Feeds script text through the host's key parser into CVehicleSoundsParser and checks the
// vehiclesounds_t that results. Parse walks the top-level blocks, hands the sound blocks to the
// handler and skips the others, and each test then reads the filled struct. Name turns a possibly
// null string into printable text for the comparisons.
vehiclesounds_t Parse(const std::string &text)
{
	vehiclesounds_t sounds;
	// Init comes before parsing because a script sets just the keys it holds; the tests read the
	// rest as the defaults.
	sounds.Init();
	CPhysicsCollision collision;
	IVPhysicsKeyParser *parser = collision.VPhysicsKeyParserCreate(text.c_str());
	CVehicleSoundsParser handler;
	// Both branches have to consume the current block, or Finished would never become true.
	while (!parser->Finished())
	{
		// Compared without regard to case, which the gear test relies on with "Vehicle_Sounds".
		if (!strcasecmp(parser->GetCurrentBlockName(), "vehicle_sounds"))
			parser->ParseCustom(&sounds, &handler);
		else
			parser->SkipBlock();
	}
	collision.VPhysicsKeyParserDestroy(parser);
	return sounds;
}

std::string Name(string_t text)
{
	return text ? text : "<none>";
}
} // namespace

TEST(VehicleSoundsParserTest, GearsStartWhereTheOneBeforeEnds)
{
	const vehiclesounds_t sounds = Parse(R"(
		"vehicle" { "wheelsperaxle" "2" }
		"Vehicle_Sounds"
		{
			"gear" { "max_speed" "0.3" "speed_approach_factor" "2.0" }
			"GEAR" { "max_speed" "0.6" }
			"gear" { "max_speed" "1.0" "speed_approach_factor" "nan" }
		})");
	ASSERT_EQ(sounds.pGears.Count(), 3);
	// Minimum, maximum and approach factor of each gear. No script line gives a minimum: the first
	// is 0 and the others take the maximum before them, 0.3 and then 0.6. A factor left out is
	// 1.0, as is one that is not a number.
	const float expected[3][3] = {{0.0f, 0.3f, 2.0f}, {0.3f, 0.6f, 1.0f}, {0.6f, 1.0f, 1.0f}};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_FLOAT_EQ(sounds.pGears[i].flMinSpeed, expected[i][0]) << i;
		EXPECT_FLOAT_EQ(sounds.pGears[i].flMaxSpeed, expected[i][1]) << i;
		EXPECT_FLOAT_EQ(sounds.pGears[i].flSpeedApproachFactor, expected[i][2]) << i << " (NaN keeps 1.0)";
	}
}

TEST(VehicleSoundsParserTest, StatesCrashSoundsAndVehicleSoundsByName)
{
	const vehiclesounds_t sounds = Parse(R"(
		"vehicle_sounds"
		{
			"state" { "name" "ss_idle" "sound" "Car.Idle" "min_time" "0.5" }
			"state" { "name" "SS_WARP" "sound" "Car.Warp" "min_time" "9" }
			"state" { "sound" "Car.Nameless" }
			"crashsound" { "min_speed" "350" "min_speed_change" "250" "sound" "Car.Crash" "gear_limit" "1" }
			"crashsound" { }
			"skid_highfriction" "Car.Skid"
			"misc4" "Car.Horn"
			"unknown" "x"
		})");
	EXPECT_EQ(Name(sounds.iszStateSounds[SS_IDLE]), "Car.Idle");
	EXPECT_FLOAT_EQ(sounds.minStateTime[SS_IDLE], 0.5f);
	// An unknown state sets nothing; a state without a name is state 0's.
	for (int state = SS_SHUTDOWN; state < SS_NUM_STATES; ++state)
	{
		// SS_IDLE was set by the script; a value in another slot would mean that "SS_WARP" had
		// been written somewhere.
		if (state != SS_IDLE)
		{
			EXPECT_EQ(sounds.iszStateSounds[state], nullptr) << SoundStateName(state);
		}
	}
	EXPECT_EQ(Name(sounds.iszStateSounds[SS_NONE]), "Car.Nameless");
	// The empty block still adds a record, so the count is 2 and not 1.
	ASSERT_EQ(sounds.crashSounds.Count(), 2);
	EXPECT_FLOAT_EQ(sounds.crashSounds[0].flMinSpeed, 350.0f);
	EXPECT_FLOAT_EQ(sounds.crashSounds[0].flMinDeltaSpeed, 250.0f);
	EXPECT_EQ(sounds.crashSounds[0].gearLimit, 1);
	EXPECT_EQ(Name(sounds.crashSounds[0].iszCrashSound), "Car.Crash");
	EXPECT_EQ(sounds.crashSounds[1].iszCrashSound, nullptr) << "a nameless crash sound plays nothing";
	EXPECT_EQ(Name(sounds.iszSound[VS_SKID_FRICTION_HIGH]), "Car.Skid");
	EXPECT_EQ(Name(sounds.iszSound[VS_MISC4]), "Car.Horn");
	EXPECT_EQ(sounds.iszSound[VS_SKID_FRICTION_LOW], nullptr);
}

TEST(VehicleSoundsParserTest, AScriptOfManyGearsKeepsTheFirstOnes)
{
	std::string text = "\"vehicle_sounds\" {";
	// Gear i has a top speed of i, so the speed tells which gear it was.
	for (int i = 0; i < 1000; ++i)
		text += " \"gear\" { \"max_speed\" \"" + std::to_string(i) + "\" }";
	text += " }";
	const vehiclesounds_t sounds = Parse(text);
	ASSERT_EQ(sounds.pGears.Count(), CVehicleSoundsParser::MAX_GEARS);
	// The last gear kept is number MAX_GEARS - 1, counted from 0: gears past the limit are dropped
	// and do not overwrite earlier ones, which would have left 999 here.
	EXPECT_FLOAT_EQ(sounds.pGears.Tail().flMaxSpeed, static_cast<float>(CVehicleSoundsParser::MAX_GEARS - 1));
}
