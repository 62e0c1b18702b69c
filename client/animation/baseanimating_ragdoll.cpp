// C_BaseAnimating's ragdolls: becoming one (in place or as a client-only
// copy), the stored pose a model blends back out of, clearing the ragdoll,
// and a ragdolled entity's place, bounds and physics objects.
#include <cstring>
#include <new>

#include "client/animation/baseanimating.h"
#include "client/animation/clientragdoll.h"
#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/physics/ragdoll.h"
#include "client/physics/ragdolleffects.h"
#include "client/view/clientleafsystem.h"
#include "client/world/ropekeyframe.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "game_shared/animation/modelkeyvalues.h"
#include "game_shared/animation/sequencehelpers.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/core/gamestringpool.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/quaternion.h"

namespace
{
// The activity of a ragdoll's sequence ("ACT_DIERAGDOLL").
constexpr int kActivityDieRagdoll = 24;

// The pose record, allocated zeroed when missing; null (reported) when it
// cannot be.
RagdollInfo_t *EnsurePoseRecord(RagdollInfo_t *&pose)
{
	// The pointer is taken by reference, so a new record lands in the caller's member and later
	// calls reuse it. Zeroing leaves m_bActive false until FillPose has something to store.
	if (!pose)
	{
		pose = new (std::nothrow) RagdollInfo_t;
		if (!pose)
		{
			Msg("Memory allocation of RagdollInfo_t failed!\n");
			return nullptr;
		}
		memset(static_cast<void *>(pose), 0, sizeof(*pose));
	}
	return pose;
}

// Each bone of bones relative to its parent (the roots to parentTransform).
void FillPose(RagdollInfo_t &pose, StudioModelHeader *model, int boneCount, const Matrix3x4 &parentTransform,
	const Matrix3x4 *bones)
{
	// Models with more bones than the record holds are cut off at its size, and a negative count
	// stores no bones.
	const int count = boneCount < RAGDOLL_MAX_STORED_BONES ? boneCount : RAGDOLL_MAX_STORED_BONES;
	pose.m_bActive = true;
	pose.m_flSaveTime = Now();
	pose.m_nNumBones = count < 0 ? 0 : count;
	for (int i = 0; i < pose.m_nNumBones; ++i)
	{
		const int parent = i < model->BoneCount() ? model->BoneAt(i)->m_nParent : -1;
		// A parent is used only if it comes before its child; a bone without one, or beyond the
		// model's own count, is stored relative to parentTransform.
		const Matrix3x4 &parentMatrix = parent >= 0 && parent < i ? bones[parent] : parentTransform;
		Matrix3x4 inverse, local;
		// The inverse of the parent times the bone gives the local transform: with an unrotated
		// parent at height 40 and the bone at 52, the stored position is 12 up. The inversion is
		// for rigid matrices, so the bones must carry no scale.
		InvertRigidMatrix3x4(parentMatrix, inverse);
		ConcatMatrix3x4(inverse, bones[i], local);
		Matrix3x4ToQuaternionPosition(local, pose.m_rgBoneQuaternion[i], pose.m_rgBonePos[i]);
	}
}
} // namespace

