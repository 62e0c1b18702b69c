/*
 * Holds an entity's collision box, solid type and solid flags, and answers in world space where
 * that box lies. The box is stored relative to the entity's origin; BoundsInEntitySpace decides
 * whether it also turns with the entity, and the transform, bounds and point queries follow that
 * answer. Attach has to bind the outer entity before any query that needs its origin, angles or
 * collision group, since those use the pointer untested. Setters call NetworkFieldChanged before
 * writing a networked field, and most of them then mark the outer's surrounding box and spatial
 * data dirty.
 */
#include "server/core/collisionproperty.h"

#include <cstddef>

#include "server/core/baseentity.h"
#include "server/core/sendtable.h"
#include "tier1/mathlib.h"

namespace
{
// Shared scratch storage: a ring of 128 vectors and one of 4 transforms.
Vector s_VectorRing[128];
// The slot handed out next. A returned reference keeps its value until the 128th later request
// reuses the slot, so callers copy what they want to keep.
int s_nVectorRingSlot = 0;
Matrix3x4 s_TransformRing[4];
int s_nTransformRingSlot = 0;

Vector &NextRingVector()
{
	Vector &slot = s_VectorRing[s_nVectorRingSlot];
	// The mask wraps the index because 128 is a power of two: 127 + 1 = 128, and 128 & 127 = 0.
	s_nVectorRingSlot = (s_nVectorRingSlot + 1) & 127;
	return slot;
}

const QAngle s_ZeroAngles(0.0f, 0.0f, 0.0f);

bool AnglesAreZero(const QAngle &angles)
{
	return angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f;
}
} // namespace

CCollisionProperty::CCollisionProperty()
	: m_pOuter(nullptr), m_vecMins(0.0f, 0.0f, 0.0f), m_vecMaxs(0.0f, 0.0f, 0.0f), m_flRadius(0.0f),
	  m_usSolidFlags(0), m_PartitionHandle(-1), m_nSurroundType(USE_OBB_COLLISION_BOUNDS), m_nSolidType(SOLID_NONE),
	  m_triggerBloat(0), m_vecSpecifiedSurroundingMins(0.0f, 0.0f, 0.0f),
	  m_vecSpecifiedSurroundingMaxs(0.0f, 0.0f, 0.0f), m_vecSurroundingMins(0.0f, 0.0f, 0.0f),
	  m_vecSurroundingMaxs(0.0f, 0.0f, 0.0f)
{
}

CCollisionProperty::~CCollisionProperty()
{
	m_PartitionHandle = -1;
}

// Binds the outer entity and puts the box, flags, types and surrounding bounds back to their
// constructor values. Only networked fields that really differ are reported; the radius and the
// computed surrounding box are not in the send table, so they are reset silently. The partition
// handle is left as it was.
void CCollisionProperty::Attach(CBaseEntity *outer)
{
	m_pOuter = outer;
	const Vector zero(0.0f, 0.0f, 0.0f);
	if (m_vecMins != zero)
		NetworkFieldChanged(&m_vecMins);
	m_vecMins = zero;
	if (m_vecMaxs != zero)
		NetworkFieldChanged(&m_vecMaxs);
	m_vecMaxs = zero;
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
	if (m_vecSpecifiedSurroundingMins != zero)
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMins);
	m_vecSpecifiedSurroundingMins = zero;
	if (m_vecSpecifiedSurroundingMaxs != zero)
		NetworkFieldChanged(&m_vecSpecifiedSurroundingMaxs);
	m_vecSpecifiedSurroundingMaxs = zero;
	m_vecSurroundingMins = zero;
	m_vecSurroundingMaxs = zero;
}

IHandleEntity *CCollisionProperty::GetOwnerHandle()
{
	return m_pOuter;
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
	return m_pOuter->ModelHandle();
}

const Vector &CCollisionProperty::CollisionOrigin() const
{
	return m_pOuter->CurrentAbsOrigin();
}

// A world-aligned box ignores the entity's rotation, so it reports zero angles however the entity
// is turned.
const QAngle &CCollisionProperty::CollisionAngles() const
{
	return BoundsInEntitySpace() ? m_pOuter->CurrentAbsAngles() : s_ZeroAngles;
}

