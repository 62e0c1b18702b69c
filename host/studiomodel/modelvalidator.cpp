// The model validator: every rule of host/TMDL.md's "Validation". Reads only
// through Read/Text below, which check their bounds; positions are 64-bit so
// that no offset arithmetic can wrap.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/studiomodel/studiomodel.h"
#include "tier1/strtools.h"

namespace
{
// Problem stops adding entries once a report holds 64 of them and one closing note, so a report
// has at most 65. The same number caps the report's animation lines, which are cut without a note.
const int MAX_PROBLEMS = 64;
// Per axis, so a grid has at most 64 x 64 = 4096 cells. CheckBlendGrid tests both sizes against it
// before multiplying them, which keeps the product inside an int.
const int MAX_GRID_SIZE = 64;
const int MAX_ACTIVITY_WEIGHT = 65535;
// Limits a body part's base times its sub-model count; CheckBodyParts forms that product in 64
// bits before comparing.
const int MAX_BODY_COMBINATIONS = 1 << 24;
// Also the highest first error frame an IK rule may give.
const int MAX_FRAMES = 65535;

// Walks a model image from its header outwards and gathers problems instead of stopping at the
// first one. Run checks a model; CheckBlock checks a loaded animation block against a model that
// has already passed. The checks share the copied header and fill three lists (tables, texts,
// writable ranges) that CheckLayout compares at the end, and they set flags telling later checks
// which records may be read. Data and report are referenced, not copied, so both must outlive the
// object.
class CModelValidator
{
public:
	CModelValidator(const void *data, size_t size, StudioModelReport &report)
		: m_pData(static_cast<const uint8 *>(data)), m_nSize(static_cast<int64>(size)), m_Report(report)
	{
	}

	// The order matters. ReadHeader fills m_Header, which the other checks read. CheckBones sets
	// the flags that the saved-frame, IK-chain and name-table checks depend on. CheckLayout comes
	// last because it compares the tables, texts and writable ranges the earlier checks have
	// recorded, so a new check that records any of these belongs before it.
	void Run()
	{
		if (!ReadHeader())
			return;
		CheckBones();
		CheckBoneControllers();
		CheckHitboxSets();
		CheckAnimations();
		CheckSequences();
		CheckPoseParameters();
		CheckAttachments();
		CheckBodyParts();
		CheckNodes();
		CheckFlex();
		CheckIKChains();
		CheckIncludes();
		CheckBoneNameTable();
		CheckLayout();
	}

private:
	// -----------------------------------------------------------------------
	// Reading and reporting.

	void Problem(const char *format, ...)
	{
		// With 64 problems stored, the next one is replaced by the closing note, which makes 65
		// entries; from then on this line drops further ones. Callers therefore need no limit of
		// their own when they report inside a loop.
		if (static_cast<int>(m_Report.problems.size()) > MAX_PROBLEMS)
			return;
		if (static_cast<int>(m_Report.problems.size()) == MAX_PROBLEMS)
		{
			m_Report.problems.push_back("(more problems not listed)");
			return;
		}
		// A longer message is cut to 511 characters and stays terminated, so text taken from the
		// model cannot overrun the buffer.
		char text[512];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		m_Report.problems.push_back(text);
	}

	bool Inside(int64 at, int64 bytes) const { return m_ModelRegion.Inside(at, bytes); }

	template <class T>
	T Read(int64 at) const
	{
		// Does no bounds check: the caller must have passed Table or Inside for these bytes first.
		// The same holds for Int, Float and Finite, which is why the conditions below put the
		// bounds test before the reading one.
		return m_ModelRegion.Read<T>(at);
	}
	int32 Int(int64 at) const { return Read<int32>(at); }
	float Float(int64 at) const { return Read<float>(at); }

	// Whether the count floats at `at` are all finite.
	bool Finite(int64 at, int count) const { return m_ModelRegion.Finite(at, count); }

	// A zero-terminated text at `at` inside the model.
	bool Text(int64 at)
	{
		// A negative or too large position is refused before the pointer is formed, and the search
		// for the terminator stops at the model's last byte.
		if (at < 0 || at >= m_nSize)
			return false;
		const void *end = memchr(m_pData + at, 0, static_cast<size_t>(m_nSize - at));
		if (!end)
			return false;
		// Keeps the text's range for CheckLayout, with its terminator included: "abc" at 100 is
		// kept as 100 to 104. The same text may be recorded more than once, which does no harm
		// there.
		m_Texts.push_back({at, static_cast<const uint8 *>(end) - m_pData + 1});
		return true;
	}
	// The text a name offset of the record at `record` leads to.
	bool NameAt(int64 record, int64 field, const char *what, int index)
	{
		// `field` is the absolute position of the offset, while the offset's value counts from the
		// start of the record. A record at 1000 whose field holds 300 has its name at 1300. The
		// record itself must already be known to lie inside the model.
		if (Text(record + Int(field)))
			return true;
		Problem("%s %d: its name is not a terminated text inside the model", what, index);
		return false;
	}

	// A table of `count` records of `size` bytes at `at`: outside the header,
	// inside the model; kept for the overlap check.
	bool Table(const char *what, int64 at, int64 count, int64 size)
	{
		if (count < 0)
		{
			Problem("%s: negative count %lld", what, static_cast<long long>(count));
			return false;
		}
		// An empty table passes whatever its offset is, and is not recorded. Callers can go
		// straight on to their loops, which then run zero times.
		if (count == 0)
			return true;
		// The count and the record size are multiplied as 64-bit values, so a huge count gives a
		// huge byte length that Inside refuses, rather than a small wrapped one.
		if (at < static_cast<int64>(sizeof(StudioHeader)) || !Inside(at, count * size))
		{
			Problem("%s: %lld records of %lld bytes at %lld are not inside the model after its header", what,
				static_cast<long long>(count), static_cast<long long>(size), static_cast<long long>(at));
			return false;
		}
		// Each successful call claims its bytes exclusively: CheckLayout reports two recorded
		// tables that overlap. Calling this twice for the same non-empty table would therefore
		// make a good model fail.
		m_Tables.push_back({at, at + count * size});
		return true;
	}

	// Records bytes that no text may cover; CheckLayout compares them with the recorded texts. The
	// range is not bounds-checked here, so callers pass fields of records they have already found
	// inside the model.
	void MarkWritable(int64 at, int64 bytes)
	{
		if (bytes > 0)
			m_WritableRanges.push_back({at, at + bytes});
	}

	// Takes 64-bit values so that callers can widen a count before adding 1 to it. A negative
	// value, or a count of zero or less, gives false.
	static bool Index(int64 value, int64 count) { return value >= 0 && value < count; }

	// -----------------------------------------------------------------------
	// The header.

	int32 HeaderInt(size_t field) const { return Int(static_cast<int64>(field)); }

	bool ReadHeader()
	{
		// Has to come before the copy below, which reads a whole header from the data. An empty
		// model ends here too.
		if (m_nSize < static_cast<int64>(sizeof(StudioHeader)))
		{
			Problem("the model is %lld bytes, shorter than its %d-byte header", static_cast<long long>(m_nSize),
				static_cast<int>(sizeof(StudioHeader)));
			return false;
		}
		memcpy(&m_Header, m_pData, sizeof(m_Header));
		const StudioHeader &h = m_Header;
		m_Report.length = h.m_nLength;
		// With another id or version the remaining fields cannot be taken as this layout, so the
		// run ends with this one problem. Later faults in the header are only reported, and the
		// run goes on.
		if (h.m_nId != STUDIO_MODEL_ID || h.m_nVersion != STUDIO_MODEL_VERSION)
		{
			Problem("not a model file of this format (id 0x%08x, version %d)", static_cast<uint32>(h.m_nId),
				h.m_nVersion);
			return false;
		}

		// The terminator is looked for first because the assignment copies up to it and would
		// otherwise read past the array.
		if (memchr(h.m_szName, 0, sizeof(h.m_szName)))
			m_Report.name = h.m_szName;
		else
			Problem("the model's name is not terminated within its 64 bytes");
		// The counts are copied as the header gives them, before any check, so a report with
		// problems may show negative or absurd numbers.
		m_Report.bones = h.m_nBoneCount;
		m_Report.boneControllers = h.m_nBoneControllerCount;
		m_Report.hitboxSets = h.m_nHitboxSetCount;
		m_Report.animations = h.m_nLocalAnimCount;
		m_Report.sequences = h.m_nLocalSeqCount;
		m_Report.poseParameters = h.m_nLocalPoseParamCount;
		m_Report.attachments = h.m_nLocalAttachmentCount;
		m_Report.bodyParts = h.m_nBodyPartCount;
		m_Report.nodes = h.m_nLocalNodeCount;
		m_Report.flexDescs = h.m_nFlexDescCount;
		m_Report.flexControllers = h.m_nFlexControllerCount;
		m_Report.flexRules = h.m_nFlexRuleCount;
		m_Report.ikChains = h.m_nIKChainCount;

		// Past this point every table checks its own bounds.
		if (h.m_nLength != m_nSize)
			Problem("the header gives a length of %d bytes, the model has %lld", h.m_nLength,
				static_cast<long long>(m_nSize));
		// Reading 18 floats here needs no further bounds test, since the size check above covers
		// the whole header.
		if (!Finite(offsetof(StudioHeader, m_vecEyePosition), 18) || !std::isfinite(h.m_flMass))
			Problem("the header has a number that is not finite");
		// A bone count out of range is reported but does not end the run. CheckBones still walks
		// the table if it fits the model, because Table bounds it by the model's size.
		if (h.m_nBoneCount < 0 || h.m_nBoneCount > MAXSTUDIOBONES)
			Problem("the model has %d bones (at most %d)", h.m_nBoneCount, MAXSTUDIOBONES);
		// Blend-grid cells are 16-bit signed numbers (see CheckBlendGrid), so an animation above
		// 32767 could not be named by one.
		if (h.m_nLocalAnimCount > 32767 || h.m_nLocalSeqCount > 32767)
			Problem("the model has more than 32767 animations or sequences");
		// Node transitions are stored as single bytes (see CheckNodes), which cannot name a node
		// above 255.
		if (h.m_nLocalNodeCount > 255)
			Problem("the model has %d nodes (at most 255)", h.m_nLocalNodeCount);
		if (h.m_nIKChainCount > MAXSTUDIOIKCHAINS)
			Problem("the model has %d IK chains (at most %d)", h.m_nIKChainCount, MAXSTUDIOIKCHAINS);
		if (h.m_nTextureCount != 0 || h.m_nTextureDirCount != 0 || h.m_nSkinRefCount != 0 ||
			h.m_nSkinFamilyCount != 0 || h.m_nMouthCount != 0)
			Problem("the model has textures, skins or mouths, which this format does not hold");
		if (!Text(h.m_nSurfacePropOffset))
			Problem("the model's surface-property name is not a terminated text inside the model");
		if (h.m_nKeyValueSize != 0)
			CheckKeyValueText("the model", h.m_nKeyValueOffset, h.m_nKeyValueSize);
		MarkWritable(offsetof(StudioHeader, m_nActivityListVersion), 8);
		return true;
	}

