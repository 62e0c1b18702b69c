/*
 * Converts directions to yaw and pitch and back, tests which way entities face, and builds 4x4
 * transforms and predicted positions for entities. The functions keep no state between calls. Yaw,
 * and both matrix-relative angles, pass through PositiveDegrees, while UTIL_DirectionPitch returns
 * a signed angle. Both entity transform functions end in OriginAnglesToMatrix4x4 and fall back to
 * the identity matrix when there is no entity to read.
 */
#include "server/core/util/geometryutils.h"

#include <cmath>

#include "engine/icvar.h"
#include "server/animation/baseanimating.h"
#include "server/core/entity/baseentity.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

namespace
{
// Atan2 in degrees raised into [0, 360).
float PositiveDegrees(float y, float x)
{
	float angle = atan2f(y, x) * MATH_RAD_TO_DEG;
	// atan2f answers in -180 .. 180, so the lower half is moved up: y = -1, x = 0 gives -90 and
	// then 270.
	if (angle < 0.0f)
		angle += 360.0f;
	return angle;
}

// The 4x4 form of an origin and angles: the 3x4 transform's rows with
// (0, 0, 0, 1) below.
void OriginAnglesToMatrix4x4(Matrix4x4 &out, const Vector &origin, const QAngle &angles)
{
	Matrix3x4 transform;
	AnglesOriginToMatrix3x4(angles, origin, transform);
	for (int row = 0; row < 3; ++row)
	{
		for (int column = 0; column < 4; ++column)
			out.m[row][column] = transform[row][column];
	}
	out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
	out.m[3][3] = 1.0f;
}

void IdentityMatrix4x4(Matrix4x4 &out)
{
	for (int row = 0; row < 4; ++row)
	{
		for (int column = 0; column < 4; ++column)
			out.m[row][column] = row == column ? 1.0f : 0.0f;
	}
}
} // namespace

// ---------------------------------------------------------------------------
// Geometry

float UTIL_DirectionYaw(const Vector &direction)
{
	// The comparison also matches negative zeros, for which atan2f could answer 180 instead of 0.
	if (direction.x == 0.0f && direction.y == 0.0f)
		return 0.0f;
	return PositiveDegrees(direction.y, direction.x);
}

float UTIL_DirectionPitch(const Vector &direction)
{
	// A zero vector takes this branch too and gives -180, since its z is not below 0.
	if (direction.x == 0.0f && direction.y == 0.0f)
		return direction.z < 0.0f ? 180.0f : -180.0f;
	const float horizontal = MathSqrt(direction.x * direction.x + direction.y * direction.y);
	// Negating z makes upward directions negative: (1, 0, 1) gives -45 and (1, 0, -1) gives 45.
	return atan2f(-direction.z, horizontal) * MATH_RAD_TO_DEG;
}

Vector UTIL_YawDirection(float yaw)
{
	const float radians = yaw * MATH_DEG_TO_RAD;
	return Vector(cosf(radians), sinf(radians), 0.0f);
}

float UTIL_LocalYaw(const Matrix3x4 &matrix, const Vector &direction)
{
	Vector normal = direction;
	VectorNormalize(normal);
	Vector local;
	InverseRotateVector3x4(normal, matrix, local);
	if (local.x == 0.0f && local.y == 0.0f)
		return 0.0f;
	// With y negated this yaw turns the opposite way to UTIL_DirectionYaw: under an identity
	// matrix (0, 1, 0) gives 270 here and 90 there.
	return PositiveDegrees(-local.y, local.x);
}

float UTIL_LocalPitchAngle(const Matrix3x4 &matrix, const Vector &direction)
{
	Vector normal = direction;
	VectorNormalize(normal);
	Vector local;
	InverseRotateVector3x4(normal, matrix, local);
	if (local.x == 0.0f && local.z == 0.0f)
		return 0.0f;
	// Here z is not negated, so up is positive, unlike UTIL_DirectionPitch: under an identity
	// matrix (1, 0, 1) gives 45 and (1, 0, -1) gives 315.
	return PositiveDegrees(local.z, local.x);
}

void UTIL_SnapDirectionToAxis(Vector &direction, float epsilon)
{
	// Meant for unit vectors: with an epsilon of 0.01, (0.995, 0.0998, 0) becomes (1, 0, 0). For a
	// unit vector and an epsilon below about 0.29 at most one component can pass the limit, so the
	// axis order decides only beyond that.
	const float limit = 1.0f - epsilon;
	for (int i = 0; i < 3; ++i)
	{
		if (fabsf(direction[i]) > limit)
		{
			// The sign must be read before the next line clears the vector.
			const float sign = direction[i] < 0.0f ? -1.0f : 1.0f;
			direction = Vector(0.0f, 0.0f, 0.0f);
			direction[i] = sign;
			return;
		}
	}
}

