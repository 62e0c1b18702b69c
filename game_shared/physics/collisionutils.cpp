/*
 * Answers geometric queries by reducing them to a few shared kernels. A swept box becomes a
 * segment by growing the target by the swept box's extents, and an oriented box becomes
 * axis-aligned by moving the segment into its frame; rigid transforms keep fractions, so results
 * carry back to world space unchanged. The trace-filling tests reset their record, then narrow one
 * enter/exit interval plane by plane through ClipAgainstPlane, and an empty interval is a miss.
 * Box against box uses separating axes instead, and the triangle, plane and sphere tests solve
 * directly for a fraction of the ray. Nothing is kept between calls.
 */
#include "game_shared/physics/collisionutils.h"

#include <cmath>

#include "tier1/geometry.h"
#include "tier1/mathlib.h"

namespace
{
const float FLOAT_LARGEST = 3.4028235e38f;
// Below this a segment counts as parallel to a slab.
const float SLAB_PARALLEL_EPSILON = 1e-8f;
// Below this the triangle determinant counts as zero (ray parallel to the plane).
const float TRIANGLE_DET_EPSILON = 1e-6f;
// A fraction of the ray, not a distance: BoxSweepOffset adds it so that rounding at either end of
// a ray does not lose a hit.
const float LINE_SWEEP_OFFSET = 0.001f;

// fabsf compiles to a mask; a compare and negate would branch.
inline float Abs(float x)
{
	return fabsf(x);
}

// Sum of abs(a_i * b_i): the reach of a box of half-size a along the axis b.
inline float AbsDot(const Vector &a, const Vector &b)
{
	return fabsf(a.x * b.x) + fabsf(a.y * b.y) + fabsf(a.z * b.z);
}

inline Vector Cross(const Vector &a, const Vector &b)
{
	Vector out;
	VectorCrossProduct(a, b, out);
	return out;
}

// For a box-to-world matrix, columns 0 to 2 are the box's axes in world space and column 3 is its
// translation.
inline Vector MatrixColumn(const Matrix3x4 &m, int column)
{
	return Vector(m[0][column], m[1][column], m[2][column]);
}

// For a rotation, row i is the world axis i seen from the box's frame, because the inverse of a
// rotation is its transpose.
inline Vector MatrixRow(const Matrix3x4 &m, int row)
{
	return Vector(m[row][0], m[row][1], m[row][2]);
}

// The reset every trace-filling test starts with.
void ResetTrace(CTraceResult &trace, const Vector &start, const Vector &delta)
{
	// The plane is not reset here, so its content has meaning only after a test has reported a
	// hit.
	trace.m_vecStart = start;
	trace.m_vecEnd = start + delta;
	trace.m_flFraction = 1.0f;
	trace.m_nContents = 0;
	trace.m_bAllSolid = false;
	trace.m_bStartSolid = false;
}

// The interval of a box (centre, half-size) projected onto an axis.
inline void ProjectCentredBox(const Vector &centre, const Vector &half, const Vector &axis, float &lowest,
							  float &highest)
{
	// The axis need not be of unit length; the interval then scales with its length. Comparing two
	// such intervals is still valid as long as both use the same axis.
	const float middle = DotProduct(centre, axis);
	const float reach = AbsDot(half, axis);
	lowest = middle - reach;
	highest = middle + reach;
}

// One bounding plane of a clip: d1 and d2 are the distances of the segment's
// start and end outside it. Returns false when the segment lies wholly
// outside; otherwise narrows the enter and exit fractions. The entered
// plane's index is recorded in hitIndex.
//
// Past the first test, a start outside (d1 > 0) means the segment enters and
// an end outside (d2 > 0) that it leaves; both inside leaves everything as it
// was. The updates are written as selects: on random rays the branches would
// be mispredicted half of the time.
inline bool ClipAgainstPlane(float d1, float d2, float tolerance, int planeIndex, float &enter, float &exit,
							 int &hitIndex, bool &startSolid)
{
	// Both ends in front of one plane prove a miss for a convex shape. A distance of exactly 0
	// counts as inside, so a segment sliding along a face is not rejected here.
	if (d1 > 0.0f && d2 > 0.0f)
	{
		startSolid = false;
		return false;
	}
	const bool entering = d1 > 0.0f;
	const bool leaving = d2 > 0.0f;
	startSolid = startSolid && !entering;

	// Entering is taken where the distance has fallen to +tolerance, leaving where it has risen to
	// -tolerance. With tolerance 1, going from 5 to -5 enters at (5 - 1) / 10 = 0.4, and going
	// from -5 to 5 leaves at (-5 + 1) / -10 = 0.4. A start outside by less than the tolerance is
	// clamped to fraction 0, since a negative enter fraction would fail the callers' enter >= 0
	// test.
	const float raised = d1 - tolerance;
	const float numerator = entering ? (raised > 0.0f ? raised : 0.0f) : d1 + tolerance;
	// d1 = d2 only when both are inside, and then the quotient is not used.
	const float denominator = d1 != d2 ? d1 - d2 : 1.0f;
	const float f = numerator / denominator;

	// The latest entry and the earliest exit bound the part inside all planes. The strict compare
	// keeps the first plane on a tie, so the order in which planes are passed decides which face
	// is reported for an exact edge or corner hit.
	const bool raiseEnter = entering && f > enter;
	enter = raiseEnter ? f : enter;
	hitIndex = raiseEnter ? planeIndex : hitIndex;
	const bool lowerExit = leaving && f < exit;
	exit = lowerExit ? f : exit;
	return true;
}
}  // namespace

