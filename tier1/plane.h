// Plane: the 20-byte plane record that trace results carry, and the tests
// and constructions on planes.
#pragma once

#include "tier1/vector.h"

struct Plane
{
	Vector normal;
	float dist;      // distance from the origin along the normal
	uint8 type;      // 0, 1, 2: the normal is the x, y or z axis; larger: any other
	uint8 signbits;  // bits 0, 1, 2 set when normal.x, .y, .z is negative
	uint8 pad[2];
};
static_assert(sizeof(Plane) == 20, "Plane is a fixed 20-byte record");

// Computes the sign bits of the normal, stores them in the plane and returns them.
uint8 PlaneSignBits(Plane &plane);

// 1 when the box lies in front of the plane, 2 when behind, 3 when across.
int ClassifyBoxAgainstPlane(const Vector &mins, const Vector &maxs, const Plane &plane);
// True when the box lies behind any of six consecutive planes.
bool BoxOutsideAnyPlane(const Vector &mins, const Vector &maxs, const Plane *planes);
// The same over planes 1-4 and 6.
bool BoxOutsideAnyPlaneExceptFifth(const Vector &mins, const Vector &maxs, const Plane *planes);

// The plane through a triangle: normal = normalised (b - a) x (c - a).
void TrianglePlane(const Vector &a, const Vector &b, const Vector &c, Vector &normal, float &dist);
// Four corners of a square of the given half size lying in the plane; returns 4.
int QuadFromPlane(Vector *outPoints, const Vector &normal, float dist, float halfSize);

// Keeps the part of a polygon in front of the plane; points within the
// epsilon of the plane count as on it. Returns the number of points written
// to out, which must have room for 2 * count points.
int ClipPolygonToPlane(const Vector *in, int count, Vector *out, const Vector &normal, float dist, float onPlaneEpsilon);
int ClipPolygonToPlaneDouble(const double (*in)[3], int count, double (*out)[3], const double *normal, double dist,
							 double onPlaneEpsilon);
