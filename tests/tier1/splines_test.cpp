#include <gtest/gtest.h>

#include <cmath>

#include "mathtest.h"
#include "tier1/curves.h"
#include "tier1/splines.h"

namespace
{
// Control points on an even time grid (x = 0, 1, 2, 3), so the normalised
// forms equal the plain ones.
const Vector kP0(0, 1, -2), kP1(1, 3, 0), kP2(2, 2, 4), kP3(3, -1, 5);

typedef void (*SplineFn)(const Vector &, const Vector &, const Vector &, const Vector &, float, Vector &);

Vector Eval(SplineFn fn, float t, const Vector &p0 = kP0, const Vector &p1 = kP1, const Vector &p2 = kP2,
			const Vector &p3 = kP3)
{
	Vector out;
	fn(p0, p1, p2, p3, t, out);
	return out;
}
}  // namespace

TEST(Splines, EndpointsAndWorkedValues)
{
	// Catmull-Rom runs from p1 to p2.
	EXPECT_EQ(Eval(CatmullRomSpline, 0.0f), kP1);
	EXPECT_EQ(Eval(CatmullRomSpline, 1.0f), kP2);
	// The uniform B-spline does not pass through p1.
	EXPECT_TRUE(VectorsNear(Eval(BSplineEvaluate, 0.0f), (kP0 + kP1 * 4.0f + kP2) / 6.0f, 1e-6f));
	EXPECT_TRUE(VectorsNear(Eval(BSplineEvaluate, 1.0f), (kP1 + kP2 * 4.0f + kP3) / 6.0f, 1e-6f));
	// The quadratic B-spline starts halfway between p0 and p1; p3 does not matter.
	EXPECT_EQ(Eval(ParabolicSpline, 0.0f), (kP0 + kP1) * 0.5f);
	EXPECT_EQ(Eval(ParabolicSpline, 1.0f), (kP1 + kP2) * 0.5f);
	EXPECT_EQ(Eval(ParabolicSpline, 0.4f), Eval(ParabolicSpline, 0.4f, kP0, kP1, kP2, Vector(99, 99, 99)));
	// The smooth step ignores the outer points.
	EXPECT_EQ(Eval(SmoothStepSpline, 0.5f), (kP1 + kP2) * 0.5f);
	EXPECT_EQ(Eval(SmoothStepSpline, 0.25f, Vector(50, 50, 50)), Eval(SmoothStepSpline, 0.25f));

	// At t = 0.5 the Catmull-Rom curve is (-p0 + 9p1 + 9p2 - p3) / 16.
	EXPECT_TRUE(VectorsNear(Eval(CatmullRomSpline, 0.5f), (kP1 * 9.0f + kP2 * 9.0f - kP0 - kP3) / 16.0f, 1e-6f));
}

TEST(Splines, TangentIsTheDerivative)
{
	for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
	{
		const float h = 1e-3f;
		Vector tangent, ahead, behind;
		CatmullRomTangent(kP0, kP1, kP2, kP3, t, tangent);
		CatmullRomSpline(kP0, kP1, kP2, kP3, t + h, ahead);
		CatmullRomSpline(kP0, kP1, kP2, kP3, t - h, behind);
		EXPECT_TRUE(VectorsNear(tangent, (ahead - behind) / (2 * h), 5e-3f)) << t;
	}
	Vector start;
	CatmullRomTangent(kP0, kP1, kP2, kP3, 0.0f, start);
	EXPECT_EQ(start, (kP2 - kP0) * 0.5f);
}