	void CheckKeyValueText(const char *what, int64 at, int32 size)
	{
		// The text is measured by its given size, and its last byte must be zero; zeros before
		// that are accepted. Since && and || stop early, the last byte is read only when the size
		// is at least 1 and the range lies inside the model.
		if (size < 1 || !Inside(at, size) || m_pData[at + size - 1] != 0)
		{
			Problem("%s: its key-value text is not %d terminated bytes inside the model", what, size);
			return;
		}
		// Called just to record the text for CheckLayout. It finds a terminator, since the range
		// was found to end in one, but it records bytes only up to the first zero.
		Text(at);
	}

	// -----------------------------------------------------------------------
	// Tables.

	int Bones() const { return m_Header.m_nBoneCount; }

	void CheckBones()
	{
		const StudioHeader &h = m_Header;
		if (!Table("bones", h.m_nBoneOffset, h.m_nBoneCount, sizeof(StudioBone)))
			return;
		// Tells the later checks that any bone number below the bone count can be read without a
		// further bounds test. It says nothing about the values in the records. A model without
		// bones sets it too.
		m_bBonesInside = true;
		m_bBoneNamesRead = true;
		for (int i = 0; i < h.m_nBoneCount; i++)
		{
			const int64 at = h.m_nBoneOffset + static_cast<int64>(i) * sizeof(StudioBone);
			const StudioBone bone = Read<StudioBone>(at);
			// One unreadable name is enough to skip the sort check in CheckBoneNameTable, which
			// reads bone names without testing them again.
			if (!NameAt(at, at + offsetof(StudioBone, m_nNameOffset), "bone", i))
				m_bBoneNamesRead = false;
			if (!Text(at + bone.m_nSurfacePropOffset))
				Problem("bone %d: its surface-property name is not a terminated text inside the model", i);
			// Because a parent's number is always below its child's, a walk up the parents of an
			// accepted skeleton ends at a root and cannot circle. Bone 0 can only have -1.
			if (bone.m_nParent < -1 || bone.m_nParent >= i)
				Problem("bone %d: its parent %d is not an earlier bone", i, bone.m_nParent);
			for (int axis = 0; axis < 6; axis++)
			{
				// -1 stands for no controller. The upper bound uses the header's count, although
				// the controller table itself is checked later.
				if (bone.m_nBoneController[axis] < -1 || bone.m_nBoneController[axis] >= h.m_nBoneControllerCount)
					Problem("bone %d: its controller %d is out of range", i, bone.m_nBoneController[axis]);
			}
			if (!Finite(at + offsetof(StudioBone, m_vecPosition), 32))
				Problem("bone %d: a rest-pose number is not finite", i);
			// Either the type or the flag is enough to enter, so that CheckProcedural can refuse a
			// bone that has one without the other.
			if (bone.m_nProceduralType != 0 || (bone.m_nFlags & BONE_PROCEDURAL))
				CheckProcedural(i, at, bone);
			if (bone.m_nPhysicsBone < -1 || bone.m_nPhysicsBone >= Bones())
				Problem("bone %d: its physics bone %d is out of range", i, bone.m_nPhysicsBone);
		}
	}

	// A procedural bone's data: inside the model, naming bones (and, for
	// aim-at-attachment, an attachment) of the model; axis- and
	// rotation-driven bones have a parent.
	void CheckProcedural(int index, int64 at, const StudioBone &bone)
	{
		const StudioHeader &h = m_Header;
		// Offsets in the model count from the record that holds them, here the bone. The trigger
		// offset below counts from the procedural record instead.
		const int64 data = at + bone.m_nProceduralOffset;
		const int type = bone.m_nProceduralType;
		if (!(bone.m_nFlags & BONE_PROCEDURAL) || type < STUDIO_PROC_AXISINTERP || type > STUDIO_PROC_AIMATATTACH)
		{
			Problem("bone %d: procedural type %d with flags 0x%x", index, type, bone.m_nFlags);
			return;
		}
		if ((type == STUDIO_PROC_AXISINTERP || type == STUDIO_PROC_QUATINTERP) && bone.m_nParent == -1)
			Problem("bone %d: an axis- or rotation-driven bone needs a parent", index);
		switch (type)
		{
		case STUDIO_PROC_AXISINTERP:
			if (!Table("procedural data", data, 1, sizeof(StudioAxisInterpBone)))
				return;
			// The control bone and the axis are the record's first two integers, and the floats
			// start 8 bytes in. Table must have accepted the record before any of them are read.
			if (!Index(Int(data), Bones()) || !Index(Int(data + 4), 3) || !Finite(data + 8, 18 + 24))
				Problem("bone %d: axis-driven data with a control bone or axis out of range", index);
			return;
		case STUDIO_PROC_QUATINTERP:
		{
			if (!Table("procedural data", data, 1, sizeof(StudioQuatInterpBone)))
				return;
			const StudioQuatInterpBone record = Read<StudioQuatInterpBone>(data);
			// A trigger count of zero has to be refused here, because Table accepts an empty
			// table.
			if (!Index(record.m_nControl, Bones()) || record.m_nTriggerCount < 1)
			{
				Problem("bone %d: rotation-driven data with a control bone out of range or no trigger", index);
				return;
			}
			const int64 triggers = data + record.m_nTriggerOffset;
			// The finite test runs only when the triggers lie inside the model. If Table fails it
			// has already reported why, so nothing is added here.
			if (Table("procedural triggers", triggers, record.m_nTriggerCount, sizeof(StudioQuatInterpTrigger)) &&
				!Finite(triggers, record.m_nTriggerCount * 12))
				Problem("bone %d: a trigger number that is not finite", index);
			return;
		}
		default:
		{
			if (!Table("procedural data", data, 1, sizeof(StudioAimAtBone)))
				return;
			// The target's meaning depends on the type: a bone number for aim-at-bone, otherwise
			// an attachment number. With 20 bones and 3 attachments, target 5 passes for the first
			// and is refused for the second.
			const int targets = type == STUDIO_PROC_AIMATBONE ? Bones() : h.m_nLocalAttachmentCount;
			if (!Index(Int(data), Bones()) || !Index(Int(data + 4), targets) || !Finite(data + 8, 9))
				Problem("bone %d: aim-at data with a parent or target out of range", index);
			return;
		}
		}
	}

	void CheckBoneControllers()
	{
		const StudioHeader &h = m_Header;
		if (!Table("bone controllers", h.m_nBoneControllerOffset, h.m_nBoneControllerCount,
				sizeof(StudioBoneController)))
			return;
		for (int i = 0; i < h.m_nBoneControllerCount; i++)
		{
			const int64 at = h.m_nBoneControllerOffset + static_cast<int64>(i) * sizeof(StudioBoneController);
			const StudioBoneController controller = Read<StudioBoneController>(at);
			// The type is masked to its kind bits before comparing, so other bits in the field are
			// neither refused nor reported. The comparison asks for exactly one kind; two kind
			// bits together fail.
			const int kind = controller.m_nType & STUDIO_TYPES;
			if (!Index(controller.m_nBone, Bones()) || !Index(controller.m_nInputSlot, 4) ||
				!(kind == STUDIO_X || kind == STUDIO_Y || kind == STUDIO_Z || kind == STUDIO_XR || kind == STUDIO_YR ||
					kind == STUDIO_ZR) ||
				!Finite(at + offsetof(StudioBoneController, m_flStart), 2))
				Problem("bone controller %d: bone %d, type 0x%x or input slot %d out of range, or a range that "
						"is not finite",
					i, controller.m_nBone, controller.m_nType, controller.m_nInputSlot);
		}
	}

