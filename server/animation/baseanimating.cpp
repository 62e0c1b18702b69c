// CBaseAnimating's core: construction, the model, sequences, the cycle and
// its events, pose parameters and bone controllers, body groups and
// hit-box sets, its network table and its data description.
#include "server/animation/baseanimating.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/activityregistry.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/save/classptrsaverestoreops.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/animation/animeventregistry.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "tier1/utlmap.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "game_shared/save/saverestore.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/curves.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

// Any value but 0 turns the sequence messages on, and then just for entities whose NPC-selected
// overlay bit is set; see SequenceDebugOn.
ConVar ai_sequence_debug("ai_sequence_debug", "0");

namespace
{
// The saved form of the IK context: whether the entity has one. Restoring
// true makes a fresh context.
class CIKSaveRestoreOps : public CClassPtrSaveRestoreOps
{
public:
	// Only the presence of a context is written, not its contents, so an entity starts with an
	// empty one after a restore.
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const bool hasContext = Context(fieldInfo) != nullptr;
		save->WriteBool(&hasContext, 1);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		bool hasContext = false;
		restore->ReadBool(&hasContext, 1);
		CIKSolverContext *&context = Context(fieldInfo);
		// The field may already hold a context when the restore runs over a live entity. Deleting
		// null is harmless, so no test is needed.
		delete context;
		context = hasContext ? new CIKSolverContext() : nullptr;
	}
	// The entity owns its context: clearing frees it before the pointer is
	// set to null, or a restore over a live entity would leak it.
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		delete Context(fieldInfo);
		CClassPtrSaveRestoreOps::MakeEmpty(fieldInfo);
	}

private:
	// Returns a reference to the entity's own pointer, so that Restore can replace it in place.
	static CIKSolverContext *&Context(const SaveRestoreFieldInfo &fieldInfo)
	{
		return *static_cast<CIKSolverContext **>(fieldInfo.pField);
	}
};
CIKSaveRestoreOps g_IKSaveRestoreOps;

} // namespace

// ---------------------------------------------------------------------------
// Network table.

const void *SendProxyServerAnimationData(const SendProp *prop, const void *structBase, const void *data,
	SendProxyRecipients *recipients, int objectID)
{
	// The void pointer addresses the CBaseEntity part, so it is cast to that type first; the
	// second cast then makes whatever adjustment the derived class needs. Casting straight to
	// CBaseAnimating would skip that adjustment.
	const CBaseAnimating *animating = static_cast<const CBaseAnimating *>(static_cast<const CBaseEntity *>(structBase));
	// Returning null withholds the table. With client-side animation the client runs the cycle
	// itself, and the server's value would disturb it.
	if (!animating || animating->m_bClientSideAnimation)
		return nullptr;
	return data;
}

void SendProxyAnimatingHandle(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	SendProxyEntityHandleToInt(prop, structBase, data, out, element, objectID);
}

namespace
{
RecipientProxyEntry s_ServerAnimationDataProxy(SendProxyServerAnimationData);
}

#define ANIMATING_OFFSET(field) static_cast<int>(offsetof(CBaseAnimating, field))

// The cycle has a table of its own so that SendProxyServerAnimationData can hold it back while the
// rest of DT_BaseAnimating is still sent.
BEGIN_SEND_TABLE(DT_ServerAnimationData)
	MakeSendPropFloat("m_flCycle", ANIMATING_OFFSET(m_flCycle), 4, 15, SPROP_ROUNDDOWN, 0.0f, 1.0f),
END_SEND_TABLE(DT_ServerAnimationData)

