/*
 * Measures and evaluates one curve between its two middle points. All four points must be set
 * before Prepare, which derives the end plane and length from them; the two evaluators read only
 * the points.
 */
#include "server/ai/driversplinesegment.h"

#include "tier1/mathlib.h"
#include "tier1/splines.h"

void DriverSplineSegment::Prepare()
{
	const Vector &start = m_vecPoints[1];
	const Vector &end = m_vecPoints[2];

	m_EndPlane.normal = end - start;
	VectorNormalize(m_EndPlane.normal);
	m_EndPlane.type = 5;
	m_EndPlane.dist = DotProduct(m_EndPlane.normal, end);
	m_EndPlane.pad[0] = m_EndPlane.pad[1] = 0;
	PlaneSignBits(m_EndPlane);

	m_flLength = 0.0f;
	Vector previous = start;
	// Straight chords cut the bends, so the sum comes out equal to or slightly below the true
	// curve length.
	for (int i = 1; i <= 10; i++)
	{
		float t = static_cast<float>(i) * 0.1f;
		Vector point;
		CatmullRomSpline(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, point);
		Vector chord = point - previous;
		m_flLength += MathSqrt(DotProduct(chord, chord));
		previous = point;
	}
}

Vector DriverSplineSegment::EvaluatePoint(float t) const
{
	Vector point;
	CatmullRomSpline(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, point);
	return point;
}

Vector DriverSplineSegment::EvaluateTangent(float t) const
{
	Vector tangent;
	CatmullRomTangent(m_vecPoints[0], m_vecPoints[1], m_vecPoints[2], m_vecPoints[3], t, tangent);
	return tangent;
}
