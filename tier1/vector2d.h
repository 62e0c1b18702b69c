// Vector2D: a two-component vector.
#pragma once

#include "tier1/mathlib.h"

struct Vector2D
{
	float x, y;

	Vector2D() = default;
	constexpr Vector2D(float ix, float iy) : x(ix), y(iy) {}

	void Init(float ix = 0.0f, float iy = 0.0f)
	{
		x = ix;
		y = iy;
	}

	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }

	bool operator==(const Vector2D &v) const { return x == v.x && y == v.y; }
	bool operator!=(const Vector2D &v) const { return !(*this == v); }

	Vector2D operator+(const Vector2D &v) const { return Vector2D(x + v.x, y + v.y); }
	Vector2D operator-(const Vector2D &v) const { return Vector2D(x - v.x, y - v.y); }
	Vector2D operator*(float f) const { return Vector2D(x * f, y * f); }
	// Division multiplies by the reciprocal.
	Vector2D operator/(float f) const
	{
		float inv = 1.0f / f;
		return Vector2D(x * inv, y * inv);
	}

	float Length() const { return MathSqrt(x * x + y * y); }
	float DistanceTo(const Vector2D &point) const { return (*this - point).Length(); }
	float DistanceToSquared(const Vector2D &point) const
	{
		Vector2D d = *this - point;
		return d.x * d.x + d.y * d.y;
	}
};

inline float DotProduct2D(const Vector2D &a, const Vector2D &b)
{
	return a.x * b.x + a.y * b.y;
}

// out = a + s * b; out may be a or b.
inline void Vector2DMultiplyAdd(const Vector2D &a, float s, const Vector2D &b, Vector2D &out)
{
	out.x = a.x + s * b.x;
	out.y = a.y + s * b.y;
}

// Divides v by its length and returns the former length; a zero vector stays zero.
inline float NormalizeVector2D(Vector2D &v)
{
	float length = v.Length();
	if (length != 0.0f)
		v = v / length;
	else
		v.x = v.y = 0.0f;
	return length;
}
