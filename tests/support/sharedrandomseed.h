// The seed the shared seeded random numbers (game_shared/util/seededrandom.h)
// start a draw from, worked out independently of them: the CRC-32 of the
// command's seed and the extra seed, each 32-bit little-endian, followed by
// the name's characters. A test seeds the generator with it and compares
// what it draws with what the seeded call drew:
//
//   RandomSeed(SharedRandomSeed(0x01020304, 7, "FireBullets"));
//   EXPECT_EQ(RandomInt(0, 100), first);
#pragma once

#include <cstring>

#include "tier0/platform.h"
#include "tier1/checksum_crc.h"

inline int SharedRandomSeed(uint32 commandSeed, uint32 extraSeed, const char *name)
{
	uint8 head[8];
	for (int i = 0; i < 4; ++i)
	{
		head[i] = static_cast<uint8>(commandSeed >> (8 * i));
		head[4 + i] = static_cast<uint8>(extraSeed >> (8 * i));
	}
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, head, sizeof(head));
	Crc32_Update(&crc, name, static_cast<int>(strlen(name)));
	Crc32_Final(&crc);
	return static_cast<int>(crc);
}
