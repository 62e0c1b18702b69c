// 16-bit half-precision floats (IEEE 754 binary16: sign bit 15, exponent
// bits 14-10 biased by 15, mantissa bits 9-0), as model files and response
// data store them.
//
// HalfToFloat: the all-ones exponent never reads as an infinity or NaN: a
// zero mantissa gives +-65504 by the sign, any other mantissa 0; a zero
// exponent gives +-mantissa x 2^-24 (denormals and zero); every other value
// is exact.
// FloatToHalf: truncates (no rounding). Magnitudes above 65504 and
// infinities give +-65504; NaN gives a zero of its sign; magnitudes below
// 2^-24 give a signed zero; 2^-24 .. 2^-14 become denormals.
#pragma once

#include "tier0/platform.h"

float HalfToFloat(uint16 half);
uint16 FloatToHalf(float value);
