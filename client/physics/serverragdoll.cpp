/*
 * Turns element positions and angles received from the server into bone matrices for two kinds of
 * networked ragdoll. Receive tables built at static construction write the values into the entity,
 * PostDataUpdate samples them into the interpolation histories, and OnModelChanged sizes those
 * histories from the model's collision data. During bone setup BuildRagdollBones places the
 * element bones from m_ragPos and m_ragAngles and derives the others from their parents, all in
 * m_CachedBones. The attached kind runs the same build and then shifts the result, so that a point
 * of the ragdoll meets a point on its move parent or, once detached, the last shift fades out.
 */
#include "client/physics/serverragdoll.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/entity/receiveproxies.h"
#include "client/core/receivetable.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/bonesetup.h"
#include "game_shared/animation/bonetransforms.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/angles.h"
#include "tier1/matrix3x4.h"

namespace
{
// The attached ragdoll slides back to its own pose over this long once
// detached.
constexpr float kDetachSlideTime = 0.2f;
// The blend weight follows the server's by at most this much a second.
constexpr float kBlendWeightRate = 5.0f;

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// offsetof on a class that is not standard-layout is only conditionally supported, which is why
// the warning is turned off above.
#define RAGDOLL_OFFSET(field) static_cast<int>(offsetof(C_ServerRagdoll, field))
#define ATTACHED_OFFSET(field) static_cast<int>(offsetof(C_ServerRagdollAttached, field))

// The sizes have to match the entries filled in below: nine for the ragdoll and six for the
// attached form, the placeholder in slot 0 included.
ReceiveProp s_RagdollProps[9];
ReceivePropTable s_RagdollTable;
ReceiveProp s_AttachedProps[6];
ReceivePropTable s_AttachedTable;

// Objects at namespace scope in one file are constructed in the order of their definition, so both
// tables are filled before the class records below are built with them. The ragdoll table comes
// first because the attached one names it as its base class.
struct ServerRagdollTables
{
	ServerRagdollTables()
	{
		ReceiveProp *p = s_RagdollProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseAnimating::GetReceiveTable());
		MakeReceivePropVector(p[n++], "m_ragAngles[0]", RAGDOLL_OFFSET(m_ragAngles), 12, 0,
			ReceiveProxy_VectorToVector);
		// The array entry gives no offset of its own; the entry just before it, for element 0,
		// carries it. The two must stay next to each other.
		MakeReceivePropArray(p[n++], RAGDOLL_MAX_ELEMENTS, static_cast<int>(sizeof(QAngle)), "m_ragAngles");
		MakeReceivePropVector(p[n++], "m_ragPos[0]", RAGDOLL_OFFSET(m_ragPos), 12, 0, ReceiveProxy_VectorToVector);
		MakeReceivePropArray(p[n++], RAGDOLL_MAX_ELEMENTS, static_cast<int>(sizeof(Vector)), "m_ragPos");
		MakeReceivePropIntegerWithProxy(p[n++], "m_hUnragdoll", RAGDOLL_OFFSET(m_hUnragdoll), 4,
			ReceiveProxyEntityHandle);
		MakeReceivePropFloatDefault(p[n++], "m_flBlendWeight", RAGDOLL_OFFSET(m_flBlendWeight), 4);
		MakeReceivePropInteger(p[n++], "m_nOverlaySequence", RAGDOLL_OFFSET(m_nOverlaySequence), 4);
		// Passing p + 1 and n - 1 leaves the placeholder out: eight of the nine entries make up
		// the table.
		s_RagdollTable.Setup(p + 1, n - 1, "DT_Ragdoll");

		p = s_AttachedProps;
		n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, &s_RagdollTable);
		MakeReceivePropInteger(p[n++], "m_boneIndexAttached", ATTACHED_OFFSET(m_boneIndexAttached), 4);
		MakeReceivePropInteger(p[n++], "m_ragdollAttachedObjectIndex", ATTACHED_OFFSET(m_ragdollAttachedObjectIndex),
			4);
		MakeReceivePropVector(p[n++], "m_attachmentPointBoneSpace", ATTACHED_OFFSET(m_attachmentPointBoneSpace), 12,
			0, ReceiveProxy_VectorToVector);
		MakeReceivePropVector(p[n++], "m_attachmentPointRagdollSpace",
			ATTACHED_OFFSET(m_attachmentPointRagdollSpace), 12, 0, ReceiveProxy_VectorToVector);
		s_AttachedTable.Setup(p + 1, n - 1, "DT_Ragdoll_Attached");
	}
} s_ServerRagdollTables;

