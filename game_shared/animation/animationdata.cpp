#include "game_shared/animation/animationdata.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <vector>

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

bool InMask(const StudioBone &bone, int b, BoneSelection boneMask)
{
	return boneMask.Takes(b, bone.m_nFlags);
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
// The Euler angles of an animated rotation at a frame and the next, each
// scaled and (for an absolute record) added to the bone's rest angles.
// Each axis in a variable of its own: written as array elements, the
// compilers store them one by one and load them back in pairs, which stalls
// the store forwarding at every bone.
struct FrameAngles
{
	float x1, y1, z1, x2, y2, z2;

	// Whether the two frames differ, so that the rotation blends them.
	bool Moves() const { return x1 != x2 || y1 != y2 || z1 != z2; }
};

FrameAngles ReadFrameAngles(int frame, const StudioBone &bone, const StudioAnimRecord &record)
{
	const uint8 *triple = record.RotationData();
	const Vector scale = bone.m_vecRotationScale;
	FrameAngles a;
	ReadValuePair(frame, StreamOf(triple, 0), scale.x, a.x1, a.x2);
	ReadValuePair(frame, StreamOf(triple, 1), scale.y, a.y1, a.y2);
	ReadValuePair(frame, StreamOf(triple, 2), scale.z, a.z1, a.z2);
	if (!(record.m_nFlags & STUDIO_ANIM_DELTA))
	{
		const RadianAngles rest = bone.m_RotationEuler;
		a.x1 += rest.x;
		a.y1 += rest.y;
		a.z1 += rest.z;
		a.x2 += rest.x;
		a.y2 += rest.y;
		a.z2 += rest.z;
	}
	return a;
}

Quaternion AnglesToQuaternion(float x, float y, float z)
{
	Quaternion q;
	RadianAnglesToQuaternion(RadianAngles(x, y, z), q);
	return q;
}

bool FixedAlignment(const StudioBone &bone, const StudioAnimRecord &record)
{
	return !(record.m_nFlags & STUDIO_ANIM_DELTA) && (bone.m_nFlags & BONE_FIXED_ALIGNMENT);
}

// The scaled values of an animated position at a frame and the next, axis
// by axis (the rest position is not added).
struct FramePositions
{
	float first[3];
	float second[3];
};

FramePositions ReadFramePositions(int frame, const StudioBone &bone, const StudioAnimRecord &record)
{
	const uint8 *triple = record.PositionData();
	const Vector scale = bone.m_vecPositionScale;
	FramePositions values;
	for (int axis = 0; axis < 3; axis++)
		ReadValuePair(frame, StreamOf(triple, axis), scale[axis], values.first[axis], values.second[axis]);
	return values;
}

Vector PositionBetween(const FramePositions &values, float fraction, const StudioBone &bone,
	const StudioAnimRecord &record)
{
	Vector position;
	for (int axis = 0; axis < 3; axis++)
		position[axis] = values.first[axis] * (1.0f - fraction) + values.second[axis] * fraction;
	if (!(record.m_nFlags & STUDIO_ANIM_DELTA))
	{
		const Vector rest = bone.m_vecPosition;
		position += rest;
	}
	return position;
}

// A rotation or position without animated values: the packed value, else
// identity / zero for a delta record, else the bone's rest pose.
Quaternion FixedRotation(const StudioBone &bone, const StudioAnimRecord &record)
{
	if (record.m_nFlags & STUDIO_ANIM_RAWROT)
		return DecodePackedQuaternion(record.RotationData());
	if (record.m_nFlags & STUDIO_ANIM_DELTA)
		return Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
	return bone.m_qRotation;
}

Vector FixedPosition(const StudioBone &bone, const StudioAnimRecord &record)
{
	if (record.m_nFlags & STUDIO_ANIM_RAWPOS)
		return DecodePackedPosition(record.PositionData());
	if (record.m_nFlags & STUDIO_ANIM_DELTA)
		return Vector(0.0f, 0.0f, 0.0f);
	return bone.m_vecPosition;
}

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

// A bone's rotation at the frame and fraction, decoded from the record.
// With `deferred`, a rotation that blends two frames is left to it (for
// pose bone `target`) and the frame's rotation stands in meanwhile.
Quaternion SampleRotation(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record,
	DeferredBlends *deferred = nullptr, int target = 0)
{
	if ((record.m_nFlags & STUDIO_ANIM_RAWROT) || !(record.m_nFlags & STUDIO_ANIM_ANIMROT))
		return FixedRotation(bone, record);
	const FrameAngles a = ReadFrameAngles(frame, bone, record);
	Quaternion result = AnglesToQuaternion(a.x1, a.y1, a.z1);
	if (a.Moves())
	{
		const Quaternion next = AnglesToQuaternion(a.x2, a.y2, a.z2);
		if (deferred)
		{
			deferred->Add(target, result, next, fraction);
			if (FixedAlignment(bone, record))
				deferred->AlignAfter(target, Quaternion(bone.m_qAlignment));
			return result;
		}
		Quaternion blended;
		QuaternionBlend(result, next, fraction, blended);
		result = blended;
	}
	if (FixedAlignment(bone, record))
	{
		const Quaternion alignment = bone.m_qAlignment;
		QuaternionAlign(alignment, result, result);
	}
	return result;
}
} // namespace

