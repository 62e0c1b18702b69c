#include "server/core/util/entityutils.h"

#include <cstdlib>

#include "engine/iengineserver.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/net/clientconnections.h"
#include "server/core/serverframe.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Spawning, removal and the precache window.

bool g_bDeletingEntityNow = false;
bool g_bRemovalHookCalled = false;

namespace
{
// While above 0, immediate deletion queues the entity instead.
int32 g_nImmediateDeleteBlocks = 0;
bool g_bPrecacheAllowed = false;

// Kind of model data whose asynchronous loading is off while entities spawn.
const int MODEL_ASYNC_LOAD_KIND = 3;
// The range a reported ping is kept in (milliseconds).
constexpr int kMinimumPing = 5;
constexpr int kMaximumPing = 1000;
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
	// The physics world may not change during its callbacks: the removal
	// waits for the end of the step.
	if (PhysicsInCallback())
	{
		PhysicsQueueRemove(networkable);
		return;
	}
	networkable->AddEngineFlags(EFL_KILLME);
	g_bRemovalHookCalled = false;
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
	g_bRemovalHookCalled = false;
	entity->PrepareForRemoval();
	g_bDeletingEntityNow = true;
	entity->DestroyAndFree();
	g_bDeletingEntityNow = false;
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

CBaseEntity *UTIL_EntityAtIndex(int index)
{
	if (!engine || index <= 0)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(index);
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

int UTIL_EntityIndexOf(CBaseEntity *entity)
{
	return entity && entity->GetEdict() ? engine->IndexOfEdict(entity->GetEdict()) : 0;
}

CBasePlayer *UTIL_PlayerByName(const char *name)
{
	if (!name || !*name || !gpGlobals)
		return nullptr;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (player && player->GetConnectionState() != PlayerDisconnected &&
			V_CompareNoCase(player->GetPlayerName(), name) == 0)
			return player;
	}
	return nullptr;
}

CBasePlayer *UTIL_PlayerByUserId(int userId)
{
	if (!gpGlobals)
		return nullptr;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (player && player->GetConnectionState() != PlayerDisconnected &&
			engine->GetPlayerUserId(player->GetEdict()) == userId)
			return player;
	}
	return nullptr;
}

bool UTIL_CommandFromServerOwner()
{
	const int issuer = UTIL_CommandIssuerIndex();
	if (issuer == 0)
		return true;
	return engine && !engine->IsDedicatedServer() && issuer == 1;
}

void UTIL_PlayerPingAndLoss(int clientIndex, int &ping, int &loss)
{
	ping = 0;
	loss = 0;
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(clientIndex));
	INetChannelInfo *channel = player ? engine->GetPlayerNetInfo(clientIndex) : nullptr;
	if (!channel || player->IsFakeClientPlayer())
		return;

	const float latency = channel->GetAvgLatency(FLOW_OUTGOING);
	int commandRate = atoi(engine->GetClientConVarValue(clientIndex, "cl_cmdrate"));
	if (commandRate < 1)
		commandRate = 1;
	const float tick = gpGlobals->m_flIntervalPerTick;
	const float seconds = latency - (0.5f / static_cast<float>(commandRate) + tick) - tick * 0.5f;
	ping = static_cast<int>(seconds * 1000.0f);
	ping = ping < kMinimumPing ? kMinimumPing : ping > kMaximumPing ? kMaximumPing : ping;
	loss = static_cast<int>(channel->GetAvgLoss(FLOW_INCOMING) * 100.0f);
	loss = loss < 0 ? 0 : loss > 100 ? 100 : loss;
}

float UTIL_CurrentTime()
{
	return gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
}

float UTIL_SimulationInterval()
{
	if (!gpGlobals)
		return 0.0f;
	return IsSimulatingOnAlternateTicks() ? gpGlobals->m_flIntervalPerTick * 2.0f : gpGlobals->m_flIntervalPerTick;
}
