// StudioModelHeader and the two studio records that ask the engine.
#include "game_shared/animation/studiomodelheader.h"

#include <cstring>

#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/animationdata.h"
#include "tier1/utlvector.h"

// Provided by the library that compiles this code: its model information
// (the server's or the client's; both answer studio data alike).
IModelInfo *StudioModelInfo();

namespace
{
// All-zero records, handed out where a number names no record: no name
// (offset 0 reads the record's own zero bytes as ""), no events, no frames,
// no table. Refilled with zeros on every use, since the game writes the
// run-time fields of the sequence it is given.
StudioSequenceDesc s_EmptySequence;
StudioAnimDesc s_EmptyAnimation;
StudioAttachment s_EmptyAttachment;
StudioPoseParamDesc s_EmptyPoseParameter;
StudioIKLock s_EmptyIKLock;

// The storage is shared: a caller that still holds the reference from an earlier call sees its
// writes wiped by the next call for the same record.
template <class Record>
Record &Empty(Record &record)
{
	memset(static_cast<void *>(&record), 0, sizeof(record));
	return record;
}

bool InRange(int i, int count)
{
	return i >= 0 && i < count;
}

template <class T>
bool InRange(int i, const CUtlVector<T> &vector)
{
	return i >= 0 && i < vector.Count();
}
} // namespace

// Block 0 means the frames lie in the same memory as this record, at an offset counted from the
// record itself, so a copy of the record elsewhere would point at the wrong bytes. Other blocks
// come from the engine, and the result is null while the engine does not supply the block.
const uint8 *StudioAnimDesc::FrameData() const
{
	if (m_nAnimBlock == 0)
		return reinterpret_cast<const uint8 *>(this) + m_nFrameDataOffset;
	IModelInfo *modelinfo = StudioModelInfo();
	const uint8 *block = modelinfo ? modelinfo->GetAnimBlock(Header(), m_nAnimBlock) : nullptr;
	return block ? block + m_nFrameDataOffset : nullptr;
}

// Looks in three places in turn: beside the record, then at the block offset counted from the
// record when the block number is 0, then inside the engine's block. Null means no rules or a
// block that is not there. The number i is not checked against a count, so the caller must keep it
// in range.
const StudioIKRule *StudioAnimDesc::IKRuleAt(int i) const
{
	if (m_nIKRuleOffset != 0)
		return reinterpret_cast<const StudioIKRule *>(reinterpret_cast<const uint8 *>(this) + m_nIKRuleOffset) + i;
	if (m_nAnimBlockIKRuleOffset == 0)
		return nullptr;
	if (m_nAnimBlock == 0)
		return reinterpret_cast<const StudioIKRule *>(reinterpret_cast<const uint8 *>(this) + m_nAnimBlockIKRuleOffset) +
			i;
	IModelInfo *modelinfo = StudioModelInfo();
	const uint8 *block = modelinfo ? modelinfo->GetAnimBlock(Header(), m_nAnimBlock) : nullptr;
	return block ? reinterpret_cast<const StudioIKRule *>(block + m_nAnimBlockIKRuleOffset) + i : nullptr;
}

StudioModelHeader::StudioModelHeader(IModelCache *modelCache)
	: m_pStudioHeader(nullptr), m_pVirtualModel(nullptr), m_nUnlockStamp(0), m_pUnlockCounter(nullptr)
{
	if (modelCache)
		m_pUnlockCounter = modelCache->GetFrameUnlockCounterPtr(MDLCACHE_STUDIOHDR);
	// Without a cache counter the pointer aims at this object's own stamp, so stamp and counter
	// read the same field and cannot differ. DecodedFrames recognises such wrappers by that
	// address.
	if (!m_pUnlockCounter)
		m_pUnlockCounter = &m_nUnlockStamp;
	// One behind the cache's counter, so a wrapper with no header yet does not pass for one
	// stamped at the current count.
	m_nUnlockStamp = *m_pUnlockCounter - 1;
}

