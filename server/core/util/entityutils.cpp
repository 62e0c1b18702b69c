#include "server/core/util/entityutils.h"

#include "engine/iengineserver.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Spawning, removal and the precache window.

namespace
{
// While above 0, immediate deletion queues the entity instead.
int32 g_nImmediateDeleteBlocks = 0;
bool g_bPrecacheAllowed = false;

// Kind of model data whose asynchronous loading is off while entities spawn.
const int MODEL_ASYNC_LOAD_KIND = 3;
} // namespace

void UTIL_RemoveEntity(CBaseEntity *entity)
{
	if (entity)
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
}

void UTIL_RemoveNetworkable(IServerNetworkable *networkable)
{
	if (!networkable)
		return;
	CBaseEntity *entity = networkable->GetEntityObject();
	if (!entity || entity->IsMarkedForDeletion())
		return;
	networkable->AddEngineFlags(EFL_KILLME);
	entity->PrepareForRemoval();
	entity->m_iName = nullptr;
	gEntList.AddToDeleteList(networkable);
}

void UTIL_DeleteEntityNow(CBaseEntity *entity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	// While blocked, and while the delete list is being emptied (whose
	// entries must stay valid until released), the entity is queued.
	if (g_nImmediateDeleteBlocks > 0 || gEntList.IsReleasingDeleteList())
	{
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
		return;
	}
	entity->AddEngineFlags(EFL_KILLME);
	entity->PrepareForRemoval();
	entity->DestroyAndFree();
}

void UTIL_DisableImmediateDelete()
{
	++g_nImmediateDeleteBlocks;
}

void UTIL_EnableImmediateDelete()
{
	--g_nImmediateDeleteBlocks;
}

int RunEntitySpawn(CBaseEntity *entity)
{
	if (!entity)
		return 0;
	CModelCacheLock lock;
	const CBaseHandle handle = entity->GetEntityHandle();
	const bool asyncLoad = mdlcache ? mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, false) : false;
	entity->SpawnEntity();
	if (mdlcache)
		mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, asyncLoad);

	// The spawn may have removed the entity (freed at once or queued).
	if (gEntList.LookupEntity(handle) != entity || entity->IsMarkedForDeletion())
		return -1;

	if (entity->m_iGlobalname)
	{
		const char *mapName = gpGlobals ? gpGlobals->m_pszMapName : nullptr;
		const int index = GlobalState_IndexOf(entity->m_iGlobalname);
		if (index < 0)
		{
			GlobalState_Add(entity->m_iGlobalname, mapName ? mapName : "", GLOBAL_ON);
		}
		else if (GlobalState_StateAt(index) == GLOBAL_DEAD)
		{
			entity->RemoveMe();
			return -1;
		}
		else if (V_CompareNoCase(GlobalState_MapAt(index) ? GlobalState_MapAt(index) : "", mapName ? mapName : "") != 0)
		{
			entity->MakeDormant();
		}
	}
	gEntList.NotifyEntitySpawned(entity);
	return 0;
}

bool PrecacheAllowedNow()
{
	return g_bPrecacheAllowed;
}

void SetPrecacheAllowed(bool allowed)
{
	g_bPrecacheAllowed = allowed;
}

// ---------------------------------------------------------------------------
// Model and size.

void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs)
{
	for (int i = 0; i < 3; i++)
	{
		if (mins[i] > maxs[i])
			Error("%s: backwards mins/maxs", entity ? CBaseEntity::GetDebugLabel(entity) : "<NULL>");
	}
	entity->SetCollisionBounds(mins, maxs);
}

void UTIL_SetModel(CBaseEntity *entity, const char *modelPath)
{
	int index = modelinfo->GetModelIndex(modelPath);
	if (index < 0)
	{
		Error("%i/%s - %s:  UTIL_SetModel:  not precached: %s\n", entity->EntityIndex(), entity->GetEntityName(),
			entity->GetClassname(), modelPath);
	}
	entity->SetModelNumber(index);
	entity->m_ModelName = MakePooledString(modelPath);
	entity->RefreshTransmitState();

	Vector mins(0.0f, 0.0f, 0.0f);
	Vector maxs(0.0f, 0.0f, 0.0f);
	const EngineModel *model = modelinfo->GetModel(index);
	if (model)
		modelinfo->GetModelRenderBounds(model, mins.Base(), maxs.Base());
	UTIL_SetEntitySize(entity, mins, maxs);
}

// ---------------------------------------------------------------------------
// Players of client slots.

CBaseEntity *UTIL_PlayerAtIndex(int clientIndex)
{
	if (!engine || !gpGlobals || clientIndex < 1 || clientIndex > gpGlobals->m_nMaxClients)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(clientIndex);
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

CBasePlayer *UTIL_SinglePlayerHost()
{
	if (!gpGlobals || gpGlobals->m_nMaxClients != 1)
		return nullptr;
	return ToBasePlayer(UTIL_PlayerAtIndex(1));
}
