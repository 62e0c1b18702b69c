// StudioModelHeader: an animated entity's view of its compiled model. Every
// read of model data goes through it. The engine's model cache owns the data
// (engine/studio.h); the wrapper adds the merged view of a model that
// includes others: sequence, animation, attachment, pose-parameter, node and
// IK-lock numbers are then the virtual model's, mapped to the model that
// really holds each (its group).
//
// Bounds. The engine hands out only models its validator accepted, so the
// records a header points at are sound. Lookups by number behave as follows:
// SequenceDescAt clamps; a number outside a table, or a model without the
// record (no sequences, a group the engine cannot give), reads an all-zero
// record (no name, no events, no frames) instead of memory outside the
// model; the direct reads of the model's own tables (BoneAt ...) are not
// checked: callers pass numbers below the counts.
//
// Staleness. The model cache moves its frame-unlock counter when cached data
// may have moved; a wrapper whose stamp differs is no longer current and is
// re-attached before use (the animated entity does so on each access).
//
// The wrapper owns only its group-header slots and its hold on the model's
// decoded frames; the header, the virtual model and the group headers
// belong to the engine. Engine thread only.
#pragma once

#include "engine/studio.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class DecodedFrameTable;
class IModelCache;

// One animation event handed to an entity.
struct AnimEvent
{
	int32 m_nEvent;
	const char *m_pOptions;    // the event record's options text
	float m_flCycle;
	float m_flEventTime;       // game time
	int32 m_nType;
	CBaseEntity *m_pSource;    // none when filled
};

class StudioModelHeader
{
public:
	// Depth of the flex-rule evaluator's stack.
	static constexpr int FLEX_STACK_DEPTH = 32;

	explicit StudioModelHeader(IModelCache *modelCache);
	StudioModelHeader(const StudioHeader *header, IModelCache *modelCache);
	StudioModelHeader(const StudioModelHeader &) = delete;
	StudioModelHeader &operator=(const StudioModelHeader &) = delete;
	~StudioModelHeader();

	// Sets the header (or none), dropping the virtual model and the group
	// slots; takes the virtual model at once when the model includes others.
	void Attach(const StudioHeader *header);
	bool IsCurrent() const { return m_nUnlockStamp == *m_pUnlockCounter; }
	// True for a model without included models; otherwise builds the
	// virtual model when missing and tells whether one exists. False without
	// a header.
	bool HasVirtualModelReady();

	const StudioHeader *Header() const { return m_pStudioHeader; }
	// The decoded frames of the model's own animations (animationdata.h),
	// taken on first use after each attach; null without a header.
	DecodedFrameTable *DecodedFrames();
	const VirtualModel *GetVirtualModel() const { return m_pVirtualModel; }

	// Counts: the virtual model's, else the model's own. (The reads of a
	// model's own records are answered inline: the bone set-up makes them
	// for every sequence it computes; the out-of-line forms answer the rest.)
	int SequenceCount()
	{
		return m_pStudioHeader && !m_pVirtualModel ? m_pStudioHeader->m_nLocalSeqCount : MergedSequenceCount();
	}
	int PoseParameterCount()
	{
		return m_pStudioHeader && !m_pVirtualModel ? m_pStudioHeader->m_nLocalPoseParamCount
												   : MergedPoseParameterCount();
	}
	int AttachmentCount();
	int IKLockCount();

	// i clamped into [0, count - 1]. Writable: the game keeps the run-time
	// fields there (flags, activity, the events' numbers and types).
	StudioSequenceDesc &SequenceDescAt(int i)
	{
		if (m_pStudioHeader && !m_pVirtualModel && i >= 0 && i < m_pStudioHeader->m_nLocalSeqCount)
			return *const_cast<StudioSequenceDesc *>(m_pStudioHeader->LocalSeqAt(i));
		return MergedSequenceDescAt(i);
	}
	const StudioAnimDesc &AnimationDescAt(int i)
	{
		if (m_pStudioHeader && !m_pVirtualModel && i >= 0 && i < m_pStudioHeader->m_nLocalAnimCount)
			return *m_pStudioHeader->LocalAnimAt(i);
		return MergedAnimationDescAt(i);
	}
	const StudioAttachment &AttachmentAt(int i);
	int AttachmentBone(int i);
	// Writes an attachment's bone (mapped into its group's model); a bone
	// that is not a bone of that model is not written.
	void SetAttachmentBone(int i, int bone);
	const StudioPoseParamDesc &PoseParameterAt(int i)
	{
		if (m_pStudioHeader && !m_pVirtualModel && i >= 0 && i < m_pStudioHeader->m_nLocalPoseParamCount)
			return *m_pStudioHeader->LocalPoseParamAt(i);
		return MergedPoseParameterAt(i);
	}
	const StudioIKLock &IKLockAt(int i);

