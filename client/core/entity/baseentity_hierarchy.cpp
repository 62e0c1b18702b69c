// C_BaseEntity: hierarchy links, lazily recomputed absolute transforms and
// the setters in both frames.
#include <cfloat>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "tier1/angles.h"
#include "engine/imodelinfo.h"
#include "engine/ispatialpartition.h"
#include "tier0/dbg.h"

namespace
{
// Keeps entities in a tree of handles (parent, first child, doubly linked peers) and converts
// their placement between the parent's frame and the world. Local values are the source; the world
// origin, angles, matrix and velocity are caches guarded by dirty bits in m_iEFlags. A setter
// marks the entity and its subtree through InvalidateHierarchy, and a getter recomputes on demand,
// pulling fresh values from the parent first. World setters go the other way: they fill the cache
// and derive the local value from it. Code that writes a local value directly must call
// InvalidateHierarchy itself, or the caches go stale.
bool s_bAbsRecomputationEnabled = true;
// Saved values of the switch above, so that push and pop pairs can nest; s_nRecomputeDepth is the
// index of the next free slot.
bool s_RecomputeStack[8];
int s_nRecomputeDepth = 0;

// Entities that have (or had) a move parent.
CUtlVector<C_BaseEntity *> &ParentedEntities()
{
	static CUtlVector<C_BaseEntity *> s_List;
	return s_List;
}

// Removes in constant time by moving the last entry into the gap, so the list's order is not kept.
// With A, B, C, D and B leaving from index 1, D moves to index 1 and its stored index becomes 1.
// An index of -1 means not listed, which makes a second call harmless.
void RemoveFromParentedList(C_BaseEntity *entity)
{
	CUtlVector<C_BaseEntity *> &list = ParentedEntities();
	const int index = entity->m_ParentedListIndex;
	if (index < 0)
		return;
	const int last = list.Count() - 1;
	if (index != last)
	{
		list[index] = list[last];
		list[index]->m_ParentedListIndex = index;
	}
	list.Remove(last);
	entity->m_ParentedListIndex = -1;
}

// Puts the child at the head of the parent's list: linking C to a parent holding A, B gives C, A,
// B. The child's peer links are overwritten, so it must have been unlinked from an earlier parent
// before.
void LinkChild(C_BaseEntity *parent, C_BaseEntity *child)
{
	child->m_pMovePrevPeer.Term();
	child->m_pMovePeer = parent->m_pMoveChild;
	// The former first child is looked up while m_pMoveChild still names it; the next statement
	// but one replaces that handle.
	if (C_BaseEntity *first = ResolveClientHandle(parent->m_pMoveChild))
		first->m_pMovePrevPeer = child->GetRefEHandle();
	parent->m_pMoveChild = child->GetRefEHandle();
	child->m_pMoveParent = parent->GetRefEHandle();
	child->AddToParentedList();
	// The interpolation delay can depend on an ancestor being a non-player character, so the whole
	// subtree is refreshed once the new parent link stands.
	child->RefreshInterpolationAmountsRecursive();
}

// parent may be null (a stale parent): the child's own links still go.
void UnlinkChild(C_BaseEntity *parent, C_BaseEntity *child)
{
	// Only the first child is named by the parent; for one further down, the neighbours alone are
	// rewired. With A, B, C and B leaving, A's next becomes C and C's previous becomes A.
	if (parent && parent->m_pMoveChild == child->GetRefEHandle())
		parent->m_pMoveChild = child->m_pMovePeer;
	C_BaseEntity *previous = ResolveClientHandle(child->m_pMovePrevPeer);
	C_BaseEntity *next = ResolveClientHandle(child->m_pMovePeer);
	if (previous)
		previous->m_pMovePeer = child->m_pMovePeer;
	if (next)
		next->m_pMovePrevPeer = child->m_pMovePrevPeer;
	// Cleared last, because the rewiring above copies these handles into the neighbours.
	child->m_pMovePeer.Term();
	child->m_pMovePrevPeer.Term();
	child->m_pMoveParent.Term();
	RemoveFromParentedList(child);
	child->RefreshInterpolationAmountsRecursive();
}

// Serves as a marker in AttachToParent: a cached value no real origin or velocity is expected to
// equal.
Vector LargestVector()
{
	return Vector(FLT_MAX, FLT_MAX, FLT_MAX);
}
} // namespace

