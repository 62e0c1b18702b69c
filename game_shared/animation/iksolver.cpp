/*
 * Solves a two-bone limb in world space and converts a solved bone back to parent space.
 * SolveIKChain picks one of two routes, and both end in SolveTwoBoneIK, which measures the segment
 * lengths from the current matrices, brings the target within reach and asks TwoJointKnee for the
 * knee's offset from the hip. Matrices are written only after that succeeds, so SolveBoneFromWorld
 * belongs after the solve.
 */
#include "game_shared/animation/iksolver.h"

#include <cmath>

#include "game_shared/animation/studiomodelheader.h"

namespace
{
constexpr float kReachOut = 0.9998f;
constexpr float kReachIn = 1.05f;

// The basis TwoJointKnee builds and reads.
Vector s_vecForward, s_vecUp, s_vecSide;

Vector Origin(const Matrix3x4 &matrix)
{
	return Vector(matrix[0][3], matrix[1][3], matrix[2][3]);
}

void SetOrigin(Matrix3x4 &matrix, const Vector &origin)
{
	matrix[0][3] = origin.x;
	matrix[1][3] = origin.y;
	matrix[2][3] = origin.z;
}
} // namespace

void BuildIKBasis(const Vector &target, const Vector &hint)
{
	s_vecForward = target;
	VectorNormalize(s_vecForward);
	// Removing the part of the hint along forward leaves the bend direction; this needs forward at
	// unit length already.
	s_vecUp = hint - s_vecForward * DotProduct(hint, s_vecForward);
	VectorNormalize(s_vecUp);
	VectorCrossProduct(s_vecUp, s_vecForward, s_vecSide);
}

// Distance from the hip, along the line to the target, at which the knee sits. For a = 3, b = 4, c
// = 5 it is (5 - 7 / 5) / 2 = 1.8, and TwoJointKnee then raises the knee by sqrt(9 - 3.24) = 2.4.
float KneeProjection(float a, float b, float c)
{
	return (c + (a * a - b * b) / c) / 2.0f;
}

float KneeHeight(float a, float b)
{
	return MathSqrt(a * a - b * b);
}

bool TwoJointKnee(float a, float b, const Vector &target, const Vector &hint, Vector &knee)
{
	BuildIKBasis(target, hint);
	const float r = target.Length();
	const float d = KneeProjection(a, b, r);
	// Together the two bounds keep a * a - d * d positive. The negated form also rejects the
	// not-a-number that a zero r gives with equal segments.
	if (!(d > r - b && d < a))
		return false;
	const float e = MathSqrt(a * a - d * d);
	knee = s_vecForward * d + s_vecUp * e;
	return true;
}

void AlignMatrixToDirection(Matrix3x4 &matrix, const Vector &direction)
{
	Vector axis0 = direction;
	VectorNormalize(axis0);
	Vector axis2;
	Matrix3x4ColumnToVector(matrix, 2, axis2);
	Vector axis1;
	// Axis 1 comes from the old axis 2, so the bone keeps its twist as nearly as the new direction
	// allows.
	VectorCrossProduct(axis2, axis0, axis1);
	VectorNormalize(axis1);
	VectorCrossProduct(axis0, axis1, axis2);
	VectorToMatrix3x4Column(axis0, 0, matrix);
	VectorToMatrix3x4Column(axis1, 1, matrix);
	VectorToMatrix3x4Column(axis2, 2, matrix);
}

