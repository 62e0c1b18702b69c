// A compiled studio model as the engine's model cache holds it, read in
// place by the engine and by both game libraries.
//
// Encoding. A model is one block of bytes: a StudioHeader at byte 0, then the
// records it points at. Every number is little-endian, 32 bits unless said
// (floats are IEEE single precision). A field called "offset of X" is a
// signed byte offset from the start of the record that holds it (for header
// fields, from the header) to X; a "name offset" leads to a zero-terminated
// text. Records follow each other without padding and may sit at any byte
// address: every record below is packed (alignment 1), so read vectors and
// matrices by copying them out, never by binding a reference to a field.
// Record sizes are fixed (each is checked by a static_assert) and are the
// strides of their tables.
//
// Bad input. Nothing here checks bounds: model files are outside input, so
// the host loads a model only after its validator (host/studiomodel) has
// proved that every offset and count a reader follows stays inside the
// block, every name is terminated, the model has at most MAXSTUDIOBONES
// bones, every index is in range, every value stream ends inside its data
// and no sequence layers itself (host/TMDL.md lists the rules); an
// animation block is validated the same way when it loads.
//
// The game writes into the model only its run-time fields: the sequences'
// flags 0x1000 and 0x2000, their activity numbers, the named events' numbers
// and type bits, and the header's two list versions.
//
// VirtualModel (at the end) is not part of the file: the engine builds it
// for a model that includes other models.
#pragma once

#include <cstddef>
#include <cstring>

#include "tier0/platform.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

// Models have at most this many bones (pose arrays and bone masks are sized for it).
#define MAXSTUDIOBONES 128
// The most flex controllers a character's controller array holds.
#define MAXSTUDIOFLEXCTRL 96
// The most flex descriptors whose weights the client builds and the model
// renderer takes for one model.
#define MAX_FLEX_DESCRIPTORS 1024
// The most IK chains a model declares.
#define MAXSTUDIOIKCHAINS 32
// The most pose parameters and bone controllers a model (and an animated
// entity's networked arrays) holds.
#define MAXSTUDIOPOSEPARAM 24
#define MAXSTUDIOBONECTRLS 4

// "ZMDL": the first four bytes of a model file, and the format version.
#define STUDIO_MODEL_ID (('L' << 24) | ('D' << 16) | ('M' << 8) | 'Z')
#define STUDIO_MODEL_VERSION 1

// Sequence flags.
#define STUDIO_LOOPING 0x0001
#define STUDIO_SNAP 0x0002           // a transition to the sequence cuts without cross-fading
#define STUDIO_DELTA 0x0004
#define STUDIO_AUTOPLAY 0x0008
#define STUDIO_POST 0x0010
#define STUDIO_ALLZEROS 0x0020       // an animation that holds no motion
#define STUDIO_REALTIME 0x0100
#define STUDIO_LOCAL 0x0200
#define STUDIO_ACTIVITY 0x1000       // run time: the activity number is resolved
#define STUDIO_EVENT 0x2000          // run time: the named events are indexed
#define STUDIO_WORLD 0x4000

// Animation event type bits.
#define AE_TYPE_SERVER 0x0001
#define AE_TYPE_CLIENT 0x0010
#define AE_TYPE_NAMED 0x0400         // the event is named by text (its number is resolved at run time)
// Animation events numbered this high or higher belong to the client.
#define AE_CLIENT_FIRST 5000

// Bone-controller types (the low 18 bits of the type).
#define STUDIO_X 0x01
#define STUDIO_Y 0x02
#define STUDIO_Z 0x04
#define STUDIO_XR 0x08
#define STUDIO_YR 0x10
#define STUDIO_ZR 0x20
#define STUDIO_TYPES 0x3FFFF
#define STUDIO_RLOOP 0x38            // any turn type

// Attachment flags.
#define ATTACHMENT_FLAG_WORLD_ALIGN 0x10000

// Bone flags.
#define BONE_PROCEDURAL 0x4
#define BONE_USED_BY_ANYTHING 0x0007FF00
#define BONE_FIXED_ALIGNMENT 0x100000
#define BONE_HAS_SAVEFRAME_POS 0x200000
#define BONE_HAS_SAVEFRAME_ROT 0x400000
// Usage bits of the bones hit boxes and attachments need (the bone cache's mask).
#define BONE_USED_BY_HITBOX 0x00000100
#define BONE_USED_BY_ATTACHMENT 0x00000200

// Procedural bone types (StudioBone::m_nProceduralType).
#define STUDIO_PROC_AXISINTERP 1     // axis-driven (StudioAxisInterpBone)
#define STUDIO_PROC_QUATINTERP 2     // rotation-driven (StudioQuatInterpBone)
#define STUDIO_PROC_AIMATBONE 3      // aims at a bone (StudioAimAtBone)
#define STUDIO_PROC_AIMATATTACH 4    // aims at an attachment (StudioAimAtBone)

// Channel flags of a frame-data bone record (StudioAnimRecord::m_nFlags).
#define STUDIO_ANIM_RAWPOS 0x01      // a packed position (three half floats)
#define STUDIO_ANIM_RAWROT 0x02      // a packed quaternion
#define STUDIO_ANIM_ANIMPOS 0x04     // three value streams of position
#define STUDIO_ANIM_ANIMROT 0x08     // three value streams of radian Euler angles
#define STUDIO_ANIM_DELTA 0x10       // values are not added to the rest pose; a missing channel is zero

