// CBaseAnimating's bones, attachments and the server side of foot IK: bones
// are set up on demand and kept in the entity's bone cache, which answers
// every request of one tick; attachments and bone queries read the cache;
// IK ground goals are traced against the world and the floor under the
// entity is estimated from the last foot contacts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "engine/istaticpropmgr.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/ikcontext.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/tracefilter.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

// Turns an entity's current animation state into world-space bone matrices. BoneCache fills a
// whole skeleton through SetupBones, while BoneCacheWithBone may build just the chain a query
// needs and leave the rest pending. Both paths share the cache handle and m_pPendingBones, so a
// pending cache has to be completed before a caller may read arbitrary bones from it. World and
// entity-space attachment queries all go through CopyBoneToWorld. Foot contact heights flow from
// SetIkContact into UpdateFloorEstimate, whose offset then lowers the origin used by the next
// set-up.
ConVar sv_pvsskipanimation("sv_pvsskipanimation", "1", FCVAR_ARCHIVE, "Skips SetupBones when npc's are outside the PVS");
// A nonzero value also disables chain-by-chain set-up in CanSetUpBoneChains, because the drawing
// happens in SetupBones.
ConVar ai_setupbones_debug("ai_setupbones_debug", "0", 0, "Shows that bones that are setup every think");
// At 0, UpdateFloorEstimate clears the floor offset, so bones are set up at the entity's
// unadjusted origin.
ConVar npc_height_adjust("npc_height_adjust", "1", FCVAR_ARCHIVE, "Enable test mode for ik height adjustment");

namespace
{
// Passes over the entity and non-player characters; static props are hit.
class CTraceFilterSkipNPCs : public CTraceFilterSimple
{
public:
	CTraceFilterSkipNPCs(const IHandleEntity *passEntity, int collisionGroup)
		: CTraceFilterSimple(passEntity, collisionGroup)
	{
	}
	bool AcceptsEntity(IHandleEntity *handle, int contentsMask) override
	{
		// Tested before anything else, so a static prop's handle never reaches the cast in
		// EntityFromHandle; it also bypasses the base filter's checks.
		if (staticpropmgr && staticpropmgr->IsStaticProp(handle))
			return true;
		if (!CTraceFilterSimple::AcceptsEntity(handle, contentsMask))
			return false;
		// A handle that yields no entity object is still accepted; just entities that report
		// themselves as non-player characters are dropped here.
		CBaseEntity *entity = EntityFromHandle(handle);
		return !(entity && entity->IsNonPlayerCharacter());
	}

private:
	static CBaseEntity *EntityFromHandle(IHandleEntity *handle)
	{
		IServerUnknown *unknown = static_cast<IServerUnknown *>(handle);
		return unknown ? unknown->GetEntityObject() : nullptr;
	}
};
} // namespace

// ---------------------------------------------------------------------------
// Set-up.

bool CBaseAnimating::CanSkipAnimation()
{
	// Each test below vetoes the skip. It is granted only to a non-player character without
	// COND_IN_PVS, with neither cache flag set and with no player child; SetupBones then uses the
	// rest pose in place of the animated one.
	if (sv_pvsskipanimation.GetInt() == 0)
		return false;
	if (!IsNonPlayerCharacter())
		return false;
	CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this);
	if (npc && npc->HasConditionBit(COND_IN_PVS))
		return false;
	if (m_fBoneCacheFlags & (BCF_NO_ANIMATION_SKIP | BCF_SPAWNING))
		return false;
	return (GetEngineFlags() & EFL_HAS_PLAYER_CHILD) == 0;
}

