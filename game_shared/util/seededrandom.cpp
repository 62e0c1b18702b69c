#include "game_shared/util/seededrandom.h"

#include <cstring>

#include "sharedutil.h"
#include "tier1/checksum_crc.h"
#include "vstdlib/random.h"

namespace
{
// Seeds the random generator from the user command, the extra seed and the
// text.
void SeedFromCommand(const char *text, int extraSeed)
{
	uint8 head[8];
	const uint32 seed = static_cast<uint32>(CBaseEntity::PredictionSeed());
	const uint32 extra = static_cast<uint32>(extraSeed);
	for (int i = 0; i < 4; ++i)
	{
		head[i] = static_cast<uint8>(seed >> (8 * i));
		head[4 + i] = static_cast<uint8>(extra >> (8 * i));
	}
	CRC32_t crc;
	Crc32_Init(&crc);
	Crc32_Update(&crc, head, sizeof(head));
	if (text)
		Crc32_Update(&crc, text, static_cast<int>(strlen(text)));
	Crc32_Final(&crc);
	RandomSeed(static_cast<int>(crc));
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