Quaternion SampleBoneRotation(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record)
{
	return SampleRotation(frame, fraction, bone, record);
}

Vector SampleBonePosition(int frame, float fraction, const StudioBone &bone, const StudioAnimRecord &record)
{
	if ((record.m_nFlags & STUDIO_ANIM_RAWPOS) || !(record.m_nFlags & STUDIO_ANIM_ANIMPOS))
		return FixedPosition(bone, record);
	return PositionBetween(ReadFramePositions(frame, bone, record), fraction, bone, record);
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
// An animation of a model decoded frame by frame, each frame the first time
// it is sampled: for every record, the rotation as the conversion gives it
// at the frame (and at the next, when the two differ) and the position's
// values at the frame and the next. Sampling a frame is then a lookup and
// the blend towards the next frame.
//
// It keeps a copy of every byte the decoding reads (the animation's record,
// its value streams and its description) as offsets from the model's
// header, so that a table met again for a model at the same address can be
// checked against the model there now.
class DecodedAnimation
{
public:
	// One record of the chain: its bone and where its decoded values sit in
	// a frame (-1: none, the record's values are fixed). The fields of the
	// bone's record that the sampler needs are copied in, so that a pose
	// reads the table alone.
	struct Channel
	{
		int bone;
		int rotation;
		int position;
		int32 boneFlags;
		bool delta;
		bool fixedAlignment;
		// The rotation and position without animated values; for an animated
		// absolute position, the rest position added to the values.
		Quaternion fixedRotation;
		Vector fixedPosition;
		Quaternion alignment;
	};
	// The rotations of four channels at a frame, axis by axis (lane i is
	// rotation slot 4g + i): `first` alone when the rotation does not move
	// towards the next frame (aligned already where the bone asks for it),
	// else the frame's and the next frame's, the next one already turned to
	// the short way from the first (QuaternionAlign), for the sampler to
	// blend four at a time. Lanes past the last slot hold identities.
	struct alignas(16) RotationGroup
	{
		float first[4][4];
		float second[4][4];

		Quaternion First(int lane) const
		{
			return Quaternion(first[0][lane], first[1][lane], first[2][lane], first[3][lane]);
		}
	};
	// A frame's rotation groups, the lanes of each group that move towards
	// the next frame (bit i for lane i) and its positions.
	struct Frame
	{
		const RotationGroup *groups;
		const uint8 *moving;
		const FramePositions *positions;
	};

	DecodedAnimation(const StudioHeader *header, const StudioAnimDesc &animation, const uint8 *data)
		: m_pHeader(header), m_nFrames(animation.m_nFrameCount)
	{
		const uint8 *base = header->Bytes();
		Keep(base, reinterpret_cast<const uint8 *>(&animation), sizeof(StudioAnimDesc));
		// The records the sampler meets: one per bone in rising order, the
		// chain read up to the first record that is not the next bone's.
		const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data);
		const StudioAnimRecord *unmatched = nullptr;
		for (int b = 0; b < header->m_nBoneCount && record; b++)
		{
			if (record->m_nBone != b)
			{
				if (record != unmatched)
					Keep(base, record->Bytes(), sizeof(StudioAnimRecord));
				unmatched = record;
				continue;
			}
			Keep(base, record->Bytes(), record->Size());
			const StudioBone &bone = *header->BoneAt(b);
			Channel channel;
			channel.bone = b;
			channel.rotation = -1;
			channel.position = -1;
			channel.boneFlags = bone.m_nFlags;
			channel.delta = (record->m_nFlags & STUDIO_ANIM_DELTA) != 0;
			channel.fixedAlignment = FixedAlignment(bone, *record);
			channel.fixedRotation = FixedRotation(bone, *record);
			channel.fixedPosition = FixedPosition(bone, *record);
			channel.alignment = bone.m_qAlignment;
			if ((record->m_nFlags & (STUDIO_ANIM_RAWROT | STUDIO_ANIM_ANIMROT)) == STUDIO_ANIM_ANIMROT)
			{
				channel.rotation = m_nRotations++;
				m_SlotChannels.push_back(static_cast<int>(m_Channels.size()));
				m_SlotBones.push_back(b);
				m_SlotFlags.push_back(bone.m_nFlags);
				KeepStreams(base, record->RotationData());
			}
			if ((record->m_nFlags & (STUDIO_ANIM_RAWPOS | STUDIO_ANIM_ANIMPOS)) == STUDIO_ANIM_ANIMPOS)
			{
				channel.position = m_nPositions++;
				KeepStreams(base, record->PositionData());
			}
			m_Channels.push_back(channel);
			m_Records.push_back(record);
			record = record->Next();
		}
		m_AlignedLanes.assign(static_cast<size_t>(Groups()), 0);
		for (int slot = 0; slot < m_nRotations; slot++)
		{
			if (SlotChannel(slot).fixedAlignment)
				m_AlignedLanes[static_cast<size_t>(slot / 4)] |= uint8(1u << (slot % 4));
		}
		// The lanes past the last slot belong to no bone: flags of 0 keep
		// them out of every mask.
		m_SlotBones.resize(static_cast<size_t>(Groups()) * 4, 0);
		m_SlotFlags.resize(static_cast<size_t>(Groups()) * 4, 0);
		for (int b = 0, i = 0; b < header->m_nBoneCount; b++)
		{
			if (i < static_cast<int>(m_Channels.size()) && m_Channels[static_cast<size_t>(i)].bone == b)
				i++;
			else
				m_RestBones.push_back(b);
		}
	}

	// The bytes the decoded frames take once all are decoded.
	size_t FrameBytes() const
	{
		return static_cast<size_t>(m_nFrames) *
			(1 + Groups() * (sizeof(RotationGroup) + 1) + m_nPositions * sizeof(FramePositions));
	}
	// Makes room for the decoded frames.
	void Allocate()
	{
		m_Decoded.assign(static_cast<size_t>(m_nFrames), 0);
		m_Groups.resize(static_cast<size_t>(m_nFrames) * Groups());
		m_Moving.resize(static_cast<size_t>(m_nFrames) * Groups());
		m_Positions.resize(static_cast<size_t>(m_nFrames) * m_nPositions);
	}

	// The four lanes of a group blended from `first` towards `second` by
	// the fraction, as QuaternionBlendRaw does each: s p + t q with
	// s = 1 - t, normalised (a zero sum is left as it is), every lane with
	// the one-lane function's operations in its order.
	static void Blend(const RotationGroup &group, float fraction, __m128 out[4])
	{
		const __m128 t = _mm_set1_ps(fraction);
		const __m128 s = _mm_set1_ps(1.0f - fraction);
		__m128 r[4];
		for (int axis = 0; axis < 4; axis++)
			r[axis] = _mm_add_ps(_mm_mul_ps(s, _mm_load_ps(group.first[axis])),
				_mm_mul_ps(t, _mm_load_ps(group.second[axis])));
		const __m128 lengthSquared = _mm_add_ps(
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(r[0], r[0]), _mm_mul_ps(r[1], r[1])), _mm_mul_ps(r[2], r[2])),
			_mm_mul_ps(r[3], r[3]));
		const __m128 zero = _mm_cmpeq_ps(lengthSquared, _mm_setzero_ps());
		const __m128 length = _mm_sqrt_ps(lengthSquared);
		for (int axis = 0; axis < 4; axis++)
		{
			const __m128 divided = _mm_div_ps(r[axis], length);
			out[axis] = _mm_or_ps(_mm_and_ps(zero, r[axis]), _mm_andnot_ps(zero, divided));
		}
	}

	const std::vector<Channel> &Channels() const { return m_Channels; }
	// The channel of each rotation slot.
	const Channel &SlotChannel(int slot) const { return m_Channels[static_cast<size_t>(m_SlotChannels[static_cast<size_t>(slot)])]; }
	// The bone of each rotation slot and its flags (0 past the last slot).
	const int *SlotBones() const { return m_SlotBones.data(); }
	const int32 *SlotFlags() const { return m_SlotFlags.data(); }
	// The model's bones without a record, rising.
	const std::vector<int> &RestBones() const { return m_RestBones; }
	// The lanes of each group whose bone has a fixed alignment.
	const uint8 *AlignedLanes() const { return m_AlignedLanes.data(); }
	int GroupCount() const { return Groups(); }

	// Frame `frame` (0 .. frames - 1), decoded now if it never was.
	Frame FrameAt(int frame)
	{
		const size_t at = static_cast<size_t>(frame);
		if (!m_Decoded[at])
			Decode(frame);
		return Frame{m_Groups.data() + at * Groups(), m_Moving.data() + at * Groups(),
			m_Positions.data() + at * m_nPositions};
	}

	// Whether the model at `base` (`length` bytes) holds every byte the
	// table was decoded from, unchanged.
	bool Matches(const uint8 *base, int32 length) const
	{
		for (const Kept &kept : m_Kept)
		{
			if (kept.offset < 0 || kept.offset > length - static_cast<int64>(kept.bytes.size()) ||
				memcmp(base + kept.offset, kept.bytes.data(), kept.bytes.size()) != 0)
				return false;
		}
		return true;
	}

