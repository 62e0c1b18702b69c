// The collision property of both libraries: one source, the client's own
// behaviour in CLIENT_DLL branches (the entity's names for its placement,
// hierarchy and model differ between the libraries; the server networks and
// saves the property, the client receives it).
#include "game_shared/entity/collisionproperty.h"

#include <cmath>
#include <cstddef>

#include "sharedentity.h"
#include "engine/edict.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "tier1/geometry.h"
#include "tier1/mathlib.h"

CDirtySpatialPartitionEntityList g_DirtySpatialPartitionEntityList;

namespace
{
// Shared scratch storage: a ring of 128 vectors and one of 4 transforms.
Vector s_VectorRing[128];
int s_nVectorRingSlot = 0;
Matrix3x4 s_TransformRing[4];
int s_nTransformRingSlot = 0;

Vector &NextRingVector()
{
	Vector &slot = s_VectorRing[s_nVectorRingSlot];
	s_nVectorRingSlot = (s_nVectorRingSlot + 1) & 127;
	return slot;
}

const QAngle s_ZeroAngles(0.0f, 0.0f, 0.0f);
const Vector s_ZeroVector(0.0f, 0.0f, 0.0f);

bool AnglesAreZero(const QAngle &angles)
{
	return angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f;
}

#ifdef CLIENT_DLL
// The client keeps an entity's element current while it is not solid only
// when asked to.
const int EFL_KEEP_IN_PARTITION_WHEN_NOT_SOLID = EFL_KEEP_PARTITION_CURRENT;
#else
// The partition keeps an entity in its non-static list while it is not solid
// when it has this state flag (every entity gets it at construction).
const int EFL_KEEP_IN_PARTITION_WHEN_NOT_SOLID = EFL_CONSTRUCTED;
#endif

// The integer part of the float, kept to its low byte; values outside the
// 32-bit range (and NaN) give 0 instead of an undefined conversion.
uint8 FloatToByte(float value)
{
	if (!(value > -2147483648.0f && value < 2147483648.0f))
		return 0;
	return static_cast<uint8>(static_cast<int32>(value));
}
} // namespace

// ---------------------------------------------------------------------------
// Construction.

CCollisionProperty::CCollisionProperty()
	: m_pOuter(nullptr), m_vecMins(0.0f, 0.0f, 0.0f), m_vecMaxs(0.0f, 0.0f, 0.0f), m_flRadius(0.0f),
	  m_usSolidFlags(0), m_Partition(PARTITION_INVALID_HANDLE), m_nSurroundType(USE_OBB_COLLISION_BOUNDS),
	  m_nSolidType(SOLID_NONE), m_triggerBloat(0), m_vecSpecifiedSurroundingMins(0.0f, 0.0f, 0.0f),
	  m_vecSpecifiedSurroundingMaxs(0.0f, 0.0f, 0.0f), m_vecSurroundingMins(0.0f, 0.0f, 0.0f),
	  m_vecSurroundingMaxs(0.0f, 0.0f, 0.0f)
{
	Attach(nullptr);
}

CCollisionProperty::~CCollisionProperty()
{
	DestroyPartitionHandle();
}

#ifdef CLIENT_DLL
void CCollisionProperty::Attach(C_BaseEntity *outer)
#else
void CCollisionProperty::Attach(CBaseEntity *outer)
#endif
{
	m_pOuter = outer;
	if (m_vecMins != s_ZeroVector)
		NetworkFieldChanged(&m_vecMins);
	m_vecMins = s_ZeroVector;
	if (m_vecMaxs != s_ZeroVector)
		NetworkFieldChanged(&m_vecMaxs);
	m_vecMaxs = s_ZeroVector;
	m_flRadius = 0.0f;
	if (m_triggerBloat != 0)
		NetworkFieldChanged(&m_triggerBloat);
	m_triggerBloat = 0;
	if (m_usSolidFlags != 0)
		NetworkFieldChanged(&m_usSolidFlags);
	m_usSolidFlags = 0;
	if (m_nSolidType != SOLID_NONE)
		NetworkFieldChanged(&m_nSolidType);
	m_nSolidType = SOLID_NONE;
	if (m_nSurroundType != USE_OBB_COLLISION_BOUNDS)
		NetworkFieldChanged(&m_nSurroundType);
	m_nSurroundType = USE_OBB_COLLISION_BOUNDS;
	if (m_vecSpecifiedSurroundingMins != s_ZeroVector)
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMins);
	m_vecSpecifiedSurroundingMins = s_ZeroVector;
	if (m_vecSpecifiedSurroundingMaxs != s_ZeroVector)
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMaxs);
	m_vecSpecifiedSurroundingMaxs = s_ZeroVector;
	m_vecSurroundingMins = s_ZeroVector;
	m_vecSurroundingMaxs = s_ZeroVector;
}

// ---------------------------------------------------------------------------
// ICollideable.

IHandleEntity *CCollisionProperty::GetOwnerHandle()
{
	return m_pOuter;
}

void CCollisionProperty::TriggerBoundsInWorld(Vector *mins, Vector *maxs)
{
	LocalBoxToWorldBox(m_vecMins, m_vecMaxs, mins, maxs);
	if (m_usSolidFlags & FSOLID_USE_TRIGGER_BOUNDS)
	{
		const float bloat = m_triggerBloat;
		mins->x -= bloat;
		mins->y -= bloat;
		maxs->x += bloat;
		maxs->y += bloat;
		maxs->z += bloat * 0.5f;
	}
}