// Fills boneToWorld for the current moment. Without a model it returns before writing anything, so
// callers check the model before they use the matrices.
void CBaseAnimating::SetupBones(Matrix3x4 *boneToWorld, int boneMask)
{
	CVProfScope scope("CBaseAnimating::SetupBones", 0, "Server Animation");
	CModelCacheLock lock;
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	AddEngineFlags(EFL_SETTING_UP_BONES);

	Vector origin = CurrentAbsOrigin();
	// The offset from UpdateFloorEstimate is zero or negative, so it can only lower the skeleton.
	// The entity's own origin is not changed.
	origin.z += m_flIkFloorOffset;
	const QAngle angles = CurrentAbsAngles();

	// The pose lives on this call's stack: an animated parent sets up its own
	// bones in the middle of this set-up (for the merge below).
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	if (CanSkipAnimation())
	{
		InitRestPose(model, positions, rotations);
	}
	else if (m_pIk)
	{
		++m_iIKCounter;
		BoneVisitedSet computed;
		computed.Clear();
		// The order matters: the context is primed first, BuildSkeleton passes it to the sequence
		// pose, UpdateGoals works from that pose, TraceIKTargets moves the ground goals onto real
		// surfaces, and only then does SolveGoals bend the pose towards them.
		m_pIk->Setup(model, angles, origin, Now(), m_iIKCounter, boneMask);
		BuildSkeleton(model, positions, rotations, boneMask);
		m_pIk->UpdateGoals(positions, rotations, boneToWorld, computed);
		TraceIKTargets(Now());
		m_pIk->SolveGoals(positions, rotations, boneToWorld, computed);
	}
	else
	{
		BuildSkeleton(model, positions, rotations, boneMask);
	}

	CBaseEntity *parent = MoveParentEntity();
	CBaseAnimating *animatedParent = parent ? parent->AsAnimating() : nullptr;
	// Asking for the parent's full cache completes its set-up first, including any pending chains,
	// since the merge may read any of the parent's bones by name.
	CBoneCache *parentCache = animatedParent ? animatedParent->BoneCache() : nullptr;
	if (parentCache)
		MergeWithParentBones(animatedParent, parentCache, positions, rotations, origin, boneToWorld);
	else
		BuildBoneMatrices(model, angles, origin, positions, rotations, -1, boneToWorld, boneMask);

	if (ai_setupbones_debug.GetInt() != 0)
		DrawSkeleton(boneToWorld, boneMask);
	RemoveEngineFlags(EFL_SETTING_UP_BONES);
}

// Makes this model follow an animated parent. A bone whose name exists in the parent's model takes
// the parent's world matrix outright; any other bone keeps its own local pose and hangs from its
// own model's hierarchy, so it still follows an ancestor that was matched.
void CBaseAnimating::MergeWithParentBones(CBaseAnimating *parent, CBoneCache *parentCache, const Vector *positions,
	const Quaternion *rotations, const Vector &origin, Matrix3x4 *boneToWorld)
{
	StudioModelHeader *model = StudioHeader();
	StudioModelHeader *parentModel = parent->StudioHeader();
	Matrix3x4 root;
	// Used for bones without a usable parent index. The origin passed in already carries the floor
	// offset.
	AnglesOriginToMatrix3x4(CurrentAbsAngles(), origin, root);
	const int count = model->BoneCount();
	for (int bone = 0; bone < count && bone < MAXSTUDIOBONES; ++bone)
	{
		const StudioBone *record = model->BoneAt(bone);
		const int parentBone = parentModel ? StudioBoneIndexByName(parentModel, record->Name()) : -1;
		if (parentBone >= 0)
		{
			// A parent bone with no cached matrix falls through to this entity's own pose.
			if (const Matrix3x4 *cached = parentCache->CachedBoneMatrix(parentBone))
			{
				CopyMatrix3x4(*cached, boneToWorld[bone]);
				continue;
			}
		}
		Matrix3x4 local;
		QuaternionPositionToMatrix3x4(rotations[bone], positions[bone], local);
		const int up = record->m_nParent;
		// boneToWorld is filled in ascending order, so a parent's matrix is ready only if its
		// index is lower than the bone's. Other bones are placed relative to the entity root.
		if (up >= 0 && up < bone)
			ConcatMatrix3x4(boneToWorld[up], local, boneToWorld[bone]);
		else
			ConcatMatrix3x4(root, local, boneToWorld[bone]);
	}
}

void CBaseAnimating::DrawSkeleton(const Matrix3x4 *boneToWorld, int boneMask)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	for (int bone = 0; bone < model->BoneCount() && bone < MAXSTUDIOBONES; ++bone)
	{
		const StudioBone *record = model->BoneAt(bone);
		// Root bones have no parent to draw a line to, and bones outside the mask are left out.
		if (!(record->m_nFlags & boneMask) || record->m_nParent < 0)
			continue;
		Vector from, to;
		Matrix3x4ColumnToVector(boneToWorld[bone], 3, from);
		Matrix3x4ColumnToVector(boneToWorld[record->m_nParent], 3, to);
		DebugDraw::Line(from, to, 255, 255, 255, true, 0.11f);
	}
}

