/*
 * Owns the single physics hook; InitSystem copies the physics factory from the kept list, which
 * must be filled beforehand.
 */
#include "server/core/physicshook.h"

#include "server/core/factorylist.h"

namespace
{
CPhysicsHook g_PhysicsHook;
}

CPhysicsHook *GetPhysicsHook()
{
	return &g_PhysicsHook;
}

bool PhysicsHook_StepFlag()
{
	return g_PhysicsHook.StepFlag();
}

bool CPhysicsHook::InitSystem()
{
	FactoryList factories;
	FactoryList_Get(factories);
	m_pPhysicsFactory = factories.physicsFactory;
	return true;
}
