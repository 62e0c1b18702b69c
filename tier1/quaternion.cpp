// Quaternions: blends and conversions.
#include "tier1/quaternion.h"

#include <algorithm>
#include <cmath>

#include "tier1/mathlib_impl.h"
#include "tier1/splines.h"

static const double HALF_PI = 1.57079632679489661923;

RadianAngles::RadianAngles(const QAngle &angles)
	: x(angles.z * MATH_DEG_TO_RAD), y(angles.x * MATH_DEG_TO_RAD), z(angles.y * MATH_DEG_TO_RAD)
{
}

QAngle RadianAngles::ToQAngle() const
{
	return QAngle(y * MATH_RAD_TO_DEG, z * MATH_RAD_TO_DEG, x * MATH_RAD_TO_DEG);
}

float QuaternionDot(const Quaternion &p, const Quaternion &q)
{
	return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
}

void QuaternionConjugate(const Quaternion &p, Quaternion &out)
{
	out.x = -p.x;
	out.y = -p.y;
	out.z = -p.z;
	out.w = p.w;
}

void QuaternionInvert(const Quaternion &p, Quaternion &out)
{
	Quaternion conjugate;
	QuaternionConjugate(p, conjugate);
	float lengthSquared = QuaternionDot(p, p);
	if (lengthSquared != 0.0f)
	{
		float inverse = 1.0f / lengthSquared;
		conjugate.x *= inverse;
		conjugate.y *= inverse;
		conjugate.z *= inverse;
		conjugate.w *= inverse;
	}
	out = conjugate;
}

void QuaternionMultiplyAligned(const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	Quaternion a;
	QuaternionAlign(p, q, a);
	const Quaternion l = p;
	out.x = l.x * a.w + l.y * a.z - l.z * a.y + l.w * a.x;
	out.y = l.z * a.x - l.x * a.z + l.w * a.y + l.y * a.w;
	out.z = l.x * a.y - l.y * a.x + l.w * a.z + l.z * a.w;
	out.w = l.w * a.w - (l.x * a.x + l.y * a.y + l.z * a.z);
}

void QuaternionAddAligned(const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	Quaternion a;
	QuaternionAlign(p, q, a);
	out = Quaternion(p.x + a.x, p.y + a.y, p.z + a.z, p.w + a.w);
}

namespace
{
// The sine of a slerp's angle x, given omega and its sine already worked
// out: the mixes at weight 0 or 1 (x is then 0 or omega) need no further
// sine. sin(+-0) is +-0 exactly, so every answer is the one sin gives
// (ExactSine's too).
inline float SlerpSine(float x, float omega, float sineOmega)
{
	if (x == omega)
		return sineOmega;
	if (x == 0.0f)
		return x;
	return ExactSine(x);
}
} // namespace

void QuaternionSlerpRaw(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	const float c = QuaternionDot(p, q);
	Quaternion result;
	if (1.0f + c > 1e-6f)
	{
		float a, b;
		if (1.0f - c > 1e-6f)
		{
			const float omega = static_cast<float>(std::acos(static_cast<double>(c)));
			const float sineOmega = ExactSine(omega);
			const float s = 1.0f / sineOmega;
			a = SlerpSine((1.0f - t) * omega, omega, sineOmega) * s;
			b = SlerpSine(t * omega, omega, sineOmega) * s;
		}
		else
		{
			// Nearly equal: linear weights.
			a = 1.0f - t;
			b = t;
		}
		for (int i = 0; i < 4; ++i)
			result[i] = a * p[i] + b * q[i];
	}
	else
	{
		// Nearly opposite: turn through a quaternion perpendicular to q. All
		// four components are blended, so that t = 0 gives p and every result
		// stays a unit quaternion.
		const Quaternion perpendicular(-q.y, q.x, -q.w, q.z);
		float a = static_cast<float>(std::sin((1.0 - t) * HALF_PI));
		float b = static_cast<float>(std::sin(t * HALF_PI));
		for (int i = 0; i < 4; ++i)
			result[i] = a * p[i] + b * perpendicular[i];
	}
	out = result;
}