// Changes the switch with no saved value; the push and pop pair below restores the earlier one.
// While it is off, the transform getters return the cached values even when dirty. Velocity
// recomputation does not consult it.
void C_BaseEntity::SetAbsoluteRecomputeAllowed(bool allowed)
{
	s_bAbsRecomputationEnabled = allowed;
}

bool C_BaseEntity::IsAbsoluteRecomputeAllowed()
{
	return s_bAbsRecomputationEnabled;
}

void C_BaseEntity::PushAbsoluteRecomputeState(bool allowed)
{
	if (s_nRecomputeDepth >= 8)
		return;
	s_RecomputeStack[s_nRecomputeDepth++] = s_bAbsRecomputationEnabled;
	s_bAbsRecomputationEnabled = allowed;
}

void C_BaseEntity::PopAbsoluteRecomputeState()
{
	if (s_nRecomputeDepth <= 0)
		return;
	s_bAbsRecomputationEnabled = s_RecomputeStack[--s_nRecomputeDepth];
}

// The stored index doubles as the membership mark, so an entity already listed is not added twice.
void C_BaseEntity::AddToParentedList()
{
	if (m_ParentedListIndex >= 0)
		return;
	m_ParentedListIndex = ParentedEntities().AddToTail(this);
}

C_BaseEntity *C_BaseEntity::GetMoveParentEntity() const
{
	return ResolveClientHandle(m_pMoveParent);
}

C_BaseEntity *C_BaseEntity::GetFirstChildEntity() const
{
	return ResolveClientHandle(m_pMoveChild);
}

C_BaseEntity *C_BaseEntity::GetNextSiblingEntity() const
{
	return ResolveClientHandle(m_pMovePeer);
}

// A parent handle that no longer resolves counts as no parent, so a follower whose parent has gone
// is not bone merged.
bool C_BaseEntity::IsBoneMergedToParent() const
{
	return (m_fEffects & EF_BONEMERGE) && static_cast<unsigned char>(m_MoveType) == 0 && GetMoveParentEntity();
}

// Marks this entity's caches stale and passes the change down the tree; nothing is recomputed
// here. The kinds widen on the way: turning a parent moves its children and turns their velocities
// as well, so ANGLES_CHANGED reaches them as position, angles and velocity.
void C_BaseEntity::InvalidateHierarchy(int changeKinds)
{
	int dirty = (changeKinds & VELOCITY_CHANGED) ? EFL_DIRTY_ABSVELOCITY : 0;
	if (changeKinds & POSITION_CHANGED)
	{
		// The surrounding box moves with the origin (its cache is relative
		// to it); the partition element follows at the next query.
		m_Collision.MarkPartitionEntryStale();
		dirty |= EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_SPATIAL_INFO;
	}
	if (changeKinds & ANGLES_CHANGED)
	{
		// A turn either stales the surrounding box, and the partition is marked, or leaves the box
		// valid, and only the renderable and its shadows need telling.
		if (m_Collision.RotationStalesSurroundingBox())
		{
			m_Collision.MarkPartitionDirty();
		}
		else
		{
			NotifyRenderableChanged();
			MarkTextureShadowDirty();
			QueueShadowUpdate();
		}
		// Widened for the children only: dirty was given no velocity bit here, since an entity's
		// own angles play no part in its own world velocity.
		changeKinds |= POSITION_CHANGED | VELOCITY_CHANGED;
		dirty |= EFL_DIRTY_ABSTRANSFORM;
	}
	m_iEFlags |= dirty;
	bool onlyAnimation = false;
	if (changeKinds & ANIMATION_CHANGED)
	{
		QueueShadowUpdate();
		// Must be worked out before changeKinds is overwritten on the next line. A pure animation
		// change moves just the children that hang on an attachment or follow the bones; for those
		// it counts as a full move, and so it does for everything beneath them.
		onlyAnimation = (changeKinds & (POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED)) == 0;
		changeKinds = POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED;
	}
	for (C_BaseEntity *child = GetFirstChildEntity(); child; child = child->GetNextSiblingEntity())
	{
		if (!onlyAnimation || child->m_iParentAttachment != 0 || child->IsBoneMergedToParent())
			child->InvalidateHierarchy(changeKinds);
	}
}