BEGIN_SEND_TABLE(DT_BaseAnimating)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_nForceBone", ANIMATING_OFFSET(m_nForceBone), 4, 8, 0),
	MakeSendPropVector("m_vecForce", ANIMATING_OFFSET(m_vecForce), 12, -1, SPROP_NOSCALE),
	MakeSendPropInteger("m_nSkin", ANIMATING_OFFSET(m_nSkin), 4, 10, 0),
	MakeSendPropInteger("m_nBody", ANIMATING_OFFSET(m_nBody), 4, 32, 0),
	MakeSendPropInteger("m_nHitboxSet", ANIMATING_OFFSET(m_nHitboxSet), 4, 2, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flModelWidthScale", ANIMATING_OFFSET(m_flModelWidthScale), 4, 6, SPROP_ROUNDUP, 0.0f, 1.0f),
	MakeSendPropIndexedTable("m_flPoseParameter", ANIMATING_OFFSET(m_flPoseParameter), sizeof(float),
		MAXSTUDIOPOSEPARAM, MakeSendPropFloat("m_flPoseParameter", 0, 4, 11, 0, 0.0f, 1.0f)),
	MakeSendPropInteger("m_nSequence", ANIMATING_OFFSET(m_nSequence), 4, 11, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flPlaybackRate", ANIMATING_OFFSET(m_flPlaybackRate), 4, 8, SPROP_ROUNDUP, -4.0f, 12.0f),
	MakeSendPropIndexedTable("m_flEncodedController", ANIMATING_OFFSET(m_flEncodedController), sizeof(float),
		MAXSTUDIOBONECTRLS, MakeSendPropFloat("m_flEncodedController", 0, 4, 11, SPROP_ROUNDDOWN, 0.0f, 1.0f)),
	MakeSendPropInteger("m_bClientSideAnimation", ANIMATING_OFFSET(m_bClientSideAnimation), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_bClientSideFrameReset", ANIMATING_OFFSET(m_bClientSideFrameReset), 1, 1, SPROP_UNSIGNED),
	MakeSendPropInteger("m_nNewSequenceParity", ANIMATING_OFFSET(m_nNewSequenceParity), 4, 3,
		SPROP_UNSIGNED | SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_nResetEventsParity", ANIMATING_OFFSET(m_nResetEventsParity), 4, 3,
		SPROP_UNSIGNED | SPROP_CHANGES_OFTEN),
	MakeSendPropInteger("m_nMuzzleFlashParity", ANIMATING_OFFSET(m_nMuzzleFlashParity), 1, 2,
		SPROP_UNSIGNED | SPROP_CHANGES_OFTEN),
	MakeSendPropEntityHandle("m_hLightingOrigin", ANIMATING_OFFSET(m_hLightingOrigin), SPROP_NOSCALE, 4,
		SendProxyAnimatingHandle),
	MakeSendPropEntityHandle("m_hLightingOriginRelative", ANIMATING_OFFSET(m_hLightingOriginRelative), SPROP_NOSCALE,
		4, SendProxyAnimatingHandle),
	MakeSendPropTable("serveranimdata", 0, &DT_ServerAnimationData, SendProxyServerAnimationData),
	MakeSendPropFloat("m_fadeMinDist", ANIMATING_OFFSET(m_fadeMinDist), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_fadeMaxDist", ANIMATING_OFFSET(m_fadeMaxDist), 4, 32, SPROP_NOSCALE),
	MakeSendPropFloat("m_flFadeScale", ANIMATING_OFFSET(m_flFadeScale), 4, 32, SPROP_NOSCALE),
END_SEND_TABLE(DT_BaseAnimating)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseAnimating, DT_BaseAnimating)

CServerClassRecord *CBaseAnimating::GetNetworkClass()
{
	return &g_CBaseAnimating_ServerClass;
}

// ---------------------------------------------------------------------------
// Data description.

BEGIN_DATADESC(CBaseAnimating)
	DEFINE_FIELD(m_flGroundSpeed, FIELD_FLOAT),
	DEFINE_FIELD(m_flLastEventCheck, FIELD_TIME),
	DEFINE_FIELD(m_bSequenceFinished, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bSequenceLoops, FIELD_BOOLEAN),
	DEFINE_INPUT(m_nSkin, FIELD_INTEGER, "skin"),
	DEFINE_KEYFIELD(m_nBody, FIELD_INTEGER, "body"),
	DEFINE_INPUT(m_nBody, FIELD_INTEGER, "SetBodyGroup"),
	DEFINE_KEYFIELD(m_nHitboxSet, FIELD_INTEGER, "hitboxset"),
	DEFINE_KEYFIELD(m_nSequence, FIELD_INTEGER, "sequence"),
	DEFINE_ARRAY(m_flPoseParameter, FIELD_FLOAT, MAXSTUDIOPOSEPARAM),
	DEFINE_ARRAY(m_flEncodedController, FIELD_FLOAT, MAXSTUDIOBONECTRLS),
	DEFINE_KEYFIELD(m_flPlaybackRate, FIELD_FLOAT, "playbackrate"),
	DEFINE_KEYFIELD(m_flCycle, FIELD_FLOAT, "cycle"),
	DEFINE_CUSTOM_FIELD(m_pIk, &g_IKSaveRestoreOps),
	DEFINE_FIELD(m_iIKCounter, FIELD_INTEGER),
	DEFINE_FIELD(m_bClientSideAnimation, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bClientSideFrameReset, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nNewSequenceParity, FIELD_INTEGER),
	DEFINE_FIELD(m_nResetEventsParity, FIELD_INTEGER),
	DEFINE_FIELD(m_nMuzzleFlashParity, FIELD_CHARACTER),
	DEFINE_KEYFIELD(m_iszLightingOriginRelative, FIELD_STRING, "LightingOriginHack"),
	DEFINE_KEYFIELD(m_iszLightingOrigin, FIELD_STRING, "LightingOrigin"),
	DEFINE_FIELD(m_hLightingOrigin, FIELD_EHANDLE),
	DEFINE_FIELD(m_hLightingOriginRelative, FIELD_EHANDLE),
	DEFINE_FIELD(m_flModelWidthScale, FIELD_FLOAT),
	DEFINE_FIELD(m_flDissolveStartTime, FIELD_TIME),
	DEFINE_INPUTFUNC(FIELD_VOID, "Ignite", InputIgnite),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetLightingOriginHack", InputSetLightingOriginRelative),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetLightingOrigin", InputSetLightingOrigin),
	DEFINE_OUTPUT(m_OnIgnite, "OnIgnite"),
	DEFINE_INPUT(m_fadeMinDist, FIELD_FLOAT, "fademindist"),
	DEFINE_INPUT(m_fadeMaxDist, FIELD_FLOAT, "fademaxdist"),
	DEFINE_KEYFIELD(m_flFadeScale, FIELD_FLOAT, "fadescale"),
	DEFINE_FIELD(m_fBoneCacheFlags, FIELD_SHORT),
END_DATADESC()


// ---------------------------------------------------------------------------
// Construction.

CBaseAnimating::CBaseAnimating()
	: m_flGroundSpeed(0.0f), m_flLastEventCheck(0.0f), m_nForceBone(0), m_vecForce(0.0f, 0.0f, 0.0f), m_nSkin(0),
	  m_nBody(0), m_nHitboxSet(0), m_flModelWidthScale(1.0f), m_flPlaybackRate(1.0f), m_flIkContactTime(0.0f),
	  m_flIkContactMinHeight(0.0f), m_flIkContactMaxHeight(0.0f), m_flIkFloorEstimate(0.0f), m_flIkFloorOffset(0.0f),
	  m_pIk(nullptr), m_iIKCounter(0), m_bSequenceFinished(false), m_bSequenceLoops(false),
	  m_flDissolveStartTime(0.0f), m_bClientSideAnimation(false), m_bClientSideFrameReset(false),
	  m_nNewSequenceParity(0), m_nResetEventsParity(0), m_nMuzzleFlashParity(0), m_iszLightingOriginRelative(nullptr),
	  m_iszLightingOrigin(nullptr), m_nBoneCacheHandle(0), m_fBoneCacheFlags(0), m_fadeMinDist(0.0f),
	  m_fadeMaxDist(0.0f), m_flFadeScale(0.0f), m_pStudioHeader(nullptr)
{
	// The sequence and cycle keep what the entity allocator gave (zeroed
	// memory) until a model is set.
	m_flIkFloorEstimate = CurrentAbsOrigin().z;
	// Both times start at the present, so the first AdvanceFrame measures from the entity's
	// creation and not from time 0.
	m_flAnimTime = Now();
	m_flPrevAnimTime = Now();
}

CBaseAnimating::~CBaseAnimating()
{
	// The entity owns its bone cache, IK context and header wrapper, and all three are released
	// here.
	BoneCacheDestroy(static_cast<memhandle_t>(m_nBoneCacheHandle));
	m_nBoneCacheHandle = 0;
	delete m_pIk;
	m_pIk = nullptr;
	delete m_pStudioHeader;
	m_pStudioHeader = nullptr;
}

// ---------------------------------------------------------------------------
// Model.

void CBaseAnimating::AssignModel(const char *modelPath)
{
	CModelCacheLock lock;
	if (modelPath && *modelPath && modelinfo)
	{
		const int index = modelinfo->GetModelIndex(modelPath);
		const EngineModel *model = index > 0 ? modelinfo->GetModel(index) : nullptr;
		if (model)
		{
			const int type = modelinfo->GetModelType(model);
			// A model of another type is reported but still set. StudioHeader() then answers null,
			// and the sequence functions take their no-model paths.
			if (type != MODEL_TYPE_STUDIO)
				Msg("Setting CBaseAnimating to non-studio model %s  (type:%i)\n", modelPath, type);
		}
	}
	// The cached bones belong to the old model, so they are dropped before the new one is set.
	BoneCacheDestroy(static_cast<memhandle_t>(m_nBoneCacheHandle));
	m_nBoneCacheHandle = 0;

	UTIL_SetModel(this, modelPath);

	// The header wrapper starts over as a new one (attached to nothing; the
	// next StudioHeader() attaches it to the new model). An entity that keeps
	// changing models (a weapon dropped and picked up) keeps its wrapper.
	if (m_pStudioHeader)
		m_pStudioHeader->Attach(nullptr);
	// Durations are remembered by the address of the model's header. Forgetting that address
	// prevents old durations from matching if a new header turns up at the same place.
	m_DurationMemo.header = nullptr;
	if (ModelHandle())
	{
		if (!m_pStudioHeader)
			m_pStudioHeader = new StudioModelHeader(mdlcache);
		// This has to follow UTIL_SetModel, because it reads the counts and ranges of the new
		// model. Sequence 0 is chosen since the old number may not exist in this one.
		InitBoneControllers();
		AssignSequence(0);
	}
}

namespace
{
// The steps of CBaseAnimating::StudioHeader() on the entity's header wrapper
// and its duration memo's header: the wrapper is made on first use and
// re-attached to the entity's studio model when it is no longer current;
// null without a studio model. Always inlined, so that StudioHeader() and the
// per-think bone-controller setter both have the steps in their own body.
__attribute__((always_inline)) inline StudioModelHeader *CurrentStudioHeader(const CBaseEntity *entity,
	StudioModelHeader *&wrapper, const struct StudioHeader *&memoHeader)
{
	// The wrapper is made even for an entity without a model, so a non-null wrapper says nothing
	// about having one. Callers must go by the returned pointer.
	if (!wrapper)
		wrapper = new StudioModelHeader(mdlcache);
	// The usual path: an attached wrapper that is still current is returned without asking the
	// engine about the model.
	if (wrapper->IsCurrent() && wrapper->Header())
		return wrapper;
	const EngineModel *model = entity->ModelHandle();
	// Cleared before attaching, so that SequenceDuration empties its remembered entries on its
	// next use whatever model comes next.
	memoHeader = nullptr;
	if (model && modelinfo && modelinfo->GetModelType(model) == MODEL_TYPE_STUDIO)
	{
		wrapper->Attach(modelinfo->GetStudiomodel(model));
		if (wrapper->IsCurrent() && wrapper->Header())
			return wrapper;
	}
	return nullptr;
}
} // namespace

StudioModelHeader *CBaseAnimating::StudioHeader()
{
	return CurrentStudioHeader(this, m_pStudioHeader, m_DurationMemo.header);
}

namespace
{
// A model that answers sequence questions: present and with its virtual
// model ready.
bool IsReady(StudioModelHeader *model)
{
	return model && model->HasVirtualModelReady();
}
} // namespace

bool CBaseAnimating::SequenceDebugOn() const
{
	return ai_sequence_debug.GetInt() != 0 && (m_debugOverlays & OVERLAY_NPC_SELECTED_BIT) != 0;
}

// ---------------------------------------------------------------------------
// Networked stores.

void CBaseAnimating::StoreCycle(float cycle)
{
	// The Store functions share this pattern: an equal value returns early, so it is not reported
	// as a change, and a real change is noted before the new value is written.
	if (m_flCycle == cycle)
		return;
	NoteNetworkVarChanged(&m_flCycle);
	m_flCycle = cycle;
}

void CBaseAnimating::StorePlaybackRate(float rate)
{
	if (m_flPlaybackRate == rate)
		return;
	NoteNetworkVarChanged(&m_flPlaybackRate);
	m_flPlaybackRate = rate;
}

void CBaseAnimating::StoreForceBone(int bone)
{
	if (m_nForceBone == bone)
		return;
	NoteNetworkVarChanged(&m_nForceBone);
	m_nForceBone = bone;
}

void CBaseAnimating::StoreForce(const Vector &force)
{
	if (m_vecForce == force)
		return;
	NoteNetworkVarChanged(&m_vecForce);
	m_vecForce = force;
}

void CBaseAnimating::StoreModelWidthScale(float scale)
{
	if (m_flModelWidthScale == scale)
		return;
	NoteNetworkVarChanged(&m_flModelWidthScale);
	m_flModelWidthScale = scale;
}

void CBaseAnimating::StoreFadeScale(float scale)
{
	if (m_flFadeScale == scale)
		return;
	NoteNetworkVarChanged(&m_flFadeScale);
	m_flFadeScale = scale;
}

// ---------------------------------------------------------------------------
// Sequences.

void CBaseAnimating::AssignSequence(int sequence)
{
	// The sequence travels in 11 unsigned bits, so clients can receive 0 to 2047. The number is
	// not checked against the model here; IsValidSequence does that.
	if (m_nSequence == sequence)
		return;
	NoteNetworkVarChanged(&m_nSequence);
	m_nSequence = sequence;
}

bool CBaseAnimating::IsValidSequence(int sequence)
{
	StudioModelHeader *model = StudioHeader();
	return model && sequence >= 0 && sequence < model->SequenceCount();
}

// Switches sequences without restarting a looping motion. Calling it repeatedly with the looping
// sequence already playing changes nothing, so a think function may do so freely.
void CBaseAnimating::ResetSequence(int sequence)
{
	// Printed before the change, while m_nSequence still holds the old sequence.
	if (SequenceDebugOn())
		DevMsg("ResetSequence : %s: %s -> %s\n", GetClassname(), SequenceName(m_nSequence), SequenceName(sequence));
	// m_bSequenceLoops still describes the sequence being left. Going from a looping walk at cycle
	// 0.4 to a run keeps 0.4 and so keeps the stride, whereas leaving a non-looping sequence
	// starts at 0.
	if (!m_bSequenceLoops)
		StoreCycle(0.0f);
	const bool changed = m_nSequence != sequence;
	AssignSequence(sequence);
	// A non-looping sequence is refreshed even when the number is the same, since asking for it
	// again means playing it again.
	if (changed || !m_bSequenceLoops)
		RefreshSequenceInfo();
}

float CBaseAnimating::ComputeGroundSpeed()
{
	StudioModelHeader *model = StudioHeader();
	const float duration = SequenceDuration(model, m_nSequence);
	// The distance moved over one pass divided by its length: 120 units in 1.5 seconds gives 80
	// units per second. A length of 0 is answered first to avoid dividing by it.
	if (duration <= 0.0f)
		return 0.0f;
	return SequenceMoveDistance(model, m_nSequence) / duration;
}

// Brings the values derived from m_nSequence up to date after a change. Code that assigns a
// sequence directly has to call it, or the loop flag, ground speed and finished flag go on
// describing the old one.
void CBaseAnimating::RefreshSequenceInfo()
{
	if (m_nSequence == -1)
		AssignSequence(0);
	StudioModelHeader *model = StudioHeader();
	m_flGroundSpeed = ComputeGroundSpeed();
	m_bSequenceLoops = (SequenceFlags(model, m_nSequence) & STUDIO_LOOPING) != 0;
	// The rate returns to 1 here, so a caller that wants another speed must set it after the reset
	// and not before.
	StorePlaybackRate(1.0f);
	m_bSequenceFinished = false;
	// The next call of FireSequenceEvents looks for events from cycle 0 onwards.
	m_flLastEventCheck = 0.0f;
	NoteNetworkVarChanged(&m_nNewSequenceParity);
	// The counter tells clients of a restart even when the sequence number is unchanged. It runs
	// from 0 to 7 and back to 0, which is exactly what its 3 network bits hold.
	m_nNewSequenceParity = (m_nNewSequenceParity + 1) % 8;
	NoteNetworkVarChanged(&m_nResetEventsParity);
	m_nResetEventsParity = (m_nResetEventsParity + 1) % 8;
	if (model && IsValidSequence(m_nSequence))
		IndexSequenceEvents(&model->SequenceDescAt(m_nSequence));
}

int CBaseAnimating::SelectWeightedSequence(int activity)
{
	// Offers the sequence now playing as the current one.
	return SelectWeightedSequence(activity, m_nSequence);
}

int CBaseAnimating::SelectWeightedSequence(int activity, int currentSequence)
{
	// The leading :: is needed to reach the free function; without it the name would resolve to
	// this class's own members.
	return ::SelectWeightedSequence(StudioHeader(), activity, currentSequence);
}

int CBaseAnimating::HeaviestSequence(int activity)
{
	return HeaviestSequenceOfActivity(StudioHeader(), activity);
}

int CBaseAnimating::FindActivityByName(const char *name)
{
	return ActivityForName(StudioHeader(), name);
}

int CBaseAnimating::FindSequenceByName(const char *label)
{
	return SequenceForName(StudioHeader(), label);
}

int CBaseAnimating::ActivityOfSequence(int sequence)
{
	return ::ActivityOfSequence(StudioHeader(), sequence);
}

const char *CBaseAnimating::SequenceName(int sequence)
{
	return SequenceNameOf(StudioHeader(), sequence);
}

const char *CBaseAnimating::SequenceActivityName(int sequence)
{
	return SequenceActivityNameOf(StudioHeader(), sequence);
}

// Answers a sequence's length in seconds and remembers recent answers, because the cycle rate,
// ground speed and last visible cycle all ask for it on each advance. A missing or unready model
// and an invalid sequence give 0.1, which keeps divisions by the result defined.
float CBaseAnimating::SequenceDuration(StudioModelHeader *model, int sequence)
{
	if (!model)
	{
		DevWarning(2, "CBaseAnimating::SequenceDuration( %d ) NULL pstudiohdr on %s!\n", sequence, GetClassname());
		return 0.1f;
	}
	if (!model->HasVirtualModelReady())
		return 0.1f;
	if (sequence < 0 || sequence >= model->SequenceCount())
	{
		DevWarning(2, "CBaseAnimating::SequenceDuration( %d ) out of range\n", sequence);
		return 0.1f;
	}
	// The memo covers the entity's own model alone. Durations for another wrapper are worked out
	// afresh.
	if (model != m_pStudioHeader)
		return ::SequenceDuration(model, sequence, m_flPoseParameter);
	DurationMemo &memo = m_DurationMemo;
	// A different header means the remembered sequence numbers refer to another model, so every
	// entry is marked unused with -1. That value cannot match, as the range check above lets only
	// numbers from 0 up through.
	if (memo.header != model->Header())
	{
		for (DurationMemo::Entry &entry : memo.entries)
			entry.sequence = -1;
		memo.header = model->Header();
		memo.next = 0;
	}
	DurationMemo::Entry *entry = nullptr;
	for (DurationMemo::Entry &kept : memo.entries)
	{
		if (kept.sequence == sequence)
		{
			entry = &kept;
			break;
		}
	}
	// An entry holds as long as the pose parameters on its two blend axes have not changed, since
	// the blend affects the length. A negative pose index marks an axis that is not in use.
	bool current = entry != nullptr;
	for (int axis = 0; axis < 2 && current; axis++)
	{
		const int pose = entry->axisPose[axis];
		// Comparing the bytes is stricter than ==: 0 and -0 count as different and merely cost a
		// recalculation, while a NaN matches itself.
		current = pose < 0 || memcmp(&entry->axisValue[axis], &m_flPoseParameter[pose], sizeof(float)) == 0;
	}
	if (current)
		return entry->duration;
	// An outdated entry is refilled in place, so a sequence does not occupy two slots. A new
	// sequence takes the next slot in turn and overwrites the oldest filling once the slots have
	// gone round.
	if (!entry)
	{
		entry = &memo.entries[memo.next];
		memo.next = (memo.next + 1) % DurationMemo::kEntries;
	}
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	int32 poses[2];
	for (int axis = 0; axis < 2; axis++)
	{
		poses[axis] = model->PoseIndexForSequence(sequence, desc.m_nParamIndex[axis]);
		// An axis index outside the entity's pose parameters is left to the
		// duration's own reading, and nothing is kept.
		if (poses[axis] < -1 || poses[axis] >= MAXSTUDIOPOSEPARAM)
		{
			// The slot may still carry an earlier result, so it is marked unused before leaving.
			entry->sequence = -1;
			return ::SequenceDuration(model, sequence, m_flPoseParameter);
		}
	}
	for (int axis = 0; axis < 2; axis++)
	{
		entry->axisPose[axis] = poses[axis];
		// The pose values are recorded along with the duration they produced; the check above
		// compares against them next time.
		entry->axisValue[axis] = poses[axis] < 0 ? 0.0f : m_flPoseParameter[poses[axis]];
	}
	entry->sequence = sequence;
	entry->duration = ::SequenceDuration(model, sequence, m_flPoseParameter);
	return entry->duration;
}

// The rate is in cycles per second: a sequence of 2 seconds gives 0.5. The fallback of 10 equals
// the rate of the 0.1 second duration used for errors.
float CBaseAnimating::SequenceCycleRate(StudioModelHeader *model, int sequence)
{
	const float duration = SequenceDuration(model, sequence);
	return duration > 0.0f ? 1.0f / duration : 10.0f;
}

// The cycle at which a sequence starts to fade out. With a fade of 0.2 seconds, a length of 2
// seconds and a playback rate of 1, this is 1 - 0.2 * 1 * 0.5 = 0.9. Looping sequences do not fade
// and give 1.
float CBaseAnimating::LastVisibleCycle(StudioModelHeader *model, int sequence)
{
	if (!model)
	{
		DevWarning(2, "CBaseAnimating::LastVisibleCycle( %d ) NULL pstudiohdr on %s!\n", sequence, GetClassname());
		return 1.0f;
	}
	if (SequenceFlags(model, sequence) & STUDIO_LOOPING)
		return 1.0f;
	return 1.0f - model->SequenceDescAt(sequence).m_flFadeOutTime * m_flPlaybackRate *
					  SequenceCycleRate(model, sequence);
}

// Finds the next sequence on the way from one to another. A caller that passes a direction gets it
// back updated, and must be ready to play the result in reverse when it is negative.
int CBaseAnimating::TransitionToSequence(int current, int goal, int *direction)
{
	int way = direction ? *direction : 1;
	const int result = TransitionSequence(StudioHeader(), current, goal, way);
	if (direction)
	{
		*direction = way;
		return result;
	}
	// A caller without a direction cannot be told to play backwards, so a reverse transition is
	// reported as -1, no sequence.
	return way < 0 ? -1 : result;
}

int CBaseAnimating::SequenceEntryNode(int sequence)
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->EntryNode(sequence) : 0;
}

int CBaseAnimating::SequenceExitNode(int sequence)
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->ExitNode(sequence) : 0;
}