// Layer flags (StudioAutoLayer::m_nFlags).
#define STUDIO_AL_SPLINE 0x0040      // the ramp is smoothed (3r^2 - 2r^3)
#define STUDIO_AL_XFADE 0x0080       // cross-fades on the way out
#define STUDIO_AL_NOBLEND 0x0200     // the weight ignores the parent's
#define STUDIO_AL_LOCAL 0x1000       // applied inside the sequence before it is mixed
#define STUDIO_AL_POSE 0x4000        // the position comes from a pose parameter, not the cycle

// IK rule types (StudioIKRule::m_nType).
#define IK_SELF 1                    // relative to a bone
#define IK_WORLD 2
#define IK_GROUND 3
#define IK_RELEASE 4
#define IK_ATTACHMENT 5
#define IK_UNLATCH 6
// How deep sequences may layer sequences that layer sequences (a valid
// model's longest chain of layers).
#define STUDIO_MAX_LAYER_DEPTH 16

// IK rules name goal slots below this (a context holds this many goals).
#define MAXSTUDIOIKGOALS 12

// Flex-rule op codes; any other code does nothing.
#define STUDIO_CONST 1
#define STUDIO_FETCH1 2
#define STUDIO_FETCH2 3
#define STUDIO_ADD 4
#define STUDIO_SUB 5
#define STUDIO_MUL 6
#define STUDIO_DIV 7
#define STUDIO_NEG 8
#define STUDIO_MAX 13
#define STUDIO_MIN 14

#pragma pack(push, 1)

// Name offsets are relative to their record; a helper for the records below.
#define STUDIO_TEXT_AT(offset) (reinterpret_cast<const char *>(this) + (offset))

// One bone (216 bytes).
struct StudioBone
{
	int32 m_nNameOffset;            //   0
	int32 m_nParent;                //   4 parent bone, -1 for a root
	int32 m_nBoneController[6];     //   8 controller of each axis, -1 for none
	Vector m_vecPosition;           //  32 rest position (parent space)
	Quaternion m_qRotation;         //  44 rest rotation
	RadianAngles m_RotationEuler;   //  60 rest rotation, radians
	Vector m_vecPositionScale;      //  72 scale of animated position values
	Vector m_vecRotationScale;      //  84 scale of animated rotation values
	Matrix3x4 m_PoseToBone;         //  96 model space to bone space at rest
	Quaternion m_qAlignment;        // 144
	int32 m_nFlags;                 // 160 usage bits and BONE_ flags
	int32 m_nProceduralType;        // 164
	int32 m_nProceduralOffset;      // 168 relative to this record
	int32 m_nPhysicsBone;           // 172
	int32 m_nSurfacePropOffset;     // 176 name offset of the surface-property name
	int32 m_nContents;              // 180
	int32 m_Unused[8];              // 184

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
	const char *SurfaceProp() const { return STUDIO_TEXT_AT(m_nSurfacePropOffset); }
	// The procedural data (StudioAxisInterpBone, StudioQuatInterpBone or
	// StudioAimAtBone by m_nProceduralType).
	const uint8 *ProceduralData() const { return reinterpret_cast<const uint8 *>(this) + m_nProceduralOffset; }
};

// Procedural data of an axis-driven bone (176 bytes): the control bone's
// axis, in its parent's space, picks and weighs one entry per direction
// (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z).
struct StudioAxisInterpBone
{
	int32 m_nControl;               //   0 control bone
	int32 m_nAxis;                  //   4 column 0, 1 or 2 of the control bone's matrix
	Vector m_vecPosition[6];        //   8
	Quaternion m_qRotation[6];      //  80
};

// One trigger of a rotation-driven bone (48 bytes).
struct StudioQuatInterpTrigger
{
	float m_flInvTolerance;         //   0 1 / tolerance in radians
	Quaternion m_qTrigger;          //   4 the control rotation that fires it
	Vector m_vecPosition;           //  20 the bone's position when it fires
	Quaternion m_qRotation;         //  32 the bone's rotation when it fires
};

// Procedural data of a rotation-driven bone (12 bytes).
struct StudioQuatInterpBone
{
	int32 m_nControl;               //   0 control bone
	int32 m_nTriggerCount;          //   4
	int32 m_nTriggerOffset;         //   8 the StudioQuatInterpTrigger records, relative to this record

	const StudioQuatInterpTrigger *TriggerAt(int i) const
	{
		return reinterpret_cast<const StudioQuatInterpTrigger *>(reinterpret_cast<const uint8 *>(this) +
				   m_nTriggerOffset) +
			i;
	}
};

// Procedural data of an aim-at bone (44 bytes).
struct StudioAimAtBone
{
	int32 m_nParent;                //   0 the bone whose matrix places it
	int32 m_nAim;                   //   4 a bone (STUDIO_PROC_AIMATBONE) or an attachment (STUDIO_PROC_AIMATATTACH)
	Vector m_vecAim;                //   8 aim vector, in the bone's space
	Vector m_vecUp;                 //  20 up vector
	Vector m_vecBasePosition;       //  32 in the parent's space
};

// One bone controller (56 bytes).
struct StudioBoneController
{
	int32 m_nBone;                  //   0
	int32 m_nType;                  //   4 STUDIO_X .. STUDIO_ZR in the low 18 bits
	float m_flStart;                //   8 units or degrees
	float m_flEnd;                  //  12
	int32 m_nRest;                  //  16
	int32 m_nInputSlot;             //  20 0 .. 3: the controller number callers use
	int32 m_Unused[8];              //  24
};

// One hit box (68 bytes).
struct StudioHitbox
{
	int32 m_nBone;                  //   0
	int32 m_nGroup;                 //   4 hit group
	Vector m_vecMins;               //   8
	Vector m_vecMaxs;               //  20
	int32 m_nNameOffset;            //  32 0 for an unnamed hit box (read as "")
	int32 m_Unused[8];              //  36

