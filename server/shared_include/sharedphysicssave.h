// "sharedphysicssave.h": how the shared physics save and restore
// (game_shared/physics/physicssaverestore.*) sees the server: its entity
// class and entity list (whose deletions it follows), the level's physics
// environment and world object, the collision models and model information.
#pragma once

#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/physics/physicshook.h"

inline IPhysicsEnvironment *PhysSaveEnvironment() { return g_pPhysicsEnvironment; }
inline IPhysicsObject *PhysSaveWorldObject() { return g_pWorldPhysicsObject; }
inline IPhysicsCollision *PhysSaveCollisionModels() { return g_pCollisionModels; }
inline IModelInfo *PhysSaveModelInfo() { return modelinfo; }