// The caller owns the returned tree and has to destroy it. Null means no model, no text or text
// that could not be parsed.
KeyValues *CBaseAnimating::SequenceKeyValues(int sequence)
{
	StudioModelHeader *model = StudioHeader();
	const char *text = model ? SequenceKeyValueText(model, sequence) : nullptr;
	if (!text)
		return nullptr;
	KeyValues *values = new KeyValues("");
	if (values->LoadFromText(model->Name(), text))
		return values;
	// A failed parse can leave a partly filled tree, which is released and not handed out.
	values->Destroy();
	return nullptr;
}

// Looks through the given key and its siblings first, then among the first key's children. The
// result points into the caller's tree and must not be destroyed separately.
KeyValues *CBaseAnimating::SequenceKeyValueBlock(KeyValues *values, const char *name)
{
	for (KeyValues *key = values; key; key = key->NextSibling())
	{
		if (!V_CompareNoCase(key->GetKeyNameText(), name))
			return key;
	}
	return values ? values->LookupKey(name) : nullptr;
}

bool CBaseAnimating::SequenceAnimDataLoaded(int sequence)
{
	StudioModelHeader *model = StudioHeader();
	// Without a model there is nothing to wait for, so the answer is true and not false.
	if (!model)
		return true;
	return SequenceAnimationsLoaded(model, sequence);
}

