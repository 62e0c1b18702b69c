/*
 * Turns sequences into local poses and layers them onto a caller's pose. ComputeSequencePose
 * samples a sequence's blend grid into a pose of its own, adds the local layers there, mixes the
 * result into the caller's pose and then runs the remaining layers, each of which comes back in
 * through ComputeSequencePose. IK locks are recorded before the pose changes and solved after the
 * last layer. The scratch poses, the world-space matrices and the depth counter are shared statics
 * without a lock, so one thread at a time may compute poses.
 */
#include "game_shared/animation/bonesetup.h"

#include <cmath>
#include <optional>

#include "engine/imodelinfo.h"
#include "game_shared/animation/animationdata.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/rotationbatch.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"

// Provided by the library that compiles this code: its model information
// (the server's or the client's; both answer studio data alike).
IModelInfo *StudioModelInfo();

namespace
{
// Within these margins of 0 or 1 a blend coordinate counts as lying on a grid line, which saves
// sampling the neighbouring cells: 0.0005 plays the lower column alone.
constexpr float kLowCoordinate = 0.001f;
constexpr float kHighCoordinate = 0.999f;
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// s clamped to [0, 1]; a value that is not a number gives 0.
float ClampFraction(float s)
{
	// Written as a negated >= because a NaN fails every comparison; a plain s < 0 test would let
	// it through.
	if (!(s >= 0.0f))
		return 0.0f;
	return s > 1.0f ? 1.0f : s;
}

// numerator / denominator clamped to [0, 1]; a span of no width gives 0.
float SpanFraction(float numerator, float denominator)
{
	return denominator == 0.0f ? 0.0f : ClampFraction(numerator / denominator);
}

bool InMask(StudioModelHeader *model, int bone, BoneSelection boneMask)
{
	return boneMask.Takes(bone, model->BoneAt(bone)->m_nFlags);
}

// The sequence sampler's scratch poses: it uses them only between its own
// calls to the animation sampler, so layers that recurse into it are safe.
Vector s_ScratchPositions1[MAXSTUDIOBONES];
Quaternion s_ScratchRotations1[MAXSTUDIOBONES];
// The second pair is needed when both axes lie between grid lines: pair 1 then holds the second
// row's left cell while this one receives its right cell.
Vector s_ScratchPositions2[MAXSTUDIOBONES];
Quaternion s_ScratchRotations2[MAXSTUDIOBONES];

// How many sequences are being computed inside each other right now.
int s_nLayerDepth = 0;
} // namespace

// Finds where one axis of the blend grid stands: column is the lower of two neighbouring columns
// and fraction the way from it to the next. Pose parameters arrive as fractions of their range, so
// both branches first bring the value and the grid onto one scale, units for explicit keys and
// fractions otherwise.
void SequenceBlendCoordinate(StudioModelHeader *model, const float *poseParameters,
	const StudioSequenceDesc &sequenceDesc, int sequence, int axis, float &fraction, int &column)
{
	fraction = 0.0f;
	column = 0;
	const int pose = model->PoseIndexForSequence(sequence, sequenceDesc.m_nParamIndex[axis]);
	// An axis without a pose parameter keeps the 0, 0 set above, which selects its first column.
	if (pose == -1)
		return;
	const StudioPoseParamDesc parameter = model->PoseParameterAt(pose);
	const float value = poseParameters[pose];
	const int columns = sequenceDesc.m_nGroupSize[axis];

	if (sequenceDesc.m_nPoseKeyOffset != 0)
	{
		// The pose-parameter value in units placed between the columns' keys.
		const float units = parameter.m_flStart + value * (parameter.m_flEnd - parameter.m_flStart);
		float s;
		int i = 0;
		for (;;)
		{
			const float key = sequenceDesc.PoseKey(axis, i);
			const float span = sequenceDesc.PoseKey(axis, i + 1) - key;
			s = span == 0.0f ? 0.0f : (units - key) / span;
			// Stops at the last pair of keys, or at the first pair whose upper key is not below
			// the value. With keys 0, 10, 30 and 15 units, pair 0 gives 1.5 and is passed; pair 1
			// gives 0.25, so the result is column 1, fraction 0.25.
			if (i >= columns - 2 || s <= 1.0f)
				break;
			i++;
		}
		// Values below the first key come out negative and values beyond the last one above 1; the
		// clamp holds them at the end columns.
		fraction = ClampFraction(s);
		column = i;
		return;
	}

	const float width = parameter.m_flEnd - parameter.m_flStart;
	if (width == 0.0f)
		return;
	// The axis's range as fractions of the parameter's range. For a parameter from -180 to 180 and
	// an axis from -90 to 90, a is 0.25 and b is 0.75, so a value of 0.5 lands at s = 0.5.
	const float a = (sequenceDesc.m_flParamStart[axis] - parameter.m_flStart) / width;
	const float b = (sequenceDesc.m_flParamEnd[axis] - parameter.m_flStart) / width;
	float s = SpanFraction(value - a, b - a);
	int i = 0;
	if (columns > 2)
	{
		// Spreads s over the columns - 1 gaps: 5 columns and s = 0.6 give 2.4, column 2 and
		// fraction 0.4. At s = 1 the product is 4, which has no right neighbour, so column 3 with
		// fraction 1 is used.
		i = static_cast<int>((columns - 1) * s);
		if (i + 1 >= columns)
			i = columns - 2;
		s = (columns - 1) * s - i;
	}
	fraction = s;
	column = i;
}

