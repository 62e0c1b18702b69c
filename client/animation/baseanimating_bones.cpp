// C_BaseAnimating's bone setup and attachments: the pose of the entity's
// sequence (with its layers, autoplay sequences, controllers and IK) from
// the shared bone setup, turned into bone-to-world matrices under the draw
// transform and cached for the bone-cache frame.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "client/animation/baseanimating.h"
#include "client/animation/clientragdoll.h"
#include "client/animation/followbonemap.h"
#include "client/physics/ragdoll.h"
#include "client/core/calljournal.h"
#include "client/core/clienttools.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/toolrecordingstate.h"
#include "client/player/baseplayer.h"
#include "engine/contents.h"
#include "engine/idebugoverlay.h"
#include "engine/iengineclient.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/tracefilter.h"
#include "engine/imodelinfo.h"
#include "client/physics/clientphysics.h"
#include "engine/iphysicssurfaceprops.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/hitboxtrace.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/core/modelcachelock.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"
#include "vstdlib/random.h"
#include "tier0/vprof.h"

// Turns an entity's sequence state into world matrices for its bones, and serves attachments,
// hit-box tests, IK and tools recording from them. SetupBones is the way in: on a cache miss it
// runs BuildSkeleton for parent-relative positions and rotations, lets the IK context adjust them,
// has BuildTransformations write the matrices to m_CachedBones, and calls ComputeAttachments when
// attachment bones are first needed in a frame. Hit-box queries go through GetBoneCache, a second
// store that accepts bones up to 0.1 s old. The entities share two things: a frame counter whose
// advance makes earlier setups stale, and a stack of access rights on which a push needs its
// matching pop.
ConVar cl_SetupAllBones("cl_SetupAllBones", "0");
ConVar cl_ShowBoneSetupEnts("cl_ShowBoneSetupEnts", "0", 0,
	"Show which entities are having their bones setup each frame.");

namespace
{
// Passes over the entity and what the simple filter passes, and over
// non-player characters and players: feet land on the world and props.
class CTraceFilterSkipNPCsAndPlayers : public CTraceFilterSimple
{
public:
	CTraceFilterSkipNPCsAndPlayers(const IHandleEntity *pass, int collisionGroup)
		: CTraceFilterSimple(pass, collisionGroup)
	{
	}
	// The simple filter decides first, so what it rejects stays rejected. A handle that gives no
	// client entity is accepted, because only a known character or player is turned away here.
	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override
	{
		if (!CTraceFilterSimple::AcceptsEntity(handle, contentsMask))
			return false;
		C_BaseEntity *entity = EntityFromHandle(handle);
		return !(entity && (entity->IsNonPlayerCharacter() || dynamic_cast<C_BasePlayer *>(entity)));
	}
};

// Reads 0 while the globals are not there, so a setup that early can still compare report times.
float RealTime()
{
	return gpGlobals ? gpGlobals->m_flRealTime : 0.0f;
}

struct BoneAccessRights
{
	bool m_bAllowNormal;
	bool m_bAllowViewModels;
};

BoneAccessRights s_BoneAccess = {false, false};
// Starts at 0 while an entity's m_iBoneCacheFrame starts at -1, so an entity's first setup finds
// its cache stale.
int s_nBoneCacheFrame = 0;
float s_flLastBoneAccessReport = 0.0f;

// The saved rights, a plain array: the entity list releases its entities
// (which bracket their release with a push and a pop) when the library's
// statics go, and a container could be gone by then. Pushes deeper than the
// array count but keep nothing (their pops restore nothing).
constexpr int kMaxSavedBoneAccess = 64;
BoneAccessRights s_SavedBoneAccess[kMaxSavedBoneAccess];
int s_nSavedBoneAccess = 0;
} // namespace

// ---------------------------------------------------------------------------
// Access rights and the bone-cache frame.

void C_BaseAnimating::SetBoneAccessRights(bool allowNormal, bool allowViewModels)
{
	// Dropping the saved entries makes this a fresh start for a phase: a pop left over from an
	// earlier bracket then finds an empty stack and changes nothing.
	s_nSavedBoneAccess = 0;
	s_BoneAccess = {allowNormal, allowViewModels};
}

// The depth is counted even when the array is full, so pushes and pops stay paired. The 65th
// nested push arrives at depth 64, saves nothing and still sets its rights; its pop goes back to
// depth 64 and leaves those rights in force, and the next pop restores entry 63.
void C_BaseAnimating::PushBoneAccessRights(bool allowNormal, bool allowViewModels)
{
	if (s_nSavedBoneAccess < kMaxSavedBoneAccess)
		s_SavedBoneAccess[s_nSavedBoneAccess] = s_BoneAccess;
	++s_nSavedBoneAccess;
	s_BoneAccess = {allowNormal, allowViewModels};
}

void C_BaseAnimating::PopBoneAccessRights()
{
	if (s_nSavedBoneAccess == 0)
		return;
	--s_nSavedBoneAccess;
	if (s_nSavedBoneAccess < kMaxSavedBoneAccess)
		s_BoneAccess = s_SavedBoneAccess[s_nSavedBoneAccess];
}

bool C_BaseAnimating::IsBoneAccessAllowed(bool viewModel)
{
	return viewModel ? s_BoneAccess.m_bAllowViewModels : s_BoneAccess.m_bAllowNormal;
}

void AdvanceBoneCacheFrame()
{
	CallJournal_RecordFrame("AdvanceBoneCacheFrame");
	++s_nBoneCacheFrame;
}

int GetBoneCacheFrame()
{
	return s_nBoneCacheFrame;
}

void C_BaseAnimating::ExpireBoneCache()
{
	// A setup only compares the frame numbers for equality, so one less than the current frame is
	// enough to make the next SetupBones drop its readable bits and compute again.
	m_iBoneCacheFrame = s_nBoneCacheFrame - 1;
}

