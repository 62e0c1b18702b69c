/*
 * Encodes keyed bone animation into compact records of 16-bit values. The CFrameEncoder
 * constructor samples the keyed bones at each frame, marks those that hold still as raw, and
 * derives one scale per bone and axis from all animations together. Encode depends on those
 * scales: it writes a chain of bone records, with packed values for raw bones and run-length
 * streams for moving ones. PoseAt supplies the pose for raw records and saved frames.
 * EncodeCompressedIKError uses the same streams, but carries its own scales in its header.
 */
#include "host/studiomodel/frameencoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tier1/halffloat.h"

namespace
{
// A run's two counts are one byte each, which sets this limit.
constexpr int kMaxRunFrames = 255;
constexpr float kLargestStored = 32767.0f;

// Overwrites two bytes that must exist already; AppendWord is the one that grows the vector.
void PutWord(std::vector<uint8> &out, size_t at, uint16 value)
{
	memcpy(out.data() + at, &value, sizeof(value));
}

void AppendWord(std::vector<uint8> &out, uint16 value)
{
	out.push_back(static_cast<uint8>(value & 0xFF));
	out.push_back(static_cast<uint8>(value >> 8));
}

// The clamp matters at the top end: 1.0 with scale and bias 32768 gives 65536, which does not fit
// 16 bits, and is stored as 65535.
uint16 Quantise(float value, float scale, float bias, int largest)
{
	const float stored = std::round(value * scale + bias);
	return static_cast<uint16>(std::clamp(stored, 0.0f, static_cast<float>(largest)));
}

// Stores the number of scale steps: 3.2 at a scale of 0.5 is 6.4 and becomes 6. The negated test
// also turns a NaN scale into 0 instead of dividing by it.
int16 StoredValue(float value, float scale)
{
	if (!(scale > 0.0f))
		return 0;
	return static_cast<int16>(std::clamp(std::round(value / scale), -kLargestStored, kLargestStored));
}

Vector Lerp(const Vector &a, const Vector &b, float t)
{
	return a + (b - a) * t;
}

// The value of a keyed channel at a frame; `has` picks the keys of the channel.
template <class Value, class Has, class Get>
Value Interpolate(const std::vector<const MdlKey *> &keys, int frame, Has has, Get get)
{
	// Finds the nearest key on each side in one pass, so the keys need not be sorted. If several
	// keys share the frame asked for, the last of them wins through the >= test.
	const MdlKey *before = nullptr;
	const MdlKey *after = nullptr;
	for (const MdlKey *key : keys)
	{
		if (!has(*key))
			continue;
		if (key->frame <= frame && (!before || key->frame >= before->frame))
			before = key;
		if (key->frame >= frame && (!after || key->frame < after->frame))
			after = key;
	}
	// Before the first key its value holds. This reads after without a test, so at least one key
	// must pass `has`; callers make sure by checking the channel's flag first.
	if (!before)
		return get(*after);
	// Past the last key its value holds. Equal frames mean a key lies exactly on this frame, and
	// the division below would be by zero.
	if (!after || after->frame == before->frame)
		return get(*before);
	// With keys at frames 10 and 20, frame 15 gives 5 / 10 = 0.5, halfway between them.
	const float t = static_cast<float>(frame - before->frame) / static_cast<float>(after->frame - before->frame);
	return Lerp(get(*before), get(*after), t);
}

Vector AnglesAsVector(const QAngle &angles)
{
	return Vector(angles.x, angles.y, angles.z);
}

// Radian Euler angles (x roll, y pitch, z yaw) as a vector.
Vector RadiansOf(const QAngle &angles)
{
	const RadianAngles radians(angles);
	return Vector(radians.x, radians.y, radians.z);
}
} // namespace

