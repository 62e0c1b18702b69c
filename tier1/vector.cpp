// Vector operations that are not inline.
#include "tier1/vector.h"

#include "tier1/mathlib_impl.h"
#include "vstdlib/random.h"

void VectorRotateYaw(const Vector &in, float yaw, Vector &out)
{
	const Vector source = in;
	float s, c;
	ExactSinCos(yaw * MATH_DEG_TO_RAD, s, c);
	out.x = c * source.x - s * source.y;
	out.y = c * source.y + s * source.x;
	out.z = source.z;
}

void Vector::RandomInRange(float minimum, float maximum)
{
	x = minimum + static_cast<float>(RandomInt(0, 32767)) * (1.0f / 32767.0f) * (maximum - minimum);
	y = minimum + static_cast<float>(RandomInt(0, 32767)) * (1.0f / 32767.0f) * (maximum - minimum);
	z = minimum + static_cast<float>(RandomInt(0, 32767)) * (1.0f / 32767.0f) * (maximum - minimum);
}

Vector RandomVectorInRange(float minimum, float maximum)
{
	Vector v;
	v.RandomInRange(minimum, maximum);
	return v;
}
