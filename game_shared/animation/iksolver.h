// The two-bone IK solver: bends a three-bone chain (thigh, knee, foot, or
// the arm's equivalents) so the end bone reaches a target. It works on a
// caller's array of bone-to-world matrices (axis i of a matrix is its
// column i) and turns solved matrices back into the local pose.
//
// A failed solve leaves the matrices untouched and returns false. The basis
// lives in static storage: engine thread only.
#pragma once

#include "engine/studio.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

class StudioModelHeader;

// Solves a chain's three links towards the target: with the thigh link's
// knee direction (rotated into the world by the thigh's matrix) when it has
// one, else guessing the knee direction from the current bend.
bool SolveIKChain(StudioModelHeader *model, const StudioIKChain &chain, const Vector &target, Matrix3x4 *boneToWorld);
// Places the knee towards the hint (the knee's position pushed far along the
// knee direction), the foot on the target (pulled in to 0.9998 of the leg
// when beyond reach, pushed out to 1.05 x |l1 - l2| when too close), and
// turns the thigh and knee matrices towards their children.
bool SolveTwoBoneIK(int thigh, int knee, int foot, const Vector &target, const Vector &kneePosition,
	const Vector &kneeDirection, Matrix3x4 *boneToWorld);
// Fails for a leg too straight to tell which way the knee bends (foot
// farther from the thigh than 0.9998 of the leg).
bool SolveTwoBoneIKNoKneeTarget(int thigh, int knee, int foot, const Vector &target, Matrix3x4 *boneToWorld);
// The knee of a two-joint limb with segment lengths a and b reaching P
// (relative to the hip) bending towards the hint D; false when P is out of
// the limb's reach.
bool TwoJointKnee(float a, float b, const Vector &target, const Vector &hint, Vector &knee);
// The basis of TwoJointKnee: forward along P, up = D made orthogonal to it,
// side = up x forward.
void BuildIKBasis(const Vector &target, const Vector &hint);
// (c + (a^2 - b^2) / c) / 2 and sqrt(a^2 - b^2).
float KneeProjection(float a, float b, float c);
float KneeHeight(float a, float b);
// Axis 0 along the direction, axis 1 = axis 2 x axis 0, axis 2 = axis 0 x
// axis 1 (normalised); the translation stays.
void AlignMatrixToDirection(Matrix3x4 &matrix, const Vector &direction);
// The bone's local rotation and position from its and its parent's
// bone-to-world matrices (a bone without a parent is left alone).
void SolveBoneFromWorld(StudioModelHeader *model, int bone, const Matrix3x4 *boneToWorld, Vector *positions,
	Quaternion *rotations);
