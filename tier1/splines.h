// Cubic and quadratic splines through four control points p0..p3. The curve
// runs from p1 (t = 0) to p2 (t = 1); the normalised forms treat x as time
// and first rescale the outer points (SplineNormalizeEnds).
#pragma once

#include "tier1/vector.h"

void CatmullRomSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out);
// The derivative of CatmullRomSpline with respect to t.
void CatmullRomTangent(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out);
void CatmullRomSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
								Vector &out);
// The outer points moved along their directions to the distance |p2 - p1|.
void CatmullRomSplineMagnitude(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out);
void KochanekBartelsSpline(float tension, float bias, float continuity, const Vector &p0, const Vector &p1,
						   const Vector &p2, const Vector &p3, float t, Vector &out);
void KochanekBartelsSplineNormalized(float tension, float bias, float continuity, const Vector &p0, const Vector &p1,
									 const Vector &p2, const Vector &p3, float t, Vector &out);
// p1 + (3t^2 - 2t^3)(p2 - p1); p0 and p3 are not used.
void SmoothStepSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out);
void SmoothStepSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
								Vector &out);
// The uniform cubic B-spline; it does not pass through p1 and p2.
void BSplineEvaluate(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out);
void BSplineEvaluateNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out);
// The uniform quadratic B-spline through p0, p1, p2; p3 is not used.
void ParabolicSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out);
void ParabolicSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out);

// The Hermite curve from p1 to p2 with tangents d1 and d2.
void HermiteSpline(const Vector &p1, const Vector &p2, const Vector &d1, const Vector &d2, float t, Vector &out);
float HermiteSplineScalar(float p1, float p2, float d1, float d2, float t);
// h00 = 2t^3 - 3t^2 + 1, h01 = 1 - h00, h10 = t^3 - 2t^2 + t, h11 = t^3 - t^2.
void HermiteBasisWeights(float t, float &h00, float &h01, float &h10, float &h11);
// HermiteSpline(p1, p2, p1 - p0, p2 - p1, t).
void HermiteSplineThreePoints(const Vector &p0, const Vector &p1, const Vector &p2, float t, Vector &out);
float HermiteSplineThreeValues(float p0, float p1, float p2, float t);

// Copies p0 and p3, then rescales them so that their x spacing from p1 and p2
// equals p2.x - p1.x (left as copies when that is 0).
void SplineNormalizeEnds(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, Vector &p0Out,
						 Vector &p3Out);