// The pointer leads into m_CachedBones itself, so it must not be kept across a setup that resizes
// the array for a model with another bone count. The matrix of a bone outside the masks set up
// this frame may be an older one.
const Matrix3x4 *C_BaseAnimating::CachedBone(int bone) const
{
	return bone >= 0 && bone < m_CachedBones.Count() ? &m_CachedBones[bone] : nullptr;
}

// ---------------------------------------------------------------------------
// Set-up.

bool C_BaseAnimating::SetupBones(Matrix3x4 *out, int capacity, int mask, float time)
{
	CVProfScope scope("C_BaseAnimating::SetupBones", 0, "Client Animation");
	// A real time before the last report is a clock that started again (a
	// new host in the same process): the count starts again from it.
	if (!IsBoneAccessAllowed(IsViewModelEntity()) &&
		(RealTime() - s_flLastBoneAccessReport >= 1.0f || RealTime() < s_flLastBoneAccessReport))
	{
		if (gpGlobals && gpGlobals->m_flFrameTime != 0.0f)
			DevMsg(1, "*** ERROR: Bone access not allowed (entity %i:%s)\n", m_nEntityIndex, GetMapClassname());
		// Set even when the message was held back because the frame time is 0, so the one-second
		// wait runs from the attempt and not from the printed line.
		s_flLastBoneAccessReport = RealTime();
	}
	if (m_nSequence == -1)
		return false;
	// The tools record every bone of an entity they record.
	if (cl_SetupAllBones.GetInt() != 0 || (IsToolRecording() && ClientTools() && ClientTools()->IsRecordingMode()))
		mask |= BONE_USED_BY_ANYTHING;

	if (m_iBoneCacheFrame != s_nBoneCacheFrame)
	{
		m_BoneAccess.m_ReadableBones = 0;
		m_BoneAccess.m_WritableBones = 0;
		// What was asked for last frame is kept as a forecast for this one, before the record of
		// this frame's requests starts again from nothing.
		m_iPrevFrameBoneMask = m_iFrameBoneMask;
		m_iFrameBoneMask = 0;
	}
	// Recorded before the forecast is added to the mask below, so only real requests carry over.
	// Bones asked for once are computed ahead for one more frame and then drop out, instead of
	// keeping themselves alive for good.
	m_iFrameBoneMask |= mask;
	m_iBoneCacheFrame = s_nBoneCacheFrame;

	// A failure inside this block before the readable bits are set leaves them unset, so the next
	// call tries again rather than trusting matrices that were not built.
	if ((m_BoneAccess.m_ReadableBones & mask) != mask)
	{
		CModelCacheLock lock;
		StudioModelHeader *model = StudioHeader();
		if (!model || !model->HasVirtualModelReady())
			return false;
		const int bones = model->BoneCount();
		// The position and rotation arrays below live on the stack with MAXSTUDIOBONES entries, so
		// a larger model would write past their end.
		if (bones > MAXSTUDIOBONES || bones < 0)
		{
			if (!m_bReportedBoneCount)
				Warning("SetupBones: model %s has %d bones (at most %d): not set up\n", model->Name(), bones,
					MAXSTUDIOBONES);
			m_bReportedBoneCount = true;
			return false;
		}
		if (m_CachedBones.Count() != bones)
		{
			m_CachedBones.SetCount(bones);
			// A setup fills only the bones in its mask but hands out the whole array; identity
			// gives the others a defined value until they are first computed.
			for (int i = 0; i < bones; ++i)
				SetIdentityMatrix3x4(m_CachedBones[i]);
		}
		m_BoneAccess.m_pAnimating = this;
		// Taken again after the resize above, which may have moved the array.
		m_BoneAccess.m_pBones = m_CachedBones.Base();

		Matrix3x4 parentTransform;
		AnglesOriginToMatrix3x4(GetDrawAngles(), GetDrawOrigin(), parentTransform);
		// Adds last frame's requests, so one pass usually serves the callers still to come. If hit
		// boxes and attachments were both asked for last frame, the first hit-box request now
		// computes both and the later attachment request is answered from the cache.
		mask |= m_iPrevFrameBoneMask;
		const int readableBefore = m_BoneAccess.m_ReadableBones;
		// Set before the bones exist, so a nested SetupBones for the same bits during this work
		// returns at once instead of starting over. Bits computed earlier in the frame stay
		// readable.
		m_BoneAccess.m_ReadableBones = m_BoneAccess.m_WritableBones = readableBefore | mask;

		if (model->Header()->m_nFlags & STUDIOHDR_FLAGS_STATIC_PROP)
		{
			if (bones > 0)
				CopyMatrix3x4(parentTransform, m_CachedBones[0]);
		}
		else
		{
			// The flag is up only while the pose is being built. Nothing between here and its
			// removal returns early; a new return in this stretch would leave it set.
			AddEntityFlags(EFL_SETTING_UP_BONES);
			// The IK context is made the first time a model with IK chains needs it and is then
			// kept with the entity for later setups.
			if (!m_pIkState && model->Header()->m_nIKChainCount > 0 && !(m_nRenderOptions & RENDER_OPTION_NO_IK))
				m_pIkState = new CIKSolverContext();
			Vector positions[MAXSTUDIOBONES];
			Quaternion rotations[MAXSTUDIOBONES];
			if (m_pIkState)
				m_pIkState->Setup(model, GetDrawAngles(), GetDrawOrigin(), time,
					gpGlobals ? gpGlobals->m_nFrameCount : 0, mask);
			BuildSkeleton(model, positions, rotations, time, mask);
			BoneVisitedSet computed;
			computed.Clear();
			// The order matters: goals owned by other entities first move with their owners, then
			// the goals are updated from the pose, ground goals are traced to the floor, and only
			// then are the chains solved. Solved bones are marked in computed, so
			// BuildTransformations keeps their matrices. A ragdolled entity skips all of this.
			if (m_pIkState && !IsRagdolled())
			{
				UpdateIKTargetEntities(time);
				m_pIkState->UpdateGoals(positions, rotations, m_CachedBones.Base(), computed);
				TraceIKTargets(time);
				m_pIkState->SolveGoals(positions, rotations, m_CachedBones.Base(), computed);
			}
			BuildTransformations(model, positions, rotations, parentTransform, mask, computed);
			RemoveEntityFlags(EFL_SETTING_UP_BONES);
			// Runs after the matrices are finished, so the mouth value it sets shows in the next
			// setup, not in this one.
			UpdateMouthPosition(model);
		}
		// readableBefore tells whether an earlier setup of this frame already placed the
		// attachments, so this happens once a frame. The mask includes last frame's bits, so a
		// call for other bones can bring the attachments up to date too.
		if (!(readableBefore & BONE_USED_BY_ATTACHMENT) && (mask & BONE_USED_BY_ATTACHMENT))
			ComputeAttachments(model);
	}

	if (out)
	{
		// Copies the model's whole bone array, not just the bones of the mask. Callers that only
		// want the cache filled pass null and may then give any capacity, such as -1.
		const int bones = m_CachedBones.Count();
		if (capacity < bones)
		{
			Warning("SetupBones: invalid bone array size (%d - needs %d)\n", capacity, bones);
			return false;
		}
		if (bones > 0)
			memcpy(out, m_CachedBones.Base(), sizeof(Matrix3x4) * static_cast<size_t>(bones));
	}
	return true;
}