	void CheckHitboxSets()
	{
		const StudioHeader &h = m_Header;
		if (!Table("hit-box sets", h.m_nHitboxSetOffset, h.m_nHitboxSetCount, sizeof(StudioHitboxSet)))
			return;
		for (int s = 0; s < h.m_nHitboxSetCount; s++)
		{
			const int64 at = h.m_nHitboxSetOffset + static_cast<int64>(s) * sizeof(StudioHitboxSet);
			const StudioHitboxSet set = Read<StudioHitboxSet>(at);
			NameAt(at, at, "hit-box set", s);
			const int64 boxes = at + set.m_nHitboxOffset;
			// A bad box table skips this set alone, and the remaining sets are still checked. The
			// total below therefore counts just the boxes of sets whose table lies inside the
			// model.
			if (!Table("hit boxes", boxes, set.m_nHitboxCount, sizeof(StudioHitbox)))
				continue;
			m_Report.hitboxes += set.m_nHitboxCount;
			for (int b = 0; b < set.m_nHitboxCount; b++)
			{
				const int64 boxAt = boxes + static_cast<int64>(b) * sizeof(StudioHitbox);
				const StudioHitbox box = Read<StudioHitbox>(boxAt);
				if (!Index(box.m_nBone, Bones()) || !Finite(boxAt + offsetof(StudioHitbox, m_vecMins), 6))
					Problem("hit-box set %d, box %d: bone %d out of range or a box that is not finite", s, b,
						box.m_nBone);
				// Offset 0 means an unnamed box and is accepted, unlike the names of sets, bones
				// and animations, which must lead to a text.
				if (box.m_nNameOffset != 0 && !Text(boxAt + box.m_nNameOffset))
					Problem("hit-box set %d, box %d: its name is not a terminated text inside the model", s, b);
			}
		}
	}

	void CheckAnimations()
	{
		const StudioHeader &h = m_Header;
		if (!Table("animations", h.m_nLocalAnimOffset, h.m_nLocalAnimCount, sizeof(StudioAnimDesc)))
			return;
		if (h.m_nAnimBlockCount != 0)
		{
			if (Table("animation blocks", h.m_nAnimBlockOffset, h.m_nAnimBlockCount, sizeof(StudioAnimBlock)))
			{
				for (int b = 0; b < h.m_nAnimBlockCount; b++)
				{
					const StudioAnimBlock block =
						Read<StudioAnimBlock>(h.m_nAnimBlockOffset + static_cast<int64>(b) * sizeof(StudioAnimBlock));
					// Only the order of the two positions can be checked, as the block file is not
					// at hand. Messages number the blocks from 1 because block 0 stands for the
					// model itself.
					if (block.m_nStart < 0 || block.m_nEnd < block.m_nStart)
						Problem("animation block %d: bytes %d to %d", b + 1, block.m_nStart, block.m_nEnd);
				}
			}
			if (!Text(h.m_nAnimBlockNameOffset))
				Problem("the animation blocks' name is not a terminated text inside the model");
		}
		for (int i = 0; i < h.m_nLocalAnimCount; i++)
		{
			const int64 at = h.m_nLocalAnimOffset + static_cast<int64>(i) * sizeof(StudioAnimDesc);
			const StudioAnimDesc animation = Read<StudioAnimDesc>(at);
			NameAt(at, at + offsetof(StudioAnimDesc, m_nNameOffset), "animation", i);
			// The record leads back to the start of the model, so the value is minus its own
			// position: a record at byte 1000 must hold -1000. Moving records without updating
			// this field breaks the model.
			if (animation.m_nBaseOffset != -at)
				Problem("animation %d: its offset back to the header is %d, not %lld", i, animation.m_nBaseOffset,
					static_cast<long long>(-at));
			// A rate of 0 is accepted; negative or non-finite ones are not. The frame count starts
			// at 1, so the subtraction of 1 in CheckMovements cannot go below 0 for an accepted
			// animation.
			if (!std::isfinite(animation.m_flFps) || animation.m_flFps < 0.0f || animation.m_nFrameCount < 1 ||
				animation.m_nFrameCount > MAX_FRAMES)
				Problem("animation %d: %d frames at %g per second", i, animation.m_nFrameCount,
					static_cast<double>(animation.m_flFps));
			CheckMovements(i, at, animation);
			// The name is tested again because AnimationName returns a raw pointer that the string
			// constructor reads up to its terminator. A name that failed above shows as "?".
			std::string line = std::string(Text(at + animation.m_nNameOffset) ? AnimationName(at) : "?") + ": " +
				std::to_string(animation.m_nFrameCount) + " frames at " + Number(animation.m_flFps) + " per second" +
				((animation.m_nFlags & STUDIO_DELTA) ? ", delta" : "");
			// Valid numbers run from 0 to the block count, hence the 1 added, after widening so
			// that it cannot overflow. With 2 blocks, 0, 1 and 2 pass.
			if (!Index(animation.m_nAnimBlock, static_cast<int64>(h.m_nAnimBlockCount) + 1))
				Problem("animation %d: animation block %d out of range", i, animation.m_nAnimBlock);
			else if (animation.m_nAnimBlock == 0)
			{
				// Only block 0's frame data can be followed here. For the other blocks the data
				// arrive separately, and CheckBlock runs the same check on them.
				const FrameDataCounts counts = CheckFrameData(m_ModelRegion, i, at + animation.m_nFrameDataOffset);
				line += ", moves " + std::to_string(counts.bones) + " bones (" + std::to_string(counts.packed) +
					" packed, " + std::to_string(counts.streamed) + " streamed channels)";
			}
			else
				line += ", frame data in block " + std::to_string(animation.m_nAnimBlock);
			CheckIKRules(m_ModelRegion, i, at, animation);
			if (animation.m_nIKRuleCount > 0)
				line += ", " + std::to_string(animation.m_nIKRuleCount) + " IK rules";
			if (static_cast<int>(m_Report.animationLines.size()) < MAX_PROBLEMS)
				m_Report.animationLines.push_back(line);
		}
		// Reached only when the animation table lies inside the model, which CheckSavedFrames
		// relies on when it reads the animation records.
		CheckSavedFrames();
	}

	void CheckMovements(int index, int64 at, const StudioAnimDesc &animation)
	{
		const int64 table = at + animation.m_nMovementOffset;
		if (!Table("movement pieces", table, animation.m_nMovementCount, sizeof(StudioMovement)))
			return;
		// Starting from 0 makes the first piece end at frame 1 or later. For an animation of 30
		// frames the end frames must rise within 1 to 29, and an animation of a single frame can
		// have no piece.
		int previous = 0;
		for (int m = 0; m < animation.m_nMovementCount; m++)
		{
			const int64 pieceAt = table + static_cast<int64>(m) * sizeof(StudioMovement);
			const StudioMovement piece = Read<StudioMovement>(pieceAt);
			if (piece.m_nEndFrame <= previous || piece.m_nEndFrame > static_cast<int64>(animation.m_nFrameCount) - 1)
				Problem("animation %d, movement %d: end frame %d does not rise within the frames", index, m,
					piece.m_nEndFrame);
			if (!Finite(pieceAt + offsetof(StudioMovement, m_flStartSpeed), 9))
				Problem("animation %d, movement %d: a number that is not finite", index, m);
			// Advanced even after a bad piece, so the next piece is compared with its direct
			// predecessor rather than with the last good one.
			previous = piece.m_nEndFrame;
		}
	}

	// -----------------------------------------------------------------------
	// Animation data. Frame data and IK rules lie inside the model (block 0)
	// or inside a loaded animation block: `Region` is where.

	struct DataRegion
	{
		// Not owned. Its address also serves as identity: the IK checks compare it with m_pData to
		// tell the model from a block.
		const uint8 *data;
		int64 size;
		// Per byte: 0 unknown, 1 a value-stream run that ends, 2 one that does not.
		std::vector<uint8> streamEnds;

		// Written as a subtraction so that no sum can overflow. With size 100 and position 10, 90
		// bytes pass and 91 do not. Zero bytes at the very end pass as well.
		bool Inside(int64 at, int64 bytes) const { return at >= 0 && bytes >= 0 && at <= size && bytes <= size - at; }
		template <class T>
		T Read(int64 at) const
		{
			// Copied rather than cast, as the data may place a value at an address its type is not
			// aligned for.
			T value;
			memcpy(&value, data + at, sizeof(value));
			return value;
		}
		bool Finite(int64 at, int count) const
		{
			for (int i = 0; i < count; i++)
			{
				if (!std::isfinite(Read<float>(at + 4 * i)))
					return false;
			}
			return true;
		}
	};

	DataRegion ModelRegion() const { return {m_pData, m_nSize, {}}; }