// ---------------------------------------------------------------------------
// OptionalPlane

void OptionalPlane::Clear()
{
	// The normal and distance keep their old values; the flag alone marks the plane as absent.
	m_bValid = 0;
}

// The normal is stored as given. Distances come out in world units only if the caller passes a
// unit normal.
void OptionalPlane::Set(const Vector &normal, const Vector &pointOnPlane)
{
	m_vecNormal = normal;
	m_flDist = DotProduct(normal, pointOnPlane);
	m_bValid = 1;
}

// An absent plane has no front, so the answer is false for every point. A point on a present plane
// counts as in front.
bool OptionalPlane::PointInFront(const Vector &point) const
{
	return m_bValid && DotProduct(m_vecNormal, point) - m_flDist >= 0.0f;
}

float OptionalPlane::DistanceTo(const Vector &point) const
{
	// This 0 is also the answer for a point lying on a valid plane; a caller that must tell the
	// two apart has to look at m_bValid.
	if (!m_bValid)
		return 0.0f;
	return DotProduct(m_vecNormal, point) - m_flDist;
}

// ---------------------------------------------------------------------------
// Segments against axis-aligned boxes

bool RayHitsBox(const Vector &mins, const Vector &maxs, const Vector &start, const Vector &delta, float tolerance)
{
	// The interval starts as the whole line, so the first slab that is not parallel always sets
	// both ends.
	float tmin = -FLOAT_LARGEST;
	float tmax = FLOAT_LARGEST;
	for (int i = 0; i < 3; ++i)
	{
		// Dividing by a near-zero delta would give huge or undefined fractions. Without movement
		// on this axis the start alone decides, and a zero delta on all three axes turns the test
		// into point-in-box.
		if (Abs(delta[i]) < SLAB_PARALLEL_EPSILON)
		{
			if (start[i] < mins[i] - tolerance || start[i] > maxs[i] + tolerance)
				return false;
			continue;
		}
		float t1 = (mins[i] - tolerance - start[i]) / delta[i];
		float t2 = (maxs[i] + tolerance - start[i]) / delta[i];
		// With a negative delta the maxs face is met first, so the two fractions are put in order.
		if (t1 > t2)
		{
			const float swap = t1;
			t1 = t2;
			t2 = swap;
		}
		if (t1 > tmin)
			tmin = t1;
		if (t2 < tmax)
			tmax = t2;
		// The slabs' intervals must overlap each other and also [0, 1]. For a box from 0 to 10,
		// start -5 and delta 20 the slab gives 0.25 to 0.75. A start inside gives a negative tmin
		// and a positive tmax, which passes.
		if (tmin > tmax || tmax < 0.0f || tmin > 1.0f)
			return false;
	}
	return true;
}

// On a miss the record is left partly narrowed, which is one reason it cannot be passed to another
// clip.
bool ClipRayToBox(const Vector &start, const Vector &delta, const Vector &mins, const Vector &maxs, float tolerance,
				  BoxClipInfo &info)
{
	for (int face = 0; face < 6; ++face)
	{
		const int axis = face % 3;
		float d1, d2;
		if (face < 3)
		{
			// Distances are positive outside the face. On a mins face moving forward reduces the
			// distance, hence the minus: with mins -16, start -20 and delta 10, d1 = 4 and d2 =
			// -6.
			d1 = mins[axis] - start[axis];
			d2 = d1 - delta[axis];
		}
		else
		{
			d1 = start[axis] - maxs[axis];
			d2 = d1 + delta[axis];
		}
		if (!ClipAgainstPlane(d1, d2, tolerance, face, info.m_flEnterFraction, info.m_flExitFraction, info.m_nHitSide,
							  info.m_bStartSolid))
			return false;
	}
	if (info.m_bStartSolid)
		return true;
	// With a start outside, the segment has crossed each face's plane but perhaps not all at the
	// same time; it hits only if the last entry comes before the first exit.
	return info.m_flEnterFraction < info.m_flExitFraction && info.m_flEnterFraction >= 0.0f;
}