bool CBaseAnimating::HasAnimEvent(int sequence, int event)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return false;
	AnimEvent found;
	int index = 0;
	// NextSequenceEvent returns the position to go on from and 0 once there are no more, so the
	// index is passed back in on each turn. The window from 0 to 1 spans the whole sequence.
	while ((index = NextSequenceEvent(model, sequence, &found, 0.0f, 1.0f, index)) != 0)
	{
		if (found.m_nEvent == event)
			return true;
	}
	return false;
}

bool CBaseAnimating::SequenceBox(int sequence, Vector &mins, Vector &maxs)
{
	return SequenceBoundingBox(StudioHeader(), sequence, mins, maxs);
}

int RegisterPrivateActivityName(const char *name)
{
	return RegisterPrivateActivity(name);
}

void CBaseAnimating::ReportMissingActivity(int activity)
{
	const char *name = ActivityNameOfNumber(activity);
	// An unregistered activity has no name, and passing null for %s is undefined behaviour.
	Msg("%s has no sequence for act:%s\n", GetClassname(), name ? name : "");
}

// ---------------------------------------------------------------------------
// Cycle and events.

void CBaseAnimating::AdvanceFrame()
{
	StudioModelHeader *model = StudioHeader();
	if (!IsReady(model))
		return;
	UpdateModelWidthScale();
	if (m_flPrevAnimTime == 0.0f)
		m_flPrevAnimTime = m_flAnimTime;
	float interval = Now() - m_flAnimTime;
	// After a pause of 1 second the animation moves on by 0.2 seconds. The animation time is still
	// set to the present, so the remainder is dropped and not caught up later.
	if (interval > 0.2f)
		interval = 0.2f;
	if (interval < 0.0f)
		interval = 0.0f;
	// Returning before the times are touched lets very short steps add up until they exceed a
	// millisecond.
	if (interval <= 0.001f)
		return;
	// The old animation time must be kept before it is overwritten, as AnimTimeInterval uses the
	// difference between the two.
	m_flPrevAnimTime = m_flAnimTime;
	StoreAnimTime(Now());
	// Seconds become a share of the sequence: 0.1 seconds of a 2-second sequence at rate 1 adds
	// 0.1 * 0.5 = 0.05 to the cycle.
	AdvanceCycle(model, interval * SequenceCycleRate(model, m_nSequence) * m_flPlaybackRate);
	if (SequenceDebugOn())
		DevMsg("%5.2f : %s : %s : %5.3f\n", Now(), GetClassname(), SequenceName(m_nSequence), m_flCycle);
}