private:
	// Bytes [offset, offset + size) of the model, as read when decoding.
	struct Kept
	{
		int64 offset;
		std::vector<uint8> bytes;
	};

	void Keep(const uint8 *base, const uint8 *from, size_t size)
	{
		const int64 offset = from - base;
		const int64 length = m_pHeader->m_nLength;
		// The engine's models keep their records inside their bytes; a
		// record found outside them is kept by the copy alone.
		if (offset < 0 || offset > length)
			size = 0;
		else if (static_cast<int64>(size) > length - offset)
			size = static_cast<size_t>(length - offset);
		// Records and their streams mostly follow each other: one copy for a run of them.
		if (!m_Kept.empty() && m_Kept.back().offset + static_cast<int64>(m_Kept.back().bytes.size()) == offset)
			m_Kept.back().bytes.insert(m_Kept.back().bytes.end(), from, from + size);
		else
			m_Kept.push_back(Kept{offset, std::vector<uint8>(from, from + size)});
	}

	// The value streams of an offset triple, each up to and including the
	// value past its closing run that the pair read may look at.
	void KeepStreams(const uint8 *base, const uint8 *triple)
	{
		for (int axis = 0; axis < 3; axis++)
		{
			const uint8 *stream = StreamOf(triple, axis);
			if (!stream)
				continue;
			const uint8 *run = stream;
			while (run[1] != 0)
				run += 2 + 2 * run[0];
			Keep(base, stream, static_cast<size_t>(run + 4 - stream));
		}
	}

	int Groups() const { return (m_nRotations + 3) / 4; }

	static void Place(RotationGroup *groups, int slot, const Quaternion &first, const Quaternion &second)
	{
		RotationGroup &group = groups[slot / 4];
		const int lane = slot % 4;
		for (int axis = 0; axis < 4; axis++)
		{
			group.first[axis][lane] = first[axis];
			group.second[axis][lane] = second[axis];
		}
	}

	void Decode(int frame)
	{
		const size_t at = static_cast<size_t>(frame);
		RotationGroup *groups = m_Groups.data() + at * Groups();
		uint8 *moving = m_Moving.data() + at * Groups();
		for (int g = 0; g < Groups(); g++)
			moving[g] = 0;
		FramePositions *positions = m_Positions.data() + at * m_nPositions;
		for (int slot = m_nRotations; slot < Groups() * 4; slot++)
			Place(groups, slot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
		for (size_t i = 0; i < m_Channels.size(); i++)
		{
			const Channel &channel = m_Channels[i];
			const StudioAnimRecord &record = *m_Records[i];
			const StudioBone &bone = *m_pHeader->BoneAt(channel.bone);
			if (channel.rotation >= 0)
			{
				const FrameAngles a = ReadFrameAngles(frame, bone, record);
				Quaternion first = AnglesToQuaternion(a.x1, a.y1, a.z1);
				if (a.Moves())
				{
					moving[channel.rotation / 4] |= uint8(1u << (channel.rotation % 4));
					Quaternion second;
					QuaternionAlign(first, AnglesToQuaternion(a.x2, a.y2, a.z2), second);
					Place(groups, channel.rotation, first, second);
				}
				else
				{
					if (FixedAlignment(bone, record))
					{
						const Quaternion alignment = bone.m_qAlignment;
						QuaternionAlign(alignment, first, first);
					}
					Place(groups, channel.rotation, first, first);
				}
			}
			if (channel.position >= 0)
				positions[channel.position] = ReadFramePositions(frame, bone, record);
		}
		m_Decoded[at] = 1;
	}

	const StudioHeader *m_pHeader;
	int m_nFrames;
	int m_nRotations = 0;
	int m_nPositions = 0;
	std::vector<int> m_SlotChannels;
	std::vector<int> m_SlotBones;
	std::vector<int32> m_SlotFlags;
	std::vector<int> m_RestBones;
	std::vector<uint8> m_AlignedLanes;  // per group
	std::vector<Channel> m_Channels;
	std::vector<const StudioAnimRecord *> m_Records;  // each channel's
	std::vector<uint8> m_Decoded;
	std::vector<RotationGroup> m_Groups;
	std::vector<uint8> m_Moving;  // per frame and group
	std::vector<FramePositions> m_Positions;
	std::vector<Kept> m_Kept;
};
} // namespace

