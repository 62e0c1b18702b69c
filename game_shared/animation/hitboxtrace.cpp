/*
 * Tests a line or a swept box against the hit boxes of a set and keeps the nearest hit.
 * TraceRayToHitboxes passes anything that is not a line on to SweepBoxToHitboxes. Both walk the
 * boxes in order and shorten the trace at each hit, so a later box can replace an earlier one only
 * by being hit no farther along, and no sorting is needed. The box's group, contents and physics
 * bone are filled in once, after the walk.
 */
#include "game_shared/animation/hitboxtrace.h"

#include <cmath>

#include "engine/contents.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/physics/collisionutils.h"

namespace
{
// Columns 0 to 2 are the bone's axes in world space; column 3 is its position.
Vector Column(const Matrix3x4 &matrix, int column)
{
	return Vector(matrix[0][column], matrix[1][column], matrix[2][column]);
}

// The bone matrix of a box the mask lets through, or null.
const Matrix3x4 *BoxMatrix(StudioModelHeader *model, const StudioHitbox &box, const Matrix3x4 *const *boneMatrices,
	int contentsMask)
{
	// The bone number is tested first because BoneAt is called with it. The table entry returned
	// below may itself be null, which callers treat the same way.
	if (box.m_nBone < 0 || box.m_nBone >= model->BoneCount() || !(model->BoneAt(box.m_nBone)->m_nContents & contentsMask))
		return nullptr;
	return boneMatrices[box.m_nBone];
}

// What a hit reports of its box.
void ReportBox(StudioModelHeader *model, const StudioHitbox &box, int index, CTraceResult &trace)
{
	const StudioBone &bone = *model->BoneAt(box.m_nBone);
	trace.m_nHitGroup = box.m_nGroup;
	trace.m_nHitbox = index;
	trace.m_nContents = bone.m_nContents | CONTENTS_HITBOX;
	trace.m_nPhysicsBone = static_cast<int16>(bone.m_nPhysicsBone);
}
} // namespace

// Rejects cheaply with separating axes, then finds the exact face in the bone's frame. The segment
// is held as its midpoint from the box centre (m) and its half-length vector (h), cut to the
// trace's current fraction so that boxes beyond the nearest hit miss.
int RayHitsHitbox(const StudioHitbox &hitbox, const Matrix3x4 &boneMatrix, const CTraceRay &ray,
	CTraceResult &trace)
{
	const Vector mins = hitbox.m_vecMins;
	const Vector maxs = hitbox.m_vecMaxs;
	const Vector h = ray.m_Delta * (trace.m_flFraction * 0.5f);
	Vector centre;
	TransformPoint3x4((mins + maxs) * 0.5f, boneMatrix, centre);
	const Vector m = ray.m_Start + h - centre;
	const Vector e = (maxs - mins) * 0.5f;
	const Vector a[3] = {Column(boneMatrix, 0), Column(boneMatrix, 1), Column(boneMatrix, 2)};
	float l[3];
	for (int i = 0; i < 3; i++)
	{
		l[i] = DotProduct(h, a[i]);
		// The box's own axes: with half-extent 4, half-segment 3 and centre distance 8, the reach
		// of 7 falls short of 8 and the axis separates them.
		if (e[i] + std::fabs(l[i]) < std::fabs(DotProduct(m, a[i])))
			return -1;
	}
	Vector w;
	VectorCrossProduct(h, m, w);
	// The cross products of the segment with the box axes catch slanted lines that pass an edge,
	// which the three face axes alone let through.
	if (e[2] * std::fabs(l[1]) + e[1] * std::fabs(l[2]) < std::fabs(DotProduct(w, a[0])) ||
		e[2] * std::fabs(l[0]) + e[0] * std::fabs(l[2]) < std::fabs(DotProduct(w, a[1])) ||
		e[1] * std::fabs(l[0]) + e[0] * std::fabs(l[1]) < std::fabs(DotProduct(w, a[2])))
		return -1;

	Vector start;
	InverseTransformPoint3x4(ray.m_Start, boneMatrix, start);
	// The projections of the half segment, doubled, give the shortened segment in the box's frame.
	// This takes the matrix columns to be of unit length.
	const Vector delta(2.0f * l[0], 2.0f * l[1], 2.0f * l[2]);
	// A start inside the box is a hit at the start (fraction 0, start-solid),
	// reported on the maximum-x face.
	CTraceResult box;
	if (!IntersectRayWithBox(start, delta, mins, maxs, 0.0f, box))
		return -1;
	// The hit fraction is relative to the shortened segment: 0.4 of a trace already cut to 0.5 is
	// 0.2 of the full line.
	trace.m_flFraction = box.m_flFraction * trace.m_flFraction;
	trace.m_bStartSolid = box.m_bStartSolid;
	const int axis = box.m_Plane.type;
	// The plane type is the axis and the sign of its normal picks the side: axis 2 with a positive
	// normal is face 5.
	return axis + (box.m_Plane.normal[axis] >= 0.0f ? 3 : 0);
}