bool IntersectRayWithBox(const Vector &start, const Vector &delta, const Vector &mins, const Vector &maxs,
						 float tolerance, CTraceResult &trace)
{
	ResetTrace(trace, start, delta);
	BoxClipInfo info;
	if (!ClipRayToBox(start, delta, mins, maxs, tolerance, info))
		return false;

	trace.m_bStartSolid = info.m_bStartSolid;
	// A start inside leaves the enter fraction at its initial -1, so this condition also separates
	// a real entry from the start-solid case.
	if (info.m_flEnterFraction < info.m_flExitFraction && info.m_flEnterFraction >= 0.0f)
	{
		trace.m_flFraction = info.m_flEnterFraction;
		VectorMultiplyAdd(start, trace.m_flFraction, delta, trace.m_vecEnd);
		trace.m_nContents = 1;
		const int axis = info.m_nHitSide % 3;
		trace.m_Plane.normal.Init();
		if (info.m_nHitSide < 3)
		{
			trace.m_Plane.normal[axis] = -1.0f;
			// The plane equation is normal . p = dist. A mins face at -16 has normal -1 and so
			// dist 16.
			trace.m_Plane.dist = -mins[axis];
		}
		else
		{
			trace.m_Plane.normal[axis] = 1.0f;
			trace.m_Plane.dist = maxs[axis];
		}
		trace.m_Plane.type = static_cast<uint8>(axis);
	}
	else
	{
		// The start lies inside the box.
		trace.m_bAllSolid = info.m_flExitFraction <= 0.0f || info.m_flExitFraction >= 1.0f;
		trace.m_flFraction = 0.0f;
		trace.m_vecEnd = start;
		trace.m_nContents = 1;
		trace.m_Plane.normal.Init(1.0f, 0.0f, 0.0f);
		trace.m_Plane.dist = start.x;
		trace.m_Plane.type = 0;
	}
	return true;
}

bool IntersectTraceRayWithBox(const CTraceRay &ray, const Vector &mins, const Vector &maxs, float tolerance,
							  CTraceResult &trace)
{
	bool hit;
	if (ray.m_IsRay)
	{
		hit = IntersectRayWithBox(ray.m_Start, ray.m_Delta, mins, maxs, tolerance, trace);
	}
	else
	{
		// Growing the box by the extents lets the swept box's centre stand in for the whole box.
		// The reported plane is therefore a face of the grown box.
		hit = IntersectRayWithBox(ray.m_Start, ray.m_Delta, mins - ray.m_Extents, maxs + ray.m_Extents, tolerance,
								  trace);
		// Applied on a miss too, because the reset has already filled both positions from the box
		// centre's start.
		trace.m_vecStart += ray.m_StartOffset;
		trace.m_vecEnd += ray.m_StartOffset;
	}
	return hit;
}

// ---------------------------------------------------------------------------
// Segments and swept boxes against oriented boxes

bool ClipRayToBoxInFrame(const Vector &start, const Vector &delta, const Matrix3x4 &boxToWorld, const Vector &mins,
						 const Vector &maxs, float tolerance, BoxClipInfo &info)
{
	Vector localStart, localDelta;
	// The start is a point and takes the translation; the delta is a direction and is only
	// rotated. The fractions in info hold equally for the world-space segment.
	InverseTransformPoint3x4(start, boxToWorld, localStart);
	InverseRotateVector3x4(delta, boxToWorld, localDelta);
	return ClipRayToBox(localStart, localDelta, mins, maxs, tolerance, info);
}

bool IntersectSegmentWithOrientedBox(const Vector &start, const Vector &delta, const Matrix3x4 &boxToWorld,
									 const Vector &mins, const Vector &maxs, float tolerance, CTraceResult &trace)
{
	ResetTrace(trace, start, delta);

	const Vector localCentre = (mins + maxs) * 0.5f;
	Vector centre;
	TransformPoint3x4(localCentre, boxToWorld, centre);
	const Vector extent = maxs - localCentre;

	// Cheap separating-axis rejection with the box axes and the axes across
	// the segment. It measures from the end point over the whole delta and so
	// only rejects what certainly misses.
	const Vector d = (start + delta) - centre;
	// The box's axes in world space, kept for the second group of tests below, as are the
	// projected lengths of the delta.
	Vector axes[3];
	float deltaOnAxis[3];
	for (int i = 0; i < 3; ++i)
	{
		axes[i] = MatrixColumn(boxToWorld, i);
		deltaOnAxis[i] = Abs(DotProduct(delta, axes[i]));
		if (Abs(DotProduct(d, axes[i])) > extent[i] + deltaOnAxis[i])
			return false;
	}
	// Adding any multiple of delta to d leaves this cross product unchanged, so the test concerns
	// the whole line and it does not matter that d is measured from the end point.
	const Vector across = Cross(d, delta);
	for (int i = 0; i < 3; ++i)
	{
		const int j = (i + 1) % 3;
		const int k = (i + 2) % 3;
		if (Abs(DotProduct(across, axes[i])) > extent[j] * deltaOnAxis[k] + extent[k] * deltaOnAxis[j])
			return false;
	}

	// The exact answer in the box's frame.
	Vector localStart, localDelta;
	InverseTransformPoint3x4(start, boxToWorld, localStart);
	InverseRotateVector3x4(delta, boxToWorld, localDelta);
	if (!IntersectRayWithBox(localStart, localDelta, mins, maxs, tolerance, trace))
		return false;

	// Back to world space.
	trace.m_vecStart = start;
	// The inner test wrote positions in the box's frame. The fraction is the same in both frames,
	// so the world end point is rebuilt from it instead of being transformed back.
	VectorMultiplyAdd(start, trace.m_flFraction, delta, trace.m_vecEnd);
	Vector normal;
	RotateVector3x4(trace.m_Plane.normal, boxToWorld, normal);
	trace.m_Plane.normal = normal;
	trace.m_Plane.type = 3;
	// The plane is laid through the reported end position, which an entering segment reaches up to
	// the tolerance in front of the face.
	trace.m_Plane.dist = DotProduct(normal, trace.m_vecEnd);
	return true;
}