	const char *Name() const { return m_nNameOffset ? STUDIO_TEXT_AT(m_nNameOffset) : ""; }
};

// One hit-box set (12 bytes).
struct StudioHitboxSet
{
	int32 m_nNameOffset;            //   0
	int32 m_nHitboxCount;           //   4
	int32 m_nHitboxOffset;          //   8 the StudioHitbox records

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
	const StudioHitbox *HitboxAt(int i) const
	{
		return reinterpret_cast<const StudioHitbox *>(reinterpret_cast<const uint8 *>(this) + m_nHitboxOffset) + i;
	}
};

// One piece of an animation's movement (44 bytes).
struct StudioMovement
{
	int32 m_nEndFrame;              //   0
	int32 m_nMotionFlags;           //   4
	float m_flStartSpeed;           //   8 speed at the start of the piece (vs)
	float m_flEndSpeed;             //  12 speed at its end (ve)
	float m_flEndYaw;               //  16 degrees
	Vector m_vecDirection;          //  20
	Vector m_vecPosition;           //  32 position at its end
};

// One per-frame IK error record (28 bytes).
struct StudioIKError
{
	Vector m_vecPosition;           //   0
	Quaternion m_qRotation;         //  12
};

// Compressed IK error data (36 bytes): scales of position x, y, z and
// rotation x, y, z (radian Euler angles), then a value-stream offset per
// channel counted from the start of this record (0 or less: none).
struct StudioCompressedIKError
{
	float m_flScale[6];             //   0
	int16 m_nOffset[6];             //  24

	// Channel i's value stream, or null.
	const uint8 *Stream(int i) const
	{
		return m_nOffset[i] > 0 ? reinterpret_cast<const uint8 *>(this) + m_nOffset[i] : nullptr;
	}
};

// One stored IK rule (152 bytes): read by the IK solver.
struct StudioIKRule
{
	int32 m_nIndex;                 //   0
	int32 m_nType;                  //   4
	int32 m_nChain;                 //   8
	int32 m_nBone;                  //  12
	int32 m_nSlot;                  //  16
	float m_flHeight;               //  20
	float m_flRadius;               //  24
	float m_flFloor;                //  28
	Vector m_vecPosition;           //  32
	Quaternion m_qRotation;         //  44
	int32 m_nCompressedErrorOffset; //  60
	int32 m_Unused0;                //  64
	int32 m_nErrorFirstFrame;       //  68
	int32 m_nErrorOffset;           //  72
	float m_flStart;                //  76
	float m_flPeak;                 //  80
	float m_flTail;                 //  84
	float m_flEnd;                  //  88
	int32 m_Unused1[7];             //  92
	int32 m_nAttachmentNameOffset;  // 120
	int32 m_Unused2[7];             // 124

	const uint8 *Bytes() const { return reinterpret_cast<const uint8 *>(this); }
	// Per-frame error record i (from the first frame), or null when there are none.
	const StudioIKError *ErrorAt(int i) const
	{
		return m_nErrorOffset ? reinterpret_cast<const StudioIKError *>(Bytes() + m_nErrorOffset) + i : nullptr;
	}
	const StudioCompressedIKError *CompressedError() const
	{
		return m_nCompressedErrorOffset
			? reinterpret_cast<const StudioCompressedIKError *>(Bytes() + m_nCompressedErrorOffset)
			: nullptr;
	}
	// The attachment name, "" for none.
	const char *AttachmentName() const
	{
		return m_nAttachmentNameOffset ? reinterpret_cast<const char *>(Bytes() + m_nAttachmentNameOffset) : "";
	}
};

// One bone record of an animation's frame data (4 bytes, then its
// channels). The rotation part starts at byte 4 (a packed quaternion, or
// three value-stream offsets); the packed position starts at byte 4, or 10
// after a packed quaternion; the position stream offsets at byte 4, or 10
// after rotation stream offsets. Stream offsets count from the start of
// their triple; 0 or less means the axis has none (reads 0).
//
// A value stream is a run of (stored count v: 8 bits, frame count t: 8
// bits, v signed 16-bit values); frame k < t of a run holds value k when
// k < v, else the run's last value. A run covering 0 frames ends the stream.
struct StudioAnimRecord
{
	uint8 m_nBone;                  //   0 bone of the animation's own model
	uint8 m_nFlags;                 //   1 STUDIO_ANIM_ bits
	int16 m_nNextOffset;            //   2 to the next record; 0 ends the chain

	const uint8 *Bytes() const { return reinterpret_cast<const uint8 *>(this); }
	const uint8 *RotationData() const { return Bytes() + 4; }
	const uint8 *PositionData() const
	{
		if (m_nFlags & STUDIO_ANIM_RAWPOS)
			return Bytes() + ((m_nFlags & STUDIO_ANIM_RAWROT) ? 10 : 4);
		return Bytes() + ((m_nFlags & STUDIO_ANIM_ANIMROT) ? 10 : 4);
	}
	// Bytes the record's fixed part covers.
	int Size() const
	{
		const int rotationEnd = (m_nFlags & (STUDIO_ANIM_RAWROT | STUDIO_ANIM_ANIMROT)) ? 10 : 4;
		const int positionEnd = (m_nFlags & (STUDIO_ANIM_RAWPOS | STUDIO_ANIM_ANIMPOS))
			? static_cast<int>(PositionData() - Bytes()) + 6
			: 4;
		return rotationEnd > positionEnd ? rotationEnd : positionEnd;
	}
	const StudioAnimRecord *Next() const
	{
		return m_nNextOffset ? reinterpret_cast<const StudioAnimRecord *>(Bytes() + m_nNextOffset) : nullptr;
	}
};

