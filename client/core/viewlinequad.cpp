#include "client/core/viewlinequad.h"

#include <cmath>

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