// Advances by a span the caller chooses, without the clock or the 0.2 second limit.
void CBaseAnimating::AdvanceFrameBy(float interval)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	UpdateModelWidthScale();
	StoreAnimTime(Now());
	// Dates the previous time back from the new one, so AnimTimeInterval reports the given span
	// within this tick. StoreAnimTime therefore has to come first.
	m_flPrevAnimTime = m_flAnimTime - interval;
	AdvanceCycle(model, interval * SequenceCycleRate(model, m_nSequence) * m_flPlaybackRate);
}

// The common end of both advance functions: moves the cycle, sets the finished flag and refreshes
// what depends on the pose. The flag is not cleared here; it stays set until RefreshSequenceInfo
// runs.
void CBaseAnimating::AdvanceCycle(StudioModelHeader *model, float delta)
{
	float cycle = m_flCycle + delta;
	if (cycle < 0.0f || cycle >= 1.0f)
	{
		// A looping cycle of 1.25 continues at 0.25. A non-looping one holds at 0.999, just short
		// of the end, because a cycle of 1 would count as the start of a new pass.
		if (m_bSequenceLoops)
			cycle -= std::trunc(cycle);
		else
			cycle = cycle < 0.0f ? 0.0f : 0.999f;
		// Set for looping sequences too, where it means that at least one pass has been completed.
		m_bSequenceFinished = true;
	}
	else if (cycle > LastVisibleCycle(model, m_nSequence))
	{
		// A non-looping sequence counts as finished when its fade-out begins, so its successor can
		// start while the two still blend. Looping sequences do not get here, as their limit is 1.
		m_bSequenceFinished = true;
	}
	StoreCycle(cycle);
	// Worked out again on each advance, since pose parameters can change the sequence's length and
	// the distance it covers.
	m_flGroundSpeed = ComputeGroundSpeed();

	InvalidatePhysicsRecursive(ANIMATION_CHANGED);

	CBoneCache *cache = BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
	// Bones cached at another time show the old cycle. A cache already valid for the present
	// moment is kept.
	if (cache && cache->ValidTime() != Now())
		cache->Invalidate();
}

