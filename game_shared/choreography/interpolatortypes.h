// Interpolation curve kinds: the curves that choreographed scenes store on
// their curve segments, addressed by number (stored in scene files) and by
// name, with the evaluation of any kind between four control points; and the
// number intervals of the response system.
//
// A curve runs from p1 (t = 0) to p2 (t = 1) with p0 and p3 as neighbours;
// scene curves use x as time and y as value. A curve pair is a 16-bit value
// with the incoming kind in the high byte and the outgoing kind in the low
// byte; its text form is "curve_<in>_to_curve_<out>".
#pragma once

#include "tier1/vector.h"

// Kinds are numbered 0 to CURVE_KIND_COUNT - 1; 0 is "default".
#define CURVE_KIND_COUNT 16

// The kind of a name, compared without regard to case; 0 when none matches.
int CurveKindFromName(const char *name);
// The name ("easein") or printable name ("Ease In") of a kind; kinds outside
// the table give "default" or "Default".
const char *CurveKindName(int kind, bool printable);

// The pair of a text "curve_<in>_to_curve_<out>" (prefix and separator
// compared without regard to case, at most 127 characters used); 0 for text of
// another form.
int ParseCurvePairName(const char *text);
// "curve_<in>_to_curve_<out>", or "<In> <-> <Out>" with the printable names.
// The text lives in one static buffer that the next call overwrites.
const char *DescribeCurvePair(int pair, bool printable);
// The incoming (high byte) and outgoing (low byte) kinds of a pair.
void SplitCurvePair(int pair, int &inKind, int &outKind);
// The pair of a quick key ('0' to '9'); -1 for any other key.
int CurvePairForKey(char key);
// The Kochanek-Bartels parameters of kinds 7, 8 and 9; zeros for any other kind.
void KochanekParametersForCurve(int kind, float &tension, float &bias, float &continuity);

// The point at t of the curve of the given kind. An unknown kind is reported
// with a warning and evaluated as kind 0.
void InterpolateCurve(int kind, const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
					  Vector &out);
// The same with the spline forms that do not respace the outer points: the
// Catmull-Rom kinds evaluate CatmullRomSpline, the Kochanek-Bartels kinds
// KochanekBartelsSpline, kind 10 SmoothStepSpline. An unknown kind is reported
// and evaluated with CatmullRomSpline.
void InterpolateCurveUnnormalized(int kind, const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3,
								  float t, Vector &out);

// A number interval: its start and range (maximum - minimum).
struct interval_t
{
	float start;
	float range;
};

// "a" gives (a, 0), "a,b" gives (a, b - a); empty text gives (0, 0). At most
// 127 characters are used.
interval_t ParseInterval(const char *text);
// The start when the range is 0, else start + RandomFloat(0, range).
float RandomInInterval(const interval_t &interval);