// For the box (0, 0, 0) to (2, 2, 2) and the axis (1, -1, 0) the centre projects to 0 and the
// reach is 1 + 1 = 2, giving [-2, 2].
void BoxProjectionRange(const Vector &mins, const Vector &maxs, const Vector &axis, float &lowest, float &highest)
{
	ProjectCentredBox((mins + maxs) * 0.5f, (maxs - mins) * 0.5f, axis, lowest, highest);
}

bool IntersectRayWithOrientedBox(const CTraceRay &ray, const Matrix3x4 &boxToWorld, const Vector &mins,
								 const Vector &maxs, float tolerance, CTraceResult &trace)
{
	if (ray.m_IsRay)
		return IntersectSegmentWithOrientedBox(ray.m_Start, ray.m_Delta, boxToWorld, mins, maxs, tolerance, trace);

	ResetTrace(trace, ray.m_Start + ray.m_StartOffset, ray.m_Delta);

	// Bounding-sphere rejection.
	const Vector localCentre = (mins + maxs) * 0.5f;
	Vector centre;
	TransformPoint3x4(localCentre, boxToWorld, centre);
	const Vector half = (maxs - mins) * 0.5f;
	// The sum of both half diagonals covers the two boxes in any rotation, so this cheap test can
	// run before the thirty planes are built.
	const float radius = MathSqrt(DotProduct(half, half)) + MathSqrt(DotProduct(ray.m_Extents, ray.m_Extents));
	if (!SegmentIntersectsSphere(ray.m_Start, ray.m_Delta, centre, radius, tolerance))
		return false;

	Vector start, delta;
	InverseTransformPoint3x4(ray.m_Start, boxToWorld, start);
	InverseRotateVector3x4(ray.m_Delta, boxToWorld, delta);

	// The fifteen candidate axes, in the box's frame (local) and in the world
	// (world, used to project the world-aligned extents of the swept box):
	// the box's axes, the world's axes, and box axis i x world axis j.
	Vector local[15], world[15];
	// Each axis is held in both frames at the same index, because the target box is axis-aligned
	// in local space and the swept box in world space. Both loops must fill the two arrays in
	// step.
	for (int i = 0; i < 3; ++i)
	{
		local[i].Init();
		local[i][i] = 1.0f;
		world[i] = MatrixColumn(boxToWorld, i);

		local[3 + i] = MatrixRow(boxToWorld, i);
		world[3 + i].Init();
		world[3 + i][i] = 1.0f;
	}
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
		{
			// The first six entries must be complete before this loop reads them. Parallel axes
			// give a zero vector, for which all distances below are 0; ClipAgainstPlane then
			// changes nothing.
			local[6 + i * 3 + j] = Cross(local[i], local[3 + j]);
			world[6 + i * 3 + j] = Cross(world[i], world[3 + j]);
		}
	}

	// Sweep across the thirty bounding planes as ClipRayToBox does.
	float enter = -1.0f;
	float exit = 1.0f;
	int hitPlane = -1;
	bool startSolid = true;
	float lows[15], highs[15];
	for (int a = 0; a < 15; ++a)
	{
		ProjectCentredBox(localCentre, half, local[a], lows[a], highs[a]);
		// The swept box's own reach along the axis is added to the target's interval, after which
		// its centre can be clipped as a point.
		const float widen = AbsDot(ray.m_Extents, world[a]);
		lows[a] -= widen;
		highs[a] += widen;

		const float s = DotProduct(start, local[a]);
		const float along = DotProduct(delta, local[a]);
		float d1 = lows[a] - s;
		// The plane index carries the axis and the side: even for the lower bound, odd for the
		// upper. Index 13 is axis 6, upper bound.
		if (!ClipAgainstPlane(d1, d1 - along, tolerance, a * 2, enter, exit, hitPlane, startSolid))
			return false;
		d1 = s - highs[a];
		if (!ClipAgainstPlane(d1, d1 + along, tolerance, a * 2 + 1, enter, exit, hitPlane, startSolid))
			return false;
	}

	// The enter fraction rises from -1 only together with hitPlane, so hitPlane is a valid index
	// inside this branch.
	if (enter < exit && enter >= 0.0f)
	{
		const int a = hitPlane / 2;
		const bool lowerBound = (hitPlane & 1) == 0;
		const Vector localNormal = lowerBound ? -local[a] : local[a];
		// The lower bound's outward normal is the negated axis, so its distance changes sign as
		// well.
		float dist = lowerBound ? -lows[a] : highs[a];

		Vector normal;
		RotateVector3x4(localNormal, boxToWorld, normal);
		// Rotating the normal keeps the distance from the box's origin; adding the translation's
		// projection turns it into a distance from the world origin.
		dist += DotProduct(normal, MatrixColumn(boxToWorld, 3));
		if (a >= 6)
		{
			// A cross-product axis is not of unit length: report a unit plane.
			const float length = MathSqrt(DotProduct(normal, normal));
			if (length > 0.0f)
			{
				normal = normal * (1.0f / length);
				// The normal and the distance must be divided by the same length, or the plane
				// would move.
				dist /= length;
			}
		}

		trace.m_flFraction = enter;
		VectorMultiplyAdd(trace.m_vecStart, enter, ray.m_Delta, trace.m_vecEnd);
		trace.m_nContents = 1;
		trace.m_Plane.normal = normal;
		trace.m_Plane.dist = dist;
		trace.m_Plane.type = 3;
		return true;
	}

	if (startSolid)
	{
		trace.m_bStartSolid = true;
		trace.m_bAllSolid = exit <= 0.0f || exit >= 1.0f;
		trace.m_flFraction = 0.0f;
		trace.m_vecEnd = trace.m_vecStart;
		trace.m_nContents = 1;
		trace.m_Plane.normal.Init(1.0f, 0.0f, 0.0f);
		trace.m_Plane.dist = trace.m_vecStart.x;
		trace.m_Plane.type = 0;
		return true;
	}
	return false;
}

