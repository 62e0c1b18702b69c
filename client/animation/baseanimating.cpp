/*
 * Keeps an animated model's sequence, cycle, pose parameters, bone controllers and ragdoll in step
 * with network updates and the clock. Values saved before an update are compared after it, and a
 * changed cycle or sequence invalidates the animation of the hierarchy. The cycle comes either
 * from the server, smoothed by interpolation, or from the client, which steps it in
 * UpdateClientSideAnimations through a shared list. Model data is reached through StudioHeader,
 * and OnModelChanged rebuilds the storage sized from it. The tables at the end name the networked
 * and predicted fields.
 */
#include "client/animation/baseanimating.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "client/animation/clientragdoll.h"
#include "client/animation/followbonemap.h"
#include "client/core/entity/receiveproxies.h"
#include "client/physics/ragdoll.h"
#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/receivetable.h"
#include "client/animation/distancefade.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "game/clientclass.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/modelcachelock.h"
#include "game_shared/util/gametime.h"
#include "tier0/vprof.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

// The shared animation code reads models through the client's model
// information.
IModelInfo *StudioModelInfo()
{
	return modelinfoclient;
}

namespace
{
// An entry of the client-side animation list: bit 0 of flags = animate
// this frame.
struct ClientSideAnimationEntry
{
	// Not owned. The entity keeps this slot's number in m_iAnimListIndex and its destructor takes
	// the entry out, so the pointer does not outlive the entity.
	C_BaseAnimating *m_pEntity;
	unsigned int m_Flags;
};
const unsigned int FCLIENTANIM_SEQUENCE_CYCLE = 0x1;

CUtlVector<ClientSideAnimationEntry> &ClientSideAnimationList()
{
	// Built on first use, so the list exists whichever static object or entity asks for it first.
	static CUtlVector<ClientSideAnimationEntry> s_List;
	return s_List;
}

// Histories of the cycle when the client advances it itself: an animation
// variable left out of automatic interpolation.
int CycleHistoryFlags(bool clientSideAnimation)
{
	return clientSideAnimation ? (LATCH_ANIMATION_VAR | EXCLUDE_AUTO_INTERPOLATE) : LATCH_ANIMATION_VAR;
}

bool SequenceLoops(StudioModelHeader *model, int sequence)
{
	return (SequenceFlags(model, sequence) & STUDIO_LOOPING) != 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Life.

C_BaseAnimating::C_BaseAnimating()
	: m_iv_flPoseParameter("C_BaseAnimating::m_iv_flPoseParameter"),
	  m_iv_flEncodedController("C_BaseAnimating::m_iv_flEncodedController"),
	  m_iv_flCycle("C_BaseAnimating::m_iv_flCycle")
{
	RegisterAnimationHistories();
}

C_BaseAnimating::~C_BaseAnimating()
{
	// Must happen while the object is still whole: the list holds a raw pointer to this entity,
	// and the next animation pass would follow it.
	RemoveFromClientSideAnimationList();
	DestroyCableRopes();
	delete m_pIkState;
	m_pIkState = nullptr;
	delete m_pBoneMergeMap;
	m_pBoneMergeMap = nullptr;
	BoneCacheDestroy(m_hHitboxBoneCache);
	m_hHitboxBoneCache = 0;
	delete m_pStudioHeader;
	m_pStudioHeader = nullptr;
	delete m_pRagdollPose;
	m_pRagdollPose = nullptr;
	delete m_pRagdoll;
	m_pRagdoll = nullptr;
	m_Mouth.Clear();
	m_SequenceTransitions.m_Entries.Purge();
}

void C_BaseAnimating::RegisterAnimationHistories()
{
	// Each history is tied to the address of the field it feeds. The same addresses serve as keys
	// when RefreshAnimationHistories drops the entries.
	ChangeInterpolationEntry(m_flEncodedController, &m_iv_flEncodedController, LATCH_ANIMATION_VAR, true);
	ChangeInterpolationEntry(m_flPoseParameter, &m_iv_flPoseParameter, LATCH_ANIMATION_VAR, true);
	ChangeInterpolationEntry(&m_flCycle, &m_iv_flCycle, CycleHistoryFlags(m_bClientSideAnimation), true);
}

void C_BaseAnimating::RefreshAnimationHistories()
{
	StudioModelHeader *model = StudioHeader();
	// Predicted entities, and those prediction created, get these values from prediction, so
	// interpolating received samples into the same fields would overwrite them. Without a ready
	// model the element counts are not known either, and the entries are dropped too.
	if (!IsPredictionActive() && !WasCreatedByPrediction() && model && model->HasVirtualModelReady())
	{
		RegisterAnimationHistories();
		return;
	}
	DropInterpolationEntry(m_flEncodedController);
	DropInterpolationEntry(m_flPoseParameter);
	DropInterpolationEntry(&m_flCycle);
}

void C_BaseAnimating::SetPredictionActive(bool active)
{
	BaseClass::SetPredictionActive(active);
	RefreshAnimationHistories();
}

StudioModelHeader *C_BaseAnimating::StudioHeader()
{
	const EngineModel *model = GetModelPointer();
	if (!model || !modelinfoclient || modelinfoclient->GetModelType(model) != MODEL_TYPE_STUDIO)
		return nullptr;
	if (!m_pStudioHeader)
		m_pStudioHeader = new StudioModelHeader(mdlcache);
	// The wrapper is kept between calls and attached again only when it is no longer current or
	// holds no header. Callers must expect null, both for models that are not studio models and
	// when attaching fails.
	if (m_pStudioHeader->IsCurrent() && m_pStudioHeader->Header())
		return m_pStudioHeader;
	m_pStudioHeader->Attach(modelinfoclient->GetStudiomodel(model));
	return m_pStudioHeader->IsCurrent() && m_pStudioHeader->Header() ? m_pStudioHeader : nullptr;
}

void C_BaseAnimating::OnModelChanged()
{
	// The old wrapper and the queued transitions refer to the previous model's data and sequence
	// numbers, so both go before StudioHeader builds a wrapper for the new model.
	delete m_pStudioHeader;
	m_pStudioHeader = nullptr;
	m_SequenceTransitions.m_Entries.RemoveAll();
	StudioModelHeader *model = StudioHeader();
	if (GetModelPointer())
		RefreshAnimationHistories();
	// Everything below is sized from the model. When it is not ready, the bone, attachment and
	// controller storage stays as it was.
	if (!model || !model->HasVirtualModelReady())
		return;
	// One behind the current counter, so bones computed for the old model cannot pass as this
	// frame's.
	m_iBoneCacheFrame = GetBoneCacheFrame() - 1;
	delete m_pBoneMergeMap;
	m_pBoneMergeMap = nullptr;
	BoneCacheDestroy(m_hHitboxBoneCache);
	m_hHitboxBoneCache = 0;

	const int bones = model->BoneCount();
	if (m_CachedBones.Count() != bones)
	{
		m_CachedBones.SetCount(bones);
		for (int i = 0; i < bones; ++i)
			SetIdentityMatrix3x4(m_CachedBones[i]);
	}
	// The accessor holds a raw pointer into m_CachedBones, so it is set only after SetCount, which
	// may move the storage.
	m_BoneAccess = CBoneAccessor{this, m_CachedBones.Base(), 0, 0};
	delete m_pIkState;
	m_pIkState = nullptr;
	if (m_AttachmentPlacements.Count() != model->AttachmentCount())
	{
		m_AttachmentPlacements.SetCount(model->AttachmentCount());
		// Until bones are set up, new attachments sit at the entity's own origin and angles
		// instead of holding uninitialised placements.
		for (int i = 0; i < m_AttachmentPlacements.Count(); ++i)
			m_AttachmentPlacements[i] = AttachmentPlacement{GetAbsoluteOrigin(), GetAbsoluteAngles()};
	}

	const int poses = model->PoseParameterCount() < MAXSTUDIOPOSEPARAM ? model->PoseParameterCount()
																		 : MAXSTUDIOPOSEPARAM;
	// Clamped to the fixed size of m_flPoseParameter; a model with more parameters has the surplus
	// ignored here.
	m_iv_flPoseParameter.SetElementCount(poses);
	for (int i = 0; i < poses; ++i)
		m_iv_flPoseParameter.SetLooping(i, model->PoseParameterAt(i).m_flLoop != 0.0f);
	// An entity with index -1 has no server counterpart to send its pose parameters, so they start
	// from value 0 here. Other entities keep what they received.
	if (m_nEntityIndex == -1)
	{
		for (int i = 0; i < poses; ++i)
			SetPoseParameter(i, 0.0f);
	}

	int controllers = model->BoneControllerCount();
	if (controllers > MAXSTUDIOBONECTRLS)
		controllers = MAXSTUDIOBONECTRLS;
	m_iv_flEncodedController.SetElementCount(controllers);
	for (int i = 0; i < controllers; ++i)
	{
		const StudioBoneController *controller = BoneControllerForInput(model, i);
		// A controller that turns full circle must interpolate across its seam by the short way,
		// hence the looping mark. An input without a controller counts as not looping.
		m_iv_flEncodedController.SetLooping(i, controller && (controller->m_nType & STUDIO_RLOOP) != 0);
		SetBoneControllerValue(i, 0.0f);
	}

	BuildCableRopes();
	const int eyes = FindAttachmentByName(model, "eyes");
	// Stored one higher than the found index so that 0 can mean "none": an attachment found at
	// index 2 is kept as 3.
	m_iEyesAttachment = eyes >= 0 ? eyes + 1 : 0;
	if (WantsInterpolation())
		AddToInterpolationList();
	if (model->AttachmentCount() > 0)
		m_iEFlags |= EFL_KEEP_PARTITION_CURRENT;
}

// ---------------------------------------------------------------------------
// Sequences and the cycle.

void C_BaseAnimating::AssignCycle(float cycle)
{
	if (cycle == m_flCycle)
		return;
	// Written only on a real change, since invalidating reaches the whole hierarchy. Code that
	// sets m_flCycle directly must invalidate for itself, as PostDataUpdate and OnDataChanged do.
	m_flCycle = cycle;
	InvalidateHierarchy(ANIMATION_CHANGED);
}

void C_BaseAnimating::AssignSequence(int sequence)
{
	if (sequence == m_nSequence)
		return;
	m_nSequence = sequence;
	InvalidateHierarchy(ANIMATION_CHANGED);
	// The list entry's flag and the transition queue depend on the sequence, so both are refreshed
	// at once. For an entity not in the list this does nothing.
	if (m_bClientSideAnimation)
		UpdateClientSideAnimationEntry();
}

float C_BaseAnimating::SequenceDuration(StudioModelHeader *model, int sequence)
{
	if (!model)
		return 0.1f;
	// The 0.1 second fallback, for a missing model as for a bad index, keeps callers that divide
	// by the duration away from zero.
	if (sequence < 0 || sequence >= model->SequenceCount())
	{
		DevWarning(2, "C_BaseAnimating::SequenceDuration( %d ) out of range\n", sequence);
		return 0.1f;
	}
	return ::SequenceDuration(model, sequence, m_flPoseParameter);
}

float C_BaseAnimating::SequenceCycleRate(StudioModelHeader *model, int sequence)
{
	return model ? SequenceCyclesPerSecond(model, sequence, m_flPoseParameter) : 0.0f;
}

float C_BaseAnimating::SequenceGroundSpeed(StudioModelHeader *model, int sequence)
{
	const float duration = SequenceDuration(model, sequence);
	if (duration <= 0.0f)
		return 0.0f;
	Vector motion;
	GetSequenceLinearMotion(model, sequence, m_flPoseParameter, motion);
	return motion.Length() / duration;
}

Vector C_BaseAnimating::SequenceLinearVelocity(StudioModelHeader *model)
{
	// Velocity of one sequence: its whole motion divided by its duration. An invalid sequence
	// keeps zero motion, so it contributes no speed.
	auto velocity = [&](int sequence) {
		Vector motion(0.0f, 0.0f, 0.0f);
		const float duration = SequenceDuration(model, sequence); // warns out of range, 0.1 then
		if (model && sequence >= 0 && sequence < model->SequenceCount())
			GetSequenceLinearMotion(model, sequence, m_flPoseParameter, motion);
		return motion * (1.0f / duration);
	};
	Vector result = velocity(m_nSequence);
	// Starts at the entry before the last and walks towards the oldest, pulling the result towards
	// each entry by its weight. With 100 units a second from the current sequence and an older one
	// at 20 with weight 0.25, the result is 100 + (20 - 100) * 0.25 = 80.
	for (int i = m_SequenceTransitions.Count() - 2; i >= 0; --i)
	{
		const C_AnimationLayer &entry = m_SequenceTransitions.Entry(i);
		result = result + (velocity(entry.m_nSequence) - result) * entry.m_flWeight;
	}
	return result;
}

int C_BaseAnimating::FindSequenceByName(const char *name)
{
	return SequenceForName(StudioHeader(), name);
}

int C_BaseAnimating::SelectWeightedSequence(int activity)
{
	// The current sequence goes along as a third argument, so the choice can take into account
	// what is already playing.
	return ::SelectWeightedSequence(StudioHeader(), activity, m_nSequence);
}

int C_BaseAnimating::ActivityOfSequence(int sequence)
{
	return ::ActivityOfSequence(StudioHeader(), sequence);
}

const char *C_BaseAnimating::SequenceName(int sequence)
{
	return SequenceNameOf(StudioHeader(), sequence);
}

const char *C_BaseAnimating::SequenceActivityName(int sequence)
{
	return SequenceActivityNameOf(StudioHeader(), sequence);
}

void C_BaseAnimating::RefreshSequenceInfo()
{
	// -1 stands for no sequence; the values below need a real one, so it becomes 0 first.
	if (m_nSequence == -1)
		AssignSequence(0);
	StudioModelHeader *model = StudioHeader();
	m_flSequenceGroundSpeed = SequenceGroundSpeed(model, m_nSequence);
	// The parities are received values: counted on in unsigned steps, they
	// stay within 0 .. 7 whatever arrived.
	m_nResetEventsParity = static_cast<int>((static_cast<unsigned>(m_nResetEventsParity) + 1u) % 8u);
	m_flPlaybackRate = 1.0f;
	m_bSequenceDone = false;
	m_nEventCheck = 0;
	// NoteSequenceTransition compares this counter with the handled one, so restarting the same
	// sequence number still shows as a change. It steps from 7 back to 0.
	m_nNewSequenceParity = static_cast<int>((static_cast<unsigned>(m_nNewSequenceParity) + 1u) % 8u);
	if (model && m_nSequence >= 0 && m_nSequence < model->SequenceCount())
		IndexSequenceEvents(&model->SequenceDescAt(m_nSequence));
}

bool C_BaseAnimating::WrapCycle(StudioModelHeader *model, float &cycle)
{
	// Returns true when the cycle arrived outside 0 up to but not including 1. A looping sequence
	// drops the whole part, 1.25 becoming 0.25; a one-shot sequence is held at the nearer end,
	// 1.25 becoming 1.
	if (cycle >= 0.0f && cycle < 1.0f)
		return false;
	if (SequenceLoops(model, m_nSequence))
		cycle -= static_cast<float>(static_cast<int>(cycle));
	else
		cycle = cycle < 0.0f ? 0.0f : 1.0f;
	return true;
}

void C_BaseAnimating::AdvanceFrame()
{
	if (m_bClientSideAnimation)
		return;
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	float interval = Now() - m_flAnimTime;
	// After a long gap the animation moves at most 0.2 seconds, so a hitch does not make it leap.
	if (interval > 0.2f)
		interval = 0.2f;
	// A step this short is skipped without touching m_flAnimTime, so the time is not lost: it adds
	// to the next call's interval.
	if (interval <= 0.001f)
		return;
	const float rate = SequenceCycleRate(model, m_nSequence);
	m_flAnimTime = Now();
	float cycle = rate * m_flPlaybackRate * interval + m_flCycle;
	// Set for looping sequences too: at a rate of 0.5 a second and an interval of 0.1, a cycle of
	// 0.98 reaches 1.03, wraps to 0.03 and counts as done.
	if (WrapCycle(model, cycle))
		m_bSequenceDone = true;
	AssignCycle(cycle);
	m_flSequenceGroundSpeed = SequenceGroundSpeed(model, m_nSequence);
}

float C_BaseAnimating::AdvanceCycle(float interval)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return 0.0f;
	// An interval of 0 asks for the time since the last step to be measured here; another value is
	// taken as given and skips the minimum-step test.
	if (interval == 0.0f)
	{
		interval = Now() - m_flAnimTime;
		if (interval <= 0.001f)
			return 0.0f;
	}
	// An animation time of 0 means that the animation was never stepped. Measuring from 0 would
	// count the whole game clock, so the first step moves by no time and only stamps m_flAnimTime
	// below.
	if (m_flAnimTime == 0.0f)
		interval = 0.0f;
	float delta = SequenceCycleRate(model, m_nSequence) * m_flPlaybackRate * interval;

	// A latched cycle is a target to steer towards; -1 means there is none.
	const float latch = GetCycleLatch();
	if (latch != -1.0f)
	{
		float diff = latch - m_flCycle;
		bool correct = false;
		// A latch far behind is taken to have wrapped already. With the latch at 0.1 and the cycle
		// at 0.95, the difference of -0.85 becomes 0.15. A latch only slightly behind is left
		// alone, so the animation is not pulled backwards.
		if (diff < -0.8f)
		{
			diff += 1.0f;
			correct = true;
		}
		else if (diff > 0.0f)
			correct = true;
		if (correct)
		{
			// Goes halfway between the normal step and the full correction, and at most 0.1 of a
			// cycle, so the catch-up is spread out instead of seen as a jump. A difference of 0.15
			// and a step of 0.02 give 0.085.
			float corrected = (diff + delta) * 0.5f;
			if (corrected > 0.1f)
				corrected = 0.1f;
			DevMsg(2, "(%d): Cycle latch used to correct %.2f in to %.2f instead of %.2f.\n", m_nEntityIndex,
				m_flCycle, m_flCycle + corrected, m_flCycle + delta);
			delta = corrected;
		}
		// Used once, whether or not it led to a correction; otherwise the same old target would
		// steer every later step.
		SetCycleLatch(-1.0f);
	}

	m_flAnimTime = Now();
	float cycle = m_flCycle + delta;
	WrapCycle(model, cycle);
	AssignCycle(cycle);
	return interval;
}

void C_BaseAnimating::RunClientSideAnimation()
{
	if (!m_bClientSideAnimation || m_nSequence == -1)
		return;
	// The histories are latched before the cycle moves on. The 0 passed next makes AdvanceCycle
	// measure the elapsed time itself.
	LatchHistories(LATCH_ANIMATION_VAR);
	AdvanceCycle(0.0f);
}

// ---------------------------------------------------------------------------
// The client-side animation list.

void C_BaseAnimating::AddToClientSideAnimationList()
{
	// -1 means not in the list. PostDataUpdate calls this on every update of a client-animated
	// entity, so a repeated call must not add a second entry.
	if (m_iAnimListIndex != -1)
		return;
	m_iAnimListIndex = ClientSideAnimationList().AddToTail(ClientSideAnimationEntry{this, 0});
	UpdateClientSideAnimationEntry();
}

void C_BaseAnimating::RemoveFromClientSideAnimationList()
{
	if (m_iAnimListIndex == -1)
		return;
	CUtlVector<ClientSideAnimationEntry> &list = ClientSideAnimationList();
	const int last = list.Count() - 1;
	if (m_iAnimListIndex != last)
	{
		// The last entry fills the gap, so removal needs no shifting, but the order of the list is
		// not kept. Removing slot 1 of 4 moves entry 3 to slot 1, and that entity's own index must
		// follow or its later removal would hit the wrong slot.
		list[m_iAnimListIndex] = list[last];
		list[m_iAnimListIndex].m_pEntity->m_iAnimListIndex = m_iAnimListIndex;
	}
	list.Remove(last);
	m_iAnimListIndex = -1;
}

void C_BaseAnimating::UpdateClientSideAnimationEntry()
{
	if (!m_bClientSideAnimation || m_iAnimListIndex == -1)
		return;
	CModelCacheLock lock;
	// The answer is stored, not asked again during the frame pass, so an entity that starts or
	// stops wanting animation must come through here to be noticed.
	ClientSideAnimationList()[m_iAnimListIndex].m_Flags = WantsClientAnimation() ? FCLIENTANIM_SEQUENCE_CYCLE : 0;
	NoteSequenceTransition(StudioHeader());
}

void C_BaseAnimating::NoteSequenceTransition(StudioModelHeader *model)
{
	// The parity mismatch reports a restart even when the sequence number is the same, and
	// EF_NOINTERP turns the last argument off.
	m_SequenceTransitions.NoteSequenceChange(model, m_nSequence, m_nNewSequenceParity != m_nHandledNewSequenceParity,
		!(m_fEffects & EF_NOINTERP));
}

void UpdateClientSideAnimations()
{
	CallJournal_RecordFrame("UpdateClientSideAnimations");
	CVProfScope scope("UpdateClientSideAnimations", 0, "Client Animation");
	CUtlVector<ClientSideAnimationEntry> &list = ClientSideAnimationList();
	for (int i = 0; i < list.Count(); ++i)
	{
		// An entry with the bit clear keeps its place in the list and is only passed over.
		if (list[i].m_Flags & FCLIENTANIM_SEQUENCE_CYCLE)
			list[i].m_pEntity->RunClientSideAnimation();
	}
}

// ---------------------------------------------------------------------------
// Pose parameters, bone controllers, bones and hit-box sets.

int C_BaseAnimating::LookupPoseParameter(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	// Two failures give different answers: 0 without a model or a name, -1 when the model has no
	// parameter of that name. SetPoseParameter leaves the stored values alone for -1.
	if (!model || !name)
		return 0;
	for (int i = 0; i < model->PoseParameterCount(); ++i)
	{
		if (V_CompareNoCase(model->PoseParameterAt(i).Name(), name) == 0)
			return i;
	}
	return -1;
}

float C_BaseAnimating::SetPoseParameter(int index, float value)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= MAXSTUDIOPOSEPARAM)
		return value;
	// Starts from the stored value, so a parameter that EncodePoseParameter does not write stays
	// as it was. The array holds the encoded form; the return value is what the encoder reports as
	// set.
	float normalised = m_flPoseParameter[index];
	const float set = EncodePoseParameter(model, index, value, normalised);
	m_flPoseParameter[index] = normalised;
	return set;
}

