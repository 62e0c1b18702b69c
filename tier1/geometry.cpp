// Boxes, points and lines.
#include "tier1/geometry.h"

#include <cmath>

// Grows and queries axis-aligned boxes, finds nearest points and distances on lines and segments,
// and intersects lines with each other and with spheres. ResetBounds makes an inverted box, mins
// above maxs, so it has to come before the first AddPointToBounds of a new box. The line functions
// are thin wrappers over templates shared by 3-D and 2-D vectors: LineParameter projects the
// point, PointOnLine optionally clamps the result to the segment, and the distance templates
// measure from there.
void ResetBounds(Vector &mins, Vector &maxs)
{
	mins.Init(99999.0f, 99999.0f, 99999.0f);
	maxs.Init(-99999.0f, -99999.0f, -99999.0f);
}

// The two tests are independent, since the first point after ResetBounds has to set both limits: a
// coordinate of 5 is below 99999 and also above -99999.
void AddPointToBounds(const Vector &point, Vector &mins, Vector &maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		float v = point[i];
		if (v < mins[i])
			mins[i] = v;
		if (v > maxs[i])
			maxs[i] = v;
	}
}

// Each coordinate is read before it is written, so out may be the same vector as point.
void ClampPointToBox(const Vector &mins, const Vector &maxs, const Vector &point, Vector &out)
{
	for (int i = 0; i < 3; ++i)
	{
		float v = point[i];
		if (v < mins[i])
			v = mins[i];
		if (v > maxs[i])
			v = maxs[i];
		out[i] = v;
	}
}

// Adds up the squared gap on each axis, which is 0 where the point lies between the limits. For a
// box from 0 to 1 on every axis, (4, 5, 0.5) has gaps 3, 4 and 0 and gives 25.
float PointBoxDistanceSquared(const Vector &mins, const Vector &maxs, const Vector &point)
{
	float distanceSquared = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		float d = 0.0f;
		if (point[i] < mins[i])
			d = mins[i] - point[i];
		else if (point[i] > maxs[i])
			d = point[i] - maxs[i];
		distanceSquared += d * d;
	}
	return distanceSquared;
}

// Comparing squares avoids a square root, and a sphere that just touches the box counts as
// intersecting.
bool SphereIntersectsBox(const Vector &centre, float radius, const Vector &mins, const Vector &maxs)
{
	return PointBoxDistanceSquared(mins, maxs, centre) <= radius * radius;
}

// The same rules on 3-D and 2-D vectors.
namespace
{
// Compared with a squared length, so lines shorter than about 0.003 count as a single point.
const float LINE_DEGENERATE_LENGTH_SQUARED = 0.00001f;

inline float Dot(const Vector &a, const Vector &b)
{
	return DotProduct(a, b);
}
inline float Dot(const Vector2D &a, const Vector2D &b)
{
	return DotProduct2D(a, b);
}
inline float Length(const Vector &v)
{
	return v.Length();
}
inline float Length(const Vector2D &v)
{
	return v.Length();
}

// Projects the point onto b - a, with 0 at a and 1 at b. For a = (2, 0, 0), b = (6, 0, 0) and
// point (5, 3, 0) it returns (20 - 8) / 16 = 0.75. The direction is not normalised, and it is set
// even when the line is too short and 0 is returned.
template <typename V>
float LineParameter(const V &point, const V &a, const V &b, V &direction)
{
	direction = b - a;
	float lengthSquared = Dot(direction, direction);
	if (lengthSquared < LINE_DEGENERATE_LENGTH_SQUARED)
		return 0.0f;
	return (Dot(direction, point) - Dot(direction, a)) / lengthSquared;
}

// t is optional and receives the parameter after clamping. A degenerate line has parameter 0, so
// the closest point is a.
template <typename V>
void PointOnLine(const V &point, const V &a, const V &b, bool clamp, V &closest, float *t)
{
	V direction;
	float param = LineParameter(point, a, b, direction);
	if (clamp)
	{
		if (param < 0.0f)
			param = 0.0f;
		else if (param > 1.0f)
			param = 1.0f;
	}
	closest = a + direction * param;
	if (t)
		*t = param;
}

template <typename V>
float DistanceSquaredToLine(const V &point, const V &a, const V &b, bool clamp, float *t)
{
	V closest;
	PointOnLine(point, a, b, clamp, closest, t);
	V d = point - closest;
	return Dot(d, d);
}

template <typename V>
float DistanceTo(const V &point, const V &a, const V &b, bool clamp, float *t)
{
	V closest;
	PointOnLine(point, a, b, clamp, closest, t);
	return Length(point - closest);
}
}  // namespace

float ClosestPointOnLineParameter(const Vector &point, const Vector &a, const Vector &b, Vector &direction)
{
	return LineParameter(point, a, b, direction);
}

