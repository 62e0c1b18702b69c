// C_BaseEntity: the link to its physics object and the impulses it takes.
#include <cmath>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "engine/icollideable.h"
#include "engine/ivphysics.h"
#include "game_shared/entity/movekinds.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

ConVar sv_alternateticks("sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n");

namespace
{
// The collision group a sleeping interactive-debris object returns to.
const int kInteractiveDebris = 3;

bool Finite(const Vector &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsZero(const Vector &v)
{
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

// A replacement is only warned about: the new pointer is stored all the same and the old object is
// not destroyed here. Passing null detaches without a warning.
void C_BaseEntity::AssignPhysicsObject(IPhysicsObject *object)
{
	if (m_pPhysicsObject && object)
		Warning("Overwriting physics object for %s\n", GetNetworkClassName());
	m_pPhysicsObject = object;
}

void C_BaseEntity::SyncFromPhysics(IPhysicsObject *object)
{
	if (!object || m_MoveType != MOVETYPE_VPHYSICS)
		return;
	// A parented entity gets its place from its parent, so the physics position is not applied
	// over it.
	if (GetMoveParentEntity())
	{
		DevMsg(1, "Updating physics on object in hierarchy %s!\n", GetClassname());
		return;
	}
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	// Bad values are handled differently: non-finite angles become zero and are applied, while a
	// non-finite origin is dropped and the entity stays where it was.
	if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z))
	{
		Msg("Infinite angles from vphysics! (entity %s)\n", GetClassname());
		angles.Init(0.0f, 0.0f, 0.0f);
	}
	if (Finite(origin))
		SetAbsoluteOrigin(origin);
	else
		Msg("Infinite origin from vphysics! (entity %s)\n", GetClassname());
	SetAbsoluteAngles(angles);
	// An object of group 3 that has fallen asleep moves to the debris group. The field is written
	// first so that the filter recheck sees the new group.
	if (object->IsAsleep() && m_CollisionGroup == kInteractiveDebris)
	{
		m_CollisionGroup = COLLISION_GROUP_DEBRIS;
		RecheckPhysicsCollisionFilter();
	}
}

// AddVelocity takes the linear part first and the angular part second, with null for the part left
// alone. Without physics the impulse is added directly: (100, 0, 0) plus (0, 0, 50) gives (100, 0,
// 50).
void C_BaseEntity::AddAbsVelocityImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS && m_pPhysicsObject)
		m_pPhysicsObject->AddVelocity(&impulse, nullptr);
	else
		SetAbsoluteVelocity(CurrentAbsVelocity() + impulse);
}

void C_BaseEntity::AddLocalAngularImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS && m_pPhysicsObject)
		m_pPhysicsObject->AddVelocity(nullptr, &impulse);
	else
		m_vecAngVelocity += impulse;
}

void C_BaseEntity::AddLocalVelocityImpulse(const Vector &impulse)
{
	if (IsZero(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS && m_pPhysicsObject)
	{
		// The physics object takes linear velocity in world space, so the local impulse is rotated
		// first.
		Vector world;
		m_pPhysicsObject->LocalToWorldVector(&world, impulse);
		m_pPhysicsObject->AddVelocity(&world, nullptr);
	}
	else
		SetLocalVelocity(m_vecVelocity + impulse); // marks the absolute velocity dirty
}

void C_BaseEntity::SetCollisionGroupValue(int group)
{
	if (group == m_CollisionGroup)
		return;
	m_CollisionGroup = group;
	RecheckPhysicsCollisionFilter();
}

void C_BaseEntity::FollowParentEntity(C_BaseEntity *parent, bool boneMerge)
{
	if (!parent)
	{
		StopFollowingEntity();
		return;
	}
	AttachToParent(parent, 0);
	m_MoveType = MOVETYPE_NONE;
	if (boneMerge)
		AddEffectFlags(EF_BONEMERGE);
	m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
	// Zeroed after attaching because local values are relative to the parent: zeros now mean the
	// parent's own origin and angles.
	SetLocalPosition(Vector(0.0f, 0.0f, 0.0f));
	SetLocalOrientation(QAngle(0.0f, 0.0f, 0.0f));
}

void C_BaseEntity::AttachEffectEntity(C_BaseEntity *entity)
{
	m_hEffectEntity = entity ? entity->GetRefEHandle() : CBaseHandle();
}

// Alternate ticks need both a game of one client slot and the convar set; without globals the
// answer is false.
bool C_BaseEntity::UsesAlternateTicks() const
{
	return gpGlobals && gpGlobals->m_nMaxClients == 1 && sv_alternateticks.GetInt() != 0;
}