bool TraceRayToHitboxes(const CTraceRay &ray, StudioModelHeader *model, const StudioHitboxSet &set,
	const Matrix3x4 *const *boneMatrices, int contentsMask, CTraceResult &trace)
{
	if (!ray.m_IsRay)
		return SweepBoxToHitboxes(ray, model, set, boneMatrices, contentsMask, trace);
	// The fraction has to be 1 before the loop, since RayHitsHitbox reads it as the length still
	// to be searched.
	trace.m_flFraction = 1.0f;
	trace.m_bStartSolid = false;
	int best = -1;
	int bestFace = -1;
	for (int i = 0; i < set.m_nHitboxCount; i++)
	{
		const StudioHitbox &box = *set.HitboxAt(i);
		const Matrix3x4 *matrix = BoxMatrix(model, box, boneMatrices, contentsMask);
		if (!matrix)
			continue;
		// After a start-solid hit the remaining segment is a point, so a later box is hit only
		// where the start itself meets it; the last such box is the one reported.
		const int face = RayHitsHitbox(box, *matrix, ray, trace);
		if (face >= 0)
		{
			best = i;
			bestFace = face;
		}
	}
	if (best < 0)
		return false;
	const StudioHitbox &box = *set.HitboxAt(best);
	VectorMultiplyAdd(ray.m_Start, trace.m_flFraction, ray.m_Delta, trace.m_vecEnd);
	ReportBox(model, box, best, trace);
	const Matrix3x4 &matrix = *boneMatrices[box.m_nBone];
	// Faces 0 to 2 look against their axis, so the outward normal is the negated column.
	const Vector normal = bestFace < 3 ? -Column(matrix, bestFace) : Column(matrix, bestFace - 3);
	trace.m_Plane.normal = normal;
	trace.m_Plane.dist = DotProduct(trace.m_vecEnd, normal);
	trace.m_Plane.type = 3;
	return true;
}

bool SweepBoxToHitboxes(const CTraceRay &ray, StudioModelHeader *model, const StudioHitboxSet &set,
	const Matrix3x4 *const *boneMatrices, int contentsMask, CTraceResult &trace)
{
	trace.m_flFraction = 1.0f;
	trace.m_bStartSolid = false;
	CTraceRay sweep = ray;
	int best = -1;
	for (int i = 0; i < set.m_nHitboxCount; i++)
	{
		const StudioHitbox &box = *set.HitboxAt(i);
		const Matrix3x4 *matrix = BoxMatrix(model, box, boneMatrices, contentsMask);
		if (!matrix)
			continue;
		const Vector mins = box.m_vecMins;
		const Vector maxs = box.m_vecMaxs;
		CTraceResult hit;
		if (!IntersectRayWithOrientedBox(sweep, *matrix, mins, maxs, 0.0f, hit))
			continue;
		trace.m_vecStart = hit.m_vecStart;
		trace.m_vecEnd = hit.m_vecEnd;
		trace.m_Plane = hit.m_Plane;
		trace.m_bStartSolid = hit.m_bStartSolid;
		trace.m_bAllSolid = hit.m_bAllSolid;
		trace.m_flFraction = hit.m_flFraction * trace.m_flFraction;
		// The sweep shrinks together with the fraction, which keeps the product relative to the
		// original ray: hits at 0.5 and then 0.5 leave 0.25.
		sweep.m_Delta = sweep.m_Delta * hit.m_flFraction;
		best = i;
		// Nothing can be nearer than the start.
		if (hit.m_bStartSolid)
			break;
	}
	if (best < 0)
		return false;
	ReportBox(model, *set.HitboxAt(best), best, trace);
	return true;
}

void HitgroupDebugColour(int group, int &r, int &g, int &b)
{
	static const float kColours[8][3] = {
		{1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.5f},
		{0.5f, 0.5f, 1.0f}, {1.0f, 0.5f, 1.0f}, {0.5f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},
	};
	// The remainder of a negative number is negative in C++, so 8 is added before the second
	// remainder: group -1 gives entry 7 and group 9 gives entry 1.
	const float *colour = kColours[((group % 8) + 8) % 8];
	r = static_cast<int>(colour[0] * 255.0f);
	g = static_cast<int>(colour[1] * 255.0f);
	b = static_cast<int>(colour[2] * 255.0f);
}
