// Helpers shared by the math library's sources; not for other code.
#pragma once

#include <cmath>

#include "tier0/platform.h"

// Float-to-int conversion as the processor's truncating instruction does it:
// any value outside the 32-bit range (and NaN) gives INT32_MIN, where a plain
// cast would be undefined.
int32 TruncateToInt32(double x);

// The exact sine and cosine (as opposed to the fast dispatch-table forms),
// each rounded once to float. One sincos call gives the very same values as
// separate sin and cos calls in half the time (GCC already fuses the pair;
// Clang does not).
inline void ExactSinCos(float radians, float &sine, float &cosine)
{
	double s, c;
	::sincos(static_cast<double>(radians), &s, &c);
	sine = static_cast<float>(s);
	cosine = static_cast<float>(c);
}

inline float ExactAtan2Degrees(float y, float x)
{
	return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * 57.29578f;
}