TEST(Splines, HermiteForms)
{
	for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
	{
		float h00, h01, h10, h11;
		HermiteBasisWeights(t, h00, h01, h10, h11);
		EXPECT_FLOAT_EQ(h00 + h01, 1.0f);
		EXPECT_FLOAT_EQ(h00, 2 * t * t * t - 3 * t * t + 1);
		EXPECT_FLOAT_EQ(h10, t * t * t - 2 * t * t + t);
		EXPECT_FLOAT_EQ(h11, t * t * t - t * t);
	}

	Vector out;
	const Vector d1(1, 0, 0), d2(0, 0, 1);
	HermiteSpline(kP1, kP2, d1, d2, 0.0f, out);
	EXPECT_EQ(out, kP1);
	HermiteSpline(kP1, kP2, d1, d2, 1.0f, out);
	EXPECT_EQ(out, kP2);
	EXPECT_EQ(HermiteSplineScalar(2, 5, 1, -1, 0), 2.0f);
	EXPECT_EQ(HermiteSplineScalar(2, 5, 1, -1, 1), 5.0f);
	EXPECT_FLOAT_EQ(HermiteSplineScalar(0, 1, 0, 0, 0.5f), 0.5f);

	// The three-point forms take p1 - p0 and p2 - p1 as tangents.
	Vector three, explicitTangents;
	HermiteSplineThreePoints(kP0, kP1, kP2, 0.4f, three);
	HermiteSpline(kP1, kP2, kP1 - kP0, kP2 - kP1, 0.4f, explicitTangents);
	EXPECT_EQ(three, explicitTangents);
	EXPECT_EQ(HermiteSplineThreeValues(1, 2, 4, 0.4f), HermiteSplineScalar(2, 4, 1, 2, 0.4f));
}

TEST(Splines, KochanekBartelsGeneralisesCatmullRom)
{
	// With tension, bias and continuity 0 the tangents are (p2 - p0) / 2 and
	// (p3 - p1) / 2: the Catmull-Rom curve.
	for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
	{
		Vector kb, cr;
		KochanekBartelsSpline(0, 0, 0, kP0, kP1, kP2, kP3, t, kb);
		CatmullRomSpline(kP0, kP1, kP2, kP3, t, cr);
		EXPECT_TRUE(VectorsNear(kb, cr, 1e-5f)) << t;
	}
	// Full tension: zero tangents, the smooth step.
	Vector kb;
	KochanekBartelsSpline(1, 0, 0, kP0, kP1, kP2, kP3, 0.3f, kb);
	EXPECT_TRUE(VectorsNear(kb, Eval(SmoothStepSpline, 0.3f), 1e-6f));
	// Bias 1 takes the incoming tangents only: d1 = p1 - p0, d2 = p2 - p1.
	Vector biased, expected;
	KochanekBartelsSpline(0, 1, 0, kP0, kP1, kP2, kP3, 0.3f, biased);
	HermiteSpline(kP1, kP2, kP1 - kP0, kP2 - kP1, 0.3f, expected);
	EXPECT_TRUE(VectorsNear(biased, expected, 1e-6f));
}

TEST(Splines, NormalisedFormsRescaleTheOuterPoints)
{
	// On an even time grid nothing changes.
	Vector q0, q3;
	SplineNormalizeEnds(kP0, kP1, kP2, kP3, q0, q3);
	EXPECT_EQ(q0, kP0);
	EXPECT_EQ(q3, kP3);

	// Uneven spacing: the outer points move along their directions so that
	// their x spacing equals p2.x - p1.x.
	const Vector p0(-3, 0, 0), p1(1, 4, 0), p2(2, 6, 0), p3(2.5f, 7, 1);
	SplineNormalizeEnds(p0, p1, p2, p3, q0, q3);
	EXPECT_FLOAT_EQ(p1.x - q0.x, 1.0f);
	EXPECT_FLOAT_EQ(q3.x - p2.x, 1.0f);
	EXPECT_TRUE(VectorsNear(q0, p1 + (p0 - p1) * 0.25f, 1e-6f));
	EXPECT_TRUE(VectorsNear(q3, p2 + (p3 - p2) * 2.0f, 1e-6f));

	struct Case
	{
		SplineFn plain, normalized;
	} cases[] = {{CatmullRomSpline, CatmullRomSplineNormalized},
				 {BSplineEvaluate, BSplineEvaluateNormalized},
				 {ParabolicSpline, ParabolicSplineNormalized},
				 {SmoothStepSpline, SmoothStepSplineNormalized}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Eval(c.normalized, 0.4f), Eval(c.plain, 0.4f));
		EXPECT_EQ(Eval(c.normalized, 0.4f, p0, p1, p2, p3), Eval(c.plain, 0.4f, q0, p1, p2, q3));
	}
	Vector kbn, kb;
	KochanekBartelsSplineNormalized(0.2f, 0.1f, -0.3f, p0, p1, p2, p3, 0.6f, kbn);
	KochanekBartelsSpline(0.2f, 0.1f, -0.3f, q0, p1, p2, q3, 0.6f, kb);
	EXPECT_EQ(kbn, kb);

	// Equal x of the inner points, or of an outer and an inner point, leaves the copies.
	SplineNormalizeEnds(p0, p1, Vector(1, 9, 9), p3, q0, q3);
	EXPECT_EQ(q0, p0);
	EXPECT_EQ(q3, p3);
	SplineNormalizeEnds(Vector(1, 0, 0), p1, p2, p3, q0, q3);
	EXPECT_EQ(q0, Vector(1, 0, 0));
}

