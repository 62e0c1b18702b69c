// The engine's leaf queries: the map is cut into leaves (numbered 0 to the
// level's leaf count minus one), and the tree query visits the leaves that a
// box, a sphere or a swept box touches. The client's leaf system learns
// through it which leaves each renderable lies in; the engine client
// ("VEngineClient012") hands the query out and answers the leaf count and
// the area of a set of leaves; the render view answers whether any leaf of a
// set is visible in the view being drawn.
//
// A visit reports each touched leaf once, in ascending leaf order, with the
// context value the query was started with; the enumerator answers false to
// stop the walk, and the query then answers false (true when every leaf was
// reported). A non-finite or inverted box touches nothing.
#pragma once

#include <cstdint>

#include "tier1/vector.h"

struct CTraceRay;

class ISpatialLeafEnumerator
{
public:
	// One touched leaf; false stops the query.
	virtual bool VisitLeaf(int leaf, intptr_t context) = 0;

protected:
	~ISpatialLeafEnumerator() = default;
};

class ISpatialQuery
{
public:
	// The leaves the box (world coordinates) touches; boundaries count.
	virtual bool EnumerateLeavesInBox(const Vector &mins, const Vector &maxs, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;
	// The leaves whose box lies within radius of the centre.
	virtual bool EnumerateLeavesInSphere(const Vector &centre, float radius, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;
	// The leaves the ray's box (its extents about the start, zero for a
	// line) touches anywhere along its motion.
	virtual bool EnumerateLeavesAlongRay(const CTraceRay &ray, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;

protected:
	~ISpatialQuery() = default;
};
