// Vector (a position or direction) and QAngle (pitch, yaw, roll in degrees).
//
// World axes are right-handed with z up; the angles (0, 0, 0) look along +x
// with +y to the left; positive pitch looks down and yaw turns
// counter-clockwise seen from above. Default construction leaves the
// components unset so that arrays of them cost nothing to build.
#pragma once

#include <cmath>

#include "tier1/mathlib.h"

struct Vector
{
	float x, y, z;

	Vector() = default;
	constexpr Vector(float ix, float iy, float iz) : x(ix), y(iy), z(iz) {}

	void Init(float ix = 0.0f, float iy = 0.0f, float iz = 0.0f)
	{
		x = ix;
		y = iy;
		z = iz;
	}

	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	float *Base() { return &x; }
	const float *Base() const { return &x; }

	// Each component a uniform random value from minimum to maximum: the
	// platform's RandomInt (0..32767) scaled, drawn for x, y, z in order.
	void RandomInRange(float minimum, float maximum);

	bool operator==(const Vector &v) const { return x == v.x && y == v.y && z == v.z; }
	bool operator!=(const Vector &v) const { return !(*this == v); }

	Vector operator+(const Vector &v) const { return Vector(x + v.x, y + v.y, z + v.z); }
	Vector operator-(const Vector &v) const { return Vector(x - v.x, y - v.y, z - v.z); }
	Vector operator-() const { return Vector(-x, -y, -z); }
	Vector &operator+=(const Vector &v)
	{
		x += v.x;
		y += v.y;
		z += v.z;
		return *this;
	}
	Vector &operator-=(const Vector &v)
	{
		x -= v.x;
		y -= v.y;
		z -= v.z;
		return *this;
	}
	Vector operator*(float f) const { return Vector(x * f, y * f, z * f); }
	Vector operator/(float f) const
	{
		float inv = 1.0f / f;
		return Vector(x * inv, y * inv, z * inv);
	}

	float Length() const { return MathSqrt(x * x + y * y + z * z); }
	float DistanceTo(const Vector &point) const { return (*this - point).Length(); }
};

inline Vector operator*(float f, const Vector &v)
{
	return v * f;
}

struct QAngle
{
	float x, y, z;  // pitch, yaw, roll

	QAngle() = default;
	constexpr QAngle(float pitch, float yaw, float roll) : x(pitch), y(yaw), z(roll) {}

	void Init(float pitch = 0.0f, float yaw = 0.0f, float roll = 0.0f)
	{
		x = pitch;
		y = yaw;
		z = roll;
	}

	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }
	float *Base() { return &x; }
	const float *Base() const { return &x; }

	bool operator==(const QAngle &a) const { return x == a.x && y == a.y && z == a.z; }
	bool operator!=(const QAngle &a) const { return !(*this == a); }
};

// Component-wise arithmetic.

inline Vector VectorSum(const Vector &a, const Vector &b)
{
	return a + b;
}
inline void VectorAdd(const Vector &a, const Vector &b, Vector &out)
{
	out.x = a.x + b.x;
	out.y = a.y + b.y;
	out.z = a.z + b.z;
}
inline void VectorSubtract(const Vector &a, const Vector &b, Vector &out)
{
	out.x = a.x - b.x;
	out.y = a.y - b.y;
	out.z = a.z - b.z;
}
inline Vector VectorScaleByFloat(const Vector &v, float f)
{
	return v * f;
}
inline void VectorScale(const Vector &v, float f, Vector &out)
{
	out.x = v.x * f;
	out.y = v.y * f;
	out.z = v.z * f;
}
// out = start + scale * direction; out may be start or direction.
inline void VectorMultiplyAdd(const Vector &start, float scale, const Vector &direction, Vector &out)
{
	out.x = start.x + scale * direction.x;
	out.y = start.y + scale * direction.y;
	out.z = start.z + scale * direction.z;
}

inline float DotProduct(const Vector &a, const Vector &b)
{
	return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float DotProductAbs(const Vector &a, const Vector &b)
{
	float dx = a.x * b.x, dy = a.y * b.y, dz = a.z * b.z;
	return (dx < 0.0f ? -dx : dx) + (dy < 0.0f ? -dy : dy) + (dz < 0.0f ? -dz : dz);
}

// out = a x b on plain float triples; out must not be a or b.
inline void CrossProduct3D(const float *a, const float *b, float *out)
{
	out[0] = a[1] * b[2] - a[2] * b[1];
	out[1] = a[2] * b[0] - a[0] * b[2];
	out[2] = a[0] * b[1] - a[1] * b[0];
}
// out = a x b; out must not be a or b.
inline void VectorCrossProduct(const Vector &a, const Vector &b, Vector &out)
{
	CrossProduct3D(a.Base(), b.Base(), out.Base());
}

// Whether every component is a finite number (neither infinite nor NaN).
inline bool IsFinite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether every component is exactly zero.
inline bool IsZeroVector(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

inline bool IsFinite(const QAngle &a)
{
	return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

inline float VectorLength(const Vector &v)
{
	return v.Length();
}
// Length in the horizontal plane.
inline float LengthXY(const Vector &v)
{
	return MathSqrt(v.x * v.x + v.y * v.y);
}

// Rotates around +z by yaw degrees; out may be in.
void VectorRotateYaw(const Vector &in, float yaw, Vector &out);
// A vector whose components are drawn as Vector::RandomInRange draws them.
Vector RandomVectorInRange(float minimum, float maximum);
