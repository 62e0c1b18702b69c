// Scalar shaping curves and small polynomial solvers.
#include "tier1/curves.h"

#include <cmath>

#include "tier1/splines.h"

// Shapes values with curves meant for inputs from 0 to 1, squeezes values into a range, and solves
// or fits quadratics. The functions keep no state; SmoothCurveShaped chains three of the curves,
// and both public fits share FitQuadratic.
static const double PI = 3.14159265358979323846;

float BiasCurve(float x, float amount)
{
	// -1.4427 is about 1 / ln(0.5), so the curve passes through amount at x = 0.5: an amount of
	// 0.25 gives exponent 2, and 0.5 squared is 0.25. The amount must be above 0.
	float exponent = static_cast<float>(std::log(static_cast<double>(amount))) * -1.4427f;
	return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(exponent)));
}

float GainCurve(float x, float amount)
{
	// An amount of 0.5 gives exponent 1, a straight line; it must stay below 1. With 0.75 the
	// exponent is 2, so 0.25 maps to 0.125 and 0.75 to 0.875.
	float exponent = static_cast<float>(std::log(1.0 - static_cast<double>(amount))) * -1.4427f;
	if (x < 0.5f)
		return 0.5f * static_cast<float>(std::pow(2.0 * x, static_cast<double>(exponent)));
	return 1.0f - 0.5f * static_cast<float>(std::pow(2.0 - 2.0 * x, static_cast<double>(exponent)));
}

float SmoothCurveCos(float x)
{
	return static_cast<float>((1.0 - std::cos(PI * x)) * 0.5);
}

float MoveCurvePeak(float x, float peak)
{
	// Two straight pieces that meet at 0.5 when x equals peak. With peak 0.25, x = 0.625 gives
	// 0.75.
	if (x < peak)
		return x / peak * 0.5f;
	return 0.5f + (x - peak) * 0.5f / (1.0f - peak);
}

float SmoothCurveShaped(float x, float peak, float sharpness)
{
	return SmoothCurveCos(GainCurve(MoveCurvePeak(x, peak), sharpness));
}

float SmoothStep(float x)
{
	// The input is not clamped: x = 2 gives -4.
	return 3.0f * x * x - 2.0f * x * x * x;
}

float RangeCompress(float value, float minimum, float maximum, float base)
{
	// Maps the range to -1..1; maximum must differ from minimum. Values up to 0.75 from the middle
	// stay as they are.
	float f = 2.0f * (value + base - minimum) / (maximum - minimum) - 1.0f;
	float magnitude = std::fabs(f);
	if (magnitude > 0.75f)
	{
		// g reaches 1 at a magnitude of 2, and beyond that the result is the limit itself: with
		// range 0 to 10 and base 0, 20 gives f = 3 and returns 10.
		float g = (magnitude - 0.75f) * 0.8f;
		float squeezed = (g < 1.0f) ? HermiteSplineScalar(0.75f, 1.0f, 0.75f, 0.0f, g) : 1.0f;
		f = (f < 0.0f) ? -squeezed : squeezed;
	}
	float h = (f + 1.0f) * 0.5f;
	return minimum * (1.0f - h) + maximum * h - base;
}

bool SolveQuadratic(float a, float b, float c, float &root1, float &root2)
{
	// Without a square term the equation is linear and both roots get its one solution.
	if (a == 0.0f)
	{
		if (b != 0.0f)
		{
			root1 = root2 = -c / b;
			return true;
		}
		if (c == 0.0f)
		{
			root1 = root2 = 0.0f;
			return true;
		}
		return false;
	}
	float discriminant = b * b - 4.0f * a * c;
	if (discriminant < 0.0f)
		return false;
	float root = std::sqrt(discriminant);
	// root1 is the larger root when a is positive: 1, -3, 2 gives 2 and 1.
	root1 = (root - b) / (2.0f * a);
	root2 = (-b - root) / (2.0f * a);
	return true;
}

// The quadratic through three points by Lagrange's form.
static bool FitQuadratic(double x1, double y1, double x2, double y2, double x3, double y3, float &a, float &b,
						 float &c)
{
	// Two equal x values would make the denominator 0.
	if (x1 == x2 || x1 == x3 || x2 == x3)
		return false;
	double denominator = (x1 - x2) * (x1 - x3) * (x2 - x3);
	a = static_cast<float>((x3 * (y2 - y1) + x2 * (y1 - y3) + x1 * (y3 - y2)) / denominator);
	b = static_cast<float>((x3 * x3 * (y1 - y2) + x2 * x2 * (y3 - y1) + x1 * x1 * (y2 - y3)) / denominator);
	c = static_cast<float>(
		(x2 * x3 * (x2 - x3) * y1 + x3 * x1 * (x3 - x1) * y2 + x1 * x2 * (x1 - x2) * y3) / denominator);
	return true;
}

bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float &a, float &b,
							   float &c)
{
	return FitQuadratic(x1, y1, x2, y2, x3, y3, a, b, c);
}

bool FitReciprocalQuadratic(float x1, float y1, float x2, float y2, float x3, float y3, float &a, float &b, float &c)
{
	if (y1 == 0.0f || y2 == 0.0f || y3 == 0.0f)
		return false;
	// Fits 1/y, so the curve is y = 1 / (a*x*x + b*x + c).
	return FitQuadratic(x1, 1.0 / y1, x2, 1.0 / y2, x3, 1.0 / y3, a, b, c);
}