// Each run is a count of stored values, a count of frames covered, then the stored values; the
// last one stands for the remaining frames. {5, 7, 7, 7} becomes 2, 4, 5, 7. Only repeats at the
// end of a run are dropped, and 300 frames split into runs of 255 and 45.
std::vector<uint8> EncodeValueStream(const std::vector<int16> &values)
{
	std::vector<uint8> out;
	const int frames = static_cast<int>(values.size());
	for (int i = 0; i < frames;)
	{
		const int covered = std::min(kMaxRunFrames, frames - i);
		int stored = covered;
		while (stored > 1 && values[static_cast<size_t>(i + stored - 2)] == values[static_cast<size_t>(i + stored - 1)])
			stored--;
		out.push_back(static_cast<uint8>(stored));
		out.push_back(static_cast<uint8>(covered));
		for (int k = 0; k < stored; k++)
			AppendWord(out, static_cast<uint16>(values[static_cast<size_t>(i + k)]));
		i += covered;
	}
	// The frame after the last, then the end.
	out.push_back(1);
	out.push_back(1);
	// Repeats the last value, so reading one frame past the end gives no jump. An empty list
	// stores 0 here.
	AppendWord(out, static_cast<uint16>(values.empty() ? 0 : values.back()));
	out.insert(out.end(), {0, 0, 0, 0});
	return out;
}

namespace
{
// Each of x, y and z as value x range + range in its bits; w's sign in the
// bit above z's.
void PackQuaternion(const Quaternion &q, uint8 *bytes, const float (&ranges)[3], const int (&bits)[3])
{
	// Only the sign of w is kept, so q must be of unit length for the size of w to follow from x,
	// y and z.
	uint16 words[3];
	for (int i = 0; i < 3; i++)
		words[i] = Quantise(q[i], ranges[i], ranges[i], (1 << bits[i]) - 1);
	// Quantise has limited z to its own bits, so the bit above is free for the sign.
	if (q.w < 0.0f)
		words[2] = static_cast<uint16>(words[2] | (1 << bits[2]));
	memcpy(bytes, words, sizeof(words));
}
} // namespace

void EncodePackedQuaternion(const Quaternion &q, uint8 *bytes)
{
	// An x of 0.5 is stored as 0.5 * 32768 + 32768 = 49152. With 15 bits for z, the sign of w
	// takes the top bit of the third word.
	PackQuaternion(q, bytes, {32768.0f, 32768.0f, 16384.0f}, {16, 16, 15});
}

void EncodeSavedFrameQuaternion(const Quaternion &q, uint8 *bytes)
{
	// Still three whole words, 6 bytes: the smaller ranges leave upper bits zero, and the sign of
	// w is bit 10 of the third.
	PackQuaternion(q, bytes, {1024.0f, 512.0f, 512.0f}, {11, 10, 10});
}

void EncodePackedPosition(const Vector &position, uint8 *bytes)
{
	for (int axis = 0; axis < 3; axis++)
	{
		const uint16 half = FloatToHalf(position[axis]);
		memcpy(bytes + 2 * axis, &half, 2);
	}
}