// The decoded animations of one model, shared by the wrappers attached to
// it (see AcquireDecodedFrames), with a copy of the model's bone records the
// decoding read (scales, rest pose, flags, alignment).
class DecodedFrameTable
{
public:
	DecodedFrameTable(const StudioHeader *header, const int *counter, int stamp)
		: m_pHeader(header), m_pCounter(counter), m_nStamp(stamp), m_nLength(header->m_nLength),
		  m_Bones(BoneBytes(header), BoneBytes(header) + BoneSize(header)),
		  m_Animations(static_cast<size_t>(header->m_nLocalAnimCount > 0 ? header->m_nLocalAnimCount : 0)),
		  m_Untabled(m_Animations.size(), 0)
	{
	}

	bool IsFor(const StudioHeader *header, const int *counter, int stamp) const
	{
		return m_pHeader == header && m_pCounter == counter && m_nStamp == stamp;
	}

	// Whether the model now at the header's address is the one every
	// decoded frame came from.
	bool Matches() const
	{
		const StudioHeader *header = m_pHeader;
		if (header->m_nLength != m_nLength || header->m_nLocalAnimCount != static_cast<int32>(m_Animations.size()) ||
			BoneSize(header) != m_Bones.size() || memcmp(BoneBytes(header), m_Bones.data(), m_Bones.size()) != 0)
			return false;
		for (const std::unique_ptr<DecodedAnimation> &animation : m_Animations)
		{
			if (animation && !animation->Matches(header->Bytes(), m_nLength))
				return false;
		}
		return true;
	}

