// Geometry helpers of the server: direction and angle conversions, distances
// to lines and segments, facing tests, entity transforms as 4x4 matrices,
// predicted positions, and division by the gravity.
//
// Angles are in degrees; positive pitch looks down (a direction straight up
// has pitch -90).
#pragma once

#include "game_shared/physics/collisionutils.h"
#include "game_shared/util/matrix4x4.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class CBaseEntity;

// atan2(y, x) in [0, 360); 0 when x and y are both 0.
float UTIL_DirectionYaw(const Vector &direction);
// atan2(-z, horizontal length) in degrees; when x and y are both 0 it is
// 180 for a negative z, else -180 (not the +-90 of the limit).
float UTIL_DirectionPitch(const Vector &direction);
// (cos yaw, sin yaw, 0).
Vector UTIL_YawDirection(float yaw);
// The yaw of the normalised direction in the matrix's frame: with x' and y'
// its components along columns 0 and 1, atan2(-y', x') in [0, 360); 0 when
// both are 0.
float UTIL_LocalYaw(const Matrix3x4 &matrix, const Vector &direction);
// The same with columns 0 and 2: atan2(z', x') in [0, 360).
float UTIL_LocalPitchAngle(const Matrix3x4 &matrix, const Vector &direction);
// The first component (x, y, z) whose magnitude exceeds 1 - epsilon becomes
// +1 or -1 and the other two 0; otherwise the direction is unchanged.
void UTIL_SnapDirectionToAxis(Vector &direction, float epsilon);
// Per axis: offset = clamp(offset + base, -halfSize, +halfSize) - base.
void UTIL_ClampOffset(Vector &offset, const Vector &base, const Vector &halfSize);
// The horizontal direction from `from` to `to` (normalised; zero stays zero)
// dotted with the facing's x and y.
float UTIL_DotToPoint2D(const Vector &from, const Vector &to, const Vector &facing);
// out = a + d * t, d the direction from a to b and t the projection of
// point - a on d; with clamp, t is kept within the segment.
void UTIL_ClosestPointOnLine(Vector &out, const Vector &a, const Vector &b, const Vector &point, bool clamp);
// CalcDistanceToSegment is in game_shared/physics/collisionutils.h.
// Whether the entity's forward direction, dotted with the normalised
// direction from its absolute origin to the point, is at least the limit;
// the dot is stored when asked. False for no entity.
bool UTIL_IsFacingPoint(CBaseEntity *entity, const Vector &point, float cosineLimit, float *dot = nullptr);
// UTIL_IsFacingPoint with the other entity's absolute origin; false when
// either is missing.
bool UTIL_IsFacingEntity(CBaseEntity *entity, CBaseEntity *other, float cosineLimit, float *dot = nullptr);
// out = transpose of the matrix's rotation applied to vector * scale.
void UTIL_InverseRotateScaled(Vector &out, const Matrix3x4 &matrix, const Vector &vector, float scale);
// The entity's absolute origin plus its smoothed velocity times the time.
// Nothing for no entity or no output.
void UTIL_PredictedPosition(CBaseEntity *entity, float time, Vector *out);
// The matrix of the entity's absolute origin and angles; identity for no
// entity.
void UTIL_EntityTransformMatrix(Matrix4x4 &out, CBaseEntity *entity, int attachment);
// The matrix of the entity's local origin and angles when it has an edict;
// identity otherwise.
void UTIL_EntityLocalTransformMatrix(Matrix4x4 &out, CBaseEntity *entity);
// value / "sv_gravity" when the gravity is above 0, else 0.
float UTIL_DivideByGravity(float value);