StudioModelHeader::StudioModelHeader(const StudioHeader *header, IModelCache *modelCache)
	: StudioModelHeader(modelCache)
{
	// The delegated constructor has already set m_pUnlockCounter, which Attach reads.
	Attach(header);
}

StudioModelHeader::~StudioModelHeader()
{
	ReleaseDecodedFrames(m_pDecodedFrames);
}

// The table is acquired on first use and kept until another header is attached or the wrapper is
// destroyed. Without a header the result is null.
DecodedFrameTable *StudioModelHeader::DecodedFrames()
{
	if (!m_pDecodedFrames && m_pStudioHeader)
	{
		// Wrappers without the cache's counter share by the address alone.
		const bool counted = m_pUnlockCounter != &m_nUnlockStamp;
		m_pDecodedFrames = AcquireDecodedFrames(m_pStudioHeader, counted ? m_pUnlockCounter : nullptr,
			counted ? m_nUnlockStamp : 0);
	}
	return m_pDecodedFrames;
}

// Everything derived from the old header is dropped before the new one is used: the decoded
// frames, the virtual model and the cached group headers. Keeping any of them would mix the
// records of two models.
void StudioModelHeader::Attach(const StudioHeader *header)
{
	ReleaseDecodedFrames(m_pDecodedFrames);
	m_pDecodedFrames = nullptr;
	// The engine's model data keep their run-time fields writable; the
	// engine hands the header out as const because the rest is read-only.
	m_pStudioHeader = const_cast<StudioHeader *>(header);
	m_pVirtualModel = nullptr;
	m_GroupHeaders.Purge();
	if (!header)
	{
		m_nUnlockStamp = *m_pUnlockCounter - 1;
		return;
	}
	m_nUnlockStamp = *m_pUnlockCounter;
	if (header->m_nIncludeModelCount != 0)
		TakeVirtualModel();
}

// Asks the engine for the merged tables and sizes the header cache to one slot per group. A null
// slot means not found so far, and GroupHeader fills it on demand.
void StudioModelHeader::TakeVirtualModel()
{
	IModelInfo *modelinfo = StudioModelInfo();
	m_pVirtualModel = modelinfo ? modelinfo->GetVirtualModel(m_pStudioHeader) : nullptr;
	m_GroupHeaders.Purge();
	if (m_pVirtualModel)
	{
		m_GroupHeaders.SetCount(m_pVirtualModel->m_Groups.Count());
		for (int i = 0; i < m_GroupHeaders.Count(); i++)
			m_GroupHeaders[i] = nullptr;
	}
}

// A model without includes is ready as soon as it has a header. One with includes needs the
// virtual model, and each call asks the engine again until it gets one.
bool StudioModelHeader::HasVirtualModelReady()
{
	if (!m_pStudioHeader)
		return false;
	if (m_pStudioHeader->m_nIncludeModelCount == 0)
		return true;
	if (!m_pVirtualModel)
		TakeVirtualModel();
	return m_pVirtualModel != nullptr;
}

// ---------------------------------------------------------------------------
// Groups.

const VirtualModelGroup *StudioModelHeader::GroupAt(int group) const
{
	return m_pVirtualModel && InRange(group, m_pVirtualModel->m_Groups) ? &m_pVirtualModel->m_Groups[group] : nullptr;
}

const VirtualModelGroup *StudioModelHeader::GroupOfSequence(int sequence) const
{
	if (!m_pVirtualModel || !InRange(sequence, m_pVirtualModel->m_Sequences))
		return nullptr;
	return GroupAt(m_pVirtualModel->m_Sequences[sequence].m_nGroup);
}

const VirtualModelGroup *StudioModelHeader::GroupOfAnimation(int animation) const
{
	if (!m_pVirtualModel || !InRange(animation, m_pVirtualModel->m_Animations))
		return nullptr;
	return GroupAt(m_pVirtualModel->m_Animations[animation].m_nGroup);
}

