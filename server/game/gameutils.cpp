#include "server/game/gameutils.h"

float FloatPowerInt(float x, int n)
{
	// The magnitude as unsigned, so that the most negative integer has one.
	unsigned int exponent = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
	float result = 1.0f;
	float square = x;
	while (exponent)
	{
		if (exponent & 1u)
			result *= square;
		square *= square;
		exponent >>= 1;
	}
	return n < 0 ? 1.0f / result : result;
}