CClientClassRecord s_RagdollPropClass("CRagdollProp", CreateNetworkedEntityOf<C_ServerRagdoll>, nullptr,
	&s_RagdollTable);
CClientClassRecord s_RagdollPropAttachedClass("CRagdollPropAttached",
	CreateNetworkedEntityOf<C_ServerRagdollAttached>, nullptr, &s_AttachedTable);
} // namespace

// Ties each received array to its interpolation history. A bone index of -1 marks an element
// without a bone, which BuildRagdollBones skips.
C_ServerRagdoll::C_ServerRagdoll()
{
	for (int i = 0; i < RAGDOLL_MAX_ELEMENTS; ++i)
	{
		m_ragPos[i].Init();
		m_ragAngles[i].Init();
		m_boneIndex[i] = -1;
	}
	m_flFadeScale = 1.0f;
	ChangeInterpolationEntry(m_ragPos, &m_iv_ragPos, LATCH_SIMULATION_VAR | 0x4, true);
	ChangeInterpolationEntry(m_ragAngles, &m_iv_ragAngles, LATCH_SIMULATION_VAR | 0x4, true);
}

ReceivePropTable *C_ServerRagdoll::GetReceiveTable()
{
	return &s_RagdollTable;
}

CClientClassRecord *C_ServerRagdoll::GetNetworkClass()
{
	return &s_RagdollPropClass;
}

void C_ServerRagdoll::PostDataUpdate(int updateType)
{
	BaseClass::PostDataUpdate(updateType);
	m_iv_ragPos.RecordSample(Now());
	m_iv_ragAngles.RecordSample(Now());
}

void C_ServerRagdoll::OnModelChanged()
{
	BaseClass::OnModelChanged();
	// A count that is already set is kept through later model changes. While it is 0, as after
	// missing collision data, the next change tries again.
	if (m_elementCount != 0)
		return;
	const PhysCollideSet *collide = modelinfoclient ? modelinfoclient->GetCollisionModelSet(GetModelNumber()) : nullptr;
	StudioModelHeader *model = StudioHeader();
	if (collide && model)
	{
		m_elementCount = ListRagdollBoneIndices(m_boneIndex, model, collide);
	}
	else
	{
		const char *name = GetModelPointer() && modelinfoclient ? modelinfoclient->GetModelName(GetModelPointer())
																: nullptr;
		Msg("*** ERROR: C_ServerRagdoll::InitModel: %s missing vcollide data ***\n", name ? name : "<null>");
		m_elementCount = 0;
	}
	// This also runs after a failure, when both histories are set to no elements.
	m_iv_ragPos.SetElementCount(m_elementCount);
	m_iv_ragAngles.SetElementCount(m_elementCount);
}

void C_ServerRagdoll::UpdateFrameEffects()
{
	BaseClass::UpdateFrameEffects();
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	// A frame of 0.02 s allows a step of 0.1, so going from 0 to 1 takes ten such frames, or 0.2
	// s. Without globals the step is 0.
	m_flCurrentBlendWeight = ApproachValue(m_flBlendWeight, m_flCurrentBlendWeight, frameTime * kBlendWeightRate);
}

void C_ServerRagdoll::BuildFlexWeights(int flexCount, float *weights)
{
	for (int i = 0; i < flexCount; ++i)
		weights[i] = 0.0f;
}

void C_ServerRagdoll::GetDrawBounds(Vector &mins, Vector &maxs)
{
	const CCollisionProperty *collision = CollisionProp();
	if (collision->BoundsInEntitySpace())
	{
		mins = collision->BoxMins();
		maxs = collision->BoxMaxs();
		return;
	}
	// The transform is brought up to date before its matrix is inverted. The box is relative to
	// the origin, so the origin is added to reach world space before the inverse brings the
	// corners into the entity's space.
	RecomputeAbsoluteTransform();
	Matrix3x4 worldToEntity;
	InvertRigidMatrix3x4(m_rgflCoordinateFrame, worldToEntity);
	const Vector &origin = GetAbsoluteOrigin();
	TransformBoxByMatrix3x4(worldToEntity, origin + collision->BoxMins(), origin + collision->BoxMaxs(), mins, maxs);
}

