// Boxes, points and lines: bounds, closest points, distances and
// intersections. Boxes are given as mins and maxs.
#pragma once

#include "tier1/vector.h"
#include "tier1/vector2d.h"

// An empty box ((99999, ...) to (-99999, ...)) that AddPointToBounds grows.
void ResetBounds(Vector &mins, Vector &maxs);
void AddPointToBounds(const Vector &point, Vector &mins, Vector &maxs);
void ClampPointToBox(const Vector &mins, const Vector &maxs, const Vector &point, Vector &out);
// Squared distance from the point to the box; 0 inside.
float PointBoxDistanceSquared(const Vector &mins, const Vector &maxs, const Vector &point);
bool SphereIntersectsBox(const Vector &centre, float radius, const Vector &mins, const Vector &maxs);

// Lines through A and B, and segments from A to B. The parameter t of the
// closest point is a fraction of B - A (0 when A and B nearly coincide); the
// segment forms clamp it into [0, 1]. Optional outputs may be null.
float ClosestPointOnLineParameter(const Vector &point, const Vector &a, const Vector &b, Vector &direction);
void ClosestPointOnLine(const Vector &point, const Vector &a, const Vector &b, Vector &closest, float *t);
float DistanceToLine(const Vector &point, const Vector &a, const Vector &b, float *t);
float DistanceToLineSquared(const Vector &point, const Vector &a, const Vector &b, float *t);
void ClosestPointOnSegment(const Vector &point, const Vector &a, const Vector &b, Vector &closest, float *t);
float DistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *t);
float DistanceToSegmentSquared(const Vector &point, const Vector &a, const Vector &b, float *t);

float ClosestPointOnLineParameter2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &direction);
void ClosestPointOnLine2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &closest, float *t);
float DistanceToLine2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t);
float DistanceToLine2DSquared(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t);
void ClosestPointOnSegment2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &closest, float *t);
float DistanceToSegment2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t);
float DistanceToSegment2DSquared(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t);

// The closest points of the infinite lines through a1, b1 and a2, b2: point1 =
// a1 + t1 (b1 - a1), point2 = a2 + t2 (b2 - a2). False for a degenerate or
// parallel pair, with the outputs untouched.
bool ClosestPointsBetweenLines(const Vector &a1, const Vector &b1, const Vector &a2, const Vector &b2, Vector &point1,
							   Vector &point2, float &t1, float &t2);

// Where the ray start + t * delta enters and leaves the sphere (t1 >= t2,
// fractions of delta, not clamped). A ray that only touches the sphere misses.
bool IntersectRayWithSphere(const Vector &centre, float radius, const Vector &start, const Vector &delta, float &t1,
							float &t2);
