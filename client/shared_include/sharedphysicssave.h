// "sharedphysicssave.h": how the shared physics save and restore
// (game_shared/physics/physicssaverestore.*) sees the client: its entity
// class and entity list, its own physics environment and world object, the
// collision models and the client's model information.
#pragma once

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/physics/clientphysics.h"
#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"

inline IPhysicsEnvironment *PhysSaveEnvironment() { return g_pPhysicsEnvironment; }
inline IPhysicsObject *PhysSaveWorldObject() { return GetClientWorldPhysicsObject(); }
inline IPhysicsCollision *PhysSaveCollisionModels() { return physcollision; }
inline IModelInfo *PhysSaveModelInfo() { return modelinfoclient; }
