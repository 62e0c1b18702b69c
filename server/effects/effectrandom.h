// Random numbers of the map effect entities: the engine's random stream
// (the low end of the range when the engine has none, as in a program that
// runs the entities without one).
#pragma once

#include "server/core/engineinterfaces.h"
#include "tier1/vector.h"
#include "vstdlib/random.h"

inline float EffectRandomFloat(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : low;
}

inline int EffectRandomInt(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : low;
}

// Three random numbers between -1 and 1, in the order x, y, z.
inline Vector EffectRandomVector()
{
	const float x = EffectRandomFloat(-1.0f, 1.0f);
	const float y = EffectRandomFloat(-1.0f, 1.0f);
	const float z = EffectRandomFloat(-1.0f, 1.0f);
	return Vector(x, y, z);
}
