/*
 * Converts pose parameters and bone controller settings to normalised values and back, and
 * measures how a blended sequence runs and moves. The sequence metrics rest on
 * SequenceBlendWeights, which turns the pose parameters into four weighted animations. Frame
 * count, rate and cycle at a distance are weighted sums over those four, while movement and
 * velocity accumulate what the single-animation functions find in each animation's movement
 * pieces. The remaining functions look up bones and attachments by name and relate bone matrices
 * to one another. Nothing is stored here between calls, so a result depends on the model and the
 * arguments, plus a random draw in FindRandomAttachmentByText.
 */
#include "game_shared/animation/sequencemetrics.h"

#include <cmath>
#include <cstring>

#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/curves.h"
#include "tier1/quaternion.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"
#include "vstdlib/random.h"

namespace
{
bool HasModel(StudioModelHeader *model)
{
	return model && model->Header();
}

// A model whose sequence can be read: present, its virtual model ready and
// the sequence one of its own.
bool SequenceReadable(StudioModelHeader *model, int sequence)
{
	// The tests run in this order because the sequence count is asked for only once the virtual
	// model is ready.
	return HasModel(model) && model->HasVirtualModelReady() && sequence >= 0 && sequence < model->SequenceCount();
}

// n clamped to [0, 1]; not a number gives 0.
float ClampUnit(float n)
{
	// Written as a negated comparison so that not a number, for which every ordered comparison is
	// false, lands here too. That is the 0/0 the encoders get when start, end and value are equal.
	if (!(n >= 0.0f))
		return 0.0f;
	return n > 1.0f ? 1.0f : n;
}

// The weighted animations of a sequence.
struct SequenceBlend
{
	const StudioAnimDesc *animations[4];
	float weights[4];
};

SequenceBlend BlendOf(StudioModelHeader *model, int sequence, const float *poseParameters)
{
	SequenceBlend blend;
	SequenceBlendWeights(model, sequence, poseParameters, blend.animations, blend.weights);
	return blend;
}

// The sum over the weighted animations of weight times value(animation).
template <class Value>
float WeightedSum(StudioModelHeader *model, int sequence, const float *poseParameters, Value value)
{
	const SequenceBlend blend = BlendOf(model, sequence, poseParameters);
	float sum = 0.0f;
	for (int k = 0; k < 4; k++)
	{
		// The test is also the null guard: for an unreadable sequence the four pointers are null
		// and the weights 0, so the sum comes out 0 without any animation being touched.
		if (blend.weights[k] > 0.0f)
			sum += blend.weights[k] * value(*blend.animations[k]);
	}
	return sum;
}
} // namespace

// ---------------------------------------------------------------------------
// Pose parameters and bone controllers.

float EncodePoseParameter(StudioModelHeader *model, int pose, float value, float &normalised)
{
	// On this early return `normalised` is left as the caller had it.
	if (!HasModel(model) || pose < 0 || pose >= model->PoseParameterCount())
		return 0.0f;
	const StudioPoseParamDesc parameter = model->PoseParameterAt(pose);
	const float start = parameter.m_flStart;
	const float end = parameter.m_flEnd;
	const float loop = parameter.m_flLoop;
	// Shifts the value by whole loops into the window one loop wide centred between start and end.
	// With start -180, end 180 and loop 360, a value of 270 gives floor(450 / 360) = 1 and becomes
	// -90, which normalises to 0.25.
	if (loop != 0.0f)
		value -= loop * std::floor((value + loop / 2.0f - (start + end) / 2.0f) / loop);
	normalised = ClampUnit((value - start) / (end - start));
	// Returns the value after wrapping and clamping, so the caller learns which setting was really
	// stored.
	return start + (end - start) * normalised;
}

// The linear inverse of EncodePoseParameter. It does not clamp, so an input outside [0, 1] gives a
// value outside start to end.
float DecodePoseParameter(StudioModelHeader *model, int pose, float normalised)
{
	if (!HasModel(model) || pose < 0 || pose >= model->PoseParameterCount())
		return 0.0f;
	const StudioPoseParamDesc parameter = model->PoseParameterAt(pose);
	return parameter.m_flStart + (parameter.m_flEnd - parameter.m_flStart) * normalised;
}

