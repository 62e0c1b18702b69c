#include "game_shared/animation/animationdata.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game_shared/animation/rotationbatch.h"
#include "game_shared/animation/studiomodelheader.h"
#include "tier1/halffloat.h"

namespace
{
uint16 Word(const uint8 *bytes, int i)
{
	uint16 value;
	memcpy(&value, bytes + 2 * i, sizeof(value));
	return value;
}

int16 Value(const uint8 *bytes, int i)
{
	int16 value;
	memcpy(&value, bytes + 2 * i, sizeof(value));
	return value;
}

// The stream of one axis of an offset triple, or null.
const uint8 *StreamOf(const uint8 *triple, int axis)
{
	const int16 offset = Value(triple, axis);
	return offset > 0 ? triple + offset : nullptr;
}

float WFromXYZ(float x, float y, float z)
{
	const float rest = 1.0f - x * x - y * y - z * z;
	return rest > 0.0f ? std::sqrt(rest) : 0.0f;
}

// A memo of RadianAnglesToQuaternion for the animation sampler. Each entry
// keeps the exact angle bits it was made from, so a hit returns the very
// quaternion the conversion gives (it is a pure function of the angles) and
// a model loaded where another was cannot be served stale values. Frames of
// an animation are sampled again and again (every player running the same
// loop, every tick); their three sines and cosines cost far more than a
// lookup. The sampler places the bones of one frame of one animation side by
// side (FrameBase), so that a pose's lookups walk the table in order instead
// of missing the cache at every bone; angles with no frame to place them
// by go where their bits hash. Bone setup runs on one thread per library,
// like the sampler's other scratch state.
class AngleQuaternionMemo
{
public:
	// The bones of a frame kept side by side.
	static constexpr uint32 kFrameBones = 64;

