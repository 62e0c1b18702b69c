// "sharedphysics.h": how the shared physics code (game_shared/physics) sees
// the server: its entity class, the physics services it connected, the
// running level's environment and pair table, the model information and the
// physics save/restore manager that records what objects were made from.
#pragma once

#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/physicssaverestore.h"

inline IPhysics *SharedPhysicsEngine() { return g_pPhysicsEngine; }
inline IPhysicsSurfaceProps *SharedSurfaceProps() { return g_pSurfaceProps; }
inline IPhysicsCollision *SharedCollisionModels() { return g_pCollisionModels; }
inline IPhysicsEnvironment *SharedPhysicsEnvironment() { return g_pPhysicsEnvironment; }
inline IPhysicsObjectPairHash *SharedEntityPairHash() { return g_pEntityPairHash; }
inline IModelInfoServer *SharedModelInfo() { return modelinfo; }
// The name physics objects of the entity carry: the server names them after
// the entity's model path ("" without one).
inline const char *PhysicsNameOf(CBaseEntity *entity)
{
	return entity && entity->m_ModelName ? static_cast<const char *>(entity->m_ModelName) : "";
}