// Fills each bone whatever the mask, so a pose started here has defined values even for bones that
// sampling skips.
void InitRestPose(StudioModelHeader *model, Vector *positions, Quaternion *rotations)
{
	for (int b = 0; b < model->BoneCount(); b++)
	{
		const StudioBone &bone = *model->BoneAt(b);
		positions[b] = bone.m_vecPosition;
		rotations[b] = bone.m_qRotation;
	}
}

namespace
{
// The animation number (relative to the sequence's model) of grid cell
// (x, y), the coordinates clamped into the grid.
int CellAnimation(const StudioSequenceDesc &desc, int x, int y)
{
	const int g0 = desc.m_nGroupSize[0];
	const int g1 = desc.m_nGroupSize[1];
	// Callers ask for column + 1 without checking the grid. On an axis with a single column that
	// request is brought back to column 0, so both samples come from the same cell.
	return desc.AnimIndex(x < g0 - 1 ? x : g0 - 1, y < g1 - 1 ? y : g1 - 1);
}

// A cycle as a sequence plays it: real-time sequences follow the clock;
// others wrap (looping) or stop just short of the end.
float SequenceCycle(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, float cycle,
	const float *poseParameters, float time)
{
	if (desc.m_nFlags & STUDIO_REALTIME)
	{
		// The caller's cycle is dropped here: at 0.5 cycles a second and time 2.6 the product is
		// 1.3 and the sequence stands at 0.3.
		cycle = SequenceCyclesPerSecond(model, sequence, poseParameters) * time;
		return cycle - std::trunc(cycle);
	}
	if (cycle < 0.0f || cycle >= 1.0f)
	{
		if (desc.m_nFlags & STUDIO_LOOPING)
		{
			// trunc rounds towards zero, so 2.25 becomes 0.25 but -0.25 stays negative and needs
			// the extra 1 to become 0.75.
			cycle -= std::trunc(cycle);
			if (cycle < 0.0f)
				cycle += 1.0f;
		}
		else
			cycle = cycle < 0.0f ? 0.0f : 0.9999f;
	}
	return cycle;
}

// The sequence's weight of every bone (0 for a bone it does not map).
struct MixWeights
{
	float weights[MAXSTUDIOBONES];
};
} // namespace

float NormalizeSequenceCycle(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, float cycle,
	const float *poseParameters, float time)
{
	return SequenceCycle(model, desc, sequence, cycle, poseParameters, time);
}

bool IsGridAnimationEmpty(StudioModelHeader *model, int sequence, const StudioSequenceDesc &desc, int x, int y)
{
	// The grid holds numbers relative to the sequence's own model, so they are mapped to this
	// model's numbering before the descriptor is read.
	const int animation = model->AnimIndexForSequence(sequence, CellAnimation(desc, x, y));
	return (model->AnimationDescAt(animation).m_nFlags & STUDIO_ALLZEROS) != 0;
}