bool SolveTwoBoneIK(int thigh, int knee, int foot, const Vector &target, const Vector &kneePosition,
	const Vector &kneeDirection, Matrix3x4 *boneToWorld)
{
	const Vector hip = Origin(boneToWorld[thigh]);
	const Vector kneeAt = Origin(boneToWorld[knee]);
	const Vector footAt = Origin(boneToWorld[foot]);
	const float l1 = (kneeAt - hip).Length();
	const float l2 = (footAt - kneeAt).Length();

	Vector reach = target - hip;
	const float distance = reach.Length();
	const float shorter = l1 < l2 ? l1 : l2;
	const float spread = distance - shorter;
	const float limb = l1 + l2 > spread ? l1 + l2 : spread;
	const Vector hint = (kneePosition - hip) + kneeDirection * (limb * 100.0f);

	// A fully straight leg would give d == a, which TwoJointKnee refuses. With two segments of 10,
	// a target at 30 is pulled in to 19.996 and d is 9.998.
	if (distance > kReachOut * (l1 + l2))
		reach = reach * (kReachOut * (l1 + l2) / distance);
	const float nearest = kReachIn * std::fabs(l1 - l2);
	// Segments of 10 and 6 push a target at 2 out to 4.2. One exactly on the hip has no direction
	// to push along, and TwoJointKnee turns it down.
	if (distance < nearest && distance > 0.0f)
		reach = reach * (nearest / distance);

	Vector kneeOffset;
	if (!TwoJointKnee(l1, l2, reach, hint, kneeOffset))
		return false;
	AlignMatrixToDirection(boneToWorld[thigh], kneeOffset);
	AlignMatrixToDirection(boneToWorld[knee], reach - kneeOffset);
	SetOrigin(boneToWorld[knee], hip + kneeOffset);
	// Only the foot's position changes; it keeps its rotation.
	SetOrigin(boneToWorld[foot], hip + reach);
	return true;
}

bool SolveTwoBoneIKNoKneeTarget(int thigh, int knee, int foot, const Vector &target, Matrix3x4 *boneToWorld)
{
	const Vector hip = Origin(boneToWorld[thigh]);
	const Vector kneeAt = Origin(boneToWorld[knee]);
	const Vector footAt = Origin(boneToWorld[foot]);
	const float l1 = (kneeAt - hip).Length();
	const float l2 = (footAt - kneeAt).Length();
	const Vector leg = footAt - hip;
	const float length = leg.Length();
	if (!(length <= kReachOut * (l1 + l2)) || length == 0.0f)
		return false;
	// Runs from the point l1 along the hip-to-foot line to the knee. It need not be perpendicular
	// to the leg, since BuildIKBasis straightens the hint.
	Vector direction = (kneeAt - hip) - leg * (l1 / length);
	VectorNormalize(direction);
	return SolveTwoBoneIK(thigh, knee, foot, target, kneeAt, direction, boneToWorld);
}

bool SolveIKChain(StudioModelHeader *model, const StudioIKChain &chain, const Vector &target, Matrix3x4 *boneToWorld)
{
	const StudioIKLink thighLink = *chain.LinkAt(0);
	const int thigh = thighLink.m_nBone;
	const int knee = chain.LinkAt(1)->m_nBone;
	const int foot = chain.LinkAt(2)->m_nBone;
	const Vector kneeDirection = thighLink.m_vecKneeDirection;
	if (kneeDirection.x == 0.0f && kneeDirection.y == 0.0f && kneeDirection.z == 0.0f)
		return SolveTwoBoneIKNoKneeTarget(thigh, knee, foot, target, boneToWorld);
	Vector worldDirection;
	// Rotate before solving, because the solve overwrites the thigh's matrix.
	RotateVector3x4(kneeDirection, boneToWorld[thigh], worldDirection);
	return SolveTwoBoneIK(thigh, knee, foot, target, Origin(boneToWorld[knee]), worldDirection, boneToWorld);
}

void SolveBoneFromWorld(StudioModelHeader *model, int bone, const Matrix3x4 *boneToWorld, Vector *positions,
	Quaternion *rotations)
{
	const int parent = model->BoneAt(bone)->m_nParent;
	if (parent == -1)
		return;
	Matrix3x4 inverse, local;
	// The rigid inverse holds only for a parent matrix of pure rotation and translation.
	InvertRigidMatrix3x4(boneToWorld[parent], inverse);
	ConcatMatrix3x4(inverse, boneToWorld[bone], local);
	Matrix3x4ToQuaternionPosition(local, rotations[bone], positions[bone]);
}
