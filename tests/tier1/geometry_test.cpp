#include <gtest/gtest.h>

#include <cmath>

#include "mathtest.h"
#include "tier1/geometry.h"
#include "tier1/plane.h"

namespace
{
Plane MakePlane(const Vector &normal, float dist, uint8 type)
{
	Plane p;
	p.normal = normal;
	p.dist = dist;
	p.type = type;
	PlaneSignBits(p);
	p.pad[0] = p.pad[1] = 0;
	return p;
}
}  // namespace

TEST(Bounds, GrowClampAndDistance)
{
	Vector mins, maxs;
	ResetBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(99999, 99999, 99999));
	EXPECT_EQ(maxs, Vector(-99999, -99999, -99999));
	AddPointToBounds(Vector(1, -2, 3), mins, maxs);
	EXPECT_EQ(mins, Vector(1, -2, 3));	// a box of zero size at the point
	EXPECT_EQ(maxs, Vector(1, -2, 3));
	AddPointToBounds(Vector(-1, 5, 3), mins, maxs);
	EXPECT_EQ(mins, Vector(-1, -2, 3));
	EXPECT_EQ(maxs, Vector(1, 5, 3));

	const Vector lo(0, 0, 0), hi(2, 2, 2);
	Vector out;
	ClampPointToBox(lo, hi, Vector(-1, 1, 5), out);
	EXPECT_EQ(out, Vector(0, 1, 2));

	EXPECT_EQ(PointBoxDistanceSquared(lo, hi, Vector(1, 1, 1)), 0.0f);
	EXPECT_EQ(PointBoxDistanceSquared(lo, hi, Vector(3, 1, 1)), 1.0f);
	EXPECT_EQ(PointBoxDistanceSquared(lo, hi, Vector(-1, 4, 5)), 1.0f + 4.0f + 9.0f);

	EXPECT_TRUE(SphereIntersectsBox(Vector(4, 1, 1), 2.0f, lo, hi));  // touching counts
	EXPECT_FALSE(SphereIntersectsBox(Vector(4.01f, 1, 1), 2.0f, lo, hi));
	EXPECT_TRUE(SphereIntersectsBox(Vector(1, 1, 1), 0.1f, lo, hi));
}

TEST(Planes, SignBitsAndLayout)
{
	struct Case
	{
		Vector normal;
		uint8 bits;
	} cases[] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, 1}, {{1, -1, 0}, 2}, {{0, 0, -1}, 4}, {{-1, -1, -1}, 7}, {{-0.0f, 1, 1}, 0}};
	for (const Case &c : cases)
	{
		Plane p;
		p.normal = c.normal;
		p.signbits = 0xFF;
		EXPECT_EQ(PlaneSignBits(p), c.bits);
		EXPECT_EQ(p.signbits, c.bits);	// stored as well
	}
	// The record's layout is what the engine fills in trace results.
	EXPECT_EQ(offsetof(Plane, dist), 12u);
	EXPECT_EQ(offsetof(Plane, type), 16u);
	EXPECT_EQ(offsetof(Plane, signbits), 17u);
}

TEST(Planes, ClassifyBoxes)
{
	const Vector mins(0, 0, 0), maxs(2, 4, 6);
	struct Case
	{
		Plane plane;
		int expected;
	} cases[] = {
		// Axial planes compare against the box's faces; a plane through the
		// minimum face has the box in front.
		{MakePlane({0, 1, 0}, 0, 1), 1},
		{MakePlane({0, 1, 0}, -1, 1), 1},
		{MakePlane({0, 1, 0}, 4, 1), 2},
		{MakePlane({0, 1, 0}, 2, 1), 3},
		{MakePlane({0, 0, 1}, 6.5f, 2), 2},
		// Other planes use the corners furthest along and against the normal.
		{MakePlane({0.6f, 0.8f, 0}, 0, 3), 1},
		{MakePlane({0.6f, 0.8f, 0}, 4.5f, 3), 2},
		{MakePlane({0.6f, 0.8f, 0}, 2, 3), 3},
		{MakePlane({-0.6f, 0.8f, 0}, -1.2f, 3), 1},
		{MakePlane({-0.6f, 0.8f, 0}, 3.3f, 3), 2},
		{MakePlane({-0.6f, -0.8f, 0}, -1, 3), 3},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ClassifyBoxAgainstPlane(mins, maxs, c.plane), c.expected)
			<< c.plane.normal.x << " " << c.plane.normal.y << " " << c.plane.dist;

	// Sign bits above 7 read both corners as 0.
	Plane odd = MakePlane({0.6f, 0.8f, 0}, 1, 3);
	odd.signbits = 9;
	EXPECT_EQ(ClassifyBoxAgainstPlane(mins, maxs, odd), 2);
	odd.dist = -1;
	EXPECT_EQ(ClassifyBoxAgainstPlane(mins, maxs, odd), 1);
}