// Samples one, two or four grid cells, depending on whether each coordinate lies on a grid line or
// between two. False means the single cell needed is an all-zero animation and the output arrays
// were not touched; ComputeSequence then skips the local layers and the mix.
bool SampleSequenceBlend(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float time)
{
	const StudioSequenceDesc *sequenceDesc = &desc;
	if (sequence < 0 || sequence >= model->SequenceCount())
	{
		// Number and descriptor are replaced together, because the weights, cells and parameters
		// below are looked up through both. The model must have at least one sequence.
		sequence = 0;
		sequenceDesc = &model->SequenceDescAt(0);
	}
	const StudioSequenceDesc &d = *sequenceDesc;
	float s0, s1;
	int i0, i1;
	SequenceBlendCoordinate(model, poseParameters, d, sequence, 0, s0, i0);
	SequenceBlendCoordinate(model, poseParameters, d, sequence, 1, s1, i1);
	cycle = SequenceCycle(model, d, sequence, cycle, poseParameters, time);

	auto sample = [&](Vector *p, Quaternion *q, int x, int y) {
		SampleAnimation(model, p, q, d, sequence, CellAnimation(d, x, y), cycle, boneMask);
	};
	auto blend = [&](Quaternion *q1, Vector *p1, const Quaternion *q2, const Vector *p2, float s) {
		BlendPoses(model, q1, p1, d, sequence, q2, p2, s, boneMask);
	};
	Vector *p1 = s_ScratchPositions1;
	Quaternion *q1 = s_ScratchRotations1;
	Vector *p2 = s_ScratchPositions2;
	Quaternion *q2 = s_ScratchRotations2;

	// Bands are 0 on the lower line, 1 between lines and 2 on the upper line; the switch key is
	// band0 * 3 + band1. With s0 = 0.5 and s1 = 0.9995 that is 1 * 3 + 2 = 5, two cells of the
	// upper row.
	const int band0 = s0 < kLowCoordinate ? 0 : (s0 > kHighCoordinate ? 2 : 1);
	const int band1 = s1 < kLowCoordinate ? 0 : (s1 > kHighCoordinate ? 2 : 1);
	const int x = band0 == 2 ? i0 + 1 : i0;  // the column when axis 0 sits on a grid line
	switch (band0 * 3 + band1)
	{
	case 0:  // low, low
	case 6:  // high, low
		if (IsGridAnimationEmpty(model, sequence, d, x, i1))
			return false;
		sample(positions, rotations, x, i1);
		break;
	case 2:  // low, high
	case 8:  // high, high
		sample(positions, rotations, x, i1 + 1);
		break;
	case 1:  // low, middle
	case 7:  // high, middle
		sample(positions, rotations, x, i1);
		sample(p1, q1, x, i1 + 1);
		blend(rotations, positions, q1, p1, s1);
		break;
	case 3:  // middle, low
		// Blending with an all-zero cell amounts to scaling the other one, so a single sample is
		// enough: with s0 = 0.25 and an empty right cell, the left is scaled by 0.75. When both
		// are empty this first branch runs and scales the left one.
		if (IsGridAnimationEmpty(model, sequence, d, i0 + 1, i1))
		{
			sample(positions, rotations, i0, i1);
			ScalePose(model, rotations, positions, sequence, 1.0f - s0, boneMask);
		}
		else if (IsGridAnimationEmpty(model, sequence, d, i0, i1))
		{
			sample(positions, rotations, i0 + 1, i1);
			ScalePose(model, rotations, positions, sequence, s0, boneMask);
		}
		else
		{
			sample(positions, rotations, i0, i1);
			sample(p1, q1, i0 + 1, i1);
			blend(rotations, positions, q1, p1, s0);
		}
		break;
	case 5:  // middle, high
		sample(positions, rotations, i0, i1 + 1);
		sample(p1, q1, i0 + 1, i1 + 1);
		blend(rotations, positions, q1, p1, s0);
		break;
	// Blends each row along axis 0, then the two rows along axis 1. For s0 = 0.5 and s1 = 0.25 the
	// positions take 0.375 of each cell in the first row and 0.125 of each in the second.
	default:  // both middle
		sample(positions, rotations, i0, i1);
		sample(p1, q1, i0 + 1, i1);
		blend(rotations, positions, q1, p1, s0);
		// Scratch pair 1 can be reused here because the first row is already blended into the
		// output.
		sample(p1, q1, i0, i1 + 1);
		sample(p2, q2, i0 + 1, i1 + 1);
		blend(q1, p1, q2, p2, s0);
		blend(rotations, positions, q1, p1, s1);
		break;
	}
	return true;
}