float C_BaseAnimating::SetPoseParameter(const char *name, float value)
{
	return SetPoseParameter(LookupPoseParameter(name), value);
}

float C_BaseAnimating::GetPoseParameter(int index)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= MAXSTUDIOPOSEPARAM || index >= model->PoseParameterCount())
		return 0.0f;
	return DecodePoseParameter(model, index, m_flPoseParameter[index]);
}

void C_BaseAnimating::GetBoneControllerValues(float controllers[MAXSTUDIOBONECTRLS])
{
	for (int i = 0; i < MAXSTUDIOBONECTRLS; ++i)
		controllers[i] = m_flEncodedController[i];
}

float C_BaseAnimating::SetBoneControllerValue(int index, float value)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || index < 0 || index >= MAXSTUDIOBONECTRLS)
		return value;
	float normalised = m_flEncodedController[index];
	const float set = EncodeBoneController(model, index, value, normalised);
	m_flEncodedController[index] = normalised;
	return set;
}

void C_BaseAnimating::CopyPoseParameters(StudioModelHeader *model, float *out)
{
	if (!model)
		return;
	// Writes no more entries than the model has parameters, and none without a model, so the
	// caller must have filled the rest of the array if it reads it.
	int count = model->PoseParameterCount();
	if (count > MAXSTUDIOPOSEPARAM)
		count = MAXSTUDIOPOSEPARAM;
	for (int i = 0; i < count; ++i)
		out[i] = m_flPoseParameter[i];
}