	// A value stream: runs (stored count, frame count, stored values) inside
	// the region up to a run of 0 frames with room for one value after its
	// head. Each run start is walked once per region.
	static bool StreamEnds(DataRegion &region, int64 at)
	{
		// Made on first use, so a region without streams costs no extra memory. After that it
		// takes one byte per byte of data and stays with the region, which is why regions are
		// passed by reference.
		if (region.streamEnds.empty())
			region.streamEnds.assign(static_cast<size_t>(region.size) + 1, 0);
		std::vector<int64> walked;
		// Starts as the failing result, so that the breaks below for a cut-off run need not set
		// it.
		uint8 result = 2;
		for (;;)
		{
			if (!region.Inside(at, 2))
				break;
			// Streams that share a tail meet a known run here and take its answer. Without this,
			// data with many offsets into one long stream would walk that stream again for each of
			// them.
			const uint8 known = region.streamEnds[static_cast<size_t>(at)];
			if (known != 0)
			{
				result = known;
				break;
			}
			walked.push_back(at);
			const int stored = region.data[at];
			const int covered = region.data[at + 1];
			if (covered == 0)
			{
				// The closing run needs 4 bytes: its 2-byte head and one 16-bit value. A head of 0
				// frames in the last 2 or 3 bytes of the data does not count as an end.
				result = region.Inside(at, 4) ? 1 : 2;
				break;
			}
			// A run that covers frames must store at least one value. Each step therefore moves at
			// least 4 bytes forward, so the walk cannot circle. A run of 3 stored values takes 2 +
			// 2 * 3 = 8 bytes.
			if (stored == 0 || !region.Inside(at, 2 + 2 * stored))
				break;
			at += 2 + 2 * stored;
		}
		// Each run passed on the way shares the fate of the run the walk stopped at, so all of
		// them get the result at once.
		for (int64 start : walked)
			region.streamEnds[static_cast<size_t>(start)] = result;
		return result == 1;
	}

	// The frame data of an animation of a model with `bones` bones: a chain
	// of records for rising bones below the bone count (a model without bones
	// has its one record for bone 0), each inside the region with its
	// streams.
	struct FrameDataCounts
	{
		int bones = 0;     // bones with a channel
		int packed = 0;    // packed channels
		int streamed = 0;  // channels of value streams
	};
	FrameDataCounts CheckFrameData(DataRegion &region, int index, int64 at)
	{
		FrameDataCounts counts;
		const int bones = std::max(Bones(), 1);
		int previousBone = -1;
		for (int record = 0;; record++)
		{
			// The 4-byte head has to be inside before it is read; its full size is tested next,
			// once the flags are known.
			if (record >= bones || !region.Inside(at, 4))
			{
				Problem("animation %d: its frame data are not a chain of bone records inside their data", index);
				return counts;
			}
			const StudioAnimRecord head = region.Read<StudioAnimRecord>(at);
			const int bone = head.m_nBone;
			// Bones must rise strictly, so the chain visits no bone twice and cannot loop. A
			// negative step is refused for the same reason that reading goes forward. The record's
			// whole size must fit before its offset triples are read below.
			if (bone <= previousBone || bone >= bones || !region.Inside(at, head.Size()) || head.m_nNextOffset < 0)
			{
				Problem("animation %d: frame-data record %d (bone %d) is out of order, out of range or cut off", index,
					record, bone);
				return counts;
			}
			// Positions of the three 16-bit stream offsets per channel, or -1 where the channel
			// has no streams. Rotation offsets directly follow the head. For positions the
			// difference of the two pointers gives the distance inside the record, which is then
			// applied to the region.
			const int64 triples[2] = {(head.m_nFlags & STUDIO_ANIM_ANIMROT) ? at + 4 : -1,
				(head.m_nFlags & STUDIO_ANIM_ANIMPOS) ? at + (head.PositionData() - head.Bytes()) : -1};
			for (int64 triple : triples)
			{
				for (int axis = 0; triple >= 0 && axis < 3; axis++)
				{
					const int16 offset = region.Read<int16>(triple + 2 * axis);
					// Stream offsets count from the start of their triple, not from the record.
					// With a triple at 504, an offset of 20 leads to 524. Offsets of 0 or below
					// lead to no stream and are passed over.
					if (offset > 0 && !StreamEnds(region, triple + offset))
					{
						Problem("animation %d: a value stream of bone %d does not end inside its data", index, bone);
						return counts;
					}
				}
			}
			previousBone = bone;
			// A bone is counted once if any channel bit is set, while packed and streamed count
			// channels: one bone with a packed position and a streamed rotation adds 1 to all
			// three.
			const int channels = head.m_nFlags & 0x0F;
			counts.bones += channels ? 1 : 0;
			counts.packed += ((channels & STUDIO_ANIM_RAWPOS) ? 1 : 0) + ((channels & STUDIO_ANIM_RAWROT) ? 1 : 0);
			counts.streamed += ((channels & STUDIO_ANIM_ANIMPOS) ? 1 : 0) + ((channels & STUDIO_ANIM_ANIMROT) ? 1 : 0);
			if (head.m_nNextOffset == 0)
				return counts;
			// The step counts from this record's start; 0 has ended the chain above.
			at += head.m_nNextOffset;
		}
	}

	// The error records a rule's window needs from its first frame, and one
	// more that a reader blends towards (the model writer's rule). The frame
	// count may be any the file holds (its own check reports it).
	static int64 ErrorFramesNeeded(const StudioIKRule &rule, int frames)
	{
		// The frame count is widened before 1 is taken off, so even the lowest 32-bit value cannot
		// overflow. The caller has already bounded the window and the first frame, which keeps the
		// result in range for the conversion to an integer.
		const float last = (rule.m_flEnd - rule.m_flStart) * static_cast<float>(static_cast<int64>(frames) - 1) +
			static_cast<float>(rule.m_nErrorFirstFrame);
		const int64 covered = static_cast<int64>(last) - rule.m_nErrorFirstFrame;
		// A window of 0 to 1 over 31 frames, with first frame 0, covers 30 steps and so needs 32
		// records: frames 0 to 30 and the extra one. An empty window still needs 2.
		return (covered > 0 ? covered : 0) + 2;
	}

	void CheckIKRule(DataRegion &region, int index, int r, int64 ruleAt, int frames)
	{
		const StudioIKRule rule = region.Read<StudioIKRule>(ruleAt);
		// A window number that is not a number fails these comparisons and makes this false. Since
		// start is at least -1 and end at most 2, an accepted window is at most 3 cycles long.
		const bool ordered = rule.m_flStart >= -1.0f && rule.m_flStart <= rule.m_flPeak &&
			rule.m_flPeak <= rule.m_flTail && rule.m_flTail <= rule.m_flEnd && rule.m_flEnd <= 2.0f;
		// A rule that fails here is left at once, because the error-data checks below compute
		// lengths from its window and first frame.
		if (rule.m_nType < IK_SELF || rule.m_nType > IK_UNLATCH || !Index(rule.m_nChain, m_Header.m_nIKChainCount) ||
			rule.m_nBone < -1 || rule.m_nBone >= Bones() || !Index(rule.m_nSlot, MAXSTUDIOIKGOALS) || !ordered ||
			!region.Finite(ruleAt + offsetof(StudioIKRule, m_flHeight), 10) || rule.m_nErrorFirstFrame < 0 ||
			rule.m_nErrorFirstFrame > MAX_FRAMES)
		{
			Problem("animation %d, IK rule %d: type, chain, bone, slot, window or a number out of range", index, r);
			return;
		}
		if (rule.m_nAttachmentNameOffset != 0)
		{
			const int64 name = ruleAt + rule.m_nAttachmentNameOffset;
			// Searched by hand instead of with Text, since Text knows only the model's bytes and
			// the rule may lie in a block.
			if (!region.Inside(name, 1) || !memchr(region.data + name, 0, static_cast<size_t>(region.size - name)))
				Problem("animation %d, IK rule %d: its attachment name is not a terminated text", index, r);
			else if (region.data == m_pData)
				Text(name);
		}
		if (rule.m_nErrorOffset != 0)
		{
			const int64 records = ruleAt + rule.m_nErrorOffset;
			const int64 needed = ErrorFramesNeeded(rule, frames);
			// The byte range is tested first; Finite would otherwise read outside the data for a
			// long window.
			if (!region.Inside(records, needed * static_cast<int64>(sizeof(StudioIKError))) ||
				!region.Finite(records, static_cast<int>(needed * 7)))
				Problem("animation %d, IK rule %d: its %lld error records are not finite numbers inside their data",
					index, r, static_cast<long long>(needed));
		}
		if (rule.m_nCompressedErrorOffset != 0)
		{
			const int64 data = ruleAt + rule.m_nCompressedErrorOffset;
			if (!region.Inside(data, sizeof(StudioCompressedIKError)) || !region.Finite(data, 6))
			{
				Problem("animation %d, IK rule %d: its compressed error data are not inside their data", index, r);
				return;
			}
			const StudioCompressedIKError error = region.Read<StudioCompressedIKError>(data);
			for (int i = 0; i < 6; i++)
			{
				// Compressed errors use the same stream format as frame data, here with offsets
				// counted from the start of the compressed header. Offsets of 0 or below lead to
				// no stream.
				if (error.m_nOffset[i] > 0 && !StreamEnds(region, data + error.m_nOffset[i]))
				{
					Problem("animation %d, IK rule %d: an error stream does not end inside its data", index, r);
					return;
				}
			}
		}
	}

	// An animation's IK rules in the region at `table` (model or block).
	void CheckIKRuleTable(DataRegion &region, int index, int64 table, const StudioAnimDesc &animation)
	{
		// The order of the tests matters: a negative count must be caught before it forms a
		// length. Just rules inside the model are handed to Table, which claims their bytes for
		// the overlap check; rules in a block lie at positions of another buffer and must not
		// enter that list.
		if (animation.m_nIKRuleCount < 0 ||
			!region.Inside(table, static_cast<int64>(animation.m_nIKRuleCount) * sizeof(StudioIKRule)) ||
			(region.data == m_pData && !Table("IK rules", table, animation.m_nIKRuleCount, sizeof(StudioIKRule))))
		{
			Problem("animation %d: its %d IK rules are not inside their data", index, animation.m_nIKRuleCount);
			return;
		}
		for (int r = 0; r < animation.m_nIKRuleCount; r++)
			CheckIKRule(region, index, r, table + static_cast<int64>(r) * sizeof(StudioIKRule), animation.m_nFrameCount);
	}