// The result replaces the first pose. Bones outside the mask, or with no weight in the sequence,
// keep what that pose held; the weight only selects bones here and does not scale s.
void BlendPoses(StudioModelHeader *model, Quaternion *rotations1, Vector *positions1, const StudioSequenceDesc &desc,
	int sequence, const Quaternion *rotations2, const Vector *positions2, float s, BoneSelection boneMask)
{
	if (!(s > 0.0f))
		return;
	MixWeights mix;
	SequenceBoneWeights(model, desc, sequence, mix.weights);
	// The bone count and records in locals: the pose's stores cannot make
	// the compilers read them from the model again at every bone.
	const int bones = model->BoneCount();
	// Bone records lie one after another, so the pointer to bone 0 indexes them all.
	const StudioBone *records = model->BoneAt(0);
	const float keep = 1.0f - s;
	PoseRuns blends(bones);
	for (int b = 0; b < bones; b++)
	{
		const int32 flags = records[b].m_nFlags;
		if (!(mix.weights[b] > 0.0f) || !boneMask.Takes(b, flags))
			continue;
		if (s >= 1.0f)
		{
			// At full blend the second pose is copied exactly, with no rounding from a blend.
			rotations1[b] = rotations2[b];
			positions1[b] = positions2[b];
			continue;
		}
		// The fraction is the share kept of the first pose, since Run takes the second pose as its
		// source and blends towards the first. Bones with BONE_FIXED_ALIGNMENT are queued with the
		// last argument false.
		blends.Add(b, keep, !(flags & BONE_FIXED_ALIGNMENT));
		positions1[b] = positions1[b] * keep + positions2[b] * s;
	}
	// Queued rotations are written here and not in the loop, so until this call rotations1 still
	// holds the old values for those bones while the positions are already blended.
	blends.Run(QuaternionBlendMany, rotations2, rotations1);
}

// Fades a pose towards no change at all: identity rotation and zero position. The quaternion
// helper takes the share of identity, hence 1 - s: for s = 0.75 a rotation goes a quarter of the
// way to identity and the position is multiplied by 0.75.
void ScalePose(StudioModelHeader *model, Quaternion *rotations, Vector *positions, int sequence, float s,
	BoneSelection boneMask)
{
	MixWeights mix;
	SequenceBoneWeights(model, model->SequenceDescAt(sequence), sequence, mix.weights);
	for (int b = 0; b < model->BoneCount(); b++)
	{
		if (!(mix.weights[b] > 0.0f) || !InMask(model, b, boneMask))
			continue;
		Quaternion scaled;
		QuaternionScaleTowardsIdentity(rotations[b], 1.0f - s, scaled);
		rotations[b] = scaled;
		positions[b] = positions[b] * s;
	}
}

// The sequence's flags choose the kind of mix: STUDIO_WORLD hands over to the world-space mixer,
// STUDIO_DELTA adds the pose on top of the base, and otherwise the base is cross-faded towards the
// pose.
void MixPoseIntoBase(StudioModelHeader *model, Quaternion *baseRotations, Vector *basePositions,
	const StudioSequenceDesc &desc, int sequence, const Quaternion *rotations2, const Vector *positions2, float s,
	BoneSelection boneMask)
{
	// Also returns for a NaN weight, leaving the base pose untouched.
	if (!(s > 0.0f))
		return;
	if (s > 1.0f)
		s = 1.0f;
	if (desc.m_nFlags & STUDIO_WORLD)
	{
		MixPoseInWorldSpace(model, baseRotations, basePositions, desc, sequence, rotations2, positions2, s, boneMask);
		return;
	}
	MixWeights mix;
	SequenceBoneWeights(model, desc, sequence, mix.weights);
	const bool delta = (desc.m_nFlags & STUDIO_DELTA) != 0;
	const bool post = (desc.m_nFlags & STUDIO_POST) != 0;
	// Absolute mixes gather their slerps and run them four at a time.
	const int bones = model->BoneCount();
	const StudioBone *records = model->BoneAt(0);
	PoseRuns slerps(bones);
	for (int b = 0; b < bones; b++)
	{
		const int32 flags = records[b].m_nFlags;
		if (!boneMask.Takes(b, flags))
			continue;
		// The share is the mix weight times the bone's own weight: s = 0.5 on a bone weighing 0.5
		// gives 0.25, so an absolute mix keeps 0.75 of the base.
		const float w = s * mix.weights[b];
		if (!(w > 0.0f))
			continue;
		if (delta)
		{
			Quaternion mixed;
			// Quaternion products do not commute: STUDIO_POST makes the scaled delta the right
			// factor, and without it the delta is the left one. Swapping them turns the bone about
			// different axes.
			if (post)
				QuaternionMultiplyScaled(baseRotations[b], w, rotations2[b], mixed);
			else
				QuaternionScaleMultiply(w, rotations2[b], baseRotations[b], mixed);
			baseRotations[b] = mixed;
			basePositions[b] = basePositions[b] + positions2[b] * w;
		}
		else
		{
			// As in BlendPoses the fraction is the base's share, because the slerp starts from the
			// sequence's rotation and ends at the base's.
			slerps.Add(b, 1.0f - w, !(flags & BONE_FIXED_ALIGNMENT));
			basePositions[b] = positions2[b] * w + basePositions[b] * (1.0f - w);
		}
	}
	slerps.Run(QuaternionSlerpMany, rotations2, baseRotations);
}