// One animation block's place in the block file (8 bytes): bytes [start, end).
struct StudioAnimBlock
{
	int32 m_nStart;                 //   0
	int32 m_nEnd;                   //   4
};

// One animation (100 bytes).
struct StudioAnimDesc
{
	int32 m_nBaseOffset;            //   0 offset back to the header (negative)
	int32 m_nNameOffset;            //   4
	float m_flFps;                  //   8 frames per second
	int32 m_nFlags;                 //  12 STUDIO_DELTA, STUDIO_ALLZEROS
	int32 m_nFrameCount;            //  16
	int32 m_nMovementCount;         //  20
	int32 m_nMovementOffset;        //  24 the StudioMovement records
	int32 m_Unused0[6];             //  28
	int32 m_nAnimBlock;             //  52 0: the frame data lie inside the model
	int32 m_nFrameDataOffset;       //  56 relative to this record, or to the loaded block
	int32 m_nIKRuleCount;           //  60
	int32 m_nIKRuleOffset;          //  64 inside the model, 0 for none
	int32 m_nAnimBlockIKRuleOffset; //  68 inside the animation block
	int32 m_Unused1[7];             //  72

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
	const struct StudioHeader *Header() const
	{
		return reinterpret_cast<const struct StudioHeader *>(reinterpret_cast<const uint8 *>(this) + m_nBaseOffset);
	}
	// This animation's number in its model.
	int Index() const;
	const StudioMovement *MovementAt(int i) const
	{
		return reinterpret_cast<const StudioMovement *>(reinterpret_cast<const uint8 *>(this) + m_nMovementOffset) + i;
	}
	// The frame data: inside the model for block 0, else inside the block the
	// engine has loaded; null while that block is not loaded. (Defined with
	// the shared studio code, game_shared/studiomodelheader.cpp.)
	const uint8 *FrameData() const;
	// IK rule i: inside the model when its offset there is set; else inside
	// the model (block 0) or the loaded block at the block's offset; null
	// when neither offset is set or the block is not loaded.
	const StudioIKRule *IKRuleAt(int i) const;
};

// One animation event (80 bytes).
struct StudioEvent
{
	float m_flCycle;                //   0 the cycle at which it fires
	int32 m_nEvent;                 //   4 event number; filled at run time for named events
	int32 m_nType;                  //   8 AE_TYPE_ bits
	char m_szOptions[64];           //  12 options text (terminated in a valid model)
	int32 m_nNameOffset;            //  76 the event name, relative to this record

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// One layer a sequence mixes in (24 bytes).
struct StudioAutoLayer
{
	int16 m_nSequence;              //   0 relative to the sequence's own model
	int16 m_nPose;                  //   2
	int32 m_nFlags;                 //   4
	float m_flStart;                //   8
	float m_flPeak;                 //  12
	float m_flTail;                 //  16
	float m_flEnd;                  //  20
};

// One IK lock (32 bytes).
struct StudioIKLock
{
	int32 m_nChain;                 //   0
	float m_flPositionWeight;       //   4
	float m_flLocalRotationWeight;  //   8
	int32 m_nFlags;                 //  12
	int32 m_Unused[4];              //  16
};

// One sequence (212 bytes).
struct StudioSequenceDesc
{
	int32 m_nBaseOffset;            //   0 offset back to the header (negative)
	int32 m_nLabelOffset;           //   4
	int32 m_nActivityNameOffset;    //   8 "" when the sequence has no activity
	int32 m_nFlags;                 //  12 STUDIO_ flags
	int32 m_nActivity;              //  16 filled at run time from the activity name
	int32 m_nActivityWeight;        //  20 signed: see SelectWeightedSequence
	int32 m_nEventCount;            //  24
	int32 m_nEventOffset;           //  28 the StudioEvent records
	Vector m_vecBBMin;              //  32
	Vector m_vecBBMax;              //  44
	int32 m_nBlendCount;            //  56 grid cells (first size times second)
	int32 m_nAnimIndexOffset;       //  60 int16 animation number per cell: (i, j) at i + j * first size
	int32 m_nMovementIndex;         //  64
	int32 m_nGroupSize[2];          //  68 blend-grid sizes (at least 1)
	int32 m_nParamIndex[2];         //  76 pose parameter of each axis (local to the sequence's model), -1 none
	float m_flParamStart[2];        //  84 axis start (pose-parameter units)
	float m_flParamEnd[2];          //  92 axis end
	int32 m_nParamParent;           // 100
	float m_flFadeInTime;           // 104
	float m_flFadeOutTime;          // 108 fraction of the cycle
	int32 m_nEntryNode;             // 112 local node number, 0 for none
	int32 m_nExitNode;              // 116
	int32 m_nNodeFlags;             // 120 non-zero: may also play from exit to entry node
	float m_flEntryPhase;           // 124
	float m_flExitPhase;            // 128
	float m_flLastFrame;            // 132
	int32 m_nNextSequence;          // 136
	int32 m_nPose;                  // 140
	int32 m_nIKRuleCount;           // 144
	int32 m_nAutoLayerCount;        // 148
	int32 m_nAutoLayerOffset;       // 152 the StudioAutoLayer records
	int32 m_nWeightListOffset;      // 156 one float per bone of the sequence's model
	int32 m_nPoseKeyOffset;         // 160 0 for none: per axis a, first-size floats from float a * first size
	int32 m_nIKLockCount;           // 164
	int32 m_nIKLockOffset;          // 168
	int32 m_nKeyValueOffset;        // 172
	int32 m_nKeyValueSize;          // 176 0 when there is none
	int32 m_Unused[8];              // 180

