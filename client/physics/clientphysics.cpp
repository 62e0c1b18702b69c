#include "client/physics/clientphysics.h"

#include "client/core/calljournal.h"
#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "tier1/convar.h"

#include "engine/iphysicscollision.h"
#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"

IPhysics *physics = nullptr;
IPhysicsSurfaceProps *physprops = nullptr;
IPhysicsCollision *physcollision = nullptr;
IPhysicsEnvironment *g_pPhysicsEnvironment = nullptr;

IPhysicsObject *GetClientWorldPhysicsObject()
{
	C_BaseEntity *world = cl_entitylist ? cl_entitylist->GetEntityAtIndex(0) : nullptr;
	return world ? world->PhysicsObject() : nullptr;
}

bool InitClientPhysics(InterfaceFactory physicsFactory)
{
	if (!physicsFactory)
		return false;
	physics = static_cast<IPhysics *>(physicsFactory(VPHYSICS_INTERFACE_VERSION, nullptr));
	if (!physics)
		return false;
	physprops = static_cast<IPhysicsSurfaceProps *>(physicsFactory(VPHYSICS_SURFACEPROPS_INTERFACE_VERSION, nullptr));
	if (!physprops)
		return false;
	physcollision = static_cast<IPhysicsCollision *>(physicsFactory(VPHYSICS_COLLISION_INTERFACE_VERSION, nullptr));
	return physcollision != nullptr;
}

void PhysicsSimulate()
{
	CallJournal_RecordFrame("PhysicsSimulate");
}

void DestroyClientSideProps()
{
	CallJournal_Record("DestroyClientSideProps");
}

void RebuildClientSideProps()
{
	CallJournal_Record("RebuildClientSideProps");
}

