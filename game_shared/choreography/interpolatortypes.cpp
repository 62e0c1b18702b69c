#include "game_shared/choreography/interpolatortypes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/splines.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

namespace
{
struct CurveKindInfo
{
	const char *name;
	const char *printableName;
};

// Indexed by kind number; the numbers are stored in scene files.
const CurveKindInfo g_CurveKinds[CURVE_KIND_COUNT] = {
	{"default", "Default"},
	{"catmullrom_normalize_x", "Catmull-Rom (Norm X)"},
	{"easein", "Ease In"},
	{"easeout", "Ease Out"},
	{"easeinout", "Ease In/Out"},
	{"bspline", "B-Spline"},
	{"linear_interp", "Linear Interp."},
	{"kochanek", "Kochanek-Bartels"},
	{"kochanek_early", "Kochanek-Bartels Early"},
	{"kochanek_late", "Kochanek-Bartels Late"},
	{"simple_cubic", "Simple Cubic"},
	{"catmullrom", "Catmull-Rom"},
	{"catmullrom_normalize", "Catmull-Rom (Norm)"},
	{"catmullrom_tangent", "Catmull-Rom (Tangent)"},
	{"exponential_decay", "Exponential Decay"},
	{"hold", "Hold"},
};

struct CurveQuickKey
{
	char key;
	int inKind;
	int outKind;
};

const CurveQuickKey g_CurveQuickKeys[] = {
	{'1', 1, 1}, {'2', 2, 3}, {'3', 2, 2}, {'4', 3, 3}, {'5', 5, 5},
	{'6', 6, 6}, {'7', 7, 7}, {'8', 8, 8}, {'9', 9, 9}, {'0', 10, 10},
};

const float CURVE_PI = 3.14159265358979323846f;
const char CURVE_PAIR_PREFIX[] = "curve_";
const char CURVE_PAIR_SEPARATOR[] = "_to_curve_";
// The longest text the parsers read, without the terminator.
const int CURVE_TEXT_MAX = 127;

inline bool KnownKind(int kind)
{
	return kind >= 0 && kind < CURVE_KIND_COUNT;
}

// a + s (b - a).
inline Vector Lerp(const Vector &a, const Vector &b, float s)
{
	return a + (b - a) * s;
}

// The kinds whose value is computed here rather than by a spline of the
// foundation library; false for the spline kinds.
bool EvaluateSimpleKind(int kind, const Vector &p1, const Vector &p2, float t, Vector &out)
{
	switch (kind)
	{
	case 2:  // easein
		out = Lerp(p1, p2, sinf(t * CURVE_PI * 0.5f));
		return true;
	case 3:  // easeout
		out = Lerp(p1, p2, 1.0f - sinf((t + 1.0f) * CURVE_PI * 0.5f));
		return true;
	case 4:  // easeinout
		out = Lerp(p1, p2, 3.0f * t * t - 2.0f * t * t * t);
		return true;
	case 6:  // linear_interp
		out = Lerp(p1, p2, t);
		return true;
	case 14:  // exponential_decay: only the value
		out.Init();
		if (p2.x > p1.x)
			out.y = p1.y + (1.0f - powf(0.001f, t)) * (p2.y - p1.y);
		else
			out.y = p1.y;
		return true;
	case 15:  // hold: only the value
		out.Init(0.0f, p1.y, 0.0f);
		return true;
	default:
		return false;
	}
}
}  // namespace

int CurveKindFromName(const char *name)
{
	if (!name)
		return 0;
	for (int kind = 0; kind < CURVE_KIND_COUNT; ++kind)
	{
		if (!V_CompareNoCase(name, g_CurveKinds[kind].name))
			return kind;
	}
	return 0;
}

const char *CurveKindName(int kind, bool printable)
{
	if (!KnownKind(kind))
		kind = 0;
	return printable ? g_CurveKinds[kind].printableName : g_CurveKinds[kind].name;
}

int ParseCurvePairName(const char *text)
{
	if (!text)
		return 0;
	char buffer[CURVE_TEXT_MAX + 1];
	V_CopyString(buffer, text, sizeof(buffer));

	const int prefixLength = sizeof(CURVE_PAIR_PREFIX) - 1;
	if (V_CompareNoCaseN(buffer, CURVE_PAIR_PREFIX, prefixLength) != 0)
		return 0;
	char *separator = V_FindNoCase(buffer + prefixLength, CURVE_PAIR_SEPARATOR);
	if (!separator)
		return 0;
	*separator = '\0';
	const int inKind = CurveKindFromName(buffer + prefixLength);
	const int outKind = CurveKindFromName(separator + sizeof(CURVE_PAIR_SEPARATOR) - 1);
	return (inKind << 8) | outKind;
}