namespace
{
// The world-space mixer's matrices: the base pose's, the sequence's and the
// mixed ones.
Matrix3x4 s_WorldBase[MAXSTUDIOBONES];
Matrix3x4 s_WorldSequence[MAXSTUDIOBONES];
Matrix3x4 s_WorldMixed[MAXSTUDIOBONES];
} // namespace

// Mixes orientations in model space, so that a bone heads where the sequence points it even if its
// ancestors keep the base pose. Each bone is built as a matrix in both poses, slerped, and turned
// back into a local rotation under its parent's current matrix. The loop relies on parents having
// lower numbers than their children.
void MixPoseInWorldSpace(StudioModelHeader *model, Quaternion *baseRotations, Vector *basePositions,
	const StudioSequenceDesc &desc, int sequence, const Quaternion *rotations2, const Vector *positions2, float s,
	BoneSelection boneMask)
{
	MixWeights mix;
	SequenceBoneWeights(model, desc, sequence, mix.weights);
	Matrix3x4 identity;
	SetIdentityMatrix3x4(identity);
	// These sets say which entries of the static matrices belong to this call. They have to start
	// empty, or matrices left by an earlier call would be taken as built.
	BoneVisitedSet baseBuilt, sequenceBuilt, mixed;
	baseBuilt.Clear();
	sequenceBuilt.Clear();
	mixed.Clear();

	for (int b = 0; b < model->BoneCount(); b++)
	{
		if (!InMask(model, b, boneMask))
			continue;
		const int parent = model->BoneAt(b)->m_nParent;
		const float w = s * mix.weights[b];
		const float wp = parent == -1 ? 0.0f : s * mix.weights[parent];
		// With bone and parent both at full weight, the sequence's local transform is already the
		// answer and no matrices are needed. A root has wp = 0 and so does not take this path.
		if (w == 1.0f && wp == 1.0f)
		{
			baseRotations[b] = rotations2[b];
			basePositions[b] = positions2[b];
			continue;
		}
		if (!(w > 0.0f))
			continue;
		// Has to come before the writes to baseRotations[b]: the children reuse s_WorldBase[b],
		// which must hold the bone as the base pose had it.
		BuildBoneChainMatrix(model, identity, basePositions, baseRotations, b, s_WorldBase, baseBuilt);
		BuildBoneChainMatrix(model, identity, positions2, rotations2, b, s_WorldSequence, sequenceBuilt);
		Quaternion fromBase, fromSequence, blended;
		Vector basePosition, unused;
		Matrix3x4ToQuaternionPosition(s_WorldBase[b], fromBase, basePosition);
		Matrix3x4ToQuaternionPosition(s_WorldSequence[b], fromSequence, unused);
		QuaternionSlerp(fromBase, fromSequence, w, blended);
		// The mixed matrix joins the blended rotation to the base pose's position; the sequence's
		// model-space position is not used.
		QuaternionPositionToMatrix3x4(blended, basePosition, s_WorldMixed[b]);
		mixed.Set(b);
		if (parent == -1)
		{
			// A root has no parent to divide out, so its model-space rotation is also its local
			// one. Its position stays the base's.
			baseRotations[b] = blended;
			continue;
		}
		// The parent as it now stands: mixed, or else as the base pose builds it.
		if (!mixed.IsSet(parent))
			BuildBoneChainMatrix(model, identity, basePositions, baseRotations, parent, s_WorldBase, baseBuilt);
		const Matrix3x4 &parentMatrix = mixed.IsSet(parent) ? s_WorldMixed[parent] : s_WorldBase[parent];
		Matrix3x4 inverse, local;
		// Local = inverse(parent) * bone: under a parent turned 30 degrees, a bone at 50 degrees
		// about the same axis gets a local turn of 20. The inverse holds for rotation and
		// translation without scale.
		InvertRigidMatrix3x4(parentMatrix, inverse);
		ConcatMatrix3x4(inverse, s_WorldMixed[b], local);
		Quaternion localRotation;
		Vector localPosition;
		Matrix3x4ToQuaternionPosition(local, localRotation, localPosition);
		baseRotations[b] = localRotation;
		// The position is mixed linearly in the parent's space; the one extracted from the matrix
		// above is dropped.
		basePositions[b] = basePositions[b] + (positions2[b] - basePositions[b]) * w;
	}
}