	// The decoded form of the model's own animation, made on first use; null
	// for one that is not the model's or whose frames lie in a block (the
	// block may be unloaded and another loaded in its place at any time).
	DecodedAnimation *Animation(const StudioAnimDesc &animation, const uint8 *data)
	{
		// Compared as numbers: the description may be a stand-in record
		// outside the model.
		const uintptr_t from = reinterpret_cast<uintptr_t>(m_pHeader->LocalAnimAt(0));
		const uintptr_t at = reinterpret_cast<uintptr_t>(&animation);
		if (at < from || (at - from) % sizeof(StudioAnimDesc) != 0)
			return nullptr;
		const size_t index = (at - from) / sizeof(StudioAnimDesc);
		if (index >= m_Animations.size() || animation.m_nAnimBlock != 0 || animation.m_nFrameCount <= 0)
			return nullptr;
		std::unique_ptr<DecodedAnimation> &decoded = m_Animations[index];
		if (!decoded && !m_Untabled[index])
		{
			auto made = std::make_unique<DecodedAnimation>(m_pHeader, animation, data);
			if (made->FrameBytes() > kFrameBudget - m_nFrameBytes)
			{
				// Past the budget the animation is decoded at every sample, as
				// a table would grow with its frames (up to 65535) unbounded.
				m_Untabled[index] = 1;
				return nullptr;
			}
			m_nFrameBytes += made->FrameBytes();
			made->Allocate();
			decoded = std::move(made);
		}
		return decoded.get();
	}

