/*
 * Checks the ray, segment, box, sphere, triangle, cone and plane routines against answers worked
 * out by hand, and against one another on random input. Small builders make the trace requests:
 * LineRay fills in a line and BoxRay turns it into a swept box. Where a test starts from
 * DirtyTrace, a result field that a routine leaves unwritten shows up as a mismatch. The random
 * tests seed their own generators and compare two routes to the same answer, such as the oriented
 * box code with an identity matrix and the axis-aligned code. Most of them also count useful
 * cases, so that a run made up of misses fails.
 */
#include "game_shared/physics/collisionutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tier1/geometry.h"

namespace
{
// Absolute tolerance per component, not relative to size. It suits coordinates of a few tens of
// units; larger values need a wider one passed in.
const float kCollisionNear = 1e-4f;

::testing::AssertionResult VectorsNear(const Vector &a, const Vector &b, float tolerance = kCollisionNear)
{
	// A NaN component makes its comparison false, so a broken result ends in the failure message
	// instead of passing as near.
	if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
										 << ", " << b.z << ")";
}

// Builds a request for a line without thickness: extents and start offset are zero, so m_Start is
// also the caller's own origin.
CTraceRay LineRay(const Vector &start, const Vector &delta)
{
	CTraceRay ray;
	ray.m_Start = start;
	ray.m_Delta = delta;
	ray.m_StartOffset.Init();
	ray.m_Extents.Init();
	ray.m_IsRay = 1;
	// The swept flag comes from the squared length, so a zero delta gives a still request. The
	// zero-length cases below depend on this, and a test that changes m_Delta afterwards must set
	// the flag again.
	ray.m_IsSwept = DotProduct(delta, delta) != 0.0f ? 1 : 0;
	ray.m_Pad[0] = ray.m_Pad[1] = 0;
	return ray;
}

// A box of the given half-size centred on start (start offset zero).
CTraceRay BoxRay(const Vector &start, const Vector &delta, const Vector &extents)
{
	// Going through LineRay keeps the swept flag in step with delta; only the extents and the line
	// flag differ for a box.
	CTraceRay ray = LineRay(start, delta);
	ray.m_Extents = extents;
	ray.m_IsRay = 0;
	return ray;
}

// A trace filled with values no test writes, so that every written field shows.
CTraceResult DirtyTrace()
{
	// Value-initialising first means that any field not set below holds zero rather than an
	// indeterminate value.
	CTraceResult trace = {};
	trace.m_vecStart.Init(-99, -99, -99);
	trace.m_vecEnd.Init(-99, -99, -99);
	trace.m_Plane.normal.Init(7, 7, 7);
	trace.m_Plane.dist = 77;
	trace.m_Plane.type = 9;
	trace.m_flFraction = -5;
	trace.m_nContents = 55;
	trace.m_bAllSolid = true;
	trace.m_bStartSolid = true;
	return trace;
}

// With mins at the origin, planes on the mins faces have distance 0 and those on the maxs faces
// have distance 10, which makes the expected distances easy to tell apart.
const Vector kBoxMins(0, 0, 0);
const Vector kBoxMaxs(10, 10, 10);
}  // namespace

// ---------------------------------------------------------------------------
// Axis-aligned boxes