// Returns the entity that became the ragdoll, either this one or the new copy, or null when there
// is no model, a ragdoll exists already or the copy could not be set up. The steps are to prepare
// the target, take two poses from this entity, build the physics from them, then switch the target
// to its ragdoll sequence.
C_BaseAnimating *C_BaseAnimating::SpawnClientRagdoll(bool makeCopy)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || m_pRagdoll || m_bRagdollBuilt)
		return nullptr;
	const float now = Now();
	const float previous = now - 0.1f;

	C_BaseAnimating *ragdoll = this;
	if (makeCopy)
	{
		C_ClientRagdoll *copy = new C_ClientRagdoll(false);
		DestroyCableRopes();
		const char *modelName = modelinfoclient ? modelinfoclient->GetModelName(GetModelPointer()) : nullptr;
		if (!modelName || !copy->InitClientSideEntity(modelName, RENDER_GROUP_OPAQUE_ENTITY))
		{
			copy->ReleaseObject();
			return nullptr;
		}
		HandOverModelInstance(copy);
		copy->SetAbsoluteOrigin(GetAbsoluteOrigin());
		copy->SetAbsoluteAngles(GetAbsoluteAngles());
		copy->BuildCableRopes();
		if (SpareQueryY())
		{
			const bool important = IsImportantRagdoll();
			copy->m_bImportant = important;
			ClientRagdollLRU().AddOrRefreshRagdoll(copy, important);
			copy->m_bFadeOut = true;
		}
		// This entity is marked too, although the copy holds the ragdoll, so a second call returns
		// null instead of making another copy. EF_NODRAW then hides the entity, because the copy
		// is drawn in its place.
		m_bRagdollBuilt = true;
		SetEffectFlags(m_fEffects | EF_NODRAW);
		if (m_fEffects & EF_NOSHADOW)
			copy->SetEffectFlags(copy->GetEffectFlags() | EF_NOSHADOW);
		copy->m_nRenderFX = kRenderFxRagdoll;
		copy->m_nRenderMode = m_nRenderMode;
		copy->m_clrRender = m_clrRender;
		copy->m_nBody = m_nBody;
		copy->m_nSkin = m_nSkin;
		copy->m_vecForce = m_vecForce;
		copy->m_nForceBone = m_nForceBone;
		copy->ScheduleClientThink(CLIENT_THINK_ALWAYS);
		copy->SetModelNameString(MakePooledString(modelName));
		// A flame or dissolve on the entity goes over to its ragdoll.
		CopyFlameToRagdoll(copy, this);
		CopyDissolveToRagdoll(copy, this);
		ragdoll = copy;
	}
	ragdoll->m_bRagdollBuilt = true;
	// Kept so that ClearRagdoll can put the collision bounds back; PlaceAtRagdoll overwrites them
	// while the ragdoll moves.
	ragdoll->m_vecBoxMinsBeforeRagdoll = GetBoxMins();
	ragdoll->m_vecBoxMaxsBeforeRagdoll = GetBoxMaxs();

	// The two poses 0.1 s apart, animated as a stepping character (kept off
	// the stack: 12 KB; ragdolls are made one at a time).
	const int moveType = m_MoveType;
	// The move type is changed only while the poses are set up and is restored below, so a return
	// added in between would have to restore it as well.
	m_MoveType = MOVETYPE_STEP;
	m_flPlaybackRate = 1.0f;
	static Matrix3x4 s_PoseA[MAXSTUDIOBONES];
	static Matrix3x4 s_PoseB[MAXSTUDIOBONES];
	const bool haveA = SetupBonesAtTime(s_PoseA, previous);
	const bool haveB = SetupBonesAtTimeForced(s_PoseB, now);
	// The cached bones are passed on only when their count matches the model's; otherwise the
	// builder gets null, as it does for either pose that could not be set up.
	const Matrix3x4 *current = m_CachedBones.Count() == model->BoneCount() ? m_CachedBones.Base() : nullptr;
	ragdoll->m_pRagdoll = BuildClientRagdoll(ragdoll, model, m_vecForce, m_nForceBone, haveA ? s_PoseA : nullptr,
		haveB ? s_PoseB : nullptr, current, now - previous);
	ragdoll->DestroyShadow();
	ragdoll->RefreshShadow();

	if (ragdoll->m_bKeepRagdollPose && ragdoll->m_pRagdoll)
	{
		// Roots are stored relative to this entity's placement, not to the world, so the pose can
		// be reapplied after the entity has moved.
		Matrix3x4 parentTransform;
		AnglesOriginToMatrix3x4(GetAbsoluteAngles(), GetAbsoluteOrigin(), parentTransform);
		StoreRagdollInfo(model->BoneCount(), parentTransform, ragdoll->m_BoneAccess);
	}

	m_MoveType = moveType;
	// Read before AssignSequence, because for a ragdoll made in place both pointers are the same
	// entity and its sequence is about to change.
	const int sequence = m_nSequence;
	ragdoll->m_nSequenceBeforeRagdoll = sequence;
	// A model without a ragdoll sequence keeps its own, so that its bones
	// around the ragdoll's are still set up.
	const int dying = ::SelectWeightedSequence(model, kActivityDieRagdoll, sequence);
	ragdoll->AssignSequence(dying != -1 ? dying : sequence);
	ragdoll->m_nPrevSequence = sequence;
	// With a rate of 0 the ragdoll's sequence stands still.
	ragdoll->m_flPlaybackRate = 0.0f;
	ragdoll->MovePartitionEntry();
	NoteRagdollCreatedThisTick(ragdoll);
	RefreshVisibility();
	return ragdoll;
}