	const char *Label() const { return STUDIO_TEXT_AT(m_nLabelOffset); }
	const char *ActivityName() const { return STUDIO_TEXT_AT(m_nActivityNameOffset); }
	const StudioEvent *EventAt(int i) const
	{
		return reinterpret_cast<const StudioEvent *>(reinterpret_cast<const uint8 *>(this) + m_nEventOffset) + i;
	}
	StudioEvent *EventAt(int i)
	{
		return reinterpret_cast<StudioEvent *>(reinterpret_cast<uint8 *>(this) + m_nEventOffset) + i;
	}
	// Animation number of grid cell (x, y), relative to the sequence's model.
	int AnimIndex(int x, int y) const
	{
		int16 value;
		const uint8 *table = reinterpret_cast<const uint8 *>(this) + m_nAnimIndexOffset;
		memcpy(&value, table + 2 * (x + y * m_nGroupSize[0]), sizeof(value));
		return value;
	}
	float BoneWeight(int bone) const
	{
		float value;
		memcpy(&value, reinterpret_cast<const uint8 *>(this) + m_nWeightListOffset + 4 * bone, sizeof(value));
		return value;
	}
	float PoseKey(int axis, int i) const
	{
		float value;
		memcpy(&value, reinterpret_cast<const uint8 *>(this) + m_nPoseKeyOffset + 4 * (axis * m_nGroupSize[0] + i),
			sizeof(value));
		return value;
	}
	const StudioAutoLayer *AutoLayerAt(int i) const
	{
		return reinterpret_cast<const StudioAutoLayer *>(reinterpret_cast<const uint8 *>(this) + m_nAutoLayerOffset) + i;
	}
	const StudioIKLock *IKLockAt(int i) const
	{
		return reinterpret_cast<const StudioIKLock *>(reinterpret_cast<const uint8 *>(this) + m_nIKLockOffset) + i;
	}
	const char *KeyValueText() const { return STUDIO_TEXT_AT(m_nKeyValueOffset); }
};

// One attachment (92 bytes).
struct StudioAttachment
{
	int32 m_nNameOffset;            //   0
	int32 m_nFlags;                 //   4 ATTACHMENT_FLAG_WORLD_ALIGN
	int32 m_nLocalBone;             //   8
	Matrix3x4 m_Local;              //  12 rotation rows with the translation in column 3
	int32 m_Unused[8];              //  60

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// One eyeball (172 bytes).
struct StudioEyeball
{
	int32 m_nNameOffset;            //   0
	int32 m_nBone;                  //   4
	Vector m_vecOrigin;             //   8 in bone space
	uint8 m_Unused[152];            //  20

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// One sub-model of a body part (148 bytes).
struct StudioSubModel
{
	char m_szName[64];              //   0
	int32 m_Unused0[9];             //  64
	int32 m_nEyeballCount;          // 100
	int32 m_nEyeballOffset;         // 104 the StudioEyeball records
	int32 m_Unused1[10];            // 108

	const StudioEyeball *EyeballAt(int i) const
	{
		return reinterpret_cast<const StudioEyeball *>(reinterpret_cast<const uint8 *>(this) + m_nEyeballOffset) + i;
	}
};

// One body part (16 bytes).
struct StudioBodyPart
{
	int32 m_nNameOffset;            //   0
	int32 m_nModelCount;            //   4 sub-models
	int32 m_nBase;                  //   8 the multiplier of this part in the packed body value
	int32 m_nModelOffset;           //  12 the StudioSubModel records

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
	const StudioSubModel *SubModelAt(int i) const
	{
		return reinterpret_cast<const StudioSubModel *>(reinterpret_cast<const uint8 *>(this) + m_nModelOffset) + i;
	}
};

// One pose parameter (20 bytes).
struct StudioPoseParamDesc
{
	int32 m_nNameOffset;            //   0
	int32 m_nFlags;                 //   4
	float m_flStart;                //   8
	float m_flEnd;                  //  12
	float m_flLoop;                 //  16 0 for a parameter that does not wrap

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// One flex description (4 bytes).
struct StudioFlexDesc
{
	int32 m_nFacsNameOffset;        //   0 the facial-action name

	const char *FacsName() const { return STUDIO_TEXT_AT(m_nFacsNameOffset); }
};

// One flex controller (20 bytes).
struct StudioFlexController
{
	int32 m_nTypeNameOffset;        //   0
	int32 m_nNameOffset;            //   4
	int32 m_nGlobalIndex;           //   8 position of its value in a character's controller array
	float m_flMin;                  //  12
	float m_flMax;                  //  16

	const char *TypeName() const { return STUDIO_TEXT_AT(m_nTypeNameOffset); }
	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// One op of a flex rule (8 bytes): the operand is an index or a float.
struct StudioFlexOp
{
	int32 m_nOp;                    //   0
	union
	{
		int32 m_nIndex;
		float m_flValue;
	};                              //   4
};

// One flex rule (12 bytes).
struct StudioFlexRule
{
	int32 m_nFlex;                  //   0 target flex (index into the flex weights)
	int32 m_nOpCount;               //   4
	int32 m_nOpOffset;              //   8 the StudioFlexOp records