void QuaternionSlerp(const Quaternion &p, const Quaternion &q, float t, Quaternion &out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	QuaternionSlerpRaw(p, aligned, t, out);
}

void QuaternionScaleTowardsIdentity(const Quaternion &p, float t, Quaternion &out)
{
	const float s = 1.0f - t;
	Quaternion result(s * p.x, s * p.y, s * p.z, p.w < 0.0f ? s * p.w - t : s * p.w + t);
	QuaternionNormalize(result);
	out = result;
}

void QuaternionScaleRotation(const Quaternion &p, float t, Quaternion &out)
{
	float r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
	r = std::min(r, 1.0f);
	float s = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(std::asin(r)) * t)));
	float scale = s / (r + MATH_FLT_EPSILON);
	float w = std::sqrt(std::max(1.0f - s * s, 0.0f));
	if (p.w < 0.0f)
		w = -w;
	out = Quaternion(p.x * scale, p.y * scale, p.z * scale, w);
}

float QuaternionAngleDifference(const Quaternion &p, const Quaternion &q)
{
	Quaternion conjugate, difference;
	QuaternionConjugate(q, conjugate);
	QuaternionMultiplyAligned(p, conjugate, difference);
	// Rounding can lift the length of a half turn's axis part just above 1.
	float sine = std::sqrt(difference.x * difference.x + difference.y * difference.y + difference.z * difference.z);
	sine = std::min(sine, 1.0f);
	return 2.0f * static_cast<float>(std::asin(static_cast<double>(sine))) * MATH_RAD_TO_DEG;
}