// ---------------------------------------------------------------------------
// Oriented boxes against each other

bool OrientedBoxesSeparatingAxis(const Vector &origin1, const QAngle &angles1, const Vector &mins1,
								 const Vector &maxs1, const Vector &origin2, const QAngle &angles2,
								 const Vector &mins2, const Vector &maxs2, float tolerance, Vector &axis)
{
	// World to box 1, with box 1's centre as the origin.
	Matrix3x4 rotation1;
	AnglesToMatrix3x4(angles1, rotation1);
	const Vector centre1 = (mins1 + maxs1) * 0.5f;
	Matrix3x4 worldToBox1;
	for (int i = 0; i < 3; ++i)
	{
		// The transpose of the rotation is its inverse.
		for (int j = 0; j < 3; ++j)
			worldToBox1[i][j] = rotation1[j][i];
		worldToBox1[i][3] = 0.0f;
	}
	Vector offset;
	RotateVector3x4(origin1, worldToBox1, offset);
	for (int i = 0; i < 3; ++i)
		worldToBox1[i][3] = -offset[i] - centre1[i];

	// Box 2 to world, from box 2's centre.
	Matrix3x4 box2ToWorld;
	AnglesToMatrix3x4(angles2, box2ToWorld);
	const Vector centre2 = (mins2 + maxs2) * 0.5f;
	Vector origin;
	RotateVector3x4(centre2, box2ToWorld, origin);
	origin += origin2;
	VectorToMatrix3x4Column(origin, 3, box2ToWorld);

	const Vector h1 = (maxs1 - mins1) * 0.5f;
	const Vector h2 = (maxs2 - mins2) * 0.5f;

	// Box 2 in box 1's frame.
	Matrix3x4 r;
	// r[i][j] is the cosine between box 1's axis i and box 2's axis j, and column 3 is the vector
	// between the centres. Everything below works from these and the half sizes.
	ConcatMatrix3x4(worldToBox1, box2ToWorld, r);
	const Vector t = MatrixColumn(r, 3);
	float absR[3][3];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			absR[i][j] = Abs(r[i][j]);

	// Box 1's axes.
	for (int i = 0; i < 3; ++i)
	{
		const float r2 = h2[0] * absR[i][0] + h2[1] * absR[i][1] + h2[2] * absR[i][2];
		// Two unrotated boxes of half size 16 whose centres are 32 apart give 32 > 32 at tolerance
		// 0 and so are not separated; any positive tolerance separates them.
		if (Abs(t[i]) + tolerance > h1[i] + r2)
		{
			// The first axis that separates is returned, not the one with the widest gap. Row i of
			// the world-to-box matrix is box 1's axis i in world space.
			axis = MatrixRow(worldToBox1, i);
			return true;
		}
	}
	// Box 2's axes.
	for (int j = 0; j < 3; ++j)
	{
		const float r1 = h1[0] * absR[0][j] + h1[1] * absR[1][j] + h1[2] * absR[2][j];
		const float distance = Abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]);
		if (distance + tolerance > r1 + h2[j])
		{
			axis = MatrixColumn(box2ToWorld, j);
			return true;
		}
	}
	// Box 1 axis i x box 2 axis j. These axes are not of unit length (their
	// length is the sine of the angle between the two box axes, 0 for
	// parallel axes), so the tolerance, a world distance, is scaled by it.
	for (int i = 0; i < 3; ++i)
	{
		const int i1 = (i + 1) % 3;
		const int i2 = (i + 2) % 3;
		for (int j = 0; j < 3; ++j)
		{
			const int j1 = (j + 1) % 3;
			const int j2 = (j + 2) % 3;
			// Box 1's axis i and box 2's axis j are perpendicular to the cross product, so each
			// box reaches along it with its other two half sizes only.
			const float r1 = h1[i1] * absR[i2][j] + h1[i2] * absR[i1][j];
			const float r2 = h2[j1] * absR[i][j2] + h2[j2] * absR[i][j1];
			const float distance = Abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
			// Separated when distance + tolerance * |L| > r1 + r2.
			const float overlap = r1 + r2 - distance;
			bool separates = overlap < 0.0f;
			if (!separates && tolerance > 0.0f)
			{
				const float lengthSquared = r[i1][j] * r[i1][j] + r[i2][j] * r[i2][j];
				// Squaring avoids a square root for the axis length. It keeps the order of the two
				// sides because the overlap is not negative here and the tolerance is positive.
				separates = tolerance * tolerance * lengthSquared > overlap * overlap;
			}
			if (separates)
			{
				axis = Cross(MatrixRow(worldToBox1, i), MatrixColumn(box2ToWorld, j));
				return true;
			}
		}
	}
	return false;
}