void ClosestPointOnLine(const Vector &point, const Vector &a, const Vector &b, Vector &closest, float *t)
{
	PointOnLine(point, a, b, false, closest, t);
}

float DistanceToLine(const Vector &point, const Vector &a, const Vector &b, float *t)
{
	return DistanceTo(point, a, b, false, t);
}

float DistanceToLineSquared(const Vector &point, const Vector &a, const Vector &b, float *t)
{
	return DistanceSquaredToLine(point, a, b, false, t);
}

// Beyond either end the result is that end point, with t exactly 0 or 1; the unclamped line
// functions can return any t.
void ClosestPointOnSegment(const Vector &point, const Vector &a, const Vector &b, Vector &closest, float *t)
{
	PointOnLine(point, a, b, true, closest, t);
}

float DistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *t)
{
	return DistanceTo(point, a, b, true, t);
}

float DistanceToSegmentSquared(const Vector &point, const Vector &a, const Vector &b, float *t)
{
	return DistanceSquaredToLine(point, a, b, true, t);
}

float ClosestPointOnLineParameter2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &direction)
{
	return LineParameter(point, a, b, direction);
}

void ClosestPointOnLine2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &closest, float *t)
{
	PointOnLine(point, a, b, false, closest, t);
}

float DistanceToLine2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t)
{
	return DistanceTo(point, a, b, false, t);
}

float DistanceToLine2DSquared(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t)
{
	return DistanceSquaredToLine(point, a, b, false, t);
}

void ClosestPointOnSegment2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, Vector2D &closest, float *t)
{
	PointOnLine(point, a, b, true, closest, t);
}

float DistanceToSegment2D(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t)
{
	return DistanceTo(point, a, b, true, t);
}

float DistanceToSegment2DSquared(const Vector2D &point, const Vector2D &a, const Vector2D &b, float *t)
{
	return DistanceSquaredToLine(point, a, b, true, t);
}

// Treats both pairs as infinite lines, with t1 measured from a1 to b1 and t2 from a2 to b2. When
// it returns false the outputs are left untouched.
bool ClosestPointsBetweenLines(const Vector &a1, const Vector &b1, const Vector &a2, const Vector &b2, Vector &point1,
							   Vector &point2, float &t1, float &t2)
{
	const Vector u = b2 - a2;
	const Vector v = b1 - a1;
	auto tiny = [](const Vector &w) {
		return std::fabs(w.x) < 1e-6f && std::fabs(w.y) < 1e-6f && std::fabs(w.z) < 1e-6f;
	};
	if (tiny(u) || tiny(v))
		return false;

	float uu = DotProduct(u, u);
	float uv = DotProduct(u, v);
	float vv = DotProduct(v, v);
	// This is the product of the squared lengths times the squared sine of the angle between the
	// lines, so it vanishes for parallel ones, which have no unique closest pair.
	float den = uu * vv - uv * uv;
	if (std::fabs(den) < 1e-6f)
		return false;

	const Vector w = a1 - a2;
	float wu = DotProduct(w, u);
	float wv = DotProduct(w, v);
	// Both parameters follow from requiring the joining vector w + v * s1 - u * s2 to be
	// perpendicular to u and v. For the lines (0, 0, 0)-(2, 0, 0) and (1, -1, 3)-(1, 1, 3), den is
	// 16, s1 = 8 / 16 and s2 = 2 / 4, giving the points (1, 0, 0) and (1, 0, 3).
	float s1 = (wu * uv - uu * wv) / den;
	float s2 = (wu + uv * s1) / uu;
	point1 = a1 + v * s1;
	point2 = a2 + u * s2;
	t1 = s1;
	t2 = s2;
	return true;
}

// Solves |w + delta * t| = radius as a quadratic in t. t1 is the larger root, where the line
// leaves the sphere, and t2 the smaller, where it enters. Neither is limited to 0..1, and negative
// values lie behind start. From (-3, 0, 0) with delta (2, 0, 0) and a unit sphere at the origin,
// t1 is 2 and t2 is 1.
bool IntersectRayWithSphere(const Vector &centre, float radius, const Vector &start, const Vector &delta, float &t1,
							float &t2)
{
	const Vector w = start - centre;
	float a = DotProduct(delta, delta);
	float b = 2.0f * DotProduct(delta, w);
	float c = DotProduct(w, w) - radius * radius;
	float discriminant = b * b - 4.0f * a * c;
	// Also rejects tangent lines and a zero delta, whose discriminant is 0, before the division by
	// twoA.
	if (discriminant <= 1e-6f)
		return false;
	float root = std::sqrt(discriminant);
	float twoA = 2.0f * a;
	t1 = (root - b) / twoA;
	t2 = (-b - root) / twoA;
	return true;
}