	// Numbers local to a sequence's (or an animation's) own model, mapped to
	// this model's; the number itself without a virtual model.
	int AnimIndexForSequence(int sequence, int animation);
	int SequenceIndexForSequence(int sequence, int localSequence);
	int PoseIndexForSequence(int sequence, int pose);
	int BoneForSequence(int sequence, int bone);
	int BoneForAnimation(int animation, int bone);

	// Nodes are numbered from 1; 0 is no node.
	int EntryNode(int sequence);
	int ExitNode(int sequence);
	// The next node on the way from one node to another (0: no way); with a
	// virtual model the target itself.
	int NodeTransition(int from, int to);
	const char *NodeName(int node);

	const StudioHeader *GroupHeader(int group);
	const StudioHeader *GroupHeaderForSequence(int sequence);
	const StudioHeader *GroupHeaderForAnimation(int animation);
	// The virtual-model group of a sequence or animation (its bone maps);
	// null without a virtual model or for a number outside it.
	const VirtualModelGroup *GroupOfSequence(int sequence) const;
	const VirtualModelGroup *GroupOfAnimation(int animation) const;

	int32 LowestActivityListVersion();
	void StampActivityListVersion(int32 version);
	int32 LowestEventListVersion();
	void StampEventListVersion(int32 version);

	// Direct reads of the model's own header.
	const char *Name() const { return m_pStudioHeader->Name(); }
	Vector EyePosition() const { return m_pStudioHeader->m_vecEyePosition; }
	int BoneCount() const { return m_pStudioHeader->m_nBoneCount; }
	const StudioBone *BoneAt(int i) const { return m_pStudioHeader->BoneAt(i); }
	int BoneControllerCount() const { return m_pStudioHeader->m_nBoneControllerCount; }
	const StudioBoneController *BoneControllerAt(int i) const { return m_pStudioHeader->BoneControllerAt(i); }
	int HitboxSetCount() const { return m_pStudioHeader->m_nHitboxSetCount; }
	const StudioHitboxSet *HitboxSetAt(int i) const { return m_pStudioHeader->HitboxSetAt(i); }
	// None / 0 when the set is not a set of the model.
	const StudioHitbox *HitboxAt(int hitbox, int set) const;
	int HitboxCount(int set) const;
	int BodyPartCount() const { return m_pStudioHeader->m_nBodyPartCount; }
	const StudioBodyPart *BodyPartAt(int i) const { return m_pStudioHeader->BodyPartAt(i); }
	int FlexDescCount() const { return m_pStudioHeader->m_nFlexDescCount; }
	const StudioFlexDesc *FlexDescAt(int i) const { return m_pStudioHeader->FlexDescAt(i); }
	int FlexControllerCount() const { return m_pStudioHeader->m_nFlexControllerCount; }
	const StudioFlexController *FlexControllerAt(int i) const { return m_pStudioHeader->FlexControllerAt(i); }
	int FlexRuleCount() const { return m_pStudioHeader->m_nFlexRuleCount; }
	const StudioFlexRule *FlexRuleAt(int i) const { return m_pStudioHeader->FlexRuleAt(i); }

	// Computes the flex weights (one per flex description) from a
	// character's controller values (MAXSTUDIOFLEXCTRL of them, by global
	// index): every weight starts at 0, then each rule runs its ops on a
	// stack of at most FLEX_STACK_DEPTH floats and its target receives the
	// bottom element (0 for an empty stack). An op that would push past the
	// depth, pop more than the stack holds or fetch outside the model's
	// tables does nothing.
	void RunFlexRules(const float *controllerValues, float *flexWeights) const;

private:
	// The forms above for every model (a virtual one, none, a number out of
	// range).
	int MergedSequenceCount();
	int MergedPoseParameterCount();
	StudioSequenceDesc &MergedSequenceDescAt(int i);
	const StudioAnimDesc &MergedAnimationDescAt(int i);
	const StudioPoseParamDesc &MergedPoseParameterAt(int i);

	void TakeVirtualModel();
	// The lowest value of a header's list version over the model and its groups.
	int32 LowestVersion(int32 StudioHeader::*version);
	// Writes a list version into the model and its groups' headers, and, when
	// asked, into the models those include.
	void StampVersion(int32 StudioHeader::*field, int32 version, bool intoTheirIncludes);
	const VirtualModelGroup *GroupAt(int group) const;
	// An entry of a virtual-model table (group, number) as a header and a
	// number inside it; false when the group's header is missing.
	bool ResolveEntry(const CUtlVector<VirtualModelEntry> &table, int i, const StudioHeader *&header, int &local);

	StudioHeader *m_pStudioHeader;
	const VirtualModel *m_pVirtualModel;
	CUtlVector<const StudioHeader *> m_GroupHeaders;
	int32 m_nUnlockStamp;
	int *m_pUnlockCounter;
	DecodedFrameTable *m_pDecodedFrames = nullptr;
};