int C_BaseAnimating::LookupBone(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	return model && name ? StudioBoneIndexByName(model, name) : -1;
}

int C_BaseAnimating::HitboxSetCount()
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->HitboxSetCount() : 0;
}

int C_BaseAnimating::HitboxSet()
{
	// The set number is received, so it is checked against the current model; a number the model
	// lacks gives -1.
	return m_nHitboxSet >= 0 && m_nHitboxSet < HitboxSetCount() ? m_nHitboxSet : -1;
}

int C_BaseAnimating::GetFadeAlpha()
{
	return ComputeDistanceFadeAlpha(this, m_fadeMinDist, m_fadeMaxDist, m_flFadeScale);
}

// Client-side animation decides first; otherwise the listed movement types answer no and the
// others yes.
bool C_BaseAnimating::AnimatesItself()
{
	if (m_bClientSideAnimation)
		return true;
	switch (m_MoveType)
	{
	case MOVETYPE_NONE:
	case MOVETYPE_WALK:
	case MOVETYPE_STEP:
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
		return false;
	default:
		return true;
	}
}

// ---------------------------------------------------------------------------
// Network updates.

void C_BaseAnimating::BeforeDataChange(int updateType)
{
	BaseClass::BeforeDataChange(updateType);
	// Saved because OnDataChanged looks for a flip of the flag, not for its value.
	m_bLastFrameReset = m_bClientSideFrameReset;
}