// Computes a pose purely from its arguments, so the same steps serve the live state in
// BuildSkeleton and the saved state in BuildPendingBones. The rest pose comes first as the base,
// the sequence is applied at full weight, autoplay sequences follow, and bone controllers adjust
// the result last.
void CBaseAnimating::ComputePose(StudioModelHeader *model, int sequence, float cycle, const float *poseParameters,
	const float *controllers, float time, Vector *positions, Quaternion *rotations, BoneSelection bones)
{
	InitRestPose(model, positions, rotations);
	ComputeSequencePose(model, nullptr, positions, rotations, sequence, cycle, poseParameters, bones, 1.0f, time);
	RunAutoplaySequences(model, nullptr, positions, rotations, poseParameters, bones, time);
	ApplyBoneControllers(model, positions, rotations, controllers, bones);
}

void CBaseAnimating::BuildSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int boneMask)
{
	if (!model)
		return;
	// Without an IK context the live members go straight to ComputePose. With one, the sequence
	// step must receive m_pIk so that SetupBones has goals to trace and solve afterwards.
	if (!m_pIk)
	{
		ComputePose(model, m_nSequence, m_flCycle, m_flPoseParameter, m_flEncodedController, Now(), positions,
			rotations, boneMask);
		return;
	}
	InitRestPose(model, positions, rotations);
	ComputeSequencePose(model, m_pIk, positions, rotations, m_nSequence, m_flCycle, m_flPoseParameter, boneMask, 1.0f,
		Now());
	FinishSkeleton(model, positions, rotations, boneMask);
}

void CBaseAnimating::FinishSkeleton(StudioModelHeader *model, Vector *positions, Quaternion *rotations, int boneMask)
{
	if (m_pIk)
	{
		// Autoplay sequences get a temporary context of their own, which keeps their IK rules out
		// of m_pIk and so out of the goals that SetupBones traces and solves.
		CIKSolverContext autoplay;
		autoplay.Setup(model, CurrentAbsAngles(), CurrentAbsOrigin(), Now(), 0, boneMask);
		RunAutoplaySequences(model, &autoplay, positions, rotations, m_flPoseParameter, boneMask, Now());
	}
	else
	{
		RunAutoplaySequences(model, nullptr, positions, rotations, m_flPoseParameter, boneMask, Now());
	}
	ApplyBoneControllers(model, positions, rotations, m_flEncodedController, boneMask);
}

// Returns a cache with the whole skeleton set up, or null when there is no model or the new block
// can't be looked up. Use BoneCacheWithBone when a single bone is enough.
CBoneCache *CBaseAnimating::BoneCache()
{
	CBoneCache *cache = BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
	if (cache && cache->IsFresh(Now(), 0.1f))
	{
		// A fresh time stamp alone does not prove that every bone is built; -1 builds the full
		// skeleton from the saved inputs.
		if (IsPendingCache(cache))
			BuildPendingBones(cache, -1);
		return cache;
	}
	// The full set-up below replaces the saved one. Left active, the record could match the
	// refilled cache if both carry the same time, and the cache would be taken for a partial one.
	if (m_pPendingBones)
		m_pPendingBones->m_bActive = false;
	// A block made for another bone mask can't be refilled with this set of bones, so it is
	// destroyed and a new one created below.
	if (cache && cache->BoneMask() != BONE_USED_BY_HITBOX_ATTACHMENT)
	{
		BoneCacheDestroy(static_cast<memhandle_t>(m_nBoneCacheHandle));
		m_nBoneCacheHandle = 0;
		cache = nullptr;
	}
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return nullptr;
	// On this call's stack: a set-up can set up other entities' bones (an
	// animated parent, an IK ground trace meeting a door or a ragdoll).
	Matrix3x4 matrices[MAXSTUDIOBONES];
	SetupBones(matrices, BONE_USED_BY_HITBOX_ATTACHMENT);
	if (cache)
	{
		// Refilling the existing block keeps the handle unchanged.
		cache->StoreBones(matrices, model->BoneCount(), Now());
		return cache;
	}
	bonecacheparams_t params;
	params.m_pModel = model;
	params.m_pBoneToWorld = matrices;
	params.m_flTime = Now();
	params.m_nBoneMask = BONE_USED_BY_HITBOX_ATTACHMENT;
	m_nBoneCacheHandle = static_cast<int32>(BoneCacheCreate(params));
	return BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
}

