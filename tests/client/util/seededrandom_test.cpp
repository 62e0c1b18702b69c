// Seeded random numbers in the client's build: the same command, name and
// extra seed draw the same number, as they do on the server.
#include "game_shared/util/seededrandom.h"

#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "game_shared/usercmd.h"
#include "tier1/checksum_crc.h"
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
	const unsigned char head[8] = {0x67, 0x45, 0x23, 0x01, 3, 0, 0, 0};
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, head, sizeof(head));
	Crc32_Update(&crc, "FireBullets", 11);
	Crc32_Final(&crc);
	RandomSeed(static_cast<int>(crc));
	EXPECT_EQ(RandomInt(0, 1000000), first);

	SetPredictionSeedFromCommand(nullptr);
	EXPECT_EQ(C_BaseEntity::PredictionSeed(), -1);
}
} // namespace
