/*
 * Turns a view-space segment into a camera-facing quad in stages, each calling the one before. The
 * clip keeps the part with negative z, the corner stage widens what is left, and the draw writes
 * four vertices. A segment refused at an early stage ends the chain, so the builder is touched
 * only once all four corners are known.
 */
#include "client/core/viewlinequad.h"

#include <cmath>

#include "client/effects/particleeffectbinding.h"
#include "client/world/meshbuilder.h"

bool ClipSegmentToViewPlane(const Vector &start, const Vector &delta, Vector &outStart, Vector &outDelta)
{
	const float s = -start.z;
	const float e = -(start.z + delta.z);
	if (s <= 0.0f && e <= 0.0f)
		return true;
	outStart = start;
	outDelta = delta;
	if (s > 0.0f && e > 0.0f)
		return false;
	if (e - s > -0.001f && e - s < 0.001f)
		return true;
	// The fraction of delta at which z reaches 0. With start z 2 and delta z -8, s is -2 and e is
	// 6, so t is 0.25 and the clipped segment runs from z 0 to z -6.
	const float t = -s / (e - s);
	if (s <= 0.0f)
	{
		// The start is behind the camera: it moves to the crossing and the
		// delta shrinks by as much, so the end stays where it was.
		outStart = start + delta * t;
		outDelta = delta * (1.0f - t);
	}
	else
	{
		outDelta = delta * t;
	}
	return false;
}

bool ComputeViewLineQuad(const Vector &start, const Vector &delta, float width, Vector corners[4])
{
	Vector from, along;
	if (ClipSegmentToViewPlane(start, delta, from, along))
		return false;
	// The camera is the origin, so from doubles as the line of sight and the cross product is
	// square to both. From (0, 0, -10) along (4, 0, 0) with width 2 it is (0, 40, 0), scaled below
	// to (0, 1, 0).
	Vector across(from.z * along.y - from.y * along.z, from.x * along.z - from.z * along.x,
		from.y * along.x - from.x * along.y);
	const float lengthSquared = across.x * across.x + across.y * across.y + across.z * across.z;
	if (lengthSquared < 0.001f)
		return false;
	across = across * (0.5f * width / std::sqrt(lengthSquared));
	corners[0] = from - across;
	corners[1] = from + across;
	corners[2] = from - across + along;
	corners[3] = from + across + along;
	return true;
}

void DrawViewLineQuad(MeshBuilder &builder, const Vector &start, const Vector &delta, float width,
	const float colour[4], float vStart, float vEnd)
{
	Vector corners[4];
	if (!ComputeViewLineQuad(start, delta, width, corners))
		return;
	// Corners 1, 2, 4, 3: around the quad rather than across it.
	static constexpr int kCorner[4] = {0, 1, 3, 2};
	static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
	const float v[4] = {vStart, vStart, vEnd, vEnd};
	for (int i = 0; i < 4; ++i)
	{
		builder.SetPosition(corners[kCorner[i]]);
		builder.SetColor4f(colour[0], colour[1], colour[2], colour[3]);
		builder.SetTexCoord2f(0, kU[i], v[i]);
		builder.NextVertex();
	}
}

void DrawViewLineQuad(ParticleDrawContext *context, const Vector &start, const Vector &delta, float width,
	const float colour[4], float vStart, float vEnd)
{
	if (context && context->m_pMeshBuilder)
		DrawViewLineQuad(*context->m_pMeshBuilder, start, delta, width, colour, vStart, vEnd);
}