	Quaternion Convert(float x, float y, float z, uint32 slot)
	{
		uint32 bits[3];
		memcpy(&bits[0], &x, sizeof(float));
		memcpy(&bits[1], &y, sizeof(float));
		memcpy(&bits[2], &z, sizeof(float));
		Set &set = m_Sets[slot & (kSets - 1)];
		for (const Entry &entry : set.ways)
		{
			if (entry.used && entry.bits[0] == bits[0] && entry.bits[1] == bits[1] && entry.bits[2] == bits[2])
				return entry.rotation;
		}
		// The newest conversion takes the first way; the one it displaces
		// keeps the second, so two frames that share a place both stay.
		set.ways[1] = set.ways[0];
		Entry &entry = set.ways[0];
		RadianAnglesToQuaternion(RadianAngles(x, y, z), entry.rotation);
		memcpy(entry.bits, bits, sizeof(bits));
		entry.used = true;
		return entry.rotation;
	}
	Quaternion Convert(float x, float y, float z)
	{
		uint32 bits[3];
		memcpy(&bits[0], &x, sizeof(float));
		memcpy(&bits[1], &y, sizeof(float));
		memcpy(&bits[2], &z, sizeof(float));
		uint32 hash = bits[0] * 0x9E3779B1u ^ bits[1] * 0x85EBCA77u ^ bits[2] * 0xC2B2AE3Du;
		hash ^= hash >> 16;
		hash *= 0x7FEB352Du;
		hash ^= hash >> 15;
		return Convert(x, y, z, hash);
	}
	// The first slot of a frame of an animation (its frame data); bone b of
	// the frame goes b slots further.
	static uint32 FrameBase(const void *animation, int frame)
	{
		uint64 key = static_cast<uint64>(reinterpret_cast<uintptr_t>(animation)) ^
					 static_cast<uint64>(static_cast<uint32>(frame)) * 0x9E3779B97F4A7C15ull;
		key ^= key >> 31;
		key *= 0xBF58476D1CE4E5B9ull;
		key ^= key >> 29;
		return static_cast<uint32>(key) * kFrameBones;
	}

private:
	// A power of two; 2 MB of two-way sets (one cache line each): room for
	// the frames of a few dozen animations of a sixty-bone model at a load
	// low enough that few of them share a slot.
	static constexpr uint32 kSets = 32768;
	struct Entry
	{
		uint32 bits[3];
		bool used;
		Quaternion rotation;
	};
	struct alignas(64) Set
	{
		Entry ways[2];
	};
	Set m_Sets[kSets] = {};
};

AngleQuaternionMemo s_AngleMemo;

void RestPose(const StudioBone &bone, bool delta, Vector &position, Quaternion &rotation)
{
	if (delta)
	{
		position.Init(0.0f, 0.0f, 0.0f);
		rotation.Init(0.0f, 0.0f, 0.0f, 1.0f);
		return;
	}
	position = bone.m_vecPosition;
	rotation = bone.m_qRotation;
}

// The frame and fraction of a cycle: f = (frames - 1) x cycle, kept within
// the frames (a cycle that is not a number gives frame 0).
void FrameOf(const StudioAnimDesc &animation, float cycle, int &frame, float &fraction)
{
	const float last = static_cast<float>(animation.m_nFrameCount - 1);
	float f = last * cycle;
	if (!(f > 0.0f))
		f = 0.0f;
	if (f > last)
		f = last > 0.0f ? last : 0.0f;
	frame = static_cast<int>(f);
	fraction = f - static_cast<float>(frame);
}

bool InMask(const StudioBone &bone, int boneMask)
{
	return (bone.m_nFlags & boneMask) != 0;
}

// Reads a saved-frame block over a model's bones: `place(bone, position,
// rotation, hasPosition, hasRotation)` for each bone of the model.
template <class Place>
void WalkSavedFrame(const StudioHeader *header, const uint8 *saved, bool delta, Place place)
{
	for (int b = 0; b < header->m_nBoneCount; b++)
	{
		const int32 flags = header->BoneAt(b)->m_nFlags;
		Vector position(0.0f, 0.0f, 0.0f);
		Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
		const bool hasPosition = (flags & BONE_HAS_SAVEFRAME_POS) != 0;
		const bool hasRotation = !delta && (flags & BONE_HAS_SAVEFRAME_ROT) != 0;
		if (hasPosition)
		{
			position = DecodePackedPosition(saved);
			saved += 6;
		}
		if (hasRotation)
		{
			rotation = DecodeSavedFrameQuaternion(saved);
			saved += 6;
		}
		place(b, position, rotation, hasPosition, hasRotation);
	}
}

// ReadAnimValuePair's work, inlined into the samplers (they read six
// streams a bone).
inline void ReadValuePair(int frame, const uint8 *stream, float scale, float &first, float &second)
{
	first = second = 0.0f;
	if (!stream)
		return;
	int k = frame < 0 ? 0 : frame;
	const uint8 *run = stream;
	int stored, covered;
	for (;;)
	{
		stored = run[0];
		covered = run[1];
		if (covered == 0)
			return;
		if (covered > k)
			break;
		k -= covered;
		run += 2 + 2 * stored;
	}
	const uint8 *values = run + 2;
	// The first value of the next run (its head is 2 bytes past this run's values).
	const uint8 *nextValues = values + 2 * stored + 2;
	if (stored > k)
	{
		first = Value(values, k) * scale;
		if (stored > k + 1)
			second = Value(values, k + 1) * scale;
		else if (covered > k + 1)
			second = first;
		else
			second = Value(nextValues, 0) * scale;
		return;
	}
	first = Value(values, stored - 1) * scale;
	second = covered > k + 1 ? first : Value(nextValues, 0) * scale;
}
} // namespace

void ReadAnimValuePair(int frame, const uint8 *stream, float scale, float &first, float &second)
{
	ReadValuePair(frame, stream, scale, first, second);
}

Quaternion DecodePackedQuaternion(const uint8 *bytes)
{
	const uint16 a = Word(bytes, 0);
	const uint16 b = Word(bytes, 1);
	const uint16 c = Word(bytes, 2);
	const float x = (static_cast<int>(a) - 32768) * (1.0f / 32768.0f);
	const float y = (static_cast<int>(b) - 32768) * (1.0f / 32768.0f);
	const float z = (static_cast<int>(c & 0x7FFF) - 16384) * (1.0f / 16384.0f);
	const float w = WFromXYZ(x, y, z);
	return Quaternion(x, y, z, (c & 0x8000) ? -w : w);
}

Quaternion DecodeSavedFrameQuaternion(const uint8 *bytes)
{
	const uint16 a = Word(bytes, 0);
	const uint16 b = Word(bytes, 1);
	const uint16 c = Word(bytes, 2);
	const float x = (static_cast<int>(a & 0x7FF) - 1024) * (1.0f / 1024.0f);
	const float y = (static_cast<int>(b & 0x3FF) - 512) * (1.0f / 512.0f);
	const float z = (static_cast<int>(c & 0x3FF) - 512) * (1.0f / 512.0f);
	const float w = WFromXYZ(x, y, z);
	return Quaternion(x, y, z, (c & 0x400) ? -w : w);
}

