// The curved path segment of the AI vehicle driver.
#pragma once

#include "tier1/plane.h"
#include "tier1/vector.h"

// One curved stretch of the AI vehicle driver's path: the Catmull-Rom curve
// through four points (before the start, start, end, after the end).
struct DriverSplineSegment
{
	float m_flLength;          // measured length of the curve
	Vector m_vecPoints[4];     // before the start, start, end, after the end
	Plane m_EndPlane;          // through the end, facing from start to end

	// Builds the end plane and measures the length (ten chords).
	void Prepare();
	// The curve at t (not clamped: outside 0..1 the cubic continues).
	Vector EvaluatePoint(float t) const;
	// The curve's derivative at t (not normalised, not clamped).
	Vector EvaluateTangent(float t) const;
};