namespace
{
// The layer's cycle and weight at the index (the cycle, or the pose
// parameter's value in units); false when the layer is not active there.
bool LayerAt(const StudioAutoLayer &layer, float index, float cycle, float weight, float &layerCycle,
	float &layerWeight)
{
	const float start = layer.m_flStart;
	const float peak = layer.m_flPeak;
	const float tail = layer.m_flTail;
	const float end = layer.m_flEnd;
	// Equal ends mean the layer has no envelope: it runs throughout with its parent's cycle and
	// weight. Returning here also keeps end - start from being a zero divisor below.
	if (start == end)
	{
		layerCycle = cycle;
		layerWeight = weight;
		return true;
	}
	if (index < start || index >= end)
		return false;
	// The weight ramps up from start to peak, holds at 1 and ramps down from tail to end. With
	// 0.2, 0.4, 0.6 and 0.8, an index of 0.3 or 0.7 gives 0.5 and an index of 0.5 gives 1. A ramp
	// of no width is skipped rather than divided by.
	float r = 1.0f;
	if (index < peak && peak != start)
		r = (index - start) / (peak - start);
	else if (index > tail && end != tail)
		r = (end - index) / (end - tail);
	// Eases both ends of the ramp: 0 and 1 stay put, while 0.25 becomes 0.1875 - 0.03125 =
	// 0.15625.
	if (layer.m_nFlags & STUDIO_AL_SPLINE)
		r = 3.0f * r * r - 2.0f * r * r * r;
	// On the way out a cross-fading layer loses weight more slowly than r * weight: r = 0.5 and
	// weight = 0.5 give 0.25 / 0.75, a third instead of a quarter. At weight 1 it holds 1 up to
	// the end.
	if ((layer.m_nFlags & STUDIO_AL_XFADE) && index > tail)
		layerWeight = (r * weight) / (r * weight + 1.0f - weight);
	else if (layer.m_nFlags & STUDIO_AL_NOBLEND)
		layerWeight = r;
	else
		layerWeight = r * weight;
	// A layer driven by the cycle plays once across its span: with start 0.2 and end 0.8, cycle
	// 0.35 is a quarter of the way in. For a pose layer start and end are parameter units, so the
	// parent's cycle is passed on.
	layerCycle = (layer.m_nFlags & STUDIO_AL_POSE) ? cycle : (cycle - start) / (end - start);
	return true;
}

// The layers of a sequence; `local` picks the local ones (only of local
// sequences) or the others.
void ApplyLayers(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float weight, float time, bool local)
{
	for (int i = 0; i < desc.m_nAutoLayerCount; i++)
	{
		const StudioAutoLayer layer = *desc.AutoLayerAt(i);
		if (((layer.m_nFlags & STUDIO_AL_LOCAL) != 0) != local)
			continue;
		float index = cycle;
		if (!local && (layer.m_nFlags & STUDIO_AL_POSE))
		{
			const int pose = model->PoseIndexForSequence(sequence, layer.m_nPose);
			// Without the parameter the layer is evaluated at 0 units, so it may still be active.
			index = 0.0f;
			if (pose != -1)
			{
				const StudioPoseParamDesc parameter = model->PoseParameterAt(pose);
				index = parameter.m_flStart + poseParameters[pose] * (parameter.m_flEnd - parameter.m_flStart);
			}
		}
		float layerCycle, layerWeight;
		if (!LayerAt(layer, index, cycle, weight, layerCycle, layerWeight))
			continue;
		// The layer names its sequence relative to the model that owns the parent sequence. If the
		// mapping yields a negative number, ComputeSequencePose ignores the layer.
		const int layerSequence = model->SequenceIndexForSequence(sequence, layer.m_nSequence);
		ComputeSequencePose(model, ik, positions, rotations, layerSequence, layerCycle, poseParameters, boneMask,
			layerWeight, time);
	}
}

// Records and solves a sequence's IK locks around its computation.
class CSequenceLocks
{
public:
	// Takes its record from the pose as it is at construction, so the object must be made before
	// anything is mixed in. It keeps a reference to the descriptor, which must outlive it.
	CSequenceLocks(StudioModelHeader *model, const StudioSequenceDesc &desc, BoneSelection boneMask, const Vector *positions,
		const Quaternion *rotations)
		: m_Desc(desc)
	{
		if (desc.m_nIKLockCount <= 0)
			return;
		m_IK.emplace();
		// Zero angles and origin place the model at the world's origin, so the locks are kept in
		// model space. Just the flag mask is passed on, not the selection's bone set.
		m_IK->Setup(model, QAngle(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), 0.0f, 0, boneMask.m_nMask);
		m_IK->RecordSequenceLocks(desc, positions, rotations);
	}
	void Solve(Vector *positions, Quaternion *rotations)
	{
		if (m_IK)
			m_IK->SolveSequenceLocks(m_Desc, positions, rotations);
	}

private:
	const StudioSequenceDesc &m_Desc;
	// Only a sequence with locks pays for a context.
	std::optional<CIKSolverContext> m_IK;
};

// Counts one more sequence computed inside others while it lives; too deep
// refuses (a model the validator accepted never gets there).
class CLayerDepth
{
public:
	// The depth is tested before it is raised, so nesting can reach STUDIO_MAX_LAYER_DEPTH + 1. A
	// refused object leaves the counter alone, and its destructor must too, or the count would
	// drift.
	CLayerDepth() : m_bEntered(s_nLayerDepth <= STUDIO_MAX_LAYER_DEPTH)
	{
		if (m_bEntered)
			s_nLayerDepth++;
	}
	~CLayerDepth()
	{
		if (m_bEntered)
			s_nLayerDepth--;
	}
	bool Entered() const { return m_bEntered; }

private:
	bool m_bEntered;
};
} // namespace