// Rebuilds the world matrix, origin and angles from the local values. Reading the parent's matrix
// or angles recomputes the parent in turn, so a dirty chain is resolved from its top down.
void C_BaseEntity::RecomputeAbsoluteTransform()
{
	if (!s_bAbsRecomputationEnabled || !(m_iEFlags & EFL_DIRTY_ABSTRANSFORM))
		return;
	// Cleared before the work because the bone merge branch calls SetAbsoluteOrigin and
	// SetAbsoluteAngles, which call back into this method. With the bit still set they would
	// recurse without end.
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
	{
		AnglesOriginToMatrix3x4(m_angRotation, m_vecOrigin, m_rgflCoordinateFrame);
		m_vecAbsOrigin = m_vecOrigin;
		m_angAbsRotation = m_angRotation;
		return;
	}
	// A bone merged entity ignores its local values and takes the followed entity's placement. The
	// world setters then also rewrite the local values to match and mark the children if anything
	// moved.
	if (m_fEffects & EF_BONEMERGE)
	{
		Vector origin;
		QAngle angles;
		GetFollowedEntityPlacement(parent, origin, angles);
		SetAbsoluteOrigin(origin);
		SetAbsoluteAngles(angles);
		return;
	}
	Matrix3x4 parentMatrix;
	ParentToWorldTransform(parentMatrix);
	Matrix3x4 local;
	AnglesOriginToMatrix3x4(m_angRotation, m_vecOrigin, local);
	ConcatMatrix3x4(parentMatrix, local, m_rgflCoordinateFrame);
	Matrix3x4ColumnToVector(m_rgflCoordinateFrame, 3, m_vecAbsOrigin);
	// With zero local angles the parent's angles are copied as they are, which avoids the rounding
	// and the ambiguous results of turning a matrix back into angles. SetAbsoluteAngles relies on
	// this when it stores zero angles.
	if (m_angRotation == QAngle(0, 0, 0) && m_iParentAttachment == 0)
		m_angAbsRotation = parent->GetAbsoluteAngles();
	else
		Matrix3x4ToAngles(m_rgflCoordinateFrame, m_angAbsRotation);
	// The bit is set again so that the result is not kept: for an attachment on such a parent,
	// each later query computes the transform anew.
	if (m_iParentAttachment != 0 && (parent->m_fFlags & 0x8))
		m_iEFlags |= EFL_DIRTY_ABSTRANSFORM;
}

// World velocity is the local velocity turned by the parent's matrix plus the parent's own world
// velocity. With local (10, 0, 0), a parent at yaw 90 moving at (0, 0, 5) gives (0, 10, 0) + (0,
// 0, 5) = (0, 10, 5). The parent's own frame is used even when the entity sits on an attachment.
void C_BaseEntity::RecomputeAbsoluteVelocity()
{
	if (!(m_iEFlags & EFL_DIRTY_ABSVELOCITY))
		return;
	m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
	{
		m_vecAbsVelocity = m_vecVelocity;
		return;
	}
	Vector rotated;
	RotateVector3x4(m_vecVelocity, parent->GetRenderToWorldMatrix(), rotated);
	m_vecAbsVelocity = rotated + parent->CurrentAbsVelocity();
}

const Vector &C_BaseEntity::GetAbsoluteOrigin()
{
	RecomputeAbsoluteTransform();
	return m_vecAbsOrigin;
}

const QAngle &C_BaseEntity::GetAbsoluteAngles()
{
	RecomputeAbsoluteTransform();
	return m_angAbsRotation;
}

void C_BaseEntity::GetDirectionVectors(Vector *forward, Vector *right, Vector *up)
{
	AnglesToVectors(GetAbsoluteAngles(), forward, right, up);
}

