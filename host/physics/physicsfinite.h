// Checks of the numbers the game hands the physics: what is not finite
// counts as zero (or identity).
#pragma once

#include <cmath>

#include "tier1/matrix3x4.h"

inline float PhysFiniteOrZero(float value)
{
	return std::isfinite(value) ? value : 0.0f;
}

inline bool PhysIsFinite(const Matrix3x4 &m)
{
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
		{
			if (!std::isfinite(m[row][column]))
				return false;
		}
	}
	return true;
}