// Tells whether one bone and its ancestors can be computed alone with the same result as a full
// set-up. IK solving, debug drawing, the rest-pose shortcut and merging with an animated parent
// all live in SetupBones, so any of them forces the full route.
bool CBaseAnimating::CanSetUpBoneChains(StudioModelHeader *model)
{
	if (!m_bSetsUpBoneChains || m_pIk || ai_setupbones_debug.GetInt() != 0 || CanSkipAnimation())
		return false;
	// Sequence locks solve over IK chains, across bones.
	if (!model->Header() || model->GetVirtualModel() || model->Header()->m_nIKChainCount != 0)
		return false;
	CBaseEntity *parent = MoveParentEntity();
	return !(parent && parent->AsAnimating());
}

// The cache counts as partly built only while the record is active, the handle is the same and the
// time stamps are equal. Exact float comparison works because the cache is stamped with the very
// value kept in m_flTime; a later refill at another time no longer matches.
bool CBaseAnimating::IsPendingCache(const CBoneCache *cache) const
{
	return m_pPendingBones && m_pPendingBones->m_bActive && m_pPendingBones->m_nCacheHandle == m_nBoneCacheHandle &&
		cache->ValidTime() == m_pPendingBones->m_flTime;
}

// Guarantees only that the requested bone and its ancestors are current. Other matrices in the
// returned cache may be left over from an earlier set-up or still be identity, so read no other
// bone from it.
CBoneCache *CBaseAnimating::BoneCacheWithBone(StudioModelHeader *model, int bone)
{
	CBoneCache *cache = BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
	if (cache && cache->IsFresh(Now(), 0.1f))
	{
		if (IsPendingCache(cache) && !m_pPendingBones->m_Built.IsSet(bone))
			BuildPendingBones(cache, bone);
		return cache;
	}
	// The full route also covers a cache with a different mask, which BoneCache destroys and
	// recreates.
	if (!CanSetUpBoneChains(model) || (cache && cache->BoneMask() != BONE_USED_BY_HITBOX_ATTACHMENT))
		return BoneCache();

	// The whole set-up's inputs at this moment; the cache is stamped with it.
	if (!m_pPendingBones)
		m_pPendingBones = std::make_unique<PendingBoneSetup>();
	// Chains requested later are built from this snapshot and not from live members. Without it,
	// an entity that moved or advanced its cycle between two queries would end up with bones from
	// two different poses in one cache.
	PendingBoneSetup &pending = *m_pPendingBones;
	pending.m_flTime = Now();
	pending.m_pModel = model;
	pending.m_vecOrigin = CurrentAbsOrigin();
	pending.m_vecOrigin.z += m_flIkFloorOffset;
	pending.m_angAngles = CurrentAbsAngles();
	pending.m_nSequence = m_nSequence;
	pending.m_flCycle = m_flCycle;
	memcpy(pending.m_flPoseParameter, m_flPoseParameter, sizeof(m_flPoseParameter));
	memcpy(pending.m_flEncodedController, m_flEncodedController, sizeof(m_flEncodedController));
	// Marks from an earlier snapshot would make old matrices pass for current ones.
	pending.m_Built.Clear();
	if (cache)
	{
		// Only the time stamp is renewed here; the old matrices stay until their chains are
		// rebuilt, and m_Built tells which ones are current.
		cache->MarkValid(pending.m_flTime);
	}
	else
	{
		// A new block: its matrices are written as their chains are built.
		Matrix3x4 unset[MAXSTUDIOBONES];
		for (int b = 0; b < model->BoneCount() && b < MAXSTUDIOBONES; ++b)
			SetIdentityMatrix3x4(unset[b]);
		bonecacheparams_t params;
		params.m_pModel = model;
		params.m_pBoneToWorld = unset;
		params.m_flTime = pending.m_flTime;
		params.m_nBoneMask = BONE_USED_BY_HITBOX_ATTACHMENT;
		m_nBoneCacheHandle = static_cast<int32>(BoneCacheCreate(params));
		cache = BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
		if (!cache)
			return nullptr;
	}
	// The handle is recorded after any creation above, since IsPendingCache compares it with the
	// entity's current handle.
	pending.m_nCacheHandle = m_nBoneCacheHandle;
	pending.m_bActive = true;
	BuildPendingBones(cache, bone);
	return cache;
}