// Interpolates the entity to the time and leaves it there. The cache is not expired, so bones
// already set up this frame are returned as they are. A non-null out must hold MAXSTUDIOBONES
// matrices, since that is the capacity passed on.
bool C_BaseAnimating::SetupBonesAtTime(Matrix3x4 *out, float time)
{
	MarkAllHistoriesChanged();
	InterpolateForTime(time);
	return SetupBones(out, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, time);
}

// Expires the cache first, so out is computed for exactly this time even if the frame already had
// bones. The cache is then expired and filled once more at the same time; the result reported is
// that of the first pass.
bool C_BaseAnimating::SetupBonesAtTimeForced(Matrix3x4 *out, float time)
{
	ExpireBoneCache();
	MarkAllHistoriesChanged();
	InterpolateForTime(time);
	const bool done = SetupBones(out, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, time);
	ExpireBoneCache();
	SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, time);
	return done;
}

bool C_BaseAnimating::SetupAttachmentBones()
{
	// Cheap to call before each attachment read: once the attachment bits are readable this frame,
	// SetupBones returns without computing.
	return SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, Now());
}

// Builds the parent-relative pose in layers, each working on what the one before left: rest pose,
// current sequence at full weight, sequences fading out, class layers, autoplay sequences, bone
// controllers. The stored ragdoll pose comes last, so it is blended against the finished
// animation. Changing the order changes the result.
void C_BaseAnimating::BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, float time,
	int mask)
{
	if (!model || !model->HasVirtualModelReady())
		return;
	// The test for 0 matters for a model without sequences: 0 is then also outside the range, and
	// without the test it would be assigned again on every setup.
	if ((m_nSequence == -1 || m_nSequence >= model->SequenceCount()) && m_nSequence != 0)
		AssignSequence(0);
	float poses[MAXSTUDIOPOSEPARAM] = {};
	CopyPoseParameters(model, poses);
	InitRestPose(model, positions, rotations);
	ComputeSequencePose(model, m_pIkState, positions, rotations, m_nSequence, m_flCycle, poses, mask, 1.0f, time);
	AccumulateTransitions(model, positions, rotations, poses, time, mask);
	AccumulateLayers(model, positions, rotations, poses, time, mask);
	if (m_pIkState)
	{
		// A context of its own that ends with this block, so what the autoplay sequences put into
		// it does not reach m_pIkState, whose goals SetupBones updates and solves afterwards.
		CIKSolverContext autoplay;
		autoplay.Setup(model, GetDrawAngles(), GetDrawOrigin(), time, gpGlobals ? gpGlobals->m_nFrameCount : 0,
			mask);
		RunAutoplaySequences(model, &autoplay, positions, rotations, poses, mask, time);
	}
	else
	{
		RunAutoplaySequences(model, nullptr, positions, rotations, poses, mask, time);
	}
	if (model->BoneControllerCount() > 0)
	{
		float controllers[MAXSTUDIOBONECTRLS];
		GetBoneControllerValues(controllers);
		ApplyBoneControllers(model, positions, rotations, controllers, mask);
	}
	if (m_pRagdollPose)
		BlendFromRagdollPose(*m_pRagdollPose, model->BoneCount(), positions, rotations, time);
}

void C_BaseAnimating::AccumulateTransitions(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const float *poseParameters, float time, int boneMask)
{
	const float now = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
	NoteSequenceTransition(model);
	// Marked as handled only after NoteSequenceTransition has looked at the parity; the other way
	// round a restart of the same sequence would go unnoticed.
	m_nHandledNewSequenceParity = m_nNewSequenceParity;
	m_SequenceTransitions.UpdateCurrentSequence(model, m_nSequence, m_flCycle, m_flPlaybackRate, now);
	// The older entries, newest first: each plays on from where it was last
	// current at its own rate, weighted by its fade.
	for (int i = m_SequenceTransitions.Count() - 2; i >= 0; --i)
	{
		const C_AnimationLayer &entry = m_SequenceTransitions.Entry(i);
		if (entry.m_nSequence < 0 || entry.m_nSequence >= model->SequenceCount())
			continue;
		// The cycle reached since the entry was last current. At 0.5 cycles a second, playback
		// rate 1, 0.6 s and a stored cycle of 0.9 this gives 1.2: a looping sequence goes on at
		// 0.2, any other stops at 0.999. Taking off the floor also brings a negative cycle into
		// range, -0.2 becoming 0.8.
		float cycle = SequenceCycleRate(model, entry.m_nSequence) * entry.m_flPlaybackRate *
						  (now - entry.m_flLayerAnimtime) +
					  entry.m_flCycle;
		if (SequenceFlags(model, entry.m_nSequence) & STUDIO_LOOPING)
			cycle -= std::floor(cycle);
		else
			cycle = cycle < 0.0f ? 0.0f : (cycle > 0.999f ? 0.999f : cycle);
		ComputeSequencePose(model, m_pIkState, positions, rotations, entry.m_nSequence, cycle, poseParameters,
			boneMask, entry.m_flWeight, time);
	}
}

