// Random numbers seeded from the user command being run.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

// The CRC-32 of the seed's 4 bytes, then the additional seed's 4 bytes (each
// low byte first), then the name's characters without its terminator (none
// for a null name).
uint32 HashSeedAndName(int seed, int additionalSeed, const char *name);

// Each seeds the library's random generator with the CRC-32 of the current
// prediction seed (4 bytes, little-endian), the extra seed (4 bytes) and the
// text's bytes, then draws: the same text and extra seed during one user
// command give the same numbers.
float SeededRandomFloat(const char *text, float minimum, float maximum, int extraSeed);
int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed);
// Three floats drawn for x, y and z in that order.
void SeededRandomVector(Vector &out, const char *text, float minimum, float maximum, int extraSeed);
void SeededRandomAngles(QAngle &out, const char *text, float minimum, float maximum, int extraSeed);