void UTIL_ClampOffset(Vector &offset, const Vector &base, const Vector &halfSize)
{
	for (int i = 0; i < 3; ++i)
	{
		// The sum is what gets limited, not the offset itself: offset 10, base 10 and half size 16
		// give 20, limited to 16, so the offset becomes 6.
		float value = offset[i] + base[i];
		if (value < -halfSize[i])
			value = -halfSize[i];
		else if (value > halfSize[i])
			value = halfSize[i];
		offset[i] = value - base[i];
	}
}

float UTIL_DotToPoint2D(const Vector &from, const Vector &to, const Vector &facing)
{
	Vector flat(to.x - from.x, to.y - from.y, 0.0f);
	VectorNormalize(flat);
	// The facing is used as given, so one that pitches up or down scores below 1 even for a point
	// straight ahead.
	return flat.x * facing.x + flat.y * facing.y;
}

void UTIL_ClosestPointOnLine(Vector &out, const Vector &a, const Vector &b, const Vector &point, bool clamp)
{
	Vector direction = b - a;
	// The returned length is measured before normalising, which puts t and the upper clamp in the
	// same units. From (0, 0, 0) to (10, 0, 0) the point (15, 5, 0) has t = 15, clamped to 10,
	// which is b. When a equals b the direction is zero and the result is a.
	const float length = VectorNormalize(direction);
	float t = DotProduct(point - a, direction);
	if (clamp)
	{
		if (t < 0.0f)
			t = 0.0f;
		else if (t > length)
			t = length;
	}
	out = a + direction * t;
}

bool UTIL_IsFacingPoint(CBaseEntity *entity, const Vector &point, float cosineLimit, float *dot)
{
	// This return leaves *dot unwritten, so a caller that reads it must check the result or preset
	// it.
	if (!entity)
		return false;
	Vector forward;
	entity->GetDirectionVectors(&forward, nullptr, nullptr);
	Vector toPoint = point - entity->CurrentAbsOrigin();
	VectorNormalize(toPoint);
	// A point at the entity's own origin gives a dot of 0 and passes only when the limit is 0 or
	// less.
	const float product = DotProduct(forward, toPoint);
	if (dot)
		*dot = product;
	return product >= cosineLimit;
}

bool UTIL_IsFacingEntity(CBaseEntity *entity, CBaseEntity *other, float cosineLimit, float *dot)
{
	if (!entity || !other)
		return false;
	return UTIL_IsFacingPoint(entity, other->CurrentAbsOrigin(), cosineLimit, dot);
}

void UTIL_InverseRotateScaled(Vector &out, const Matrix3x4 &matrix, const Vector &vector, float scale)
{
	// The product is a temporary, so out may be the same object as vector.
	InverseRotateVector3x4(vector * scale, matrix, out);
}

void UTIL_PredictedPosition(CBaseEntity *entity, float time, Vector *out)
{
	if (!entity || !out)
		return;
	// A player in a vehicle and a character driving one take their velocity
	// from the vehicle through their own overrides once those exist; an
	// animated model moves along its sequence.
	CBaseAnimating *animating = entity->AsAnimating();
	const Vector velocity = animating ? animating->SequenceGroundVelocity() : entity->GetSmoothVelocity();
	*out = entity->CurrentAbsOrigin() + velocity * time;
}

void UTIL_EntityTransformMatrix(Matrix4x4 &out, CBaseEntity *entity, int attachment)
{
	if (!entity)
	{
		IdentityMatrix4x4(out);
		return;
	}
	CBaseAnimating *animating = entity->AsAnimating();
	Vector origin;
	QAngle angles;
	// Attachment numbers start at 1. Zero or less, an entity that is not animating, or a failed
	// lookup all fall through to the entity's own origin and angles.
	if (attachment > 0 && animating && animating->AttachmentOriginAngles(attachment, origin, angles))
	{
		OriginAnglesToMatrix4x4(out, origin, angles);
		return;
	}
	OriginAnglesToMatrix4x4(out, entity->CurrentAbsOrigin(), entity->CurrentAbsAngles());
}

void UTIL_EntityLocalTransformMatrix(Matrix4x4 &out, CBaseEntity *entity)
{
	if (!entity || !entity->GetEdict())
	{
		IdentityMatrix4x4(out);
		return;
	}
	OriginAnglesToMatrix4x4(out, entity->GetLocalOrigin(), entity->GetLocalAngles());
}

float UTIL_DivideByGravity(float value)
{
	// The variable is looked up by name on each call, so a changed gravity takes effect at once.
	// With a gravity of 800 a value of 400 gives 0.5.
	ConVar *gravity = g_pCVar ? g_pCVar->FindVar("sv_gravity") : nullptr;
	if (!gravity)
		return 0.0f;
	const float g = gravity->GetFloat();
	return g > 0.0f ? value / g : 0.0f;
}