// Turns the parent-relative pose into world matrices in m_CachedBones. A bone's matrix can come
// from the followed entity, the ragdoll, a procedural rule or the IK solver; only a bone that none
// of them supplied is joined to its parent here.
void C_BaseAnimating::BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed)
{
	CVProfScope scope("C_BaseAnimating::BuildTransformations", 0, "Client Animation");
	if (!model)
		return;
	if (m_fEffects & EF_BONEMERGE)
	{
		if (!m_pBoneMergeMap)
		{
			m_pBoneMergeMap = new CFollowBoneMap();
			m_pBoneMergeMap->Init(this);
		}
		// Done before the loop, so that a bone of this model hanging from a merged bone finds its
		// parent's matrix already in place.
		m_pBoneMergeMap->CopyFollowedBones(mask);
	}
	else
	{
		// Once the effect is off the map goes too; should the effect return, a new one is made and
		// initialised for this entity.
		delete m_pBoneMergeMap;
		m_pBoneMergeMap = nullptr;
	}

	const int bones = model->BoneCount();
	// The bones the ragdoll holds are its own.
	unsigned char simulated[MAXSTUDIOBONES];
	const bool ragdolled = m_pRagdoll != nullptr;
	if (ragdolled)
	{
		memset(simulated, 0, sizeof(simulated));
		const int readable = m_BoneAccess.m_ReadableBones;
		const int writable = m_BoneAccess.m_WritableBones;
		// The ragdoll writes its bones whatever mask was asked for, so every bit is opened for the
		// call. The old bits must be put back, or later requests would take bones as computed that
		// are not.
		m_BoneAccess.m_ReadableBones = m_BoneAccess.m_WritableBones = BONE_USED_BY_ANYTHING;
		m_pRagdoll->WriteSimulatedBones(m_BoneAccess, bones, simulated);
		m_BoneAccess.m_ReadableBones = readable;
		m_BoneAccess.m_WritableBones = writable;
	}
	BoneAccess procedural = {model, m_CachedBones.Base()};
	// Runs in index order and reads a parent's matrix while building its child, so a parent must
	// have a lower index and, to be current, be in the mask as well.
	for (int i = 0; i < bones; ++i)
	{
		const StudioBone *bone = model->BoneAt(i);
		if (!(bone->m_nFlags & mask))
			continue;
		if (m_pBoneMergeMap && m_pBoneMergeMap->IsBoneMerged(i))
			continue;
		if (ragdolled && simulated[i])
			continue;
		// When the procedural rule gives no matrix, the bone falls through and is built from the
		// pose like any other.
		if ((bone->m_nFlags & BONE_PROCEDURAL) && ApplyProceduralBone(model, i, procedural))
			continue;
		// A bone the IK solver placed keeps its matrix, but if it is a root it still gets the
		// render effect below.
		if (!computed.IsSet(i))
		{
			Matrix3x4 local;
			QuaternionPositionToMatrix3x4(rotations[i], positions[i], local);
			const int parent = bone->m_nParent;
			ConcatMatrix3x4(parent == -1 ? parentTransform : m_CachedBones[parent], local, m_CachedBones[i]);
		}
		// Only roots are changed; bones joined to a root afterwards inherit the change through
		// their parent's matrix.
		if (bone->m_nParent == -1)
			ApplyRenderFxToBones(m_CachedBones[i]);
	}
}

void C_BaseAnimating::ApplyRenderFxToBones(Matrix3x4 &rootBone)
{
	switch (m_nRenderFX)
	{
	case 15: // distortions
	case 16:
		// A 1 in 50 chance to stretch one row of the rotation part, which deforms the model along
		// world x or z by up to 1.484. The second roll is made only when the first one fails, and
		// moves the root by up to 10 units along one world axis.
		if (RandomInt(0, 49) == 0)
		{
			const int row = RandomInt(0, 1) == 0 ? 0 : 2;
			const float scale = RandomFloat(1.0f, 1.484f);
			for (int column = 0; column < 3; ++column)
				rootBone[row][column] *= scale;
		}
		else if (RandomInt(0, 49) == 0)
		{
			RandomFloat(0.0f, 1.0f);
			const int axis = RandomInt(0, 2);
			rootBone[axis][3] += RandomFloat(-10.0f, 10.0f);
		}
		break;
	case 17: // stretches along its second axis as it appears
	{
		// Grows from 1 at the animation time to 2 after 0.1 s, then holds: 0.05 s gives 1.5.
		// Scaling a column stretches along the bone's own axis, not the world's.
		float scale = (Now() - m_flAnimTime) * 10.0f + 1.0f;
		if (scale > 2.0f)
			scale = 2.0f;
		for (int row = 0; row < 3; ++row)
			rootBone[row][1] *= scale;
		break;
	}
	default:
		break;
	}
	if (m_flModelWidthScale != 1.0f)
	{
		// Scales all three axes but not the translation column, so the root stays in place while
		// the bones below it grow and move outwards with it.
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 3; ++column)
				rootBone[row][column] *= m_flModelWidthScale;
	}
}

