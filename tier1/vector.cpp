// Vector operations that are not inline.
#include "tier1/vector.h"

#include "tier1/mathlib_impl.h"

void VectorRotateYaw(const Vector &in, float yaw, Vector &out)
{
	const Vector source = in;
	float s, c;
	ExactSinCos(yaw * MATH_DEG_TO_RAD, s, c);
	out.x = c * source.x - s * source.y;
	out.y = c * source.y + s * source.x;
	out.z = source.z;
}