	void CheckIKRules(DataRegion &region, int index, int64 at, const StudioAnimDesc &animation)
	{
		// The first offset wins when both are set. Either counts from the animation record here.
		// With the second offset and a block other than 0 the rules lie in the block, so they are
		// left for CheckBlock.
		if (animation.m_nIKRuleOffset != 0)
			CheckIKRuleTable(region, index, at + animation.m_nIKRuleOffset, animation);
		else if (animation.m_nAnimBlockIKRuleOffset != 0 && animation.m_nAnimBlock == 0)
			CheckIKRuleTable(region, index, at + animation.m_nAnimBlockIKRuleOffset, animation);
	}

public:
	// The animations held in a loaded block: their frame data and the IK
	// rules the block holds. The model itself has been validated.
	void CheckBlock(int block, const uint8 *data, size_t size)
	{
		// ReadHeader is not run on this path, so the header is copied here. The animation records
		// are then read without bounds tests, which is why the model must have passed Run
		// beforehand.
		memcpy(&m_Header, m_pData, sizeof(m_Header));
		// The block gets its own stream marks, because those of the model belong to other bytes.
		DataRegion region = {data, static_cast<int64>(size), {}};
		for (int i = 0; i < m_Header.m_nLocalAnimCount; i++)
		{
			const StudioAnimDesc animation = Read<StudioAnimDesc>(
				m_Header.m_nLocalAnimOffset + static_cast<int64>(i) * sizeof(StudioAnimDesc));
			if (animation.m_nAnimBlock != block)
				continue;
			// Inside a block the offsets count from the start of the block, not from the animation
			// record as they do in the model.
			CheckFrameData(region, i, animation.m_nFrameDataOffset);
			// Rules reached through the first offset lie in the model and were checked by Run, so
			// they are skipped here.
			if (animation.m_nIKRuleOffset == 0 && animation.m_nAnimBlockIKRuleOffset != 0)
				CheckIKRuleTable(region, i, animation.m_nAnimBlockIKRuleOffset, animation);
		}
	}

private:
	void CheckSavedFrames()
	{
		const StudioHeader &h = m_Header;
		if (h.m_nSavedFrameOffset == 0)
			return;
		if (!m_bBonesInside)
		{
			Problem("saved frames of a model whose bones are not inside it");
			return;
		}
		// One 32-bit position for each animation, counted from the start of the model. 0 means the
		// animation has no saved frame.
		if (!Table("saved frames", h.m_nSavedFrameOffset, h.m_nLocalAnimCount, 4))
			return;
		for (int i = 0; i < h.m_nLocalAnimCount; i++)
		{
			const int32 block = Int(h.m_nSavedFrameOffset + 4 * i);
			if (block == 0)
				continue;
			const StudioAnimDesc animation =
				Read<StudioAnimDesc>(h.m_nLocalAnimOffset + static_cast<int64>(i) * sizeof(StudioAnimDesc));
			// The length is not stored; it follows from the bone flags, at 6 bytes a value. Two
			// bones with both flags take 24 bytes, or 12 for a delta animation, which has no saved
			// rotations. The reader and writer must use the same sum.
			int64 bytes = 0;
			for (int b = 0; b < Bones(); b++)
			{
				const int32 flags = Read<StudioBone>(h.m_nBoneOffset + static_cast<int64>(b) * sizeof(StudioBone)).m_nFlags;
				if (flags & BONE_HAS_SAVEFRAME_POS)
					bytes += 6;
				if (!(animation.m_nFlags & STUDIO_DELTA) && (flags & BONE_HAS_SAVEFRAME_ROT))
					bytes += 6;
			}
			// Uses Table for its bounds test and its own message, and to keep saved frames from
			// sharing bytes with other tables or with each other.
			Table("saved-frame block", block, 1, bytes);
		}
	}

	void CheckSequences()
	{
		const StudioHeader &h = m_Header;
		if (!Table("sequences", h.m_nLocalSeqOffset, h.m_nLocalSeqCount, sizeof(StudioSequenceDesc)))
			return;
		for (int i = 0; i < h.m_nLocalSeqCount; i++)
		{
			const int64 at = h.m_nLocalSeqOffset + static_cast<int64>(i) * sizeof(StudioSequenceDesc);
			const StudioSequenceDesc desc = Read<StudioSequenceDesc>(at);
			// The game writes these 8 bytes at run time, so CheckLayout keeps texts away from
			// them.
			MarkWritable(at + offsetof(StudioSequenceDesc, m_nFlags), 8);
			// Both offsets must lead to a text. A sequence without an activity therefore needs an
			// empty text rather than a missing one.
			if (!Text(at + desc.m_nLabelOffset) || !Text(at + desc.m_nActivityNameOffset))
				Problem("sequence %d: its label or activity name is not a terminated text inside the model", i);
			if (desc.m_nBaseOffset != -at)
				Problem("sequence %d: its offset back to the header is %d, not %lld", i, desc.m_nBaseOffset,
					static_cast<long long>(-at));
			if (desc.m_nActivityWeight < -MAX_ACTIVITY_WEIGHT || desc.m_nActivityWeight > MAX_ACTIVITY_WEIGHT)
				Problem("sequence %d: activity weight %d outside -%d .. %d", i, desc.m_nActivityWeight,
					MAX_ACTIVITY_WEIGHT, MAX_ACTIVITY_WEIGHT);
			if (!Finite(at + offsetof(StudioSequenceDesc, m_vecBBMin), 6) ||
				!Finite(at + offsetof(StudioSequenceDesc, m_flParamStart), 4) ||
				!Finite(at + offsetof(StudioSequenceDesc, m_flFadeInTime), 2))
				Problem("sequence %d: a box, axis or fade number that is not finite", i);
			// Node numbers start at 1 and 0 stands for none, so the valid range is 0 to the node
			// count.
			if (!Index(desc.m_nEntryNode, static_cast<int64>(h.m_nLocalNodeCount) + 1) ||
				!Index(desc.m_nExitNode, static_cast<int64>(h.m_nLocalNodeCount) + 1))
				Problem("sequence %d: entry node %d or exit node %d out of range", i, desc.m_nEntryNode,
					desc.m_nExitNode);
			CheckEvents(i, at, desc);
			CheckBlendGrid(i, at, desc);
			CheckIKRuleCount(i, at, desc);
			// A model without bones still needs one weight, just as it has one frame-data record
			// for bone 0. Table claims the bytes, so two sequences cannot share one weight list.
			if (!Table("bone weights", at + desc.m_nWeightListOffset, std::max(Bones(), 1), 4))
				Problem("sequence %d: its bone weights are not inside the model", i);
			else if (!Finite(at + desc.m_nWeightListOffset, std::max(Bones(), 1)))
				Problem("sequence %d: a bone weight that is not finite", i);
			CheckLayers(i, at, desc);
			if (Table("IK locks", at + desc.m_nIKLockOffset, desc.m_nIKLockCount, sizeof(StudioIKLock)))
				CheckIKLocks("sequence IK lock", at + desc.m_nIKLockOffset, desc.m_nIKLockCount);
			if (desc.m_nKeyValueSize != 0)
				CheckKeyValueText("a sequence", at + desc.m_nKeyValueOffset, desc.m_nKeyValueSize);
		}
		// Has to wait for the whole loop: the nesting walk may go from any sequence to any other,
		// and it reads layers without testing them.
		if (m_bLayersInside)
			CheckLayerNesting();
	}

	// No sequence layers itself, directly or through others, and no chain of
	// layers is longer than STUDIO_MAX_LAYER_DEPTH.
	void CheckLayerNesting()
	{
		const StudioHeader &h = m_Header;
		const int count = h.m_nLocalSeqCount;
		// A finished sequence holds its nesting depth, 0 when it has no layers. If A layers B and
		// B layers C, then C gets 0, B 1 and A 2. Keeping the depths means a sequence used by many
		// others is walked once.
		std::vector<int> depth(static_cast<size_t>(count), -1);  // -1 not reached, -2 on the walk's path
		// An explicit stack (sequence, next layer) rather than recursion: a
		// model may chain thousands of sequences.
		std::vector<std::pair<int, int>> stack;
		for (int root = 0; root < count; root++)
		{
			// Already finished as a layer of an earlier root.
			if (depth[static_cast<size_t>(root)] != -1)
				continue;
			stack.push_back({root, 0});
			depth[static_cast<size_t>(root)] = -2;
			while (!stack.empty())
			{
				// These are references into the stack, so `next` is advanced in place. The push
				// below may move the stack's storage; the loop then continues at once, and neither
				// name may be used after it.
				auto &[sequence, next] = stack.back();
				const StudioSequenceDesc desc = Read<StudioSequenceDesc>(
					h.m_nLocalSeqOffset + static_cast<int64>(sequence) * sizeof(StudioSequenceDesc));
				if (next < desc.m_nAutoLayerCount)
				{
					const int64 layerAt = h.m_nLocalSeqOffset + static_cast<int64>(sequence) * sizeof(StudioSequenceDesc) +
						desc.m_nAutoLayerOffset + static_cast<int64>(next) * sizeof(StudioAutoLayer);
					next++;
					const int layered = Read<StudioAutoLayer>(layerAt).m_nSequence;
					// Sequences marked -2 are those on the stack, so meeting one closes a circle.
					// A sequence already finished is no circle, even when several sequences layer
					// it. The number indexes `depth` directly because CheckLayers has accepted it.
					if (depth[static_cast<size_t>(layered)] == -2)
					{
						Problem("sequence %d layers itself through its layers", layered);
						return;
					}
					if (depth[static_cast<size_t>(layered)] == -1)
					{
						depth[static_cast<size_t>(layered)] = -2;
						stack.push_back({layered, 0});
					}
					continue;
				}
				// Every layer is done: its depth is one more than its deepest layer's.
				int deepest = 0;
				// The layers are finished by now, so each holds a depth of 0 or more and neither
				// mark can enter the maximum.
				for (int l = 0; l < desc.m_nAutoLayerCount; l++)
				{
					const int64 layerAt = h.m_nLocalSeqOffset + static_cast<int64>(sequence) * sizeof(StudioSequenceDesc) +
						desc.m_nAutoLayerOffset + static_cast<int64>(l) * sizeof(StudioAutoLayer);
					deepest = std::max(deepest, 1 + depth[static_cast<size_t>(Read<StudioAutoLayer>(layerAt).m_nSequence)]);
				}
				// Ends the whole check, so one chain that is too long gives one problem and not
				// another for each sequence above it.
				if (deepest > STUDIO_MAX_LAYER_DEPTH)
				{
					Problem("sequence %d: its layers nest %d deep (at most %d)", sequence, deepest,
						STUDIO_MAX_LAYER_DEPTH);
					return;
				}
				depth[static_cast<size_t>(sequence)] = deepest;
				stack.pop_back();
			}
		}
	}