// Moves goals held by another entity along with it, using the owner's present placement. A goal
// without weight or owner is passed over, and one whose owner is no longer in the entity list
// keeps its last target.
void C_BaseAnimating::UpdateIKTargetEntities(float time)
{
	if (!m_pIkState)
		return;
	for (int i = 0; i < m_pIkState->GoalCount(); ++i)
	{
		CIKGoal &goal = m_pIkState->Goal(i);
		if (!goal.HasWeight() || goal.OwnerIndex() < 0)
			continue;
		C_BaseEntity *owner = cl_entitylist ? cl_entitylist->GetEntityAtIndex(goal.OwnerIndex()) : nullptr;
		if (owner)
			goal.FollowOwner(goal.OwnerIndex(), owner->GetAbsoluteOrigin(), owner->GetAbsoluteAngles());
	}
}

void C_BaseAnimating::TraceIKTargets(float time)
{
	if (!m_pIkState || m_pIkState->GoalCount() == 0 || !enginetrace)
		return;
	// Paired with the pop after the loop. The loop body leaves a goal with continue only; a return
	// from inside it would leave the pushed state in force.
	PushAbsoluteRecomputeState(false);
	CTraceFilterSkipNPCsAndPlayers filter(this, m_CollisionGroup);
	Matrix3x4 frame;
	AnglesToMatrix3x4(GetDrawAngles(), frame);
	Vector up;
	Matrix3x4ColumnToVector(frame, 2, up);
	for (int i = 0; i < m_pIkState->GoalCount(); ++i)
	{
		CIKGoal &goal = m_pIkState->Goal(i);
		if (!goal.HasWeight() || goal.m_nType != IK_GROUND)
			continue;
		// The estimate moved onto the entity's plane, then up to its floor.
		Vector d = goal.m_vecPosition - GetDrawOrigin();
		d = d - Vector(up.x * up.x * d.x, up.y * up.y * d.y, up.z * up.z * d.z);
		// For an upright entity up is (0, 0, 1), so an offset of (12, 5, 7) has become (12, 5, 0)
		// and the target lies m_flFloor above the height of the entity's origin.
		const Vector ground = GetAbsoluteOrigin() + d + up * goal.m_flFloor;
		const float r = goal.m_flRadius < 1.0f ? 1.0f : goal.m_flRadius;
		CTraceRay ray;
		CTraceResult trace;
		// The box's lower face is at the swept point, so the end of the trace is the height of the
		// sole. A radius of 4 sweeps an 8 by 8 by 8 box from m_flHeight above the target to
		// m_flHeight below it.
		ray.InitBox(ground + up * goal.m_flHeight, ground - up * goal.m_flHeight, Vector(-r, -r, 0.0f),
			Vector(r, r, 2.0f * r));
		enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
		// The client's traces name client entities (the record's entity type
		// is the shared code's name for them).
		C_BaseEntity *hit = reinterpret_cast<C_BaseEntity *>(trace.m_pEnt);
		// Feet on a pusher (a door, a platform) follow it.
		if (hit && hit->m_MoveType == MOVETYPE_PUSH)
			goal.AttachToOwner(hit->EntityIndex(), hit->GetAbsoluteOrigin(), hit->GetAbsoluteAngles());
		else
			goal.DetachOwner();

		// The sweep began inside something. The second try comes in from the side of m_vecClosest
		// with a box only 1 unit high; if that is stuck too, a third drops straight down from
		// where it ended. Still stuck, the goal settles at the trace's start if the world is in
		// the way, else it fails.
		if (trace.m_bStartSolid)
		{
			Vector direction = ground - goal.m_vecClosest;
			const float length = direction.Length();
			// When the target and m_vecClosest coincide there is no direction to take; the zero
			// vector avoids a division by zero and makes the trace start and end at the target.
			direction = length > 0.0f ? direction * (1.0f / length) : Vector(0.0f, 0.0f, 0.0f);
			const Vector flatMins(-r, -r, 0.0f), flatMaxs(r, r, 1.0f);
			ray.InitBox(ground - direction * goal.m_flHeight, ground, flatMins, flatMaxs);
			enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
			if (trace.m_bStartSolid)
			{
				const Vector from = trace.m_vecEnd;
				ray.InitBox(from, from - up * goal.m_flHeight, flatMins, flatMaxs);
				enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
			}
			if (trace.m_bStartSolid)
			{
				if (trace.HitWorld())
				{
					goal.SetEstimatedPosition(trace.m_vecStart);
					goal.SetEstimatedAngles(GetDrawAngles());
				}
				else
					goal.MarkFailed();
				continue;
			}
		}
		if (trace.HitWorld())
		{
			// Steeper than 45 degrees counts as 45: the normal's z is
			// raised to 0.707 and x, y scaled to keep it unit length.
			Vector normal = trace.m_Plane.normal;
			if (normal.z < 0.707f)
			{
				const float flat = normal.x * normal.x + normal.y * normal.y;
				// 0.5 is what remains of the unit length once z is 0.707. The normal (0.8, 0, 0.6)
				// has flat 0.64, so the scale is about 0.884 and the result (0.707, 0, 0.707). A
				// normal with no horizontal part gets scale 0.
				const float scale = flat > 0.0f ? std::sqrt(0.5f / flat) : 0.0f;
				normal = Vector(normal.x * scale, normal.y * scale, 0.707f);
			}
			goal.SetPositionOnSlope(trace.m_vecEnd, normal);
			goal.AlignToNormal(normal);
		}
		else if (hit)
		{
			goal.SetEstimatedPosition(trace.m_vecEnd);
			goal.SetEstimatedAngles(GetDrawAngles());
		}
		else
			goal.MarkFailed();
	}
	PopAbsoluteRecomputeState();
}