void C_ServerRagdoll::PrepareForRemoval()
{
	C_BaseEntity *unragdollEntity = ResolveClientHandle(m_hUnragdoll);
	C_BaseAnimating *unragdoll = unragdollEntity ? unragdollEntity->AsAnimating() : nullptr;
	// Both entities must have the same, non-null model, and a handle that names this very ragdoll
	// is left out.
	if (unragdoll && unragdoll != this && unragdoll->GetModelPointer() &&
		unragdoll->GetModelPointer() == GetModelPointer())
	{
		// The pose is handed over before the base class's removal runs. Each push of access rights
		// needs its pop, so no return may come between them.
		C_BaseAnimating::PushBoneAccessRights(true, false);
		unragdoll->CopyPoseFromRagdoll(this);
		C_BaseAnimating::PopBoneAccessRights();
	}
	BaseClass::PrepareForRemoval();
}

// Works in two passes: element bones straight from their received placement, then the remaining
// bones of the mask in index order. The second pass relies on the studio model rule that a parent
// has a lower index than its children, so the parent's matrix is ready when it is needed.
void C_ServerRagdoll::BuildRagdollBones(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed)
{
	const int bones = std::min(model->BoneCount(), static_cast<int>(MAXSTUDIOBONES));
	// The cache only grows here, so its count can be larger than the bone count of the model.
	if (m_CachedBones.Count() < bones)
		m_CachedBones.SetCount(bones);
	bool simulated[MAXSTUDIOBONES] = {};
	// While the overlay blends in, the bones it weights follow the animation.
	const StudioSequenceDesc *overlay = m_flCurrentBlendWeight != 0.0f && OverlayIsValid(model)
		? &model->SequenceDescAt(m_nOverlaySequence)
		: nullptr;
	for (int i = 0; i < m_elementCount; ++i)
	{
		const int bone = m_boneIndex[i];
		// The range test comes first because the index is then used on the model, on simulated and
		// on the cache.
		if (bone < 0 || bone >= bones || !(model->BoneAt(bone)->m_nFlags & mask))
			continue;
		// Any weight other than 0 releases the bone, however small the blend weight still is. The
		// second pass then builds it from the pose into which AccumulateLayers has mixed the
		// overlay.
		if (overlay && overlay->BoneWeight(bone) != 0.0f)
			continue;
		simulated[bone] = true;
		AnglesOriginToMatrix3x4(m_ragAngles[i], m_ragPos[i], m_CachedBones[bone]);
	}
	BoneAccess procedural = {model, m_CachedBones.Base()};
	for (int i = 0; i < bones; ++i)
	{
		const StudioBone *bone = model->BoneAt(i);
		if (!(bone->m_nFlags & mask) || simulated[i])
			continue;
		// A procedural bone that ApplyProceduralBone does not handle is built from the pose like
		// an ordinary one.
		if ((bone->m_nFlags & BONE_PROCEDURAL) && ApplyProceduralBone(model, i, procedural))
			continue;
		Matrix3x4 local;
		QuaternionPositionToMatrix3x4(rotations[i], positions[i], local);
		const int parent = bone->m_nParent;
		// A child of a simulated bone follows the received placement through this product, while a
		// root bone hangs from parentTransform.
		ConcatMatrix3x4(parent == -1 ? parentTransform : m_CachedBones[parent], local, m_CachedBones[i]);
	}
}

// The default index of -1 means no overlay, and a received index past the model's last sequence
// counts as none too.
bool C_ServerRagdoll::OverlayIsValid(StudioModelHeader *model) const
{
	return model && m_nOverlaySequence >= 0 && m_nOverlaySequence < model->SequenceCount();
}

void C_ServerRagdoll::AccumulateLayers(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const float *poseParameters, float time, int mask)
{
	BaseClass::AccumulateLayers(model, positions, rotations, poseParameters, time, mask);
	if (!OverlayIsValid(model))
		return;
	// Uses the eased weight, not the received m_flBlendWeight, so the overlay comes in gradually.
	ComputeSequencePose(model, nullptr, positions, rotations, m_nOverlaySequence, GetCycle(), poseParameters, mask,
		m_flCurrentBlendWeight, time);
}

void C_ServerRagdoll::BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed)
{
	if (!model)
		return;
	BuildRagdollBones(model, positions, rotations, parentTransform, mask, computed);
}