const StudioBoneController *BoneControllerForInput(StudioModelHeader *model, int inputSlot)
{
	if (!HasModel(model))
		return nullptr;
	for (int i = 0; i < model->BoneControllerCount(); i++)
	{
		const StudioBoneController *controller = model->BoneControllerAt(i);
		// The first controller in model order wins when several share an input slot.
		if (controller->m_nInputSlot == inputSlot)
			return controller;
	}
	return nullptr;
}

// Maps a controller setting to [0, 1] and returns the setting that this stands for. Without a
// model the value comes back unchanged and `normalised` is not written; without a controller on
// the slot `normalised` becomes 0.
float EncodeBoneController(StudioModelHeader *model, int inputSlot, float value, float &normalised)
{
	if (!HasModel(model))
		return value;
	const StudioBoneController *controller = BoneControllerForInput(model, inputSlot);
	if (!controller)
	{
		normalised = 0.0f;
		return value;
	}
	const float start = controller->m_flStart;
	const float end = controller->m_flEnd;
	const bool turn = (controller->m_nType & STUDIO_RLOOP) != 0;
	if (turn)
	{
		// A rotating controller whose range runs downwards works on the negated value, and the
		// return statement negates the result back. With start 90 and end -90, 30 becomes -30,
		// normalises to 0.667, and is returned as 30.
		if (end < start)
			value = -value;
		// A range short of a full turn is wrapped around its middle, so that an angle just past
		// one end is clamped to that end and not to the far one. With start -90 and end 90, 300
		// becomes -60. One turn is added or taken off at most, so this suits values within about a
		// turn of the range.
		if (end <= start + 359.0f)
		{
			const float mid = (start + end) / 2.0f;
			if (value > mid + 180.0f)
				value -= 360.0f;
			if (value < mid - 180.0f)
				value += 360.0f;
		}
		else
		{
			// For a range of about a full turn or more, whole turns are removed however many there
			// are: 725 becomes 5, and -30 gains one turn to become 330.
			if (value > 360.0f)
				value -= std::trunc(value / 360.0f) * 360.0f;
			else if (value < 0.0f)
				value += std::trunc(-value / 360.0f + 1.0f) * 360.0f;
		}
	}
	normalised = ClampUnit((value - start) / (end - start));
	const float result = (1.0f - normalised) * start + normalised * end;
	return turn && end < start ? -result : result;
}

float DecodeBoneController(StudioModelHeader *model, int inputSlot, float normalised)
{
	const StudioBoneController *controller = BoneControllerForInput(model, inputSlot);
	// The lookup returns null for a missing model as well, so this one test covers both cases.
	if (!controller)
		return 0.0f;
	return controller->m_flStart + (controller->m_flEnd - controller->m_flStart) * normalised;
}

// ---------------------------------------------------------------------------
// Sequence metrics.

void SequenceBlendWeights(StudioModelHeader *model, int sequence, const float *poseParameters,
	const StudioAnimDesc *animations[4], float weights[4])
{
	// The outputs are cleared before anything can fail, so callers may loop over the weights
	// without first asking whether the sequence was readable.
	for (int k = 0; k < 4; k++)
	{
		animations[k] = nullptr;
		weights[k] = 0.0f;
	}
	if (!SequenceReadable(model, sequence))
		return;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	float s0, s1;
	int i0, i1;
	SequenceBlendCoordinate(model, poseParameters, desc, sequence, 0, s0, i0);
	SequenceBlendCoordinate(model, poseParameters, desc, sequence, 1, s1, i1);
	const int g0 = desc.m_nGroupSize[0];
	const int g1 = desc.m_nGroupSize[1];
	// The cell at the blend coordinate and its neighbours along each axis, in the same order as
	// the weights below. These are bilinear and sum to 1: fractions 0.25 and 0.5 give 0.375,
	// 0.125, 0.375 and 0.125.
	const int cells[4][2] = {{i0, i1}, {i0 + 1, i1}, {i0, i1 + 1}, {i0 + 1, i1 + 1}};
	const float cellWeights[4] = {(1.0f - s0) * (1.0f - s1), s0 * (1.0f - s1), (1.0f - s0) * s1, s0 * s1};
	// The cells' animation numbers first: the record may be the wrapper's
	// stand-in, which the next lookup refills.
	int local[4];
	for (int k = 0; k < 4; k++)
	{
		// A neighbour past the edge of the grid falls back to the last column or row. A grid one
		// cell wide therefore names the same animation twice, and its weights still add up to the
		// full share.
		const int x = cells[k][0] < g0 - 1 ? cells[k][0] : g0 - 1;
		const int y = cells[k][1] < g1 - 1 ? cells[k][1] : g1 - 1;
		local[k] = desc.AnimIndex(x, y);
	}
	for (int k = 0; k < 4; k++)
	{
		// The number in the grid is local to the sequence and must be translated to the model's
		// numbering before the lookup.
		animations[k] = &model->AnimationDescAt(model->AnimIndexForSequence(sequence, local[k]));
		weights[k] = cellWeights[k];
	}
}