TEST(Planes, BoxOutsideSixPlanes)
{
	// A unit cube around the origin as six inward-facing planes.
	Plane planes[6] = {
		MakePlane({1, 0, 0}, -1, 0), MakePlane({-1, 0, 0}, -1, 3), MakePlane({0, 1, 0}, -1, 1),
		MakePlane({0, -1, 0}, -1, 3), MakePlane({0, 0, 1}, -1, 2), MakePlane({0, 0, -1}, -1, 3),
	};
	EXPECT_FALSE(BoxOutsideAnyPlane(Vector(-0.5f, -0.5f, -0.5f), Vector(0.5f, 0.5f, 0.5f), planes));
	EXPECT_FALSE(BoxOutsideAnyPlane(Vector(0.5f, 0.5f, 0.5f), Vector(3, 3, 3), planes));  // across
	EXPECT_TRUE(BoxOutsideAnyPlane(Vector(2, 0, 0), Vector(3, 1, 1), planes));

	// Only the fifth plane (z >= -1) rejects this box.
	const Vector lo(0, 0, -3), hi(0.5f, 0.5f, -2);
	EXPECT_TRUE(BoxOutsideAnyPlane(lo, hi, planes));
	EXPECT_FALSE(BoxOutsideAnyPlaneExceptFifth(lo, hi, planes));
	EXPECT_TRUE(BoxOutsideAnyPlaneExceptFifth(Vector(0, 0, 2), Vector(1, 1, 3), planes));
}

TEST(Planes, TriangleAndQuad)
{
	Vector normal;
	float dist;
	TrianglePlane(Vector(0, 0, 5), Vector(1, 0, 5), Vector(0, 1, 5), normal, dist);
	EXPECT_TRUE(VectorsNear(normal, Vector(0, 0, 1), 1e-6f));
	EXPECT_FLOAT_EQ(dist, 5.0f);

	Vector quad[4];
	EXPECT_EQ(QuadFromPlane(quad, Vector(0, 0, 1), 10, 5), 4);
	EXPECT_TRUE(VectorsNear(quad[0], Vector(5, 5, 10), 1e-5f));
	EXPECT_TRUE(VectorsNear(quad[1], Vector(5, -5, 10), 1e-5f));
	EXPECT_TRUE(VectorsNear(quad[2], Vector(-5, -5, 10), 1e-5f));
	EXPECT_TRUE(VectorsNear(quad[3], Vector(-5, 5, 10), 1e-5f));

	// A tilted plane: the corners lie on it, half size away from its centre
	// along each side.
	Vector tilted(0.48f, 0.6f, 0.64f);
	EXPECT_EQ(QuadFromPlane(quad, tilted, -3, 2), 4);
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(DotProduct(quad[i], tilted), -3.0f, 1e-5f) << i;
	EXPECT_NEAR((quad[1] - quad[0]).Length(), 4.0f, 1e-5f);
	EXPECT_NEAR((quad[2] - quad[1]).Length(), 4.0f, 1e-5f);
	EXPECT_NEAR(DotProduct(quad[1] - quad[0], quad[2] - quad[1]), 0.0f, 1e-5f);
}

