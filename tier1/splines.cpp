// Splines through four control points, written out as weighted sums.
#include "tier1/splines.h"

void CatmullRomSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float t2 = t * t;
	const float t3 = t2 * t;
	Vector result;
	for (int i = 0; i < 3; ++i)
	{
		float constant = 2.0f * p1[i];
		float linear = (p2[i] - p0[i]) * t;
		float quadratic = (2.0f * p0[i] - 5.0f * p1[i] + 4.0f * p2[i] - p3[i]) * t2;
		float cubic = (-p0[i] + 3.0f * p1[i] - 3.0f * p2[i] + p3[i]) * t3;
		result[i] = 0.5f * (constant + linear + quadratic + cubic);
	}
	out = result;
}

// At t = 0 this gives (p2 - p0) / 2 and at t = 1 (p3 - p1) / 2, so segments sharing a point also
// share its tangent. The polynomial must be kept in step with CatmullRomSpline.
void CatmullRomTangent(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float t2 = t * t;
	Vector result;
	for (int i = 0; i < 3; ++i)
	{
		float constant = 0.5f * (p2[i] - p0[i]);
		float linear = (2.0f * p0[i] - 5.0f * p1[i] + 4.0f * p2[i] - p3[i]) * t;
		float quadratic = 1.5f * (-p0[i] + 3.0f * p1[i] - 3.0f * p2[i] + p3[i]) * t2;
		result[i] = constant + linear + quadratic;
	}
	out = result;
}

void CatmullRomSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
								Vector &out)
{
	Vector q0, q3;
	SplineNormalizeEnds(p0, p1, p2, p3, q0, q3);
	CatmullRomSpline(q0, p1, p2, q3, t, out);
}

void CatmullRomSplineMagnitude(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out)
{
	// Spacing here is full 3D distance, not x alone: with p1 at the origin, p2 = (4, 0, 0) and p0
	// = (-1, 0, 0), q0 becomes (-4, 0, 0).
	const float length = (p2 - p1).Length();
	Vector toP0 = p0 - p1;
	VectorNormalize(toP0);
	Vector toP3 = p3 - p2;
	VectorNormalize(toP3);
	Vector q0, q3;
	VectorMultiplyAdd(p1, length, toP0, q0);
	VectorMultiplyAdd(p2, length, toP3, q3);
	CatmullRomSpline(q0, p1, p2, q3, t, out);
}

// Tension, bias and continuity all 0 make the four weights 0.5, which is the Catmull-Rom curve.
// Tension 1 zeroes both tangents. Note the parameter order: bias comes before continuity.
void KochanekBartelsSpline(float tension, float bias, float continuity, const Vector &p0, const Vector &p1,
						   const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float oneMinusTension = 1.0f - tension;
	const float a = oneMinusTension * (1.0f + bias) * (1.0f + continuity) * 0.5f;
	const float b = oneMinusTension * (1.0f - bias) * (1.0f - continuity) * 0.5f;
	const float c = oneMinusTension * (1.0f + bias) * (1.0f - continuity) * 0.5f;
	const float d = oneMinusTension * (1.0f - bias) * (1.0f + continuity) * 0.5f;
	// d1 leaves p1 and d2 arrives at p2. With continuity 0, a equals c and b equals d, so d2
	// matches the next segment's d1; any other value can put a corner at the joint.
	const Vector d1 = (p1 - p0) * a + (p2 - p1) * b;
	const Vector d2 = (p2 - p1) * c + (p3 - p2) * d;
	HermiteSpline(p1, p2, d1, d2, t, out);
}

void KochanekBartelsSplineNormalized(float tension, float bias, float continuity, const Vector &p0, const Vector &p1,
									 const Vector &p2, const Vector &p3, float t, Vector &out)
{
	Vector q0, q3;
	SplineNormalizeEnds(p0, p1, p2, p3, q0, q3);
	KochanekBartelsSpline(tension, bias, continuity, q0, p1, p2, q3, t, out);
}

void SmoothStepSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float weight = 3.0f * t * t - 2.0f * t * t * t;
	const Vector result = p1 + (p2 - p1) * weight;
	out = result;
}

void SmoothStepSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
								Vector &out)
{
	// No rescaling of the ends is needed, since p0 and p3 carry no weight.
	SmoothStepSpline(p0, p1, p2, p3, t, out);
}