int SequenceMaxFrame(StudioModelHeader *model, int sequence, const float *poseParameters)
{
	float frames = WeightedSum(model, sequence, poseParameters,
		[](const StudioAnimDesc &animation) { return static_cast<float>(animation.m_nFrameCount); });
	// Turns a frame count into the last frame's number, leaving a blended count of 1 or less
	// alone. Animations of 31 and 21 frames at equal weight give 26, hence 25.
	if (frames > 1.0f)
		frames -= 1.0f;
	// The small addition keeps a sum such as 24.9999, left by rounding in the weights, from being
	// cut down to 24.
	return static_cast<int>(frames + 0.01f);
}

float SequenceFramesPerSecond(StudioModelHeader *model, int sequence, const float *poseParameters)
{
	return WeightedSum(model, sequence, poseParameters, [](const StudioAnimDesc &animation) { return animation.m_flFps; });
}

float SequenceCyclesPerSecond(StudioModelHeader *model, int sequence, const float *poseParameters)
{
	// Animations of one frame add nothing.
	return WeightedSum(model, sequence, poseParameters, [](const StudioAnimDesc &animation) {
		// A cycle spans one step fewer than there are frames, so 31 frames at 30 per second make
		// exactly one cycle per second. The test also avoids a division by zero.
		return animation.m_nFrameCount > 1 ? animation.m_flFps / (animation.m_nFrameCount - 1) : 0.0f;
	});
}

float SequenceDuration(StudioModelHeader *model, int sequence, const float *poseParameters)
{
	const float cps = SequenceCyclesPerSecond(model, sequence, poseParameters);
	// Zero cycles per second means an unreadable sequence or one with no animation longer than a
	// frame; its duration is reported as 0 and not as infinite.
	return cps == 0.0f ? 0.0f : 1.0f / cps;
}

bool SequenceMovement(StudioModelHeader *model, int sequence, float fromCycle, float toCycle,
	const float *poseParameters, Vector &deltaPosition, QAngle &deltaAngles)
{
	deltaPosition.Init();
	deltaAngles.Init();
	// Needed here, unlike in SequenceVelocity, because the sequence record is read directly below
	// for the root bone's weight.
	if (!SequenceReadable(model, sequence))
		return false;
	const SequenceBlend blend = BlendOf(model, sequence, poseParameters);
	const float rootWeight = model->SequenceDescAt(sequence).BoneWeight(0);
	bool found = false;
	for (int k = 0; k < 4; k++)
	{
		if (!(blend.weights[k] > 0.0f))
			continue;
		const StudioAnimDesc &animation = *blend.animations[k];
		Vector position;
		QAngle angles;
		// Each animation's movement is already relative to its own starting yaw, so the parts can
		// be added by weight. An animation with no movement pieces still counts as found when it
		// is not a delta and the sequence drives bone 0: standing still is then a valid answer,
		// with zero movement. Only yaw is blended.
		if (AnimationMovement(animation, fromCycle, toCycle, position, angles))
		{
			found = true;
			deltaPosition += position * blend.weights[k];
			deltaAngles.y += angles.y * blend.weights[k];
		}
		else if (!(animation.m_nFlags & STUDIO_DELTA) && animation.m_nMovementCount == 0 && rootWeight > 0.0f)
			found = true;
	}
	return found;
}

