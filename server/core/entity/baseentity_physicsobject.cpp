// CBaseEntity: the server's physics objects: releasing them, driving a
// shadow to the entity's place, and whether the object floats. Storing the
// object, making it from the entity's model or box, following it and
// impulses are shared with the client
// (game_shared/entity/baseentity_physics.cpp).
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/physics/physicsglue.h"
#include "server/physics/physicshook.h"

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