void QuaternionToMatrix3x4(const Quaternion &q, Matrix3x4 &matrix)
{
	matrix[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
	matrix[1][0] = 2.0f * (q.x * q.y + q.w * q.z);
	matrix[2][0] = 2.0f * (q.x * q.z - q.w * q.y);

	matrix[0][1] = 2.0f * (q.x * q.y - q.w * q.z);
	matrix[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
	matrix[2][1] = 2.0f * (q.y * q.z + q.w * q.x);

	matrix[0][2] = 2.0f * (q.x * q.z + q.w * q.y);
	matrix[1][2] = 2.0f * (q.y * q.z - q.w * q.x);
	matrix[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
}

void QuaternionPositionToMatrix3x4(const Quaternion &q, const Vector &position, Matrix3x4 &matrix)
{
	const Vector origin = position;
	QuaternionToMatrix3x4(q, matrix);
	VectorToMatrix3x4Column(origin, 3, matrix);
}

void Matrix3x4ToQuaternionPosition(const Matrix3x4 &matrix, Quaternion &q, Vector &position)
{
	const Matrix3x4 &m = matrix;
	const float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
	Quaternion result;
	if (trace > 1.0000001f)
	{
		result = Quaternion(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1], trace);
	}
	else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
	{
		result = Quaternion(m[0][0] + 1.0f - m[1][1] - m[2][2], m[1][0] + m[0][1], m[2][0] + m[0][2],
							m[2][1] - m[1][2]);
	}
	else if (m[1][1] > m[2][2])
	{
		result = Quaternion(m[1][0] + m[0][1], m[1][1] + 1.0f - m[0][0] - m[2][2], m[2][1] + m[1][2],
							m[0][2] - m[2][0]);
	}
	else
	{
		result = Quaternion(m[2][0] + m[0][2], m[2][1] + m[1][2], m[2][2] + 1.0f - m[0][0] - m[1][1],
							m[1][0] - m[0][1]);
	}
	QuaternionNormalize(result);
	Matrix3x4ColumnToVector(matrix, 3, position);
	q = result;
}

void QuaternionToAngles(const Quaternion &q, QAngle &angles)
{
	Matrix3x4 m;
	QuaternionToMatrix3x4(q, m);
	Matrix3x4ToAngles(m, angles);
}

void QuaternionToRadianAngles(const Quaternion &q, RadianAngles &angles)
{
	QAngle degrees;
	QuaternionToAngles(q, degrees);
	angles = RadianAngles(degrees);
}

void AnglesToQuaternion(const QAngle &angles, Quaternion &q)
{
	RadianAnglesToQuaternion(RadianAngles(angles), q);
}

void RadianAnglesToQuaternion(const RadianAngles &angles, Quaternion &q)
{
	float sr, cr, sp, cp, sy, cy;
	ExactSinCos(angles.x * 0.5f, sr, cr);
	ExactSinCos(angles.y * 0.5f, sp, cp);
	ExactSinCos(angles.z * 0.5f, sy, cy);
	q.x = sr * cp * cy - cr * sp * sy;
	q.y = cr * sp * cy + sr * cp * sy;
	q.z = cr * cp * sy - sr * sp * cy;
	q.w = cr * cp * cy + sr * sp * sy;
}

void AxisAngleToQuaternion(const Vector &axis, float degrees, Quaternion &q)
{
	float s, c;
	ExactSinCos(degrees * MATH_DEG_TO_RAD * 0.5f, s, c);
	q = Quaternion(axis.x * s, axis.y * s, axis.z * s, c);
}

void QuaternionToAxisAngle(const Quaternion &q, Vector &axis, float &degrees)
{
	// Rounding can put w of a unit quaternion just outside [-1, 1].
	float w = std::clamp(q.w, -1.0f, 1.0f);
	float angle = 2.0f * static_cast<float>(std::acos(static_cast<double>(w))) * MATH_RAD_TO_DEG;
	if (angle > 180.0f)
		angle -= 360.0f;
	Vector direction(q.x, q.y, q.z);
	VectorNormalize(direction);
	axis = direction;
	degrees = angle;
}

void AnglesDeltaToAxisAngle(const QAngle &source, const QAngle &destination, Vector &axis, float &degrees)
{
	Quaternion sourceQ, destinationQ, sourceInverse, delta;
	AnglesToQuaternion(source, sourceQ);
	AnglesToQuaternion(destination, destinationQ);
	QuaternionScaleRotation(sourceQ, -1.0f, sourceInverse);
	QuaternionMultiplyAligned(destinationQ, sourceInverse, delta);
	QuaternionNormalize(delta);
	QuaternionToAxisAngle(delta, axis, degrees);
}

void BasisToQuaternion(const Vector &forward, const Vector &right, const Vector &up, Quaternion &q)
{
	Matrix3x4 m;
	VectorToMatrix3x4Column(forward, 0, m);
	VectorToMatrix3x4Column(-right, 1, m);
	VectorToMatrix3x4Column(up, 2, m);
	QAngle angles;
	Matrix3x4ToAngles(m, angles);
	RadianAnglesToQuaternion(RadianAngles(angles), q);
}

void RadianAnglesToMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix)
{
	AnglesToMatrix3x4(angles.ToQAngle(), matrix);
}

void RadianAnglesToInverseMatrix3x4(const RadianAngles &angles, Matrix3x4 &matrix)
{
	AnglesToInverseMatrix3x4(angles.ToQAngle(), matrix);
}

void RadianAnglesOriginToMatrix3x4(const RadianAngles &angles, const Vector &origin, Matrix3x4 &matrix)
{
	AnglesOriginToMatrix3x4(angles.ToQAngle(), origin, matrix);
}

void Matrix3x4ToRadianAngles(const Matrix3x4 &matrix, RadianAngles &angles)
{
	QAngle degrees;
	Matrix3x4ToAngles(matrix, degrees);
	angles = RadianAngles(degrees);
}

void Matrix3x4ToRadianAnglesPosition(const Matrix3x4 &matrix, RadianAngles &angles, Vector &position)
{
	Matrix3x4ColumnToVector(matrix, 3, position);
	Matrix3x4ToRadianAngles(matrix, angles);
}

void QuaternionSpline(const Quaternion &q0, const Quaternion &q1, const Quaternion &q2, float t, Quaternion &out)
{
	Quaternion a0, a1;
	QuaternionAlign(q2, q0, a0);
	QuaternionAlign(q2, q1, a1);
	Quaternion result;
	for (int i = 0; i < 4; ++i)
		result[i] = HermiteSplineThreeValues(a0[i], a1[i], q2[i], t);
	QuaternionNormalize(result);
	out = result;
}
