// Small arithmetic routines of the game code.
#pragma once

// x to the power of n by repeated squaring of |n|; the reciprocal for a
// negative n; 1 for n 0.
float FloatPowerInt(float x, int n);