bool SequenceVelocity(StudioModelHeader *model, int sequence, float cycle, const float *poseParameters,
	Vector &velocity)
{
	velocity.Init();
	const SequenceBlend blend = BlendOf(model, sequence, poseParameters);
	bool found = false;
	for (int k = 0; k < 4; k++)
	{
		Vector part;
		// An unreadable sequence has zero weights, so the pointer is not followed and the result
		// is false with zero velocity.
		if (blend.weights[k] > 0.0f && AnimationVelocityAtCycle(*blend.animations[k], cycle, part))
		{
			found = true;
			velocity += part * blend.weights[k];
		}
	}
	return found;
}

// Blends the cycles at which each animation covers the distance, not the distances themselves; 0
// for an unreadable sequence.
float SequenceCycleAtDistance(StudioModelHeader *model, int sequence, float distance, const float *poseParameters)
{
	return WeightedSum(model, sequence, poseParameters,
		[distance](const StudioAnimDesc &animation) { return AnimationCycleAtDistance(animation, distance); });
}

const char *SequenceKeyValueText(StudioModelHeader *model, int sequence)
{
	if (!SequenceReadable(model, sequence))
		return nullptr;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	return desc.m_nKeyValueSize != 0 ? desc.KeyValueText() : nullptr;
}

bool SequenceAnimationsLoaded(StudioModelHeader *model, int sequence)
{
	if (!SequenceReadable(model, sequence))
		return false;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	const int g0 = desc.m_nGroupSize[0];
	const int g1 = desc.m_nGroupSize[1];
	// The grid's numbers are copied out before the first animation lookup, since a lookup may
	// refill the record that `desc` refers to.
	CUtlVector<int> animations;
	for (int y = 0; y < g1; y++)
	{
		for (int x = 0; x < g0; x++)
			animations.AddToTail(desc.AnimIndex(x, y));
	}
	for (int i = 0; i < animations.Count(); i++)
	{
		// One animation without frame data is enough to answer false.
		if (!model->AnimationDescAt(animations[i]).FrameData())
			return false;
	}
	return true;
}

// ---------------------------------------------------------------------------
// One animation's movement.

bool AnimationPositionAtCycle(const StudioAnimDesc &animation, float cycle, Vector &position, QAngle &angles)
{
	position.Init();
	angles.Init();
	if (animation.m_nMovementCount <= 0)
		return false;
	// Splits the cycle into whole loops and a remainder from 0 to 1. 2.25 gives 2 and 0.25, and
	// -0.25 gives -1 and 0.75. Exactly 1 stays in loop 0, so it means the last frame and not the
	// first.
	float loops = 0.0f;
	if (cycle > 1.0f)
		loops = std::trunc(cycle);
	else if (cycle < 0.0f)
		loops = std::trunc(cycle) - 1.0f;
	const float frame = (cycle - loops) * (animation.m_nFrameCount - 1);

	int previous = 0;
	bool found = false;
	for (int i = 0; i < animation.m_nMovementCount; i++)
	{
		const StudioMovement piece = *animation.MovementAt(i);
		// A piece that ends before the frame is passed whole. Its position and yaw are totals from
		// the start of the animation, so they replace the running values and are not added to
		// them.
		if (piece.m_nEndFrame < frame)
		{
			previous = piece.m_nEndFrame;
			position = piece.m_vecPosition;
			angles.y = piece.m_flEndYaw;
			continue;
		}
		const float f = (frame - previous) / (piece.m_nEndFrame - previous);
		// Distance under a speed that changes evenly across the piece, with speeds measured per
		// piece and f the fraction of it covered. Speeds 10 and 30 give 5 + 2.5 = 7.5 at f = 0.5,
		// and their average, 20, at f = 1.
		const float distance = piece.m_flStartSpeed * f + 0.5f * (piece.m_flEndSpeed - piece.m_flStartSpeed) * f * f;
		position += piece.m_vecDirection * distance;
		angles.y = angles.y * (1.0f - f) + piece.m_flEndYaw * f;
		found = true;
		break;
	}
	// The frame lies beyond the last piece. The outputs then hold that piece's end values, without
	// any loops added.
	if (!found)
		return false;
	if (loops != 0.0f)
	{
		// The last piece's totals are the movement of one full cycle, so each whole loop adds them
		// once, or takes them off for negative loops.
		const StudioMovement last = *animation.MovementAt(animation.m_nMovementCount - 1);
		position += last.m_vecPosition * loops;
		angles.y += last.m_flEndYaw * loops;
	}
	return true;
}

