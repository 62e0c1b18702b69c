// Rays and swept boxes against an animated entity's hit boxes: each box of a
// hit-box set is fixed to a bone and oriented by that bone's bone-to-world
// matrix. The nearest hit is reported in the trace result with its hit
// group, hit box (its number in the set), physics bone, contents (the bone's
// contents with CONTENTS_HITBOX) and surface plane (type 3).
//
// The bone matrices come as a table of one pointer per model bone (as
// CBoneCache::MapBonesToTable fills it); a box whose bone has no matrix
// there is passed over, as is a box whose bone's contents share no bit with
// the mask. Without a hit the trace keeps fraction 1 with start-solid cleared.
//
// A line that starts inside a box hits that box at its start: fraction 0,
// start-solid set. A shot fired from inside a body hits that body.
#pragma once

#include "engine/ienginetrace.h"
#include "engine/studio.h"
#include "tier1/matrix3x4.h"

class StudioModelHeader;

// Lines (is-ray set) take the exact ray path, swept boxes the box path.
bool TraceRayToHitboxes(const CTraceRay &ray, StudioModelHeader *model, const StudioHitboxSet &set,
	const Matrix3x4 *const *boneMatrices, int contentsMask, CTraceResult &trace);
// The box path: each box swept as an oriented box; a hit that starts in
// solid ends the search.
bool SweepBoxToHitboxes(const CTraceRay &ray, StudioModelHeader *model, const StudioHitboxSet &set,
	const Matrix3x4 *const *boneMatrices, int contentsMask, CTraceResult &trace);
// The ray against one box within the trace's current fraction: the face hit
// (0 - 2 the minimum x, y, z faces, 3 - 5 the maximum ones), shortening the
// trace's fraction, or -1 for a miss; a box holding the ray's start is hit
// at fraction 0 and marks the trace start-solid.
int RayHitsHitbox(const StudioHitbox &hitbox, const Matrix3x4 &boneMatrix, const CTraceRay &ray,
	CTraceResult &trace);
// The colour (each component 0..255) that hit-box displays give a hit group:
// by the group modulo 8, white, light red, light green, light yellow, light
// blue, light magenta, light cyan, white.
void HitgroupDebugColour(int group, int &r, int &g, int &b);