void C_BaseAnimating::StoreRagdollInfo(int boneCount, const Matrix3x4 &parentTransform, CBoneAccessor &bones)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !bones.m_pBones)
		return;
	RagdollInfo_t *pose = EnsurePoseRecord(m_pRagdollPose);
	if (!pose)
		return;
	FillPose(*pose, model, boneCount, parentTransform, bones.m_pBones);
}

// Gives the stored pose to blend from. Both arrays must have room for the stored bone count, which
// is at most RAGDOLL_MAX_STORED_BONES; on false they are left untouched.
bool C_BaseAnimating::FetchRagdollInfo(Vector *positions, Quaternion *rotations)
{
	if (!m_bKeepRagdollPose || !m_pRagdollPose || !m_pRagdollPose->m_bActive)
		return false;
	for (int i = 0; i < m_pRagdollPose->m_nNumBones; ++i)
	{
		positions[i] = m_pRagdollPose->m_rgBonePos[i];
		rotations[i] = m_pRagdollPose->m_rgBoneQuaternion[i];
	}
	return true;
}

// Takes the pose of another entity's ragdoll, stored relative to this entity. An active pose is
// kept, so the first one stored wins.
void C_BaseAnimating::CopyPoseFromRagdoll(C_BaseAnimating *ragdoll)
{
	StudioModelHeader *model = StudioHeader();
	if (!model || !ragdoll || (m_pRagdollPose && m_pRagdollPose->m_bActive))
		return;
	ragdoll->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, Now());
	const int bones = model->BoneCount();
	// FillPose reads one matrix per model bone, so a ragdoll with fewer cached bones would be read
	// past its end.
	if (ragdoll->m_CachedBones.Count() < bones)
		return;
	Matrix3x4 parentTransform;
	AnglesOriginToMatrix3x4(GetAbsoluteAngles(), GetAbsoluteOrigin(), parentTransform);
	RagdollInfo_t *pose = EnsurePoseRecord(m_pRagdollPose);
	if (!pose)
		return;
	// FillPose writes only as many bones as it stores, so clearing first keeps leftovers of an
	// older pose out of the rest.
	memset(static_cast<void *>(pose), 0, sizeof(*pose));
	FillPose(*pose, model, bones, parentTransform, ragdoll->m_CachedBones.Base());
}

// Can be called whether or not a ragdoll exists; without one it only clears the built flag, which
// lets SpawnClientRagdoll run again.
void C_BaseAnimating::ClearRagdoll()
{
	if (!m_pRagdoll)
	{
		m_bRagdollBuilt = false;
		return;
	}
	delete m_pRagdoll;
	m_pRagdoll = nullptr;
	// While ragdolled, the physics pointer is the ragdoll's business, so it is dropped along with
	// it and not released separately.
	m_pPhysicsObject = nullptr;
	const Vector zero(0.0f, 0.0f, 0.0f);
	// Two zero vectors mean that no bounds were saved, and the current ones are then kept.
	if (m_vecBoxMinsBeforeRagdoll != zero || m_vecBoxMaxsBeforeRagdoll != zero)
		SetCollisionBounds(m_vecBoxMinsBeforeRagdoll, m_vecBoxMaxsBeforeRagdoll);
	m_bRagdollBuilt = false;
}

// With a ragdoll present the pointer is only forgotten; the base class releases the object only
// when there is none.
void C_BaseAnimating::ReleasePhysicsObject()
{
	if (m_pRagdoll)
	{
		m_pPhysicsObject = nullptr;
		return;
	}
	BaseClass::ReleasePhysicsObject();
}

// Needs m_pRagdoll to be set, which SyncFromPhysics ensures by asking IsRagdolled first. The
// angles become zero because the bones carry the ragdoll's rotation, and GetDrawAngles reports the
// same zero.
void C_BaseAnimating::PlaceAtRagdoll(bool update)
{
	if (update)
		m_pRagdoll->PhysicsUpdate(m_pPhysicsObject);
	SetAbsoluteOrigin(m_pRagdoll->CurrentOrigin());
	SetAbsoluteAngles(QAngle(0.0f, 0.0f, 0.0f));
	Vector mins, maxs;
	m_pRagdoll->CurrentBounds(mins, maxs);
	SetCollisionBounds(mins, maxs);
	// Whatever depends on this entity's place or pose must be worked out anew after the move.
	InvalidateHierarchy(ANIMATION_CHANGED);
}