TEST(Planes, ClipPolygons)
{
	const Vector square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
	Vector out[8];

	// Keep x >= 1: the crossings land exactly on the axial plane.
	int n = ClipPolygonToPlane(square, 4, out, Vector(1, 0, 0), 1, 0.01f);
	ASSERT_EQ(n, 4);
	const Vector expected[4] = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}};
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(out[i], expected[i]) << i;

	// Nothing in front: nothing kept. Nothing behind: the input unchanged.
	EXPECT_EQ(ClipPolygonToPlane(square, 4, out, Vector(0, 0, 1), 0, 0.01f), 0);
	EXPECT_EQ(ClipPolygonToPlane(square, 4, out, Vector(1, 0, 0), 3, 0.01f), 0);
	ASSERT_EQ(ClipPolygonToPlane(square, 4, out, Vector(1, 0, 0), -1, 0.01f), 4);
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(out[i], square[i]);

	// A diagonal cut through two corners keeps the on-plane points.
	const float r = float(M_SQRT1_2);
	n = ClipPolygonToPlane(square, 4, out, Vector(r, -r, 0), 0, 0.001f);
	ASSERT_EQ(n, 3);
	EXPECT_EQ(out[0], square[0]);
	EXPECT_EQ(out[1], square[1]);
	EXPECT_EQ(out[2], square[2]);

	// A slanted cut interpolates both crossings; the last edge closes the polygon.
	const Vector triangle[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
	const Vector slant(r, r, 0);
	n = ClipPolygonToPlane(triangle, 3, out, slant, 2 * r, 0.001f);
	ASSERT_EQ(n, 4);
	EXPECT_TRUE(VectorsNear(out[0], Vector(2, 0, 0), 1e-5f));
	EXPECT_EQ(out[1], triangle[1]);
	EXPECT_EQ(out[2], triangle[2]);
	EXPECT_TRUE(VectorsNear(out[3], Vector(0, 2, 0), 1e-5f));
	EXPECT_EQ(ClipPolygonToPlane(triangle, 0, out, slant, 0, 0.001f), 0);

	// The same on doubles.
	const double squareD[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
	double outD[8][3];
	const double normalD[3] = {1, 0, 0};
	ASSERT_EQ(ClipPolygonToPlaneDouble(squareD, 4, outD, normalD, 1, 0.01), 4);
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 3; ++j)
			EXPECT_EQ(outD[i][j], expected[i][j]);
}