	int m_nReferences = 0;

private:
	// The most bytes the decoded frames of one model may take: several
	// times what a sixty-bone character with a few dozen 30-frame
	// animations needs.
	static constexpr size_t kFrameBudget = size_t(8) << 20;

	static const uint8 *BoneBytes(const StudioHeader *header)
	{
		return reinterpret_cast<const uint8 *>(header->BoneAt(0));
	}
	static size_t BoneSize(const StudioHeader *header)
	{
		return static_cast<size_t>(header->m_nBoneCount > 0 ? header->m_nBoneCount : 0) * sizeof(StudioBone);
	}

	const StudioHeader *m_pHeader;
	const int *m_pCounter;
	int m_nStamp;
	int32 m_nLength;
	std::vector<uint8> m_Bones;
	std::vector<std::unique_ptr<DecodedAnimation>> m_Animations;
	std::vector<uint8> m_Untabled;
	size_t m_nFrameBytes = 0;
};

namespace
{
// The tables wrappers hold now. Bone setup runs on one thread per library,
// which keeps its own list.
std::vector<DecodedFrameTable *> s_DecodedTables;

void ForgetTable(DecodedFrameTable *table)
{
	for (size_t i = 0; i < s_DecodedTables.size(); i++)
	{
		if (s_DecodedTables[i] == table)
		{
			s_DecodedTables[i] = s_DecodedTables.back();
			s_DecodedTables.pop_back();
			return;
		}
	}
}
} // namespace