// A maximum of zero counts as full health and avoids the division. The casts keep the fraction: 50
// of 200 gives 0.25, while 150 of 100 is clamped to 1.
float C_BaseEntity::GetHealthFraction()
{
	const int maximum = GetMaxHealth();
	if (maximum == 0)
		return 1.0f;
	const float fraction = static_cast<float>(GetHealthValue()) / static_cast<float>(maximum);
	return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}

const Vector &C_BaseEntity::CurrentAbsVelocity()
{
	RecomputeAbsoluteVelocity();
	return m_vecAbsVelocity;
}

const Matrix3x4 &C_BaseEntity::GetRenderToWorldMatrix()
{
	RecomputeAbsoluteTransform();
	return m_rgflCoordinateFrame;
}

// An unchanged value returns early, which spares the walk over the whole subtree. The other local
// setters do the same.
void C_BaseEntity::SetLocalPosition(const Vector &origin)
{
	if (origin == m_vecOrigin)
		return;
	InvalidateHierarchy(POSITION_CHANGED);
	m_vecOrigin = origin;
}

void C_BaseEntity::SetLocalOrientation(const QAngle &angles)
{
	if (angles == m_angRotation)
		return;
	InvalidateHierarchy(ANGLES_CHANGED);
	m_angRotation = angles;
}

void C_BaseEntity::SetLocalVelocity(const Vector &velocity)
{
	if (velocity == m_vecVelocity)
		return;
	InvalidateHierarchy(VELOCITY_CHANGED);
	m_vecVelocity = velocity;
}

void C_BaseEntity::SetLocalOriginComponent(int index, float value)
{
	if (index < 0 || index > 2 || m_vecOrigin[index] == value)
		return;
	InvalidateHierarchy(POSITION_CHANGED);
	m_vecOrigin[index] = value;
}

float C_BaseEntity::GetLocalOriginComponent(int index) const
{
	return index >= 0 && index <= 2 ? m_vecOrigin[index] : 0.0f;
}

void C_BaseEntity::SetLocalAngleComponent(int index, float value)
{
	if (index < 0 || index > 2)
		return;
	// Normalized before the comparison, so an angle given a full turn away from the stored one
	// counts as unchanged.
	value = NormalizeAngle180(value);
	if (m_angRotation[index] == value)
		return;
	InvalidateHierarchy(ANGLES_CHANGED);
	m_angRotation[index] = value;
}

float C_BaseEntity::GetLocalAngleComponent(int index) const
{
	return index >= 0 && index <= 2 ? m_angRotation[index] : 0.0f;
}

// No cached world value is derived from the angular velocity, so nothing is invalidated.
void C_BaseEntity::SetLocalAngularVelocity(const QAngle &angularVelocity)
{
	const Vector value(angularVelocity.x, angularVelocity.y, angularVelocity.z);
	if (m_vecAngVelocity != value)
		m_vecAngVelocity = value;
}

// Column 3 of the matrix holds the translation and the other three the rotation. Going through the
// two setters keeps the invalidation and their early returns.
void C_BaseEntity::SetLocalTransform(const Matrix3x4 &transform)
{
	Vector origin;
	QAngle angles;
	Matrix3x4ColumnToVector(transform, 3, origin);
	Matrix3x4ToAngles(transform, angles);
	SetLocalPosition(origin);
	SetLocalOrientation(angles);
}

// Gives the frame the local values are relative to: identity without a parent, the attachment's
// frame when one is set, otherwise the parent's own. If the attachment cannot be placed, the
// parent's frame stands in for it.
void C_BaseEntity::ParentToWorldTransform(Matrix3x4 &out)
{
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
	{
		SetIdentityMatrix3x4(out);
		return;
	}
	if (m_iParentAttachment != 0)
	{
		Vector origin;
		QAngle angles;
		if (parent->GetAttachmentPlacement(m_iParentAttachment, origin, angles))
		{
			AnglesOriginToMatrix3x4(angles, origin, out);
			return;
		}
	}
	out = parent->GetRenderToWorldMatrix();
}

