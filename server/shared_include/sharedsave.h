// "sharedsave.h": how the save machinery (game_shared/save) reaches the
// server: its entity class and entity list, the engine's save memory, the
// model information, the networked string tables, the physics engine, and
// what the entity block restores through (global states, map entities,
// players, the level's lifecycle).
#pragma once

#include "engine/iengineserver.h"
#include "engine/imodelinfo.h"
#include "engine/inetworkstringtable.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/core/levellifecycle.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "server/physics/physicshook.h"

// The entity a handle names; null for none.
inline CBaseEntity *SaveLookupEntity(const CBaseHandle &handle)
{
	return static_cast<CBaseEntity *>(gEntList.LookupEntity(handle));
}
// The entities a buffer leaves room for behind its data area.
inline int SaveBufferEntityCount()
{
	return gEntList.NumberOfEntities();
}
inline IModelInfoServer *SaveModelInfo()
{
	return modelinfo;
}
// The physics engine (its object-pair hash keeps save dependencies).
inline IPhysics *SavePhysicsEngine()
{
	return g_pPhysicsEngine;
}
