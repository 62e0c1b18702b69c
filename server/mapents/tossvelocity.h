// The lob of a thrown object: the velocity that carries it from a start
// point to a target under gravity ("sv_gravity" times a scale).
#pragma once

#include "tier1/vector.h"

class CBaseEntity;

// The arc's apex lies above the midpoint of start and target, at most 300
// units higher, 15 units under any ceiling a line up from the midpoint meets
// (brushes only, passing over the thrower), and, with an arc limit other than
// -1, no higher than the distance times the limit above the higher of the
// two ends. With randomise the target first moves sideways and along the
// thrower's facing by up to 24 units each. The zero vector when the target
// lies more than 500 units above the start, when the apex is not above both
// ends, when gravity is not positive, when the rise to the apex would take
// less than 0.1 s, or when the path is blocked: a line from the start to the
// apex point, one from the target to it, or (with hull bounds) a box swept
// from the start to it.
Vector TossVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float arcLimit,
	float gravityScale, bool randomise, const Vector *hullMins = nullptr, const Vector *hullMaxs = nullptr);

// The straight throw at the speed (units per second) from start to target:
// d / time plus g time / 2 upward, time = |d| / speed. The zero vector when
// a line from either end to the flight's apex (the midpoint raised by
// g/2 (time/2)^2), or with hull bounds a box swept from the start to it, is
// blocked, or when the speed, the distance or gravity is not above 0.
Vector ThrowVelocity(CBaseEntity *thrower, const Vector &start, const Vector &target, float speed,
	float gravityScale, const Vector *hullMins = nullptr, const Vector *hullMaxs = nullptr);

// Whether the looker's eye sees a random point of the target's box (its
// collision box shrunk by the margin on each side), trying up to five
// points; the point seen. Eyes under water see nothing out of it and eyes
// above it nothing under it.
bool BoxVisibleFrom(CBaseEntity *looker, CBaseEntity *target, Vector *visiblePoint, float margin);