void C_BaseEntity::ParentToWorldPoint(const Vector &in, Vector &out)
{
	if (!GetMoveParentEntity())
	{
		out = in;
		return;
	}
	Matrix3x4 parentMatrix;
	ParentToWorldTransform(parentMatrix);
	TransformPoint3x4(in, parentMatrix, out);
}

// Rotates only, without the parent's translation, as suits a direction; ParentToWorldPoint applies
// both.
void C_BaseEntity::ParentToWorldDirection(const Vector &in, Vector &out)
{
	if (!GetMoveParentEntity())
	{
		out = in;
		return;
	}
	Matrix3x4 parentMatrix;
	ParentToWorldTransform(parentMatrix);
	RotateVector3x4(in, parentMatrix, out);
}

// Grows mins and maxs in place, so the caller must fill them first. The margin is the box's
// diagonal: a box of 3 by 4 by 0 moves each side out by 5.
void C_BaseEntity::ComputeBoundsFromBox(Vector &mins, Vector &maxs, const Vector &boxMins, const Vector &boxMaxs)
{
	const float size = (boxMaxs - boxMins).Length();
	for (int i = 0; i < 3; ++i)
	{
		mins[i] -= size;
		maxs[i] += size;
	}
}

C_BaseEntity *C_BaseEntity::GetFollowedEntity() const
{
	return IsBoneMergedToParent() ? GetMoveParentEntity() : nullptr;
}

void C_BaseEntity::GetFollowedEntityPlacement(C_BaseEntity *followed, Vector &origin, QAngle &angles)
{
	origin = followed->GetAbsoluteOrigin();
	angles = followed->GetAbsoluteAngles();
}

void C_BaseEntity::SetAbsoluteOrigin(const Vector &origin)
{
	// Brings the cache up to date first: the comparison needs the current origin, and only column
	// 3 of the matrix is rewritten below, so its rotation must already be valid.
	RecomputeAbsoluteTransform();
	if (origin == m_vecAbsOrigin)
		return;
	InvalidateHierarchy(POSITION_CHANGED);
	// InvalidateHierarchy has just marked this entity too, but its cache is written here directly.
	// Left set, the bit would have the next getter rebuild it from the local origin; the children
	// stay marked.
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	m_vecAbsOrigin = origin;
	VectorToMatrix3x4Column(origin, 3, m_rgflCoordinateFrame);
	if (GetMoveParentEntity())
	{
		Matrix3x4 parentMatrix;
		ParentToWorldTransform(parentMatrix);
		// For an unrotated parent at (100, 0, 0), a world origin of (110, 0, 0) becomes the local
		// origin (10, 0, 0).
		InverseTransformPoint3x4(origin, parentMatrix, m_vecOrigin);
	}
	else
		m_vecOrigin = origin;
}

void C_BaseEntity::SetAbsoluteAngles(const QAngle &angles)
{
	RecomputeAbsoluteTransform();
	if (angles == m_angAbsRotation)
		return;
	InvalidateHierarchy(ANGLES_CHANGED);
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	m_angAbsRotation = angles;
	AnglesOriginToMatrix3x4(angles, m_vecAbsOrigin, m_rgflCoordinateFrame);
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
	{
		m_angRotation = angles;
		return;
	}
	// The recomputation takes the parent's angles for zero local angles
	// only without an attachment: at one, the attachment's frame counts.
	if (m_iParentAttachment == 0 && angles == parent->GetAbsoluteAngles())
	{
		m_angRotation.Init();
		return;
	}
	Matrix3x4 parentMatrix, inverse, local;
	ParentToWorldTransform(parentMatrix);
	// Local is the inverse parent matrix times the world matrix, in that order. With the parent at
	// yaw 90 and a world yaw of 120, the local yaw is 30. The rigid inverse holds for rotation and
	// translation without scale.
	InvertRigidMatrix3x4(parentMatrix, inverse);
	ConcatMatrix3x4(inverse, m_rgflCoordinateFrame, local);
	Matrix3x4ToAngles(local, m_angRotation);
}

