// The entity's binding to its physics object, for both libraries: storing
// the object, making it from the entity's model or box, taking its placement
// after a physics step, the collision group that makes the objects re-read
// their collision rules, and velocity impulses. Releasing an object and the
// server's shadow steering are each library's own
// (server/core/entity/baseentity_physicsobject.cpp,
// client/core/entity/baseentity_physicsobject.cpp).
#include <cmath>

#include "sharedentity.h"
#include "engine/ivphysics.h"
#include "game_shared/physics/physicsglue.h"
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
// Making the object

namespace
{
#ifndef CLIENT_DLL
// The server's box shadow is this much smaller than the entity's box on
// every side, so that it does not rub against what the entity merely
// touches; the client's shadows are the box itself.
const float kShadowBoxInset = 0.21875f;
#else
const float kShadowBoxInset = 0.0f;
#endif
// Speed limits of physics shadows.
const float kShadowMaxSpeed = 10000.0f;
const float kShadowMaxAngularSpeed = 10000.0f;
} // namespace

IPhysicsObject *CBaseEntity::CreatePhysicsFromModel(int solidType, int solidFlags, bool startAsleep, PhysSolid *solid)
{
	if (!PreparePhysicsObject())
		return nullptr;
	m_Collision.SetSolidKind(static_cast<SolidType_t>(solidType));
	m_Collision.SetSolidFlagBits(solidFlags);
	if (solidType == SOLID_NONE)
		return nullptr;

	IPhysicsObject *object = PhysCreateModelObject(this, m_nModelIndex, CurrentAbsOrigin(), CurrentAbsAngles(), solid);
	if (object)
	{
		AssignPhysicsObject(object);
		SetMoveKind(MOVETYPE_VPHYSICS, 0);
		if (!startAsleep)
			object->Wake();
	}
	return object;
}

IPhysicsObject *CBaseEntity::CreatePhysicsShadow(bool allowMovement, bool allowRotation, PhysSolid *solid)
{
	if (!PreparePhysicsObject())
		return nullptr;
	const int solidType = m_Collision.SolidKind();
	if (solidType == SOLID_NONE)
		return nullptr;

	const Vector origin = CurrentAbsOrigin();
	QAngle angles = CurrentAbsAngles();
	IPhysicsObject *object;
	if (solidType == SOLID_BBOX)
	{
		const Vector inset(kShadowBoxInset, kShadowBoxInset, kShadowBoxInset);
		object = PhysCreateAxisBoxObject(this, m_Collision.BoxMins() + inset, m_Collision.BoxMaxs() - inset, origin,
			false);
		angles.Init();
	}
	else if (solidType == SOLID_OBB)
	{
		object = PhysCreateBoxObject(this, m_Collision.BoxMins(), m_Collision.BoxMaxs(), origin, angles, false);
	}
	else
	{
		object = PhysCreateModelObject(this, m_nModelIndex, origin, angles, solid);
	}
	if (!object)
		return nullptr;

	AssignPhysicsObject(object);
	object->SetShadow(kShadowMaxSpeed, kShadowMaxAngularSpeed, allowMovement, allowRotation);
	object->UpdateShadow(origin, angles, false, 0.0f);
	return object;
}

IPhysicsObject *CBaseEntity::CreateStaticPhysicsObject()
{
	if (!PreparePhysicsObject())
		return nullptr;
#ifndef CLIENT_DLL
	if (MoveParentEntity())
	{
		// A brush model on a parent that is not one moves as a physics model.
		if (m_Collision.SolidKind() == SOLID_BSP && RootOfParentChain()->CollisionProp()->SolidKind() != SOLID_BSP)
			m_Collision.SetSolidKind(SOLID_VPHYSICS);
		return CreatePhysicsShadow(false, false, nullptr);
	}
#endif

	const int solidType = m_Collision.SolidKind();
	if (solidType == SOLID_NONE)
		return nullptr;
	IPhysicsObject *object;
	if (solidType == SOLID_BBOX)
		object = PhysCreateAxisBoxObject(this, m_Collision.BoxMins(), m_Collision.BoxMaxs(), CurrentAbsOrigin(), true);
	else
		object = PhysCreateStaticModelObject(this, m_nModelIndex, CurrentAbsOrigin(), CurrentAbsAngles());
	AssignPhysicsObject(object);
	return object;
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