float CBaseAnimating::AnimTimeInterval()
{
	float interval;
	if (m_flAnimTime < Now())
		interval = Now() - m_flAnimTime;
	else
		interval = m_flAnimTime - m_flPrevAnimTime;
	if (interval < 0.0f)
		interval = 0.0f;
	if (interval > 0.2f)
		interval = 0.2f;
	return interval;
}

// Sends the events passed since the previous call to the handler, or to this entity when none is
// given. Each window begins where the last one ended, so it should be called after the cycle has
// advanced.
void CBaseAnimating::FireSequenceEvents(CBaseAnimating *handler)
{
	// A stopped animation passes no events, and m_flLastEventCheck stays where it is for when it
	// resumes.
	if (m_flPlaybackRate == 0.0f)
		return;
	StudioModelHeader *model = StudioHeader();
	if (!IsReady(model) || !IsValidSequence(m_nSequence))
		return;
	if (model->SequenceDescAt(m_nSequence).m_nEventCount == 0)
		return;
	const float rate = SequenceCycleRate(model, m_nSequence) * m_flPlaybackRate;
	const float start = m_flLastEventCheck;
	// A finished non-looping sequence stops at 0.999 at most, so an event placed at cycle 1 would
	// be missed. Extending the window to 1.01 includes it.
	const float end = (!m_bSequenceLoops && m_bSequenceFinished) ? 1.01f : m_flCycle;
	// Stored before the events go out, because a handler may change the sequence and
	// RefreshSequenceInfo then sets this to 0. Storing it after the loop would undo that.
	m_flLastEventCheck = end;

	AnimEvent event;
	int index = 0;
	while ((index = NextSequenceEvent(model, m_nSequence, &event, start, end, index)) != 0)
	{
		event.m_pSource = this;
		if (rate > 0.0f)
		{
			float eventCycle = event.m_flCycle;
			// An event ahead of the current cycle belongs to the pass before the wrap. With the
			// event at 0.95, the cycle at 0.05 and a rate of 0.5, the offset is (-0.05 - 0.05) /
			// 0.5 = -0.2 seconds.
			if (eventCycle > m_flCycle)
				eventCycle -= 1.0f;
			event.m_flEventTime = AnimTimeInterval() + (eventCycle - m_flCycle) / rate + m_flAnimTime;
		}
		(handler ? handler : this)->OnAnimEvent(&event);
	}
}

// The base handler plays sounds and reports everything else as unhandled. Derived classes are
// expected to deal with their own events and pass the rest on here.
void CBaseAnimating::OnAnimEvent(AnimEvent *event)
{
	const int playSound = AnimEventNumberOfName("AE_SV_PLAYSOUND");
	// The type bits matter because an event without them may carry the same number with another
	// meaning. The test for 0 or more keeps an unregistered sound event from matching an event
	// numbered -1.
	if ((event->m_nType & AE_TYPE_NAMED) && (event->m_nType & AE_TYPE_SERVER) && event->m_nEvent == playSound &&
		playSound >= 0)
	{
		EmitSound(event->m_pOptions);
		return;
	}
	const char *name = AnimEventNameOfNumber(event->m_nEvent);
	if (name)
		DevWarning(1, "Unhandled animation event %s for %s\n", name, GetClassname());
	else
		DevWarning(1, "Unhandled animation event %d for %s\n", event->m_nEvent, GetClassname());
}

// ---------------------------------------------------------------------------
// Pose parameters and bone controllers.

int CBaseAnimating::FindPoseParameter(StudioModelHeader *model, const char *name)
{
	if (!IsReady(model) || !name)
		return 0;
	// Names are compared without regard to case, and -1 means the model has no such parameter.
	for (int i = 0; i < model->PoseParameterCount(); ++i)
	{
		if (!V_CompareNoCase(model->PoseParameterAt(i).Name(), name))
			return i;
	}
	return -1;
}

