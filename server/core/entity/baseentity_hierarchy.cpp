// The entity hierarchy: the move-parent tree, parenting (by entity, by
// attachment name, by input), the absolute transforms and velocities derived
// lazily from the local ones and the parent chain, teleports that carry the
// children along, following a parent's bones, and pushers whose children
// move by physics shadows.
//
// Absolute values are a cache: every setter of a local value marks the
// entity and its subtree stale (EFL_DIRTY_ABSTRANSFORM for place and angles,
// EFL_DIRTY_ABSVELOCITY for velocity), and every reader recomputes first.
// Nothing is marked when a value does not change.
#include "game_shared/util/gametime.h"
#include "server/animation/baseanimating.h"
#include "server/core/entity/baseentity.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/entity/positionwatcher.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/matrix3x4.h"
#include "tier1/quaternion.h"


namespace
{
// No chain of entities is longer than the number of entity entries: a walk
// that goes further is going round a loop of links (which linking refuses
// and a restore breaks, but other stored handles may carry) and stops.
const int kMaxHierarchyWalk = NUM_ENT_ENTRIES;

// Entity event: the entity's move parent changed.
const int kEntityEventParentChanged = 2;

// System event of the notify list: the entity was teleported.
const int kSystemEventTeleport = 0;

// The entities being teleported right now.
CUtlVector<CBaseEntity *> s_TeleportList;

// The world matrix of an animated parent's attachment (1-based); false for a
// parent that is not animated or has no such attachment.
bool ParentAttachmentToWorld(CBaseEntity *parent, int attachment, Matrix3x4 &out)
{
	CBaseAnimating *animating = parent->AsAnimating();
	return animating && animating->AttachmentToWorld(attachment, out);
}

int FindParentAttachment(CBaseAnimating *animating, const char *name)
{
	return animating->FindAttachmentByName(name);
}

void ReportParentLoop(CBaseEntity *entity, CBaseEntity *parent)
{
	Warning("Entity %s(%s) can't be parented to %s(%s): the parent chain would loop\n", entity->GetClassname(),
		entity->GetEntityName(), parent->GetClassname(), parent->GetEntityName());
}

CBaseEntity *NamedParentOf(CBaseEntity *entity)
{
	return entity->m_pParent.Get();
}

CBaseEntity *MoveParentOf(CBaseEntity *entity)
{
	return entity->MoveParentEntity();
}

// Whether the chain that starts at start (itself included) and goes up
// through parentOf meets target, or goes on longer than any chain of
// entities can, which only a loop further up does.
bool ChainMeetsOrLoops(CBaseEntity *start, CBaseEntity *target, CBaseEntity *(*parentOf)(CBaseEntity *))
{
	int steps = 0;
	for (CBaseEntity *current = start; current; current = parentOf(current))
	{
		if (current == target || ++steps > kMaxHierarchyWalk)
			return true;
	}
	return false;
}

// Whether hanging entity below parent would close a loop, in the chain of
// named parents (the one that touch, use, blocked notifications and the
// capability flags climb) or in the move-parent chain. An entity without an
// edict gets a named parent but no move link, so the move chain alone does
// not show every loop.
bool ParentingWouldLoop(CBaseEntity *entity, CBaseEntity *parent)
{
	return ChainMeetsOrLoops(parent, entity, NamedParentOf) || ChainMeetsOrLoops(parent, entity, MoveParentOf);
}

void InvalidateSubtree(CBaseEntity *entity, int changeFlags, int &budget)
{
	int dirty = 0;
	if (changeFlags & VELOCITY_CHANGED)
		dirty |= EFL_DIRTY_ABSVELOCITY;
	if (changeFlags & POSITION_CHANGED)
	{
		dirty |= EFL_DIRTY_ABSTRANSFORM | EFL_DIRTY_SPATIAL_INFO;
		entity->CollisionProp()->MarkPartitionEntryStale();
	}
	if (changeFlags & ANGLES_CHANGED)
	{
		dirty |= EFL_DIRTY_ABSTRANSFORM;
		if (entity->CollisionProp()->RotationStalesSurroundingBox())
			entity->CollisionProp()->MarkPartitionDirty();
		// A turn moves and turns every child, and changes its velocity.
		changeFlags |= POSITION_CHANGED | VELOCITY_CHANGED;
	}
	entity->AddEngineFlags(dirty);

	bool attachmentsOnly = false;
	if (changeFlags & ANIMATION_CHANGED)
	{
		attachmentsOnly = !(changeFlags & (POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED));
		changeFlags = POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED;
	}
	for (CBaseEntity *child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (--budget < 0)
			return;
		if (attachmentsOnly && child->m_iParentAttachment == 0)
			continue;
		InvalidateSubtree(child, changeFlags, budget);
	}
}

bool HierarchyHasPlayer(CBaseEntity *entity, int &budget)
{
	if (entity->IsPlayerClass())
		return true;
	for (CBaseEntity *child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (--budget < 0)
			return false;
		if (HierarchyHasPlayer(child, budget))
			return true;
	}
	return false;
}

void AppendDescendants(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list, int &budget)
{
	for (CBaseEntity *child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		if (--budget < 0)
			return;
		list.AddToTail(child);
		AppendDescendants(child, list, budget);
	}
}

// The three notifications after a link of the tree changed.
void NotifyLinkChanged(CBaseEntity *parent, CBaseEntity *child)
{
	child->RefreshTransmitState();
	child->HandleEntityEvent(kEntityEventParentChanged, 0);
	parent->UpdatePlayerChildFlag();
}

// The rotation in degrees between two orientations.
float RotationBetween(const QAngle &a, const QAngle &b)
{
	Quaternion qa, qb;
	AnglesToQuaternion(a, qa);
	AnglesToQuaternion(b, qb);
	return QuaternionAngleDifference(qa, qb);
}

float AngleLength(const QAngle &a)
{
	return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

bool IsZeroAngle(const QAngle &a)
{
	return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

// The input value as text: a string directly, other types through the
// value's text form.
const char *InputValueText(const variant_t &value)
{
	if (value.FieldType() == FIELD_STRING)
		return value.String() ? value.String() : "";
	return value.ToText();
}
} // namespace

// ---------------------------------------------------------------------------
// The move-parent tree.

bool IsAncestorOf(CBaseEntity *ancestor, CBaseEntity *entity)
{
	if (!ancestor || !entity)
		return false;
	int steps = 0;
	for (CBaseEntity *parent = entity->MoveParentEntity(); parent && steps < kMaxHierarchyWalk;
		 parent = parent->MoveParentEntity(), ++steps)
	{
		if (parent == ancestor)
			return true;
	}
	return false;
}

void AttachChild(CBaseEntity *parent, CBaseEntity *child)
{
	if (!parent || !child)
		return;
	if (child == parent || IsAncestorOf(child, parent))
	{
		ReportParentLoop(child, parent);
		return;
	}
	// A child stays in one list only: linking it twice would cut its old
	// list or loop the new one.
	if (CBaseEntity *current = child->MoveParentEntity())
		DetachChild(current, child);
	child->m_hMovePeer = parent->m_hMoveChild;
	parent->m_hMoveChild = child;
	child->StoreMoveParent(parent);
	// The local values now count in the parent's frame.
	child->InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
	NotifyLinkChanged(parent, child);
}

void DetachChild(CBaseEntity *parent, CBaseEntity *child)
{
	if (!parent || !child)
		return;
	CHandle<CBaseEntity> *link = &parent->m_hMoveChild;
	int steps = 0;
	for (CBaseEntity *current = parent->FirstMoveChild(); current && steps < kMaxHierarchyWalk;
		 current = current->NextMovePeer(), ++steps)
	{
		if (current == child)
		{
			*link = child->m_hMovePeer;
			child->StoreMoveParent(nullptr);
			child->m_hMovePeer.Term();
			// The local values now count in the world's frame.
			child->InvalidatePhysicsRecursive(POSITION_CHANGED | ANGLES_CHANGED | VELOCITY_CHANGED);
			NotifyLinkChanged(parent, child);
			return;
		}
		link = &current->m_hMovePeer;
	}
}

void MoveChildrenTo(CBaseEntity *oldParent, CBaseEntity *newParent)
{
	if (!oldParent || oldParent == newParent)
		return;
	while (CBaseEntity *child = oldParent->FirstMoveChild())
	{
		Vector origin = child->CurrentAbsOrigin();
		QAngle angles = child->CurrentAbsAngles();
		Vector velocity = child->CurrentAbsVelocity();
		DetachChild(oldParent, child);
		AttachChild(newParent, child);
		// So that the setters below see a change and derive the local values.
		child->m_vecAbsOrigin.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		child->m_angAbsRotation.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		child->m_vecAbsVelocity.Init(FLT_MAX, FLT_MAX, FLT_MAX);
		child->SetAbsoluteOrigin(origin);
		child->SetAbsoluteAngles(angles);
		child->SetAbsoluteVelocity(velocity);
	}
}

void DetachFromParentKeepPlace(CBaseEntity *entity)
{
	if (!entity)
		return;
	CBaseEntity *parent = entity->MoveParentEntity();
	if (!parent)
		return;
	Vector origin = entity->CurrentAbsOrigin();
	QAngle angles = entity->CurrentAbsAngles();
	Vector velocity = entity->CurrentAbsVelocity();
	DetachChild(parent, entity);
	entity->AssignLocalOrigin(origin);
	entity->AssignLocalAngles(angles);
	entity->AssignLocalVelocity(velocity);
	// A child's water state is not kept while it has a parent.
	entity->RecomputeWaterLevel();
}

void DetachAllChildrenKeepPlace(CBaseEntity *parent)
{
	if (!parent)
		return;
	CBaseEntity *child = parent->FirstMoveChild();
	int steps = 0;
	while (child && steps++ < kMaxHierarchyWalk)
	{
		CBaseEntity *next = child->NextMovePeer();
		DetachFromParentKeepPlace(child);
		child = next;
	}
}

int CollectDescendants(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list)
{
	if (!entity)
		return 0;
	int budget = kMaxHierarchyWalk;
	AppendDescendants(entity, list, budget);
	return list.Count();
}

void CollectHierarchy(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list)
{
	if (!entity)
		return;
	list.AddToTail(entity);
	CollectDescendants(entity, list);
}

bool BreakRestoredParentLoop(CBaseEntity *entity)
{
	if (!entity)
		return false;
	CBaseEntity *moveParent = entity->MoveParentEntity();
	if (!ChainMeetsOrLoops(NamedParentOf(entity), entity, NamedParentOf) &&
		!ChainMeetsOrLoops(moveParent, entity, MoveParentOf))
		return false;
	Warning("Restored entity %s(%s) has a parent chain that loops: it loses its parent\n", entity->GetClassname(),
		entity->GetEntityName());
	entity->m_pParent = nullptr;
	entity->m_iParent = nullptr;
	if (moveParent)
	{
		DetachChild(moveParent, entity);
		// A saved move parent whose list of children lacks the entity: only
		// the entity's own link is cut.
		if (entity->MoveParentEntity())
			entity->StoreMoveParent(nullptr);
	}
	return true;
}

void CBaseEntity::UpdatePlayerChildFlag()
{
	int budget = kMaxHierarchyWalk;
	if (HierarchyHasPlayer(this, budget))
		m_iEFlags |= EFL_HAS_PLAYER_CHILD;
	else
		m_iEFlags &= ~EFL_HAS_PLAYER_CHILD;
}

// ---------------------------------------------------------------------------
// Parenting.

void CBaseEntity::AttachToParent(CBaseEntity *parent, int attachment)
{
	if (attachment == -1)
		attachment = m_iParentAttachment;
	if (parent == this)
		parent = nullptr;
	// An entity can't hang below itself: the chain would loop.
	if (parent && ParentingWouldLoop(this, parent))
	{
		ReportParentLoop(this, parent);
		return;
	}

	DetachFromParentKeepPlace(this);

	m_pParent = parent;
	parent = m_pParent.Get();
	if (!parent)
	{
		m_iParent = nullptr;
		return;
	}

	m_iParent = parent->m_iName;
	m_Collision.RemoveSolidFlags(FSOLID_ROOT_PARENT_ALIGNED);
	CBaseEntity *root = parent->RootOfParentChain();
	if (root->CollisionProp()->SolidKind() != SOLID_BSP && m_Collision.SolidKind() == SOLID_BSP)
		m_Collision.SetSolidKind(SOLID_VPHYSICS);
	if (root->CollisionProp()->SolidKind() == SOLID_BSP)
		m_Collision.AddSolidFlags(FSOLID_ROOT_PARENT_ALIGNED);

	if (GetEdict())
	{
		AttachChild(parent, this);
		StoreParentAttachment(static_cast<uint8>(attachment));

		// The place stays: the current world transform (the local values,
		// which equal the absolute ones after the detach) expressed in the
		// parent's (or its attachment's) frame.
		Matrix3x4 parentToWorld;
		if (attachment == 0 || !ParentAttachmentToWorld(parent, attachment, parentToWorld))
			AnglesOriginToMatrix3x4(parent->CurrentAbsAngles(), parent->CurrentAbsOrigin(), parentToWorld);
		Matrix3x4 entityToWorld, worldToParent, relative;
		AnglesOriginToMatrix3x4(m_angRotation, m_vecOrigin, entityToWorld);
		InvertRigidMatrix3x4(parentToWorld, worldToParent);
		ConcatMatrix3x4(worldToParent, entityToWorld, relative);
		Vector localOrigin;
		QAngle localAngles;
		InverseTransformPoint3x4(m_vecOrigin, parentToWorld, localOrigin);
		Matrix3x4ToAngles(relative, localAngles);
		AssignLocalAngles(localAngles);
		AssignLocalOrigin(localOrigin);
	}

	if (m_pPhysicsObject && m_pPhysicsObject->IsStatic())
	{
		// A static object can't follow a parent: a shadow that the hierarchy
		// drives takes its place.
		ReleasePhysicsObject();
		CreatePhysicsShadow(false, false, nullptr);
	}
	RefreshCollisionRules();
}

void SetParentAttachmentByName(CBaseEntity *entity, const char *operation, const char *attachmentName,
	bool keepOffset)
{
	if (!entity)
		return;
	if (!attachmentName)
		attachmentName = "";
	const char *label = entity->m_iName ? entity->m_iName : entity->GetClassname();
	CBaseEntity *parent = entity->m_pParent.Get();
	if (!parent)
	{
		Warning("ERROR: Tried to %s for entity %s (%s), but it has no parent.\n", operation, entity->GetClassname(),
			label);
		return;
	}
	CBaseAnimating *animating = parent->AsAnimating();
	if (!animating)
	{
		Warning("ERROR: Tried to %s for entity %s (%s), but its parent has no model.\n", operation,
			entity->GetClassname(), label);
		return;
	}
	int attachment = FindParentAttachment(animating, attachmentName);
	if (attachment <= 0 || attachment > 0xFF)
	{
		Warning("ERROR: Tried to %s for entity %s (%s), but it has no attachment named %s.\n", operation,
			entity->GetClassname(), label, attachmentName);
		return;
	}
	// The place kept through the re-parenting is the one under the current
	// attachment: bring it up to date before the index changes.
	entity->RecomputeAbsoluteTransform();
	entity->StoreParentAttachment(static_cast<uint8>(attachment));
	entity->AttachToParent(parent, attachment);
	entity->SetMoveKind(MOVETYPE_NONE, 0);
	if (!keepOffset)
	{
		entity->AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
		entity->AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	}
}

void CBaseEntity::InputSetParent(inputdata_t &data)
{
	// As above: the place kept is the one under the current attachment.
	RecomputeAbsoluteTransform();
	StoreParentAttachment(0);
	SetParentByName(data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr, data.pActivator);
}

void CBaseEntity::InputSetParentAttachment(inputdata_t &data)
{
	SetParentAttachmentByName(this, "SetParentAttachment", InputValueText(data.value), false);
}

void CBaseEntity::InputSetParentAttachmentMaintainOffset(inputdata_t &data)
{
	SetParentAttachmentByName(this, "SetParentAttachmentMaintainOffset", InputValueText(data.value), true);
}

// ---------------------------------------------------------------------------
// Absolute values.

void CBaseEntity::GetParentToWorldTransform(Matrix3x4 &out)
{
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
	{
		SetIdentityMatrix3x4(out);
		return;
	}
	if (m_iParentAttachment != 0 && ParentAttachmentToWorld(parent, m_iParentAttachment, out))
		return;
	CopyMatrix3x4(parent->EntityToWorld(), out);
}

void CBaseEntity::RecomputeAbsoluteTransform()
{
	if (!(m_iEFlags & EFL_DIRTY_ABSTRANSFORM))
		return;
	// Cleared first: a parent chain read back to this entity finds it clean.
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	AnglesOriginToMatrix3x4(m_angRotation, m_vecOrigin, m_rgflCoordinateFrame);

	CBaseEntity *parent = MoveParentEntity();
	if (parent)
	{
		Matrix3x4 parentToWorld, local;
		GetParentToWorldTransform(parentToWorld);
		CopyMatrix3x4(m_rgflCoordinateFrame, local);
		ConcatMatrix3x4(parentToWorld, local, m_rgflCoordinateFrame);
		Matrix3x4ColumnToVector(m_rgflCoordinateFrame, 3, m_vecAbsOrigin);
		if (IsZeroAngle(m_angRotation) && m_iParentAttachment == 0)
			m_angAbsRotation = parent->CurrentAbsAngles();
		else
			Matrix3x4ToAngles(m_rgflCoordinateFrame, m_angAbsRotation);
	}
	else
	{
		m_vecAbsOrigin = m_vecOrigin;
		m_angAbsRotation = m_angRotation;
	}
	if (HasAttachedDataObject(DATAOBJECT_POSITIONWATCHER))
		NotifyPositionWatchers(this);
}

void CBaseEntity::RecomputeAbsoluteVelocity()
{
	if (!(m_iEFlags & EFL_DIRTY_ABSVELOCITY))
		return;
	m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	CBaseEntity *parent = MoveParentEntity();
	if (!parent)
	{
		m_vecAbsVelocity = m_vecVelocity;
		return;
	}
	// The parent's own frame: an attachment does not turn the velocity.
	Vector rotated;
	RotateVector3x4(m_vecVelocity, parent->EntityToWorld(), rotated);
	m_vecAbsVelocity = rotated + parent->CurrentAbsVelocity();
}

const Matrix3x4 &CBaseEntity::EntityToWorld()
{
	RecomputeAbsoluteTransform();
	return m_rgflCoordinateFrame;
}

// The getters test the stale flag themselves: most reads find the values
// current and need no call.
const Vector &CBaseEntity::CurrentAbsOrigin()
{
	if (m_iEFlags & EFL_DIRTY_ABSTRANSFORM)
		RecomputeAbsoluteTransform();
	return m_vecAbsOrigin;
}

const QAngle &CBaseEntity::CurrentAbsAngles()
{
	if (m_iEFlags & EFL_DIRTY_ABSTRANSFORM)
		RecomputeAbsoluteTransform();
	return m_angAbsRotation;
}

const Vector &CBaseEntity::CurrentAbsVelocity()
{
	if (m_iEFlags & EFL_DIRTY_ABSVELOCITY)
		RecomputeAbsoluteVelocity();
	return m_vecAbsVelocity;
}

void CBaseEntity::InvalidatePhysicsRecursive(int changeFlags)
{
	int budget = kMaxHierarchyWalk;
	InvalidateSubtree(this, changeFlags, budget);
}

// ---------------------------------------------------------------------------
// Setters.

void CBaseEntity::SetAbsoluteOrigin(const Vector &origin)
{
	RecomputeAbsoluteTransform();
	if (m_vecAbsOrigin == origin)
		return;
	InvalidatePhysicsRecursive(POSITION_CHANGED);
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	m_vecAbsOrigin = origin;
	VectorToMatrix3x4Column(origin, 3, m_rgflCoordinateFrame);

	Vector local = origin;
	if (MoveParentEntity())
	{
		Matrix3x4 parentToWorld;
		GetParentToWorldTransform(parentToWorld);
		InverseTransformPoint3x4(origin, parentToWorld, local);
	}
	if (local != m_vecOrigin)
	{
		StoreLocalOriginValue(local);
		StoreSimulationTime(Now());
	}
}

void CBaseEntity::SetAbsoluteAngles(const QAngle &angles)
{
	RecomputeAbsoluteTransform();
	if (m_angAbsRotation == angles)
		return;
	InvalidatePhysicsRecursive(ANGLES_CHANGED);
	m_iEFlags &= ~EFL_DIRTY_ABSTRANSFORM;
	m_angAbsRotation = angles;
	AnglesOriginToMatrix3x4(angles, m_vecAbsOrigin, m_rgflCoordinateFrame);

	QAngle local = angles;
	if (CBaseEntity *parent = MoveParentEntity())
	{
		if (parent->CurrentAbsAngles() == angles)
		{
			local.Init();
		}
		else
		{
			// Against the parent's own frame, not its attachment's.
			Matrix3x4 worldToParent, relative;
			InvertRigidMatrix3x4(parent->EntityToWorld(), worldToParent);
			ConcatMatrix3x4(worldToParent, m_rgflCoordinateFrame, relative);
			Matrix3x4ToAngles(relative, local);
		}
	}
	if (local != m_angRotation)
	{
		StoreLocalRotationValue(local);
		StoreSimulationTime(Now());
	}
}

void CBaseEntity::SetAbsoluteVelocity(const Vector &velocity)
{
	if (m_vecAbsVelocity == velocity)
		return;
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	m_iEFlags &= ~EFL_DIRTY_ABSVELOCITY;
	m_vecAbsVelocity = velocity;

	Vector local = velocity;
	if (CBaseEntity *parent = MoveParentEntity())
	{
		Vector relative = velocity - parent->CurrentAbsVelocity();
		InverseRotateVector3x4(relative, parent->EntityToWorld(), local);
	}
	StoreVelocityValue(local);
}

void CBaseEntity::AssignLocalOrigin(const Vector &origin)
{
	if (!IsFinite(origin))
		return;
	if (origin == m_vecOrigin)
		return;
	InvalidatePhysicsRecursive(POSITION_CHANGED);
	StoreLocalOriginValue(origin);
	StoreSimulationTime(Now());
}

void CBaseEntity::AssignLocalAngles(const QAngle &angles)
{
	if (angles == m_angRotation)
		return;
	InvalidatePhysicsRecursive(ANGLES_CHANGED);
	StoreLocalRotationValue(angles);
	StoreSimulationTime(Now());
}

void CBaseEntity::AssignLocalVelocity(const Vector &velocity)
{
	if (velocity == m_vecVelocity)
		return;
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	StoreVelocityValue(velocity);
}

// ---------------------------------------------------------------------------
// Queries.

void CBaseEntity::GetDirectionVectors(Vector *forward, Vector *right, Vector *up)
{
	const Matrix3x4 &frame = EntityToWorld();
	if (forward)
		Matrix3x4ColumnToVector(frame, 0, *forward);
	if (right)
	{
		Matrix3x4ColumnToVector(frame, 1, *right);
		*right = -*right;
	}
	if (up)
		Matrix3x4ColumnToVector(frame, 2, *up);
}

void CBaseEntity::QueryVelocity(Vector *velocity, Vector *angularVelocity)
{
	if (m_MoveType == MOVETYPE_VPHYSICS && m_pPhysicsObject)
	{
		m_pPhysicsObject->GetVelocity(velocity, angularVelocity);
		return;
	}
	if (velocity)
		*velocity = CurrentAbsVelocity();
	if (angularVelocity)
		angularVelocity->Init(m_vecAngVelocity.x, m_vecAngVelocity.y, m_vecAngVelocity.z);
}

// ---------------------------------------------------------------------------
// Following.

bool CBaseEntity::IsFollowingEntity()
{
	return (m_fEffects & EF_BONEMERGE) && m_MoveType == MOVETYPE_NONE && MoveParentEntity();
}

CBaseEntity *CBaseEntity::FollowedEntity()
{
	return IsFollowingEntity() ? MoveParentEntity() : nullptr;
}

void CBaseEntity::StopFollowing()
{
	if (!IsFollowingEntity())
		return;
	AttachToParent(nullptr, -1);
	AndEffects(~EF_BONEMERGE);
	RefreshTransmitState();
	m_Collision.RemoveSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE, 0);
	RefreshCollisionRules();
}

// ---------------------------------------------------------------------------
// Teleports.

void CBaseEntity::TeleportTo(const Vector *origin, const QAngle *angles, const Vector *velocity)
{
	if (s_TeleportList.Find(this) != -1)
		return;
	s_TeleportList.AddToTail(this);

	struct HierarchyRecord
	{
		CBaseEntity *entity;
		Vector absOrigin;
		QAngle absAngles;
	};
	CUtlVector<CBaseEntity *> members;
	CollectHierarchy(this, members);
	CUtlVector<HierarchyRecord> records;
	records.EnsureCapacity(members.Count());
	for (int i = 0; i < members.Count(); i++)
	{
		HierarchyRecord record;
		record.entity = members[i];
		record.absOrigin = members[i]->CurrentAbsOrigin();
		record.absAngles = members[i]->CurrentAbsAngles();
		records.AddToTail(record);
	}

	for (int i = 0; i < records.Count(); i++)
	{
		CBaseEntity *entity = records[i].entity;
		CCollisionProperty *collision = entity->CollisionProp();
		int savedSolidFlags = collision->SolidFlagBits();
		collision->AddSolidFlags(FSOLID_NOT_SOLID);

		if (entity == this)
		{
			if (angles)
			{
				AssignLocalAngles(*angles);
				// A player looks where it was turned: its view angles come
				// from its commands unless they are forced.
				if (IsPlayerClass())
					if (CBasePlayer *player = ToBasePlayer(this))
						player->ForceViewAngles(*angles);
			}
			if (velocity)
			{
				SetAbsoluteVelocity(*velocity);
				m_vecBaseVelocity.Init();
			}
			if (origin)
			{
				AddEffectFlags(EF_NOINTERP);
				AssignLocalOrigin(*origin);
			}
		}
		else
		{
			entity->RecomputeAbsoluteTransform();
		}

		bool physicsRotate = !entity->IsPlayerClass() && collision->SolidKind() != SOLID_BBOX;
		if (IPhysicsObject *object = entity->PhysicsObject())
		{
			if (velocity)
				object->SetVelocity(velocity, nullptr);
			QAngle objectAngles = physicsRotate ? entity->CurrentAbsAngles() : QAngle(0.0f, 0.0f, 0.0f);
			object->SetPosition(entity->CurrentAbsOrigin(), objectAngles, true);
		}

		if (g_pNotify)
		{
			TeleportEventParams_t params;
			params.prevOrigin = records[i].absOrigin;
			params.prevAngles = records[i].absAngles;
			params.physicsRotate = physicsRotate;
			g_pNotify->ReportSystemEvent(entity, kSystemEventTeleport, &params);
		}
		collision->SetSolidFlagBits(savedSolidFlags);
	}

	for (int i = 0; i < records.Count(); i++)
		records[i].entity->RefreshCollisionRules();

	s_TeleportList.FindAndRemove(this);
	// A teleported step mover starts its step record afresh: until its next
	// think the proxies send its fields as they are.
	if (void *record = FindAttachedDataObject(DATAOBJECT_STEPSIMULATION))
		memset(record, 0, sizeof(StepSimulationData));
}

// ---------------------------------------------------------------------------
// Pushers moved by physics.

void CBaseEntity::UpdatePushedHierarchy(IPhysicsObject *object)
{
	float moveTime = m_flLocalTime - m_flVPhysicsUpdateLocalTime;
	if (moveTime <= 0.0f || !PhysicsIsFinalTick())
		return;

	// What the push of this frame moved, when the pusher recorded it: its own
	// place and clock before the push and what it pushed how far. Without a
	// record the pusher is measured from its velocities.
	physicspushlist_t *record = static_cast<physicspushlist_t *>(FindAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST));
	Vector shadowOrigin;
	QAngle shadowAngles;
	if (object && m_Collision.SolidKind() != SOLID_BSP && object->GetShadowPosition(&shadowOrigin, &shadowAngles))
	{
		// Where the pusher stood when the move began, in the world.
		Matrix3x4 parentToWorld, startLocal, startToWorld, worldToNow;
		GetParentToWorldTransform(parentToWorld);
		Vector startOrigin = m_vecOrigin - m_vecVelocity * moveTime;
		QAngle startAngles(m_angRotation.x - m_vecAngVelocity.x * moveTime,
			m_angRotation.y - m_vecAngVelocity.y * moveTime, m_angRotation.z - m_vecAngVelocity.z * moveTime);
		if (record)
		{
			startOrigin = record->localOrigin;
			startAngles = record->localAngles;
		}
		AnglesOriginToMatrix3x4(startAngles, startOrigin, startLocal);
		ConcatMatrix3x4(parentToWorld, startLocal, startToWorld);
		InvertRigidMatrix3x4(EntityToWorld(), worldToNow);
		// What the pusher's move did to anything riding on it: from now back
		// to the start.
		Matrix3x4 nowToStart;
		ConcatMatrix3x4(startToWorld, worldToNow, nowToStart);

		bool moving = m_vecVelocity != Vector(0.0f, 0.0f, 0.0f);
		bool turning = !IsZeroAngle(m_vecAngVelocity);

		CUtlVector<CBaseEntity *> hierarchy;
		CollectHierarchy(this, hierarchy);
		CBaseEntity *blocker = nullptr;
		float blockedFraction = 0.0f;
		for (int i = 0; i < hierarchy.Count(); i++)
		{
			CBaseEntity *entity = hierarchy[i];
			if (!entity->CollisionProp()->IsSolid())
				continue;
			IPhysicsObject *physics = entity->PhysicsObject();
			if (!physics || !physics->IsMoveable())
				continue;
			IPhysicsShadowController *shadow = physics->GetShadowController();
			if (!shadow)
				continue;

			Vector objectOrigin, targetOrigin;
			QAngle objectAngles, targetAngles;
			physics->GetPosition(&objectOrigin, &objectAngles);
			shadow->GetTargetPosition(&targetOrigin, &targetAngles);
			const Vector &absOrigin = entity->CurrentAbsOrigin();
			const QAngle &absAngles = entity->CurrentAbsAngles();

			bool measured = false;
			float fraction = 0.0f;
			if (entity != this || moving)
			{
				Vector lag = objectOrigin - absOrigin;
				if (DotProduct(lag, lag) > 1.0f)
				{
					if (objectOrigin.DistanceTo(targetOrigin) > 0.01f)
					{
						float planned;
						if (entity == this)
						{
							planned = record ? m_vecOrigin.DistanceTo(record->localOrigin)
											 : m_vecVelocity.Length() * moveTime;
						}
						else
						{
							Vector startPoint;
							TransformPoint3x4(absOrigin, nowToStart, startPoint);
							planned = absOrigin.DistanceTo(startPoint);
						}
						float f = planned > 0.0f ? lag.Length() / planned : 1.0f;
						fraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
						measured = true;
					}
					else
					{
						entity->MoveShadowToCurrent(0.0f);
					}
				}
			}
			if (turning)
			{
				float rotation = RotationBetween(objectAngles, absAngles);
				if (rotation > 0.5f)
				{
					if (RotationBetween(objectAngles, targetAngles) > 0.01f)
					{
						// Riding on the pusher turns an entity as much as the
						// pusher turns.
						float planned = entity == this ? AngleLength(m_vecAngVelocity) * moveTime
													   : RotationBetween(startAngles, m_angRotation);
						float f = planned != 0.0f ? rotation / planned : 1.0f;
						f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
						if (!measured || f > fraction)
							fraction = f;
						measured = true;
					}
					else
					{
						entity->MoveShadowToCurrent(0.0f);
					}
				}
			}
			if (measured && (!blocker || fraction >= blockedFraction))
			{
				blocker = entity;
				blockedFraction = fraction;
			}
		}

		if (blocker)
		{
			float allowed = m_flVPhysicsUpdateLocalTime - blockedFraction * moveTime;
			float backTime = m_flLocalTime - allowed;
			if (backTime > 0.0f && m_flVPhysicsUpdateLocalTime + moveTime * 0.01f >= allowed)
			{
				CBaseEntity *blockingEntity = nullptr;
				IPhysicsObject *contact = nullptr;
				if (blocker->PhysicsObject()->GetContactPoint(nullptr, &contact) && contact)
					blockingEntity = static_cast<CBaseEntity *>(contact->GetGameData());
				float localTime = allowed;
				if (record)
				{
					// Undo the whole recorded push: the pusher back to its
					// place, what it pushed back by as much, its clock back
					// to the start; what stops it is what it presses on that
					// the push did not move.
					AssignLocalOrigin(record->localOrigin);
					AssignLocalAngles(record->localAngles);
					int count = record->pushedCount;
					if (count < 0)
						count = 0;
					if (count > MAX_PHYSICSPUSHLIST_ENTITIES)
						count = MAX_PHYSICSPUSHLIST_ENTITIES;
					for (int i = 0; i < count; i++)
					{
						if (CBaseEntity *pushed = record->pushedEnts[i].Get())
							pushed->SetAbsoluteOrigin(pushed->CurrentAbsOrigin() - record->pushVec[i]);
					}
					localTime = record->localMoveTime;
					blockingEntity = FindPhysicsContactBlocker(object, record, CurrentAbsVelocity());
				}
				else
				{
					if (moving)
						AssignLocalOrigin(m_vecOrigin - m_vecVelocity * backTime);
					if (turning)
					{
						AssignLocalAngles(QAngle(m_angRotation.x - m_vecAngVelocity.x * backTime,
							m_angRotation.y - m_vecAngVelocity.y * backTime,
							m_angRotation.z - m_vecAngVelocity.z * backTime));
					}
				}
				if (blockingEntity)
					HandleBlocked(blockingEntity);
				m_flLocalTime = localTime;
			}
		}
	}

	if (record)
		DestroyAttachedDataObject(DATAOBJECT_PHYSICSPUSHLIST);
	m_flVPhysicsUpdateLocalTime = m_flLocalTime;
	if (m_flMoveDoneTime > 0.0f && m_flMoveDoneTime <= m_flLocalTime)
	{
		ScheduleMoveDone(-1.0f);
		RunMoveDone();
	}
}