// Builds from the saved inputs either the chain of one bone or, for a negative index, the whole
// skeleton, which also ends the pending state.
void CBaseAnimating::BuildPendingBones(CBoneCache *cache, int bone)
{
	PendingBoneSetup &pending = *m_pPendingBones;
	StudioModelHeader *model = StudioHeader();
	if (model != pending.m_pModel)
	{
		// The model changed under the cache: set it up anew.
		pending.m_bActive = false;
		// Invalidating first makes BoneCache see a stale cache and run a full set-up, instead of
		// coming back here with the same record.
		cache->Invalidate();
		BoneCache();
		return;
	}
	CModelCacheLock lock;
	AddEngineFlags(EFL_SETTING_UP_BONES);
	BoneVisitedSet chain;
	chain.Clear();
	// Walks from the bone to its root. If bone 7 has parent 3 and bone 3 has parent 0, the chain
	// is 7, 3, 0. The ancestors are needed because a bone's world matrix is built on its parent's.
	for (int b = bone; b >= 0; b = model->BoneAt(b)->m_nParent)
		chain.Set(b);
	// A null chain leaves the mask as the only selection, which is what the full build needs.
	const BoneSelection bones(BONE_USED_BY_HITBOX_ATTACHMENT, bone >= 0 ? &chain : nullptr);
	Vector positions[MAXSTUDIOBONES];
	Quaternion rotations[MAXSTUDIOBONES];
	Matrix3x4 matrices[MAXSTUDIOBONES];
	ComputePose(model, pending.m_nSequence, pending.m_flCycle, pending.m_flPoseParameter,
		pending.m_flEncodedController, pending.m_flTime, positions, rotations, bones);
	BuildBoneMatrices(model, pending.m_angAngles, pending.m_vecOrigin, positions, rotations, bone, matrices, bones);
	if (bone < 0)
	{
		cache->StoreBones(matrices, model->BoneCount(), pending.m_flTime);
		pending.m_bActive = false;
	}
	else
	{
		for (int b = bone; b >= 0; b = model->BoneAt(b)->m_nParent)
		{
			// A bone without a slot in the cache is skipped but still marked as built, so asking
			// for it again does not repeat the work. Ancestors are marked as well: after building
			// 7, 3, 0, a query for bone 3 finds it ready.
			if (Matrix3x4 *slot = cache->CachedBoneMatrix(b))
				CopyMatrix3x4(matrices[b], *slot);
			pending.m_Built.Set(b);
		}
	}
	RemoveEngineFlags(EFL_SETTING_UP_BONES);
}

// Makes the next request set the bones up again, for use when the pose must not be served from the
// cache. The handle is kept so the block can be reused.
void CBaseAnimating::ExpireBoneCache()
{
	BoneCacheInvalidate(static_cast<memhandle_t>(m_nBoneCacheHandle));
}

// Lets a caller apply its own age limit in place of the 0.1 used by the cache lookups; a cache
// within the tolerance is left alone.
void CBaseAnimating::ExpireStaleBoneCache(float tolerance)
{
	CBoneCache *cache = BoneCacheLookup(static_cast<memhandle_t>(m_nBoneCacheHandle));
	if (cache && !cache->IsFresh(Now(), tolerance))
		cache->Invalidate();
}

// ---------------------------------------------------------------------------
// Bone queries.

void CBaseAnimating::CopyBoneToWorld(int bone, Matrix3x4 &out)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || bone < 0 || bone >= model->BoneCount())
		return;
	CBoneCache *cache = BoneCacheWithBone(model, bone);
	const Matrix3x4 *matrix = cache ? cache->CachedBoneMatrix(bone) : nullptr;
	if (matrix)
		CopyMatrix3x4(*matrix, out);
	else
		CopyMatrix3x4(EntityToWorld(), out);
}

void CBaseAnimating::BonePositionAngles(int bone, Vector &origin, QAngle &angles)
{
	StudioModelHeader *model = StudioHeader();
	// Checked here as well because CopyBoneToWorld would leave the local matrix unset for a bad
	// index.
	if (!model || bone < 0 || bone >= model->BoneCount())
		return;
	Matrix3x4 matrix;
	CopyBoneToWorld(bone, matrix);
	Matrix3x4ColumnToVector(matrix, 3, origin);
	Matrix3x4ToAngles(matrix, angles);
}

int CBaseAnimating::FindBoneByName(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	return model ? StudioBoneIndexByName(model, name) : -1;
}

int CBaseAnimating::BoneCount()
{
	StudioModelHeader *model = StudioHeader();
	return model ? model->BoneCount() : 0;
}