	void CheckEvents(int index, int64 at, const StudioSequenceDesc &desc)
	{
		const int64 table = at + desc.m_nEventOffset;
		if (!Table("events", table, desc.m_nEventCount, sizeof(StudioEvent)))
			return;
		m_Report.events += desc.m_nEventCount;
		for (int e = 0; e < desc.m_nEventCount; e++)
		{
			const int64 eventAt = table + static_cast<int64>(e) * sizeof(StudioEvent);
			const StudioEvent event = Read<StudioEvent>(eventAt);
			// The game writes these bytes of the event, so they are recorded against texts that
			// run over them.
			MarkWritable(eventAt + offsetof(StudioEvent, m_nEvent), 8);
			if (!std::isfinite(event.m_flCycle))
				Problem("sequence %d, event %d: its cycle is not finite", index, e);
			if (!memchr(event.m_szOptions, 0, sizeof(event.m_szOptions)))
				Problem("sequence %d, event %d: its options are not terminated within 64 bytes", index, e);
			if (!Text(eventAt + event.m_nNameOffset))
				Problem("sequence %d, event %d: its name is not a terminated text inside the model", index, e);
		}
	}

	void CheckBlendGrid(int index, int64 at, const StudioSequenceDesc &desc)
	{
		const StudioHeader &h = m_Header;
		const int g0 = desc.m_nGroupSize[0];
		const int g1 = desc.m_nGroupSize[1];
		// The cell count must equal the product of the sizes. The product is formed last, after
		// both sizes were found between 1 and 64.
		if (g0 < 1 || g1 < 1 || g0 > MAX_GRID_SIZE || g1 > MAX_GRID_SIZE || desc.m_nBlendCount != g0 * g1)
		{
			Problem("sequence %d: a blend grid of %d x %d (%d cells), at most %d x %d", index, g0, g1,
				desc.m_nBlendCount, MAX_GRID_SIZE, MAX_GRID_SIZE);
			return;
		}
		const int64 cells = at + desc.m_nAnimIndexOffset;
		if (Table("blend grid", cells, g0 * g1, 2))
		{
			for (int c = 0; c < g0 * g1; c++)
			{
				// The cells are signed, so a negative animation number is possible and is refused
				// by Index.
				const int16 animation = Read<int16>(cells + 2 * c);
				if (!Index(animation, h.m_nLocalAnimCount))
					Problem("sequence %d: blend cell %d names animation %d of %d", index, c, animation,
						h.m_nLocalAnimCount);
			}
		}
		for (int axis = 0; axis < 2; axis++)
		{
			if (desc.m_nParamIndex[axis] < -1 || desc.m_nParamIndex[axis] >= h.m_nLocalPoseParamCount)
				Problem("sequence %d: blend axis %d names pose parameter %d", index, axis, desc.m_nParamIndex[axis]);
		}
		if (desc.m_nPoseKeyOffset != 0)
		{
			// Axis a reads keys a * g0 .. a * g0 + max(g, 2) - 1.
			const int keys = g0 + std::max(g1, 2);
			// The two axes' keys lie one after the other, the second starting at g0. A 3 x 1 grid
			// needs 3 + 2 = 5 keys, because an axis of one cell still reads two.
			if (!Table("pose keys", at + desc.m_nPoseKeyOffset, keys, 4) || !Finite(at + desc.m_nPoseKeyOffset, keys))
				Problem("sequence %d: its %d pose keys are not finite numbers inside the model", index, keys);
		}
	}

	// A sequence's IK rule count: at most the most rules one of its grid's
	// animations has.
	void CheckIKRuleCount(int index, int64 at, const StudioSequenceDesc &desc)
	{
		const StudioHeader &h = m_Header;
		int most = 0;
		const int64 cells = static_cast<int64>(desc.m_nGroupSize[0]) * desc.m_nGroupSize[1];
		const int64 table = at + desc.m_nAnimIndexOffset;
		// The grid limits and both table ranges are tested again because CheckBlendGrid and Table
		// merely report a failure, and the sequence is checked further all the same. If any test
		// fails, `most` stays 0 and a positive rule count is reported too.
		if (desc.m_nGroupSize[0] >= 1 && desc.m_nGroupSize[1] >= 1 && desc.m_nGroupSize[0] <= MAX_GRID_SIZE &&
			desc.m_nGroupSize[1] <= MAX_GRID_SIZE && Inside(table, 2 * cells) &&
			Inside(h.m_nLocalAnimOffset, static_cast<int64>(h.m_nLocalAnimCount) * sizeof(StudioAnimDesc)))
		{
			for (int64 c = 0; c < cells; c++)
			{
				const int16 animation = Read<int16>(table + 2 * c);
				if (Index(animation, h.m_nLocalAnimCount))
					most = std::max(most, Read<StudioAnimDesc>(h.m_nLocalAnimOffset +
						static_cast<int64>(animation) * sizeof(StudioAnimDesc)).m_nIKRuleCount);
			}
		}
		// The count may be lower than the highest among the grid's animations, but not higher:
		// with animations of 2, 0 and 3 rules, 0 to 3 pass.
		if (desc.m_nIKRuleCount < 0 || desc.m_nIKRuleCount > most)
			Problem("sequence %d: %d IK rules, its animations have at most %d", index, desc.m_nIKRuleCount, most);
	}

	void CheckLayers(int index, int64 at, const StudioSequenceDesc &desc)
	{
		const int64 table = at + desc.m_nAutoLayerOffset;
		if (!Table("layers", table, desc.m_nAutoLayerCount, sizeof(StudioAutoLayer)))
		{
			// One bad layer table, or one bad layer below, turns the nesting check off for the
			// whole model, since its walk uses layer records without testing them.
			m_bLayersInside = false;
			return;
		}
		for (int l = 0; l < desc.m_nAutoLayerCount; l++)
		{
			const int64 layerAt = table + static_cast<int64>(l) * sizeof(StudioAutoLayer);
			const StudioAutoLayer layer = Read<StudioAutoLayer>(layerAt);
			if (!Index(layer.m_nSequence, m_Header.m_nLocalSeqCount) || layer.m_nPose < -1 ||
				layer.m_nPose >= m_Header.m_nLocalPoseParamCount || !Finite(layerAt + 8, 4))
			{
				Problem("sequence %d, layer %d: sequence %d or pose parameter %d out of range", index, l,
					layer.m_nSequence, layer.m_nPose);
				m_bLayersInside = false;
			}
		}
	}

	void CheckIKLocks(const char *what, int64 table, int count)
	{
		// The caller must have passed the lock table through Table. The message gives just the
		// lock's place in its table, not the sequence it belongs to.
		for (int l = 0; l < count; l++)
		{
			const int64 lockAt = table + static_cast<int64>(l) * sizeof(StudioIKLock);
			if (!Index(Int(lockAt), m_Header.m_nIKChainCount) || !Finite(lockAt + 4, 2))
				Problem("%s %d: chain %d out of range", what, l, Int(lockAt));
		}
	}

	void CheckPoseParameters()
	{
		const StudioHeader &h = m_Header;
		if (!Table("pose parameters", h.m_nLocalPoseParamOffset, h.m_nLocalPoseParamCount,
				sizeof(StudioPoseParamDesc)))
			return;
		for (int i = 0; i < h.m_nLocalPoseParamCount; i++)
		{
			const int64 at = h.m_nLocalPoseParamOffset + static_cast<int64>(i) * sizeof(StudioPoseParamDesc);
			NameAt(at, at, "pose parameter", i);
			if (!Finite(at + offsetof(StudioPoseParamDesc, m_flStart), 3))
				Problem("pose parameter %d: a range number that is not finite", i);
		}
	}