const Matrix3x4 &CCollisionProperty::CollisionToWorld() const
{
	if (BoundsInEntitySpace())
		return m_pOuter->EntityToWorldTransform();
	// A world-aligned box gets a matrix that only translates, built in shared storage. The fourth
	// later request of this kind overwrites it, so the reference is for immediate use.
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

// Answers no for an entity that is itself a trigger and for one in the debris group; everything
// else touches triggers.
bool CCollisionProperty::TouchesTriggers(int triggerSolidFlags) const
{
	if (m_usSolidFlags & FSOLID_TRIGGER)
		return false;
	return m_pOuter->m_CollisionGroup != COLLISION_GROUP_DEBRIS;
}

// Null means the box is not aligned to its root parent. Otherwise the pointer may lead into the
// shared transform ring, when the root's own box is world-aligned, and is then just as
// short-lived.
const Matrix3x4 *CCollisionProperty::RootParentToWorld() const
{
	if (!(m_usSolidFlags & FSOLID_ROOT_PARENT_ALIGNED))
		return nullptr;
	CBaseEntity *root = m_pOuter->RootOfParentChain();
	return &root->CollisionProp()->CollisionToWorld();
}

void CCollisionProperty::CollisionBoxInWorld(Vector *mins, Vector *maxs) const
{
	// Only a rotated box needs the matrix; with zero angles, adding the origin gives the same
	// result for less work.
	if (BoundsInEntitySpace() && !AnglesAreZero(CollisionAngles()))
	{
		TransformBoxByMatrix3x4(CollisionToWorld(), m_vecMins, m_vecMaxs, *mins, *maxs);
		return;
	}
	const Vector &origin = CollisionOrigin();
	*mins = m_vecMins + origin;
	*maxs = m_vecMaxs + origin;
}

void CCollisionProperty::TriggerBoundsInWorld(Vector *mins, Vector *maxs)
{
	CollisionBoxInWorld(mins, maxs);
	// The bloat widens the sides fully and raises the top by half, while the bottom stays put. A
	// bloat of 24 on a box from 0 to 32 along x gives -24 to 56, and its top rises by 12.
	if (m_usSolidFlags & FSOLID_USE_TRIGGER_BOUNDS)
	{
		float bloat = m_triggerBloat;
		mins->x -= bloat;
		mins->y -= bloat;
		maxs->x += bloat;
		maxs->y += bloat;
		maxs->z += bloat * 0.5f;
	}
}

void CCollisionProperty::SurroundingBoundsInWorld(Vector *mins, Vector *maxs)
{
	// Specified bounds are offsets from the origin and are never rotated. Every other kind falls
	// through to the trigger bounds.
	if (m_nSurroundType == USE_SPECIFIED_BOUNDS)
	{
		const Vector &origin = CollisionOrigin();
		*mins = m_vecSpecifiedSurroundingMins + origin;
		*maxs = m_vecSpecifiedSurroundingMaxs + origin;
		return;
	}
	TriggerBoundsInWorld(mins, maxs);
}

void CCollisionProperty::SetSolidKind(SolidType_t type)
{
	if (m_nSolidType == type)
		return;
	// The solid type helps decide whether the box rotates, so a change can alter the world bounds
	// even though the box itself stays the same.
	if (m_pOuter)
		m_pOuter->AddEngineFlags(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
	// A brush-solid child keeps SOLID_BSP only while the root of its parent chain is SOLID_BSP
	// too; under any other root it is stored as SOLID_VPHYSICS. This has to run before the store
	// below.
	if (type == SOLID_BSP && m_pOuter && m_pOuter->MoveParentEntity())
	{
		CBaseEntity *root = m_pOuter->RootOfParentChain();
		if (root->CollisionProp()->SolidKind() != SOLID_BSP)
			type = SOLID_VPHYSICS;
	}
	NetworkFieldChanged(&m_nSolidType);
	m_nSolidType = static_cast<uint8>(type);
}

void CCollisionProperty::SetSolidFlagBits(int flags)
{
	int old = m_usSolidFlags;
	if (old == flags)
		return;
	NetworkFieldChanged(&m_usSolidFlags);
	m_usSolidFlags = static_cast<uint16>(flags);
	// The XOR leaves just the bits that changed. Of the flags, these two move the world box: one
	// stops it rotating, the other adds the trigger bloat.
	if (((old ^ flags) & (FSOLID_FORCE_WORLD_ALIGNED | FSOLID_USE_TRIGGER_BOUNDS)) && m_pOuter)
		m_pOuter->AddEngineFlags(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
}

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
	// The radius is half the box diagonal, measured from the box centre and not from the entity's
	// origin. A box of 16 by 24 by 48 has a diagonal of 56 and so a radius of 28.
	Vector size = maxs - mins;
	m_flRadius = size.Length() * 0.5f;
	if (m_pOuter)
		m_pOuter->AddEngineFlags(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
}

void CCollisionProperty::ChangeSurroundingBoundsKind(SurroundingBoundsType_t kind, const Vector *mins,
	const Vector *maxs)
{
	if (m_nSurroundType != kind)
	{
		NetworkFieldChanged(&m_nSurroundType);
		m_nSurroundType = static_cast<uint8>(kind);
	}
	// The corners count only for specified bounds. Other kinds ignore the arguments and leave the
	// previously specified corners stored.
	if (kind != USE_SPECIFIED_BOUNDS)
	{
		if (m_pOuter)
			m_pOuter->AddEngineFlags(EFL_DIRTY_SURROUNDING_BOX | EFL_DIRTY_SPATIAL_INFO);
		return;
	}
	const Vector zero(0.0f, 0.0f, 0.0f);
	// A missing corner counts as the zero vector, that is, the entity's origin.
	Vector boxMins = mins ? *mins : zero;
	Vector boxMaxs = maxs ? *maxs : zero;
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
	m_vecSurroundingMins = boxMins;
	m_vecSurroundingMaxs = boxMaxs;
}

void CCollisionProperty::SetTriggerBloat(bool enable, float bloat)
{
	// The fraction is cut off and one byte is kept, so 24.9 is stored as 24 and the usable range
	// is 0 to 255. The value is stored even when disabling; the flag alone decides whether it
	// applies.
	uint8 value = static_cast<uint8>(static_cast<int>(bloat));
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

// True when the box turns with the entity. SOLID_NONE, SOLID_BBOX and the force-aligned flag each
// make it world-aligned.
bool CCollisionProperty::BoundsInEntitySpace() const
{
	return !(m_usSolidFlags & FSOLID_FORCE_WORLD_ALIGNED) && m_nSolidType != SOLID_NONE && m_nSolidType != SOLID_BBOX;
}

// Half the horizontal diagonal, with height ignored: a 30 by 40 footprint gives 25.
float CCollisionProperty::BoundingRadius2D() const
{
	float dx = m_vecMaxs.x - m_vecMins.x;
	float dy = m_vecMaxs.y - m_vecMins.y;
	return MathSqrt(dx * dx + dy * dy) * 0.5f;
}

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

// A direction has no position, so only the rotation is undone and the origin plays no part.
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
	// BoxCentre takes a ring slot of its own, so the local centre being read and the world centre
	// being written never share storage.
	Vector &centre = NextRingVector();
	CollisionToWorldPoint(BoxCentre(), &centre);
	return centre;
}

// Testing in the box's own space keeps the answer exact for a rotated box, whose enclosing world
// box also covers space outside it. Points on a face count as inside.
bool CCollisionProperty::ContainsPoint(const Vector &worldPoint) const
{
	Vector local;
	WorldToCollisionPoint(worldPoint, &local);
	return local.x >= m_vecMins.x && local.x <= m_vecMaxs.x && local.y >= m_vecMins.y && local.y <= m_vecMaxs.y &&
		   local.z >= m_vecMins.z && local.z <= m_vecMaxs.z;
}

// The outer pointer and the partition handle are not listed, so neither is saved.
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

// The bit counts limit what can be sent: 3 bits carry types 0 to 7 and 9 bits carry flags up to
// 511. A new solid type or flag beyond that needs a wider field here.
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