Vector DecodePackedPosition(const uint8 *bytes)
{
	return Vector(HalfToFloat(Word(bytes, 0)), HalfToFloat(Word(bytes, 1)), HalfToFloat(Word(bytes, 2)));
}

namespace
{
// Where an animation's frame and the next keep their conversions in the
// memo (AngleQuaternionMemo::FrameBase of both), worked out once a pose.
struct FramePlaces
{
	FramePlaces(const void *frameData, int frame)
		: first(AngleQuaternionMemo::FrameBase(frameData, frame)),
		  second(AngleQuaternionMemo::FrameBase(frameData, frame + 1))
	{
	}
	uint32 first;
	uint32 second;
};

// Blends between a frame's rotation and the next's, gathered over a pose
// to run four at a time; bones with fixed alignment are aligned after.
class DeferredBlends
{
public:
	void Add(int bone, const Quaternion &from, const Quaternion &to, float fraction)
	{
		m_Batch.Add(bone, from, to, fraction, true);
	}
	void AlignAfter(int bone, Quaternion alignment)
	{
		m_AlignedBones[m_nAligned] = bone;
		m_Alignments[m_nAligned] = alignment;
		m_nAligned++;
	}
	void Finish(Quaternion *rotations)
	{
		m_Batch.Run(QuaternionBlend4, rotations);
		for (int i = 0; i < m_nAligned; i++)
		{
			Quaternion &rotation = rotations[m_AlignedBones[i]];
			QuaternionAlign(m_Alignments[i], rotation, rotation);
		}
		m_nAligned = 0;
	}

private:
	RotationBatch m_Batch;
	int m_nAligned = 0;
	int m_AlignedBones[MAXSTUDIOBONES];
	Quaternion m_Alignments[MAXSTUDIOBONES];
};

// A bone's rotation at the frame and fraction; places: where the
// animation's frames keep their conversions in the memo, with the bone's
// number in the frame (null: by the angles' bits). With `deferred`, a
// rotation that blends two frames is left to it (for pose bone `target`)
// and the frame's rotation stands in meanwhile.
Quaternion SampleRotation(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record,
	const FramePlaces *places, int boneIndex, DeferredBlends *deferred = nullptr, int target = 0)
{
	const bool delta = (record.m_nFlags & STUDIO_ANIM_DELTA) != 0;
	if (record.m_nFlags & STUDIO_ANIM_RAWROT)
		return DecodePackedQuaternion(record.RotationData());
	if (record.m_nFlags & STUDIO_ANIM_ANIMROT)
	{
		const uint8 *triple = record.RotationData();
		const Vector scale = bone.m_vecRotationScale;
		// Each axis in a variable of its own: written as array elements, the
		// compilers store them one by one and load them back in pairs,
		// which stalls the store forwarding at every bone.
		float x1, y1, z1, x2, y2, z2;
		ReadValuePair(frame, StreamOf(triple, 0), scale.x, x1, x2);
		ReadValuePair(frame, StreamOf(triple, 1), scale.y, y1, y2);
		ReadValuePair(frame, StreamOf(triple, 2), scale.z, z1, z2);
		if (!delta)
		{
			const RadianAngles rest = bone.m_RotationEuler;
			x1 += rest.x;
			y1 += rest.y;
			z1 += rest.z;
			x2 += rest.x;
			y2 += rest.y;
			z2 += rest.z;
		}
		const uint32 bonePlace = static_cast<uint32>(boneIndex);
		Quaternion result = places ? s_AngleMemo.Convert(x1, y1, z1, places->first + bonePlace)
								   : s_AngleMemo.Convert(x1, y1, z1);
		if (x1 != x2 || y1 != y2 || z1 != z2)
		{
			const Quaternion next =
				places ? s_AngleMemo.Convert(x2, y2, z2, places->second + bonePlace) : s_AngleMemo.Convert(x2, y2, z2);
			if (deferred)
			{
				deferred->Add(target, result, next, fraction);
				if (!delta && (bone.m_nFlags & BONE_FIXED_ALIGNMENT))
					deferred->AlignAfter(target, Quaternion(bone.m_qAlignment));
				return result;
			}
			Quaternion blended;
			QuaternionBlend(result, next, fraction, blended);
			result = blended;
		}
		if (!delta && (bone.m_nFlags & BONE_FIXED_ALIGNMENT))
		{
			const Quaternion alignment = bone.m_qAlignment;
			QuaternionAlign(alignment, result, result);
		}
		return result;
	}
	if (delta)
		return Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
	return bone.m_qRotation;
}
} // namespace

