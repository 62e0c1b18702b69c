// Bone setup over a model's sequences: a request "sequence S at cycle c
// with pose parameters P and weight w" becomes a local pose, one position
// and one rotation per bone, for the bones a bone mask selects.
//
// A sequence is a grid of up to two dimensions of animations, each axis
// driven by a pose parameter; the coordinate on an axis says which column
// pair the pose falls between and how far across. The sampler blends the
// (up to) four animations around that point, adds the sequence's layers
// (other sequences mixed in by cycle or by a pose parameter) and mixes the
// result into a base pose, as an absolute pose (spherical interpolation) or
// as a delta added on top.
//
// Poses are two arrays of MAXSTUDIOBONES entries (animationdata.h). Pose
// parameters are normalised (0 at a parameter's start, 1 at its end), one
// per pose parameter of the model. A bone takes part when its flags share a
// bit with the bone mask.
//
// The operations keep static scratch storage: engine thread only (layers
// recurse safely: each level keeps its own pose on the stack). Models come
// from the engine's validator, which refuses sequences that layer
// themselves and layer chains deeper than STUDIO_MAX_LAYER_DEPTH.
#pragma once

#include "engine/studio.h"
#include "game_shared/animation/boneselection.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

class CIKSolverContext;
class StudioModelHeader;

// The grid coordinate of one axis (0 or 1) of a sequence at the given pose
// parameters: fraction in [0, 1] across column `column` towards the next. An
// axis without a pose parameter gives (0, 0). A coordinate that does not
// come out a number, or divides by an axis or pose-key span of no width,
// counts as 0.
void SequenceBlendCoordinate(StudioModelHeader *model, const float *poseParameters,
	const StudioSequenceDesc &sequenceDesc, int sequence, int axis, float &fraction, int &column);

// A cycle as the sequence plays it: real-time sequences (STUDIO_REALTIME)
// take the fraction of cycles per second x time; a cycle outside [0, 1)
// wraps for looping sequences and is held at 0 or 0.9999 for others.
float NormalizeSequenceCycle(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, float cycle,
	const float *poseParameters, float time);

// Every bone of the model gets its rest position and rotation (no mask).
void InitRestPose(StudioModelHeader *model, Vector *positions, Quaternion *rotations);

// Whether the animation of grid cell (x, y) holds no motion (STUDIO_ALLZEROS).
bool IsGridAnimationEmpty(StudioModelHeader *model, int sequence, const StudioSequenceDesc &desc, int x, int y);

// Samples the sequence's blend grid at the cycle into the pose; false when
// the pose point sits on an empty grid corner (nothing sampled). A sequence
// outside the model's is taken as sequence 0.
bool SampleSequenceBlend(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float time);

// Pose 1 becomes the blend of pose 1 towards pose 2 by s (for the bones the
// sequence weighs above 0).
void BlendPoses(StudioModelHeader *model, Quaternion *rotations1, Vector *positions1, const StudioSequenceDesc &desc,
	int sequence, const Quaternion *rotations2, const Vector *positions2, float s, BoneSelection boneMask);
// Scales a delta pose to the fraction s.
void ScalePose(StudioModelHeader *model, Quaternion *rotations, Vector *positions, int sequence, float s,
	BoneSelection boneMask);
// Mixes a sequence's pose into the base with weight s (delta sequences add
// their rotation and position scaled by s).
void MixPoseIntoBase(StudioModelHeader *model, Quaternion *baseRotations, Vector *basePositions,
	const StudioSequenceDesc &desc, int sequence, const Quaternion *rotations2, const Vector *positions2, float s,
	BoneSelection boneMask);
// The same for sequences that blend in world space (STUDIO_WORLD).
void MixPoseInWorldSpace(StudioModelHeader *model, Quaternion *baseRotations, Vector *basePositions,
	const StudioSequenceDesc &desc, int sequence, const Quaternion *rotations2, const Vector *positions2, float s,
	BoneSelection boneMask);

// A sequence's layers (local ones skipped), each mixed into the pose with
// its own cycle and weight.
void ApplySequenceLayers(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float weight, float time);
// A local sequence's (STUDIO_LOCAL) local layers.
void ApplyLocalLayers(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float weight, float time);

// Mixes the sequence (with its layers, IK rules and locks) into the pose
// with the weight (clamped to [0, 1]; not a number counts as 0). A negative
// sequence does nothing. This is the operation callers use.
void ComputeSequencePose(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	int sequence, float cycle, const float *poseParameters, BoneSelection boneMask, float weight, float time);
// The same without a base: samples straight into the arrays, no local layers.
void ComputeSequencePoseAlone(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions,
	Quaternion *rotations, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask, float weight,
	float time);

// The model's autoplay sequences at the clock's cycle, each with weight 1
// (with the IK context's autoplay locks recorded before and solved after).
void RunAutoplaySequences(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions,
	Quaternion *rotations, const float *poseParameters, BoneSelection boneMask, float time);

// Bone controllers (values by input slot, normalised): moves add to a
// position axis, turns rotate about an axis.
void ApplyBoneControllers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const float *controllerValues, BoneSelection boneMask);

// normalise(scale(p, s) x q).
void QuaternionScaleMultiply(float s, const Quaternion &p, const Quaternion &q, Quaternion &out);
// normalise(p x scale(q, s)).
void QuaternionMultiplyScaled(const Quaternion &p, float s, const Quaternion &q, Quaternion &out);
// p + s x (q aligned to p), component-wise, not normalised.
void QuaternionAddScaled(const Quaternion &p, float s, const Quaternion &q, Quaternion &out);