	const StudioFlexOp *OpAt(int i) const
	{
		return reinterpret_cast<const StudioFlexOp *>(reinterpret_cast<const uint8 *>(this) + m_nOpOffset) + i;
	}
};

// One link of an IK chain (28 bytes).
struct StudioIKLink
{
	int32 m_nBone;                  //   0
	Vector m_vecKneeDirection;      //   4 in the link bone's space; zero for none
	int32 m_Unused[3];              //  16
};

// One IK chain (16 bytes).
struct StudioIKChain
{
	int32 m_nNameOffset;            //   0
	int32 m_nLinkType;              //   4
	int32 m_nLinkCount;             //   8
	int32 m_nLinkOffset;            //  12 the StudioIKLink records

	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
	const StudioIKLink *LinkAt(int i) const
	{
		return reinterpret_cast<const StudioIKLink *>(reinterpret_cast<const uint8 *>(this) + m_nLinkOffset) + i;
	}
};

// One included model (8 bytes).
struct StudioIncludeModel
{
	int32 m_nLabelOffset;           //   0
	int32 m_nNameOffset;            //   4 the model's path ("models/<name>.mdl")

	const char *Label() const { return STUDIO_TEXT_AT(m_nLabelOffset); }
	const char *Name() const { return STUDIO_TEXT_AT(m_nNameOffset); }
};

// The model's header (384 bytes).
struct StudioHeader
{
	int32 m_nId;                    //   0 STUDIO_MODEL_ID
	int32 m_nVersion;               //   4 STUDIO_MODEL_VERSION
	int32 m_nChecksum;              //   8
	char m_szName[64];              //  12 terminated
	int32 m_nLength;                //  76 bytes of the whole model
	Vector m_vecEyePosition;        //  80
	Vector m_vecIllumPosition;      //  92
	Vector m_vecHullMin;            // 104 the model's box
	Vector m_vecHullMax;            // 116
	Vector m_vecViewBBMin;          // 128 the box it is drawn within
	Vector m_vecViewBBMax;          // 140
	int32 m_nFlags;                 // 152
	int32 m_nBoneCount;             // 156 at most MAXSTUDIOBONES
	int32 m_nBoneOffset;            // 160
	int32 m_nBoneControllerCount;   // 164
	int32 m_nBoneControllerOffset;  // 168
	int32 m_nHitboxSetCount;        // 172
	int32 m_nHitboxSetOffset;       // 176
	int32 m_nLocalAnimCount;        // 180
	int32 m_nLocalAnimOffset;       // 184
	int32 m_nLocalSeqCount;         // 188
	int32 m_nLocalSeqOffset;        // 192
	int32 m_nActivityListVersion;   // 196 run time
	int32 m_nEventListVersion;      // 200 run time
	int32 m_nTextureCount;          // 204
	int32 m_nTextureOffset;         // 208
	int32 m_nTextureDirCount;       // 212
	int32 m_nTextureDirOffset;      // 216
	int32 m_nSkinRefCount;          // 220
	int32 m_nSkinFamilyCount;       // 224
	int32 m_nSkinOffset;            // 228
	int32 m_nBodyPartCount;         // 232
	int32 m_nBodyPartOffset;        // 236
	int32 m_nLocalAttachmentCount;  // 240
	int32 m_nLocalAttachmentOffset; // 244
	int32 m_nLocalNodeCount;        // 248
	int32 m_nNodeTransitionOffset;  // 252 one byte per (from, to) pair, row-major
	int32 m_nNodeNameOffset;        // 256 one 32-bit name offset (relative to the header) per node
	int32 m_nFlexDescCount;         // 260
	int32 m_nFlexDescOffset;        // 264
	int32 m_nFlexControllerCount;   // 268
	int32 m_nFlexControllerOffset;  // 272
	int32 m_nFlexRuleCount;         // 276
	int32 m_nFlexRuleOffset;        // 280
	int32 m_nIKChainCount;          // 284
	int32 m_nIKChainOffset;         // 288
	int32 m_nMouthCount;            // 292
	int32 m_nMouthOffset;           // 296
	int32 m_nLocalPoseParamCount;   // 300
	int32 m_nLocalPoseParamOffset;  // 304
	int32 m_nSurfacePropOffset;     // 308 name offset of the model's surface-property name
	int32 m_nKeyValueOffset;        // 312
	int32 m_nKeyValueSize;          // 316
	int32 m_nLocalIKAutoplayLockCount;  // 320
	int32 m_nLocalIKAutoplayLockOffset; // 324
	float m_flMass;                 // 328
	int32 m_nContents;              // 332
	int32 m_nIncludeModelCount;     // 336 non-zero: the model has a VirtualModel
	int32 m_nIncludeModelOffset;    // 340 the StudioIncludeModel records
	int32 m_nReserved0;             // 344
	int32 m_nAnimBlockNameOffset;   // 348
	int32 m_nAnimBlockCount;        // 352
	int32 m_nAnimBlockOffset;       // 356
	int32 m_nReserved1;             // 360
	int32 m_nBoneTableByNameOffset; // 364 one byte per bone: bone numbers sorted by name (case ignored)
	int32 m_nReserved2[3];          // 368
	int32 m_nSavedFrameOffset;      // 380 0 for none: one offset (from the header) per animation

	const char *Name() const { return m_szName; }
	const char *SurfaceProp() const { return STUDIO_TEXT_AT(m_nSurfacePropOffset); }
	const uint8 *Bytes() const { return reinterpret_cast<const uint8 *>(this); }