// ---------------------------------------------------------------------------
// Attached ragdolls

ReceivePropTable *C_ServerRagdollAttached::GetReceiveTable()
{
	return &s_AttachedTable;
}

CClientClassRecord *C_ServerRagdollAttached::GetNetworkClass()
{
	return &s_RagdollPropAttachedClass;
}

void C_ServerRagdollAttached::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	const bool attached = GetMoveParentEntity() != nullptr;
	// Only the step from attached to detached stamps the time. An entity that never had a parent
	// keeps a zero m_vecOffset, so it has nothing to slide back from.
	if (attached != m_bHasParent && !attached)
		m_parentTime = Now();
	m_bHasParent = attached;
}

// Without a parent only the element index is tested. The parent's bone must also lie below
// MAXSTUDIOBONES, since BuildTransformations uses it on an array of that size.
bool C_ServerRagdollAttached::AttachmentInRange(C_BaseAnimating *parent) const
{
	if (m_ragdollAttachedObjectIndex < 0 || m_ragdollAttachedObjectIndex >= m_elementCount)
		return false;
	if (!parent)
		return true;
	StudioModelHeader *parentModel = parent->StudioHeader();
	return parentModel && m_boneIndexAttached >= 0 && m_boneIndexAttached < parentModel->BoneCount() &&
		   m_boneIndexAttached < MAXSTUDIOBONES;
}

void C_ServerRagdollAttached::BuildTransformations(StudioModelHeader *model, Vector *positions, Quaternion *rotations,
	const Matrix3x4 &parentTransform, int mask, BoneVisitedSet &computed)
{
	CVProfScope scope("C_ServerRagdollAttached::SetupBones", 0, "Client Animation");
	if (!model)
		return;
	// At 0.05 s after detaching, slide is 0.25 and three quarters of the offset remain; from 0.2 s
	// on, none does. While the ragdoll is pinned, this shift is replaced below.
	float slide = (Now() - m_parentTime) / kDetachSlideTime;
	slide = std::clamp(slide, 0.0f, 1.0f);
	Vector shift = m_vecOffset * (1.0f - slide);

	C_BaseEntity *moveParent = GetMoveParentEntity();
	C_BaseAnimating *parent = moveParent ? moveParent->AsAnimating() : nullptr;
	// Indices that name no element or no bone of the parent's model leave the
	// attachment out.
	const bool pinned = parent && AttachmentInRange(parent);
	Vector world(0.0f, 0.0f, 0.0f);
	if (pinned)
	{
		Matrix3x4 parentBones[MAXSTUDIOBONES];
		// The parent's bones are set up for any use instead of this call's mask, since the
		// attachment may name a bone the mask leaves out. If the setup fails, the parent's origin
		// stands in for the point.
		if (parent->SetupBones(parentBones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()))
			TransformPoint3x4(m_attachmentPointBoneSpace, parentBones[m_boneIndexAttached], world);
		else
			world = parent->GetAbsoluteOrigin();
	}
	BuildRagdollBones(model, positions, rotations, parentTransform, mask, computed);
	if (pinned)
	{
		const int bone = m_boneIndex[m_ragdollAttachedObjectIndex];
		Vector ragdollPoint(0.0f, 0.0f, 0.0f);
		if (bone >= 0 && bone < m_CachedBones.Count())
			TransformPoint3x4(m_attachmentPointRagdollSpace, m_CachedBones[bone], ragdollPoint);
		// Measured on the pose just built, before any shift: a target at (10, 0, 0) and a ragdoll
		// point at (7, 0, 0) give (3, 0, 0). Keeping it in m_vecOffset gives the slide its
		// starting value for the moment of detaching.
		shift = world - ragdollPoint;
		SetAbsoluteOrigin(world);
		m_vecOffset = shift;
	}
	const int bones = std::min(model->BoneCount(), m_CachedBones.Count());
	for (int i = 0; i < bones; ++i)
	{
		// Bones outside the mask were not rebuilt in this call, so shifting them would move
		// matrices left from before once more.
		if (!(model->BoneAt(i)->m_nFlags & mask))
			continue;
		Vector origin;
		Matrix3x4ColumnToVector(m_CachedBones[i], 3, origin);
		VectorToMatrix3x4Column(origin + shift, 3, m_CachedBones[i]);
	}
}
