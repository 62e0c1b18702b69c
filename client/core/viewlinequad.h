// Line segments drawn as flat quads that face the camera, in view space
// (camera at the origin, looking along -z): the segment is clipped to the
// camera plane and widened across the line of sight.
//
// DrawViewLineQuad writes the quad into a mesh being built: four vertices
// (position, colour, texture coordinates) in the order start - n (u 0),
// start + n (u 1), end + n (u 1), end - n (u 0), v running from vStart at the
// start to vEnd at the end, so a quad mesh draws it as two triangles. A
// dropped segment writes nothing. Every camera-facing streak of the client's
// particle effects is written through it.
#pragma once

#include "tier1/vector.h"

class MeshBuilder;
struct ParticleDrawContext;

// Clips the segment (start, start + delta) to the part in front of the
// camera (z below 0) into outStart and outDelta; true when nothing of it is
// in front (or it lies almost in the camera plane) and it is to be dropped.
bool ClipSegmentToViewPlane(const Vector &start, const Vector &delta, Vector &outStart, Vector &outDelta);

// The four corners of the clipped segment's quad of that width: start - n,
// start + n, start - n + delta, start + n + delta, n across the segment and
// the line of sight, half the width long. False when the segment is dropped
// or points straight at the camera.
bool ComputeViewLineQuad(const Vector &start, const Vector &delta, float width, Vector corners[4]);

// Writes the quad of the segment (colour: red, green, blue, alpha 0..1) into
// the builder; nothing when there is no quad.
void DrawViewLineQuad(MeshBuilder &builder, const Vector &start, const Vector &delta, float width,
	const float colour[4], float vStart, float vEnd);
// The same through the effect record's mesh builder; nothing without a
// record or a builder.
void DrawViewLineQuad(ParticleDrawContext *context, const Vector &start, const Vector &delta, float width,
	const float colour[4], float vStart, float vEnd);