// Works in two passes. The first samples all animations and collects the largest offset per bone
// and axis; the second turns these into scales. The scales are shared by all animations, so none
// can be encoded before the first pass is complete.
CFrameEncoder::CFrameEncoder(const MdlModel &model) : m_Model(model)
{
	const size_t bones = model.bones.size();
	m_PositionScales.assign(bones, Vector(0, 0, 0));
	m_RotationScales.assign(bones, Vector(0, 0, 0));
	m_Channels.resize(model.animations.size());
	for (size_t a = 0; a < model.animations.size(); a++)
	{
		const MdlAnimation &animation = model.animations[a];
		const bool delta = (animation.flags & STUDIO_DELTA) != 0;
		std::vector<Channels> &channels = m_Channels[a];
		channels.resize(bones);
		for (size_t b = 0; b < bones; b++)
		{
			std::vector<const MdlKey *> keys;
			for (const MdlKey &key : animation.keys)
			{
				if (key.bone == static_cast<int>(b))
					keys.push_back(&key);
			}
			Channels &c = channels[b];
			for (const MdlKey *key : keys)
			{
				c.position = c.position || key->hasPosition;
				c.rotation = c.rotation || key->hasRotation;
			}
			// A bone without keys in this animation keeps both flags false, and Encode then writes
			// no record for it.
			if (!c.position && !c.rotation)
				continue;
			const MdlBone &bone = model.bones[b];
			// Samples are stored as differences from the bone's rest pose, which keeps them small.
			// A delta animation is a difference already, so nothing is taken off.
			const Vector restPosition = delta ? Vector(0, 0, 0) : bone.position;
			const Vector restRotation = delta ? Vector(0, 0, 0) : RadiansOf(bone.angles);
			bool constant = true;
			for (int f = 0; f < animation.frames; f++)
			{
				if (c.position)
				{
					c.positions.push_back(Interpolate<Vector>(
						keys, f, [](const MdlKey &k) { return k.hasPosition; },
						[](const MdlKey &k) { return k.position; }) -
						restPosition);
					constant = constant && c.positions.back() == c.positions.front();
				}
				if (c.rotation)
				{
					// Blends the keys as they are given and converts afterwards. RadiansOf also
					// reorders the axes to roll, pitch, yaw, so the rest rotation must go through
					// it too before it is subtracted.
					const Vector angles = Interpolate<Vector>(
						keys, f, [](const MdlKey &k) { return k.hasRotation; },
						[](const MdlKey &k) { return AnglesAsVector(k.angles); });
					c.rotations.push_back(RadiansOf(QAngle(angles.x, angles.y, angles.z)) - restRotation);
					constant = constant && c.rotations.back() == c.rotations.front();
				}
			}
			// One flag serves both channels: a bone that turns but stays in place has both written
			// as streams. An animation of no frames counts as constant.
			c.raw = constant;
			// Raw records do not use the scales, so still bones are left out. Counting them would
			// only make the steps of moving bones coarser.
			if (c.raw)
				continue;
			for (int axis = 0; axis < 3; axis++)
			{
				for (const Vector &p : c.positions)
					m_PositionScales[b][axis] = std::max(m_PositionScales[b][axis], std::fabs(p[axis]));
				for (const Vector &r : c.rotations)
					m_RotationScales[b][axis] = std::max(m_RotationScales[b][axis], std::fabs(r[axis]));
			}
		}
	}
	for (size_t b = 0; b < bones; b++)
	{
		for (int axis = 0; axis < 3; axis++)
		{
			// The largest offset maps to 32767: a largest of 10 gives steps of about 0.0003. An
			// axis without motion gets a small positive scale, not zero.
			m_PositionScales[b][axis] = m_PositionScales[b][axis] > 0.0f ? m_PositionScales[b][axis] / kLargestStored
																	   : 1.0f / kLargestStored;
			m_RotationScales[b][axis] = m_RotationScales[b][axis] > 0.0f ? m_RotationScales[b][axis] / kLargestStored
																	   : 1.0f / kLargestStored;
		}
	}
}

const CFrameEncoder::Channels *CFrameEncoder::ChannelsOf(int animation, int bone) const
{
	const Channels &c = m_Channels[static_cast<size_t>(animation)][static_cast<size_t>(bone)];
	return c.position || c.rotation ? &c : nullptr;
}

