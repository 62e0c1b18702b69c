// The entity's binding to its physics object, for both libraries: storing
// the object, taking its placement after a physics step, the collision group
// that makes the objects re-read their collision rules, and velocity
// impulses. The server also makes and releases the objects
// (server/core/entity/baseentity_physicsobject.cpp); the client's entities
// are handed theirs.
#include <cmath>

#include "sharedentity.h"
#include "engine/ivphysics.h"
#include "tier0/dbg.h"

namespace
{
// The libraries name the entity's move parent and its label for messages
// each in its own way.
CBaseEntity *PhysicsMoveParentOf(const CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	return entity->GetMoveParentEntity();
#else
	return entity->MoveParentEntity();
#endif
}

const char *DebugLabelOf(CBaseEntity *entity)
{
#ifdef CLIENT_DLL
	return entity->GetClassname();
#else
	return CBaseEntity::GetDebugLabel(entity);
#endif
}
} // namespace

// ---------------------------------------------------------------------------
// The physics object

void CBaseEntity::AssignPhysicsObject(IPhysicsObject *object)
{
	if (m_pPhysicsObject && object)
	{
#ifdef CLIENT_DLL
		// The client names the entity by its network class.
		Warning("Overwriting physics object for %s\n", GetNetworkClassName());
#else
		Warning("Overwriting physics object for %s\n", GetClassname());
#endif
	}
	m_pPhysicsObject = object;
}

void CBaseEntity::SyncFromPhysics(IPhysicsObject *object)
{
	if (!object)
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (PhysicsMoveParentOf(this))
		{
			DevMsg("Updating physics on object in hierarchy %s!\n", GetClassname());
			return;
		}
		Vector origin;
		QAngle angles;
		object->GetPosition(&origin, &angles);
		if (!std::isfinite(angles.x) || !std::isfinite(angles.y) || !std::isfinite(angles.z))
		{
			Warning("Infinite angles from vphysics! (entity %s)\n", DebugLabelOf(this));
			angles.Init();
		}
		const Vector previousOrigin = CurrentAbsOrigin();
		if (IsFinite(origin))
			SetAbsoluteOrigin(origin);
		else
			Warning("Infinite origin from vphysics! (entity %s)\n", DebugLabelOf(this));
		SetAbsoluteAngles(angles);
		if (object->IsAsleep() && m_CollisionGroup == COLLISION_GROUP_INTERACTIVE_DEBRIS)
			SetCollisionGroupValue(COLLISION_GROUP_DEBRIS);
#ifdef CLIENT_DLL
		(void)previousOrigin;
#else
		// The server's entity touches the triggers it moved into, and what
		// hangs on it follows.
		TouchTriggersHere(&previousOrigin);
		RelinkChildren(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
#endif
	}
#ifndef CLIENT_DLL
	else if (m_MoveType == MOVETYPE_PUSH)
	{
		UpdatePushedHierarchy(object);
	}
#endif
}

// ---------------------------------------------------------------------------
// Collision rules

void CBaseEntity::RefreshCollisionRules()
{
	if (!m_pPhysicsObject)
		return;
#ifndef CLIENT_DLL
	if (PhysicsInCallback())
		Warning("Changing collision rules within a callback is likely to cause crashes!\n");
#endif
	// Every object of the entity re-reads its rules (a ragdoll's elements
	// each collide on their own), up to this many.
	const int kMaxPhysicsObjects = 32;
	IPhysicsObject *objects[kMaxPhysicsObjects];
	const int count = ListPhysicsObjects(objects, kMaxPhysicsObjects);
	for (int i = 0; i < count && i < kMaxPhysicsObjects; i++)
		objects[i]->RecheckCollisionFilter();
}

void CBaseEntity::SetCollisionGroupValue(int group)
{
	if (m_CollisionGroup == group)
		return;
#ifdef CLIENT_DLL
	m_CollisionGroup = group;
#else
	StoreCollisionGroup(group);
#endif
	RefreshCollisionRules();
}

// ---------------------------------------------------------------------------
// Velocity impulses

void CBaseEntity::AddVelocityImpulse(const Vector &impulse)
{
	if (IsZeroVector(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(&impulse, nullptr);
		return;
	}
	SetAbsoluteVelocity(CurrentAbsVelocity() + impulse);
}

void CBaseEntity::AddLocalVelocityImpulse(const Vector &impulse)
{
	if (IsZeroVector(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
		{
			Vector world;
			m_pPhysicsObject->LocalToWorldVector(&world, impulse);
			m_pPhysicsObject->AddVelocity(&world, nullptr);
		}
		return;
	}
#ifdef CLIENT_DLL
	SetLocalVelocity(m_vecVelocity + impulse); // marks the absolute velocity stale
#else
	InvalidatePhysicsRecursive(VELOCITY_CHANGED);
	StoreVelocityValue(m_vecVelocity + impulse);
#endif
}

void CBaseEntity::AddAngularImpulse(const Vector &impulse)
{
	if (IsZeroVector(impulse))
		return;
	if (m_MoveType == MOVETYPE_VPHYSICS)
	{
		if (m_pPhysicsObject)
			m_pPhysicsObject->AddVelocity(nullptr, &impulse);
		return;
	}
#ifdef CLIENT_DLL
	// The client keeps its local angular velocity as the impulse's own
	// components.
	m_vecAngVelocity += impulse;
#else
	const QAngle turn = AngularImpulseToAngles(impulse);
	AssignAngularVelocity(QAngle(m_vecAngVelocity.x + turn.x, m_vecAngVelocity.y + turn.y, m_vecAngVelocity.z + turn.z));
#endif
}
