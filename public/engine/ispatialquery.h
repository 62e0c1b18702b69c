// The engine's query over the leaves of the map's BSP tree (reached through
// "VEngineClient012"): it visits every leaf that a box, a sphere or a swept
// box touches and hands each to an enumerator with the context value the
// query was started with.
#pragma once

#include <cstdint>

#include "tier1/vector.h"

struct CTraceRay;

// Receives the leaves a query finds; answering false stops the query.
class ISpatialLeafEnumerator
{
public:
	virtual bool VisitLeaf(int leaf, intptr_t context) = 0;

protected:
	~ISpatialLeafEnumerator() = default;
};

class ISpatialQuery
{
public:
	// Each returns false when the enumerator stopped the query.
	virtual bool EnumerateLeavesInBox(const Vector &mins, const Vector &maxs, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;
	virtual bool EnumerateLeavesInSphere(const Vector &centre, float radius, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;
	virtual bool EnumerateLeavesAlongRay(const CTraceRay &ray, ISpatialLeafEnumerator *enumerator,
		intptr_t context) = 0;

protected:
	~ISpatialQuery() = default;
};