	const StudioBone *BoneAt(int i) const
	{
		return reinterpret_cast<const StudioBone *>(Bytes() + m_nBoneOffset) + i;
	}
	const StudioBoneController *BoneControllerAt(int i) const
	{
		return reinterpret_cast<const StudioBoneController *>(Bytes() + m_nBoneControllerOffset) + i;
	}
	const StudioHitboxSet *HitboxSetAt(int i) const
	{
		return reinterpret_cast<const StudioHitboxSet *>(Bytes() + m_nHitboxSetOffset) + i;
	}
	const StudioAnimDesc *LocalAnimAt(int i) const
	{
		return reinterpret_cast<const StudioAnimDesc *>(Bytes() + m_nLocalAnimOffset) + i;
	}
	const StudioSequenceDesc *LocalSeqAt(int i) const
	{
		return reinterpret_cast<const StudioSequenceDesc *>(Bytes() + m_nLocalSeqOffset) + i;
	}
	const StudioBodyPart *BodyPartAt(int i) const
	{
		return reinterpret_cast<const StudioBodyPart *>(Bytes() + m_nBodyPartOffset) + i;
	}
	const StudioAttachment *LocalAttachmentAt(int i) const
	{
		return reinterpret_cast<const StudioAttachment *>(Bytes() + m_nLocalAttachmentOffset) + i;
	}
	// The node transition table's byte at (from, to), both 0-based.
	uint8 NodeTransitionAt(int from, int to) const
	{
		return Bytes()[m_nNodeTransitionOffset + from * m_nLocalNodeCount + to];
	}
	// Name of local node i (0-based).
	const char *LocalNodeName(int i) const
	{
		int32 offset;
		memcpy(&offset, Bytes() + m_nNodeNameOffset + 4 * i, sizeof(offset));
		return reinterpret_cast<const char *>(Bytes() + offset);
	}
	const StudioFlexDesc *FlexDescAt(int i) const
	{
		return reinterpret_cast<const StudioFlexDesc *>(Bytes() + m_nFlexDescOffset) + i;
	}
	const StudioFlexController *FlexControllerAt(int i) const
	{
		return reinterpret_cast<const StudioFlexController *>(Bytes() + m_nFlexControllerOffset) + i;
	}
	const StudioFlexRule *FlexRuleAt(int i) const
	{
		return reinterpret_cast<const StudioFlexRule *>(Bytes() + m_nFlexRuleOffset) + i;
	}
	const StudioIKChain *IKChainAt(int i) const
	{
		return reinterpret_cast<const StudioIKChain *>(Bytes() + m_nIKChainOffset) + i;
	}
	const StudioPoseParamDesc *LocalPoseParamAt(int i) const
	{
		return reinterpret_cast<const StudioPoseParamDesc *>(Bytes() + m_nLocalPoseParamOffset) + i;
	}
	const StudioIKLock *LocalIKAutoplayLockAt(int i) const
	{
		return reinterpret_cast<const StudioIKLock *>(Bytes() + m_nLocalIKAutoplayLockOffset) + i;
	}
	const StudioIncludeModel *IncludeModelAt(int i) const
	{
		return reinterpret_cast<const StudioIncludeModel *>(Bytes() + m_nIncludeModelOffset) + i;
	}
	// Bone number at position i of the name-sorted bone table.
	int BoneTableByName(int i) const { return Bytes()[m_nBoneTableByNameOffset + i]; }
	// Where animation block b (1 .. count) lies in the block file.
	StudioAnimBlock AnimBlockAt(int b) const
	{
		StudioAnimBlock block;
		memcpy(&block, Bytes() + m_nAnimBlockOffset + sizeof(StudioAnimBlock) * (b - 1), sizeof(block));
		return block;
	}
	const char *AnimBlockName() const { return STUDIO_TEXT_AT(m_nAnimBlockNameOffset); }
	// The saved-frame values of local animation i, or null when it has none.
	const uint8 *SavedFrameAt(int i) const
	{
		if (m_nSavedFrameOffset == 0)
			return nullptr;
		int32 offset;
		memcpy(&offset, Bytes() + m_nSavedFrameOffset + 4 * i, sizeof(offset));
		return offset ? Bytes() + offset : nullptr;
	}
};

inline int StudioAnimDesc::Index() const
{
	return static_cast<int>(this - Header()->LocalAnimAt(0));
}

#undef STUDIO_TEXT_AT

#pragma pack(pop)

static_assert(sizeof(StudioBone) == 216 && offsetof(StudioBone, m_PoseToBone) == 96 &&
				  offsetof(StudioBone, m_nFlags) == 160 && offsetof(StudioBone, m_nSurfacePropOffset) == 176,
	"the 216-byte bone record");
static_assert(sizeof(StudioAxisInterpBone) == 176 && offsetof(StudioAxisInterpBone, m_qRotation) == 80,
	"the 176-byte axis-driven bone data");
static_assert(sizeof(StudioQuatInterpTrigger) == 48, "the 48-byte rotation trigger");
static_assert(sizeof(StudioQuatInterpBone) == 12, "the 12-byte rotation-driven bone data");
static_assert(sizeof(StudioAimAtBone) == 44, "the 44-byte aim-at bone data");
static_assert(sizeof(StudioIKError) == 28, "the 28-byte IK error record");
static_assert(sizeof(StudioCompressedIKError) == 36, "the 36-byte compressed IK error");
static_assert(sizeof(StudioAnimRecord) == 4, "the 4-byte bone record head");
static_assert(sizeof(StudioAnimBlock) == 8, "the 8-byte animation block entry");
static_assert(sizeof(StudioBoneController) == 56 && offsetof(StudioBoneController, m_nInputSlot) == 20,
	"the 56-byte bone-controller record");
static_assert(sizeof(StudioHitbox) == 68 && offsetof(StudioHitbox, m_nNameOffset) == 32, "the 68-byte hit box");
static_assert(sizeof(StudioHitboxSet) == 12, "the 12-byte hit-box set");
static_assert(sizeof(StudioMovement) == 44 && offsetof(StudioMovement, m_vecPosition) == 32,
	"the 44-byte movement record");
static_assert(sizeof(StudioIKRule) == 152 && offsetof(StudioIKRule, m_flStart) == 76 &&
				  offsetof(StudioIKRule, m_nAttachmentNameOffset) == 120,
	"the 152-byte IK rule");
static_assert(sizeof(StudioAnimDesc) == 100 && offsetof(StudioAnimDesc, m_nAnimBlock) == 52 &&
				  offsetof(StudioAnimDesc, m_nAnimBlockIKRuleOffset) == 68,
	"the 100-byte animation record");
static_assert(sizeof(StudioEvent) == 80 && offsetof(StudioEvent, m_nNameOffset) == 76, "the 80-byte event record");
static_assert(sizeof(StudioAutoLayer) == 24, "the 24-byte layer record");
static_assert(sizeof(StudioIKLock) == 32, "the 32-byte IK lock");
static_assert(sizeof(StudioSequenceDesc) == 212 && offsetof(StudioSequenceDesc, m_vecBBMax) == 44 &&
				  offsetof(StudioSequenceDesc, m_nAnimIndexOffset) == 60 &&
				  offsetof(StudioSequenceDesc, m_flParamEnd) == 92 &&
				  offsetof(StudioSequenceDesc, m_flFadeOutTime) == 108 &&
				  offsetof(StudioSequenceDesc, m_nNodeFlags) == 120 &&
				  offsetof(StudioSequenceDesc, m_nWeightListOffset) == 156 &&
				  offsetof(StudioSequenceDesc, m_nKeyValueSize) == 176,
	"the 212-byte sequence record");
static_assert(sizeof(StudioAttachment) == 92 && offsetof(StudioAttachment, m_Local) == 12,
	"the 92-byte attachment record");
static_assert(sizeof(StudioEyeball) == 172, "the 172-byte eyeball record");
static_assert(sizeof(StudioSubModel) == 148 && offsetof(StudioSubModel, m_nEyeballCount) == 100,
	"the 148-byte sub-model record");
static_assert(sizeof(StudioBodyPart) == 16, "the 16-byte body part");
static_assert(sizeof(StudioPoseParamDesc) == 20 && offsetof(StudioPoseParamDesc, m_flLoop) == 16,
	"the 20-byte pose parameter");
static_assert(sizeof(StudioFlexDesc) == 4, "the 4-byte flex description");
static_assert(sizeof(StudioFlexController) == 20, "the 20-byte flex controller");
static_assert(sizeof(StudioFlexOp) == 8, "the 8-byte flex op");
static_assert(sizeof(StudioFlexRule) == 12, "the 12-byte flex rule");
static_assert(sizeof(StudioIKLink) == 28, "the 28-byte IK link");
static_assert(sizeof(StudioIKChain) == 16, "the 16-byte IK chain");
static_assert(sizeof(StudioIncludeModel) == 8, "the 8-byte include record");
static_assert(sizeof(StudioHeader) == 384 && offsetof(StudioHeader, m_nLength) == 76 &&
				  offsetof(StudioHeader, m_vecEyePosition) == 80 && offsetof(StudioHeader, m_nBoneCount) == 156 &&
				  offsetof(StudioHeader, m_nLocalSeqOffset) == 192 &&
				  offsetof(StudioHeader, m_nBodyPartCount) == 232 &&
				  offsetof(StudioHeader, m_nNodeNameOffset) == 256 &&
				  offsetof(StudioHeader, m_nLocalPoseParamCount) == 300 &&
				  offsetof(StudioHeader, m_flMass) == 328 && offsetof(StudioHeader, m_nIncludeModelCount) == 336 &&
				  offsetof(StudioHeader, m_nBoneTableByNameOffset) == 364 &&
				  offsetof(StudioHeader, m_nSavedFrameOffset) == 380,
	"the 384-byte model header");

// ---------------------------------------------------------------------------
// The virtual model: the engine's merged view of a model and the models it
// includes. Group 0 is the model itself; every other group is one included
// model. Numbers of the merged model (sequences, animations, attachments,
// pose parameters, nodes, IK locks) index the tables below, which say which
// group holds the thing and its number there; each group's master tables
// map the other way. Not a file record: plain memory the engine owns.

// The engine's handle of a loaded model (its model-cache entry); -1 for none.
typedef int32 ModelCacheHandle;
#define MODEL_CACHE_INVALID_HANDLE (-1)

struct VirtualSequenceEntry
{
	int32 m_nFlags;
	int32 m_nActivity;
	int32 m_nGroup;
	int32 m_nIndex;                 // the sequence's number in its group's model
};

struct VirtualModelEntry
{
	int32 m_nGroup;
	int32 m_nIndex;                 // the number in the group's model
};

struct VirtualModelGroup
{
	ModelCacheHandle m_hModel;      // the group's model
	CUtlVector<int32> m_BoneMap;    // model bone -> group-model bone, -1 for none
	CUtlVector<int32> m_MasterBone; // group-model bone -> model bone, -1 for none
	CUtlVector<int32> m_MasterSequence;
	CUtlVector<int32> m_MasterAnimation;
	CUtlVector<int32> m_MasterAttachment;
	CUtlVector<int32> m_MasterPose;
	CUtlVector<int32> m_MasterNode;
};

struct VirtualModel
{
	CUtlVector<VirtualSequenceEntry> m_Sequences;
	CUtlVector<VirtualModelEntry> m_Animations;
	CUtlVector<VirtualModelEntry> m_Attachments;
	CUtlVector<VirtualModelEntry> m_PoseParameters;
	CUtlVector<VirtualModelGroup> m_Groups;
	CUtlVector<VirtualModelEntry> m_Nodes;
	CUtlVector<uint16> m_AutoplaySequences; // merged numbers of the autoplay sequences
	CUtlVector<VirtualModelEntry> m_IKLocks;
};