// Group 0 is the attached model itself and needs no lookup, with or without a virtual model. For
// the others a found header is cached, while a failed lookup leaves the slot null and is tried
// again on the next call.
const StudioHeader *StudioModelHeader::GroupHeader(int group)
{
	if (group == 0 || !m_pVirtualModel)
		return group == 0 ? m_pStudioHeader : nullptr;
	if (!InRange(group, m_GroupHeaders))
		return nullptr;
	IModelInfo *modelinfo = StudioModelInfo();
	if (!m_GroupHeaders[group] && modelinfo)
		m_GroupHeaders[group] = modelinfo->FindStudioHeader(m_pVirtualModel->m_Groups[group].m_hModel);
	return m_GroupHeaders[group];
}

const StudioHeader *StudioModelHeader::GroupHeaderForSequence(int sequence)
{
	if (!m_pVirtualModel)
		return m_pStudioHeader;
	return InRange(sequence, m_pVirtualModel->m_Sequences) ? GroupHeader(m_pVirtualModel->m_Sequences[sequence].m_nGroup)
														   : nullptr;
}

const StudioHeader *StudioModelHeader::GroupHeaderForAnimation(int animation)
{
	if (!m_pVirtualModel)
		return m_pStudioHeader;
	return InRange(animation, m_pVirtualModel->m_Animations)
		? GroupHeader(m_pVirtualModel->m_Animations[animation].m_nGroup)
		: nullptr;
}

// Turns a merged number into the header that holds the record and the record's number there: an
// entry with group 2 and index 5 gives group 2's header and 5. For a number outside the table both
// outputs keep their values; when the group's header cannot be found, header has been set to null,
// so callers must stop on false.
bool StudioModelHeader::ResolveEntry(const CUtlVector<VirtualModelEntry> &table, int i, const StudioHeader *&header,
	int &local)
{
	if (!InRange(i, table))
		return false;
	header = GroupHeader(table[i].m_nGroup);
	local = table[i].m_nIndex;
	return header != nullptr;
}

// ---------------------------------------------------------------------------
// Counts and records.

int StudioModelHeader::MergedSequenceCount()
{
	if (!m_pStudioHeader)
		return 0;
	return m_pVirtualModel ? m_pVirtualModel->m_Sequences.Count() : m_pStudioHeader->m_nLocalSeqCount;
}

int StudioModelHeader::MergedPoseParameterCount()
{
	if (!m_pStudioHeader)
		return 0;
	return m_pVirtualModel ? m_pVirtualModel->m_PoseParameters.Count() : m_pStudioHeader->m_nLocalPoseParamCount;
}

int StudioModelHeader::AttachmentCount()
{
	if (!m_pStudioHeader)
		return 0;
	return m_pVirtualModel ? m_pVirtualModel->m_Attachments.Count() : m_pStudioHeader->m_nLocalAttachmentCount;
}

int StudioModelHeader::IKLockCount()
{
	if (!m_pStudioHeader)
		return 0;
	return m_pVirtualModel ? m_pVirtualModel->m_IKLocks.Count() : m_pStudioHeader->m_nLocalIKAutoplayLockCount;
}