bool AnimationVelocityAtCycle(const StudioAnimDesc &animation, float cycle, Vector &velocity)
{
	velocity.Init();
	const float frame = (animation.m_nFrameCount - 1) * cycle - std::trunc(cycle);
	int previous = 0;
	for (int i = 0; i < animation.m_nMovementCount; i++)
	{
		const StudioMovement piece = *animation.MovementAt(i);
		if (piece.m_nEndFrame >= frame)
		{
			const float span = static_cast<float>(piece.m_nEndFrame - previous);
			const float f = (frame - previous) / span;
			// The speed is interpolated within the piece, then changed from units per piece to
			// units per second: a piece of `span` frames passes fps / span times a second. A speed
			// of 20 over 15 frames at 30 per second gives 40.
			const float speed =
				animation.m_flFps * (piece.m_flStartSpeed * (1.0f - f) + piece.m_flEndSpeed * f) / span;
			velocity = piece.m_vecDirection * speed;
			return true;
		}
		previous = piece.m_nEndFrame;
	}
	return false;
}

// Takes the difference of two positions measured from the start of the animation. Because whole
// loops are included in both, an interval such as 0.9 to 1.1 crosses the loop point without a jump
// back. Both outputs are written even when the result is false.
bool AnimationMovement(const StudioAnimDesc &animation, float fromCycle, float toCycle, Vector &deltaPosition,
	QAngle &deltaAngles)
{
	Vector from, to;
	QAngle fromAngles, toAngles;
	const bool foundFrom = AnimationPositionAtCycle(animation, fromCycle, from, fromAngles);
	const bool foundTo = AnimationPositionAtCycle(animation, toCycle, to, toAngles);
	// Turns the difference back by the yaw at the starting cycle, so the movement is relative to
	// the direction faced there.
	VectorRotateYaw(to - from, -fromAngles.y, deltaPosition);
	deltaAngles.Init(0.0f, toAngles.y - fromAngles.y, 0.0f);
	return foundFrom && foundTo;
}

// Walks the pieces, using up the distance, until one contains what is left. A distance of 0 or
// less gives 0, and one longer than the whole movement, or any positive one without movement
// pieces, gives 1.
float AnimationCycleAtDistance(const StudioAnimDesc &animation, float distance)
{
	if (distance <= 0.0f)
		return 0.0f;
	int previous = 0;
	for (int i = 0; i < animation.m_nMovementCount; i++)
	{
		const StudioMovement piece = *animation.MovementAt(i);
		// The average speed is the length of the whole piece, which is the distance formula of
		// AnimationPositionAtCycle at f = 1.
		const float move = (piece.m_flStartSpeed + piece.m_flEndSpeed) / 2.0f;
		if (move >= distance)
		{
			float root1, root2;
			// Solves that same formula for f. For speeds 10 and 30 with 7.5 left, 10f² + 10f - 7.5
			// = 0 holds at f = 0.5; in a piece from frame 10 to 20 of 31 frames this is frame 15,
			// hence cycle 0.5.
			if (!SolveQuadratic(0.5f * (piece.m_flEndSpeed - piece.m_flStartSpeed), piece.m_flStartSpeed, -distance,
					root1, root2))
				return 0.0f;
			return (previous + root1 * (piece.m_nEndFrame - previous)) / (animation.m_nFrameCount - 1);
		}
		distance -= move;
		previous = piece.m_nEndFrame;
	}
	return 1.0f;
}

// ---------------------------------------------------------------------------
// Lookups.