int CBaseAnimating::PhysicsBoneFor(int bone)
{
	StudioModelHeader *model = StudioHeader();
	// Invalid input gives 0, the same value a valid bone can have, so the result alone does not
	// reveal a bad index.
	if (!model || bone < 0 || bone >= model->BoneCount())
		return 0;
	return model->BoneAt(bone)->m_nPhysicsBone;
}

// ---------------------------------------------------------------------------
// Attachments (numbered from 1).

bool CBaseAnimating::AttachmentToWorld(int attachment, Matrix3x4 &out)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || attachment < 1 || attachment > model->AttachmentCount())
		return false;
	const StudioAttachment &record = model->AttachmentAt(attachment - 1);
	Matrix3x4 bone;
	CopyBoneToWorld(model->AttachmentBone(attachment - 1), bone);
	// A world-aligned attachment follows the bone's position but ignores its rotation: the local
	// offset is carried through the bone matrix, then placed in an identity matrix.
	if (record.m_nFlags & ATTACHMENT_FLAG_WORLD_ALIGN)
	{
		Vector localOrigin, worldOrigin;
		Matrix3x4ColumnToVector(record.m_Local, 3, localOrigin);
		TransformPoint3x4(localOrigin, bone, worldOrigin);
		SetIdentityMatrix3x4(out);
		VectorToMatrix3x4Column(worldOrigin, 3, out);
	}
	else
	{
		ConcatMatrix3x4(bone, record.m_Local, out);
	}
	return true;
}

// Failure still gives usable output, the entity's own origin and angles, and
// GetInputEffectPosition relies on this when the attachment does not exist.
bool CBaseAnimating::AttachmentOriginAngles(int attachment, Vector &origin, QAngle &angles)
{
	Matrix3x4 matrix;
	if (!AttachmentToWorld(attachment, matrix))
	{
		origin = CurrentAbsOrigin();
		angles = CurrentAbsAngles();
		return false;
	}
	Matrix3x4ColumnToVector(matrix, 3, origin);
	Matrix3x4ToAngles(matrix, angles);
	return true;
}

// Each axis pointer may be null. Unlike AttachmentOriginAngles, failure zeroes the origin and the
// requested axes, so the result must be checked before using them as directions.
bool CBaseAnimating::AttachmentOriginAxes(int attachment, Vector &origin, Vector *forward, Vector *right, Vector *up)
{
	Matrix3x4 matrix;
	if (!AttachmentToWorld(attachment, matrix))
	{
		origin = Vector(0.0f, 0.0f, 0.0f);
		if (forward)
			*forward = Vector(0.0f, 0.0f, 0.0f);
		if (right)
			*right = Vector(0.0f, 0.0f, 0.0f);
		if (up)
			*up = Vector(0.0f, 0.0f, 0.0f);
		return false;
	}
	Matrix3x4ColumnToVector(matrix, 3, origin);
	if (forward)
		Matrix3x4ColumnToVector(matrix, 0, *forward);
	if (right)
		Matrix3x4ColumnToVector(matrix, 1, *right);
	if (up)
		Matrix3x4ColumnToVector(matrix, 2, *up);
	return true;
}

bool CBaseAnimating::AttachmentToEntity(int attachment, Matrix3x4 &out)
{
	Matrix3x4 world;
	if (!AttachmentToWorld(attachment, world))
		return false;
	Matrix3x4 worldToEntity;
	// The rigid inverse is valid only for a transform made of rotation and translation, without
	// scale.
	InvertRigidMatrix3x4(EntityToWorld(), worldToEntity);
	ConcatMatrix3x4(worldToEntity, world, out);
	return true;
}

// Outputs keep their previous values when the attachment is not found.
bool CBaseAnimating::AttachmentLocalOriginAngles(int attachment, Vector &origin, QAngle &angles)
{
	Matrix3x4 matrix;
	if (!AttachmentToEntity(attachment, matrix))
		return false;
	Matrix3x4ColumnToVector(matrix, 3, origin);
	Matrix3x4ToAngles(matrix, angles);
	return true;
}

bool CBaseAnimating::AttachmentLocalOriginAngles(const char *name, Vector &origin, QAngle &angles)
{
	return AttachmentLocalOriginAngles(FindAttachmentByName(name), origin, angles);
}

int CBaseAnimating::FindAttachmentByName(const char *name)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !name)
		return 0;
	// The model lookup counts from 0, so one is added. Its -1 for an unknown name becomes 0, which
	// AttachmentToWorld rejects as below 1.
	return ::FindAttachmentByName(model, name) + 1;
}

