// "sharedphysics.h": how the shared physics code (game_shared/physics) sees
// the client: its entity class, the physics services it connected, its own
// environment and pair table, and the client's model information.
#pragma once

#include "client/core/engineinterfaces.h"
#include "engine/imodelinfo.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/clientphysics.h"
#include "game_shared/physics/physicssaverestore.h"

inline IPhysics *SharedPhysicsEngine() { return physics; }
inline IPhysicsSurfaceProps *SharedSurfaceProps() { return physprops; }
inline IPhysicsCollision *SharedCollisionModels() { return physcollision; }
inline IPhysicsEnvironment *SharedPhysicsEnvironment() { return g_pPhysicsEnvironment; }
inline IPhysicsObjectPairHash *SharedEntityPairHash() { return g_pEntityPairHash; }
inline IModelInfoClient *SharedModelInfo() { return modelinfoclient; }
// The name physics objects of the entity carry: the client names them after
// the entity's model path ("" without one).
inline const char *PhysicsNameOf(C_BaseEntity *entity)
{
	return entity && entity->GetModelNameString() ? static_cast<const char *>(entity->GetModelNameString()) : "";
}