// Gives the full pose, not the difference from rest that the channels hold. A channel without keys
// keeps the rest value, or zero in a delta animation.
void CFrameEncoder::PoseAt(int animation, int bone, int frame, Vector &position, QAngle &angles) const
{
	const MdlAnimation &source = m_Model.animations[static_cast<size_t>(animation)];
	const MdlBone &description = m_Model.bones[static_cast<size_t>(bone)];
	const bool delta = (source.flags & STUDIO_DELTA) != 0;
	position = delta ? Vector(0, 0, 0) : description.position;
	angles = delta ? QAngle(0, 0, 0) : description.angles;
	std::vector<const MdlKey *> keys;
	for (const MdlKey &key : source.keys)
	{
		if (key.bone == bone)
			keys.push_back(&key);
	}
	const Channels *c = ChannelsOf(animation, bone);
	if (!c)
		return;
	if (c->position)
		position = Interpolate<Vector>(
			keys, frame, [](const MdlKey &k) { return k.hasPosition; }, [](const MdlKey &k) { return k.position; });
	if (c->rotation)
	{
		const Vector a = Interpolate<Vector>(
			keys, frame, [](const MdlKey &k) { return k.hasRotation; },
			[](const MdlKey &k) { return AnglesAsVector(k.angles); });
		angles = QAngle(a.x, a.y, a.z);
	}
}

// A record is the bone, its flags, a 16-bit distance to the next record, then 6 bytes each for
// rotation and position if present. On failure `problem` is set and `out` may hold a partial
// result.
bool CFrameEncoder::Encode(int animation, std::vector<uint8> &out, std::string &problem) const
{
	const MdlAnimation &source = m_Model.animations[static_cast<size_t>(animation)];
	const bool delta = (source.flags & STUDIO_DELTA) != 0;
	const uint8 deltaFlag = delta ? STUDIO_ANIM_DELTA : 0;
	out.clear();
	size_t previous = static_cast<size_t>(-1);
	for (size_t b = 0; b < m_Model.bones.size(); b++)
	{
		const Channels *c = ChannelsOf(animation, static_cast<int>(b));
		if (!c)
			continue;
		const size_t at = out.size();
		if (previous != static_cast<size_t>(-1))
		{
			// The distance to the next record is known only when that record begins, so it is
			// filled in here, one bone late. The last record keeps 0, which ends the chain.
			if (at - previous > 32767)
			{
				problem = "animation \"" + source.name + "\" has a bone record too long for its 16-bit offsets";
				return false;
			}
			PutWord(out, previous + 2, static_cast<uint16>(at - previous));
		}
		previous = at;
		uint8 flags = deltaFlag;
		if (c->rotation)
			flags |= c->raw ? STUDIO_ANIM_RAWROT : STUDIO_ANIM_ANIMROT;
		if (c->position)
			flags |= c->raw ? STUDIO_ANIM_RAWPOS : STUDIO_ANIM_ANIMPOS;
		const size_t rotationAt = at + 4;
		// Rotation takes 6 bytes in both forms, a packed quaternion or three stream offsets, so
		// position starts at 10 after it and at 4 without it.
		const size_t positionAt = at + (c->rotation ? 10 : 4);
		out.resize(positionAt + (c->position ? 6 : 0), 0);
		out[at] = static_cast<uint8>(b);
		out[at + 1] = flags;
		if (c->raw)
		{
			Vector position;
			QAngle angles;
			// A raw record stores the pose itself, so it comes from PoseAt and not from the
			// rest-relative samples. Frame 0 will do because all frames are equal.
			PoseAt(animation, static_cast<int>(b), 0, position, angles);
			if (c->rotation)
			{
				Quaternion q;
				AnglesToQuaternion(angles, q);
				EncodePackedQuaternion(q, out.data() + rotationAt);
			}
			if (c->position)
				EncodePackedPosition(position, out.data() + positionAt);
			continue;
		}
		// Streams follow the record: the rotation's three, then the position's.
		auto streams = [&](size_t triple, const std::vector<Vector> &values, const Vector &scale) {
			for (int axis = 0; axis < 3; axis++)
			{
				std::vector<int16> stored;
				bool any = false;
				for (const Vector &v : values)
				{
					stored.push_back(StoredValue(v[axis], scale[axis]));
					any = any || stored.back() != 0;
				}
				// An axis whose stored values are all 0 gets no stream and keeps offset 0. The
				// test is on rounded values, so motion under half a step counts as none.
				if (!any)
					continue;
				// Offsets count from the channel's own three words, not from the record's start.
				const size_t offset = out.size() - triple;
				if (offset > 32767)
					return false;
				PutWord(out, triple + 2 * static_cast<size_t>(axis), static_cast<uint16>(offset));
				const std::vector<uint8> stream = EncodeValueStream(stored);
				out.insert(out.end(), stream.begin(), stream.end());
			}
			return true;
		};
		if ((c->rotation && !streams(rotationAt, c->rotations, m_RotationScales[b])) ||
			(c->position && !streams(positionAt, c->positions, m_PositionScales[b])))
		{
			problem = "animation \"" + source.name + "\" has value streams too long for their 16-bit offsets";
			return false;
		}
	}
	if (out.empty())
	{
		// No bone moves: one record for bone 0 without channels.
		out.assign(4, 0);
		out[1] = deltaFlag;
	}
	return true;
}

