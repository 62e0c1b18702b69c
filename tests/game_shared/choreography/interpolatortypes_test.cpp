/*
 * Checks the names and packed pairs of the curve kinds, the interpolation each kind performs, and
 * the parsing and drawing of random intervals. A pair holds two kinds in one integer, the first in
 * the high byte and the second in the low byte, so 0x0203 is ease in to ease out. The name tables
 * are indexed by kind and also label the traces of the interpolation tests. Expected points come
 * from worked formulas where the control points are evenly spaced, and from the spline functions
 * of tier1 where they are not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_shared/choreography/interpolatortypes.h"
#include "spewcapture.h"
#include "tests/tier1/mathtest.h"
#include "tier1/splines.h"
#include "vstdlib/random.h"

namespace
{
// The expected points contain square roots and fractions that round in float, so they are compared
// with this tolerance. EXPECT_EQ is kept for results that must match exactly.
const float kNear = 1e-5f;

// The math tests' comparison with this file's tolerance.
::testing::AssertionResult VectorsNear(const Vector &a, const Vector &b)
{
	return ::VectorsNear(a, b, kNear);
}

// The position in the table is the kind's number: easein is 2, linear_interp 6, hold 15. The
// literal pairs in the tests below depend on this order.
const char *const kNames[CURVE_KIND_COUNT] = {
	"default",         "catmullrom_normalize_x", "easein",       "easeout",           "easeinout",
	"bspline",         "linear_interp",          "kochanek",     "kochanek_early",    "kochanek_late",
	"simple_cubic",    "catmullrom",             "catmullrom_normalize", "catmullrom_tangent", "exponential_decay",
	"hold",
};
const char *const kPrintableNames[CURVE_KIND_COUNT] = {
	"Default",          "Catmull-Rom (Norm X)",   "Ease In",          "Ease Out",
	"Ease In/Out",      "B-Spline",               "Linear Interp.",   "Kochanek-Bartels",
	"Kochanek-Bartels Early", "Kochanek-Bartels Late", "Simple Cubic", "Catmull-Rom",
	"Catmull-Rom (Norm)", "Catmull-Rom (Tangent)", "Exponential Decay", "Hold",
};
}  // namespace

// ---------------------------------------------------------------------------
// Curve kinds and pairs

TEST(CurveKinds, NamesRoundTrip)
{
	for (int kind = 0; kind < CURVE_KIND_COUNT; ++kind)
	{
		SCOPED_TRACE(kind);
		EXPECT_STREQ(CurveKindName(kind, false), kNames[kind]);
		EXPECT_STREQ(CurveKindName(kind, true), kPrintableNames[kind]);
		EXPECT_EQ(CurveKindFromName(kNames[kind]), kind);
		std::string upper = kNames[kind];
		for (char &c : upper)
			c = static_cast<char>(toupper(c));
		EXPECT_EQ(CurveKindFromName(upper.c_str()), kind);
	}
	// Kind 0 is also the answer for a name that is not known, so a caller cannot tell such a name
	// from "default".
	EXPECT_EQ(CurveKindFromName("nosuch"), 0);
	EXPECT_EQ(CurveKindFromName("Ease In"), 0);  // printable names are not names
	EXPECT_EQ(CurveKindFromName(""), 0);
	// 16 and -1 lie just outside the valid kinds 0 to 15.
	EXPECT_STREQ(CurveKindName(16, false), "default");
	EXPECT_STREQ(CurveKindName(-1, true), "Default");
}

TEST(CurveKinds, PairTextForms)
{
	struct Case
	{
		// An unknown or empty kind name clears just its own half, so easein with nosuch gives
		// 0x0200. Without the leading "curve_" or the "_to_curve_" separator the whole pair is 0.
		// Case does not matter.
		const char *text;
		int pair;
	} cases[] = {
		{"curve_easein_to_curve_easeout", 0x0203},
		{"curve_EASEIN_to_curve_nosuch", 0x0200},
		{"CURVE_easein_TO_CURVE_hold", 0x020F},
		{"curve_hold_to_curve_catmullrom_tangent", 0x0F0D},
		{"curve__to_curve_linear_interp", 0x0006},
		{"easein_to_curve_easeout", 0},
		{"curve_easein", 0},
		{"curve_easein_to_easeout", 0},
		{"", 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ParseCurvePairName(c.text), c.pair) << c.text;
	EXPECT_EQ(ParseCurvePairName(nullptr), 0);

	// Only the first 127 characters are read: a separator beyond them is not seen.
	const std::string longName = "curve_" + std::string(121, 'x') + "_to_curve_easeout";
	// The prefix and the 121 letters fill the 127 characters exactly, which puts the separator
	// just out of reach.
	EXPECT_EQ(ParseCurvePairName(longName.c_str()), 0);
	const std::string justFits = "curve_" + std::string(101, 'x') + "_to_curve_hold";  // 127 characters
	// The run of x is no known kind and gives 0 in the high byte, while hold gives 15 in the low
	// one.
	EXPECT_EQ(ParseCurvePairName(justFits.c_str()), 0x000F);

	EXPECT_STREQ(DescribeCurvePair(0x0203, true), "Ease In <-> Ease Out");
	EXPECT_STREQ(DescribeCurvePair(0x0203, false), "curve_easein_to_curve_easeout");
	EXPECT_STREQ(DescribeCurvePair(0x1103, false), "curve_default_to_curve_easeout");  // kind 17
	// The low byte 0x40 is 64, past the last kind, and reads as the default just as a high byte
	// out of range does.
	EXPECT_STREQ(DescribeCurvePair(0x0340, true), "Ease Out <-> Default");

	for (int in = 0; in < CURVE_KIND_COUNT; ++in)
	{
		for (int out = 0; out < CURVE_KIND_COUNT; ++out)
		{
			const int pair = (in << 8) | out;
			EXPECT_EQ(ParseCurvePairName(DescribeCurvePair(pair, false)), pair);
			// Starting from -1, which is no kind, shows that the split writes both outputs.
			int splitIn = -1, splitOut = -1;
			SplitCurvePair(pair, splitIn, splitOut);
			EXPECT_EQ(splitIn, in);
			EXPECT_EQ(splitOut, out);
		}
	}
}

TEST(CurveKinds, QuickKeysAndKochanekParameters)
{
	const struct
	{
		// The digit is not always the kind: '3' gives kind 2, '4' gives kind 3 and '0' gives kind
		// 10. '2' is the one key whose two halves differ.
		char key;
		int pair;
	} keys[] = {{'1', 0x0101}, {'2', 0x0203}, {'3', 0x0202}, {'4', 0x0303}, {'5', 0x0505},
				{'6', 0x0606}, {'7', 0x0707}, {'8', 0x0808}, {'9', 0x0909}, {'0', 0x0A0A}};
	for (const auto &k : keys)
		EXPECT_EQ(CurvePairForKey(k.key), k.pair) << k.key;
	// An unbound key gives -1 because 0 is itself a valid pair, default to default.
	EXPECT_EQ(CurvePairForKey('x'), -1);
	EXPECT_EQ(CurvePairForKey('\0'), -1);

	const struct
	{
		// The three Kochanek-Bartels kinds share tension and continuity and differ in bias alone.
		// Other kinds, known or not, get zeros.
		int kind;
		float tension, bias, continuity;
	} parameters[] = {{7, 0.77f, 0, 0.77f}, {8, 0.77f, -1, 0.77f}, {9, 0.77f, 1, 0.77f}, {6, 0, 0, 0}, {99, 0, 0, 0}};
	for (const auto &p : parameters)
	{
		// No row expects -9, so a parameter left unwritten would show, also where zeros are
		// expected.
		float tension = -9, bias = -9, continuity = -9;
		KochanekParametersForCurve(p.kind, tension, bias, continuity);
		EXPECT_EQ(tension, p.tension) << p.kind;
		EXPECT_EQ(bias, p.bias) << p.kind;
		EXPECT_EQ(continuity, p.continuity) << p.kind;
	}
}

// Control points spaced 1 apart in x (so that respacing the outer points
// changes nothing), with values 1, 1, 2, 4.
TEST(InterpolateCurve, ValuesOfEachKindAtStartMiddleAndEnd)
{
	const Vector p0(-1, 1, 0), p1(0, 1, 0), p2(1, 2, 0), p3(2, 4, 0);
	const float s = 0.70710678f;  // sin(pi / 4)
	// Catmull-Rom at 0.5: (-p0 + 9 p1 + 9 p2 - p3) / 16. The B-spline: (p0 + 4 p1
	// + p2) / 6, (p0 + 23 p1 + 23 p2 + p3) / 48, (p1 + 4 p2 + p3) / 6.
	const Vector catmullMiddle(0.5f, 1.375f, 0);
	// Outer points moved to distance sqrt 2 from p1 and p2 along their directions.
	const Vector q0(-std::sqrt(2.0f), 1, 0), q3(1 + std::sqrt(0.4f), 2 + 2 * std::sqrt(0.4f), 0);
	// q3 steps from p2 along (1, 2), whose length is sqrt 5, so a distance of sqrt 2 is a factor
	// of sqrt(2 / 5) = sqrt 0.4.
	const Vector magnitudeMiddle = (q0 * -1.0f + p1 * 9.0f + p2 * 9.0f - q3) * (1.0f / 16.0f);
	struct Case
	{
		// Kinds 7 to 9 are left out here and checked after the loop.
		int kind;
		// The B-spline misses its control points: its values are (1 + 4 + 2) / 6 = 7/6 at the
		// start, (1 + 23 + 46 + 4) / 48 = 74/48 in the middle and (1 + 8 + 4) / 6 = 13/6 at the
		// end. The exponential decay leaves 0.001 of the step from 1 to 2 at the end, hence 1.999,
		// and the square root of 0.001 halfway.
		Vector at0, at05, at1;
	} cases[] = {
		{0, p1, catmullMiddle, p2},
		{1, p1, catmullMiddle, p2},
		{2, p1, Vector(s, 1 + s, 0), p2},
		{3, p1, Vector(1 - s, 2 - s, 0), p2},
		{4, p1, Vector(0.5f, 1.5f, 0), p2},
		{5, Vector(0, 1 + 1.0f / 6.0f, 0), Vector(0.5f, 1 + 26.0f / 48.0f, 0), Vector(1, 1 + 7.0f / 6.0f, 0)},
		{6, p1, Vector(0.5f, 1.5f, 0), p2},
		{10, p1, Vector(0.5f, 1.5f, 0), p2},
		{11, p1, catmullMiddle, p2},
		{12, p1, magnitudeMiddle, p2},
		// The tangent: (p2 - p0) / 2 at the start, (p3 - p1) / 2 at the end.
		{13, Vector(1, 0.5f, 0), Vector(1, 1, 0), Vector(1, 1.5f, 0)},
		{14, Vector(0, 1, 0), Vector(0, 2 - std::sqrt(0.001f), 0), Vector(0, 1.999f, 0)},
		{15, Vector(0, 1, 0), Vector(0, 1, 0), Vector(0, 1, 0)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(kNames[c.kind]);
		// No case expects 9, so a kind that left the output untouched would fail.
		Vector out(9, 9, 9);
		InterpolateCurve(c.kind, p0, p1, p2, p3, 0.0f, out);
		EXPECT_TRUE(VectorsNear(out, c.at0));
		InterpolateCurve(c.kind, p0, p1, p2, p3, 0.5f, out);
		EXPECT_TRUE(VectorsNear(out, c.at05));
		InterpolateCurve(c.kind, p0, p1, p2, p3, 1.0f, out);
		EXPECT_TRUE(VectorsNear(out, c.at1));
	}

	// The Kochanek-Bartels kinds pass through the ends and differ by bias.
	Vector middle[3];
	for (int kind = 7; kind <= 9; ++kind)
	{
		SCOPED_TRACE(kNames[kind]);
		Vector out;
		InterpolateCurve(kind, p0, p1, p2, p3, 0.0f, out);
		EXPECT_TRUE(VectorsNear(out, p1));
		InterpolateCurve(kind, p0, p1, p2, p3, 1.0f, out);
		EXPECT_TRUE(VectorsNear(out, p2));
		InterpolateCurve(kind, p0, p1, p2, p3, 0.5f, middle[kind - 7]);
	}
	// Since these kinds share their end points, the middle is where the bias can be seen.
	EXPECT_NE(middle[0].y, middle[1].y);
	EXPECT_NE(middle[1].y, middle[2].y);

	// The exponential decay only moves forward in time.
	Vector out;
	// With p1 and p2 exchanged the segment runs from x = 1 back to x = 0. The value then does not
	// decay but stays at the 2 it starts from.
	InterpolateCurve(14, p0, p2, p1, p3, 0.5f, out);
	EXPECT_EQ(out, Vector(0, 2, 0));
}

// Unevenly spaced points tell the spline forms apart: each kind must evaluate
// the spline named for it, with its parameters.
TEST(InterpolateCurve, SplineFormsOfNormalizedAndUnnormalizedEvaluation)
{
	const Vector p0(-3, 0, 0), p1(0, 1, 0), p2(1, 2, 0), p3(5, 0, 0);
	const float t = 0.3f;
	Vector catmull, catmullNormalized, magnitude, tangent, bspline, smooth, smoothNormalized;
	CatmullRomSpline(p0, p1, p2, p3, t, catmull);
	CatmullRomSplineNormalized(p0, p1, p2, p3, t, catmullNormalized);
	CatmullRomSplineMagnitude(p0, p1, p2, p3, t, magnitude);
	CatmullRomTangent(p0, p1, p2, p3, t, tangent);
	BSplineEvaluate(p0, p1, p2, p3, t, bspline);
	SmoothStepSpline(p0, p1, p2, p3, t, smooth);
	SmoothStepSplineNormalized(p0, p1, p2, p3, t, smoothNormalized);
	// If both forms agreed at these points, the table below could not tell which one was
	// evaluated. The Kochanek-Bartels check further down has the same purpose.
	ASSERT_FALSE(VectorsNear(catmull, catmullNormalized));

	Vector kochanek[3], kochanekNormalized[3];
	// In the order of kinds 7, 8 and 9, so that index i belongs to kind 7 + i.
	const float biases[3] = {0.0f, -1.0f, 1.0f};
	for (int i = 0; i < 3; ++i)
	{
		KochanekBartelsSpline(0.77f, biases[i], 0.77f, p0, p1, p2, p3, t, kochanek[i]);
		KochanekBartelsSplineNormalized(0.77f, biases[i], 0.77f, p0, p1, p2, p3, t, kochanekNormalized[i]);
	}
	ASSERT_FALSE(VectorsNear(kochanek[0], kochanekNormalized[0]));

	struct Case
	{
		int kind;
		// Kinds 12 and 13 become the plain Catmull-Rom in the unnormalized form, whereas 5 and 11
		// evaluate the same spline in both.
		Vector normalized, unnormalized;
	} cases[] = {
		{0, catmullNormalized, catmull},
		{1, catmullNormalized, catmull},
		{5, bspline, bspline},
		{7, kochanekNormalized[0], kochanek[0]},
		{8, kochanekNormalized[1], kochanek[1]},
		{9, kochanekNormalized[2], kochanek[2]},
		{10, smoothNormalized, smooth},
		{11, catmull, catmull},
		{12, magnitude, catmull},
		{13, tangent, catmull},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(kNames[c.kind]);
		Vector out;
		InterpolateCurve(c.kind, p0, p1, p2, p3, t, out);
		EXPECT_TRUE(VectorsNear(out, c.normalized));
		InterpolateCurveUnnormalized(c.kind, p0, p1, p2, p3, t, out);
		EXPECT_TRUE(VectorsNear(out, c.unnormalized));
	}
	// The kinds computed here are the same in both forms.
	for (int kind : {2, 3, 4, 6, 14, 15})
	{
		Vector a, b;
		InterpolateCurve(kind, p0, p1, p2, p3, t, a);
		InterpolateCurveUnnormalized(kind, p0, p1, p2, p3, t, b);
		EXPECT_EQ(a, b) << kind;
	}
}

TEST(InterpolateCurve, UnknownKindWarnsAndFallsBack)
{
	const Vector p0(-3, 0, 0), p1(0, 1, 0), p2(1, 2, 0), p3(5, 0, 0);
	Vector expected, out;
	{
		// Each block has a capture of its own, so the two warnings are not added together.
		CSpewCapture spew;
		InterpolateCurve(16, p0, p1, p2, p3, 0.3f, out);
		EXPECT_EQ(spew.Text(SPEW_WARNING), "Unknown interpolation type 16\n");
	}
	CatmullRomSplineNormalized(p0, p1, p2, p3, 0.3f, expected);
	// An unknown kind ends in the same spline as kind 0 of the form that was called: normalized
	// here, plain for the call below.
	EXPECT_EQ(out, expected);
	{
		CSpewCapture spew;
		InterpolateCurveUnnormalized(200, p0, p1, p2, p3, 0.3f, out);
		EXPECT_EQ(spew.Text(SPEW_WARNING), "Unknown interpolation type 200\n");
	}
	CatmullRomSpline(p0, p1, p2, p3, 0.3f, expected);
	EXPECT_EQ(out, expected);

	// A known kind says nothing.
	CSpewCapture spew;
	InterpolateCurve(15, p0, p1, p2, p3, 0.3f, out);
	EXPECT_TRUE(spew.Entries().empty());
}

// ---------------------------------------------------------------------------
// Intervals

TEST(Intervals, ParseAndDraw)
{
	struct Case
	{
		// The second number is an end, stored as its distance from the start: -2.5 to 7.5 gives a
		// range of 10. Ends in falling order are not exchanged, so "3,1" gives -2. A missing or
		// empty end gives range 0, and a third number is ignored.
		const char *text;
		float start, range;
	} cases[] = {
		{"5,10", 5, 5}, {"5", 5, 0}, {"", 0, 0}, {"-2.5,7.5", -2.5f, 10}, {"5,", 5, 0}, {"3,1", 3, -2}, {"1,2,9", 1, 1},
	};
	for (const Case &c : cases)
	{
		const interval_t interval = ParseInterval(c.text);
		EXPECT_FLOAT_EQ(interval.start, c.start) << c.text;
		EXPECT_FLOAT_EQ(interval.range, c.range) << c.text;
	}
	const interval_t none = ParseInterval(nullptr);
	EXPECT_EQ(none.start, 0.0f);
	EXPECT_EQ(none.range, 0.0f);

	// A zero range gives the start without drawing a random number.
	RandomSeed(42);
	const float first = RandomFloat(0.0f, 1.0f);
	RandomSeed(42);
	EXPECT_EQ(RandomInInterval(interval_t{3.0f, 0.0f}), 3.0f);
	EXPECT_EQ(RandomFloat(0.0f, 1.0f), first);

	RandomSeed(42);
	const float drawn = RandomInInterval(interval_t{3.0f, 2.0f});
	RandomSeed(42);
	// Equality after reseeding shows that the result is the start plus one draw from 0 to the
	// range.
	EXPECT_EQ(drawn, 3.0f + RandomFloat(0.0f, 2.0f));
	EXPECT_GE(drawn, 3.0f);
	EXPECT_LE(drawn, 5.0f);
}