StudioSequenceDesc &StudioModelHeader::MergedSequenceDescAt(int i)
{
	const int count = SequenceCount();
	// Numbers are clamped here, not refused: with 10 sequences 12 becomes 9 and -3 becomes 0. With
	// no sequences the first step gives -1 and the second 0, and the checks further down then
	// return the empty record.
	if (i >= count)
		i = count - 1;
	if (i < 0)
		i = 0;
	if (!m_pStudioHeader)
		return Empty(s_EmptySequence);
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	if (m_pVirtualModel)
	{
		if (!InRange(i, m_pVirtualModel->m_Sequences))
			return Empty(s_EmptySequence);
		header = GroupHeader(m_pVirtualModel->m_Sequences[i].m_nGroup);
		local = m_pVirtualModel->m_Sequences[i].m_nIndex;
		if (!header)
			return Empty(s_EmptySequence);
	}
	if (!InRange(local, header->m_nLocalSeqCount))
		local = 0;
	// A model without sequences has no record at 0 either.
	if (header->m_nLocalSeqCount <= 0)
		return Empty(s_EmptySequence);
	// Writable because the game stores run-time fields in the sequence; the write lands in the
	// model data itself, not in a copy.
	return *const_cast<StudioSequenceDesc *>(header->LocalSeqAt(local));
}

const StudioAnimDesc &StudioModelHeader::MergedAnimationDescAt(int i)
{
	if (!m_pStudioHeader)
		return Empty(s_EmptyAnimation);
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	// A merged number outside the table gives the empty record, whereas a local number outside the
	// header's range falls back to animation 0 below.
	if (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_Animations, i, header, local))
		return Empty(s_EmptyAnimation);
	if (!InRange(local, header->m_nLocalAnimCount))
		local = 0;
	if (header->m_nLocalAnimCount <= 0)
		return Empty(s_EmptyAnimation);
	return *header->LocalAnimAt(local);
}

const StudioAttachment &StudioModelHeader::AttachmentAt(int i)
{
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	// ResolveEntry has to run before the range check, since it replaces both header and local; the
	// check must use the count of the header that holds the record.
	if (!header || (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_Attachments, i, header, local)) ||
		!InRange(local, header->m_nLocalAttachmentCount))
		return Empty(s_EmptyAttachment);
	return *header->LocalAttachmentAt(local);
}

// The record stores a bone number of the model it came from. With a virtual model that number goes
// through the group's m_MasterBone to become a bone of the merged model, and a bone with no
// counterpart (-1) becomes 0, so the result is never -1 on that path.
int StudioModelHeader::AttachmentBone(int i)
{
	const StudioAttachment &attachment = AttachmentAt(i);
	if (!m_pVirtualModel)
		return attachment.m_nLocalBone;
	const VirtualModelGroup *group =
		InRange(i, m_pVirtualModel->m_Attachments) ? GroupAt(m_pVirtualModel->m_Attachments[i].m_nGroup) : nullptr;
	if (!group || !InRange(attachment.m_nLocalBone, group->m_MasterBone))
		return 0;
	const int bone = group->m_MasterBone[attachment.m_nLocalBone];
	return bone == -1 ? 0 : bone;
}

// The reverse of AttachmentBone: the caller gives a bone of the merged model and the record
// receives the group's own number. The record belongs to the model data, so other users of the
// same header see the change too.
void StudioModelHeader::SetAttachmentBone(int i, int bone)
{
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	if (!header || (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_Attachments, i, header, local)) ||
		!InRange(local, header->m_nLocalAttachmentCount))
		return;
	if (m_pVirtualModel)
	{
		const VirtualModelGroup *group = GroupAt(m_pVirtualModel->m_Attachments[i].m_nGroup);
		// A bone the group does not have becomes -1, which the range check below turns away,
		// leaving the attachment as it was.
		bone = group && InRange(bone, group->m_BoneMap) ? group->m_BoneMap[bone] : -1;
	}
	// Only a bone of the model that holds the attachment: the readers index
	// its bones with it.
	if (!InRange(bone, header->m_nBoneCount))
		return;
	const_cast<StudioAttachment *>(header->LocalAttachmentAt(local))->m_nLocalBone = bone;
}

// Resolves and checks in the same order as AttachmentAt. The empty record has equal start and end,
// so code that divides by their difference must test for that.
const StudioPoseParamDesc &StudioModelHeader::MergedPoseParameterAt(int i)
{
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	if (!header || (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_PoseParameters, i, header, local)) ||
		!InRange(local, header->m_nLocalPoseParamCount))
		return Empty(s_EmptyPoseParameter);
	return *header->LocalPoseParamAt(local);
}