void C_BaseAnimating::UpdateMouthPosition(StudioModelHeader *model)
{
	if (!m_Mouth.m_bNeedsEnvelope || !model)
		return;
	const int mouth = LookupPoseParameter("mouth");
	if (mouth < 0 || mouth >= model->PoseParameterCount())
		return;
	const float open = m_Mouth.m_nMouthOpen / static_cast<float>(CMouthInfo::FULLY_OPEN);
	const float weight = open < 1.0f ? open : 1.0f;
	const StudioPoseParamDesc &pose = model->PoseParameterAt(mouth);
	// Maps the opening onto the parameter's own range: a half-open mouth on a range of -10 to 30
	// gives 0.5 * -10 + 0.5 * 30 = 10. The history gets the fraction itself instead of this value.
	SetPoseParameter(mouth, (1.0f - weight) * pose.m_flStart + weight * pose.m_flEnd);
	m_iv_flPoseParameter.SetHistoryValuesForElement(mouth, open);
}

// ---------------------------------------------------------------------------
// Hit boxes.

CBoneCache *C_BaseAnimating::GetBoneCache()
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return nullptr;
	CBoneCache *cache = BoneCacheLookup(m_hHitboxBoneCache);
	if (cache && cache->IsFresh(Now(), 0.1f))
		return cache;
	if (!SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, Now()))
		return nullptr;
	if (cache)
	{
		cache->StoreBones(m_CachedBones.Base(), m_CachedBones.Count(), Now());
		return cache;
	}
	bonecacheparams_t params;
	params.m_pModel = model;
	params.m_pBoneToWorld = m_CachedBones.Base();
	params.m_flTime = Now();
	params.m_nBoneMask = BONE_USED_BY_HITBOX;
	m_hHitboxBoneCache = BoneCacheCreate(params);
	return BoneCacheLookup(m_hHitboxBoneCache);
}

bool C_BaseAnimating::CopyHitboxBoneMatrices(const Matrix3x4 **bones)
{
	StudioModelHeader *model = StudioHeader();
	const int set = HitboxSet();
	if (!bones || !model || set < 0 || model->HitboxCount(set) == 0)
		return false;
	CBoneCache *cache = GetBoneCache();
	if (!cache)
		return false;
	cache->MapBonesToTable(bones, MAXSTUDIOBONES);
	return true;
}

bool C_BaseAnimating::HitboxBoundsIn(const Matrix3x4 *worldToSpace, Vector &outMins, Vector &outMaxs)
{
	StudioModelHeader *model = StudioHeader();
	const int set = HitboxSet();
	const Matrix3x4 *bones[MAXSTUDIOBONES];
	if (!model || !CopyHitboxBoneMatrices(bones))
		return false;
	// Starts inside out, so the first box replaces both corners: boxes of -4..2 and 1..9 on an
	// axis give -4..9. If no hit box has a usable bone, any stays false and this impossible box is
	// never handed out.
	Vector mins(FLT_MAX, FLT_MAX, FLT_MAX), maxs(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	bool any = false;
	for (int i = 0; i < model->HitboxCount(set); ++i)
	{
		const StudioHitbox *hitbox = model->HitboxAt(i, set);
		if (!hitbox || hitbox->m_nBone < 0 || hitbox->m_nBone >= MAXSTUDIOBONES || !bones[hitbox->m_nBone])
			continue;
		// Each box goes straight into the asked space, so a turned entity's
		// own box stays as tight as its hit boxes.
		Matrix3x4 toSpace = *bones[hitbox->m_nBone];
		if (worldToSpace)
			ConcatMatrix3x4(*worldToSpace, *bones[hitbox->m_nBone], toSpace);
		Vector boxMins, boxMaxs;
		TransformBoxByMatrix3x4(toSpace, hitbox->m_vecMins, hitbox->m_vecMaxs, boxMins, boxMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], boxMins[axis]);
			maxs[axis] = std::max(maxs[axis], boxMaxs[axis]);
		}
		any = true;
	}
	if (!any)
		return false;
	outMins = mins;
	outMaxs = maxs;
	return true;
}

// An out-of-range bone, a failed setup or a bone outside the hit-box cache gives the entity's
// render transform, so out is filled in every case and the caller is not told which it got.
void C_BaseAnimating::CopyBoneToWorld(int bone, Matrix3x4 &out)
{
	StudioModelHeader *model = StudioHeader();
	CBoneCache *cache = model && bone >= 0 && bone < model->BoneCount() ? GetBoneCache() : nullptr;
	const Matrix3x4 *matrix = cache ? cache->CachedBoneMatrix(bone) : nullptr;
	CopyMatrix3x4(matrix ? *matrix : GetRenderToWorldMatrix(), out);
}

void C_BaseAnimating::BonePositionAngles(int bone, Vector &origin, QAngle &angles)
{
	Matrix3x4 matrix;
	CopyBoneToWorld(bone, matrix);
	Matrix3x4ColumnToVector(matrix, 3, origin);
	Matrix3x4ToAngles(matrix, angles);
}

void C_BaseAnimating::DrawClientHitboxes(float duration, bool red)
{
	StudioModelHeader *model = StudioHeader();
	const int set = HitboxSet();
	if (!model || set < 0 || !debugoverlay)
		return;
	for (int i = 0; i < model->HitboxCount(set); ++i)
	{
		const StudioHitbox *hitbox = model->HitboxAt(i, set);
		if (!hitbox)
			continue;
		Vector origin;
		QAngle angles;
		BonePositionAngles(hitbox->m_nBone, origin, angles);
		int r = 255, g = 0, b = 0;
		if (!red)
			HitgroupDebugColour(hitbox->m_nGroup, r, g, b);
		// The hit box's corners are in its bone's space, so the bone's origin and angles place and
		// turn the box.
		debugoverlay->AddBoxOverlay(origin, hitbox->m_vecMins, hitbox->m_vecMaxs, angles, r, g, b, 0, duration);
	}
}

