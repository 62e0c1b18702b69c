// The named effects that start bullet tracers: "Tracer" (the local player's
// own shot as a short static line, anyone else's as a travelling line) and
// "TracerSound" (a near-miss sound of the record's kind), both from the
// tracer's origin. Main client thread only.
#pragma once

#include "game_shared/util/effectparams.h"
#include "tier1/vector.h"

// Where a bullet's tracer starts: the record's start, or with flag bit 2 the
// record's attachment on its entity (the local player's view model when
// the entity is a weapon the local player carries). A missing attachment
// keeps the start and prints the developer message "GetTracerOrigin:
// Couldn't find attachment %d on model %s\n".
Vector GetTracerOrigin(const CEffectParams &data);