const StudioIKLock &StudioModelHeader::IKLockAt(int i)
{
	const StudioHeader *header = m_pStudioHeader;
	int local = i;
	if (!header || (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_IKLocks, i, header, local)) ||
		!InRange(local, header->m_nLocalIKAutoplayLockCount))
		return Empty(s_EmptyIKLock);
	return *header->LocalIKAutoplayLockAt(local);
}

// ---------------------------------------------------------------------------
// Numbers of a group's model mapped to the model's.

namespace
{
// master[number], or 0 for a number outside the table.
int Master(const CUtlVector<int32> &master, int number)
{
	return InRange(number, master) ? master[number] : 0;
}
} // namespace

// Maps an animation number as written in the sequence's own model to the merged numbering. Failure
// gives 0, which is also a valid animation, so the caller cannot tell the two apart.
int StudioModelHeader::AnimIndexForSequence(int sequence, int animation)
{
	if (!m_pVirtualModel)
		return animation;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group ? Master(group->m_MasterAnimation, animation) : 0;
}

int StudioModelHeader::SequenceIndexForSequence(int sequence, int localSequence)
{
	if (!m_pVirtualModel)
		return localSequence;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group ? Master(group->m_MasterSequence, localSequence) : 0;
}

int StudioModelHeader::PoseIndexForSequence(int sequence, int pose)
{
	// -1 stands for no pose parameter and must pass through untouched; the same value reports a
	// parameter that cannot be mapped.
	if (pose == -1 || !m_pVirtualModel)
		return pose;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group && InRange(pose, group->m_MasterPose) ? group->m_MasterPose[pose] : -1;
}

// Unlike AttachmentBone, an unmapped bone stays -1 here, so callers must test the result before
// indexing with it.
int StudioModelHeader::BoneForSequence(int sequence, int bone)
{
	if (!m_pVirtualModel)
		return bone;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group && InRange(bone, group->m_MasterBone) ? group->m_MasterBone[bone] : -1;
}

int StudioModelHeader::BoneForAnimation(int animation, int bone)
{
	if (!m_pVirtualModel)
		return bone;
	const VirtualModelGroup *group = GroupOfAnimation(animation);
	return group && InRange(bone, group->m_MasterBone) ? group->m_MasterBone[bone] : -1;
}

// ---------------------------------------------------------------------------
// Nodes.

int StudioModelHeader::EntryNode(int sequence)
{
	const int local = SequenceDescAt(sequence).m_nEntryNode;
	// Nodes are numbered from 1 and 0 means none, while the tables count from 0. Local node 3
	// therefore reads m_MasterNode[2], and a 6 found there is returned as 7. Without the early
	// return, 0 would index the table at -1.
	if (local == 0 || !m_pVirtualModel)
		return local;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group && InRange(local - 1, group->m_MasterNode) ? group->m_MasterNode[local - 1] + 1 : 0;
}

int StudioModelHeader::ExitNode(int sequence)
{
	const int local = SequenceDescAt(sequence).m_nExitNode;
	if (local == 0 || !m_pVirtualModel)
		return local;
	const VirtualModelGroup *group = GroupOfSequence(sequence);
	return group && InRange(local - 1, group->m_MasterNode) ? group->m_MasterNode[local - 1] + 1 : 0;
}

// With a virtual model the answer is `to` itself, without a range check. Otherwise both nodes are
// shifted to count from 0: from 2 to 4 reads the table at (1, 3), and a node outside the model's
// gives 0.
int StudioModelHeader::NodeTransition(int from, int to)
{
	if (m_pVirtualModel)
		return to;
	if (!m_pStudioHeader)
		return 0;
	const int count = m_pStudioHeader->m_nLocalNodeCount;
	if (!InRange(from - 1, count) || !InRange(to - 1, count))
		return 0;
	return m_pStudioHeader->NodeTransitionAt(from - 1, to - 1);
}