Quaternion SampleBoneRotation(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record)
{
	return SampleRotation(frame, fraction, bone, record, nullptr, 0);
}

Vector SampleBonePosition(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record)
{
	const bool delta = (record.m_nFlags & STUDIO_ANIM_DELTA) != 0;
	if (record.m_nFlags & STUDIO_ANIM_RAWPOS)
		return DecodePackedPosition(record.PositionData());
	if (record.m_nFlags & STUDIO_ANIM_ANIMPOS)
	{
		const uint8 *triple = record.PositionData();
		const Vector scale = bone.m_vecPositionScale;
		Vector position;
		for (int axis = 0; axis < 3; axis++)
		{
			float first, second;
			ReadValuePair(frame, StreamOf(triple, axis), scale[axis], first, second);
			position[axis] = first * (1.0f - fraction) + second * fraction;
		}
		if (!delta)
		{
			const Vector rest = bone.m_vecPosition;
			position += rest;
		}
		return position;
	}
	if (delta)
		return Vector(0.0f, 0.0f, 0.0f);
	return bone.m_vecPosition;
}

void SequenceBoneWeights(StudioModelHeader *model, const StudioSequenceDesc &desc, int sequence, float *weights)
{
	const int bones = model->BoneCount();
	const VirtualModelGroup *group = model->GroupOfSequence(sequence);
	if (!model->GetVirtualModel())
	{
		for (int b = 0; b < bones; b++)
			weights[b] = desc.BoneWeight(b);
		return;
	}
	for (int b = 0; b < bones; b++)
	{
		const int local = group && b < group->m_BoneMap.Count() ? group->m_BoneMap[b] : -1;
		weights[b] = local >= 0 ? desc.BoneWeight(local) : 0.0f;
	}
}

namespace
{
// The direct form: the animation belongs to the model itself.
void SampleOwnAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioAnimDesc &animation, const float *weights, int frame, float fraction, int boneMask)
{
	const StudioHeader *header = model->Header();
	const bool delta = (animation.m_nFlags & STUDIO_DELTA) != 0;
	const int bones = header->m_nBoneCount;
	const uint8 *data = animation.FrameData();
	if (!data)
	{
		const uint8 *saved = header->SavedFrameAt(animation.Index());
		if (saved)
		{
			WalkSavedFrame(header, saved, delta,
				[&](int b, const Vector &position, const Quaternion &rotation, bool hasPosition, bool hasRotation) {
					const StudioBone &bone = *header->BoneAt(b);
					if (!(weights[b] > 0.0f) || !InMask(bone, boneMask))
						return;
					RestPose(bone, delta, positions[b], rotations[b]);
					if (hasPosition)
						positions[b] = position;
					if (hasRotation)
						rotations[b] = rotation;
				});
			return;
		}
	}
	const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data);
	const FramePlaces places(data, frame);
	DeferredBlends blends;
	for (int b = 0; b < bones; b++)
	{
		const StudioBone &bone = *header->BoneAt(b);
		const bool wanted = weights[b] > 0.0f && InMask(bone, boneMask);
		if (record && record->m_nBone == b)
		{
			if (wanted)
			{
				rotations[b] = SampleRotation(frame, fraction, bone, *record, &places, b, &blends, b);
				positions[b] = SampleBonePosition(frame, fraction, bone, *record);
			}
			record = record->Next();
		}
		else if (wanted)
			RestPose(bone, delta, positions[b], rotations[b]);
	}
	blends.Finish(rotations);
}