bool CCollisionProperty::TestRay(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	return m_pOuter->RayTestCollision(ray, contentsMask, trace);
}

bool CCollisionProperty::TestRayAgainstHitboxes(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	return m_pOuter->RayTestHitboxes(ray, contentsMask, trace);
}

int CCollisionProperty::GetModelIndexForCollision()
{
	return m_pOuter->GetModelNumber();
}

const EngineModel *CCollisionProperty::GetModelForCollision()
{
#ifdef CLIENT_DLL
	return m_pOuter->GetModelPointer();
#else
	return m_pOuter->ModelHandle();
#endif
}

const Vector &CCollisionProperty::CollisionOrigin() const
{
#ifdef CLIENT_DLL
	return m_pOuter->GetAbsoluteOrigin();
#else
	return m_pOuter->CurrentAbsOrigin();
#endif
}

const QAngle &CCollisionProperty::CollisionAngles() const
{
	if (!BoundsInEntitySpace())
		return s_ZeroAngles;
#ifdef CLIENT_DLL
	return m_pOuter->GetAbsoluteAngles();
#else
	return m_pOuter->CurrentAbsAngles();
#endif
}

IClientUnknown *CCollisionProperty::ClientSideObject()
{
#ifdef CLIENT_DLL
	return m_pOuter;
#else
	return nullptr;
#endif
}

const Matrix3x4 &CCollisionProperty::CollisionToWorld() const
{
	if (BoundsInEntitySpace())
	{
#ifdef CLIENT_DLL
		return m_pOuter->GetRenderToWorldMatrix();
#else
		return m_pOuter->EntityToWorld();
#endif
	}
	Matrix3x4 &matrix = s_TransformRing[s_nTransformRingSlot];
	s_nTransformRingSlot = (s_nTransformRingSlot + 1) & 3;
	SetIdentityMatrix3x4(matrix);
	VectorToMatrix3x4Column(CollisionOrigin(), 3, matrix);
	return matrix;
}

int CCollisionProperty::CollisionGroupOf() const
{
	return m_pOuter->m_CollisionGroup;
}

void CCollisionProperty::SurroundingBoundsInWorld(Vector *mins, Vector *maxs)
{
	const Vector &origin = CollisionOrigin();
	if (m_pOuter->m_iEFlags & EFL_DIRTY_SURROUNDING_BOX)
	{
		m_pOuter->m_iEFlags &= ~EFL_DIRTY_SURROUNDING_BOX;
		ComputeSurroundingBox(mins, maxs);
		m_vecSurroundingMins = *mins - origin;
		m_vecSurroundingMaxs = *maxs - origin;
		return;
	}
	*mins = m_vecSurroundingMins + origin;
	*maxs = m_vecSurroundingMaxs + origin;
}

bool CCollisionProperty::TouchesTriggers(int triggerSolidFlags) const
{
	if (m_usSolidFlags & FSOLID_TRIGGER)
		return false;
	return m_pOuter->m_CollisionGroup != COLLISION_GROUP_DEBRIS;
}

const Matrix3x4 *CCollisionProperty::RootParentToWorld() const
{
	if (!(m_usSolidFlags & FSOLID_ROOT_PARENT_ALIGNED))
		return nullptr;
#ifdef CLIENT_DLL
	// Without a parent there is no root to align to.
	if (!m_pOuter->GetMoveParentEntity())
		return nullptr;
	return &m_pOuter->RootOfParentChain()->CollisionProp()->CollisionToWorld();
#else
	CBaseEntity *root = m_pOuter->RootOfParentChain();
	return &root->CollisionProp()->CollisionToWorld();
#endif
}

// ---------------------------------------------------------------------------
// Setters.

#ifdef CLIENT_DLL
void CCollisionProperty::SetSolidKind(SolidType_t type)
{
	if (m_nSolidType == type)
		return;
	MarkPartitionDirty();
	// Only the root of a chain moves as a brush model; a brush child of
	// anything else collides through its physics model.
	if (type == SOLID_BSP && m_pOuter && m_pOuter->GetMoveParentEntity() &&
		m_pOuter->RootOfParentChain()->CollisionProp()->SolidKind() != SOLID_BSP)
		type = SOLID_VPHYSICS;
	m_nSolidType = static_cast<uint8>(type);
}

void CCollisionProperty::SetSolidFlagBits(int flags)
{
	const int old = m_usSolidFlags;
	const uint16 value = static_cast<uint16>(flags);
	m_usSolidFlags = value;
	if (old == value)
		return;
	const int changed = old ^ value;
	if (changed & (FSOLID_FORCE_WORLD_ALIGNED | FSOLID_USE_TRIGGER_BOUNDS))
		MarkPartitionDirty();
	if ((changed & (FSOLID_NOT_SOLID | FSOLID_TRIGGER)) && m_pOuter)
		m_pOuter->RefreshCollisionRules();
}
#else
void CCollisionProperty::SetSolidKind(SolidType_t type)
{
	if (m_nSolidType == type)
		return;
	const bool wasSolid = IsSolid();
	MarkPartitionDirty();

	if (type == SOLID_BSP && m_pOuter)
	{
		if (m_pOuter->MoveParentEntity())
		{
			// Only the root of a chain moves as a brush model; a brush child
			// of anything else collides through its physics model.
			if (m_pOuter->RootOfParentChain()->CollisionProp()->SolidKind() != SOLID_BSP)
				type = SOLID_VPHYSICS;
		}
		else
		{
			CUtlVector<CBaseEntity *> descendants;
			CollectDescendants(m_pOuter, descendants);
			for (int i = descendants.Count() - 1; i >= 0; --i)
				descendants[i]->CollisionProp()->AddSolidFlags(FSOLID_ROOT_PARENT_ALIGNED);
		}
	}

	if (m_nSolidType != type)
	{
		NetworkFieldChanged(&m_nSolidType);
		m_nSolidType = static_cast<uint8>(type);
	}
	if (m_pOuter)
		m_pOuter->RefreshCollisionRules();
	RefreshPartitionLists();

	if (wasSolid && !IsSolid() && !(m_usSolidFlags & FSOLID_TRIGGER))
		RequestUntouchIfNotSolid();
}

