/*
 * Converts between 16-bit and 32-bit floats by splitting the bits into sign, exponent and mantissa
 * and rebiasing the exponent, with ldexp used just for half denormals.
 */
#include "tier1/halffloat.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint16 kSignBit = 0x8000;
constexpr uint16 kLargestHalf = 0x7BFF;  // 65504
constexpr int kHalfBias = 15;
constexpr int kFloatBias = 127;
} // namespace

float HalfToFloat(uint16 half)
{
	const uint32 sign = (half & kSignBit) ? 0x80000000u : 0u;
	const int exponent = (half >> 10) & 0x1F;
	const uint32 mantissa = half & 0x3FF;
	if (exponent == 0x1F)
	{
		if (mantissa != 0)
			return 0.0f;
		return sign ? -65504.0f : 65504.0f;
	}
	if (exponent == 0)
	{
		const float value = std::ldexp(static_cast<float>(mantissa), -24);
		return sign ? -value : value;
	}
	// The exponent is rebiased and the ten mantissa bits go to the top of the 23: 0x3C00 has
	// exponent 15, which becomes 127, giving 0x3F800000, or 1.0.
	const uint32 bits = sign | (static_cast<uint32>(exponent - kHalfBias + kFloatBias) << 23) | (mantissa << 13);
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

uint16 FloatToHalf(float value)
{
	uint32 bits;
	memcpy(&bits, &value, sizeof(bits));
	const uint16 sign = (bits & 0x80000000u) ? kSignBit : 0;
	const int exponent = static_cast<int>((bits >> 23) & 0xFF);
	const uint32 mantissa = bits & 0x7FFFFF;
	if (exponent == 0xFF)
		return mantissa ? sign : static_cast<uint16>(sign | kLargestHalf);
	const int halfExponent = exponent - kFloatBias + kHalfBias;
	if (halfExponent >= 0x1F)
		return static_cast<uint16>(sign | kLargestHalf);
	if (halfExponent <= 0)
	{
		// Denormal: the value in units of 2^-24, truncated (0 below 2^-24).
		const float magnitude = std::fabs(value);
		// A magnitude reaching this branch is below 2^-14, so units stays below 1024 and cannot
		// spill into the exponent bits.
		const float units = std::ldexp(magnitude, 24);
		return static_cast<uint16>(sign | (units >= 1.0f ? static_cast<uint16>(units) : 0));
	}
	return static_cast<uint16>(sign | (halfExponent << 10) | (mantissa >> 13));
}
