// Line segments drawn as flat quads that face the camera, in view space
// (camera at the origin, looking along -z): the segment is clipped to the
// camera plane and widened across the line of sight.
#pragma once

#include "tier1/vector.h"

// Clips the segment (start, start + delta) to the part in front of the
// camera (z below 0) into outStart and outDelta; true when nothing of it is
// in front (or it lies almost in the camera plane) and it is to be dropped.
bool ClipSegmentToViewPlane(const Vector &start, const Vector &delta, Vector &outStart, Vector &outDelta);

// The four corners of the clipped segment's quad of that width: start - n,
// start + n, start - n + delta, start + n + delta, n across the segment and
// the line of sight, half the width long. False when the segment is dropped
// or points straight at the camera.
bool ComputeViewLineQuad(const Vector &start, const Vector &delta, float width, Vector corners[4]);