void C_BaseEntity::SetAbsoluteVelocity(const Vector &velocity)
{
	if (velocity == m_vecAbsVelocity)
		return;
	InvalidateHierarchy(VELOCITY_CHANGED);
	m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	m_vecAbsVelocity = velocity;
	C_BaseEntity *parent = GetMoveParentEntity();
	if (!parent)
	{
		m_vecVelocity = velocity;
		return;
	}
	// Undoes RecomputeAbsoluteVelocity in reverse order, first taking off the parent's velocity
	// and then its rotation: (0, 10, 5) less (0, 0, 5), turned back by yaw 90, is (10, 0, 0).
	const Vector relative = velocity - parent->CurrentAbsVelocity();
	InverseRotateVector3x4(relative, parent->GetRenderToWorldMatrix(), m_vecVelocity);
}

// Keeps the local values and lets the world placement change with the new parent, unlike
// AttachToParent, which holds the entity where it stands in the world.
void C_BaseEntity::ApplyNetworkMoveParent(C_BaseEntity *parent)
{
	const CBaseHandle newHandle = parent ? parent->GetRefEHandle() : CBaseHandle();
	if (newHandle == m_pMoveParent)
		return;
	// A parent that would make this entity its own ancestor closes a loop:
	// the received parent is refused and the entity keeps its place.
	for (C_BaseEntity *ancestor = parent; ancestor; ancestor = ancestor->GetMoveParentEntity())
	{
		if (ancestor == this)
		{
			Warning("Entity %d: refused move parent %d, which would make a loop\n", m_nEntityIndex,
				parent->m_nEntityIndex);
			return;
		}
	}
	// Tests the handle and not the entity: a parent that has gone still leaves peer links and a
	// list entry to remove.
	if (m_pMoveParent.IsValid())
		UnlinkChild(GetMoveParentEntity(), this);
	if (parent)
		LinkChild(parent, this);
	InvalidateHierarchy(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
}

// Changes the parent while the entity keeps its world origin, angles and velocity; the local
// values are derived anew against the new parent. An attachment of 0 means none.
void C_BaseEntity::AttachToParent(C_BaseEntity *parent, int attachment)
{
	const CBaseHandle newHandle = parent ? parent->GetRefEHandle() : CBaseHandle();
	if (newHandle == m_pMoveParent)
		return;
	for (C_BaseEntity *ancestor = parent; ancestor; ancestor = ancestor->GetMoveParentEntity())
	{
		if (ancestor == this)
			return;
	}
	// Copies, not references, since the members they come from are overwritten below. They are
	// read before the relinking because the local values still refer to the old parent.
	const Vector origin = GetAbsoluteOrigin();
	const QAngle angles = GetAbsoluteAngles();
	const Vector velocity = CurrentAbsVelocity();
	if (m_pMoveParent.IsValid())
		UnlinkChild(GetMoveParentEntity(), this);
	if (parent)
		LinkChild(parent, this);
	m_iParentAttachment = static_cast<unsigned char>(attachment);
	// Values the setters cannot see as unchanged.
	m_vecAbsOrigin = LargestVector();
	m_angAbsRotation = QAngle(FLT_MAX, FLT_MAX, FLT_MAX);
	m_vecAbsVelocity = LargestVector();
	// With the bits clear, the recomputation at the start of the setters does nothing, so the
	// marker values survive until they are compared.
	m_iEFlags &= ~(EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_ABSVELOCITY);
	SetAbsoluteOrigin(origin);
	// Follows the origin because it builds the matrix from m_vecAbsOrigin, which held the marker
	// value until the call above.
	SetAbsoluteAngles(angles);
	SetAbsoluteVelocity(velocity);
}

// Dissolves the whole subtree, not only this entity's own links: each child is unlinked and then
// does the same to its children. The loop ends because UnlinkChild advances m_pMoveChild to the
// next peer.
void C_BaseEntity::UnlinkFromHierarchy()
{
	if (m_pMoveParent.IsValid())
		UnlinkChild(GetMoveParentEntity(), this);
	while (C_BaseEntity *child = GetFirstChildEntity())
	{
		if (child->GetMoveParentEntity() != this)
			Warning("C_BaseEntity::UnlinkFromHierarchy(): Entity has a child with the wrong parent!\n");
		UnlinkChild(this, child);
		child->UnlinkFromHierarchy();
	}
	// A child whose handle no longer resolves leaves only its link.
	m_pMoveChild.Term();
	RemoveFromParentedList(this);
}

bool C_BaseEntity::HierarchyChangedSinceUpdate() const
{
	// Compares the resolved entities, so two different handles that both resolve to nothing count
	// as the same parent.
	return ResolveClientHandle(m_hNetworkMoveParent) != ResolveClientHandle(m_hOldMoveParent) ||
		   m_iParentAttachment != m_iOldParentAttachment;
}

// ---------------------------------------------------------------------------
// Spatial registration.

int C_BaseEntity::GetCollisionTestKind()
{
	if (m_nModelIndex == 0 || !m_pModel || m_Collision.SolidKind() == SOLID_NONE ||
		(m_Collision.SolidFlagBits() & FSOLID_NOT_SOLID))
		return 0;
	const int type = modelinfoclient ? modelinfoclient->GetModelType(m_pModel) : MODEL_TYPE_BAD;
	if (type != MODEL_TYPE_BRUSH && type != MODEL_TYPE_STUDIO)
		return 0;
	// Model index 1 is accepted whatever its radius; other models need a bounding radius other
	// than zero.
	return (m_nModelIndex == 1 || m_Collision.BoundingRadius() != 0.0f) ? 1 : 0;
}

void C_BaseEntity::MovePartitionEntry()
{
	const SpatialPartitionHandle_t handle = m_Collision.GetPartitionHandle();
	if (!partition || handle == PARTITION_INVALID_HANDLE)
		return;
	// Taken out of all the client lists first, so that an entity whose solidity changed does not
	// stay in the list of its earlier kind.
	partition->Remove(PARTITION_ALL_CLIENT_EDICTS, handle);
	switch (GetCollisionTestKind())
	{
	case 1:
		partition->Insert(PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS, handle);
		break;
	case 2:
		partition->Insert(PARTITION_CLIENT_RESPONSIVE_EDICTS | PARTITION_CLIENT_NON_STATIC_EDICTS, handle);
		break;
	default:
		partition->Insert(PARTITION_CLIENT_NON_STATIC_EDICTS, handle);
		break;
	}
}

void C_BaseEntity::UpdatePartitionEntry()
{
	InvalidateHierarchy(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	MovePartitionEntry();
	m_Collision.MarkPartitionEntryStale();
	RefreshVisibility();
}

void C_BaseEntity::StopFollowingEntity()
{
	// Detached while EF_BONEMERGE is still set: a stale transform is then taken from the followed
	// entity, and the entity is left where it was shown. Clearing the effect first would compute
	// it from the local values.
	AttachToParent(nullptr, 0);
	m_fEffects &= ~EF_BONEMERGE;
	m_Collision.RemoveSolidFlags(FSOLID_NOT_SOLID);
	m_MoveType = 0;
	m_MoveCollide = 0;
}

// Sets the bit directly, without the partition and shadow work of InvalidateHierarchy.
// RecomputeParentedEntities can then bring the bone merged ones up to date; those with only
// EF_PARENT_ANIMATES wait for their next query.
void C_BaseEntity::MarkParentedEntitiesDirty()
{
	CUtlVector<C_BaseEntity *> &list = ParentedEntities();
	for (int i = 0; i < list.Count(); ++i)
	{
		if (list[i]->m_fEffects & (EF_BONEMERGE | EF_PARENT_ANIMATES))
			list[i]->m_iEFlags |= EFL_DIRTY_ABSTRANSFORM;
	}
}

void C_BaseEntity::RecomputeParentedEntities()
{
	CUtlVector<C_BaseEntity *> &list = ParentedEntities();
	for (int i = 0; i < list.Count(); ++i)
	{
		if (list[i]->m_fEffects & EF_BONEMERGE)
			list[i]->RecomputeAbsoluteTransform();
	}
}