void ApplySequenceLayers(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float weight, float time)
{
	ApplyLayers(model, ik, positions, rotations, desc, sequence, cycle, poseParameters, boneMask, weight, time, false);
}

void ApplyLocalLayers(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask,
	float weight, float time)
{
	if (desc.m_nFlags & STUDIO_LOCAL)
		ApplyLayers(model, ik, positions, rotations, desc, sequence, cycle, poseParameters, boneMask, weight, time,
			true);
}

namespace
{
// Both forms of computing a sequence: mixed into the pose (with local
// layers), or sampled straight into it (`alone`).
void ComputeSequence(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	int sequence, float cycle, const float *poseParameters, BoneSelection boneMask, float weight, float time, bool alone)
{
	if (model->SequenceCount() <= 0)
		return;
	// A named object, so the count stays raised until the function returns, through the recursion
	// in both kinds of layers.
	const CLayerDepth depth;
	if (!depth.Entered())
		return;
	// A negative number gets here only through ComputeSequencePoseAlone; ComputeSequencePose drops
	// it earlier.
	if (sequence < 0 || sequence >= model->SequenceCount())
		sequence = 0;
	weight = ClampFraction(weight);
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	CSequenceLocks locks(model, desc, boneMask, positions, rotations);

	if (alone)
		SampleSequenceBlend(model, positions, rotations, desc, sequence, cycle, poseParameters, boneMask, time);
	else if (weight > 0.0f || (ik && (desc.m_nFlags & STUDIO_LOCAL)))
	{
		// At weight 0 the mix leaves the pose as it is: the sequence is not
		// sampled (unless its local layers have IK rules to add).
		Vector sequencePositions[MAXSTUDIOBONES];
		// These arrays are on the stack, not in the shared scratch poses, because the local layers
		// below recurse into this function while they are still in use.
		Quaternion sequenceRotations[MAXSTUDIOBONES];
		// Local layers mix into this pose and read its old values, including bones the sampler did
		// not write, so it must start out defined.
		if (desc.m_nFlags & STUDIO_LOCAL)
			InitRestPose(model, sequencePositions, sequenceRotations);
		if (SampleSequenceBlend(model, sequencePositions, sequenceRotations, desc, sequence, cycle, poseParameters,
				boneMask, time))
		{
			// Full weight, because these layers become part of the sequence's own pose and the mix
			// below applies the weight to the whole. Passing a weight of 0.5 here would count it
			// twice and leave them at 0.25.
			ApplyLocalLayers(model, ik, sequencePositions, sequenceRotations, desc, sequence, cycle, poseParameters,
				boneMask, 1.0f, time);
			MixPoseIntoBase(model, rotations, positions, desc, sequence, sequenceRotations, sequencePositions, weight,
				boneMask);
		}
	}
	if (ik)
		ik->AddSequenceRules(desc, sequence, cycle, poseParameters, weight);
	// These layers go onto the caller's pose after the sequence has been mixed in, so they are
	// given the sequence's weight themselves.
	ApplySequenceLayers(model, ik, positions, rotations, desc, sequence, cycle, poseParameters, boneMask, weight,
		time);
	locks.Solve(positions, rotations);
}
} // namespace

void ComputeSequencePose(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions, Quaternion *rotations,
	int sequence, float cycle, const float *poseParameters, BoneSelection boneMask, float weight, float time)
{
	if (sequence >= 0)
		ComputeSequence(model, ik, positions, rotations, sequence, cycle, poseParameters, boneMask, weight, time,
			false);
}