// The virtual-model form: the sequence and the animation may belong to
// included models, whose bones map onto the model's by the groups' tables.
void SampleGroupAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int sequence,
	int animationNumber, const StudioAnimDesc &animation, const float *weights, int frame, float fraction,
	int boneMask)
{
	const StudioHeader *header = model->Header();
	const bool delta = (animation.m_nFlags & STUDIO_DELTA) != 0;
	const StudioHeader *sequenceHeader = model->GroupHeaderForSequence(sequence);
	const VirtualModelGroup *sequenceGroup = model->GroupOfSequence(sequence);
	const StudioHeader *animationHeader = model->GroupHeaderForAnimation(animationNumber);
	const VirtualModelGroup *animationGroup = model->GroupOfAnimation(animationNumber);
	if (!sequenceHeader || !sequenceGroup || !animationHeader || !animationGroup)
		return;

	for (int b = 0; b < header->m_nBoneCount; b++)
	{
		if (!(weights[b] > 0.0f) || !InMask(*header->BoneAt(b), boneMask))
			continue;
		RestPose(*sequenceHeader->BoneAt(sequenceGroup->m_BoneMap[b]), delta, positions[b], rotations[b]);
	}
	// A bone of the animation's model as a bone of the model the pose is for,
	// or -1 when it is not one or not wanted.
	auto target = [&](int localBone) {
		if (localBone < 0 || localBone >= animationGroup->m_MasterBone.Count())
			return -1;
		const int b = animationGroup->m_MasterBone[localBone];
		if (b < 0 || b >= header->m_nBoneCount || !InMask(*header->BoneAt(b), boneMask) || !(weights[b] > 0.0f))
			return -1;
		return b;
	};

	const uint8 *data = animation.FrameData();
	if (!data)
	{
		const uint8 *saved = animationHeader->SavedFrameAt(animation.Index());
		if (saved)
			WalkSavedFrame(animationHeader, saved, delta,
				[&](int localBone, const Vector &position, const Quaternion &rotation, bool hasPosition,
					bool hasRotation) {
					const int b = target(localBone);
					if (b < 0)
						return;
					if (hasPosition)
						positions[b] = position;
					if (hasRotation)
						rotations[b] = rotation;
				});
		return;
	}
	const FramePlaces places(data, frame);
	for (const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data); record;
		 record = record->Next())
	{
		const int b = target(record->m_nBone);
		if (b < 0)
			continue;
		const StudioBone &bone = *animationHeader->BoneAt(record->m_nBone);
		rotations[b] = SampleRotation(frame, fraction, bone, *record, &places, record->m_nBone);
		positions[b] = SampleBonePosition(frame, fraction, bone, *record);
	}
}
} // namespace

void SampleAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, int animation, float cycle, int boneMask)
{
	const int number = model->AnimIndexForSequence(sequence, animation);
	const StudioAnimDesc &animationDesc = model->AnimationDescAt(number);
	if (animationDesc.m_nFrameCount <= 0)
		return;
	int frame;
	float fraction;
	FrameOf(animationDesc, cycle, frame, fraction);
	float weights[MAXSTUDIOBONES];
	SequenceBoneWeights(model, desc, sequence, weights);
	if (model->GetVirtualModel())
		SampleGroupAnimation(model, positions, rotations, sequence, number, animationDesc, weights, frame, fraction,
			boneMask);
	else
		SampleOwnAnimation(model, positions, rotations, animationDesc, weights, frame, fraction, boneMask);
}

void SampleBoneAtFrame(StudioModelHeader *model, int sequence, int frame, int bone, Matrix3x4 &out)
{
	SetIdentityMatrix3x4(out);
	if (!model->Header() || bone < 0 || bone >= model->BoneCount())
		return;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	const int localAnimation = desc.AnimIndex(0, 0);
	const int number = model->AnimIndexForSequence(sequence, localAnimation);
	const StudioAnimDesc &animation = model->AnimationDescAt(number);
	const StudioHeader *animationHeader = model->GroupHeaderForAnimation(number);
	const bool delta = (animation.m_nFlags & STUDIO_DELTA) != 0;
	float weights[MAXSTUDIOBONES];
	SequenceBoneWeights(model, desc, sequence, weights);

	// The bone as a bone of the animation's model.
	int localBone = bone;
	if (model->GetVirtualModel())
	{
		const VirtualModelGroup *group = model->GroupOfAnimation(number);
		localBone = group && bone < group->m_BoneMap.Count() ? group->m_BoneMap[bone] : -1;
	}
	const StudioAnimRecord *found = nullptr;
	const uint8 *data = animationHeader && animation.m_nFrameCount > 0 ? animation.FrameData() : nullptr;
	for (const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data); record && localBone >= 0;
		 record = record->Next())
	{
		if (record->m_nBone == localBone)
		{
			found = record;
			break;
		}
	}
	Vector position;
	Quaternion rotation;
	if (found && weights[bone] > 0.0f)
	{
		const int last = animation.m_nFrameCount - 1;
		const int at = frame < 0 ? 0 : (frame > last ? last : frame);
		const StudioBone &description = *animationHeader->BoneAt(localBone);
		rotation = SampleBoneRotation(at, 0.0f, description, *found);
		position = SampleBonePosition(at, 0.0f, description, *found);
	}
	else
		RestPose(*model->BoneAt(bone), delta, position, rotation);
	QuaternionPositionToMatrix3x4(rotation, position, out);
}