void C_BaseAnimating::BeforeDataUpdate(int updateType)
{
	// Saved before the incoming values are written over the fields; PostDataUpdate needs them to
	// restore a client-run cycle and to see what changed.
	m_flCycleBeforeUpdate = m_flCycle;
	m_nSequenceBeforeUpdate = m_nSequence;
	BaseClass::BeforeDataUpdate(updateType);
}

void C_BaseAnimating::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	if (m_bClientSideAnimation)
	{
		// The client runs the cycle itself: the server's is dropped.
		if (m_flCycle != m_flCycleBeforeUpdate)
		{
			m_flCycle = m_flCycleBeforeUpdate;
			InvalidateHierarchy(ANIMATION_CHANGED);
		}
		AddToClientSideAnimationList();
	}
	else
		RemoveFromClientSideAnimationList();

	// For a client-run entity the cycle was restored above, so only a new sequence can lead in
	// here.
	if (m_flCycle != m_flCycleBeforeUpdate || m_nSequence != m_nSequenceBeforeUpdate)
	{
		InvalidateHierarchy(ANIMATION_CHANGED);
		if (m_bClientSideAnimation)
			UpdateClientSideAnimationEntry();
	}

	if (m_nNewSequenceParity != m_nHandledNewSequenceParity)
	{
		CModelCacheLock lock;
		StudioModelHeader *model = StudioHeader();
		// Samples of the old sequence say nothing about the new one: blending 0.9 of one with 0.1
		// of the next would show a frame belonging to neither. Static-prop models keep their
		// history.
		if (!model || !(model->Header()->m_nFlags & STUDIOHDR_FLAGS_STATIC_PROP))
			m_iv_flCycle.ClearHistory();
	}
}