bool C_BaseAnimating::HitboxBounds(Vector &mins, Vector &maxs)
{
	Matrix3x4 worldToEntity;
	// This inverse holds only for a matrix of rotation and translation; a scaled transform would
	// give a wrong box.
	InvertRigidMatrix3x4(GetRenderToWorldMatrix(), worldToEntity);
	return HitboxBoundsIn(&worldToEntity, mins, maxs);
}

bool C_BaseAnimating::HitboxBoundsWorld(Vector &mins, Vector &maxs)
{
	return HitboxBoundsIn(nullptr, mins, maxs);
}

// True means the hit boxes were tested, not that one was struck; the caller reads the trace for
// that. False means there was nothing to test with: no model, set, hit boxes or bones, or a swept
// box.
bool C_BaseAnimating::RayTestHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	StudioModelHeader *model = StudioHeader();
	const int set = HitboxSet();
	if (!model || set < 0 || model->HitboxCount(set) == 0 || !ray.m_IsRay)
		return false;
	CBoneCache *cache = GetBoneCache();
	if (!cache)
		return false;
	const Matrix3x4 *bones[MAXSTUDIOBONES];
	cache->MapBonesToTable(bones, MAXSTUDIOBONES);
	if (!TraceRayToHitboxes(ray, model, *model->HitboxSetAt(set), bones, static_cast<int>(contentsMask), trace))
		return true;
	trace.m_Surface.m_pszName = "**studio**";
	trace.m_Surface.m_nFlags = TRACE_SURF_HITBOX;
	// Reached only after a hit, when m_nHitbox names the box that was struck. The surface is that
	// of the hit box's bone, and index 0 stands in when it cannot be looked up.
	const StudioHitbox *hitbox = model->HitboxAt(trace.m_nHitbox, set);
	const int bone = hitbox ? hitbox->m_nBone : -1;
	trace.m_Surface.m_nSurfaceProps = static_cast<int16>(
		physprops && bone >= 0 && bone < model->BoneCount() ? physprops->GetSurfaceIndex(model->BoneAt(bone)->SurfaceProp())
															: 0);
	return true;
}

bool C_BaseAnimating::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	if (ray.m_IsRay)
	{
		if (!(GetSolidFlagBits() & FSOLID_CUSTOMRAYTEST))
			return false;
		if (!RayTestHitboxes(ray, contentsMask, trace))
			return true;
		// RayTestHitboxes also answers true for a miss, so the hit is read from the trace: a
		// fraction of 1 with neither solid flag set is a miss.
		return trace.m_flFraction < 1.0f || trace.m_bAllSolid || trace.m_bStartSolid;
	}
	if (!(GetSolidFlagBits() & FSOLID_CUSTOMBOXTEST))
		return false;
	RayTestHitboxes(ray, contentsMask, trace);
	return true;
}

// ---------------------------------------------------------------------------
// Attachments.

void C_BaseAnimating::ComputeAttachments(StudioModelHeader *model)
{
	const int count = model->AttachmentCount();
	if (m_AttachmentPlacements.Count() != count)
		m_AttachmentPlacements.SetCount(count);
	for (int i = 0; i < count; ++i)
	{
		const StudioAttachment &attachment = model->AttachmentAt(i);
		const int bone = model->AttachmentBone(i);
		if (bone < 0 || bone >= m_CachedBones.Count())
			continue;
		Matrix3x4 world;
		// A world-aligned attachment moves with its bone but does not turn with it: only the
		// position goes through the bone's matrix, and the rotation is identity.
		if (attachment.m_nFlags & ATTACHMENT_FLAG_WORLD_ALIGN)
		{
			Vector local, origin;
			Matrix3x4ColumnToVector(attachment.m_Local, 3, local);
			TransformPoint3x4(local, m_CachedBones[bone], origin);
			SetIdentityMatrix3x4(world);
			VectorToMatrix3x4Column(origin, 3, world);
		}
		else
			ConcatMatrix3x4(m_CachedBones[bone], attachment.m_Local, world);
		Vector origin;
		QAngle angles;
		Matrix3x4ColumnToVector(world, 3, origin);
		Matrix3x4ToAngles(world, angles);
		// Called with the world placement already worked out and before it is stored, so later
		// readers see the adjusted one. The index passed counts from 0, unlike public attachment
		// numbers.
		MapViewModelAttachment(i, origin, angles);
		m_AttachmentPlacements[i] = AttachmentPlacement{origin, angles};
	}
}

int C_BaseAnimating::FindAttachment(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return -1;
	// Attachment numbers start at 1, so index 2 is returned as number 3. The -1 given without a
	// model is refused by GetAttachmentMatrix, as is 0.
	return FindAttachmentByName(model, name) + 1;
}

bool C_BaseAnimating::GetAttachmentMatrix(int number, Matrix3x4 &matrix)
{
	if (number < 1 || number > m_AttachmentPlacements.Count() || !SetupAttachmentBones())
		return false;
	// Read only after SetupAttachmentBones, which may have just rewritten it. The matrix is
	// rebuilt from origin and angles, so any scale the bone had is not in it.
	const AttachmentPlacement &placement = m_AttachmentPlacements[number - 1];
	AnglesOriginToMatrix3x4(placement.m_angRotation, placement.m_vecOrigin, matrix);
	return true;
}

// Even on failure the outputs are usable: they hold the entity's own origin and angles, and only
// the false result tells them from an attachment's.
bool C_BaseAnimating::GetAttachmentPlacement(int number, Vector &origin, QAngle &angles)
{
	Matrix3x4 matrix;
	if (!GetAttachmentMatrix(number, matrix))
	{
		origin = GetAbsoluteOrigin();
		angles = GetAbsoluteAngles();
		return false;
	}
	Matrix3x4ColumnToVector(matrix, 3, origin);
	Matrix3x4ToAngles(matrix, angles);
	return true;
}

