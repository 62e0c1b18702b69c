// Remapping of a value between two ranges: clamped linear, and the smooth
// spline.
#pragma once

// Maps value from the range a..b onto c..d, clamped to c..d. An empty range
// (a == b, e.g. a falloff of radius 0) gives d, the full value, instead of
// dividing by zero.
float RemapValueClamped(float value, float a, float b, float c, float d);
// c + (3t^2 - 2t^3)(d - c) with t = (value - a) / (b - a): eases in and out
// between c and d as value runs from a to b (not clamped).
float SimpleSplineRemap(float value, float a, float b, float c, float d);