	void CheckAttachments()
	{
		const StudioHeader &h = m_Header;
		if (!Table("attachments", h.m_nLocalAttachmentOffset, h.m_nLocalAttachmentCount, sizeof(StudioAttachment)))
			return;
		for (int i = 0; i < h.m_nLocalAttachmentCount; i++)
		{
			const int64 at = h.m_nLocalAttachmentOffset + static_cast<int64>(i) * sizeof(StudioAttachment);
			NameAt(at, at, "attachment", i);
			// The game writes the attachment's bone field, so it is kept clear of texts.
			MarkWritable(at + offsetof(StudioAttachment, m_nLocalBone), 4);
			if (!Index(Int(at + offsetof(StudioAttachment, m_nLocalBone)), Bones()) ||
				!Finite(at + offsetof(StudioAttachment, m_Local), 12))
				Problem("attachment %d: bone out of range or a matrix that is not finite", i);
		}
	}

	void CheckBodyParts()
	{
		const StudioHeader &h = m_Header;
		if (!Table("body parts", h.m_nBodyPartOffset, h.m_nBodyPartCount, sizeof(StudioBodyPart)))
			return;
		for (int i = 0; i < h.m_nBodyPartCount; i++)
		{
			const int64 at = h.m_nBodyPartOffset + static_cast<int64>(i) * sizeof(StudioBodyPart);
			const StudioBodyPart part = Read<StudioBodyPart>(at);
			NameAt(at, at, "body part", i);
			// A part without sub-models counts as one. Base 4 with 3 sub-models gives 12, well
			// inside the limit. The base is widened first so that the product cannot overflow.
			if (part.m_nBase < 1 ||
				static_cast<int64>(part.m_nBase) * std::max(part.m_nModelCount, 1) > MAX_BODY_COMBINATIONS)
				Problem("body part %d: base %d with %d sub-models", i, part.m_nBase, part.m_nModelCount);
			const int64 models = at + part.m_nModelOffset;
			// The sub-models are skipped when their table is bad, and the remaining body parts are
			// still checked; a bad eyeball table skips one sub-model in the same way.
			if (!Table("sub-models", models, part.m_nModelCount, sizeof(StudioSubModel)))
				continue;
			for (int s = 0; s < part.m_nModelCount; s++)
			{
				const int64 subAt = models + static_cast<int64>(s) * sizeof(StudioSubModel);
				const StudioSubModel sub = Read<StudioSubModel>(subAt);
				if (!memchr(sub.m_szName, 0, sizeof(sub.m_szName)))
					Problem("body part %d, sub-model %d: its name is not terminated within 64 bytes", i, s);
				const int64 eyeballs = subAt + sub.m_nEyeballOffset;
				if (!Table("eyeballs", eyeballs, sub.m_nEyeballCount, sizeof(StudioEyeball)))
					continue;
				for (int e = 0; e < sub.m_nEyeballCount; e++)
				{
					const int64 eyeAt = eyeballs + static_cast<int64>(e) * sizeof(StudioEyeball);
					NameAt(eyeAt, eyeAt, "eyeball", e);
					if (!Index(Int(eyeAt + offsetof(StudioEyeball, m_nBone)), Bones()) ||
						!Finite(eyeAt + offsetof(StudioEyeball, m_vecOrigin), 3))
						Problem("body part %d, sub-model %d, eyeball %d: bone out of range", i, s, e);
				}
			}
		}
	}

	void CheckNodes()
	{
		const StudioHeader &h = m_Header;
		const int count = h.m_nLocalNodeCount;
		if (count == 0)
			return;
		// A square table with one byte for each pair of nodes, so 5 nodes take 25 bytes. An entry
		// of 0 passes, while one above the node count does not.
		if (Table("node transitions", h.m_nNodeTransitionOffset, static_cast<int64>(count) * count, 1))
		{
			for (int64 i = 0; i < static_cast<int64>(count) * count; i++)
			{
				if (m_pData[h.m_nNodeTransitionOffset + i] > count)
				{
					Problem("node transition %lld names node %d of %d", static_cast<long long>(i),
						m_pData[h.m_nNodeTransitionOffset + i], count);
					// One bad entry is enough; a damaged table would otherwise fill the report.
					break;
				}
			}
		}
		if (!Table("node names", h.m_nNodeNameOffset, count, 4))
			return;
		for (int i = 0; i < count; i++)
		{
			// These offsets count from the start of the model, unlike the name offsets of records,
			// which count from the record.
			if (!Text(Int(h.m_nNodeNameOffset + 4 * i)))
				Problem("node %d: its name is not a terminated text inside the model", i + 1);
		}
	}

	void CheckFlex()
	{
		const StudioHeader &h = m_Header;
		if (Table("flex descriptions", h.m_nFlexDescOffset, h.m_nFlexDescCount, sizeof(StudioFlexDesc)))
		{
			for (int i = 0; i < h.m_nFlexDescCount; i++)
			{
				const int64 at = h.m_nFlexDescOffset + static_cast<int64>(i) * sizeof(StudioFlexDesc);
				NameAt(at, at, "flex description", i);
			}
		}
		if (Table("flex controllers", h.m_nFlexControllerOffset, h.m_nFlexControllerCount,
				sizeof(StudioFlexController)))
		{
			for (int i = 0; i < h.m_nFlexControllerCount; i++)
			{
				const int64 at = h.m_nFlexControllerOffset + static_cast<int64>(i) * sizeof(StudioFlexController);
				const StudioFlexController controller = Read<StudioFlexController>(at);
				if (!Text(at + controller.m_nTypeNameOffset) || !Text(at + controller.m_nNameOffset))
					Problem("flex controller %d: its type or name is not a terminated text inside the model", i);
				// -1 is accepted beside the global numbers; any other value must lie below the
				// limit.
				if ((controller.m_nGlobalIndex != -1 && !Index(controller.m_nGlobalIndex, MAXSTUDIOFLEXCTRL)) ||
					!Finite(at + offsetof(StudioFlexController, m_flMin), 2))
					Problem("flex controller %d: global index %d out of range or a range that is not finite", i,
						controller.m_nGlobalIndex);
			}
		}
		if (!Table("flex rules", h.m_nFlexRuleOffset, h.m_nFlexRuleCount, sizeof(StudioFlexRule)))
			return;
		for (int i = 0; i < h.m_nFlexRuleCount; i++)
		{
			const int64 at = h.m_nFlexRuleOffset + static_cast<int64>(i) * sizeof(StudioFlexRule);
			const StudioFlexRule rule = Read<StudioFlexRule>(at);
			if (!Index(rule.m_nFlex, h.m_nFlexDescCount))
				Problem("flex rule %d: it targets flex %d of %d", i, rule.m_nFlex, h.m_nFlexDescCount);
			const int64 ops = at + rule.m_nOpOffset;
			if (!Table("flex ops", ops, rule.m_nOpCount, sizeof(StudioFlexOp)))
				continue;
			for (int o = 0; o < rule.m_nOpCount; o++)
			{
				const StudioFlexOp op = Read<StudioFlexOp>(ops + static_cast<int64>(o) * sizeof(StudioFlexOp));
				// Only the operands of these three ops are tested, because each of them uses one.
				// The fetches name a controller or a flex; other op codes pass unchecked.
				if ((op.m_nOp == STUDIO_FETCH1 && !Index(op.m_nIndex, h.m_nFlexControllerCount)) ||
					(op.m_nOp == STUDIO_FETCH2 && !Index(op.m_nIndex, h.m_nFlexDescCount)) ||
					(op.m_nOp == STUDIO_CONST && !std::isfinite(op.m_flValue)))
					Problem("flex rule %d, op %d: operand out of range", i, o);
			}
		}
	}

	void CheckIKChains()
	{
		const StudioHeader &h = m_Header;
		if (Table("IK chains", h.m_nIKChainOffset, h.m_nIKChainCount, sizeof(StudioIKChain)))
		{
			for (int i = 0; i < h.m_nIKChainCount; i++)
			{
				const int64 at = h.m_nIKChainOffset + static_cast<int64>(i) * sizeof(StudioIKChain);
				const StudioIKChain chain = Read<StudioIKChain>(at);
				NameAt(at, at, "IK chain", i);
				const int64 links = at + chain.m_nLinkOffset;
				// Exactly three links are required, as the code below reads three and treats them
				// as thigh, knee and foot.
				if (chain.m_nLinkCount != 3)
				{
					Problem("IK chain %d: %d links, not 3", i, chain.m_nLinkCount);
					continue;
				}
				if (!Table("IK links", links, chain.m_nLinkCount, sizeof(StudioIKLink)))
					continue;
				int bones[3];
				for (int l = 0; l < 3; l++)
				{
					const int64 linkAt = links + static_cast<int64>(l) * sizeof(StudioIKLink);
					bones[l] = Int(linkAt);
					if (!Index(bones[l], Bones()) || !Finite(linkAt + 4, 3))
					{
						Problem("IK chain %d, link %d: bone out of range", i, l);
						// Marks the chain as unusable for the parent test below, which reads bone
						// records by these numbers. The other two entries may be unset by then.
						bones[0] = -1;
						break;
					}
				}
				// Thigh (with a parent), knee (its child), foot (the knee's child).
				if (bones[0] != -1 && m_bBonesInside &&
					(ParentOf(bones[0]) == -1 || ParentOf(bones[1]) != bones[0] || ParentOf(bones[2]) != bones[1]))
					Problem("IK chain %d: bones %d, %d, %d are not a thigh with a parent, its knee and the knee's foot",
						i, bones[0], bones[1], bones[2]);
			}
		}
		if (Table("IK autoplay locks", h.m_nLocalIKAutoplayLockOffset, h.m_nLocalIKAutoplayLockCount,
				sizeof(StudioIKLock)))
			CheckIKLocks("IK autoplay lock", h.m_nLocalIKAutoplayLockOffset, h.m_nLocalIKAutoplayLockCount);
	}

