// The lob of a thrown object: the velocity that carries it from a start
// point to a target under gravity ("sv_gravity" times a scale).
#pragma once

#include "tier1/vector.h"

class CBaseEntity;

// The arc's apex lies above the midpoint of start and target, at most 300
// units higher, 15 units under any ceiling a line up from the midpoint meets
// (brushes only, passing over the thrower), and, with an arc limit other than
// -1, no higher than the distance times the limit above the higher of the
// two ends. The zero vector when the target lies more than 500 units above
// the start, when the apex is not above both ends, when gravity is not
// positive, or when the rise to the apex would take less than 0.1 s.
Vector ComputeTossVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float arcLimit,
	float gravityScale);