// Takes a value in the model's own units and stores it in the normalised form that is sent to
// clients. It returns the value actually set.
float CBaseAnimating::AssignPoseParameter(StudioModelHeader *model, int index, float value)
{
	if (!model || index < 0)
		return value;
	// Both limits count: the model's, because its description is read, and the array's, because
	// the result is written there.
	if (index >= model->PoseParameterCount() || index >= MAXSTUDIOPOSEPARAM)
		return 0.0f;
	// Starting from the stored value means nothing is written or reported if the encoding leaves
	// it untouched.
	float normalised = m_flPoseParameter[index];
	const float set = EncodePoseParameter(model, index, value, normalised);
	if (m_flPoseParameter[index] != normalised)
	{
		NoteNetworkVarChanged(&m_flPoseParameter[index]);
		m_flPoseParameter[index] = normalised;
	}
	return set;
}

float CBaseAnimating::AssignPoseParameterByName(StudioModelHeader *model, const char *name, float value)
{
	if (!model)
		return value;
	const int index = FindPoseParameter(model, name);
	if (index < 0)
		return value;
	return AssignPoseParameter(model, index, value);
}

float CBaseAnimating::PoseParameterValue(int index)
{
	StudioModelHeader *model = StudioHeader();
	if (!IsReady(model) || index < 0 || index >= MAXSTUDIOPOSEPARAM)
		return 0.0f;
	// The stored number is normalised, so it is converted back to the model's units, the reverse
	// of AssignPoseParameter.
	return DecodePoseParameter(model, index, m_flPoseParameter[index]);
}

float CBaseAnimating::PoseParameterByName(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	if (!IsReady(model))
		return 0.0f;
	const int index = FindPoseParameter(model, name);
	return index < 0 ? 0.0f : PoseParameterValue(index);
}

bool CBaseAnimating::PoseParameterRange(int index, float &minimum, float &maximum)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= model->PoseParameterCount())
	{
		// The outputs are filled in even on failure, so a caller that ignores the result still has
		// a usable range of 0 to 1.
		minimum = 0.0f;
		maximum = 1.0f;
		return false;
	}
	const StudioPoseParamDesc &pose = model->PoseParameterAt(index);
	minimum = pose.m_flStart;
	maximum = pose.m_flEnd;
	return true;
}

bool CBaseAnimating::SequenceUsesPoseParameter(int sequence, int index)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || !IsValidSequence(sequence))
		return false;
	const StudioSequenceDesc &desc = model->SequenceDescAt(sequence);
	for (int axis = 0; axis < 2; ++axis)
	{
		// A sequence blends over at most two axes. Their numbers are the sequence's own and have
		// to be translated to the entity's numbering before they can be compared with the index.
		if (desc.m_nParamIndex[axis] >= 0 && model->PoseIndexForSequence(sequence, desc.m_nParamIndex[axis]) == index)
			return true;
	}
	return false;
}

bool CBaseAnimating::SequenceUsesPoseParameter(int sequence, const char *name)
{
	const int index = FindPoseParameter(StudioHeader(), name);
	return index != -1 && SequenceUsesPoseParameter(sequence, index);
}

float CBaseAnimating::EdgeLimitPoseParameter(int index, float value, float base)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= model->PoseParameterCount())
		return value;
	const StudioPoseParamDesc &pose = model->PoseParameterAt(index);
	// A parameter that loops has no edge to ease towards, and one whose start equals its end has
	// no range to compress into.
	if (pose.m_flLoop != 0.0f || pose.m_flStart == pose.m_flEnd)
		return value;
	return RangeCompress(value, pose.m_flStart, pose.m_flEnd, base);
}

void CBaseAnimating::InitBoneControllers()
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	// A model may describe more controllers than the entity has slots, so the smaller count limits
	// the loop. The pose parameters below are limited the same way.
	const int controllers = model->BoneControllerCount() < MAXSTUDIOBONECTRLS ? model->BoneControllerCount()
																				: MAXSTUDIOBONECTRLS;
	for (int slot = 0; slot < controllers; ++slot)
		SetBoneControllerValue(slot, 0.0f);
	if (!model->HasVirtualModelReady())
		return;
	const int poses = model->PoseParameterCount() < MAXSTUDIOPOSEPARAM ? model->PoseParameterCount()
																		  : MAXSTUDIOPOSEPARAM;
	// The 0 is in the model's units, not the normalised form: for a parameter running from -90 to
	// 90 it is stored as 0.5.
	for (int i = 0; i < poses; ++i)
		AssignPoseParameter(model, i, 0.0f);
}

float CBaseAnimating::SetBoneControllerValue(int slot, float value)
{
	// The player's lean sets a controller every think, most often on a
	// player without a model: the header look-up is inlined rather than
	// called.
	StudioModelHeader *model = CurrentStudioHeader(this, m_pStudioHeader, m_DurationMemo.header);
	if (slot < 0 || slot >= MAXSTUDIOBONECTRLS)
		return 0.0f;
	// Without a model the value is taken as it is and the encoded one is 0
	// (what EncodeBoneController answers for no model, without the call).
	float normalised = 0.0f;
	const float set = model ? EncodeBoneController(model, slot, value, normalised) : value;
	// Most calls repeat the same value, so comparing first avoids reporting a change on each
	// think.
	if (m_flEncodedController[slot] != normalised)
	{
		NoteNetworkVarChanged(&m_flEncodedController[slot]);
		m_flEncodedController[slot] = normalised;
	}
	return set;
}

float CBaseAnimating::BoneControllerValue(int slot)
{
	if (slot < 0 || slot >= MAXSTUDIOBONECTRLS)
		return 0.0f;
	return DecodeBoneController(StudioHeader(), slot, m_flEncodedController[slot]);
}

// ---------------------------------------------------------------------------
// Body, skin and hit-box set.

void CBaseAnimating::SetBodyGroup(int group, int value)
{
	// The choices for the different groups are packed into one number. A copy is edited so that
	// AssignBody can still compare old with new and note the change before writing.
	int body = m_nBody;
	SetBodyGroupValue(StudioHeader(), body, group, value);
	AssignBody(body);
}

int CBaseAnimating::BodyGroupValueOf(int group)
{
	return BodyGroupValue(StudioHeader(), m_nBody, group);
}

const char *CBaseAnimating::BodyGroupNameOf(int group)
{
	return BodyGroupName(StudioHeader(), group);
}

