// Random numbers from the engine's stream, the one the host seeds so that
// a run and its replay draw the same numbers; without an engine (tests,
// tools) from the library's own generator.
#pragma once

#include "vstdlib/random.h"

extern IUniformRandomStream *random_stream;

inline float EngineRandomFloat(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}

inline int EngineRandomInt(int low, int high)
{
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}