bool OrientedBoxesIntersect(const Vector &origin1, const QAngle &angles1, const Vector &mins1, const Vector &maxs1,
							const Vector &origin2, const QAngle &angles2, const Vector &mins2, const Vector &maxs2,
							float tolerance)
{
	Vector axis;
	return !OrientedBoxesSeparatingAxis(origin1, angles1, mins1, maxs1, origin2, angles2, mins2, maxs2, tolerance,
										axis);
}

// ---------------------------------------------------------------------------
// Triangles, lines and planes

float BoxSweepOffset(const CTraceRay &ray)
{
	if (ray.m_IsRay)
		return LINE_SWEEP_OFFSET;
	// The projection of the extents on the delta, still multiplied by the delta's length; dividing
	// by the squared length makes it a fraction. Extents of 16 and a delta of (100, 0, 0) give
	// 1600 / 10000 + 0.001 = 0.161.
	const float reach = Abs(ray.m_Extents.x * ray.m_Delta.x) + Abs(ray.m_Extents.y * ray.m_Delta.y) +
						Abs(ray.m_Extents.z * ray.m_Delta.z);
	return reach * InverseSquaredLength(ray.m_Delta) + LINE_SWEEP_OFFSET;
}

float RayTriangleFraction(const CTraceRay &ray, const Vector &a, const Vector &b, const Vector &c, bool oneSided)
{
	const Vector e1 = b - a;
	const Vector e2 = c - a;
	// A delta along the normal, or at right angles to it, does not approach the front. Corner
	// order therefore decides which side can be hit.
	if (oneSided && DotProduct(ray.m_Delta, Cross(e1, e2)) >= 0.0f)
		return -1.0f;

	const Vector p = Cross(ray.m_Delta, e2);
	// Equal to -(delta . (e1 x e2)), so it is positive for a front hit and negative for a back
	// hit. Dividing by it with its sign makes the range checks work for both sides.
	const float det = DotProduct(e1, p);
	if (Abs(det) < TRIANGLE_DET_EPSILON)
		return -1.0f;

	const Vector s = ray.m_Start - a;
	const float u = DotProduct(s, p) / det;
	if (u < 0.0f || u > 1.0f)
		return -1.0f;

	const Vector q = Cross(s, e1);
	const float v = DotProduct(ray.m_Delta, q) / det;
	// u and v weigh corners b and c and the rest, 1 - u - v, weighs a. The point is in the
	// triangle when none of the three is negative.
	if (v < 0.0f || u + v > 1.0f)
		return -1.0f;

	float t = DotProduct(e2, q) / det;
	// For a swept box the centre's line alone is tested against the triangle; the extents only
	// widen the accepted range at the ends. With an offset of 0.161 a crossing at 1.1 is accepted
	// and then reported as 1.
	const float offset = BoxSweepOffset(ray);
	if (t < -offset || t > 1.0f + offset)
		return -1.0f;
	if (t < 0.0f)
		t = 0.0f;
	else if (t > 1.0f)
		t = 1.0f;
	return t;
}

bool RayTriangleBarycentric(const CTraceRay &ray, const Vector &a, const Vector &b, const Vector &c, float &u,
							float &v, float *t)
{
	const Vector e1 = b - a;
	const Vector e2 = c - a;
	const Vector p = Cross(ray.m_Delta, e2);
	const float det = DotProduct(e1, p);
	// u, v and t stay unwritten on this return. On the later failure for a fraction outside the
	// ray they have been written.
	if (Abs(det) < TRIANGLE_DET_EPSILON)
		return false;

	const Vector s = ray.m_Start - a;
	u = DotProduct(s, p) / det;
	const Vector q = Cross(s, e1);
	v = DotProduct(ray.m_Delta, q) / det;
	if (t)
	{
		*t = DotProduct(e2, q) / det;
		const float offset = BoxSweepOffset(ray);
		if (*t < -offset || *t > 1.0f + offset)
			return false;
	}
	return true;
}

bool LinesMeet(const Vector &point1, const Vector &direction1, const Vector &point2, const Vector &direction2,
			   float &t1, float &t2)
{
	Vector d1 = direction1;
	Vector d2 = direction2;
	VectorNormalize(d1);
	VectorNormalize(d2);
	const Vector n = Cross(d1, d2);
	const float lengthSquared = DotProduct(n, n);
	// Guards the divisions below: parallel directions, or one of zero length, leave no common
	// perpendicular.
	if (MathSqrt(lengthSquared) == 0.0f)
	{
		t1 = t2 = 0.0f;
		return false;
	}
	const Vector w = point2 - point1;
	// For the x axis through the origin and a line along y through (5, -3, 0), t1 = 5 and t2 = 3,
	// and both points are (5, 0, 0).
	t1 = DotProduct(Cross(w, d2), n) / lengthSquared;
	t2 = DotProduct(Cross(w, d1), n) / lengthSquared;

	Vector on1, on2;
	VectorMultiplyAdd(point1, t1, d1, on1);
	VectorMultiplyAdd(point2, t2, d2, on2);
	return on1 == on2;
}

