// Seeded random numbers in the client's build: the same command, name and
// extra seed draw the same number, as they do on the server.
#include "game_shared/util/seededrandom.h"

#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "game_shared/player/usercmd.h"
#include "sharedrandomseed.h"
#include "vstdlib/random.h"

namespace
{
TEST(ClientSeededRandom, RepeatsWithinACommandAndFollowsTheSeedOfTheCommand)
{
	CUserCmd command;
	command.random_seed = 0x1234567;
	SetPredictionSeedFromCommand(&command);
	EXPECT_EQ(C_BaseEntity::PredictionSeed(), 0x1234567);
	const int first = SeededRandomInt("FireBullets", 0, 1000000, 3);
	EXPECT_EQ(SeededRandomInt("FireBullets", 0, 1000000, 3), first);

	// The draw is RandomInt after seeding with the CRC-32 of the seed, the
	// extra seed (both little-endian) and the name.
	RandomSeed(SharedRandomSeed(0x1234567, 3, "FireBullets"));
	EXPECT_EQ(RandomInt(0, 1000000), first);

	SetPredictionSeedFromCommand(nullptr);
	EXPECT_EQ(C_BaseEntity::PredictionSeed(), -1);
}

TEST(ClientSeededRandom, AnglesRepeatWithinACommandAndAreTheServersThreeDraws)
{
	CUserCmd command;
	command.random_seed = 0x7654321;
	SetPredictionSeedFromCommand(&command);
	QAngle first, second;
	SeededRandomAngles(first, "FireBullets", -5.0f, 5.0f, 7);
	RandomInt(0, 100); // draws in between do not matter
	SeededRandomAngles(second, "FireBullets", -5.0f, 5.0f, 7);
	EXPECT_EQ(first, second);

	// x, y and z drawn in that order from the seeded stream, as the server
	// draws them from the same generator.
	RandomSeed(SharedRandomSeed(0x7654321, 7, "FireBullets"));
	const float x = RandomFloat(-5.0f, 5.0f), y = RandomFloat(-5.0f, 5.0f), z = RandomFloat(-5.0f, 5.0f);
	EXPECT_EQ(first, QAngle(x, y, z));
	SetPredictionSeedFromCommand(nullptr);
}
} // namespace
