// Decoding a model's animation data and sampling one animation into a local
// pose. Everything is read in place from the model (engine/studio.h has the
// byte layouts: bone records, value streams, packed quaternions and
// positions, saved frames); nothing allocates.
//
// A local pose is two arrays indexed by model bone number, MAXSTUDIOBONES
// entries each: positions in the parent bone's space and rotation
// quaternions (x, y, z, w).
//
// Bounds. The engine hands out only models its validator accepted: bone
// records rise and stay inside their data, value streams end (a run of 0
// frames) inside it, bone numbers are below the bone count. Within that,
// any frame number and any cycle is safe: frames outside the stream read 0,
// cycles that are not numbers sample frame 0.
#pragma once

#include "engine/studio.h"
#include "game_shared/animation/boneselection.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/vector.h"

class StudioModelHeader;

// The values at frame `frame` and `frame + 1` of a value stream (or 0, 0 for
// none), each times the scale. A negative frame reads frame 0.
void ReadAnimValuePair(int frame, const uint8 *stream, float scale, float &first, float &second);

// A raw rotation: x = (A - 32768) / 32768, y = (B - 32768) / 32768,
// z = ((C & 0x7FFF) - 16384) / 16384, w = sqrt(1 - x^2 - y^2 - z^2) (0 when
// that is negative), negated when bit 15 of C is set.
Quaternion DecodePackedQuaternion(const uint8 *bytes);
// A saved-frame rotation: 11, 10 and 10 bits with the sign of w in bit 10 of C.
Quaternion DecodeSavedFrameQuaternion(const uint8 *bytes);
// A raw position: three half floats.
Vector DecodePackedPosition(const uint8 *bytes);

// One bone record's rotation and position at a frame and a fraction
// towards the next; without a channel: identity / zero for a delta record,
// else the bone's rest pose.
Quaternion SampleBoneRotation(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record);
Vector SampleBonePosition(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record);

// The weight of every model bone in a sequence (its weight list, through the
// sequence's group on a virtual model; 0 for a bone without a map entry).
void SequenceBoneWeights(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, float *weights);

// Samples animation `animation` (a blend-grid entry, relative to the
// sequence's own model) at the cycle into the pose, for every bone the
// sequence weighs above 0 whose flags share a bit with the mask. Bones the
// animation does not move get the rest pose (identity and zero for a delta
// animation). Frame data that are not loaded fall back to the model's saved
// frame of the animation, else the rest pose.
void SampleAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, int animation, float cycle, BoneSelection boneMask);

// The decoded frames of a model's own animations, shared by the wrappers
// (StudioModelHeader::DecodedFrames) attached to the model at the header's
// address within one period of the model cache's frame-unlock counter
// (`counter`, null for a wrapper without one, and its value `stamp` when the
// wrapper attached): the engine moves the counter when it frees model data.
// A table met again is first checked against the model now at the address,
// byte for byte over everything its frames were decoded from; a model that
// differs gets a new table. A table lives while a wrapper holds it. Bone
// setup runs on one thread per library, and each library keeps its own.
class DecodedFrameTable;
DecodedFrameTable *AcquireDecodedFrames(const StudioHeader *header, const int *counter, int stamp);
void ReleaseDecodedFrames(DecodedFrameTable *table);

// One bone of the sequence's first animation (grid cell 0, 0) at a whole
// frame (clamped into the animation's frames), as a 3x4 matrix.
void SampleBoneAtFrame(StudioModelHeader *model, int sequence, int frame, int bone, Matrix3x4 &out);