bool CBaseAnimating::AttachmentOriginAnglesByName(const char *name, Vector &origin, QAngle &angles)
{
	return AttachmentOriginAngles(FindAttachmentByName(name), origin, angles);
}

bool CBaseAnimating::AttachmentOriginAxesByName(const char *name, Vector &origin, Vector *forward, Vector *right,
	Vector *up)
{
	return AttachmentOriginAxes(FindAttachmentByName(name), origin, forward, right, up);
}

void CBaseAnimating::GetInputEffectPosition(const char *text, Vector &origin, QAngle &angles)
{
	StudioModelHeader *model = StudioHeader();
	int attachment = 0;
	char trailing = 0;
	// The extra %c makes the scan return 1 only if nothing follows the number. "3" is taken as
	// attachment 3, whereas "3a" gives 2 and "door" gives 0, and both go to the base class as
	// names.
	if (model && text && sscanf(text, "%d%c", &attachment, &trailing) == 1)
	{
		// An unknown attachment is reported, but the effect still gets the entity's position and
		// angles.
		if (!AttachmentOriginAngles(attachment, origin, angles))
			Msg("ERROR: Mapmaker tried to spawn DispatchEffect %s, but %s has no attachment %d\n", text,
				GetModelPath() ? GetModelPath() : "", attachment);
		return;
	}
	BaseClass::GetInputEffectPosition(text, origin, angles);
}

