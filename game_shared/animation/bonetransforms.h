// Local poses become bone-to-world matrices: each bone's matrix is its
// parent's matrix (or the entity's root transform for a root bone) times the
// bone's local rotation and position. Procedural bones compute their matrix
// from other bones' matrices instead.
//
// Bone-to-world matrices are 3x4 floats, rotation rows with the translation
// in the fourth column, one per model bone (arrays of MAXSTUDIOBONES).
#pragma once

#include "engine/studio.h"
#include "game_shared/animation/boneselection.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

class StudioModelHeader;

// What a procedural bone reads and writes: the model and its bones' matrices.
struct BoneAccess
{
	StudioModelHeader *m_pModel;
	Matrix3x4 *m_pBoneToWorld;
};

// Builds matrices from the pose under the root transform made of the angles
// (degrees) and origin. Bone -1 builds every bone in ascending order; any
// other bone builds the chain from its root down to it (a bone below -1 or
// past the model's bones is taken as bone 0). Only bones whose flags share a
// bit with the mask are written; the others keep what the array held.
void BuildBoneMatrices(StudioModelHeader *model, const QAngle &angles, const Vector &origin, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld, BoneSelection boneMask);

// Builds one bone's matrix, parents first, each bone at most once per
// visited set; no mask. A bone outside the model builds nothing.
void BuildBoneChainMatrix(StudioModelHeader *model, const Matrix3x4 &rootTransform, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld, BoneVisitedSet &visited);
// The same with a fresh visited set.
void BuildBoneChainMatrixFresh(StudioModelHeader *model, const Matrix3x4 &rootTransform, const Vector *positions,
	const Quaternion *rotations, int bone, Matrix3x4 *boneToWorld);

// Computes a procedural bone's matrix from the matrices of the bones it
// reads (which the caller has built) into the access's array; false (and
// nothing written) for a bone without the procedural flag or of no known type.
// Axis- and rotation-driven bones are placed under their parent's matrix;
// aim-at bones get a world matrix. A rotation-driven bone's trigger blend is
// normalised, so its matrix stays rigid; a control bone without a parent
// gives its own matrix's rotation.
bool ApplyProceduralBone(StudioModelHeader *model, int bone, BoneAccess &access);
