// The model writer's encoders of animation data (engine/studio.h has the
// layouts): keyed bone poses become bone records with packed or
// run-length-encoded channels, IK error frames become records or value
// streams, saved frames become packed values.
#pragma once

#include <string>
#include <vector>

#include "host/studiomodel/mdlsource.h"
#include "tier1/quaternion.h"

// A value stream of the values (one per frame): runs of at most 255 frames
// that store values up to where the run's last value repeats, one more run
// holding the last value (the frame after the last), and a closing run of 0
// frames with room for one value.
std::vector<uint8> EncodeValueStream(const std::vector<int16> &values);

void EncodePackedQuaternion(const Quaternion &q, uint8 *bytes);
void EncodeSavedFrameQuaternion(const Quaternion &q, uint8 *bytes);
void EncodePackedPosition(const Vector &position, uint8 *bytes);

// Every animation's channels, decided once for the model: which bones each
// animation moves, which channels are constant (packed raw) or vary (value
// streams), and the bones' value scales, which every animation shares.
class CFrameEncoder
{
public:
	explicit CFrameEncoder(const MdlModel &model);

	// The bone scales the model's bone records carry.
	Vector PositionScale(int bone) const { return m_PositionScales[static_cast<size_t>(bone)]; }
	Vector RotationScale(int bone) const { return m_RotationScales[static_cast<size_t>(bone)]; }

	// The frame data of an animation: its chain of bone records. False, with
	// the problem, when a stream is too long for its 16-bit offsets.
	bool Encode(int animation, std::vector<uint8> &out, std::string &problem) const;
	// A saved frame of an animation: its first frame for the bones flagged
	// BONE_HAS_SAVEFRAME_POS / _ROT (rotations not for a delta animation).
	std::vector<uint8> SavedFrame(int animation) const;

	// A bone's pose at a frame of an animation: its keys interpolated, or
	// the rest pose (zero for a delta animation) for a channel without keys.
	void PoseAt(int animation, int bone, int frame, Vector &position, QAngle &angles) const;

private:
	struct Channels
	{
		bool position = false;   // keyed
		bool rotation = false;
		bool raw = false;        // every keyed channel constant: packed
		std::vector<Vector> positions;  // per frame: the stored value before scaling
		std::vector<Vector> rotations;  // radians
	};
	const Channels *ChannelsOf(int animation, int bone) const;

	const MdlModel &m_Model;
	// Per animation, per bone.
	std::vector<std::vector<Channels>> m_Channels;
	std::vector<Vector> m_PositionScales;
	std::vector<Vector> m_RotationScales;
};

// Compressed IK error data: the 36-byte header and six streams (positions,
// radian angles) over the frames given; empty when the streams are too long
// for their 16-bit offsets.
std::vector<uint8> EncodeCompressedIKError(const std::vector<MdlIKError> &errors);