TEST(Lines, ClosestPointsAndDistances)
{
	const Vector a(0, 0, 0), b(2, 0, 0);
	struct Case
	{
		Vector point;
		float lineT, segmentT, lineDistance, segmentDistance;
	} cases[] = {
		{{1, 1, 0}, 0.5f, 0.5f, 1, 1},
		{{3, 1, 0}, 1.5f, 1, 1, float(M_SQRT2)},
		{{-2, 0, 2}, -1, 0, 2, float(2 * M_SQRT2)},
		{{0, 0, 0}, 0, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		Vector direction, closest;
		float t = -99;
		EXPECT_FLOAT_EQ(ClosestPointOnLineParameter(c.point, a, b, direction), c.lineT);
		EXPECT_EQ(direction, b - a);
		ClosestPointOnLine(c.point, a, b, closest, &t);
		EXPECT_FLOAT_EQ(t, c.lineT);
		EXPECT_TRUE(VectorsNear(closest, Vector(2 * c.lineT, 0, 0), 1e-6f));
		EXPECT_FLOAT_EQ(DistanceToLine(c.point, a, b, nullptr), c.lineDistance);
		EXPECT_FLOAT_EQ(DistanceToLineSquared(c.point, a, b, &t), c.lineDistance * c.lineDistance);

		ClosestPointOnSegment(c.point, a, b, closest, &t);
		EXPECT_FLOAT_EQ(t, c.segmentT);
		EXPECT_TRUE(VectorsNear(closest, Vector(2 * c.segmentT, 0, 0), 1e-6f));
		EXPECT_FLOAT_EQ(DistanceToSegment(c.point, a, b, nullptr), c.segmentDistance);
		EXPECT_NEAR(DistanceToSegmentSquared(c.point, a, b, &t), c.segmentDistance * c.segmentDistance, 1e-5f);

		// The 2-D forms follow the same rules on x and y.
		const Vector2D p2(c.point.x, c.point.y), a2(a.x, a.y), b2(b.x, b.y);
		Vector2D direction2, closest2;
		float lineDistance2 = std::fabs(c.point.y);
		float segmentDistance2 = std::sqrt((c.point.x - 2 * c.segmentT) * (c.point.x - 2 * c.segmentT) + c.point.y * c.point.y);
		EXPECT_FLOAT_EQ(ClosestPointOnLineParameter2D(p2, a2, b2, direction2), c.lineT);
		ClosestPointOnLine2D(p2, a2, b2, closest2, &t);
		EXPECT_EQ(closest2, Vector2D(2 * c.lineT, 0));
		EXPECT_FLOAT_EQ(DistanceToLine2D(p2, a2, b2, nullptr), lineDistance2);
		EXPECT_FLOAT_EQ(DistanceToLine2DSquared(p2, a2, b2, nullptr), lineDistance2 * lineDistance2);
		ClosestPointOnSegment2D(p2, a2, b2, closest2, &t);
		EXPECT_FLOAT_EQ(t, c.segmentT);
		EXPECT_FLOAT_EQ(DistanceToSegment2D(p2, a2, b2, nullptr), segmentDistance2);
		EXPECT_NEAR(DistanceToSegment2DSquared(p2, a2, b2, nullptr), segmentDistance2 * segmentDistance2, 1e-5f);
	}

	// A line whose ends (nearly) coincide gives t = 0 and the distance to A.
	Vector direction;
	EXPECT_EQ(ClosestPointOnLineParameter(Vector(5, 5, 5), a, Vector(0.001f, 0, 0), direction), 0.0f);
	EXPECT_FLOAT_EQ(DistanceToLine(Vector(3, 4, 0), a, a, nullptr), 5.0f);
	Vector2D direction2;
	EXPECT_EQ(ClosestPointOnLineParameter2D(Vector2D(5, 5), Vector2D(1, 1), Vector2D(1, 1), direction2), 0.0f);
}

TEST(Lines, ClosestPointsBetweenLines)
{
	Vector p1, p2;
	float t1 = 0, t2 = 0;
	// Skew lines: along x at z = 0, and along y through (2, ?, 1).
	ASSERT_TRUE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, -1, 1), Vector(2, 1, 1), p1, p2,
										  t1, t2));
	EXPECT_TRUE(VectorsNear(p1, Vector(2, 0, 0), 1e-6f));
	EXPECT_TRUE(VectorsNear(p2, Vector(2, 0, 1), 1e-6f));
	EXPECT_FLOAT_EQ(t1, 2.0f);
	EXPECT_FLOAT_EQ(t2, 0.5f);

	// Intersecting lines meet in one point.
	ASSERT_TRUE(ClosestPointsBetweenLines(Vector(-1, -1, 3), Vector(1, 1, 3), Vector(-1, 1, 3), Vector(1, -1, 3), p1,
										  p2, t1, t2));
	EXPECT_TRUE(VectorsNear(p1, Vector(0, 0, 3), 1e-6f));
	EXPECT_TRUE(VectorsNear(p2, Vector(0, 0, 3), 1e-6f));

	// Parallel or degenerate lines: false.
	EXPECT_FALSE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(3, 1, 0), p1, p2,
										   t1, t2));
	EXPECT_FALSE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), Vector(3, 1, 0), p1, p2,
										   t1, t2));
	EXPECT_FALSE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(1, 0, 0), Vector(5, 5, 5),
										   Vector(5, 5, 5.0000001f), p1, p2, t1, t2));
}

TEST(Lines, RayAgainstSphere)
{
	float t1 = 0, t2 = 0;
	ASSERT_TRUE(IntersectRayWithSphere(Vector(0, 0, 0), 1, Vector(-2, 0, 0), Vector(4, 0, 0), t1, t2));
	EXPECT_FLOAT_EQ(t1, 0.75f);  // t1 is the larger
	EXPECT_FLOAT_EQ(t2, 0.25f);

	// Fractions of the delta, not clamped: a short ray reports the hits past its end.
	ASSERT_TRUE(IntersectRayWithSphere(Vector(10, 0, 0), 2, Vector(0, 0, 0), Vector(1, 0, 0), t1, t2));
	EXPECT_FLOAT_EQ(t1, 12.0f);
	EXPECT_FLOAT_EQ(t2, 8.0f);

	// A ray that only touches the sphere misses, as do a clear miss and a zero delta.
	EXPECT_FALSE(IntersectRayWithSphere(Vector(0, 0, 0), 1, Vector(-2, 1, 0), Vector(4, 0, 0), t1, t2));
	EXPECT_FALSE(IntersectRayWithSphere(Vector(0, 0, 0), 1, Vector(-2, 3, 0), Vector(4, 0, 0), t1, t2));
	EXPECT_FALSE(IntersectRayWithSphere(Vector(0, 0, 0), 1, Vector(0, 0, 0), Vector(0, 0, 0), t1, t2));
}