const char *StudioModelHeader::NodeName(int node)
{
	const StudioHeader *header = m_pStudioHeader;
	// Node 0 becomes -1 here and so ends in the "Invalid node" text; the result for a bad number
	// is a printable string, not null.
	int local = node - 1;
	if (!header || (m_pVirtualModel && !ResolveEntry(m_pVirtualModel->m_Nodes, node - 1, header, local)) ||
		!InRange(local, header->m_nLocalNodeCount))
		return "Invalid node";
	return header->LocalNodeName(local);
}

// ---------------------------------------------------------------------------
// List versions.

int32 StudioModelHeader::LowestVersion(int32 StudioHeader::*version)
{
	// The field is chosen by a member pointer, so activities and events share this code. The loop
	// starts at 1 because group 0 is the attached header, already read. One outdated group is
	// enough to lower the result: 7, 7 and 5 give 5. Groups whose header cannot be found do not
	// count.
	if (!m_pStudioHeader)
		return 0;
	int32 lowest = m_pStudioHeader->*version;
	for (int g = 1; m_pVirtualModel && g < m_pVirtualModel->m_Groups.Count(); g++)
	{
		const StudioHeader *header = GroupHeader(g);
		if (header && header->*version < lowest)
			lowest = header->*version;
	}
	return lowest;
}

int32 StudioModelHeader::LowestActivityListVersion()
{
	return LowestVersion(&StudioHeader::m_nActivityListVersion);
}

void StudioModelHeader::StampVersion(int32 StudioHeader::*field, int32 version, bool intoTheirIncludes)
{
	if (!m_pStudioHeader)
		return;
	// Stamped before the includes are visited. If A includes B and B includes A, the visit from B
	// finds A already at this version and stops there; stamping afterwards would let the recursion
	// run on.
	m_pStudioHeader->*field = version;
	for (int g = 1; m_pVirtualModel && g < m_pVirtualModel->m_Groups.Count(); g++)
	{
		StudioHeader *header = const_cast<StudioHeader *>(GroupHeader(g));
		if (!header)
			continue;
		if (!intoTheirIncludes)
		{
			header->*field = version;
			continue;
		}
		// A header already stamped has had its own includes stamped too; this
		// also ends models that include each other.
		if (header->*field == version)
			continue;
		// A temporary wrapper gives access to the included header's own virtual model, and so to
		// the includes below it. It lives for this one pass of the loop, while the stamps stay in
		// the headers.
		StudioModelHeader group(header, nullptr);
		group.StampVersion(field, version, true);
	}
}

void StudioModelHeader::StampActivityListVersion(int32 version)
{
	StampVersion(&StudioHeader::m_nActivityListVersion, version, true);
}

int32 StudioModelHeader::LowestEventListVersion()
{
	return LowestVersion(&StudioHeader::m_nEventListVersion);
}

void StudioModelHeader::StampEventListVersion(int32 version)
{
	// Reaches the groups of this model's virtual model directly, without the descent that activity
	// versions get.
	StampVersion(&StudioHeader::m_nEventListVersion, version, false);
}

// ---------------------------------------------------------------------------
// Hit boxes and flex rules.

const StudioHitbox *StudioModelHeader::HitboxAt(int hitbox, int set) const
{
	// Needs an attached header. The set number is checked here, but the hitbox number is handed on
	// as it is.
	if (!InRange(set, m_pStudioHeader->m_nHitboxSetCount))
		return nullptr;
	return m_pStudioHeader->HitboxSetAt(set)->HitboxAt(hitbox);
}

int StudioModelHeader::HitboxCount(int set) const
{
	if (!InRange(set, m_pStudioHeader->m_nHitboxSetCount))
		return 0;
	return m_pStudioHeader->HitboxSetAt(set)->m_nHitboxCount;
}

