// The world's leaves for the client (public/engine/ispatialquery.h): each
// cell of the map is a leaf, numbered as the cells are; a map without cells
// is one leaf (0) that covers everything. The tree query visits the leaves
// a box, a sphere or a swept box touches, in ascending order; the area of a
// set of leaves is their cells' common area; a leaf sees the leaves its
// cell sees (host/TMAP.md).
//
// Bad input: a box with a NaN or a minimum above its maximum, a negative or
// NaN radius and a ray with a NaN touch nothing; leaf numbers outside the
// level are ignored by the visibility answer and make an area -1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ispatialquery.h"
#include "host/core/hostapi.h"

class CHostWorld;

class HOST_API CHostWorldLeaves final : public ISpatialQuery
{
public:
	void SetWorld(const CHostWorld *world) { m_pWorld = world; }

	// 0 before a level's world is finished; 1 for a map without cells.
	int LeafCount() const;
	// The common area of the leaves (0 for none, -1 when they differ or a
	// number is not a leaf).
	int LeavesArea(const int *leaves, int count) const;
	// The leaves the view leaves see, as one bit per leaf (size LeafCount()).
	void VisibleFrom(const int *viewLeaves, int count, std::vector<uint8> &visible) const;
	// The leaf holding the point (the first, when cells overlap), -1 none.
	int LeafAtPoint(const Vector &point) const;

	bool EnumerateLeavesInBox(const Vector &mins, const Vector &maxs, ISpatialLeafEnumerator *enumerator,
		intptr_t context) override;
	bool EnumerateLeavesInSphere(const Vector &centre, float radius, ISpatialLeafEnumerator *enumerator,
		intptr_t context) override;
	bool EnumerateLeavesAlongRay(const CTraceRay &ray, ISpatialLeafEnumerator *enumerator,
		intptr_t context) override;

private:
	const CHostWorld *m_pWorld = nullptr;
};
