/*
 * Draws random values that depend only on the prediction seed, a text and an extra seed, so equal
 * inputs repeat the same result. Each draw first reseeds the shared generator from a CRC of the
 * three; a repeated call therefore returns the same value unless the text or extra seed differs,
 * and later users of that generator continue from this seed.
 */
#include "game_shared/util/seededrandom.h"

#include <cstring>

#include "sharedutil.h"
#include "tier1/checksum_crc.h"
#include "vstdlib/random.h"

// Bytes are laid out low first by shifting, so the hash does not depend on the machine's byte
// order: seed 1 starts 01 00 00 00. A null name hashes like an empty one.
uint32 HashSeedAndName(int seed, int additionalSeed, const char *name)
{
	uint8 head[8];
	const uint32 first = static_cast<uint32>(seed);
	const uint32 second = static_cast<uint32>(additionalSeed);
	for (int i = 0; i < 4; ++i)
	{
		head[i] = static_cast<uint8>(first >> (8 * i));
		head[4 + i] = static_cast<uint8>(second >> (8 * i));
	}
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, head, sizeof(head));
	if (name)
		Crc32_Update(&crc, name, static_cast<int>(strlen(name)));
	Crc32_Final(&crc);
	return crc;
}

namespace
{
// Seeds the random generator from the user command, the extra seed and the
// text.
void SeedFromCommand(const char *text, int extraSeed)
{
	RandomSeed(static_cast<int>(HashSeedAndName(CBaseEntity::PredictionSeed(), extraSeed, text)));
}
} // namespace

float SeededRandomFloat(const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	return RandomFloat(minimum, maximum);
}

int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	return RandomInt(minimum, maximum);
}

void SeededRandomVector(Vector &out, const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	// Seeded once, then drawn in x, y, z order; reordering would change the results.
	out.x = RandomFloat(minimum, maximum);
	out.y = RandomFloat(minimum, maximum);
	out.z = RandomFloat(minimum, maximum);
}

void SeededRandomAngles(QAngle &out, const char *text, float minimum, float maximum, int extraSeed)
{
	SeedFromCommand(text, extraSeed);
	out.x = RandomFloat(minimum, maximum);
	out.y = RandomFloat(minimum, maximum);
	out.z = RandomFloat(minimum, maximum);
}