int CBaseAnimating::BodyGroupIndexForName(const char *name)
{
	return BodyGroupForName(StudioHeader(), name);
}

int CBaseAnimating::BodyGroupModels(int group)
{
	return BodyGroupModelCount(StudioHeader(), group);
}

int CBaseAnimating::BodyGroupTotal()
{
	return BodyGroupCount(StudioHeader());
}

void CBaseAnimating::AssignBody(int value)
{
	if (m_nBody == value)
		return;
	NoteNetworkVarChanged(&m_nBody);
	m_nBody = value;
}

void CBaseAnimating::AssignSkin(int value)
{
	if (m_nSkin == value)
		return;
	NoteNetworkVarChanged(&m_nSkin);
	m_nSkin = value;
}

// Sent in 2 unsigned bits, so clients can tell sets 0 to 3 apart.
void CBaseAnimating::SetHitboxSet(int set)
{
	if (m_nHitboxSet == set)
		return;
	NoteNetworkVarChanged(&m_nHitboxSet);
	m_nHitboxSet = set;
}

void CBaseAnimating::SetHitboxSetByName(const char *name)
{
	SetHitboxSet(HitboxSetForName(StudioHeader(), name));
}

const char *CBaseAnimating::CurrentHitboxSetName()
{
	return HitboxSetName(StudioHeader(), m_nHitboxSet);
}

int CBaseAnimating::HitboxSetTotal()
{
	return ModelHitboxSetCount(StudioHeader());
}

// ---------------------------------------------------------------------------
// Client-side animation and parities.

void CBaseAnimating::TurnOnClientSideAnimation()
{
	if (m_bClientSideAnimation)
		return;
	NoteNetworkVarChanged(&m_bClientSideAnimation);
	m_bClientSideAnimation = true;
}

void CBaseAnimating::ForceActivityReindex()
{
	if (StudioModelHeader *model = StudioHeader())
		model->StampActivityListVersion(ActivityListVersion() - 1);
}

void CBaseAnimating::ForceEventReindex()
{
	if (StudioModelHeader *model = StudioHeader())
		model->StampEventListVersion(AnimEventListVersion() - 1);
}

void CBaseAnimating::ToggleClientFrameReset()
{
	NoteNetworkVarChanged(&m_bClientSideFrameReset);
	// Clients react to the change and not to the value, so flipping it is enough to signal one
	// reset. Two flips between updates would cancel out.
	m_bClientSideFrameReset = !m_bClientSideFrameReset;
}

void CBaseAnimating::TriggerMuzzleFlash()
{
	NoteNetworkVarChanged(&m_nMuzzleFlashParity);
	// Counts 0, 1, 2, 3 and back to 0, matching the 2 network bits. Each flash changes the value,
	// so clients notice one even when flashes follow each other closely.
	m_nMuzzleFlashParity = static_cast<uint8>((m_nMuzzleFlashParity + 1) % 4);
}

// ---------------------------------------------------------------------------
// Flex controllers.

const char *CBaseAnimating::FlexControllerName(int index)
{
	StudioModelHeader *model = StudioHeader();
	// Null covers just the missing model; the index has to be one the model really has.
	return model ? model->FlexControllerAt(index)->Name() : nullptr;
}

const char *CBaseAnimating::FlexControllerType(int index)
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->FlexControllerAt(index)->TypeName() : nullptr;
}

const char *CBaseAnimating::FlexDescFacsName(int index)
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->FlexDescAt(index)->FacsName() : nullptr;
}

// ---------------------------------------------------------------------------
// Debug text and restore.

int CBaseAnimating::DrawDebugText()
{
	// The base class prints first and returns the next free line. Returning the advanced number
	// lets a derived class carry on below without overwriting.
	int line = BaseClass::DrawDebugText();
	if (m_debugOverlays & OVERLAY_TEXT_BIT)
	{
		char text[256];
		snprintf(text, sizeof(text), "Sequence: (%3d) %s", m_nSequence, SequenceName(m_nSequence));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		const char *activity = SequenceActivityName(m_nSequence);
		if (activity && *activity)
		{
			snprintf(text, sizeof(text), "Activity %s", activity);
			DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
		}
		snprintf(text, sizeof(text), "Cycle: %.5f (%.5f)", m_flCycle, m_flAnimTime);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	StudioModelHeader *model = StudioHeader();
	if ((m_debugOverlays & OVERLAY_ATTACHMENTS_BIT) && model)
	{
		const int count = model->AttachmentCount();
		// Attachments are numbered from 1 for AttachmentToWorld but from 0 in the model's own
		// list, hence the i - 1 in the label below.
		for (int i = 1; i <= count; ++i)
		{
			Matrix3x4 matrix;
			if (!AttachmentToWorld(i, matrix))
				continue;
			Vector origin, forward, right, up;
			Matrix3x4ColumnToVector(matrix, 3, origin);
			Matrix3x4ColumnToVector(matrix, 0, forward);
			Matrix3x4ColumnToVector(matrix, 1, right);
			Matrix3x4ColumnToVector(matrix, 2, up);
			// Each axis is 4 units long: red for the first, green for the second, blue for the
			// third. The short lifetime suits a display that is drawn again continually.
			DebugDraw::Line(origin, origin + forward * 4.0f, 255, 0, 0, true, 0.05f);
			DebugDraw::Line(origin, origin + right * 4.0f, 0, 255, 0, true, 0.05f);
			DebugDraw::Line(origin, origin + up * 4.0f, 0, 0, 255, true, 0.05f);
			char text[256];
			snprintf(text, sizeof(text), " < %s (%d)", model->AttachmentAt(i - 1).Name(), i);
			DebugDraw::Text(origin, text, true, 0.05f);
		}
	}
	return line;
}

void CBaseAnimating::AfterRestore()
{
	BaseClass::AfterRestore();
	StudioModelHeader *model = StudioHeader();
	// The model may have fewer sequences than when the game was saved, so a number out of range
	// falls back to 0. A value of -1 is kept, as RefreshSequenceInfo turns it into 0 itself.
	if (m_nSequence != -1 && model && (m_nSequence < 0 || m_nSequence >= model->SequenceCount()))
		m_nSequence = 0;
	// The floor estimate is not among the saved fields, so it starts again from the height of the
	// restored origin.
	m_flIkFloorEstimate = GetLocalOrigin().z;
}