// Every eyeball found overwrites the outputs, so the last one visited in body part order is what
// the caller receives. The position uses the eyeball's offset, while the angles are those of its
// bone. With no eyeball the outputs stay as they were.
void CBaseAnimating::EyeballTransform(Vector &origin, QAngle &angles)
{
	StudioModelHeader *model = StudioHeader();
	if (!model)
		return;
	for (int part = 0; part < model->BodyPartCount(); ++part)
	{
		const StudioBodyPart *bodyPart = model->BodyPartAt(part);
		for (int sub = 0; sub < bodyPart->m_nModelCount; ++sub)
		{
			const StudioSubModel *subModel = bodyPart->SubModelAt(sub);
			for (int eye = 0; eye < subModel->m_nEyeballCount; ++eye)
			{
				const StudioEyeball *eyeball = subModel->EyeballAt(eye);
				Matrix3x4 bone;
				CopyBoneToWorld(eyeball->m_nBone, bone);
				TransformPoint3x4(eyeball->m_vecOrigin, bone, origin);
				Matrix3x4ToAngles(bone, angles);
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Inverse kinematics.

void CBaseAnimating::CreateIKContext()
{
	if (m_pIk)
		return;
	m_pIk = new CIKSolverContext();
	m_iIKCounter = 0;
}

void CBaseAnimating::DestroyIKContext()
{
	delete m_pIk;
	// Cleared so that later set-ups take the plain route and a second call deletes nothing.
	m_pIk = nullptr;
}

// Moves each weighted ground goal onto the surface below it by sweeping a flat box along the
// entity's up axis. Relies on SetupBones having updated the goals for the current pose.
void CBaseAnimating::TraceIKTargets(float time)
{
	if (!m_pIk)
		return;
	CTraceFilterSkipNPCs filter(this, m_CollisionGroup);
	Vector up;
	GetDirectionVectors(nullptr, nullptr, &up);
	for (int i = 0; i < m_pIk->GoalCount(); ++i)
	{
		CIKGoal &goal = m_pIk->Goal(i);
		if (!goal.HasWeight() || goal.m_nType != IK_GROUND)
			continue;
		// The sweep covers the goal's height on both sides. On an upright entity, a goal at z 100
		// with height 18 is swept from 118 down to 82.
		const Vector start = goal.m_vecPosition + up * goal.m_flHeight;
		const Vector end = goal.m_vecPosition - up * goal.m_flHeight;
		float w = goal.m_flRadius;
		// Keeps the box at least 2 units wide, even for a goal with a tiny or zero radius.
		if (w < 1.0f)
			w = 1.0f;
		const Vector mins(-w, -w, 0.0f), maxs(w, w, 1.0f);
		CTraceResult trace;
		CTraceRay ray;
		ray.InitBox(start, end, mins, maxs);
		enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
		if (trace.m_bStartSolid)
		{
			// The start above the goal is inside something solid. Sweep from the closest point
			// towards the goal instead, then down from wherever that stops; if this also starts in
			// solid, the goal is left as it was.
			ray.InitBox(goal.m_vecClosest, goal.m_vecPosition, mins, maxs);
			enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
			const Vector from = trace.m_vecEnd;
			ray.InitBox(from, from - up * goal.m_flHeight, mins, maxs);
			enginetrace->TraceRay(ray, MASK_SOLID_BASE, &filter, &trace);
			if (trace.m_bStartSolid)
				continue;
		}
		// World surfaces give the foot both a position and a slope to align with. Anything else,
		// including a sweep that hits nothing, gives an estimated position at the end of the trace
		// with the entity's own angles.
		if (trace.HitWorld())
		{
			goal.SetPositionOnSlope(trace.m_vecEnd, trace.m_Plane.normal);
			goal.AlignToNormal(trace.m_Plane.normal);
		}
		else
		{
			goal.SetEstimatedPosition(trace.m_vecEnd);
			goal.SetEstimatedAngles(CurrentAbsAngles());
		}
	}
}

void CBaseAnimating::TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity)
{
	BaseClass::TeleportTo(origin, angles, velocity);
	// Goals from the old place would pull the feet back towards it after the jump.
	if (m_pIk)
		m_pIk->ClearGoals();
}

// Works out how far to lower the skeleton so that the lower foot can reach the floor on stairs and
// slopes. The offset always stays between minus one step height and zero while contacts are
// recent.
void CBaseAnimating::UpdateFloorEstimate()
{
	if (npc_height_adjust.GetInt() == 0)
	{
		m_flIkFloorEstimate = GetLocalOrigin().z;
		m_flIkFloorOffset = 0.0f;
		return;
	}
	CBaseEntity *ground = GroundEntity();
	const float now = Now();
	// The first test rejects a contact time that is still zero; otherwise, at time 0.1, an entity
	// that never had a contact would seem to have a recent one.
	const bool recentContact = m_flIkContactTime > 0.2f && now - m_flIkContactTime < 0.2f;
	// The contact heights are compared with the world origin, so the estimate is used only for an
	// unparented entity that stands on still ground and is neither flying nor swimming.
	if (recentContact && !(m_fFlags & (FL_FLY | FL_SWIM)) && !MoveParentEntity() && ground && !ground->IsMovingNow() &&
		CurrentAbsOrigin().z == GetLocalOrigin().z)
	{
		float step = 18.0f;
		if (IsNonPlayerCharacter())
		{
			if (CAI_BaseNPC *npc = dynamic_cast<CAI_BaseNPC *>(this))
				step = npc->MaxStepUp();
		}
		// Blends 80 percent of the new lowest contact into the old estimate, which smooths jumps
		// between steps.
		m_flIkFloorEstimate = 0.2f * m_flIkFloorEstimate + 0.8f * m_flIkContactMinHeight;
		// The further the foot spread exceeds one step, the less the body may drop. With step 18,
		// origin and old estimate at 100, and contacts at 90 and 120, the estimate is 92 and the
		// wanted offset -8; the spread of 30 gives bias 12, so the limit is -6 and the offset
		// becomes -6. With a spread of 10 the bias is 0 and -8 stands.
		float bias = (m_flIkContactMaxHeight - m_flIkContactMinHeight) - step;
		bias = bias < 0.0f ? 0.0f : (bias > step ? step : bias);
		float offset = m_flIkFloorEstimate - CurrentAbsOrigin().z;
		const float lowest = bias - step;
		offset = offset < lowest ? lowest : (offset > 0.0f ? 0.0f : offset);
		m_flIkFloorOffset = offset;
		return;
	}
	// Without usable contacts the offset halves on each call, for example from -8 to -4 to -2, so
	// the body rises back gradually instead of snapping up.
	m_flIkFloorOffset *= 0.5f;
	m_flIkFloorEstimate = GetLocalOrigin().z;
}

// The returned reference points to one static vector shared by all entities, so copy the value
// before calling this again.
const Vector &CBaseAnimating::GetSteppedOrigin()
{
	static Vector stepped;
	stepped = GetLocalOrigin();
	stepped.z += m_flIkFloorOffset;
	return stepped;
}

void CBaseAnimating::SetIkContact(float lowest, float highest)
{
	m_flIkContactTime = Now();
	m_flIkContactMinHeight = lowest;
	m_flIkContactMaxHeight = highest;
}
