// Clamped linear remapping of a value between two ranges.
#pragma once

// Maps value from the range a..b onto c..d, clamped to c..d. An empty range
// (a == b, e.g. a falloff of radius 0) gives d, the full value, instead of
// dividing by zero.
float RemapValueClamped(float value, float a, float b, float c, float d);
