// CBaseEntity: the server's physics objects: making them from the entity's
// model or box (releasing the previous one first), releasing them, driving a
// shadow to the entity's place, and whether the object floats. Storing the
// object, following it and impulses are shared with the client
// (game_shared/entity/baseentity_physics.cpp).
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"

namespace
{
// A box shadow is this much smaller than the entity's box on every side, so
// that it does not rub against what the entity merely touches.
const float kShadowBoxInset = 0.21875f;
// Speed limits of physics shadows.
const float kShadowMaxSpeed = 10000.0f;
const float kShadowMaxAngularSpeed = 10000.0f;
} // namespace

void CBaseEntity::ReleasePhysicsObject()
{
	if (!m_pPhysicsObject)
		return;
	PhysicsRemoveShadowEntity(this);
	PhysDestroyObject(m_pPhysicsObject, this);
	m_pPhysicsObject = nullptr;
}

bool CBaseEntity::PreparePhysicsObject()
{
	if (!GetEdict() || IsMarkedForDeletion())
		return false;
	ReleasePhysicsObject();
	return true;
}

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
	if (MoveParentEntity())
	{
		// A brush model on a parent that is not one moves as a physics model.
		if (m_Collision.SolidKind() == SOLID_BSP && RootOfParentChain()->CollisionProp()->SolidKind() != SOLID_BSP)
			m_Collision.SetSolidKind(SOLID_VPHYSICS);
		return CreatePhysicsShadow(false, false, nullptr);
	}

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

void CBaseEntity::MoveShadowToCurrent(float timeStep)
{
	// Objects the physics moves are where they are; any other's shadow is
	// driven to the entity's place over the step (not teleported, so that
	// what it meets on the way is pushed).
	if (m_MoveType == MOVETYPE_VPHYSICS || !m_pPhysicsObject)
		return;
	m_pPhysicsObject->UpdateShadow(CurrentAbsOrigin(), CurrentAbsAngles(), false, timeStep);
}

bool CBaseEntity::IsFloatingInFluid() const
{
	if (!(m_iEFlags & EFL_TOUCHING_FLUID) || !m_pPhysicsObject || !g_pSurfaceProps)
		return false;
	float density = 0.0f;
	g_pSurfaceProps->GetPhysicsProperties(m_pPhysicsObject->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
	return density < 1000.0f;
}