int StudioBoneIndexByName(StudioModelHeader *model, const char *name)
{
	if (!HasModel(model) || !name)
		return -1;
	const StudioHeader *header = model->Header();
	// A binary search over the header's table of bones in name order. It works only while that
	// table is sorted by the same case-blind comparison used here. `middle` is a place in the
	// table, and the bone number stored there is what gets returned.
	int low = 0;
	int high = header->m_nBoneCount - 1;
	while (low <= high)
	{
		const int middle = (low + high) / 2;
		const int bone = header->BoneTableByName(middle);
		const int order = V_CompareNoCaseCrt(header->BoneAt(bone)->Name(), name);
		if (order < 0)
			low = middle + 1;
		else if (order > 0)
			high = middle - 1;
		else
			return bone;
	}
	return -1;
}

int FindAttachmentByName(StudioModelHeader *model, const char *name)
{
	if (!HasModel(model) || !name || !model->HasVirtualModelReady())
		return -1;
	for (int i = 0; i < model->AttachmentCount(); i++)
	{
		if (!V_CompareNoCaseCrt(model->AttachmentAt(i).Name(), name))
			return i;
	}
	return -1;
}

int FindRandomAttachmentByText(StudioModelHeader *model, const char *text)
{
	if (!HasModel(model) || !text || !model->HasVirtualModelReady())
		return -1;
	CUtlVector<int> matches;
	for (int i = 0; i < model->AttachmentCount(); i++)
	{
		// Matches the text anywhere in the name and, unlike FindAttachmentByName, minds the case.
		if (strstr(model->AttachmentAt(i).Name(), text))
			matches.AddToTail(i);
	}
	if (matches.Count() == 0)
		return -1;
	// Each match is equally likely. No random number is drawn when nothing matches.
	return matches[RandomInt(0, matches.Count() - 1)];
}

const char *ModelSurfacePropName(StudioModelHeader *model)
{
	return HasModel(model) ? model->Header()->SurfaceProp() : "";
}

float ModelMass(StudioModelHeader *model)
{
	return HasModel(model) ? model->Header()->m_flMass : 0.0f;
}

// Combines the way from bone A's space to the pose space with the way from there to bone B's. The
// caller must supply a model and two valid bone numbers.
void BoneRestTransformBetween(StudioModelHeader *model, int boneA, int boneB, Matrix3x4 &out)
{
	const Matrix3x4 poseToBoneA = model->BoneAt(boneA)->m_PoseToBone;
	const Matrix3x4 poseToBoneB = model->BoneAt(boneB)->m_PoseToBone;
	Matrix3x4 boneToPoseA;
	// This inverse holds only for a matrix of rotation and translation without scale.
	InvertRigidMatrix3x4(poseToBoneA, boneToPoseA);
	ConcatMatrix3x4(poseToBoneB, boneToPoseA, out);
}

void BoneVelocityBetweenMatrices(Vector &linear, Vector &angular, const Matrix3x4 &first, const Matrix3x4 &second,
	float seconds)
{
	// Without a positive time span the results are the plain differences, as if one second had
	// passed.
	if (seconds <= 0.0f)
		seconds = 1.0f;
	// Column 3 of each matrix is its translation.
	Vector origin1, origin2;
	Matrix3x4ColumnToVector(first, 3, origin1);
	Matrix3x4ColumnToVector(second, 3, origin2);
	linear = (origin2 - origin1) / seconds;
	QAngle angles1, angles2;
	Matrix3x4ToAngles(first, angles1);
	Matrix3x4ToAngles(second, angles2);
	Vector axis;
	float degrees;
	AnglesDeltaToAxisAngle(angles1, angles2, axis, degrees);
	// The vector points along the turning axis and its length is degrees per second: 90 degrees in
	// half a second gives length 180.
	angular = axis * (degrees / seconds);
}

void MatrixToPositionAndRotationVector(const QAngle &angles, Vector &position, Vector &rotation,
	const Matrix3x4 &matrix)
{
	Quaternion q;
	Vector origin;
	Matrix3x4ToQuaternionPosition(matrix, q, origin);
	Vector axis;
	float degrees;
	QuaternionToAxisAngle(q, axis, degrees);
	Matrix3x4 turn;
	AnglesToMatrix3x4(angles, turn);
	RotateVector3x4(origin, turn, position);
	// The rotation is passed as its axis scaled by its degrees, so turning it by `angles` changes
	// the direction of the axis and keeps the amount. The position is turned by the same matrix.
	RotateVector3x4(axis * degrees, turn, rotation);
}
