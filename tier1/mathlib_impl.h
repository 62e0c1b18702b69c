// Helpers shared by the math library's sources; not for other code.
#pragma once

#include <cmath>

#include "tier0/platform.h"

// Float-to-int conversion as the processor's truncating instruction does it:
// any value outside the 32-bit range (and NaN) gives INT32_MIN, where a plain
// cast would be undefined.
int32 TruncateToInt32(double x);

// The exact sine and cosine (as opposed to the fast dispatch-table forms),
// each rounded once to float. One sincos call gives the very same values as
// separate sin and cos calls in half the time (GCC already fuses the pair;
// Clang does not).
inline void ExactSinCos(float radians, float &sine, float &cosine)
{
	double s, c;
	::sincos(static_cast<double>(radians), &s, &c);
	sine = static_cast<float>(s);
	cosine = static_cast<float>(c);
}

// static_cast<float>(std::sin(static_cast<double>(x))), bit for bit, in a
// fraction of the time for x in (0, 3.2] (slerp angles): a polynomial gives
// the sine to far better than float precision, and when the float it
// rounds to could differ from the library's (the double sits within the
// two functions' joint error of a float rounding boundary) the library
// answers instead. Other x go to the library.
inline float ExactSine(float x)
{
	if (!(x > 0.0f && x <= 3.2f))
		return static_cast<float>(std::sin(static_cast<double>(x)));
	// pi / 2 and pi, each as a double and the remainder; the subtraction of
	// x from the first part is exact over the range it is used on
	// (x within a factor 2 of it).
	constexpr double kHalfPiHigh = 1.5707963267948965580e+00;
	constexpr double kHalfPiLow = 6.1232339957367658e-17;
	constexpr double kPiHigh = 3.1415926535897931160e+00;
	constexpr double kPiLow = 1.2246467991473531772e-16;
	const double d = static_cast<double>(x);
	double y;
	auto sine = [](double r) {
		const double r2 = r * r;
		return r + r * r2 *
			(-1.0 / 6.0 +
				r2 * (1.0 / 120.0 +
					r2 * (-1.0 / 5040.0 +
						r2 * (1.0 / 362880.0 + r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0))))));
	};
	if (d <= 0.78539816339744828)
		y = sine(d);
	else if (d <= 2.3561944901923448)
	{
		// sin x = cos(pi / 2 - x).
		const double r = (kHalfPiHigh - d) + kHalfPiLow;
		const double r2 = r * r;
		y = 1.0 +
			r2 * (-1.0 / 2.0 +
				r2 * (1.0 / 24.0 +
					r2 * (-1.0 / 720.0 +
						r2 * (1.0 / 40320.0 +
							r2 * (-1.0 / 3628800.0 + r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0)))))));
	}
	else
		y = sine((kPiHigh - d) + kPiLow);  // sin x = sin(pi - x)
	// Both the polynomial's and the library's errors lie well inside 2^-40
	// of the sine.
	const double margin = std::fabs(y) * 0x1p-40;
	const float answer = static_cast<float>(y);
	if (static_cast<float>(y - margin) != answer || static_cast<float>(y + margin) != answer)
		return static_cast<float>(std::sin(d));
	return answer;
}

inline float ExactAtan2Degrees(float y, float x)
{
	return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * 57.29578f;
}