// Each rule is a small postfix program run on its own stack, and its result becomes one flex
// weight. Rules run in their stored order, so a rule can build on weights set by earlier ones. The
// caller provides flexWeights with room for every flex of the model and controllerValues with
// MAXSTUDIOFLEXCTRL entries.
void StudioModelHeader::RunFlexRules(const float *controllerValues, float *flexWeights) const
{
	const StudioHeader *header = m_pStudioHeader;
	const int flexCount = header->m_nFlexDescCount;
	// Cleared first so that a flex without a rule ends at 0, and so that a rule fetching a flex
	// computed later reads 0 and not the previous call's weight.
	for (int i = 0; i < flexCount; i++)
		flexWeights[i] = 0.0f;

	for (int r = 0; r < header->m_nFlexRuleCount; r++)
	{
		const StudioFlexRule *rule = header->FlexRuleAt(r);
		float stack[FLEX_STACK_DEPTH];
		int depth = 0;
		for (int o = 0; o < rule->m_nOpCount; o++)
		{
			const StudioFlexOp op = *rule->OpAt(o);
			switch (op.m_nOp)
			{
			case STUDIO_CONST:
			case STUDIO_FETCH1:
			case STUDIO_FETCH2:
			{
				// This break, like those below, leaves the switch and not the loop: the push is
				// dropped and the rule goes on with its next operation.
				if (depth >= FLEX_STACK_DEPTH)
					break;
				float value = 0.0f;
				if (op.m_nOp == STUDIO_CONST)
					value = op.m_flValue;
				else if (op.m_nOp == STUDIO_FETCH1)
				{
					if (!InRange(op.m_nIndex, header->m_nFlexControllerCount))
						break;
					// The operation names a controller of this model, but the values are ordered
					// by global index, so the number is translated before the read.
					const int global = header->FlexControllerAt(op.m_nIndex)->m_nGlobalIndex;
					if (!InRange(global, MAXSTUDIOFLEXCTRL))
						break;
					value = controllerValues[global];
				}
				else
				{
					if (!InRange(op.m_nIndex, flexCount))
						break;
					value = flexWeights[op.m_nIndex];
				}
				stack[depth++] = value;
				break;
			}
			case STUDIO_ADD:
			case STUDIO_SUB:
			case STUDIO_MUL:
			case STUDIO_DIV:
			case STUDIO_MAX:
			case STUDIO_MIN:
			{
				// An operation short of operands is skipped and leaves the stack as it was.
				if (depth < 2)
					break;
				// The value pushed last is the right-hand operand, and the result replaces the
				// left one: pushing 6, then 2, then STUDIO_SUB leaves 4.
				const float top = stack[depth - 1];
				float &below = stack[depth - 2];
				switch (op.m_nOp)
				{
				case STUDIO_ADD: below += top; break;
				case STUDIO_SUB: below -= top; break;
				case STUDIO_MUL: below *= top; break;
				// Dividing by a negative or tiny number gives 0 (so -2 does too).
				case STUDIO_DIV: below = top > 0.0001f ? below / top : 0.0f; break;
				case STUDIO_MAX: below = below > top ? below : top; break;
				default: below = below < top ? below : top; break;
				}
				--depth;
				break;
			}
			case STUDIO_NEG:
				if (depth >= 1)
					stack[depth - 1] = -stack[depth - 1];
				break;
			default:
				break;
			}
		}
		// The result is the bottom of the stack, which is the one value left when a rule is
		// balanced: 0.5, a fetched 0.8 and STUDIO_MUL give 0.4. Surplus values above it are
		// ignored, and a rule that leaves nothing gives 0.
		if (InRange(rule->m_nFlex, flexCount))
			flexWeights[rule->m_nFlex] = depth > 0 ? stack[0] : 0.0f;
	}
}