void C_BaseAnimating::OnDataChanged(int updateType)
{
	// While a ragdoll exists, a newly received sequence is undone and playback stopped, so the
	// animation underneath stays where it was.
	if (m_pRagdoll && m_nSequence != m_nPrevSequence)
	{
		AssignSequence(m_nPrevSequence);
		m_flPlaybackRate = 0.0f;
	}
	// The ragdoll is gone: the sequence put aside for it comes back, and -1 marks it as used so
	// that this happens once.
	if (!m_pRagdoll && m_nSequenceBeforeRagdoll != -1)
	{
		AssignSequence(m_nSequenceBeforeRagdoll);
		m_nSequenceBeforeRagdoll = -1;
	}
	if (updateType == DATA_UPDATE_CREATED)
	{
		m_nPrevSequence = -1;
		m_nSequenceBeforeRagdoll = -1;
	}
	const EngineModel *received = modelinfoclient ? modelinfoclient->GetModel(m_nModelIndex) : nullptr;
	// Compared before the base class handles the update, while the entity can still hold its old
	// model; both the history reset and the sequence check below depend on the answer.
	const bool modelChanged = received != GetModelPointer();
	BaseClass::OnDataChanged(updateType);

	if (updateType == DATA_UPDATE_CREATED || modelChanged)
	{
		ResetHistories();
		StudioModelHeader *model = StudioHeader();
		if (model)
		{
			for (int i = 0; i < model->PoseParameterCount(); ++i)
			{
				// A model with a pose parameter named "mouth", in upper or lower case, asks for
				// the sound envelope that drives it.
				if (V_CompareNoCase(model->PoseParameterAt(i).Name(), "mouth") == 0)
					m_Mouth.m_bNeedsEnvelope = 1;
			}
		}
	}
	if (modelChanged || m_nSequence != m_nPrevSequence)
	{
		InvalidateHierarchy(ANIMATION_CHANGED);
		m_nPrevSequence = m_nSequence;
	}
	// Either direction of the flip restarts the cycle, so the server can ask again without first
	// clearing the flag.
	if (m_bClientSideAnimation && m_bClientSideFrameReset != m_bLastFrameReset && m_flCycle != 0.0f)
	{
		m_flCycle = 0.0f;
		InvalidateHierarchy(ANIMATION_CHANGED);
	}

	// Ragdolls: a character the server ragdolls leaves a client ragdoll in
	// its place and hides; one the server brings back drops its ragdoll.
	if (m_nRenderFX == kRenderFxRagdoll)
	{
		if (!m_bRagdollBuilt)
		{
			// The received placement is applied and the absolute transform recomputed first, so
			// the ragdoll is built where the entity now stands and not at its interpolated
			// position.
			ApplyNetworkedPlacement(true);
			RecomputeAbsoluteTransform();
			SpawnClientRagdoll(true);
		}
		else if (!m_pRagdoll)
		{
			// The ragdoll was built earlier but is no longer held here, so the entity is hidden;
			// otherwise the animated model would show again in its place.
			SetEffectFlags(m_fEffects | EF_NODRAW);
		}
	}
	else if (m_pRagdoll)
	{
		ClearRagdoll();
	}
	if ((m_fEffects & EF_NOINTERP) && m_pRagdollPose && m_pRagdollPose->m_bActive)
	{
		Msg("delete ragdoll due to nointerp\n");
		delete m_pRagdollPose;
		m_pRagdollPose = nullptr;
	}
}

