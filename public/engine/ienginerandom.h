// The engine's uniform random stream: the same stream vstdlib's RandomSeed,
// RandomFloat and RandomInt draw from.
#pragma once

#include "vstdlib/random.h"

#define ENGINE_RANDOM_INTERFACE_VERSION "VEngineRandom001"