DecodedFrameTable *AcquireDecodedFrames(const StudioHeader *header, const int *counter, int stamp)
{
	if (!header)
		return nullptr;
	for (DecodedFrameTable *table : s_DecodedTables)
	{
		if (!table->IsFor(header, counter, stamp))
			continue;
		if (table->Matches())
		{
			table->m_nReferences++;
			return table;
		}
		// Another model now lies where the table's did: the wrappers still
		// holding the table keep it, new ones get a table of their own.
		ForgetTable(table);
		break;
	}
	DecodedFrameTable *table = new DecodedFrameTable(header, counter, stamp);
	table->m_nReferences = 1;
	s_DecodedTables.push_back(table);
	return table;
}

void ReleaseDecodedFrames(DecodedFrameTable *table)
{
	if (!table || --table->m_nReferences > 0)
		return;
	ForgetTable(table);
	delete table;
}

namespace
{
// The direct form: the animation belongs to the model itself.
void SampleOwnAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, const StudioAnimDesc &animation, int frame, float fraction,
	BoneSelection boneMask)
{
	const StudioHeader *header = model->Header();
	const bool delta = (animation.m_nFlags & STUDIO_DELTA) != 0;
	const int bones = header->m_nBoneCount;
	const uint8 *data = animation.FrameData();
	if (!data)
	{
		float weights[MAXSTUDIOBONES];
		SequenceBoneWeights(model, desc, sequence, weights);
		const uint8 *saved = header->SavedFrameAt(animation.Index());
		if (saved)
		{
			WalkSavedFrame(header, saved, delta,
				[&](int b, const Vector &position, const Quaternion &rotation, bool hasPosition, bool hasRotation) {
					const StudioBone &bone = *header->BoneAt(b);
					if (!(weights[b] > 0.0f) || !InMask(bone, b, boneMask))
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
	DecodedFrameTable *table = model->DecodedFrames();
	DecodedAnimation *decoded = data && table ? table->Animation(animation, data) : nullptr;
	if (decoded)
	{
		const DecodedAnimation::Frame at = decoded->FrameAt(frame);
		// The sequence's weight of a bone, read from its list directly: the
		// pose's stores cannot then make the compilers read the list's
		// place again at every bone.
		const uint8 *weightList = reinterpret_cast<const uint8 *>(&desc) + desc.m_nWeightListOffset;
		auto takes = [weightList, boneMask](int b, int32 flags) {
			float weight;
			memcpy(&weight, weightList + 4 * b, sizeof(weight));
			return weight > 0.0f && boneMask.Takes(b, flags);
		};
		for (const int b : decoded->RestBones())
		{
			const StudioBone &bone = *header->BoneAt(b);
			if (takes(b, bone.m_nFlags))
				RestPose(bone, delta, positions[b], rotations[b]);
		}
		const float keep = 1.0f - fraction;
		for (const DecodedAnimation::Channel &c : decoded->Channels())
		{
			const int b = c.bone;
			if (!takes(b, c.boneFlags))
				continue;
			if (c.rotation < 0)
				rotations[b] = c.fixedRotation;
			if (c.position < 0)
				positions[b] = c.fixedPosition;
			else
			{
				const FramePositions &values = at.positions[c.position];
				Vector position;
				for (int axis = 0; axis < 3; axis++)
					position[axis] = values.first[axis] * keep + values.second[axis] * fraction;
				if (!c.delta)
					position += c.fixedPosition;
				positions[b] = position;
			}
		}
		// The rotations, a group of four slots at a time: the frame's own
		// where a lane holds still, else the blend towards the next frame.
		const int *slotBones = decoded->SlotBones();
		const int32 *slotFlags = decoded->SlotFlags();
		const uint8 *alignedLanes = decoded->AlignedLanes();
		const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
		const int groups = decoded->GroupCount();
		for (int g = 0; g < groups; g++)
		{
			const int *laneBones = slotBones + 4 * g;
			const int32 *laneFlags = slotFlags + 4 * g;
			int lanes = 0;
			for (int lane = 0; lane < 4; lane++)
				lanes |= int(takes(laneBones[lane], laneFlags[lane])) << lane;
			if (!lanes)
				continue;
			const DecodedAnimation::RotationGroup &group = at.groups[g];
			__m128 r[4];
			for (int axis = 0; axis < 4; axis++)
				r[axis] = _mm_load_ps(group.first[axis]);
			const int moving = at.moving[g] & lanes;
			if (moving)
			{
				__m128 blended[4];
				DecodedAnimation::Blend(group, fraction, blended);
				const __m128 take = _mm_castsi128_ps(
					_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(moving), laneBits), laneBits));
				for (int axis = 0; axis < 4; axis++)
					r[axis] = _mm_or_ps(_mm_and_ps(take, blended[axis]), _mm_andnot_ps(take, r[axis]));
			}
			_MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]);
			for (int lane = 0; lane < 4; lane++)
			{
				if (lanes & (1 << lane))
					_mm_storeu_ps(&rotations[laneBones[lane]].x, r[lane]);
			}
			// Lanes that blended and whose bone keeps a fixed alignment.
			const int aligned = moving & alignedLanes[g];
			for (int lane = 0; aligned && lane < 4; lane++)
			{
				if (!(aligned & (1 << lane)))
					continue;
				const DecodedAnimation::Channel &c = decoded->SlotChannel(4 * g + lane);
				Quaternion &rotation = rotations[c.bone];
				QuaternionAlign(c.alignment, rotation, rotation);
			}
		}
		return;
	}
	float weights[MAXSTUDIOBONES];
	SequenceBoneWeights(model, desc, sequence, weights);
	DeferredBlends blends;
	const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data);
	for (int b = 0; b < bones; b++)
	{
		const StudioBone &bone = *header->BoneAt(b);
		const bool wanted = weights[b] > 0.0f && InMask(bone, b, boneMask);
		if (record && record->m_nBone == b)
		{
			if (wanted)
			{
				rotations[b] = SampleRotation(frame, fraction, bone, *record, &blends, b);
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
	BoneSelection boneMask)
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
		if (!(weights[b] > 0.0f) || !InMask(*header->BoneAt(b), b, boneMask))
			continue;
		RestPose(*sequenceHeader->BoneAt(sequenceGroup->m_BoneMap[b]), delta, positions[b], rotations[b]);
	}
	// A bone of the animation's model as a bone of the model the pose is for,
	// or -1 when it is not one or not wanted.
	auto target = [&](int localBone) {
		if (localBone < 0 || localBone >= animationGroup->m_MasterBone.Count())
			return -1;
		const int b = animationGroup->m_MasterBone[localBone];
		if (b < 0 || b >= header->m_nBoneCount || !InMask(*header->BoneAt(b), b, boneMask) || !(weights[b] > 0.0f))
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
	for (const StudioAnimRecord *record = reinterpret_cast<const StudioAnimRecord *>(data); record;
		 record = record->Next())
	{
		const int b = target(record->m_nBone);
		if (b < 0)
			continue;
		const StudioBone &bone = *animationHeader->BoneAt(record->m_nBone);
		rotations[b] = SampleRotation(frame, fraction, bone, *record);
		positions[b] = SampleBonePosition(frame, fraction, bone, *record);
	}
}
} // namespace

void SampleAnimation(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const StudioSequenceDesc &desc, int sequence, int animation, float cycle, BoneSelection boneMask)
{
	const int number = model->AnimIndexForSequence(sequence, animation);
	const StudioAnimDesc &animationDesc = model->AnimationDescAt(number);
	if (animationDesc.m_nFrameCount <= 0)
		return;
	int frame;
	float fraction;
	FrameOf(animationDesc, cycle, frame, fraction);
	if (!model->GetVirtualModel())
	{
		SampleOwnAnimation(model, positions, rotations, desc, sequence, animationDesc, frame, fraction, boneMask);
		return;
	}
	float weights[MAXSTUDIOBONES];
	SequenceBoneWeights(model, desc, sequence, weights);
	SampleGroupAnimation(model, positions, rotations, sequence, number, animationDesc, weights, frame, fraction,
		boneMask);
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
