// Float amounts that come from outside (map keys, inputs, scripts) may be any
// float; converting one beyond the int range to an int is undefined. These
// conversions hold the result to the int range instead.
#pragma once

#include <cmath>
#include <cstdint>

// Towards zero, held to the int range: an infinity gives the nearest limit,
// NaN gives 0.
inline int ClampToInt(double x)
{
	if (std::isnan(x))
		return 0;
	if (x <= static_cast<double>(INT32_MIN))
		return INT32_MIN;
	if (x >= static_cast<double>(INT32_MAX))
		return INT32_MAX;
	return static_cast<int>(x);
}
