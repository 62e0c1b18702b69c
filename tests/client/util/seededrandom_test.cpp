// Seeded random numbers in the client's build: the same command, name and
// extra seed draw the same number, as they do on the server.
#include "game_shared/util/seededrandom.h"

#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "game_shared/usercmd.h"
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
} // namespace