const char *DescribeCurvePair(int pair, bool printable)
{
	static char s_Description[256];
	int inKind, outKind;
	SplitCurvePair(pair, inKind, outKind);
	if (printable)
	{
		V_FormatToBuffer(s_Description, sizeof(s_Description), "%s <-> %s", CurveKindName(inKind, true),
						 CurveKindName(outKind, true));
	}
	else
	{
		V_FormatToBuffer(s_Description, sizeof(s_Description), "curve_%s_to_curve_%s", CurveKindName(inKind, false),
						 CurveKindName(outKind, false));
	}
	return s_Description;
}

void SplitCurvePair(int pair, int &inKind, int &outKind)
{
	inKind = (pair >> 8) & 0xFF;
	outKind = pair & 0xFF;
}

int CurvePairForKey(char key)
{
	for (const CurveQuickKey &entry : g_CurveQuickKeys)
	{
		if (entry.key == key)
			return (entry.inKind << 8) | entry.outKind;
	}
	return -1;
}

void KochanekParametersForCurve(int kind, float &tension, float &bias, float &continuity)
{
	tension = bias = continuity = 0.0f;
	switch (kind)
	{
	case 7:
		tension = 0.77f;
		continuity = 0.77f;
		break;
	case 8:
		tension = 0.77f;
		bias = -1.0f;
		continuity = 0.77f;
		break;
	case 9:
		tension = 0.77f;
		bias = 1.0f;
		continuity = 0.77f;
		break;
	default:
		break;
	}
}

void InterpolateCurve(int kind, const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3, float t,
					  Vector &out)
{
	if (!KnownKind(kind))
	{
		Warning("Unknown interpolation type %d\n", kind);
		kind = 0;
	}
	// Computed into a local so that out may be one of the control points.
	Vector result(0.0f, 0.0f, 0.0f);
	if (!EvaluateSimpleKind(kind, p1, p2, t, result))
	{
		switch (kind)
		{
		case 5:
			BSplineEvaluate(p0, p1, p2, p3, t, result);
			break;
		case 7:
		case 8:
		case 9:
		{
			float tension, bias, continuity;
			KochanekParametersForCurve(kind, tension, bias, continuity);
			KochanekBartelsSplineNormalized(tension, bias, continuity, p0, p1, p2, p3, t, result);
			break;
		}
		case 10:
			SmoothStepSplineNormalized(p0, p1, p2, p3, t, result);
			break;
		case 11:
			CatmullRomSpline(p0, p1, p2, p3, t, result);
			break;
		case 12:
			CatmullRomSplineMagnitude(p0, p1, p2, p3, t, result);
			break;
		case 13:
			CatmullRomTangent(p0, p1, p2, p3, t, result);
			break;
		default:  // 0 and 1
			CatmullRomSplineNormalized(p0, p1, p2, p3, t, result);
			break;
		}
	}
	out = result;
}

void InterpolateCurveUnnormalized(int kind, const Vector &p0, const Vector &p1, const Vector &p2, const Vector &p3,
								  float t, Vector &out)
{
	Vector result(0.0f, 0.0f, 0.0f);
	if (!KnownKind(kind))
	{
		Warning("Unknown interpolation type %d\n", kind);
		CatmullRomSpline(p0, p1, p2, p3, t, result);
		out = result;
		return;
	}
	if (!EvaluateSimpleKind(kind, p1, p2, t, result))
	{
		switch (kind)
		{
		case 5:
			BSplineEvaluate(p0, p1, p2, p3, t, result);
			break;
		case 7:
		case 8:
		case 9:
		{
			float tension, bias, continuity;
			KochanekParametersForCurve(kind, tension, bias, continuity);
			KochanekBartelsSpline(tension, bias, continuity, p0, p1, p2, p3, t, result);
			break;
		}
		case 10:
			SmoothStepSpline(p0, p1, p2, p3, t, result);
			break;
		default:  // 0, 1, 11, 12 and 13
			CatmullRomSpline(p0, p1, p2, p3, t, result);
			break;
		}
	}
	out = result;
}

interval_t ParseInterval(const char *text)
{
	interval_t interval = {0.0f, 0.0f};
	if (!text)
		return interval;
	char buffer[CURVE_TEXT_MAX + 1];
	V_CopyString(buffer, text, sizeof(buffer));

	// The comma-separated numbers; empty fields are skipped.
	const char *numbers[2] = {nullptr, nullptr};
	int count = 0;
	for (char *field = buffer; count < 2;)
	{
		char *comma = strchr(field, ',');
		if (comma)
			*comma = '\0';
		if (*field)
			numbers[count++] = field;
		if (!comma)
			break;
		field = comma + 1;
	}
	if (count == 0)
		return interval;
	interval.start = static_cast<float>(strtod(numbers[0], nullptr));
	if (count > 1)
		interval.range = static_cast<float>(strtod(numbers[1], nullptr)) - interval.start;
	return interval;
}

float RandomInInterval(const interval_t &interval)
{
	if (interval.range == 0.0f)
		return interval.start;
	return interval.start + RandomFloat(0.0f, interval.range);
}