float RayPlaneFraction(const CTraceRay &ray, const Plane &plane)
{
	return RayPlaneFractionPoints(ray.m_Start, ray.m_Delta, plane.normal, plane.dist);
}

float RayPlaneFractionPoints(const Vector &start, const Vector &delta, const Plane &plane)
{
	return RayPlaneFractionPoints(start, delta, plane.normal, plane.dist);
}

float RayPlaneFractionPoints(const Vector &start, const Vector &delta, const Vector &normal, float dist)
{
	const float along = DotProduct(normal, delta);
	if (along == 0.0f)
		return 0.0f;
	// Not clamped, so a plane behind the start gives a negative value and one past the end a value
	// above 1. For z = 10, start z 30 and delta z -40 it is -20 / -40 = 0.5.
	return (dist - DotProduct(normal, start)) / along;
}

float RayAxialPlaneFraction(const Vector &start, const Vector &end, int axis, float sign, float value)
{
	// The sign turns the axis into the plane's normal. A downward plane at z = 10 has sign -1 and
	// value -10; from z 30 to -10 that gives (-10 + 30) / 40 = 0.5.
	const float d = (end[axis] - start[axis]) * sign;
	if (d == 0.0f)
		return 0.0f;
	return (value - start[axis] * sign) / d;
}

// ---------------------------------------------------------------------------
// Spheres

bool SegmentIntersectsSphere(const Vector &start, const Vector &delta, const Vector &centre, float radius,
							 float tolerance)
{
	const float along = DotProduct(centre - start, delta);
	const float lengthSquared = DotProduct(delta, delta);
	float t;
	// Clamping before dividing also handles a zero delta: along is then 0 and the start is used,
	// without a division by zero.
	if (along <= 0.0f)
		t = 0.0f;
	else if (along >= lengthSquared)
		t = 1.0f;
	else
		t = along / lengthSquared;

	Vector closest;
	VectorMultiplyAdd(start, t, delta, closest);
	const Vector offset = closest - centre;
	const float reach = radius + tolerance;
	return DotProduct(offset, offset) <= reach * reach;
}

bool RaySphereFractions(const Vector &start, const Vector &delta, const Vector &centre, float radius, float &t1,
						float &t2)
{
	const Vector toStart = start - centre;
	const float c = DotProduct(toStart, toStart) - radius * radius;
	const float a = DotProduct(delta, delta);
	if (a == 0.0f)
	{
		t1 = t2 = 0.0f;
		return c <= 0.0f;
	}
	// Solves a t^2 + b t + c = 0 for the points at the radius. From x = -10 with delta 20 through
	// a sphere of radius 5 at the origin, a = 400, b = -400, c = 75, the root is 200, and the
	// fractions are 0.25 and 0.75.
	const float b = 2.0f * DotProduct(delta, toStart);
	const float discriminant = b * b - 4.0f * a * c;
	// The line misses the sphere; t1 and t2 are left unwritten.
	if (discriminant < 0.0f)
		return false;
	const float root = MathSqrt(discriminant);
	const float twiceA = 2.0f * a;
	t1 = (-b - root) / twiceA;
	t2 = (root - b) / twiceA;
	return true;
}

bool SegmentSphereFractions(const Vector &start, const Vector &delta, const Vector &centre, float radius, float &t1,
							float &t2)
{
	if (!RaySphereFractions(start, delta, centre, radius, t1, t2))
		return false;
	// With t1 <= t2, these two cases cover a sphere wholly past the end or wholly behind the
	// start. A start inside passes and has its negative t1 raised to 0.
	if (t1 > 1.0f || t2 < 0.0f)
		return false;
	if (t1 < 0.0f)
		t1 = 0.0f;
	if (t2 > 1.0f)
		t2 = 1.0f;
	return true;
}

bool SpheresIntersect(const Vector &centre1, float radius1, const Vector &centre2, float radius2)
{
	const Vector d = centre2 - centre1;
	const float reach = radius1 + radius2;
	// Touching spheres count as intersecting, unlike the strict tests against boxes and rectangles
	// below.
	return DotProduct(d, d) <= reach * reach;
}

bool BoxIntersectsSphere(const Vector &mins, const Vector &maxs, const Vector &centre, float radius)
{
	return PointBoxDistanceSquared(mins, maxs, centre) < radius * radius;
}

bool BoxExtentsIntersectsSphere(const Vector &boxCentre, const Vector &halfSize, const Vector &sphereCentre,
								float radius)
{
	return BoxIntersectsSphere(boxCentre - halfSize, boxCentre + halfSize, sphereCentre, radius);
}