TEST(Splines, MagnitudeFormEqualisesTheOuterDistances)
{
	// p0 ten units away along -x, p3 ten along +y; |p2 - p1| = 2.
	const Vector p0(-10, 0, 0), p1(0, 0, 0), p2(2, 0, 0), p3(2, 10, 0);
	Vector out, expected;
	CatmullRomSplineMagnitude(p0, p1, p2, p3, 0.35f, out);
	CatmullRomSpline(Vector(-2, 0, 0), p1, p2, Vector(2, 2, 0), 0.35f, expected);
	EXPECT_TRUE(VectorsNear(out, expected, 1e-5f));
}

TEST(Curves, ShapingCurves)
{
	for (float x : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f})
	{
		// Amount 0.5 is the identity for bias and gain.
		EXPECT_NEAR(BiasCurve(x, 0.5f), x, 1e-4f) << x;
		EXPECT_NEAR(GainCurve(x, 0.5f), x, 1e-4f) << x;
		EXPECT_NEAR(SmoothStep(x), 3 * x * x - 2 * x * x * x, 1e-7f);
	}
	EXPECT_NEAR(BiasCurve(0.5f, 0.25f), 0.25f, 1e-4f);	// x^2
	EXPECT_NEAR(BiasCurve(0.25f, 0.75f), std::pow(0.25, std::log2(1 / 0.75)), 1e-4);
	EXPECT_NEAR(GainCurve(0.5f, 0.9f), 0.5f, 1e-6f);  // every gain passes the middle
	EXPECT_LT(GainCurve(0.25f, 0.9f), 0.25f);		  // steeper: lower before the middle
	EXPECT_GT(GainCurve(0.75f, 0.9f), 0.75f);		  // and higher after it

	EXPECT_NEAR(SmoothCurveCos(0.0f), 0.0f, 1e-7f);
	EXPECT_NEAR(SmoothCurveCos(0.5f), 0.5f, 1e-7f);
	EXPECT_NEAR(SmoothCurveCos(1.0f), 1.0f, 1e-7f);

	EXPECT_FLOAT_EQ(MoveCurvePeak(0.1f, 0.2f), 0.25f);
	EXPECT_FLOAT_EQ(MoveCurvePeak(0.2f, 0.2f), 0.5f);
	EXPECT_FLOAT_EQ(MoveCurvePeak(0.6f, 0.2f), 0.75f);
	EXPECT_NEAR(SmoothCurveShaped(0.2f, 0.2f, 0.7f), 0.5f, 1e-6f);	// the peak moves the middle
	EXPECT_NEAR(SmoothCurveShaped(0.0f, 0.2f, 0.7f), 0.0f, 1e-6f);
	EXPECT_NEAR(SmoothCurveShaped(1.0f, 0.2f, 0.7f), 1.0f, 1e-6f);
}

