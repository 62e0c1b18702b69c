// The collision boxes (hulls) characters move as, by hull type: so far the
// two the map's player zones place around players, a standing human and a
// small box centred on the origin (a crouched player).
#pragma once

#include "tier1/vector.h"

enum Hull_t
{
	HUMAN_HULL = 0,           // (-13, -13, 0) .. (13, 13, 72)
	SMALL_CENTERED_HULL = 1,  // (-20, -20, -20) .. (20, 20, 20)
	NUM_HULLS = 2,
};

// The corners of a hull's normal box, relative to the origin. The hull
// type must be one of the above.
const Vector &AI_HullMins(int hull);
const Vector &AI_HullMaxs(int hull);