bool CircleIntersectsRectangle(const Vector2D &mins, const Vector2D &maxs, const Vector2D &centre, float radius)
{
	float distanceSquared = 0.0f;
	for (int i = 0; i < 2; ++i)
	{
		// The distance to the nearest point of the rectangle, axis by axis; 0 while the centre is
		// within the range. For a rectangle 0 to 10, centre (13, 14) and radius 5 the sum is 9 +
		// 16 = 25, which is not below 25, so no intersection.
		float d = 0.0f;
		if (centre[i] < mins[i])
			d = mins[i] - centre[i];
		else if (centre[i] > maxs[i])
			d = centre[i] - maxs[i];
		distanceSquared += d * d;
	}
	return distanceSquared < radius * radius;
}

// ---------------------------------------------------------------------------
// Points and boxes

bool PointInBox(const Vector &point, const Vector &mins, const Vector &maxs)
{
	return point.x >= mins.x && point.x <= maxs.x && point.y >= mins.y && point.y <= maxs.y && point.z >= mins.z &&
		   point.z <= maxs.z;
}

bool BoxesIntersect(const Vector &mins1, const Vector &maxs1, const Vector &mins2, const Vector &maxs2)
{
	for (int i = 0; i < 3; ++i)
	{
		if (mins1[i] > maxs2[i] || maxs1[i] < mins2[i])
			return false;
	}
	return true;
}

bool BoxExtentsIntersect(const Vector &centre1, const Vector &halfSize1, const Vector &centre2,
						 const Vector &halfSize2)
{
	for (int i = 0; i < 3; ++i)
	{
		if (Abs(centre1[i] - centre2[i]) > halfSize1[i] + halfSize2[i])
			return false;
	}
	return true;
}

bool BoxIntersectsTraceRay(const Vector &mins, const Vector &maxs, const CTraceRay &ray, float tolerance)
{
	// A moving request is tested as its centre's segment against the grown box; one that does not
	// move needs only a box overlap at its start.
	if (ray.m_IsSwept)
		return RayHitsBox(mins - ray.m_Extents, maxs + ray.m_Extents, ray.m_Start, ray.m_Delta, tolerance);

	if (tolerance != 0.0f)
	{
		const Vector grow(tolerance, tolerance, tolerance);
		return BoxesIntersect(mins - grow, maxs + grow, ray.m_Start - ray.m_Extents, ray.m_Start + ray.m_Extents);
	}
	return BoxesIntersect(mins, maxs, ray.m_Start - ray.m_Extents, ray.m_Start + ray.m_Extents);
}

bool PointInCone(const Vector &point, const Vector &apex, const Vector &axis, float cosHalfAngle, float length)
{
	const Vector d = point - apex;
	const float along = DotProduct(d, axis);
	// Multiplying by the length instead of dividing keeps the apex itself valid: both sides are 0
	// and it is not rejected.
	if (along < cosHalfAngle * d.Length())
		return false;
	// The length is measured along the axis, so the cone ends in a flat disc and not a spherical
	// cap.
	return along <= length;
}

// ---------------------------------------------------------------------------
// Points on quadrilaterals

Vector BilinearPoint(const Vector &c00, const Vector &c10, const Vector &c01, const Vector &c11, float s, float t)
{
	// s and t are not clamped, and the four corners need not lie in one plane.
	const Vector near = c00 + (c10 - c00) * s;
	const Vector far = c01 + (c11 - c01) * s;
	return near + (far - near) * t;
}

Vector2D BilinearPoint(const Vector2D &c00, const Vector2D &c10, const Vector2D &c01, const Vector2D &c11, float s,
					   float t)
{
	const Vector2D near = c00 + (c10 - c00) * s;
	const Vector2D far = c01 + (c11 - c01) * s;
	return near + (far - near) * t;
}

Vector ParallelogramPoint(const Vector &corner, const Vector &edgeEnd1, const Vector &edgeEnd2, float s, float t)
{
	// The fourth corner is implied: s = t = 1 gives edgeEnd1 + edgeEnd2 - corner.
	return corner + (edgeEnd1 - corner) * s + (edgeEnd2 - corner) * t;
}

Vector2D ParallelogramPoint(const Vector2D &corner, const Vector2D &edgeEnd1, const Vector2D &edgeEnd2, float s,
							float t)
{
	return corner + (edgeEnd1 - corner) * s + (edgeEnd2 - corner) * t;
}

float CalcDistanceToSegment(const Vector &point, const Vector &a, const Vector &b, float *positionAlong,
	Vector *closest)
{
	Vector direction = b - a;
	const float length = VectorNormalize(direction);
	// A distance in world units, not a fraction, as the direction has been normalised. It is
	// handed out unclamped, so it may be negative or exceed the segment's length.
	const float t = DotProduct(point - a, direction);
	if (positionAlong)
		*positionAlong = t;

	Vector nearest;
	float distance;
	if (t < 0.0f)
	{
		nearest = a;
		distance = -(point - a).Length();
	}
	else if (t > length)
	{
		// For a = (0, 0, 0), b = (10, 0, 0) and the point (13, 4, 0), t is 13, the nearest point
		// is b and the result is -5. A caller wanting the plain distance must take the absolute
		// value.
		nearest = b;
		distance = -(point - b).Length();
	}
	else
	{
		nearest = a + direction * t;
		distance = (point - nearest).Length();
	}
	if (closest)
		*closest = nearest;
	return distance;
}