	void CheckIncludes()
	{
		const StudioHeader &h = m_Header;
		if (!Table("included models", h.m_nIncludeModelOffset, h.m_nIncludeModelCount, sizeof(StudioIncludeModel)))
			return;
		for (int i = 0; i < h.m_nIncludeModelCount; i++)
		{
			const int64 at = h.m_nIncludeModelOffset + static_cast<int64>(i) * sizeof(StudioIncludeModel);
			// The label's offset is the record's first field and the path's is read separately;
			// both count from the record. The path goes into the report only after Text has found
			// its terminator.
			const int64 name = at + Int(at + offsetof(StudioIncludeModel, m_nNameOffset));
			if (!Text(at + Int(at)) || !Text(name))
				Problem("included model %d: its label or path is not a terminated text inside the model", i);
			else
				m_Report.includeModels.push_back(reinterpret_cast<const char *>(m_pData + name));
		}
	}

	void CheckBoneNameTable()
	{
		const StudioHeader &h = m_Header;
		// Table is asked last, so for a model without readable bones no name table is expected or
		// recorded.
		if (Bones() <= 0 || !m_bBonesInside || !Table("bone names in order", h.m_nBoneTableByNameOffset, Bones(), 1))
			return;
		// Since there are as many entries as bones, entries that are in range and never repeat
		// name each bone exactly once.
		std::vector<bool> seen(static_cast<size_t>(Bones()), false);
		for (int i = 0; i < Bones(); i++)
		{
			const int bone = m_pData[h.m_nBoneTableByNameOffset + i];
			if (bone >= Bones() || seen[static_cast<size_t>(bone)])
			{
				Problem("the bones in name order list bone %d twice or out of range", bone);
				return;
			}
			seen[static_cast<size_t>(bone)] = true;
		}
		// In order of their names, when every name could be read.
		for (int i = 1; i < Bones() && m_bBoneNamesRead; i++)
		{
			const char *a = BoneName(m_pData[h.m_nBoneTableByNameOffset + i - 1]);
			const char *b = BoneName(m_pData[h.m_nBoneTableByNameOffset + i]);
			// Compared without regard to case, and equal names may follow each other. A table
			// sorted by another comparison would be reported here.
			if (V_CompareNoCaseCrt(a, b) > 0)
			{
				Problem("the bones in name order are not sorted: \"%s\" before \"%s\"", a, b);
				return;
			}
		}
	}
	const char *AnimationName(int64 at) const
	{
		// Reads the offset and follows it without any test, so the caller must have checked this
		// name with Text.
		return reinterpret_cast<const char *>(m_pData + at + Int(at + offsetof(StudioAnimDesc, m_nNameOffset)));
	}
	static std::string Number(float value)
	{
		char text[32];
		snprintf(text, sizeof(text), "%g", static_cast<double>(value));
		return text;
	}
	int ParentOf(int bone) const
	{
		// Needs m_bBonesInside and a bone number in range, as the record is read without a bounds
		// test.
		return Int(m_Header.m_nBoneOffset + static_cast<int64>(bone) * sizeof(StudioBone) + offsetof(StudioBone, m_nParent));
	}
	const char *BoneName(int bone) const
	{
		const int64 at = m_Header.m_nBoneOffset + static_cast<int64>(bone) * sizeof(StudioBone);
		// The name offset is the bone record's first field. Valid only while m_bBoneNamesRead is
		// set.
		return reinterpret_cast<const char *>(m_pData + at + Int(at));
	}

	// No two tables share a byte, and no text runs over a byte the game
	// writes (the run-time fields of sequences, events, attachments and the
	// header): a write can then change nothing another reader relies on.
	void CheckLayout()
	{
		std::sort(m_Tables.begin(), m_Tables.end(),
			[](const Region &a, const Region &b) { return a.start < b.start; });
		// With the tables sorted by start, comparing neighbours is enough to find whether any two
		// overlap: if a later table starts before this one ends, the next one does too. Ranges
		// include their start and not their end, so tables that touch are accepted.
		for (size_t i = 1; i < m_Tables.size(); i++)
		{
			if (m_Tables[i].start < m_Tables[i - 1].end)
			{
				Problem("two tables share the bytes from %lld", static_cast<long long>(m_Tables[i].start));
				break;
			}
		}
		// The writable ranges in order, overlapping ones merged; a text runs
		// over one when the first range ending after the text's start begins
		// before its end. (Ranges and texts, not bytes: models are large and
		// validated at every level start.)
		std::sort(m_WritableRanges.begin(), m_WritableRanges.end(),
			[](const Region &a, const Region &b) { return a.start < b.start; });
		// Merging leaves ranges whose ends rise along with their starts, which the binary search
		// below needs.
		std::vector<Region> merged;
		for (const Region &range : m_WritableRanges)
		{
			if (!merged.empty() && range.start <= merged.back().end)
				merged.back().end = std::max(merged.back().end, range.end);
			else
				merged.push_back(range);
		}
		for (const Text_t &text : m_Texts)
		{
			// Finds the first range that ends after the text starts. With ranges 100 to 108 and
			// 200 to 204, a text from 90 to 101 meets the first and is reported; one from 108 to
			// 120 skips to the second, which starts after it ends. Texts may share bytes with each
			// other, so equal names can be stored once.
			const auto after = std::upper_bound(merged.begin(), merged.end(), text.start,
				[](int64 at, const Region &range) { return at < range.end; });
			if (after != merged.end() && after->start < text.end)
			{
				Problem("the text at %lld runs over a field the game writes", static_cast<long long>(text.start));
				return;
			}
		}
	}

	struct Region
	{
		int64 start;
		int64 end;
	};
	struct Text_t
	{
		int64 start;
		int64 end;
	};

	const uint8 *m_pData;
	int64 m_nSize;
	StudioModelReport &m_Report;
	// Unset until ReadHeader or CheckBlock copies it from the data, so nothing may use it before
	// then.
	StudioHeader m_Header;
	std::vector<Region> m_WritableRanges;
	std::vector<Region> m_Tables;
	std::vector<Text_t> m_Texts;
	// Built from m_pData and m_nSize, which must stay declared above it because members are
	// initialised in the order of their declaration. It keeps the stream marks for the whole run,
	// so animations that share streams do not walk them again.
	DataRegion m_ModelRegion = ModelRegion();
	bool m_bBonesInside = false;
	bool m_bLayersInside = true;  // every layer record is inside the model and names a sequence of it
	bool m_bBoneNamesRead = false;
};
} // namespace

// Takes any bytes, including none: a null pointer becomes an empty model, which ReadHeader reports
// as shorter than its header. The model is accepted when the report's problem list is empty.
StudioModelReport ValidateStudioModel(const void *data, size_t size)
{
	StudioModelReport report;
	if (!data)
		size = 0;
	CModelValidator(data ? data : "", size, report).Run();
	return report;
}

// Call this only for a model that ValidateStudioModel has accepted; here just the header's size is
// tested, and the animation table is then trusted to be where the header says. The report carries
// problems alone, with its counts left at their defaults.
StudioModelReport ValidateAnimationBlock(const void *model, size_t modelSize, int block, const void *data, size_t size)
{
	StudioModelReport report;
	if (!model || modelSize < sizeof(StudioHeader))
	{
		report.problems.push_back("the model is not readable");
		return report;
	}
	// Null block data become an empty region, so each animation held in this block is reported as
	// having no valid frame data. If no animation uses the block, the report stays empty.
	CModelValidator(model, modelSize, report).CheckBlock(block, data ? static_cast<const uint8 *>(data) : nullptr,
		data ? size : 0);
	return report;
}

std::string FormatStudioModelReport(const StudioModelReport &report)
{
	std::string text;
	// Used for lines of bounded length: the name was found to fit its 64 bytes and the rest are
	// numbers. Paths, animation lines and problems vary in length, so they are appended as
	// strings.
	char line[512];
	snprintf(line, sizeof(line), "model \"%s\": %d bytes\n", report.name.c_str(), report.length);
	text += line;
	snprintf(line, sizeof(line),
		"bones %d, bone controllers %d, hit-box sets %d (hit boxes %d), animations %d, sequences %d (events %d)\n",
		report.bones, report.boneControllers, report.hitboxSets, report.hitboxes, report.animations,
		report.sequences, report.events);
	text += line;
	snprintf(line, sizeof(line),
		"pose parameters %d, attachments %d, body parts %d, nodes %d, flex descriptions %d, flex controllers %d, "
		"flex rules %d, IK chains %d, included models %d\n",
		report.poseParameters, report.attachments, report.bodyParts, report.nodes, report.flexDescs,
		report.flexControllers, report.flexRules, report.ikChains, static_cast<int>(report.includeModels.size()));
	text += line;
	for (const std::string &include : report.includeModels)
		text += "includes " + include + "\n";
	for (const std::string &animation : report.animationLines)
		text += "animation " + animation + "\n";
	if (report.problems.empty())
		text += "no problems\n";
	for (const std::string &problem : report.problems)
		text += "problem: " + problem + "\n";
	return text;
}
