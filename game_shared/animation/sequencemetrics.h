// Stateless questions about a model's sequences: pose-parameter and
// bone-controller values between user units and the normalised values
// animation uses, which four animations make up a sequence at given pose
// parameters and with what weights, how long and how fast a sequence runs,
// how far and which way it moves the entity, and where named bones and
// attachments are.
//
// Pose parameters passed in are normalised (0 at a parameter's start, 1 at
// its end), one per pose parameter of the model. Missing models, numbers out
// of range and missing controllers give the neutral results listed with each
// operation; nothing is reported.
#pragma once

#include "engine/studio.h"
#include "tier1/matrix3x4.h"
#include "tier1/vector.h"

class StudioModelHeader;

// Pose parameters. Encode: the value actually set, in units, with the
// normalised value in `normalised` (a parameter with a loop range wraps the
// value first); 0 and `normalised` untouched for a number outside the
// model's pose parameters. Decode: start + (end - start) * normalised, 0 for
// such a number.
float EncodePoseParameter(StudioModelHeader *model, int pose, float value, float &normalised);
float DecodePoseParameter(StudioModelHeader *model, int pose, float normalised);

// Bone controllers, by input slot. Encode: the value actually set; without a
// model the value unchanged; without a controller of that slot `normalised`
// 0 and the value unchanged. Decode: 0 without a model or controller.
float EncodeBoneController(StudioModelHeader *model, int inputSlot, float value, float &normalised);
float DecodeBoneController(StudioModelHeader *model, int inputSlot, float normalised);
// The first bone controller of the input slot, or null.
const StudioBoneController *BoneControllerForInput(StudioModelHeader *model, int inputSlot);

// The four animations around the pose-parameter point of a sequence's blend
// grid and their weights; all weights 0 (and no animations) for a missing
// model, one not ready, or a sequence outside the model's.
void SequenceBlendWeights(StudioModelHeader *model, int sequence, const float *poseParameters,
	const StudioAnimDesc *animations[4], float weights[4]);
int SequenceMaxFrame(StudioModelHeader *model, int sequence, const float *poseParameters);
float SequenceFramesPerSecond(StudioModelHeader *model, int sequence, const float *poseParameters);
float SequenceCyclesPerSecond(StudioModelHeader *model, int sequence, const float *poseParameters);
// 1 / cycles per second, 0 when that is 0.
float SequenceDuration(StudioModelHeader *model, int sequence, const float *poseParameters);
// The movement between two cycles (weighted over the sequence's animations);
// false when nothing moves the entity.
bool SequenceMovement(StudioModelHeader *model, int sequence, float fromCycle, float toCycle,
	const float *poseParameters, Vector &deltaPosition, QAngle &deltaAngles);
bool SequenceVelocity(StudioModelHeader *model, int sequence, float cycle, const float *poseParameters,
	Vector &velocity);
float SequenceCycleAtDistance(StudioModelHeader *model, int sequence, float distance, const float *poseParameters);
// The sequence's key-value text, or null.
const char *SequenceKeyValueText(StudioModelHeader *model, int sequence);
// Whether every cell of the sequence's grid has its frame data loaded.
bool SequenceAnimationsLoaded(StudioModelHeader *model, int sequence);

// One animation's movement pieces.
bool AnimationPositionAtCycle(const StudioAnimDesc &animation, float cycle, Vector &position, QAngle &angles);
bool AnimationVelocityAtCycle(const StudioAnimDesc &animation, float cycle, Vector &velocity);
bool AnimationMovement(const StudioAnimDesc &animation, float fromCycle, float toCycle, Vector &deltaPosition,
	QAngle &deltaAngles);
float AnimationCycleAtDistance(const StudioAnimDesc &animation, float distance);

// Lookups.
int StudioBoneIndexByName(StudioModelHeader *model, const char *name);
int FindAttachmentByName(StudioModelHeader *model, const char *name);
int FindRandomAttachmentByText(StudioModelHeader *model, const char *text);
const char *ModelSurfacePropName(StudioModelHeader *model);
float ModelMass(StudioModelHeader *model);
// Bone b's rest transform relative to bone a.
void BoneRestTransformBetween(StudioModelHeader *model, int boneA, int boneB, Matrix3x4 &out);
void BoneVelocityBetweenMatrices(Vector &linear, Vector &angular, const Matrix3x4 &first, const Matrix3x4 &second,
	float seconds);
void MatrixToPositionAndRotationVector(const QAngle &angles, Vector &position, Vector &rotation,
	const Matrix3x4 &matrix);