void CCollisionProperty::SetSolidFlagBits(int flags)
{
	const int old = m_usSolidFlags;
	const uint16 value = static_cast<uint16>(flags);
	if (old == value)
		return;
	NetworkFieldChanged(&m_usSolidFlags);
	m_usSolidFlags = value;

	const int changed = old ^ value;
	if (changed & (FSOLID_FORCE_WORLD_ALIGNED | FSOLID_USE_TRIGGER_BOUNDS))
		MarkPartitionDirty();
	if (changed & (FSOLID_NOT_SOLID | FSOLID_TRIGGER))
	{
		if (m_pOuter)
			m_pOuter->RefreshCollisionRules();
		RefreshPartitionLists();
		RequestUntouchIfNotSolid();
	}
}
#endif

void CCollisionProperty::SetCollisionBox(const Vector &mins, const Vector &maxs)
{
	if (m_vecMins == mins && m_vecMaxs == maxs)
		return;
	if (m_vecMins != mins)
	{
		NetworkFieldChanged(&m_vecMins);
		m_vecMins = mins;
	}
	if (m_vecMaxs != maxs)
	{
		NetworkFieldChanged(&m_vecMaxs);
		m_vecMaxs = maxs;
	}
	m_flRadius = (maxs - mins).Length() * 0.5f;
	MarkPartitionDirty();
}

void CCollisionProperty::ChangeSurroundingBoundsKind(SurroundingBoundsType_t kind, const Vector *mins,
	const Vector *maxs)
{
	if (m_nSurroundType != kind)
	{
		NetworkFieldChanged(&m_nSurroundType);
		m_nSurroundType = static_cast<uint8>(kind);
	}
	if (kind != USE_SPECIFIED_BOUNDS)
	{
		MarkPartitionDirty();
		return;
	}

	const Vector boxMins = mins ? *mins : s_ZeroVector;
	const Vector boxMaxs = maxs ? *maxs : s_ZeroVector;
	if (m_vecSpecifiedSurroundingMins != boxMins)
	{
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMins);
		m_vecSpecifiedSurroundingMins = boxMins;
	}
	if (m_vecSpecifiedSurroundingMaxs != boxMaxs)
	{
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMaxs);
		m_vecSpecifiedSurroundingMaxs = boxMaxs;
	}
	// The given box is the surrounding box as it stands: nothing to
	// recompute. The server's partition element has to take the new box at
	// once; the client's takes it at its next refresh.
	m_vecSurroundingMins = boxMins;
	m_vecSurroundingMaxs = boxMaxs;
#ifndef CLIENT_DLL
	MarkPartitionEntryStale();
#endif
}

void CCollisionProperty::SetTriggerBloat(bool enable, float bloat)
{
	const uint8 value = FloatToByte(bloat);
	if (m_triggerBloat != value)
	{
		NetworkFieldChanged(&m_triggerBloat);
		m_triggerBloat = value;
	}
	if (enable)
		AddSolidFlags(FSOLID_USE_TRIGGER_BOUNDS);
	else
		RemoveSolidFlags(FSOLID_USE_TRIGGER_BOUNDS);
}

// ---------------------------------------------------------------------------
// Spatial partition.

void CCollisionProperty::CreatePartitionHandle()
{
	// A second element for the same entity would outlive it in the partition.
	if (m_Partition != PARTITION_INVALID_HANDLE || !partition)
		return;
	m_Partition = partition->CreateHandle(GetOwnerHandle());
}

void CCollisionProperty::DestroyPartitionHandle()
{
	if (m_Partition == PARTITION_INVALID_HANDLE)
		return;
	if (partition)
		partition->DestroyHandle(m_Partition);
	m_Partition = PARTITION_INVALID_HANDLE;
}

#ifdef CLIENT_DLL
void CCollisionProperty::MarkPartitionEntryStale()
{
	if (!m_pOuter || m_pOuter->GetEntityIndex() == 0)
		return;
	// An entity that is not in the entity list yet has no handle to queue;
	// marking it would keep it from being queued once it has one.
	const CBaseHandle &handle = m_pOuter->GetEntityHandle();
	if (!(m_pOuter->m_iEFlags & EFL_DIRTY_PARTITION) && handle.IsValid())
	{
		m_pOuter->m_iEFlags |= EFL_DIRTY_PARTITION;
		g_DirtySpatialPartitionEntityList.AppendEntity(handle);
	}
	// The leaf system and the shadow follow the new box at once, queued
	// before or not.
	m_pOuter->NotifyRenderableChanged();
	m_pOuter->QueueShadowUpdate();
}