// Writes frame 0 of the flagged bones with no marks between them, so a reader must walk the bones
// in the same order by the same flags. A bone with both flags takes 12 bytes, or 6 in a delta
// animation, which saves no rotations.
std::vector<uint8> CFrameEncoder::SavedFrame(int animation) const
{
	const MdlAnimation &source = m_Model.animations[static_cast<size_t>(animation)];
	const bool delta = (source.flags & STUDIO_DELTA) != 0;
	std::vector<uint8> out;
	for (size_t b = 0; b < m_Model.bones.size(); b++)
	{
		const int32 flags = m_Model.bones[b].flags;
		Vector position;
		QAngle angles;
		PoseAt(animation, static_cast<int>(b), 0, position, angles);
		uint8 bytes[6];
		if (flags & BONE_HAS_SAVEFRAME_POS)
		{
			EncodePackedPosition(position, bytes);
			out.insert(out.end(), bytes, bytes + 6);
		}
		if (!delta && (flags & BONE_HAS_SAVEFRAME_ROT))
		{
			Quaternion q;
			AnglesToQuaternion(angles, q);
			EncodeSavedFrameQuaternion(q, bytes);
			out.insert(out.end(), bytes, bytes + 6);
		}
	}
	return out;
}

// Six channels, position x, y, z and then the three rotation axes: number 4 is i / 3 = 1 and i % 3
// = 1, the y of the rotation. An empty result means the streams outgrew their 16-bit offsets; an
// empty error list still gives a header.
std::vector<uint8> EncodeCompressedIKError(const std::vector<MdlIKError> &errors)
{
	std::vector<Vector> channels[2];
	for (const MdlIKError &error : errors)
	{
		channels[0].push_back(error.position);
		channels[1].push_back(RadiansOf(error.angles));
	}
	StudioCompressedIKError header;
	// A channel that is skipped below keeps this zero as its offset.
	memset(&header, 0, sizeof(header));
	std::vector<uint8> streams;
	for (int i = 0; i < 6; i++)
	{
		const std::vector<Vector> &values = channels[i / 3];
		const int axis = i % 3;
		float largest = 0.0f;
		for (const Vector &v : values)
			largest = std::max(largest, std::fabs(v[axis]));
		header.m_flScale[i] = largest > 0.0f ? largest / kLargestStored : 1.0f / kLargestStored;
		std::vector<int16> stored;
		bool any = false;
		for (const Vector &v : values)
		{
			stored.push_back(StoredValue(v[axis], header.m_flScale[i]));
			any = any || stored.back() != 0;
		}
		if (!any)
			continue;
		if (sizeof(header) + streams.size() > 32767)
			return {};
		// Offsets count from the start of the header, which is put in front of the streams at the
		// end, so its size is added here.
		header.m_nOffset[i] = static_cast<int16>(sizeof(header) + streams.size());
		const std::vector<uint8> stream = EncodeValueStream(stored);
		streams.insert(streams.end(), stream.begin(), stream.end());
	}
	std::vector<uint8> out(sizeof(header));
	memcpy(out.data(), &header, sizeof(header));
	out.insert(out.end(), streams.begin(), streams.end());
	return out;
}