void C_BaseAnimating::NotifyTransmitState(int state)
{
	BaseClass::NotifyTransmitState(state);
	if (state == SHOULDTRANSMIT_START)
	{
		// Marks the current counters as already handled, so an entity coming back into view does
		// not play muzzle flashes or events that happened while it was away.
		m_nHandledMuzzleFlashParity = m_nMuzzleFlashParity;
		m_nHandledResetEventsParity = m_nResetEventsParity;
		m_nEventsSequence = m_nSequence;
	}
}

bool C_BaseAnimating::InterpolateForTime(float time)
{
	// A ragdolled entity skips interpolation altogether, which would otherwise pull it back
	// towards received samples.
	if (m_pRagdoll)
		return true;
	// For a looping sequence, samples of 0.9 and 0.1 must pass through the end of the cycle, not
	// run back through 0.5. A client-run cycle is not interpolated automatically and needs no
	// mark.
	if (!m_bClientSideAnimation)
		m_iv_flCycle.SetLooping(0, SequenceLoops(StudioHeader(), m_nSequence));
	const float cycle = m_flCycle;
	BaseClass::InterpolateForTime(time);
	if (m_flCycle != cycle)
		InvalidateHierarchy(ANIMATION_CHANGED);
	return true;
}

void C_BaseAnimating::ResetHistories()
{
	// The IK state builds on earlier frames just as the histories do, so a reset that kept it
	// could carry old positions over.
	delete m_pIkState;
	m_pIkState = nullptr;
	BaseClass::ResetHistories();
}

