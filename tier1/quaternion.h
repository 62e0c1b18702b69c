// Quaternion (x, y, z, w; w the scalar part) and RadianAngles, with the
// conversions to and from angles, matrices and axis-angle form and the
// spherical and linear blends.
//
// A unit quaternion for a rotation by angle a about unit axis n is
// (n sin(a/2), cos(a/2)). An output may be the same object as an input only
// where a function says so.
#pragma once

#include <cmath>

#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

struct Quaternion
{
	float x, y, z, w;

	Quaternion() = default;
	constexpr Quaternion(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}

	void Init(float ix = 0.0f, float iy = 0.0f, float iz = 0.0f, float iw = 0.0f)
	{
		x = ix;
		y = iy;
		z = iz;
		w = iw;
	}

	float &operator[](int i) { return (&x)[i]; }
	float operator[](int i) const { return (&x)[i]; }

	bool operator==(const Quaternion &q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
	bool operator!=(const Quaternion &q) const { return !(*this == q); }
};

// Angles in radians: x = roll (about the x axis), y = pitch, z = yaw.
struct RadianAngles
{
	float x, y, z;

	RadianAngles() = default;
	constexpr RadianAngles(float roll, float pitch, float yaw) : x(roll), y(pitch), z(yaw) {}
	explicit RadianAngles(const QAngle &angles);  // degrees to radians

	QAngle ToQAngle() const;  // radians to degrees
};

float QuaternionDot(const Quaternion &p, const Quaternion &q);
// Divides q by its length and returns the length; a zero quaternion is left.
inline float QuaternionNormalize(Quaternion &q)
{
	float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
	if (lengthSquared == 0.0f)
		return 0.0f;
	float length = std::sqrt(lengthSquared);
	q.x /= length;
	q.y /= length;
	q.z /= length;
	q.w /= length;
	return length;
}
void QuaternionConjugate(const Quaternion &p, Quaternion &out);
// The conjugate over the squared length; a zero quaternion gives its conjugate.
void QuaternionInvert(const Quaternion &p, Quaternion &out);
// out = q or -q, whichever is nearer p, so that blending p towards out takes
// the short way; out may be q.
inline void QuaternionAlign(const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	float apart = 0.0f;
	float together = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		float difference = p[i] - q[i];
		float sum = p[i] + q[i];
		apart += difference * difference;
		together += sum * sum;
	}
	if (apart > together)
		out = Quaternion(-q.x, -q.y, -q.z, -q.w);
	else if (&out != &q)
		out = q;
}
// out = p * align(p, q) (Hamilton product, p on the left); out may be p or q.
void QuaternionMultiplyAligned(const Quaternion &p, const Quaternion &q, Quaternion &out);
void QuaternionAddAligned(const Quaternion &p, const Quaternion &q, Quaternion &out);
void QuaternionSlerpRaw(const Quaternion &p, const Quaternion &q, float t, Quaternion &out);
void QuaternionSlerp(const Quaternion &p, const Quaternion &q, float t, Quaternion &out);
// Four slerps side by side: out[i] is bit for bit QuaternionSlerp(p[i], q[i],
// t[i], out[i]), or QuaternionSlerpRaw where align[i] is false. out may be p
// or q.
void QuaternionSlerp4(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out);
inline void QuaternionBlendRaw(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	const float s = 1.0f - t;
	Quaternion result(s * p.x + t * q.x, s * p.y + t * q.y, s * p.z + t * q.z, s * p.w + t * q.w);
	QuaternionNormalize(result);
	out = result;
}
inline void QuaternionBlend(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	QuaternionBlendRaw(p, aligned, t, out);
}
// Four blends side by side: out[i] is bit for bit QuaternionBlend(p[i], q[i],
// t[i], out[i]), or QuaternionBlendRaw where align[i] is false. out may be p
// or q.
void QuaternionBlend4(const Quaternion *p, const Quaternion *q, const float *t, const bool *align, Quaternion *out);
void QuaternionScaleTowardsIdentity(const Quaternion &p, float t, Quaternion &out);
// Scales the rotation angle by t.
void QuaternionScaleRotation(const Quaternion &p, float t, Quaternion &out);
// The angle in degrees of the rotation between p and q.
float QuaternionAngleDifference(const Quaternion &p, const Quaternion &q);

// The rotation part; column 3 is left as it was.
void QuaternionToMatrix3x4(const Quaternion &q, Matrix3x4 &matrix);
void QuaternionPositionToMatrix3x4(const Quaternion &q, const Vector &position, Matrix3x4 &matrix);
void Matrix3x4ToQuaternionPosition(const Matrix3x4 &matrix, Quaternion &q, Vector &position);
void QuaternionToAngles(const Quaternion &q, QAngle &angles);
void QuaternionToRadianAngles(const Quaternion &q, RadianAngles &angles);
void AnglesToQuaternion(const QAngle &angles, Quaternion &q);
void RadianAnglesToQuaternion(const RadianAngles &angles, Quaternion &q);
void AxisAngleToQuaternion(const Vector &axis, float degrees, Quaternion &q);
// The angle in degrees lies in (-180, 180]: a rotation by 270 degrees reports
// -90 about the same axis.
void QuaternionToAxisAngle(const Quaternion &q, Vector &axis, float &degrees);
// The rotation that takes the source orientation to the destination.
void AnglesDeltaToAxisAngle(const QAngle &source, const QAngle &destination, Vector &axis, float &degrees);
// The rotation of the frame with the given forward, right and up axes.
void BasisToQuaternion(const Vector &forward, const Vector &right, const Vector &up, Quaternion &q);

void RadianAnglesToMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix);
void RadianAnglesToInverseMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix);
void RadianAnglesOriginToMatrix3x4(const RadianAngles &angles, const Vector &origin, Matrix3x4 &matrix);
void Matrix3x4ToRadianAngles(const Matrix3x4 &matrix, RadianAngles &angles);
void Matrix3x4ToRadianAnglesPosition(const Matrix3x4 &matrix, RadianAngles &angles, Vector &position);

// q0 and q1 aligned to q2, each component along the three-value Hermite
// spline, then normalised.
void QuaternionSpline(const Quaternion &q0, const Quaternion &q1, const Quaternion &q2, float t, Quaternion &out);