void BSplineEvaluate(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float t2 = t * t;
	const float t3 = t2 * t;
	const float u = 1.0f - t;
	// The weights sum to 6 for every t, hence the division below: 1, 4, 1, 0 at t = 0 and 0, 1, 4,
	// 1 at t = 1.
	const float w0 = u * u * u;
	const float w1 = 3.0f * t3 - 6.0f * t2 + 4.0f;
	const float w2 = -3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f;
	const float w3 = t3;
	Vector result;
	for (int i = 0; i < 3; ++i)
		result[i] = (w0 * p0[i] + w1 * p1[i] + w2 * p2[i] + w3 * p3[i]) / 6.0f;
	out = result;
}

void BSplineEvaluateNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out)
{
	Vector q0, q3;
	SplineNormalizeEnds(p0, p1, p2, p3, q0, q3);
	BSplineEvaluate(q0, p1, p2, q3, t, out);
}

void ParabolicSpline(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t, Vector &out)
{
	const float u = 1.0f - t;
	// The weights sum to 1. The curve runs from the midpoint of p0 and p1 (0.5, 0.5, 0) to the
	// midpoint of p1 and p2 (0, 0.5, 0.5).
	const float w0 = 0.5f * u * u;
	const float w1 = -t * t + t + 0.5f;
	const float w2 = 0.5f * t * t;
	Vector result;
	for (int i = 0; i < 3; ++i)
		result[i] = w0 * p0[i] + w1 * p1[i] + w2 * p2[i];
	out = result;
}

void ParabolicSplineNormalized(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
							   Vector &out)
{
	Vector q0, q3;
	SplineNormalizeEnds(p0, p1, p2, p3, q0, q3);
	ParabolicSpline(q0, p1, p2, q3, t, out);
}

void HermiteBasisWeights(float t, float &h00, float &h01, float &h10, float &h11)
{
	const float t2 = t * t;
	const float t3 = t2 * t;
	h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
	// Taking the complement keeps the two point weights summing to 1, so moving both points moves
	// the curve equally. At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125.
	h01 = 1.0f - h00;
	h10 = t3 - 2.0f * t2 + t;
	h11 = t3 - t2;
}

void HermiteSpline(const Vector &p1, const Vector &p2, const Vector &d1, const Vector &d2, float t, Vector &out)
{
	float h00, h01, h10, h11;
	HermiteBasisWeights(t, h00, h01, h10, h11);
	Vector result;
	for (int i = 0; i < 3; ++i)
		result[i] = h00 * p1[i] + h01 * p2[i] + h10 * d1[i] + h11 * d2[i];
	out = result;
}

float HermiteSplineScalar(float p1, float p2, float d1, float d2, float t)
{
	float h00, h01, h10, h11;
	HermiteBasisWeights(t, h00, h01, h10, h11);
	return h00 * p1 + h01 * p2 + h10 * d1 + h11 * d2;
}

void HermiteSplineThreePoints(const Vector &p0, const Vector &p1, const Vector &p2, float t, Vector &out)
{
	// The end tangent p2 - p1 is also the start tangent of the next segment, so the joint stays
	// smooth without needing a fourth point.
	HermiteSpline(p1, p2, p1 - p0, p2 - p1, t, out);
}

float HermiteSplineThreeValues(float p0, float p1, float p2, float t)
{
	return HermiteSplineScalar(p1, p2, p1 - p0, p2 - p1, t);
}

void SplineNormalizeEnds(const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, Vector &p0Out,
						 Vector &p3Out)
{
	// Copied by value because an output may be one of the inputs.
	const Vector a = p0, b = p1, c = p2, d = p3;
	p0Out = a;
	p3Out = d;
	const float dt = c.x - b.x;
	if (dt == 0.0f)
		return;
	// All components scale together, keeping the slope against x. With a.x = 0, b.x = 1 and c.x =
	// 3 the factor is 2 and p0Out.x is -1. An end sharing its neighbour's x would divide by zero,
	// so it stays a copy.
	if (a.x != b.x)
		p0Out = b + (a - b) * (dt / (b.x - a.x));
	if (d.x != c.x)
		p3Out = c + (d - c) * (dt / (d.x - c.x));
}