void C_BaseAnimating::ClearState()
{
	m_Mouth.Clear();
	BaseClass::ClearState();
}

void C_BaseAnimating::SimulateFrame()
{
	// No events fire in a frame that takes no time, such as while paused.
	if (gpGlobals && gpGlobals->m_flFrameTime != 0.0f)
		FireSequenceEvents(StudioHeader());
	UpdateFrameEffects();
	// Catches a ragdoll left over after the render effect was changed without a network update.
	if (m_nSequence != -1 && m_pRagdoll && m_nRenderFX != kRenderFxRagdoll)
		ClearRagdoll();
}

void C_BaseAnimating::UpdateFrameEffects()
{
	if (m_fEffects & EF_NOINTERP)
		ResetHistories();
	BaseClass::UpdateFrameEffects();
}

// ---------------------------------------------------------------------------
// Network data and prediction.

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

ConVar r_sequence_debug("r_sequence_debug", "");

#define ANIMATING_OFFSET(field) static_cast<int>(offsetof(C_BaseAnimating, field))

namespace
{
ReceiveProp s_ServerAnimationDataProps[2];
ReceivePropTable s_ServerAnimationDataTable;
ReceiveProp s_BaseAnimatingProps[24];
ReceivePropTable s_BaseAnimatingTable;

struct BaseAnimatingTables
{
	BaseAnimatingTables()
	{
		MakeReceivePropInteger(s_ServerAnimationDataProps[0], "should_never_see_this", 0, 4);
		MakeReceivePropFloat(s_ServerAnimationDataProps[1], "m_flCycle", ANIMATING_OFFSET(m_flCycle), 4, 0,
			ReceiveProxy_FloatToFloat);
		// The cycle sits in a table of its own, nested below as "serveranimdata". As in the main
		// table, slot 0 is a placeholder that is not handed over.
		s_ServerAnimationDataTable.Setup(s_ServerAnimationDataProps + 1, 1, "DT_ServerAnimationData");

		ReceiveProp *p = s_BaseAnimatingProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropInteger(p[n++], "m_nSequence", ANIMATING_OFFSET(m_nSequence), 4);
		MakeReceivePropInteger(p[n++], "m_nForceBone", ANIMATING_OFFSET(m_nForceBone), 4);
		MakeReceivePropVector(p[n++], "m_vecForce", ANIMATING_OFFSET(m_vecForce), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropInteger(p[n++], "m_nSkin", ANIMATING_OFFSET(m_nSkin), 4);
		MakeReceivePropInteger(p[n++], "m_nBody", ANIMATING_OFFSET(m_nBody), 4);
		MakeReceivePropInteger(p[n++], "m_nHitboxSet", ANIMATING_OFFSET(m_nHitboxSet), 4);
		MakeReceivePropFloat(p[n++], "m_flModelWidthScale", ANIMATING_OFFSET(m_flModelWidthScale), 4, 0,
			ReceiveProxy_FloatToFloat);
		ReceiveProp pose;
		// Describes one element at offset 0; the indexed table adds the array's offset and a
		// stride of one float for each element.
		MakeReceivePropFloat(pose, "m_flPoseParameter[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[n++], "m_flPoseParameter", ANIMATING_OFFSET(m_flPoseParameter), sizeof(float),
			MAXSTUDIOPOSEPARAM, pose);
		MakeReceivePropFloat(p[n++], "m_flPlaybackRate", ANIMATING_OFFSET(m_flPlaybackRate), 4, 0,
			ReceiveProxy_FloatToFloat);
		ReceiveProp controller;
		MakeReceivePropFloat(controller, "m_flEncodedController[0]", 0, 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropIndexedTable(p[n++], "m_flEncodedController", ANIMATING_OFFSET(m_flEncodedController),
			sizeof(float), MAXSTUDIOBONECTRLS, controller);
		// Received bytes become true or false: a bool holds only 0 or 1.
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bClientSideAnimation",
			ANIMATING_OFFSET(m_bClientSideAnimation));
		MakeReceivePropIntegerWithSetter<bool>(p[n++], "m_bClientSideFrameReset",
			ANIMATING_OFFSET(m_bClientSideFrameReset));
		MakeReceivePropInteger(p[n++], "m_nNewSequenceParity", ANIMATING_OFFSET(m_nNewSequenceParity), 4);
		MakeReceivePropInteger(p[n++], "m_nResetEventsParity", ANIMATING_OFFSET(m_nResetEventsParity), 4);
		// Received as a single byte, matching its FIELD_CHARACTER entry in the prediction table;
		// the other two parities are full integers.
		MakeReceivePropInteger(p[n++], "m_nMuzzleFlashParity", ANIMATING_OFFSET(m_nMuzzleFlashParity), 1);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hLightingOrigin", ANIMATING_OFFSET(m_hLightingOrigin), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropIntegerWithProxy(p[n++], "m_hLightingOriginRelative",
			ANIMATING_OFFSET(m_hLightingOriginRelative), 4, ReceiveProxyEntityHandle);
		MakeReceivePropTable(p[n++], "serveranimdata", 0, 0, &s_ServerAnimationDataTable);
		MakeReceivePropFloat(p[n++], "m_fadeMinDist", ANIMATING_OFFSET(m_fadeMinDist), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_fadeMaxDist", ANIMATING_OFFSET(m_fadeMaxDist), 4, 0, ReceiveProxy_FloatToFloat);
		MakeReceivePropFloat(p[n++], "m_flFadeScale", ANIMATING_OFFSET(m_flFadeScale), 4, 0, ReceiveProxy_FloatToFloat);
		// n counts the filled slots, placeholder included: 23 are filled and 22 handed over. Added
		// fields must keep n within the 24 slots of the array.
		s_BaseAnimatingTable.Setup(p + 1, n - 1, "DT_BaseAnimating");
	}
} s_BaseAnimatingTables;

CClientClassRecord s_BaseAnimatingClass("CBaseAnimating", C_BaseAnimating::CreateNetworked, nullptr,
	&s_BaseAnimatingTable);
} // namespace

// Fields marked FTYPEDESC_INSENDTABLE also arrive from the server, so predicted values can be
// checked against them. The controllers may differ by 0.02 before that counts as an error.
// m_nPrevSequence is not received and is marked private.
BEGIN_PREDICTION_DESC(C_BaseAnimating)
	DEFINE_PRED_FIELD(m_nSkin, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nBody, FIELD_INTEGER, FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nSequence, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flPlaybackRate, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_flCycle, FIELD_FLOAT, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_ARRAY_TOL(m_flEncodedController, FIELD_FLOAT, MAXSTUDIOBONECTRLS, FTYPEDESC_INSENDTABLE, 0.02f),
	DEFINE_PRED_FIELD(m_nPrevSequence, FIELD_INTEGER, FTYPEDESC_PRIVATE),
	DEFINE_PRED_FIELD(m_nNewSequenceParity, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nResetEventsParity, FIELD_INTEGER, FTYPEDESC_OVERRIDE | FTYPEDESC_INSENDTABLE),
	DEFINE_PRED_FIELD(m_nMuzzleFlashParity, FIELD_CHARACTER, FTYPEDESC_INSENDTABLE),
END_PREDICTION_DESC()

ReceivePropTable *C_BaseAnimating::GetReceiveTable()
{
	return &s_BaseAnimatingTable;
}

CClientClassRecord *C_BaseAnimating::GetNetworkClass()
{
	return &s_BaseAnimatingClass;
}

IClientNetworkable *C_BaseAnimating::CreateNetworked(int entityIndex, int serialNumber)
{
	C_BaseAnimating *entity = new C_BaseAnimating;
	entity->InitNetworkedEntity(entityIndex, serialNumber);
	return entity;
}