TEST(Curves, RangeCompress)
{
	// The middle of the range gives the middle value; values well inside pass through.
	EXPECT_FLOAT_EQ(RangeCompress(50, 0, 100, 0), 50.0f);
	EXPECT_FLOAT_EQ(RangeCompress(20, 0, 100, 0), 20.0f);
	EXPECT_FLOAT_EQ(RangeCompress(10, -20, 20, 5), 10.0f);	// with a base: value + base = 15 is inside
	EXPECT_FLOAT_EQ(RangeCompress(0, 0, 100, 50), 0.0f);
	// Towards the ends values are squeezed; they approach the limits but never pass.
	float previous = RangeCompress(87.5f, 0, 100, 0);
	EXPECT_FLOAT_EQ(previous, 87.5f);
	for (float v : {90.0f, 100.0f, 120.0f, 200.0f, 1e6f})
	{
		float c = RangeCompress(v, 0, 100, 0);
		EXPECT_LE(c, 100.0f) << v;
		EXPECT_GE(c, previous) << v;
		EXPECT_LT(c, v) << v;
		previous = c;
	}
	EXPECT_FLOAT_EQ(RangeCompress(1e6f, 0, 100, 0), 100.0f);
	EXPECT_FLOAT_EQ(RangeCompress(-1e6f, 0, 100, 0), 0.0f);
	EXPECT_NEAR(RangeCompress(-10.0f, 0, 100, 0), 100.0f - RangeCompress(110.0f, 0, 100, 0), 1e-4f);
}

TEST(Curves, Solvers)
{
	struct Case
	{
		float a, b, c;
		bool ok;
		float r1, r2;
	} cases[] = {
		{1, -3, 2, true, 2, 1},	 {2, 0, -8, true, 2, -2}, {1, 2, 1, true, -1, -1},
		{1, 0, 1, false, 0, 0},	 {0, 2, -4, true, 2, 2},  {0, 0, 0, true, 0, 0},
		{0, 0, 1, false, 0, 0},	 {-1, 0, 4, true, -2, 2},
	};
	for (const Case &c : cases)
	{
		float r1 = 99, r2 = 99;
		EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, r1, r2), c.ok) << c.a << " " << c.b << " " << c.c;
		if (c.ok)
		{
			EXPECT_FLOAT_EQ(r1, c.r1) << c.a << " " << c.b << " " << c.c;
			EXPECT_FLOAT_EQ(r2, c.r2) << c.a << " " << c.b << " " << c.c;
		}
	}

	// y = 2x^2 - 3x + 1 through three of its points.
	float a = 0, b = 0, c = 0;
	ASSERT_TRUE(FitQuadraticThroughPoints(-1, 6, 0.5f, 0, 3, 10, a, b, c));
	EXPECT_NEAR(a, 2.0f, 1e-5f);
	EXPECT_NEAR(b, -3.0f, 1e-5f);
	EXPECT_NEAR(c, 1.0f, 1e-5f);
	EXPECT_FALSE(FitQuadraticThroughPoints(1, 1, 1, 2, 3, 4, a, b, c));
	EXPECT_FALSE(FitQuadraticThroughPoints(1, 1, 2, 2, 2, 4, a, b, c));

	// y = 1 / (x^2 + 1).
	ASSERT_TRUE(FitReciprocalQuadratic(0, 1, 1, 0.5f, 2, 0.2f, a, b, c));
	EXPECT_NEAR(a, 1.0f, 1e-5f);
	EXPECT_NEAR(b, 0.0f, 1e-5f);
	EXPECT_NEAR(c, 1.0f, 1e-5f);
	EXPECT_FALSE(FitReciprocalQuadratic(0, 1, 1, 0, 2, 0.2f, a, b, c));
	EXPECT_FALSE(FitReciprocalQuadratic(0, 1, 0, 0.5f, 2, 0.2f, a, b, c));
}