void C_BaseAnimating::SyncFromPhysics(IPhysicsObject *object)
{
	if (IsRagdolled())
		PlaceAtRagdoll(true);
	else
		BaseClass::SyncFromPhysics(object);
}

// Fills list with at most capacity objects and returns how many were written. With three elements
// of which the second has no object, a capacity of 2 yields the first and the third.
int C_BaseAnimating::ListPhysicsObjects(IPhysicsObject **list, int capacity)
{
	int count = 0;
	if (!IsRagdolled())
	{
		if (m_pPhysicsObject && capacity > 0)
			list[count++] = m_pPhysicsObject;
		return count;
	}
	// Elements without a physics object are not listed.
	for (int i = 0; i < m_pRagdoll->ElementCount() && count < capacity; ++i)
	{
		if (IPhysicsObject *object = m_pRagdoll->ElementObject(i))
			list[count++] = object;
	}
	return count;
}

int C_BaseAnimating::GetCollisionTestKind()
{
	return IsRagdolled() ? 2 : BaseClass::GetCollisionTestKind();
}

const Vector &C_BaseAnimating::GetDrawOrigin()
{
	return IsRagdolled() ? m_pRagdoll->CurrentOrigin() : BaseClass::GetDrawOrigin();
}

const QAngle &C_BaseAnimating::GetDrawAngles()
{
	if (!IsRagdolled())
		return BaseClass::GetDrawAngles();
	// The function returns a reference, so the zero angles live in a member; a local would be gone
	// on return.
	m_angRagdollDraw.Init(0.0f, 0.0f, 0.0f);
	return m_angRagdollDraw;
}

void C_BaseAnimating::ReleaseObject()
{
	// Comes before the base release because clearing may still set collision bounds, which needs a
	// living entity.
	ClearRagdoll();
	BaseClass::ReleaseObject();
}

bool C_BaseAnimating::GetSoundPlacement(Vector *origin, QAngle *angles, float *radius, const Vector *listenerOrigin,
	int channel)
{
	// The pop follows the base call directly, ahead of every return, so that the access rights
	// stay balanced.
	PushBoneAccessRights(true, false);
	const bool placed = BaseClass::GetSoundPlacement(origin, angles, radius, listenerOrigin, channel);
	PopBoneAccessRights();
	// For such a character the sound comes from the middle of the model's render bounds: with
	// heights from 0 to 72 it is 36 above the origin. Angles and radius stay as the base class
	// gave them.
	if (placed && origin && IsNonPlayerCharacter() && m_pIkState && m_pModel && modelinfoclient)
	{
		Vector mins, maxs;
		modelinfoclient->GetModelRenderBounds(m_pModel, mins, maxs);
		*origin = GetAbsoluteOrigin() + (mins + maxs) * 0.5f;
	}
	return placed;
}

// ---------------------------------------------------------------------------
// Cable ropes.

void C_BaseAnimating::BuildCableRopes()
{
	// Old ropes go first, so building twice does not double them.
	DestroyCableRopes();
	StudioModelHeader *model = StudioHeader();
	KeyValues *values = model ? StudioModelKeyValues(model->Header()) : nullptr;
	if (!values)
		return;
	AddCableRopes(values);
	// The key values belong to this function once they are loaded and are destroyed after the
	// ropes have been made from them.
	values->Destroy();
}

// Each block under "Cables" makes at most one rope, and its handle is kept for DestroyCableRopes.
// Ropes are added to those already listed.
void C_BaseAnimating::AddCableRopes(KeyValues *modelKeys)
{
	KeyValues *cables = modelKeys ? modelKeys->LookupKey("Cables") : nullptr;
	for (KeyValues *block = cables ? cables->FirstBlockChild() : nullptr; block; block = block->NextBlockSibling())
	{
		if (C_BaseEntity *rope = C_RopeKeyframe::SpawnFromCableKeys(this, block))
			m_CableRopes.AddToTail(rope->GetEntityHandle());
	}
}

void C_BaseAnimating::DestroyCableRopes()
{
	for (int i = 0; i < m_CableRopes.Count(); ++i)
	{
		// Ropes are kept as handles, so one that has already gone resolves to null and is skipped.
		if (C_BaseEntity *rope = ResolveClientHandle(m_CableRopes[i]))
			rope->ReleaseObject();
	}
	m_CableRopes.Purge();
}