// The sampled pose is written over the caller's arrays at full strength, without local layers;
// weight reaches just the IK rules and the remaining layers.
void ComputeSequencePoseAlone(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions,
	Quaternion *rotations, int sequence, float cycle, const float *poseParameters, BoneSelection boneMask, float weight,
	float time)
{
	ComputeSequence(model, ik, positions, rotations, sequence, cycle, poseParameters, boneMask, weight, time, true);
}

void RunAutoplaySequences(StudioModelHeader *model, CIKSolverContext *ik, Vector *positions,
	Quaternion *rotations, const float *poseParameters, BoneSelection boneMask, float time)
{
	// Recorded once before the loop and solved once after it, so the locks span the combined
	// effect of the autoplay sequences.
	if (ik)
		ik->RecordAutoplayLocks(positions, rotations);
	const uint16 *list = nullptr;
	IModelInfo *modelinfo = StudioModelInfo();
	// Without model information or a header the count is 0 and the null list is never read.
	const int count = modelinfo && model->Header() ? modelinfo->GetAutoplayList(model->Header(), &list) : 0;
	for (int i = 0; i < count; i++)
	{
		const int sequence = list[i];
		if (!(model->SequenceDescAt(sequence).m_nFlags & STUDIO_AUTOPLAY))
			continue;
		float cycle = SequenceCyclesPerSecond(model, sequence, poseParameters) * time;
		cycle -= std::trunc(cycle);
		// Gets a null context, so neither these sequences nor their layers add IK rules to the
		// caller's.
		ComputeSequencePose(model, nullptr, positions, rotations, sequence, cycle, poseParameters, boneMask, 1.0f,
			time);
	}
	if (ik)
		ik->SolveAutoplayLocks(positions, rotations);
}

void ApplyBoneControllers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const float *controllerValues, BoneSelection boneMask)
{
	for (int i = 0; i < model->BoneControllerCount(); i++)
	{
		const StudioBoneController controller = *model->BoneControllerAt(i);
		const int bone = controller.m_nBone;
		if (bone < 0 || bone >= model->BoneCount() || !InMask(model, bone, boneMask))
			continue;
		// The mask keeps the slot within 0 to 3, so controllerValues must have four entries. The
		// clamped value then runs between the controller's ends: 0.25 on a range from -60 to 60
		// gives -30.
		const float f = ClampFraction(controllerValues[controller.m_nInputSlot & 3]);
		const float value = (1.0f - f) * controller.m_flStart + f * controller.m_flEnd;
		int axis;
		switch (controller.m_nType & STUDIO_TYPES)
		{
		// Here continue moves on to the next controller: a translation is finished at once, while
		// the rotation cases break out to the code below.
		case STUDIO_X: positions[bone].x += value; continue;
		case STUDIO_Y: positions[bone].y += value; continue;
		case STUDIO_Z: positions[bone].z += value; continue;
		case STUDIO_XR: axis = 0; break;
		case STUDIO_YR: axis = 1; break;
		case STUDIO_ZR: axis = 2; break;
		default: continue;
		}
		float angles[3] = {0.0f, 0.0f, 0.0f};
		angles[axis] = value * kDegreesToRadians;
		Quaternion turn;
		RadianAnglesToQuaternion(RadianAngles(angles[0], angles[1], angles[2]), turn);
		Quaternion turned;
		// A scale of 1 applies the whole turn as the left factor; the helper also renormalizes, so
		// several controllers on one bone do not build up rounding error.
		QuaternionScaleMultiply(1.0f, turn, rotations[bone], turned);
		rotations[bone] = turned;
	}
}

// Scales the left factor p and then multiplies, as the counterpart of QuaternionMultiplyScaled,
// which scales the right one.
void QuaternionScaleMultiply(float s, const Quaternion &p, const Quaternion &q, Quaternion &out)
{
	Quaternion scaled;
	QuaternionScaleRotation(p, s, scaled);
	QuaternionMultiplyAligned(scaled, q, out);
	QuaternionNormalize(out);
}

void QuaternionMultiplyScaled(const Quaternion &p, float s, const Quaternion &q, Quaternion &out)
{
	Quaternion scaled;
	QuaternionScaleRotation(q, s, scaled);
	QuaternionMultiplyAligned(p, scaled, out);
	QuaternionNormalize(out);
}

// A quaternion and its negative are the same rotation, so q is first brought to p's side;
// otherwise the sum could cancel. The result is not normalized: identity plus 0.5 times identity
// has w = 1.5, and the caller must normalize once it has finished adding.
void QuaternionAddScaled(const Quaternion &p, float s, const Quaternion &q, Quaternion &out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	out.Init(p.x + s * aligned.x, p.y + s * aligned.y, p.z + s * aligned.z, p.w + s * aligned.w);
}