void CCollisionProperty::MarkPartitionDirty()
{
	if (!m_pOuter)
		return;
	m_pOuter->m_iEFlags |= EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO;
	MarkPartitionEntryStale();
	m_pOuter->MarkTextureShadowDirty();
}
#else
void CCollisionProperty::MarkPartitionEntryStale()
{
	if (!m_pOuter || m_pOuter->EntityIndex() == 0)
		return;
	if (m_pOuter->m_iEFlags & EFL_DIRTY_PARTITION)
		return;
	// An entity that is not in the entity list yet has no handle to queue;
	// marking it would keep it from ever being queued. Its element is made
	// at the first change after it joins the list.
	const CBaseHandle &handle = m_pOuter->GetEntityHandle();
	if (!handle.IsValid())
		return;
	m_pOuter->m_iEFlags |= EFL_DIRTY_PARTITION;
	g_DirtySpatialPartitionEntityList.AppendEntity(handle);
}

void CCollisionProperty::MarkPartitionDirty()
{
	if (!m_pOuter)
		return;
	// Adding the visibility flag through the entity also marks its edict's
	// visibility information changed.
	m_pOuter->AddEngineFlags(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
	MarkPartitionEntryStale();
}

#endif

void CCollisionProperty::MoveElementToSurroundingBox()
{
	if (m_flRadius == 0.0f)
	{
		const Vector &origin = CollisionOrigin();
		partition->ElementMoved(m_Partition, origin, origin);
		return;
	}
	Vector mins, maxs;
	SurroundingBoundsInWorld(&mins, &maxs);
	const Vector margin(1.0f, 1.0f, 1.0f);
	partition->ElementMoved(m_Partition, mins - margin, maxs + margin);
}

#ifdef CLIENT_DLL
void CCollisionProperty::UpdatePartitionEntry()
{
	if (!m_pOuter || !(m_pOuter->m_iEFlags & EFL_DIRTY_PARTITION))
		return;
	m_pOuter->m_iEFlags &= ~EFL_DIRTY_PARTITION;
	if (m_Partition == PARTITION_INVALID_HANDLE || !partition)
		return;
	if (!IsSolid() && !(m_usSolidFlags & FSOLID_TRIGGER) &&
		!(m_pOuter->m_iEFlags & EFL_KEEP_IN_PARTITION_WHEN_NOT_SOLID))
		return;
	MoveElementToSurroundingBox();
}
#else
void CCollisionProperty::RefreshPartitionLists()
{
	if (m_Partition == PARTITION_INVALID_HANDLE || !partition)
		return;
	partition->RemoveFromAllLists(m_Partition);
	if (!m_pOuter || !m_pOuter->GetEdict() || m_pOuter->EntityIndex() == 0)
		return;

	const bool trigger = (m_usSolidFlags & FSOLID_TRIGGER) != 0;
	const bool solid = IsSolid() || trigger;
	if (solid || (m_pOuter->m_iEFlags & EFL_KEEP_IN_PARTITION_WHEN_NOT_SOLID))
		partition->Insert(PARTITION_ENGINE_NON_STATIC_EDICTS, m_Partition);
	if (solid)
	{
		SpatialPartitionListMask_t mask = 0;
		if (!(m_usSolidFlags & FSOLID_NOT_SOLID))
			mask |= PARTITION_ENGINE_SOLID_EDICTS;
		if (trigger)
			mask |= PARTITION_ENGINE_TRIGGER_EDICTS;
		if (mask)
			partition->Insert(mask, m_Partition);
	}
}

void CCollisionProperty::UpdatePartitionEntry()
{
	if (!m_pOuter || !(m_pOuter->m_iEFlags & EFL_DIRTY_PARTITION))
		return;
	m_pOuter->m_iEFlags &= ~EFL_DIRTY_PARTITION;
	if (!m_pOuter->GetEdict())
		return;

	if (m_Partition == PARTITION_INVALID_HANDLE)
	{
		CreatePartitionHandle();
		RefreshPartitionLists();
	}

	if (!IsSolid() && !(m_usSolidFlags & FSOLID_TRIGGER) &&
		!(m_pOuter->m_iEFlags & EFL_KEEP_IN_PARTITION_WHEN_NOT_SOLID))
		return;
	if (m_Partition == PARTITION_INVALID_HANDLE || !partition)
		return;
	MoveElementToSurroundingBox();
}

void CCollisionProperty::RequestUntouchIfNotSolid()
{
	if (!m_pOuter || IsSolid() || (m_usSolidFlags & FSOLID_TRIGGER))
		return;
	// An entity that stops being solid ends its contacts at the next touch
	// check.
	if (m_pOuter->HasTouchLinks())
		m_pOuter->SetCheckUntouch(true);
}
#endif

// ---------------------------------------------------------------------------
// Queries.

bool CCollisionProperty::BoundsInEntitySpace() const
{
	return !(m_usSolidFlags & FSOLID_FORCE_WORLD_ALIGNED) && m_nSolidType != SOLID_NONE && m_nSolidType != SOLID_BBOX;
}

float CCollisionProperty::BoundingRadius2D() const
{
	const float dx = m_vecMaxs.x - m_vecMins.x;
	const float dy = m_vecMaxs.y - m_vecMins.y;
	return MathSqrt(dx * dx + dy * dy) * 0.5f;
}

bool CCollisionProperty::RotationStalesSurroundingBox() const
{
	if (m_usSolidFlags & FSOLID_ROOT_PARENT_ALIGNED)
		return true;
	switch (m_nSurroundType)
	{
	case USE_OBB_COLLISION_BOUNDS:
	case USE_BEST_COLLISION_BOUNDS:
	case USE_COLLISION_BOUNDS_NEVER_VPHYSICS:
		return BoundsInEntitySpace();
	case USE_SPECIFIED_BOUNDS:
	case USE_ROTATION_EXPANDED_BOUNDS:
		return false;
	default:
		return true;
	}
}

bool CCollisionProperty::PhysicsStalesSurroundingBox() const
{
	switch (m_nSurroundType)
	{
	case USE_OBB_COLLISION_BOUNDS:
		return m_nSolidType == SOLID_VPHYSICS && m_pOuter && m_pOuter->m_MoveType == MOVETYPE_VPHYSICS &&
			   m_pOuter->PhysicsObject() != nullptr;
	case USE_HITBOXES:
	case USE_SPECIFIED_BOUNDS:
	case USE_ROTATION_EXPANDED_BOUNDS:
	case USE_COLLISION_BOUNDS_NEVER_VPHYSICS:
		return false;
	default:
		return true;
	}
}

// ---------------------------------------------------------------------------
// Surrounding boxes.

void CCollisionProperty::ComputeSurroundingBox(Vector *mins, Vector *maxs)
{
	if (m_nSolidType == SOLID_CUSTOM && m_nSurroundType != USE_GAME_CODE)
	{
		*mins = CollisionOrigin();
		*maxs = *mins;
		return;
	}

	switch (m_nSurroundType)
	{
	case USE_OBB_COLLISION_BOUNDS:
	{
		IPhysicsObject *object = m_pOuter->PhysicsObject();
		const bool usePhysics = m_nSolidType == SOLID_VPHYSICS && m_pOuter->m_MoveType == MOVETYPE_VPHYSICS &&
								object && object->IsAsleep();
		CollisionSurroundingBox(usePhysics, mins, maxs);
		return;
	}
	case USE_BEST_COLLISION_BOUNDS:
		CollisionSurroundingBox(m_nSolidType == SOLID_VPHYSICS, mins, maxs);
		return;
	case USE_HITBOXES:
	{
		// An entity without hit boxes keeps its collision box rather than
		// leaving the box unset.
		if (!HitboxSurroundingBox(*mins, *maxs))
			CollisionSurroundingBox(false, mins, maxs);
		return;
	}
	case USE_SPECIFIED_BOUNDS:
	{
		const Vector &origin = CollisionOrigin();
		*mins = m_vecSpecifiedSurroundingMins + origin;
		*maxs = m_vecSpecifiedSurroundingMaxs + origin;
		return;
	}
	case USE_GAME_CODE:
		m_pOuter->ComputeWorldBounds(mins, maxs);
		return;
	case USE_ROTATION_EXPANDED_BOUNDS:
		RotationExpandedBox(mins, maxs);
		return;
	default:
		// USE_COLLISION_BOUNDS_NEVER_VPHYSICS; an unknown kind (from a saved
		// game) also takes the collision box.
		TriggerBoundsInWorld(mins, maxs);
		return;
	}
}

void CCollisionProperty::CollisionSurroundingBox(bool usePhysics, Vector *mins, Vector *maxs)
{
	if (usePhysics)
		PhysicsSurroundingBox(mins, maxs);
	else
		TriggerBoundsInWorld(mins, maxs);
}

void CCollisionProperty::PhysicsSurroundingBox(Vector *mins, Vector *maxs)
{
	const Vector &origin = CollisionOrigin();
	IPhysicsObject *object = m_pOuter->PhysicsObject();
	const CPhysCollide *model = object ? object->GetCollisionModel() : nullptr;
	const float radius = object ? object->GetSphereRadius() : 0.0f;
#ifdef CLIENT_DLL
	IPhysicsCollision *collisionModels = physcollision;
#else
	IPhysicsCollision *collisionModels = g_pCollisionModels;
#endif
	if (model && collisionModels)
	{
		collisionModels->CollisionModelBounds(model, origin, CollisionAngles(), mins, maxs);
	}
	else if (radius > 0.0f)
	{
		const Vector extent(radius, radius, radius);
		*mins = origin - extent;
		*maxs = origin + extent;
	}
	else
	{
		*mins = origin;
		*maxs = origin;
	}

	if (m_usSolidFlags & FSOLID_USE_TRIGGER_BOUNDS)
	{
		Vector triggerMins, triggerMaxs;
		TriggerBoundsInWorld(&triggerMins, &triggerMaxs);
		for (int i = 0; i < 3; ++i)
		{
			if (triggerMins[i] < (*mins)[i])
				(*mins)[i] = triggerMins[i];
			if (triggerMaxs[i] > (*maxs)[i])
				(*maxs)[i] = triggerMaxs[i];
		}
	}
}

void CCollisionProperty::RotationExpandedBox(Vector *mins, Vector *maxs)
{
	if (BoundsInEntitySpace())
	{
		for (int i = 0; i < 3; ++i)
		{
			const float low = std::fabs(m_vecMins[i]);
			const float high = std::fabs(m_vecMaxs[i]);
			const float reach = low > high ? low : high;
			(*mins)[i] = -reach;
			(*maxs)[i] = reach;
		}
	}
	else
	{
		*mins = m_vecMins;
		*maxs = m_vecMaxs;
	}
	const Vector &origin = CollisionOrigin();
	*mins = *mins + origin;
	*maxs = *maxs + origin;
}


// ---------------------------------------------------------------------------
// Points and boxes.

void CCollisionProperty::CollisionToWorldPoint(const Vector &point, Vector *out) const
{
	if (BoundsInEntitySpace() && !AnglesAreZero(CollisionAngles()))
	{
		TransformPoint3x4(point, CollisionToWorld(), *out);
		return;
	}
	*out = point + CollisionOrigin();
}

void CCollisionProperty::WorldToCollisionPoint(const Vector &point, Vector *out) const
{
	if (BoundsInEntitySpace() && !AnglesAreZero(CollisionAngles()))
	{
		InverseTransformPoint3x4(point, CollisionToWorld(), *out);
		return;
	}
	*out = point - CollisionOrigin();
}

void CCollisionProperty::WorldToCollisionDirection(const Vector &direction, Vector *out) const
{
	if (BoundsInEntitySpace() && !AnglesAreZero(CollisionAngles()))
	{
		InverseRotateVector3x4(direction, CollisionToWorld(), *out);
		return;
	}
	*out = direction;
}

const Vector &CCollisionProperty::BoxCentre() const
{
	Vector &centre = NextRingVector();
	centre = m_vecMins + (m_vecMaxs - m_vecMins) * 0.5f;
	return centre;
}

const Vector &CCollisionProperty::WorldCentre() const
{
	Vector &centre = NextRingVector();
	CollisionToWorldPoint(BoxCentre(), &centre);
	return centre;
}

void CCollisionProperty::FractionToCollisionPoint(const Vector &fractions, Vector *out) const
{
	for (int i = 0; i < 3; ++i)
		(*out)[i] = m_vecMins[i] + (m_vecMaxs[i] - m_vecMins[i]) * fractions[i];
}

void CCollisionProperty::CollisionPointToFraction(const Vector &point, Vector *out) const
{
	for (int i = 0; i < 3; ++i)
	{
		const float size = m_vecMaxs[i] - m_vecMins[i];
		(*out)[i] = size == 0.0f ? 0.5f : (point[i] - m_vecMins[i]) / size;
	}
}

void CCollisionProperty::BoxFractionToWorld(const Vector &fractions, Vector *out) const
{
	Vector local;
	FractionToCollisionPoint(fractions, &local);
	CollisionToWorldPoint(local, out);
}

void CCollisionProperty::WorldToBoxFraction(const Vector &worldPoint, Vector *out) const
{
	Vector local;
	WorldToCollisionPoint(worldPoint, &local);
	CollisionPointToFraction(local, out);
}

void CCollisionProperty::RandomPointInBox(const Vector &minFractions, const Vector &maxFractions, Vector *out) const
{
	Vector fractions;
	for (int i = 0; i < 3; ++i)
	{
		fractions[i] = random_stream ? random_stream->RandomFloat(minFractions[i], maxFractions[i])
									 : RandomFloat(minFractions[i], maxFractions[i]);
	}
	BoxFractionToWorld(fractions, out);
}

void CCollisionProperty::LocalBoxToWorldBox(const Vector &mins, const Vector &maxs, Vector *worldMins,
	Vector *worldMaxs) const
{
	if (BoundsInEntitySpace() && !AnglesAreZero(CollisionAngles()))
	{
		TransformBoxByMatrix3x4(CollisionToWorld(), mins, maxs, *worldMins, *worldMaxs);
		return;
	}
	const Vector &origin = CollisionOrigin();
	*worldMins = mins + origin;
	*worldMaxs = maxs + origin;
}

bool CCollisionProperty::ContainsPoint(const Vector &worldPoint) const
{
	Vector local;
	WorldToCollisionPoint(worldPoint, &local);
	return local.x >= m_vecMins.x && local.x <= m_vecMaxs.x && local.y >= m_vecMins.y && local.y <= m_vecMaxs.y &&
		   local.z >= m_vecMins.z && local.z <= m_vecMaxs.z;
}

void CCollisionProperty::NearestPointOnBox(const Vector &worldPoint, Vector *out) const
{
	Vector local, clamped;
	WorldToCollisionPoint(worldPoint, &local);
	ClampPointToBox(m_vecMins, m_vecMaxs, local, clamped);
	CollisionToWorldPoint(clamped, out);
}

float CCollisionProperty::DistanceToPoint(const Vector &worldPoint) const
{
	Vector nearest;
	NearestPointOnBox(worldPoint, &nearest);
	return (worldPoint - nearest).Length();
}

float CCollisionProperty::SupportDistance(const Vector &worldDirection) const
{
	float distance = DotProduct(CollisionOrigin(), worldDirection);
	Vector direction;
	WorldToCollisionDirection(worldDirection, &direction);
	for (int i = 0; i < 3; ++i)
		distance += direction[i] * (direction[i] >= 0.0f ? m_vecMaxs[i] : m_vecMins[i]);
	return distance;
}

bool CCollisionProperty::HitboxSurroundingBox(Vector &mins, Vector &maxs)
{
#ifdef CLIENT_DLL
	C_BaseAnimating *animating = m_pOuter->AsAnimating();
	return animating && animating->HitboxBoundsWorld(mins, maxs);
#else
	CBaseAnimating *animating = m_pOuter->AsAnimating();
	return animating && animating->HitboxSurroundingBox(mins, maxs);
#endif
}

bool CCollisionProperty::HitboxSurroundingBoxLocal(Vector &mins, Vector &maxs)
{
#ifdef CLIENT_DLL
	// The client builds its surrounding boxes in world space only; nothing
	// on the client asks for the entity-space box.
	return false;
#else
	CBaseAnimating *animating = m_pOuter->AsAnimating();
	return animating && animating->EntitySpaceHitboxSurroundingBox(mins, maxs);
#endif
}

// ---------------------------------------------------------------------------
// The stale partition elements.

CDirtySpatialPartitionEntityList::CDirtySpatialPartitionEntityList()
	: CAutoGameSystem("CDirtySpatialPartitionEntityList")
{
}

bool CDirtySpatialPartitionEntityList::InitSystem()
{
	// An entity is queued at most once until its element is updated: room
	// for every edict keeps a busy tick from growing the lists.
	m_DirtyEntities.EnsureCapacity(MAX_EDICTS);
	m_DeferredEntities.EnsureCapacity(MAX_EDICTS);
	if (partition)
		partition->InstallQueryCallback(this);
	return true;
}

void CDirtySpatialPartitionEntityList::ShutdownSystem()
{
	if (partition)
		partition->RemoveQueryCallback(this);
}

void CDirtySpatialPartitionEntityList::OnLevelUnloadAfterEntities()
{
	m_DirtyEntities.RemoveAll();
}

void CDirtySpatialPartitionEntityList::ProcessDirtyEntries()
{
	// Most queries find nothing queued; the deferred list is empty between
	// passes, so a pass over no entries would change nothing.
	if (m_bProcessing || m_DirtyEntities.Count() == 0)
		return;
#ifdef CLIENT_DLL
	// While a network update is applied the entities' placements are half
	// received: they stay queued until the first query after it.
	if (!C_BaseEntity::IsAbsoluteRecomputeAllowed())
		return;
#endif
	m_bProcessing = true;
	m_DeferredEntities.RemoveAll();
	// Updating an element may queue further entities (an entity computing
	// its own bounds); taking from the tail picks those up too.
	while (m_DirtyEntities.Count() > 0)
	{
		const int last = m_DirtyEntities.Count() - 1;
#ifdef CLIENT_DLL
		C_BaseEntity *entity = ResolveClientHandle(m_DirtyEntities[last]);
#else
		CBaseEntity *entity = CHandle<CBaseEntity>(m_DirtyEntities[last]).Get();
#endif
		m_DirtyEntities.Remove(last);
		if (!entity)
			continue;
		// Its bones are half computed: its box is not to be trusted yet.
		if (entity->m_iEFlags & EFL_SETTING_UP_BONES)
		{
			m_DeferredEntities.AddToTail(entity->GetEntityHandle());
			continue;
		}
		entity->CollisionProp()->UpdatePartitionEntry();
	}
	m_DirtyEntities.Swap(m_DeferredEntities);
	m_bProcessing = false;
}

#ifdef CLIENT_DLL
// ---------------------------------------------------------------------------
// Receive table: the box, solid type and flags through their setters; the
// surround kind, bloat and given surrounding box stored, marking the
// partition dirty when they changed.

namespace
{
CCollisionProperty *PropertyOf(void *object)
{
	return static_cast<CCollisionProperty *>(object);
}

Vector ReceivedVector(const ReceiveProxyData *data)
{
	return Vector(data->m_Value.m_Vector[0], data->m_Value.m_Vector[1], data->m_Value.m_Vector[2]);
}

void ReceiveMinsProxy(const ReceiveProxyData *data, void *object, void *)
{
	CCollisionProperty *property = PropertyOf(object);
	property->SetCollisionBox(ReceivedVector(data), property->m_vecMaxs);
}

void ReceiveMaxsProxy(const ReceiveProxyData *data, void *object, void *)
{
	CCollisionProperty *property = PropertyOf(object);
	property->SetCollisionBox(property->m_vecMins, ReceivedVector(data));
}

void ReceiveSolidTypeProxy(const ReceiveProxyData *data, void *object, void *)
{
	// A received kind the game does not know is no solid: an enumeration
	// may hold only its own kinds.
	const uint8 kind = static_cast<uint8>(data->m_Value.m_Int);
	PropertyOf(object)->SetSolidKind(kind < SOLID_LAST ? static_cast<SolidType_t>(kind) : SOLID_NONE);
}

void ReceiveSolidFlagsProxy(const ReceiveProxyData *data, void *object, void *)
{
	PropertyOf(object)->SetSolidFlagBits(data->m_Value.m_Int);
}

void ReceiveDirtyingByteProxy(const ReceiveProxyData *data, void *object, void *out)
{
	const uint8 value = static_cast<uint8>(data->m_Value.m_Int);
	uint8 *field = static_cast<uint8 *>(out);
	if (*field == value)
		return;
	*field = value;
	PropertyOf(object)->MarkPartitionDirty();
}

void ReceiveDirtyingVectorProxy(const ReceiveProxyData *data, void *object, void *out)
{
	const Vector value = ReceivedVector(data);
	Vector *field = static_cast<Vector *>(out);
	if (*field == value)
		return;
	*field = value;
	PropertyOf(object)->MarkPartitionDirty();
}

// Fields are addressed by their offsets in the property; only its own
// fields, never through a virtual base.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define COLLISION_OFFSET(field) static_cast<int>(offsetof(CCollisionProperty, field))

ReceiveProp s_CollisionProps[9];
ReceivePropTable s_CollisionTable;

struct CollisionTableBuilder
{
	CollisionTableBuilder()
	{
		ReceiveProp *p = s_CollisionProps;
		MakeReceivePropInteger(p[0], "should_never_see_this", 0, 4);
		MakeReceivePropVector(p[1], "m_vecMins", COLLISION_OFFSET(m_vecMins), 12, 0, ReceiveMinsProxy);
		MakeReceivePropVector(p[2], "m_vecMaxs", COLLISION_OFFSET(m_vecMaxs), 12, 0, ReceiveMaxsProxy);
		MakeReceivePropIntegerWithProxy(p[3], "m_nSolidType", COLLISION_OFFSET(m_nSolidType), 1,
			ReceiveSolidTypeProxy);
		MakeReceivePropIntegerWithProxy(p[4], "m_usSolidFlags", COLLISION_OFFSET(m_usSolidFlags), 2,
			ReceiveSolidFlagsProxy);
		MakeReceivePropIntegerWithProxy(p[5], "m_nSurroundType", COLLISION_OFFSET(m_nSurroundType), 1,
			ReceiveDirtyingByteProxy);
		MakeReceivePropIntegerWithProxy(p[6], "m_triggerBloat", COLLISION_OFFSET(m_triggerBloat), 1,
			ReceiveDirtyingByteProxy);
		MakeReceivePropVector(p[7], "m_vecSpecifiedSurroundingMins",
			COLLISION_OFFSET(m_vecSpecifiedSurroundingMins), 12, 0, ReceiveDirtyingVectorProxy);
		MakeReceivePropVector(p[8], "m_vecSpecifiedSurroundingMaxs",
			COLLISION_OFFSET(m_vecSpecifiedSurroundingMaxs), 12, 0, ReceiveDirtyingVectorProxy);
		s_CollisionTable.Setup(p + 1, 8, "DT_CollisionProperty");
	}
} s_CollisionTableBuilder;
} // namespace

ReceivePropTable *CollisionPropertyReceiveTable()
{
	return &s_CollisionTable;
}

BEGIN_PREDICTION_DESC_SIMPLE(CCollisionProperty)
END_PREDICTION_DESC()
#else
// ---------------------------------------------------------------------------
// Save/restore description and network table.

BEGIN_SIMPLE_DATADESC(CCollisionProperty)
	DEFINE_FIELD(m_vecMins, FIELD_VECTOR),
	DEFINE_FIELD(m_vecMaxs, FIELD_VECTOR),
	DEFINE_KEYFIELD(m_nSolidType, FIELD_CHARACTER, "solid"),
	DEFINE_FIELD(m_usSolidFlags, FIELD_SHORT),
	DEFINE_FIELD(m_nSurroundType, FIELD_CHARACTER),
	DEFINE_FIELD(m_flRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_triggerBloat, FIELD_CHARACTER),
	DEFINE_FIELD(m_vecSpecifiedSurroundingMins, FIELD_VECTOR),
	DEFINE_FIELD(m_vecSpecifiedSurroundingMaxs, FIELD_VECTOR),
	DEFINE_FIELD(m_vecSurroundingMins, FIELD_VECTOR),
	DEFINE_FIELD(m_vecSurroundingMaxs, FIELD_VECTOR),
END_DATADESC()

namespace
{
// The solid type and flags are sent through the engine's view of them.
void SendProxySolidType(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	out->m_Int = static_cast<const CCollisionProperty *>(structBase)->SolidKind();
}

void SendProxySolidFlags(const SendProp *prop, const void *structBase, const void *data, SendProxyValue *out,
	int element, int objectID)
{
	out->m_Int = static_cast<const CCollisionProperty *>(structBase)->SolidFlagBits();
}
} // namespace

BEGIN_SEND_TABLE(DT_CollisionProperty)
	MakeSendPropVector("m_vecMins", offsetof(CCollisionProperty, m_vecMins), 12, 0, SPROP_NOSCALE, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyVector),
	MakeSendPropVector("m_vecMaxs", offsetof(CCollisionProperty, m_vecMaxs), 12, 0, SPROP_NOSCALE, 0.0f,
		SENDPROP_DEFAULT_HIGH_VALUE, SendProxyVector),
	MakeSendPropInteger("m_nSolidType", offsetof(CCollisionProperty, m_nSolidType), 1, 3, SPROP_UNSIGNED,
		SendProxySolidType),
	MakeSendPropInteger("m_usSolidFlags", offsetof(CCollisionProperty, m_usSolidFlags), 2, 9, SPROP_UNSIGNED,
		SendProxySolidFlags),
	MakeSendPropInteger("m_nSurroundType", offsetof(CCollisionProperty, m_nSurroundType), 1, 3, SPROP_UNSIGNED),
	MakeSendPropInteger("m_triggerBloat", offsetof(CCollisionProperty, m_triggerBloat), 1, 8, SPROP_UNSIGNED),
	MakeSendPropVector("m_vecSpecifiedSurroundingMins", offsetof(CCollisionProperty, m_vecSpecifiedSurroundingMins),
		12, 0, SPROP_NOSCALE, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, SendProxyVector),
	MakeSendPropVector("m_vecSpecifiedSurroundingMaxs", offsetof(CCollisionProperty, m_vecSpecifiedSurroundingMaxs),
		12, 0, SPROP_NOSCALE, 0.0f, SENDPROP_DEFAULT_HIGH_VALUE, SendProxyVector),
END_SEND_TABLE(DT_CollisionProperty)
#endif
