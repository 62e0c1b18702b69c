// "sharedsave.h": how the save machinery (game_shared/save) reaches the
// client: its entity class and entity list, the engine's save memory, the
// model information, its "Materials" table helpers, the physics engine, and
// what the entity block restores through (bone access, the restored-entity
// list, the HUD).
#pragma once

#include "client/animation/baseanimating.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/hlclient.h"
#include "client/core/materialtable.h"
#include "client/hud/hud.h"
#include "client/physics/clientphysics.h"
#include "engine/iengineclient.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"

// The entity a handle names; null for none.
inline C_BaseEntity *SaveLookupEntity(const CBaseHandle &handle)
{
	return cl_entitylist ? cl_entitylist->GetEntityFromHandle(handle) : nullptr;
}
// The entities a buffer leaves room for behind its data area: the networked
// ones.
inline int SaveBufferEntityCount()
{
	return cl_entitylist ? cl_entitylist->CountEntities(false) : 0;
}
inline IModelInfoClient *SaveModelInfo()
{
	return modelinfoclient;
}
// The physics engine (its object-pair hash keeps save dependencies).
inline IPhysics *SavePhysicsEngine()
{
	return physics;
}