TEST(RayHitsBox, SlabCases)
{
	// The two diagonals need the slab intervals to be intersected, not just tested one by one.
	// From (0, 2.5) moving (2.5, -2.5), x is inside for t up to 0.4 but y only from 0.6, so there
	// is no common t. From (0, 1.9) moving (1.9, -1.9), x is inside up to about 0.526 and y from
	// about 0.474, so the segment hits.
	const Vector mins(-1, -1, -1), maxs(1, 1, 1);
	struct Case
	{
		const char *what;
		Vector start, delta;
		float tolerance;
		bool hit;
	} cases[] = {
		{"zero delta inside", Vector(0, 0, 0), Vector(0, 0, 0), 0.0f, true},
		{"zero delta outside within the tolerance", Vector(1.05f, 0, 0), Vector(0, 0, 0), 0.1f, true},
		{"zero delta outside without tolerance", Vector(1.05f, 0, 0), Vector(0, 0, 0), 0.0f, false},
		{"through the middle", Vector(-5, 0, 0), Vector(10, 0, 0), 0.0f, true},
		{"grazing along a face", Vector(-5, 1, 0), Vector(10, 0, 0), 0.0f, true},
		{"parallel just above a face", Vector(-5, 1.001f, 0), Vector(10, 0, 0), 0.0f, false},
		{"parallel above a face within the tolerance", Vector(-5, 1.001f, 0), Vector(10, 0, 0), 0.01f, true},
		{"ends before the box", Vector(-5, 0, 0), Vector(3, 0, 0), 0.0f, false},
		{"starts past the box", Vector(5, 0, 0), Vector(1, 0, 0), 0.0f, false},
		{"diagonal past a corner", Vector(0, 2.5f, 0), Vector(2.5f, -2.5f, 0), 0.0f, false},
		{"diagonal through a corner region", Vector(0, 1.9f, 0), Vector(1.9f, -1.9f, 0), 0.0f, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(RayHitsBox(mins, maxs, c.start, c.delta, c.tolerance), c.hit) << c.what;
}

TEST(IntersectRayWithBox, HitsReportFractionEndAndFacePlane)
{
	// The fraction is the distance to the entered face over the length on that axis: from x = -5
	// moving 20, the face at 0 gives 5 / 20 = 0.25. A tolerance of 1 moves the entry to x = -1, so
	// 4 / 20 = 0.2, yet the plane distance stays 0: the reported end then lies off the reported
	// plane by the tolerance. The type is the index of the face's axis.
	struct Case
	{
		const char *what;
		Vector start, delta;
		float tolerance;
		float fraction;
		Vector end, normal;
		float dist;
		uint8 type;
	} cases[] = {
		{"mins x face", Vector(-5, 5, 5), Vector(20, 0, 0), 0.0f, 0.25f, Vector(0, 5, 5), Vector(-1, 0, 0), 0.0f, 0},
		{"tolerance enters earlier", Vector(-5, 5, 5), Vector(20, 0, 0), 1.0f, 0.2f, Vector(-1, 5, 5),
		 Vector(-1, 0, 0), 0.0f, 0},
		{"maxs z face from above", Vector(5, 5, 20), Vector(0, 0, -20), 0.0f, 0.5f, Vector(5, 5, 10),
		 Vector(0, 0, 1), 10.0f, 2},
		{"maxs y face", Vector(5, 30, 5), Vector(0, -40, 0), 0.0f, 0.5f, Vector(5, 10, 5), Vector(0, 1, 0), 10.0f, 1},
		{"grazing along the maxs y face", Vector(-5, 10, 5), Vector(20, 0, 0), 0.0f, 0.25f, Vector(0, 10, 5),
		 Vector(-1, 0, 0), 0.0f, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// A new dirty trace for each case keeps results of the previous case from satisfying the
		// checks.
		CTraceResult trace = DirtyTrace();
		ASSERT_TRUE(IntersectRayWithBox(c.start, c.delta, kBoxMins, kBoxMaxs, c.tolerance, trace));
		EXPECT_FLOAT_EQ(trace.m_flFraction, c.fraction);
		EXPECT_EQ(trace.m_vecStart, c.start);
		EXPECT_TRUE(VectorsNear(trace.m_vecEnd, c.end));
		EXPECT_EQ(trace.m_Plane.normal, c.normal);
		EXPECT_FLOAT_EQ(trace.m_Plane.dist, c.dist);
		EXPECT_EQ(trace.m_Plane.type, c.type);
		EXPECT_EQ(trace.m_nContents, 1);
		EXPECT_FALSE(trace.m_bStartSolid);
		EXPECT_FALSE(trace.m_bAllSolid);
	}
}

TEST(IntersectRayWithBox, StartInsideIsSolid)
{
	// From inside there is no entered face, so the expected plane is a stand-by one: normal +x
	// through the start. The start's components all differ, so a distance of 5 can only come from
	// its x. All-solid depends on the end point: (15, 6, 7) is out of the box, (6, 7, 8) is still
	// in it.
	struct Case
	{
		const char *what;
		Vector delta;
		bool allSolid;
	} cases[] = {
		{"leaves the box", Vector(10, 0, 0), false},
		{"ends inside", Vector(1, 1, 1), true},
		{"zero length", Vector(0, 0, 0), true},
	};
	const Vector start(5, 6, 7);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		CTraceResult trace = DirtyTrace();
		ASSERT_TRUE(IntersectRayWithBox(start, c.delta, kBoxMins, kBoxMaxs, 0.0f, trace));
		EXPECT_EQ(trace.m_flFraction, 0.0f);
		EXPECT_TRUE(trace.m_bStartSolid);
		EXPECT_EQ(trace.m_bAllSolid, c.allSolid);
		EXPECT_EQ(trace.m_vecEnd, start);
		EXPECT_EQ(trace.m_nContents, 1);
		EXPECT_EQ(trace.m_Plane.normal, Vector(1, 0, 0));
		EXPECT_EQ(trace.m_Plane.dist, 5.0f);
		EXPECT_EQ(trace.m_Plane.type, 0);
	}
}

TEST(IntersectRayWithBox, MissResetsTheTrace)
{
	// A miss must still overwrite the trace: callers read the full end point and fraction 1 from
	// it, not only the return value. A point outside the box counts as a miss, and moving 4 from x
	// = -5 ends at -1, one unit before the face.
	struct Case
	{
		const char *what;
		Vector start, delta;
	} cases[] = {
		{"beside the box", Vector(-5, 20, 5), Vector(20, 0, 0)},
		{"zero length outside", Vector(-5, 5, 5), Vector(0, 0, 0)},
		{"stops short", Vector(-5, 5, 5), Vector(4, 0, 0)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		CTraceResult trace = DirtyTrace();
		EXPECT_FALSE(IntersectRayWithBox(c.start, c.delta, kBoxMins, kBoxMaxs, 0.0f, trace));
		EXPECT_EQ(trace.m_vecStart, c.start);
		EXPECT_EQ(trace.m_vecEnd, c.start + c.delta);
		EXPECT_EQ(trace.m_flFraction, 1.0f);
		EXPECT_EQ(trace.m_nContents, 0);
		EXPECT_FALSE(trace.m_bStartSolid);
		EXPECT_FALSE(trace.m_bAllSolid);
	}
}

TEST(ClipRayToBox, SegmentEndingOnAFaceTouchesWithEnterFractionOne)
{
	BoxClipInfo info;
	// d2 = 0 on the mins x face: not wholly outside, entered at the very end.
	EXPECT_FALSE(ClipRayToBox(Vector(-5, 5, 5), Vector(5, 0, 0), kBoxMins, kBoxMaxs, 0.0f, info));
	// The call returns false, yet the clip info is filled in and describes a touch at the last
	// point. Code that needs to know about such contacts has to read the info, not just the return
	// value.
	EXPECT_EQ(info.m_flEnterFraction, 1.0f);
	EXPECT_EQ(info.m_nHitSide, 0);
	EXPECT_FALSE(info.m_bStartSolid);
	EXPECT_EQ(info.m_flExitFraction, 1.0f);

	// Going down from z = 15 over 20 units, the top face at 10 is crossed at 5 / 20 = 0.25 and the
	// bottom at 15 / 20 = 0.75. Side 5 is the maxs z face, whereas side 0 above is the mins x
	// face.
	BoxClipInfo through;
	EXPECT_TRUE(ClipRayToBox(Vector(5, 5, 15), Vector(0, 0, -20), kBoxMins, kBoxMaxs, 0.0f, through));
	EXPECT_FLOAT_EQ(through.m_flEnterFraction, 0.25f);
	EXPECT_FLOAT_EQ(through.m_flExitFraction, 0.75f);
	EXPECT_EQ(through.m_nHitSide, 5);
}

TEST(IntersectTraceRayWithBox, SweptBoxGrowsTheBoxAndReportsInTheCallersFrame)
{
	// Half-size 1 grows the box to x = -1, so the centre travels 4 of 20 units. The sweep runs
	// from m_Start, but the reported points have m_StartOffset added, which is why z is 4 and not
	// 5.
	CTraceRay ray = BoxRay(Vector(-5, 5, 5), Vector(20, 0, 0), Vector(1, 1, 1));
	ray.m_StartOffset.Init(0, 0, -1);  // the caller's origin lies 1 below the box centre
	CTraceResult trace = DirtyTrace();
	ASSERT_TRUE(IntersectTraceRayWithBox(ray, kBoxMins, kBoxMaxs, 0.0f, trace));
	EXPECT_FLOAT_EQ(trace.m_flFraction, 0.2f);
	EXPECT_TRUE(VectorsNear(trace.m_vecStart, Vector(-5, 5, 4)));
	EXPECT_TRUE(VectorsNear(trace.m_vecEnd, Vector(-1, 5, 4)));
	EXPECT_EQ(trace.m_Plane.normal, Vector(-1, 0, 0));

	// A line along the same path passes 1 unit beside a box the swept box grazes.
	CTraceResult lineTrace;
	// At y = 11 the line is 1 above the top face at y = 10, while a box of half-size 1 has its
	// lower side exactly at 10, and touching counts as a hit.
	EXPECT_FALSE(IntersectTraceRayWithBox(LineRay(Vector(-5, 11, 5), Vector(20, 0, 0)), kBoxMins, kBoxMaxs, 0.0f,
										  lineTrace));
	EXPECT_TRUE(IntersectTraceRayWithBox(BoxRay(Vector(-5, 11, 5), Vector(20, 0, 0), Vector(1, 1, 1)), kBoxMins,
										 kBoxMaxs, 0.0f, lineTrace));
}

// ---------------------------------------------------------------------------
// Oriented boxes

namespace
{
// Local box (2, -1, -1) - (4, 1, 1), centred off its origin, turned 90 degrees
// about z and placed at (10, 0, 0): in the world it spans x 9..11, y 2..4,
// z -1..1.
struct OffCentreBox
{
	// The quarter turn takes local (x, y) to (-y, x) before the origin is added, so local x 2..4
	// becomes world y 2..4 and local y -1..1 becomes world x 9..11.
	Matrix3x4 toWorld;
	Vector mins = Vector(2, -1, -1);
	Vector maxs = Vector(4, 1, 1);
	OffCentreBox() { AnglesOriginToMatrix3x4(QAngle(0, 90, 0), Vector(10, 0, 0), toWorld); }
};
}  // namespace

TEST(IntersectSegmentWithOrientedBox, ReportsHitInWorldSpace)
{
	// The segment climbs from y = -10 and meets the box at y = 2, which is 12 of 20 units. The
	// entered face is local -x, turned into world -y, so the plane distance is -2.
	const OffCentreBox box;
	CTraceResult trace = DirtyTrace();
	ASSERT_TRUE(IntersectSegmentWithOrientedBox(Vector(10, -10, 0), Vector(0, 20, 0), box.toWorld, box.mins,
												box.maxs, 0.0f, trace));
	EXPECT_NEAR(trace.m_flFraction, 0.6f, kCollisionNear);
	EXPECT_EQ(trace.m_vecStart, Vector(10, -10, 0));
	EXPECT_TRUE(VectorsNear(trace.m_vecEnd, Vector(10, 2, 0)));
	EXPECT_TRUE(VectorsNear(trace.m_Plane.normal, Vector(0, -1, 0)));
	EXPECT_NEAR(trace.m_Plane.dist, -2.0f, kCollisionNear);
	// Type 3 marks a plane not classed by axis. It is expected here although the turned normal
	// happens to lie along -y, so type must not be used to tell whether an oriented hit is axial.
	EXPECT_EQ(trace.m_Plane.type, 3);
	EXPECT_EQ(trace.m_nContents, 1);

	// The same through the trace-request form.
	CTraceResult viaRay;
	ASSERT_TRUE(IntersectRayWithOrientedBox(LineRay(Vector(10, -10, 0), Vector(0, 20, 0)), box.toWorld, box.mins,
											box.maxs, 0.0f, viaRay));
	// Exact equality, without a tolerance: for a line, both entry points have to arrive at the
	// very same floats.
	EXPECT_EQ(viaRay.m_flFraction, trace.m_flFraction);
	EXPECT_EQ(viaRay.m_Plane.normal, trace.m_Plane.normal);
}

TEST(IntersectSegmentWithOrientedBox, StartInsideAndMisses)
{
	const OffCentreBox box;
	// Both y = 3 and the end at y = 3.5 lie within the box's 2..4, so the trace is solid
	// throughout.
	CTraceResult trace = DirtyTrace();
	ASSERT_TRUE(IntersectSegmentWithOrientedBox(Vector(10, 3, 0), Vector(0, 0.5f, 0), box.toWorld, box.mins, box.maxs,
												0.0f, trace));
	EXPECT_TRUE(trace.m_bStartSolid);
	EXPECT_TRUE(trace.m_bAllSolid);
	EXPECT_EQ(trace.m_flFraction, 0.0f);
	EXPECT_EQ(trace.m_vecEnd, Vector(10, 3, 0));
	// The local (1, 0, 0) plane through the start, in world space.
	EXPECT_TRUE(VectorsNear(trace.m_Plane.normal, Vector(0, 1, 0)));
	EXPECT_NEAR(trace.m_Plane.dist, 3.0f, kCollisionNear);

	// The corner case runs from (7, 2) to (10, -1), along x + y = 9, while the nearest box corner
	// (9, 2) has the sum 11. Its bounds still touch the box at y = 2, so comparing bounds alone
	// would not reject it.
	struct Case
	{
		const char *what;
		Vector start, delta;
	} misses[] = {
		{"beside", Vector(0, -10, 0), Vector(0, 20, 0)},
		{"stops short", Vector(10, -10, 0), Vector(0, 5, 0)},
		{"past a corner", Vector(7, 2, 0), Vector(3, -3, 0)},
		{"zero length outside", Vector(10, 0, 0), Vector(0, 0, 0)},
	};
	for (const Case &c : misses)
	{
		SCOPED_TRACE(c.what);
		CTraceResult miss = DirtyTrace();
		EXPECT_FALSE(
			IntersectSegmentWithOrientedBox(c.start, c.delta, box.toWorld, box.mins, box.maxs, 0.0f, miss));
		EXPECT_EQ(miss.m_flFraction, 1.0f);
		EXPECT_EQ(miss.m_nContents, 0);
		EXPECT_EQ(miss.m_vecEnd, c.start + c.delta);
	}
}

// The quick rejection must never throw away a segment that the exact clip in
// the box's frame hits.
TEST(IntersectSegmentWithOrientedBox, AgreesWithTheClipInTheBoxFrame)
{
	// The fixed seed gives the same generator output everywhere, but how the distribution turns it
	// into floats is up to the library. The case numbers in failure messages are therefore only
	// comparable within one toolchain.
	std::mt19937 random(1234);
	std::uniform_real_distribution<float> coordinate(-6.0f, 6.0f);
	std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
	int hits = 0;
	for (int i = 0; i < 4000; ++i)
	{
		Matrix3x4 toWorld;
		// The order in which the arguments are evaluated is unspecified in C++, so compilers may
		// hand the draws to different components. The scaled origin stays within 1.8 of zero on
		// each axis, which keeps the box near the segments.
		AnglesOriginToMatrix3x4(QAngle(angle(random), angle(random), angle(random)),
								Vector(coordinate(random), coordinate(random), coordinate(random)) * 0.3f, toWorld);
		// The bounds are lopsided, so the box's centre differs from its origin; a rejection test
		// centred on the origin would be wrong here.
		const Vector mins(-2, -1, -0.5f), maxs(1, 2, 3);
		const Vector start(coordinate(random), coordinate(random), coordinate(random));
		const Vector delta(coordinate(random), coordinate(random), coordinate(random));

		BoxClipInfo info;
		const bool clipped = ClipRayToBoxInFrame(start, delta, toWorld, mins, maxs, 0.0f, info);
		CTraceResult trace;
		const bool hit = IntersectSegmentWithOrientedBox(start, delta, toWorld, mins, maxs, 0.0f, trace);
		// Stops at the first disagreement, as comparing fractions makes no sense when one side
		// missed.
		ASSERT_EQ(hit, clipped) << "case " << i;
		// A start inside the box reports a fixed fraction of 0 rather than an entry point, so it
		// has no entry fraction to compare.
		if (hit && !info.m_bStartSolid)
		{
			++hits;
			EXPECT_NEAR(trace.m_flFraction, info.m_flEnterFraction, 1e-5f);
		}
	}
	// Without this floor the loop could pass with hardly any fraction compared, for example after
	// a change to the ranges above.
	EXPECT_GT(hits, 100);
}

TEST(IntersectRayWithOrientedBox, SweptBoxAgainstAnAxisAlignedBoxMatchesTheGrownBox)
{
	// With an identity matrix the oriented sweep must reduce to clipping a line against the box
	// grown by the extents, which gives an independent answer to compare with.
	Matrix3x4 identity;
	SetIdentityMatrix3x4(identity);
	std::mt19937 random(99);
	std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
	std::uniform_real_distribution<float> size(0.1f, 3.0f);
	int hits = 0;
	for (int i = 0; i < 3000; ++i)
	{
		const CTraceRay ray = BoxRay(Vector(coordinate(random), coordinate(random), coordinate(random)),
									 Vector(coordinate(random), coordinate(random), coordinate(random)),
									 Vector(size(random), size(random), size(random)));
		CTraceResult oriented, aligned;
		const bool orientedHit = IntersectRayWithOrientedBox(ray, identity, kBoxMins, kBoxMaxs, 0.0f, oriented);
		const bool alignedHit = IntersectTraceRayWithBox(ray, kBoxMins, kBoxMaxs, 0.0f, aligned);
		ASSERT_EQ(orientedHit, alignedHit) << "case " << i;
		if (orientedHit && !aligned.m_bStartSolid)
		{
			++hits;
			EXPECT_NEAR(oriented.m_flFraction, aligned.m_flFraction, 1e-5f);
			EXPECT_TRUE(VectorsNear(oriented.m_Plane.normal, aligned.m_Plane.normal));
			// Wider than the default because errors scale with the path: a fraction off by 1e-5
			// over a delta of 20 already moves the end by 2e-4.
			EXPECT_TRUE(VectorsNear(oriented.m_vecEnd, aligned.m_vecEnd, 1e-3f));
		}
	}
	EXPECT_GT(hits, 100);
}

TEST(IntersectRayWithOrientedBox, SweptBoxMeetsTheCornerOfATurnedBox)
{
	// A cube of half-size 1 turned 45 degrees about z: a diamond in xy with
	// corners at (+-sqrt 2, 0) and (0, +-sqrt 2). A box of half-size 0.5
	// sweeping along +x first touches it when its centre is at
	// x = -(sqrt 2 + 0.5).
	Matrix3x4 toWorld;
	AnglesOriginToMatrix3x4(QAngle(0, 45, 0), Vector(0, 0, 0), toWorld);
	const Vector mins(-1, -1, -1), maxs(1, 1, 1);
	const CTraceRay ray = BoxRay(Vector(-5, 0, 0), Vector(10, 0, 0), Vector(0.5f, 0.5f, 0.5f));
	// About -1.914, so the expected fraction is (5 - 1.914) / 10, or 0.309. The contact normal -x
	// is a face of the swept box, not of the turned cube, and the plane goes through the swept
	// box's centre at contact, so its distance is 1.914 rather than the cube's 1.414.
	const float contact = -(std::sqrt(2.0f) + 0.5f);

	CTraceResult trace = DirtyTrace();
	ASSERT_TRUE(IntersectRayWithOrientedBox(ray, toWorld, mins, maxs, 0.0f, trace));
	EXPECT_NEAR(trace.m_flFraction, (contact + 5.0f) / 10.0f, kCollisionNear);
	EXPECT_TRUE(VectorsNear(trace.m_vecStart, Vector(-5, 0, 0)));
	EXPECT_TRUE(VectorsNear(trace.m_vecEnd, Vector(contact, 0, 0)));
	EXPECT_TRUE(VectorsNear(trace.m_Plane.normal, Vector(-1, 0, 0)));
	EXPECT_NEAR(trace.m_Plane.dist, -contact, kCollisionNear);
	EXPECT_EQ(trace.m_nContents, 1);
	EXPECT_FALSE(trace.m_bStartSolid);

	// Passing above the diamond's top corner misses.
	CTraceResult miss;
	// At height 1.6 the swept box's underside is at 1.1, just above the cube's top at 1, so z
	// alone keeps them apart.
	EXPECT_FALSE(IntersectRayWithOrientedBox(BoxRay(Vector(-5, 0, 1.6f), Vector(10, 0, 0), Vector(0.5f, 0.5f, 0.5f)),
											 toWorld, mins, maxs, 0.0f, miss));
	// Far away: rejected by the bounding sphere, with the trace reset.
	CTraceRay far = BoxRay(Vector(100, 100, 100), Vector(1, 0, 0), Vector(0.5f, 0.5f, 0.5f));
	// The offset shows that an early rejection also reports in the caller's frame: z becomes 100 -
	// 0.5 = 99.5 at both ends.
	far.m_StartOffset.Init(0, 0, -0.5f);
	CTraceResult farTrace = DirtyTrace();
	EXPECT_FALSE(IntersectRayWithOrientedBox(far, toWorld, mins, maxs, 0.0f, farTrace));
	EXPECT_EQ(farTrace.m_vecStart, Vector(100, 100, 99.5f));
	EXPECT_EQ(farTrace.m_vecEnd, Vector(101, 100, 99.5f));
	EXPECT_EQ(farTrace.m_flFraction, 1.0f);
	EXPECT_EQ(farTrace.m_nContents, 0);
}

// Against turned boxes a swept box often first meets the box edge to edge,
// across an axis that is not of unit length: the plane reported is still a
// unit plane, through the swept box's centre at the contact.
TEST(IntersectRayWithOrientedBox, SweptBoxHitPlanesAreUnitPlanesThroughTheContact)
{
	std::mt19937 random(31);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	int hits = 0;
	for (int i = 0; i < 3000; ++i)
	{
		Matrix3x4 toWorld;
		AnglesOriginToMatrix3x4(QAngle(unit(random) * 180, unit(random) * 180, unit(random) * 180),
								Vector(unit(random), unit(random), unit(random)) * 5.0f, toWorld);
		const Vector mins(-3, -2, -1), maxs(2, 1, 4);
		const Vector start = Vector(unit(random), unit(random), unit(random)) * 20.0f;
		const Vector target = Vector(unit(random), unit(random), unit(random)) * 6.0f;
		// The sweep aims at a point near the box and goes half as far again, so most of the path's
		// end lies beyond the target. From x = 20 towards 0 it ends at -10. The half-sizes range
		// from 0.5 to 1.5, so they stay positive.
		const CTraceRay ray = BoxRay(start, (target - start) * 1.5f,
									 Vector(1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f));
		CTraceResult trace;
		// Misses have no contact plane, and a start inside reports a fixed one, so neither says
		// anything about the planes checked below.
		if (!IntersectRayWithOrientedBox(ray, toWorld, mins, maxs, 0.0f, trace) || trace.m_bStartSolid)
			continue;
		++hits;
		// An edge-to-edge axis is a cross product whose length is the sine of the angle between
		// the edges. A normal or distance left at that scale would fail here or in the next check.
		EXPECT_NEAR(DotProduct(trace.m_Plane.normal, trace.m_Plane.normal), 1.0f, 1e-4f) << "case " << i;
		EXPECT_NEAR(DotProduct(trace.m_Plane.normal, trace.m_vecEnd), trace.m_Plane.dist, 1e-3f) << "case " << i;
		// The swept box moves into the plane.
		EXPECT_LT(DotProduct(trace.m_Plane.normal, ray.m_Delta), 0.0f) << "case " << i;
	}
	EXPECT_GT(hits, 500);
}

TEST(IntersectRayWithOrientedBox, SweptBoxStartingInside)
{
	Matrix3x4 toWorld;
	// The sweeps start at the box's own origin, which is also its centre since the bounds are
	// symmetric. Moving 0.1 stays inside, while 20 goes well beyond the box even when both
	// half-sizes are added.
	AnglesOriginToMatrix3x4(QAngle(0, 30, 0), Vector(1, 2, 3), toWorld);
	const Vector mins(-2, -2, -2), maxs(2, 2, 2);
	struct Case
	{
		const char *what;
		Vector delta;
		bool allSolid;
	} cases[] = {
		{"stays inside", Vector(0.1f, 0, 0), true},
		{"leaves", Vector(20, 0, 0), false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		CTraceResult trace = DirtyTrace();
		ASSERT_TRUE(IntersectRayWithOrientedBox(BoxRay(Vector(1, 2, 3), c.delta, Vector(0.5f, 0.5f, 0.5f)), toWorld,
												mins, maxs, 0.0f, trace));
		EXPECT_TRUE(trace.m_bStartSolid);
		EXPECT_EQ(trace.m_bAllSolid, c.allSolid);
		EXPECT_EQ(trace.m_flFraction, 0.0f);
		EXPECT_EQ(trace.m_vecEnd, Vector(1, 2, 3));
		// The stand-by plane here is world +x through the start, although the box is turned by 30
		// degrees. The segment version instead turns the local x axis into the world, as the
		// start-inside test above shows.
		EXPECT_EQ(trace.m_Plane.normal, Vector(1, 0, 0));
		EXPECT_EQ(trace.m_Plane.dist, 1.0f);
		EXPECT_EQ(trace.m_nContents, 1);
	}
}

TEST(OrientedBoxes, SeparatingAxisCases)
{
	const Vector unitMins(-1, -1, -1), unitMaxs(1, 1, 1);
	const QAngle none(0, 0, 0);
	// A positive tolerance makes separation easier here, so touching boxes come apart, whereas in
	// the ray tests it makes hits easier. The turned box at (2.3, 2.3) overlaps the first on x and
	// y, since 2.3 is less than 1 + 1.414. Only the diagonal separates them: the centres are 3.25
	// apart and the reaches add up to 1 + 1.414 = 2.41. At (1.5, 1.5) the centres are 2.12 apart
	// and the boxes overlap.
	struct Case
	{
		const char *what;
		Vector origin2;
		QAngle angles2;
		float tolerance;
		bool separated;
		// The sign does not follow the side on which the second box lies: it sits at y = -2.5, yet
		// the expected axis is +y.
		Vector axis;  // when separated
	} cases[] = {
		{"identical boxes at the same place", Vector(0, 0, 0), none, 0.0f, false, Vector(0, 0, 0)},
		{"identical boxes with a tolerance", Vector(0, 0, 0), none, 0.5f, false, Vector(0, 0, 0)},
		{"faces touching", Vector(2, 0, 0), none, 0.0f, false, Vector(0, 0, 0)},
		{"faces touching with a tolerance", Vector(2, 0, 0), none, 0.01f, true, Vector(1, 0, 0)},
		{"gap along y", Vector(0, -2.5f, 0), none, 0.0f, true, Vector(0, 1, 0)},
		{"turned box beyond the corner", Vector(2.3f, 2.3f, 0), QAngle(0, 45, 0), 0.0f, true,
		 Vector(0.70710678f, 0.70710678f, 0)},
		{"turned box over the corner", Vector(1.5f, 1.5f, 0), QAngle(0, 45, 0), 0.0f, false, Vector(0, 0, 0)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		Vector axis(0, 0, 0);
		EXPECT_EQ(OrientedBoxesSeparatingAxis(Vector(0, 0, 0), none, unitMins, unitMaxs, c.origin2, c.angles2,
											  unitMins, unitMaxs, c.tolerance, axis),
				  c.separated);
		// The yes-or-no form must be the exact opposite of the axis form, whatever the tolerance.
		EXPECT_EQ(OrientedBoxesIntersect(Vector(0, 0, 0), none, unitMins, unitMaxs, c.origin2, c.angles2, unitMins,
										 unitMaxs, c.tolerance),
				  !c.separated);
		if (c.separated)
		{
			EXPECT_TRUE(VectorsNear(axis, c.axis));
		}
	}

	// Boxes whose centres are off their origins.
	EXPECT_TRUE(OrientedBoxesIntersect(Vector(0, 0, 0), none, Vector(4, 0, 0), Vector(6, 2, 2), Vector(5, 5, 0),
									   QAngle(0, 90, 0), Vector(-4, -1, 0), Vector(-3, 1, 1), 0.0f));
	// After the quarter turn the second box's local x runs along world y from 5. Local -4..-3
	// becomes y 1..2, inside the first box's 0..2, while -6..-5.5 becomes y -1..-0.5, which leaves
	// a gap of 0.5.
	EXPECT_FALSE(OrientedBoxesIntersect(Vector(0, 0, 0), none, Vector(4, 0, 0), Vector(6, 2, 2), Vector(5, 5, 0),
										QAngle(0, 90, 0), Vector(-6, -1, 0), Vector(-5.5f, 1, 1), 0.0f));
}

namespace
{
// Writes eight world-space corners, so the caller's array must hold at least that many.
void BoxCorners(const Vector &origin, const QAngle &angles, const Vector &mins, const Vector &maxs, Vector *corners)
{
	Matrix3x4 toWorld;
	AnglesOriginToMatrix3x4(angles, origin, toWorld);
	for (int i = 0; i < 8; ++i)
	{
		// The low three bits of i choose maxs over mins for x, y and z: i = 5 gives (maxs.x,
		// mins.y, maxs.z).
		const Vector local((i & 1) ? maxs.x : mins.x, (i & 2) ? maxs.y : mins.y, (i & 4) ? maxs.z : mins.z);
		TransformPoint3x4(local, toWorld, corners[i]);
	}
}

// Reduces a box to the interval it covers along the axis. Two boxes are separated by the axis when
// their intervals do not overlap.
void ProjectCorners(const Vector *corners, const Vector &axis, float &lowest, float &highest)
{
	// Starting from a real corner, not from zero, matters when the whole box lies on one side of
	// the origin.
	lowest = highest = DotProduct(corners[0], axis);
	for (int i = 1; i < 8; ++i)
	{
		const float d = DotProduct(corners[i], axis);
		lowest = std::fmin(lowest, d);
		highest = std::fmax(highest, d);
	}
}
}  // namespace

// Every axis reported separates the two boxes' corners, including the axes
// across two edges; a box never separates from a slightly moved copy.
TEST(OrientedBoxes, ReportedAxesSeparateTheCorners)
{
	std::mt19937 random(7);
	std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
	std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
	std::uniform_real_distribution<float> half(0.2f, 2.0f);
	int separated = 0, acrossEdges = 0;
	for (int i = 0; i < 4000; ++i)
	{
		const Vector origin1(coordinate(random), coordinate(random), coordinate(random));
		const Vector origin2(coordinate(random), coordinate(random), coordinate(random));
		const QAngle angles1(angle(random), angle(random), angle(random));
		const QAngle angles2(angle(random), angle(random), angle(random));
		// The random halves are at least 0.2, so mins stays below maxs on each axis. Drawing the
		// sides separately makes the boxes lopsided about their origins.
		const Vector mins1(-half(random), -half(random), -half(random)), maxs1(half(random), half(random), 0.5f);
		const Vector mins2(-half(random), -0.3f, -half(random)), maxs2(half(random), half(random), half(random));
		Vector axis;
		// Overlap answers are skipped, so the loop proves that reported axes are right, not that
		// each gap is found.
		if (!OrientedBoxesSeparatingAxis(origin1, angles1, mins1, maxs1, origin2, angles2, mins2, maxs2, 0.0f, axis))
			continue;
		++separated;
		Vector corners1[8], corners2[8];
		BoxCorners(origin1, angles1, mins1, maxs1, corners1);
		BoxCorners(origin2, angles2, mins2, maxs2, corners2);
		float low1, high1, low2, high2;
		ProjectCorners(corners1, axis, low1, high1);
		ProjectCorners(corners2, axis, low2, high2);
		// Either box may come first along the axis, as its sign is free. The slack of 1e-4 absorbs
		// rounding in the corners and projections.
		EXPECT_TRUE(high1 < low2 + 1e-4f || high2 < low1 + 1e-4f) << "case " << i;

		// An axis that is not along any face normal lies across two edges.
		Matrix3x4 m1, m2;
		AnglesToMatrix3x4(angles1, m1);
		AnglesToMatrix3x4(angles2, m2);
		bool faceAxis = false;
		for (int k = 0; k < 3; ++k)
		{
			// Column k of a rotation matrix is the box's local axis k in world space, which is the
			// normal of two of its faces.
			Vector c1(m1[0][k], m1[1][k], m1[2][k]), c2(m2[0][k], m2[1][k], m2[2][k]), cross;
			VectorCrossProduct(axis, c1, cross);
			// For a unit axis the squared cross product is the squared sine of the angle between
			// the two, so 1e-8 treats directions within about 1e-4 radians as the same.
			faceAxis = faceAxis || DotProduct(cross, cross) < 1e-8f;
			VectorCrossProduct(axis, c2, cross);
			faceAxis = faceAxis || DotProduct(cross, cross) < 1e-8f;
		}
		acrossEdges += faceAxis ? 0 : 1;
	}
	EXPECT_GT(separated, 1000);
	// Shows that at least one pair needed an axis across two edges; face normals alone would
	// satisfy the other checks.
	EXPECT_GT(acrossEdges, 0);

	// A box never separates from a copy of itself moved by less than its size.
	for (int i = 0; i < 500; ++i)
	{
		const Vector origin(coordinate(random), coordinate(random), coordinate(random));
		const QAngle angles(angle(random), angle(random), angle(random));
		// The shift is at most 0.2 on each axis, against a box width of 2. With equal angles the
		// matching edges are parallel, so their cross products are zero or rounding noise, and no
		// such axis may count as separating.
		const Vector shift = Vector(coordinate(random), coordinate(random), coordinate(random)) * 0.05f;
		EXPECT_TRUE(OrientedBoxesIntersect(origin, angles, Vector(-1, -1, -1), Vector(1, 1, 1), origin + shift, angles,
										   Vector(-1, -1, -1), Vector(1, 1, 1), 0.0f));
	}
}

// ---------------------------------------------------------------------------
// Triangles, lines and planes

TEST(RayTriangle, FractionCases)
{
	// The triangle's normal (b - a) x (c - a) is +z.
	const Vector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	// A fraction of -1 means no hit. A hit slightly past the end is accepted and clamped to 1: the
	// line that moves 0.9995 of the needed 1 would hit at 1.0005. For the swept box the plane is
	// at 2.4 / 2 = 1.2, within the limit 1 + 0.5 / 2 = 1.25, while the line on the same path is
	// refused.
	struct Case
	{
		const char *what;
		CTraceRay ray;
		bool oneSided;
		float fraction;
	} cases[] = {
		{"front hit", LineRay(Vector(0.25f, 0.25f, 1), Vector(0, 0, -2)), true, 0.5f},
		{"back hit, two-sided", LineRay(Vector(0.25f, 0.25f, -1), Vector(0, 0, 2)), false, 0.5f},
		{"back hit, one-sided", LineRay(Vector(0.25f, 0.25f, -1), Vector(0, 0, 2)), true, -1.0f},
		{"parallel to the triangle", LineRay(Vector(0.25f, 0.25f, 1), Vector(1, 0, 0)), false, -1.0f},
		{"in the plane", LineRay(Vector(-1, 0.25f, 0), Vector(3, 0, 0)), false, -1.0f},
		{"beside the long edge", LineRay(Vector(0.9f, 0.9f, 1), Vector(0, 0, -2)), false, -1.0f},
		{"exactly on the long edge", LineRay(Vector(0.5f, 0.5f, 1), Vector(0, 0, -2)), false, 0.5f},
		{"beside a short edge", LineRay(Vector(-0.1f, 0.5f, 1), Vector(0, 0, -2)), false, -1.0f},
		{"stops short", LineRay(Vector(0.25f, 0.25f, 1), Vector(0, 0, -0.5f)), false, -1.0f},
		{"stops short within the line offset", LineRay(Vector(0.25f, 0.25f, 1), Vector(0, 0, -0.9995f)), false,
		 1.0f},
		{"zero length", LineRay(Vector(0.25f, 0.25f, 0), Vector(0, 0, 0)), false, -1.0f},
		// A box of half-size 0.5 moving 2 units reaches 0.25 of its way further.
		{"swept box stopping just short", BoxRay(Vector(0.25f, 0.25f, 2.4f), Vector(0, 0, -2), Vector(0.5f, 0.5f, 0.5f)),
		 false, 1.0f},
		{"line stopping as short", LineRay(Vector(0.25f, 0.25f, 2.4f), Vector(0, 0, -2)), false, -1.0f},
	};
	for (const Case &test : cases)
		EXPECT_FLOAT_EQ(RayTriangleFraction(test.ray, a, b, c, test.oneSided), test.fraction) << test.what;

	// Degenerate triangles (corners on a line, or coinciding) are never hit.
	const CTraceRay down = LineRay(Vector(0.25f, 0, 1), Vector(0, 0, -2));
	// The ray passes through (0.25, 0, 0), which lies on the collapsed triangle, and the answer is
	// still no hit.
	EXPECT_EQ(RayTriangleFraction(down, a, b, Vector(2, 0, 0), false), -1.0f);
	EXPECT_EQ(RayTriangleFraction(down, a, a, a, false), -1.0f);
}

TEST(RayTriangle, Barycentric)
{
	const Vector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
	// Starting at -1, a value the calls should not produce, shows that each output is written. The
	// hit point (0.25, 0.5, 0) is a + u(b - a) + v(c - a), which gives the weights directly.
	float u = -1, v = -1, t = -1;
	ASSERT_TRUE(RayTriangleBarycentric(LineRay(Vector(0.25f, 0.5f, 1), Vector(0, 0, -2)), a, b, c, u, v, &t));
	EXPECT_FLOAT_EQ(u, 0.25f);  // weight of b
	EXPECT_FLOAT_EQ(v, 0.5f);   // weight of c
	EXPECT_FLOAT_EQ(t, 0.5f);

	// Outside the triangle, and from the back: no range check on u and v.
	ASSERT_TRUE(RayTriangleBarycentric(LineRay(Vector(2, 3, -1), Vector(0, 0, 2)), a, b, c, u, v, nullptr));
	// Success only means that the ray's line meets the triangle's plane; a caller who wants a hit
	// must check u >= 0, v >= 0 and u + v <= 1. Here the sum is 5.
	EXPECT_FLOAT_EQ(u, 2.0f);
	EXPECT_FLOAT_EQ(v, 3.0f);

	// t outside the ray is reported unclamped, with false.
	EXPECT_FALSE(RayTriangleBarycentric(LineRay(Vector(0.25f, 0.25f, 1), Vector(0, 0, -0.5f)), a, b, c, u, v, &t));
	// The plane is 1 away and the ray moves 0.5, hence t = 2. Passing a pointer for t therefore
	// changes the return value as well as delivering t.
	EXPECT_FLOAT_EQ(t, 2.0f);
	// Without t the same ray is accepted.
	EXPECT_TRUE(RayTriangleBarycentric(LineRay(Vector(0.25f, 0.25f, 1), Vector(0, 0, -0.5f)), a, b, c, u, v, nullptr));
	// Parallel.
	EXPECT_FALSE(RayTriangleBarycentric(LineRay(Vector(0.25f, 0.25f, 1), Vector(1, 1, 0)), a, b, c, u, v, &t));
}

TEST(LinesMeet, CrossingSkewAndParallel)
{
	// The first direction has length 2, yet t1 is 3 and not 1.5, because distances are measured in
	// units along the line and not in multiples of the direction.
	float t1 = -1, t2 = -1;
	// Distances along the normalised directions.
	EXPECT_TRUE(LinesMeet(Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, -4, 0), Vector(0, 1, 0), t1, t2));
	EXPECT_FLOAT_EQ(t1, 3.0f);
	EXPECT_FLOAT_EQ(t2, 4.0f);

	// Raised by 1 in z, the lines pass each other at (3, 0, 0) and (3, 0, 1). The answer is false,
	// but the distances to the closest points are still given.
	EXPECT_FALSE(LinesMeet(Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, -4, 1), Vector(0, 1, 0), t1, t2));
	EXPECT_FLOAT_EQ(t1, 3.0f);
	EXPECT_FLOAT_EQ(t2, 4.0f);

	// Parallel lines have no single closest pair, so both distances are set to 0; a caller cannot
	// take them for a crossing without checking the return value.
	EXPECT_FALSE(LinesMeet(Vector(0, 0, 0), Vector(2, 0, 0), Vector(3, -4, 0), Vector(-5, 0, 0), t1, t2));
	EXPECT_EQ(t1, 0.0f);
	EXPECT_EQ(t2, 0.0f);
}

TEST(PlaneFractions, RayAndAxialPlanes)
{
	Plane plane = {};
	plane.normal.Init(0, 0, 1);
	plane.dist = 5;
	EXPECT_FLOAT_EQ(RayPlaneFraction(LineRay(Vector(0, 0, 1), Vector(0, 0, 8)), plane), 0.5f);
	// The result is (5 - 9) / 2 = -2, neither clamped nor flagged, so the caller has to check the
	// range. The parallel ray below gives 0, the same value as a start on the plane.
	EXPECT_FLOAT_EQ(RayPlaneFraction(LineRay(Vector(0, 0, 9), Vector(0, 0, 2)), plane), -2.0f);  // behind the start
	EXPECT_EQ(RayPlaneFraction(LineRay(Vector(0, 0, 1), Vector(3, 4, 0)), plane), 0.0f);       // parallel
	EXPECT_FLOAT_EQ(RayPlaneFractionPoints(Vector(0, 0, 1), Vector(0, 0, 8), plane), 0.5f);
	// The second argument is a delta: from x = 1 moving 4, the plane at 4 is reached at 3 / 4.
	// Read as an end point it would give 1.
	EXPECT_FLOAT_EQ(RayPlaneFractionPoints(Vector(1, 0, 0), Vector(4, 0, 0), Vector(1, 0, 0), 4.0f), 0.75f);

	// -x = -5, that is x = 5, on the way from 0 to 10.
	EXPECT_FLOAT_EQ(RayAxialPlaneFraction(Vector(0, 0, 0), Vector(10, 0, 0), 0, -1.0f, -5.0f), 0.5f);
	// Here the second argument is an end point, unlike in the calls above: from y = 2 to y = 6 the
	// plane at 5 lies at 3 / 4, whereas a delta of 6 would give 0.5.
	EXPECT_FLOAT_EQ(RayAxialPlaneFraction(Vector(0, 2, 0), Vector(0, 6, 0), 1, 1.0f, 5.0f), 0.75f);
	EXPECT_EQ(RayAxialPlaneFraction(Vector(0, 2, 0), Vector(9, 2, 0), 1, 1.0f, 5.0f), 0.0f);  // no movement on y
}

// ---------------------------------------------------------------------------
// Spheres

TEST(Spheres, SegmentAndRayCases)
{
	// Closest approach 3 from a sphere of radius 2.
	EXPECT_FALSE(SegmentIntersectsSphere(Vector(0, 0, 0), Vector(10, 0, 0), Vector(5, 3, 0), 2.0f, 0.0f));
	// The tolerance is added to the radius: 2 + 1 equals the distance 3, and touching counts.
	EXPECT_TRUE(SegmentIntersectsSphere(Vector(0, 0, 0), Vector(10, 0, 0), Vector(5, 3, 0), 2.0f, 1.0f));
	// The nearest point of the segment is an end.
	EXPECT_FALSE(SegmentIntersectsSphere(Vector(0, 0, 0), Vector(10, 0, 0), Vector(-3, 0, 0), 2.0f, 0.0f));
	EXPECT_TRUE(SegmentIntersectsSphere(Vector(0, 0, 0), Vector(10, 0, 0), Vector(12, 0, 0), 2.0f, 0.0f));
	EXPECT_TRUE(SegmentIntersectsSphere(Vector(1, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 2.0f, 0.0f));

	float t1 = -9, t2 = -9;
	// Solving (-5 + 10t)^2 = 1 gives the entry 0.4 and the exit 0.6. With a zero delta there is
	// nothing to solve, so the later calls report whether the point is inside, with both fractions
	// 0.
	ASSERT_TRUE(RaySphereFractions(Vector(-5, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	EXPECT_FLOAT_EQ(t1, 0.4f);
	EXPECT_FLOAT_EQ(t2, 0.6f);
	EXPECT_FALSE(RaySphereFractions(Vector(-5, 2, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	EXPECT_TRUE(RaySphereFractions(Vector(0.5f, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	EXPECT_EQ(t1, 0.0f);
	EXPECT_EQ(t2, 0.0f);
	EXPECT_FALSE(RaySphereFractions(Vector(1.5f, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));

	// The sphere lies beyond the segment's end.
	EXPECT_FALSE(SegmentSphereFractions(Vector(-5, 0, 0), Vector(3, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	// Starting inside: the fractions are clamped to the segment.
	ASSERT_TRUE(SegmentSphereFractions(Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	// The line enters the sphere at -0.1, behind the start, so the entry is clamped to 0 while the
	// exit at 1 / 10 is kept.
	EXPECT_EQ(t1, 0.0f);
	EXPECT_FLOAT_EQ(t2, 0.1f);
	ASSERT_TRUE(SegmentSphereFractions(Vector(-5, 0, 0), Vector(100, 0, 0), Vector(0, 0, 0), 1.0f, t1, t2));
	EXPECT_FLOAT_EQ(t1, 0.04f);
	EXPECT_FLOAT_EQ(t2, 0.06f);
}

TEST(Spheres, OverlapsWithSpheresBoxesAndRectangles)
{
	EXPECT_TRUE(SpheresIntersect(Vector(0, 0, 0), 1.0f, Vector(3, 0, 0), 2.0f));  // touching
	EXPECT_FALSE(SpheresIntersect(Vector(0, 0, 0), 1.0f, Vector(3.01f, 0, 0), 2.0f));

	// Touching a face is no intersection here, while SphereIntersectsBox says yes.
	EXPECT_FALSE(BoxIntersectsSphere(kBoxMins, kBoxMaxs, Vector(12, 5, 5), 2.0f));
	// The two functions take box and sphere in opposite order and differ when the distance equals
	// the radius, as here with 12 - 10 = 2, so swapping one for the other changes touching cases.
	EXPECT_TRUE(SphereIntersectsBox(Vector(12, 5, 5), 2.0f, kBoxMins, kBoxMaxs));
	EXPECT_TRUE(BoxIntersectsSphere(kBoxMins, kBoxMaxs, Vector(12, 5, 5), 2.01f));
	EXPECT_TRUE(BoxIntersectsSphere(kBoxMins, kBoxMaxs, Vector(5, 5, 5), 0.1f));
	// Near a corner the distance is to the corner: sqrt(3) from (11, 11, 11).
	EXPECT_FALSE(BoxIntersectsSphere(kBoxMins, kBoxMaxs, Vector(11, 11, 11), 1.7f));
	EXPECT_TRUE(BoxIntersectsSphere(kBoxMins, kBoxMaxs, Vector(11, 11, 11), 1.8f));

	// The same box as kBoxMins to kBoxMaxs, given as centre and half-size. Touching is again no
	// intersection.
	EXPECT_FALSE(BoxExtentsIntersectsSphere(Vector(5, 5, 5), Vector(5, 5, 5), Vector(12, 5, 5), 2.0f));
	EXPECT_TRUE(BoxExtentsIntersectsSphere(Vector(5, 5, 5), Vector(5, 5, 5), Vector(12, 5, 5), 2.01f));

	// Distance 5 from the corner (10, 10).
	EXPECT_FALSE(CircleIntersectsRectangle(Vector2D(0, 0), Vector2D(10, 10), Vector2D(13, 14), 5.0f));
	// The offset from the corner is (3, 4), so the distance is 5, and the radius has to exceed it
	// rather than match it.
	EXPECT_TRUE(CircleIntersectsRectangle(Vector2D(0, 0), Vector2D(10, 10), Vector2D(13, 14), 5.01f));
	EXPECT_TRUE(CircleIntersectsRectangle(Vector2D(0, 0), Vector2D(10, 10), Vector2D(5, 5), 0.5f));
}

// ---------------------------------------------------------------------------
// Points, boxes, cones, planes, quadrilaterals

TEST(Boxes, PointsBoxesAndTraceRays)
{
	EXPECT_TRUE(PointInBox(Vector(10, 0, 5), kBoxMins, kBoxMaxs));  // on faces
	EXPECT_FALSE(PointInBox(Vector(10.001f, 5, 5), kBoxMins, kBoxMaxs));

	EXPECT_TRUE(BoxesIntersect(kBoxMins, kBoxMaxs, Vector(10, 10, 10), Vector(20, 20, 20)));  // touching corners
	EXPECT_FALSE(BoxesIntersect(kBoxMins, kBoxMaxs, Vector(10.5f, 0, 0), Vector(20, 20, 20)));
	EXPECT_FALSE(BoxesIntersect(kBoxMins, kBoxMaxs, Vector(0, -20, 0), Vector(10, -0.5f, 10)));
	// The half-sizes add up to 1 + 2 = 3, the same as the distance between centres, so the boxes
	// touch and that counts. In the next call 3.1 exceeds the sum on z.
	EXPECT_TRUE(BoxExtentsIntersect(Vector(0, 0, 0), Vector(1, 1, 1), Vector(3, 0, 0), Vector(2, 1, 1)));
	EXPECT_FALSE(BoxExtentsIntersect(Vector(0, 0, 0), Vector(1, 1, 1), Vector(0, 0, -3.1f), Vector(2, 1, 2)));

	// Moving requests sweep; still ones test their box at the start.
	EXPECT_TRUE(BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, LineRay(Vector(-5, 5, 5), Vector(20, 0, 0)), 0.0f));
	EXPECT_FALSE(BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, LineRay(Vector(-5, 11, 5), Vector(20, 0, 0)), 0.0f));
	EXPECT_TRUE(
		BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, BoxRay(Vector(-5, 11, 5), Vector(20, 0, 0), Vector(1, 1, 1)), 0.0f));
	EXPECT_FALSE(BoxIntersectsTraceRay(kBoxMins, kBoxMaxs,
									   BoxRay(Vector(-5, 11.5f, 5), Vector(20, 0, 0), Vector(1, 1, 1)), 0.0f));
	EXPECT_FALSE(BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, LineRay(Vector(12, 5, 5), Vector(0, 0, 0)), 0.0f));
	// The point is 2 outside the face at 10, and the tolerance of 2 just reaches it. Half-size 2
	// in the following call has the same effect.
	EXPECT_TRUE(BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, LineRay(Vector(12, 5, 5), Vector(0, 0, 0)), 2.0f));
	EXPECT_TRUE(
		BoxIntersectsTraceRay(kBoxMins, kBoxMaxs, BoxRay(Vector(12, 5, 5), Vector(0, 0, 0), Vector(2, 2, 2)), 0.0f));
}

TEST(PointInCone, AngleAndLength)
{
	const Vector apex(1, 1, 1), axis(1, 0, 0);
	const float cos60 = 0.5f;
	// The fifth argument is the cosine of the angle from the axis to the cone's side, not of the
	// full opening. For (5, 9, 0) the cosine is 5 / 10.3 = 0.486, just below 0.5. The apex has no
	// direction from itself but counts as inside.
	struct Case
	{
		Vector offset;
		bool inside;
	} cases[] = {
		{Vector(5, 5, 0), true},    // 45 degrees off the axis
		{Vector(5, 9, 0), false},   // 61 degrees
		{Vector(10, 0, 0), true},   // at the end
		{Vector(11, 0, 0), false},  // past it
		{Vector(-1, 0, 0), false},  // behind the apex
		{Vector(0, 0, 0), true},    // the apex
	};
	for (const Case &c : cases)
		EXPECT_EQ(PointInCone(apex + c.offset, apex, axis, cos60, 10.0f), c.inside)
			<< c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
}

TEST(OptionalPlane, ClearSetFrontAndDistance)
{
	// A plane that has not been set has nothing in front of it, however far away the point is.
	OptionalPlane plane;
	EXPECT_FALSE(plane.PointInFront(Vector(0, 0, 100)));
	plane.Set(Vector(0, 0, 1), Vector(3, 4, 5));
	// Set takes a normal and any point on the plane; the distance is their dot product, here 5.
	EXPECT_EQ(plane.m_flDist, 5.0f);
	EXPECT_TRUE(plane.PointInFront(Vector(0, 0, 5)));  // on the plane counts as in front
	EXPECT_FALSE(plane.PointInFront(Vector(0, 0, 4)));
	EXPECT_EQ(plane.DistanceTo(Vector(9, 9, 2)), -3.0f);
	plane.Clear();
	EXPECT_FALSE(plane.PointInFront(Vector(0, 0, 100)));
	// A cleared plane reports distance 0 for any point checked here, so 0 alone does not mean that
	// the point is on a plane.
	EXPECT_EQ(plane.DistanceTo(Vector(0, 0, 100)), 0.0f);
}

TEST(QuadrilateralPoints, BilinearAndParallelogram)
{
	// Lifting only c11 makes the quadrilateral non-planar, so the middle gets a quarter of its
	// height, 2.5. The first parameter moves towards c10 and the second towards c01; the two
	// corner checks would catch a swap.
	const Vector c00(0, 0, 0), c10(10, 0, 0), c01(0, 10, 0), c11(10, 10, 10);
	EXPECT_EQ(BilinearPoint(c00, c10, c01, c11, 0.5f, 0.5f), Vector(5, 5, 2.5f));
	EXPECT_EQ(BilinearPoint(c00, c10, c01, c11, 1.0f, 0.0f), c10);
	EXPECT_EQ(BilinearPoint(c00, c10, c01, c11, 0.0f, 1.0f), c01);
	EXPECT_EQ(BilinearPoint(Vector2D(0, 0), Vector2D(4, 0), Vector2D(0, 4), Vector2D(8, 8), 0.5f, 0.5f),
			  Vector2D(3, 3));

	// The fourth corner is implied by the other three: (1 + 0.5 * 2, 1 + 2/3 * 3) gives (2, 3).
	// With both parameters at 1, the next check lands on that corner, (3, 4).
	EXPECT_EQ(ParallelogramPoint(Vector(1, 1, 0), Vector(3, 1, 0), Vector(1, 4, 0), 0.5f, 2.0f / 3.0f),
			  Vector(2, 3, 0));
	EXPECT_EQ(ParallelogramPoint(Vector2D(1, 1), Vector2D(3, 1), Vector2D(1, 4), 1.0f, 1.0f), Vector2D(3, 4));
}
