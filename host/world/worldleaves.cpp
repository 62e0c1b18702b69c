/*
 * Answers leaf queries by using the world's cell numbers directly as leaf numbers. LeafCount
 * guards the rest: it gives 0 while the world pointer is null or its world is unfinished, so loops
 * run zero times and the pointer is not followed. The three enumerations test every cell's box in
 * turn, without a spatial index, and pass the touched ones to the visitor, which ends the scan by
 * returning false.
 */
#include "host/world/worldleaves.h"

#include <cmath>

#include "engine/ienginetrace.h"
#include "host/world/world.h"

namespace
{
// Squared distance from a point to a box (0 inside).
float DistanceToBoxSquared(const Vector &point, const Vector &mins, const Vector &maxs)
{
	float total = 0.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float p = point[axis];
		const float d = p < mins[axis] ? mins[axis] - p : p > maxs[axis] ? p - maxs[axis] : 0.0f;
		total += d * d;
	}
	return total;
}

// Whether the segment start + t * delta (t in 0..1) meets the box (slab test;
// boundaries count).
bool SegmentTouchesBox(const Vector &start, const Vector &delta, const Vector &mins, const Vector &maxs)
{
	// The part of the segment inside all slabs so far; it starts as the whole segment, so hits
	// before the start or past the end drop out.
	float enter = 0.0f;
	float leave = 1.0f;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float s = start[axis];
		const float d = delta[axis];
		// A segment parallel to this slab would divide by zero below, so it only has to start
		// between the two planes.
		if (d == 0.0f)
		{
			if (s < mins[axis] || s > maxs[axis])
				return false;
			continue;
		}
		float t0 = (mins[axis] - s) / d;
		float t1 = (maxs[axis] - s) / d;
		// A negative delta meets the max plane first: from 10 moving -10, the slab 2..5 gives 0.8
		// and 0.5, swapped to 0.5..0.8.
		if (t0 > t1)
		{
			const float swap = t0;
			t0 = t1;
			t1 = swap;
		}
		enter = t0 > enter ? t0 : enter;
		leave = t1 < leave ? t1 : leave;
		if (enter > leave)
			return false;
	}
	return true;
}
} // namespace

int CHostWorldLeaves::LeafCount() const
{
	if (!m_pWorld || !m_pWorld->IsFinished())
		return 0;
	const int cells = m_pWorld->GetCellCount();
	return cells > 0 ? cells : 1;
}

int CHostWorldLeaves::LeavesArea(const int *leaves, int count) const
{
	if (count <= 0 || !leaves)
		return 0;
	const int leafCount = LeafCount();
	int area = -1;
	for (int i = 0; i < count; ++i)
	{
		if (leaves[i] < 0 || leaves[i] >= leafCount)
			return -1;
		const int own = m_pWorld->GetCellArea(leaves[i]);
		// The first leaf only sets the area the later ones must match.
		if (i > 0 && own != area)
			return -1;
		area = own;
	}
	return area;
}

void CHostWorldLeaves::VisibleFrom(const int *viewLeaves, int count, std::vector<uint8> &visible) const
{
	const int leafCount = LeafCount();
	visible.assign(static_cast<size_t>(leafCount), 0);
	for (int i = 0; i < count; ++i)
	{
		const int from = viewLeaves[i];
		if (from < 0 || from >= leafCount)
			continue;
		for (int leaf = 0; leaf < leafCount; ++leaf)
		{
			if (!visible[static_cast<size_t>(leaf)] && m_pWorld->CellSeesCell(from, leaf))
				visible[static_cast<size_t>(leaf)] = 1;
		}
	}
}

int CHostWorldLeaves::LeafAtPoint(const Vector &point) const
{
	if (LeafCount() == 0 || !IsFinite(point))
		return -1;
	return m_pWorld->CellAtPoint(point);
}

bool CHostWorldLeaves::EnumerateLeavesInBox(const Vector &mins, const Vector &maxs,
	ISpatialLeafEnumerator *enumerator, intptr_t context)
{
	// Bad input returns true like a completed scan; false is kept for a visitor that stopped it.
	if (!enumerator || !IsFinite(mins) || !IsFinite(maxs) || mins.x > maxs.x || mins.y > maxs.y || mins.z > maxs.z)
		return true;
	const int leafCount = LeafCount();
	for (int leaf = 0; leaf < leafCount; ++leaf)
	{
		Vector cellMins, cellMaxs;
		m_pWorld->GetCellBounds(leaf, cellMins, cellMaxs);
		// Strict comparisons make touching count, so a box on a face shared by two cells visits
		// both.
		if (mins.x > cellMaxs.x || maxs.x < cellMins.x || mins.y > cellMaxs.y || maxs.y < cellMins.y ||
			mins.z > cellMaxs.z || maxs.z < cellMins.z)
			continue;
		if (!enumerator->VisitLeaf(leaf, context))
			return false;
	}
	return true;
}

bool CHostWorldLeaves::EnumerateLeavesInSphere(const Vector &centre, float radius,
	ISpatialLeafEnumerator *enumerator, intptr_t context)
{
	// Written as a negated >= so that a NaN radius is refused too.
	if (!enumerator || !IsFinite(centre) || !(radius >= 0.0f) || !std::isfinite(radius))
		return true;
	const int leafCount = LeafCount();
	for (int leaf = 0; leaf < leafCount; ++leaf)
	{
		Vector cellMins, cellMaxs;
		m_pWorld->GetCellBounds(leaf, cellMins, cellMaxs);
		if (DistanceToBoxSquared(centre, cellMins, cellMaxs) > radius * radius)
			continue;
		if (!enumerator->VisitLeaf(leaf, context))
			return false;
	}
	return true;
}

bool CHostWorldLeaves::EnumerateLeavesAlongRay(const CTraceRay &ray, ISpatialLeafEnumerator *enumerator,
	intptr_t context)
{
	if (!enumerator || !IsFinite(ray.m_Start) || !IsFinite(ray.m_Delta) || !IsFinite(ray.m_Extents))
		return true;
	// A negative half size would shrink the grown cell below instead of enlarging it.
	const Vector extents(std::fabs(ray.m_Extents.x), std::fabs(ray.m_Extents.y), std::fabs(ray.m_Extents.z));
	const int leafCount = LeafCount();
	for (int leaf = 0; leaf < leafCount; ++leaf)
	{
		// The box's centre sweeps the cell grown by the box's half sizes.
		Vector cellMins, cellMaxs;
		m_pWorld->GetCellBounds(leaf, cellMins, cellMaxs);
		if (!SegmentTouchesBox(ray.m_Start, ray.m_Delta, cellMins - extents, cellMaxs + extents))
			continue;
		if (!enumerator->VisitLeaf(leaf, context))
			return false;
	}
	return true;
}
