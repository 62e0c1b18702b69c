// Random numbers seeded from the user command being run.
#pragma once

#include "tier1/vector.h"

// Each seeds the library's random generator with the CRC-32 of the current
// prediction seed (4 bytes, little-endian), the extra seed (4 bytes) and the
// text's bytes, then draws: the same text and extra seed during one user
// command give the same numbers.
float SeededRandomFloat(const char *text, float minimum, float maximum, int extraSeed);
int SeededRandomInt(const char *text, int minimum, int maximum, int extraSeed);
// Three floats drawn for x, y and z in that order.
void SeededRandomVector(Vector &out, const char *text, float minimum, float maximum, int extraSeed);
void SeededRandomAngles(QAngle &out, const char *text, float minimum, float maximum, int extraSeed);