bool C_BaseAnimating::AttachmentOriginAngles(int number, Vector &origin, QAngle &angles)
{
	Matrix3x4 world;
	if (!GetAttachmentMatrix(number, world))
		return false;
	Matrix3x4 worldToEntity, local;
	InvertRigidMatrix3x4(GetRenderToWorldMatrix(), worldToEntity);
	ConcatMatrix3x4(worldToEntity, world, local);
	Matrix3x4ColumnToVector(local, 3, origin);
	Matrix3x4ToAngles(local, angles);
	return true;
}

// ---------------------------------------------------------------------------
// The followed entity.

void C_BaseAnimating::GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles)
{
	// A fast-culled follower stands at its parent's centre, turned as it is
	// drawn: it is culled, sorted and heard with it.
	C_BaseEntity *parent = GetMoveParentEntity();
	if ((m_fEffects & EF_BONEMERGE) && (m_fEffects & EF_BONEMERGE_FASTCULL) && parent)
	{
		origin = parent->GetWorldCentre();
		angles = parent->GetDrawAngles();
		return;
	}
	// The map can also fail to give a placement, and the base class then decides as it does for an
	// entity without a map.
	if (m_pBoneMergeMap && m_pBoneMergeMap->ComputeFollowPlacement(origin, angles))
		return;
	BaseClass::GetFollowedEntityPlacement(followed, origin, angles);
}

C_BaseAnimating *C_BaseAnimating::FindFollowedEntity()
{
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
		return nullptr;
	const EngineModel *model = parent->GetModelPointer();
	if (!model)
	{
		Warning("mod_studio: MOVETYPE_FOLLOW with no model.\n");
		return nullptr;
	}
	const int type = modelinfoclient ? modelinfoclient->GetModelType(model) : MODEL_TYPE_BAD;
	C_BaseAnimating *animating = parent->AsAnimating();
	// Both checks are needed: the model must be a studio model and the entity must be an animating
	// one, since the caller reads bones from it. Without the model information the type is
	// MODEL_TYPE_BAD, so the answer is null.
	if (type != MODEL_TYPE_STUDIO || !animating)
	{
		Warning("Attached %s (mod_studio) to %s (%d)\n",
			modelinfoclient ? modelinfoclient->GetModelName(GetModelPointer()) : "",
			modelinfoclient ? modelinfoclient->GetModelName(model) : "", type);
		return nullptr;
	}
	return animating;
}

// ---------------------------------------------------------------------------
// Tools recording.

void C_BaseAnimating::GetToolRecordingState(KeyValues *message)
{
	CVProfScope scope("C_BaseAnimating::GetToolRecordingState", 0, "Tools");
	SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now());
	BaseClass::GetToolRecordingState(message);

	// One record shared by every entity, with its address in the message. It must be read and
	// cleared before the next entity is recorded, which overwrites the fields and resets the bone
	// list pointer.
	static BaseAnimatingRecordingState s_State;
	s_State.m_nSkin = m_nSkin;
	s_State.m_nBody = m_nBody;
	s_State.m_nSequence = m_nSequence;
	s_State.m_pBoneList = nullptr;
	message->WritePointer("baseanimating", &s_State);
	message->WriteInt("viewmodel", IsViewModelEntity() ? 1 : 0);

	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	CVProfScope bonesScope("C_BaseAnimating::RecordBones", 0, "Tools");
	m_BoneAccess.m_ReadableBones = BONE_USED_BY_ANYTHING;
	const int count = model->BoneCount() < m_CachedBones.Count() ? model->BoneCount() : m_CachedBones.Count();
	ToolsBoneRecord *record = new ToolsBoneRecord;
	record->m_nBoneCount = count;
	record->m_pBonePos = new Vector[count > 0 ? count : 1];
	record->m_pBoneRot = new Quaternion[count > 0 ? count : 1];
	Matrix3x4 root;
	AnglesOriginToMatrix3x4(GetDrawAngles(), GetDrawOrigin(), root);
	for (int i = 0; i < count; ++i)
	{
		const StudioBone *bone = model->BoneAt(i);
		// Bones that nothing uses get a zero position and the identity rotation, so the record
		// still has one entry per bone index.
		if (!(bone->m_nFlags & BONE_USED_BY_ANYTHING))
		{
			record->m_pBonePos[i].Init();
			record->m_pBoneRot[i] = Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
			continue;
		}
		const int parent = bone->m_nParent;
		Matrix3x4 inverse, local;
		// The inverse of the parent's matrix takes the bone back into its parent's space: with no
		// rotation, a parent at x 10 and a bone at x 13 record an offset of 3. Roots are taken
		// relative to the draw placement.
		InvertRigidMatrix3x4(parent >= 0 && parent < count ? m_CachedBones[parent] : root, inverse);
		ConcatMatrix3x4(inverse, m_CachedBones[i], local);
		Matrix3x4ToQuaternionPosition(local, record->m_pBoneRot[i], record->m_pBonePos[i]);
	}
	s_State.m_pBoneList = record;
}

// Frees the bone record that GetToolRecordingState allocated, arrays first. Resetting the pointer
// in the shared record lets a second clear find nothing to free, and a record made without a model
// has no list to begin with.
void C_BaseAnimating::ClearToolRecordingState(KeyValues *message)
{
	auto *state = static_cast<BaseAnimatingRecordingState *>(message->ReadPointer("baseanimating"));
	if (state && state->m_pBoneList)
	{
		delete[] state->m_pBoneList->m_pBonePos;
		delete[] state->m_pBoneList->m_pBoneRot;
		delete state->m_pBoneList;
		state->m_pBoneList = nullptr;
	}
	BaseClass::ClearToolRecordingState(message);
}
