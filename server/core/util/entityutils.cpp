/*
 * Carries entities through their life on the server, from creation, key values and spawning to
 * activation and removal, and adds lookups and tests that other game code builds on. Removal has a
 * queued path and an immediate one; the immediate one falls back to the queue whenever freeing
 * memory at once would be unsound. Spawning may destroy the very entity being spawned, so
 * RunEntitySpawn follows it by handle and reports the outcome. The player searches go through
 * UTIL_PlayerAtIndex, which turns a bad or empty slot into null.
 */
#include "server/core/util/entityutils.h"

#include <cstdlib>
#include <cstring>

#include "engine/iengineserver.h"
#include "engine/imdlcache.h"
#include "engine/imodelinfo.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/level/globalstate.h"
#include "server/core/net/clientconnections.h"
#include "server/core/serverframe.h"
#include "server/core/util/debugdraw.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// ---------------------------------------------------------------------------
// Spawning, removal and the precache window.

bool g_bDeletingEntityNow = false;
// Reset just before each PrepareForRemoval call below, so its value afterwards concerns that one
// entity.
bool g_bRemovalHookCalled = false;

namespace
{
// While above 0, immediate deletion queues the entity instead.
int32 g_nImmediateDeleteBlocks = 0;
// Closing the window does not block decal precaching here; it only makes UTIL_PrecacheDecal warn.
bool g_bPrecacheAllowed = false;

// Kind of model data whose asynchronous loading is off while entities spawn.
const int MODEL_ASYNC_LOAD_KIND = 3;
// Initial room of the precached-class list.
constexpr int kPrecacheListRoom = 32;
// How far UTIL_SettleOnFloor looks down.
constexpr float kSettleDrop = 256.0f;
// The range a reported ping is kept in (milliseconds).
constexpr int kMinimumPing = 5;
constexpr int kMaximumPing = 1000;
} // namespace

void UTIL_RemoveEntity(CBaseEntity *entity)
{
	if (entity)
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
}

// Queued removal: the entity is marked and prepared now but freed later, when the delete list is
// emptied, so pointers to it stay usable until then. A second request for a marked entity does
// nothing.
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
	// The mark comes before PrepareForRemoval, so that a removal requested again from inside it is
	// turned away by the check above.
	networkable->AddEngineFlags(EFL_KILLME);
	g_bRemovalHookCalled = false;
	entity->PrepareForRemoval();
	// Without a name the entity no longer matches searches by name while it waits in the list.
	entity->m_iName = nullptr;
	gEntList.AddToDeleteList(networkable);
}

// Immediate removal: unless it was queued instead, the entity's memory is gone on return and the
// caller's pointer must not be used again.
void UTIL_DeleteEntityNow(CBaseEntity *entity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	// While blocked, and while the delete list is being emptied (whose
	// entries must stay valid until released), the entity is queued.
	if (g_nImmediateDeleteBlocks > 0 || gEntList.IsReleasingDeleteList())
	{
		// The entity is not yet marked at this point; marking it earlier would make
		// UTIL_RemoveNetworkable return without queueing it.
		UTIL_RemoveNetworkable(entity->GetNetworkObject());
		return;
	}
	entity->AddEngineFlags(EFL_KILLME);
	g_bRemovalHookCalled = false;
	entity->PrepareForRemoval();
	// The flag is up only while DestroyAndFree runs, which lets code called from there tell an
	// immediate deletion from a queued one.
	g_bDeletingEntityNow = true;
	entity->DestroyAndFree();
	g_bDeletingEntityNow = false;
}

void UTIL_DisableImmediateDelete()
{
	// A count rather than a flag, so blocks may nest; each call needs one matching
	// UTIL_EnableImmediateDelete. Entities queued meanwhile stay queued when the count returns to
	// 0.
	++g_nImmediateDeleteBlocks;
}

void UTIL_EnableImmediateDelete()
{
	--g_nImmediateDeleteBlocks;
}

// Returns -1 when the entity was removed or is about to be, and 0 otherwise, also for null. After
// -1 the pointer may already be invalid.
int RunEntitySpawn(CBaseEntity *entity)
{
	if (!entity)
		return 0;
	CModelCacheLock lock;
	// Taken before spawning, because afterwards the pointer alone cannot show whether the entity
	// still exists.
	const CBaseHandle handle = entity->GetEntityHandle();
	const bool asyncLoad = mdlcache ? mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, false) : false;
	// An animated entity never skips its animation while it spawns.
	CBaseAnimating *animating = entity->AsAnimating();
	if (animating)
		animating->m_fBoneCacheFlags |= BCF_SPAWNING;
	entity->SpawnEntity();
	// The handle lookup comes first: if the spawn freed the entity, clearing the flag would write
	// to freed memory.
	if (animating && gEntList.LookupEntity(handle) == entity)
		animating->m_fBoneCacheFlags &= ~BCF_SPAWNING;
	// Puts back the setting found on entry rather than switching loading on, so nested spawns do
	// not undo an outer one.
	if (mdlcache)
		mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, asyncLoad);

	// The spawn may have removed the entity (freed at once or queued).
	if (gEntList.LookupEntity(handle) != entity || entity->IsMarkedForDeletion())
		return -1;

	// An entity with a global name has a state that outlasts the map. An unknown name is
	// registered as on, in this map; a dead one removes the entity; one last recorded in another
	// map makes this copy dormant.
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
			// The entity was spawned first and is removed again here, so the caller gets -1 and no
			// spawn notice goes out.
			entity->RemoveMe();
			return -1;
		}
		else if (V_CompareNoCase(GlobalState_MapAt(index) ? GlobalState_MapAt(index) : "", mapName ? mapName : "") != 0)
		{
			entity->MakeDormant();
		}
	}
	// A dormant entity is announced too; only those removed above are not.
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

// Backwards bounds are refused with a warning rather than ending the
// server: they come from model files, which are outside input, and a bad
// model must not take the level down; the entity keeps the bounds it had.
bool SetEntityBoundsChecked(CBaseEntity *entity, const Vector &mins, const Vector &maxs)
{
	for (int i = 0; i < 3; i++)
	{
		// Equal bounds pass, so a box of zero size is allowed. Mins (-16, -16, 0) with maxs (16,
		// 16, -1) fail on the third axis, before anything is changed.
		if (mins[i] > maxs[i] || !entity)
		{
			Warning("%s: backwards mins/maxs\n", entity ? CBaseEntity::GetDebugLabel(entity) : "<NULL>");
			return false;
		}
	}
	entity->SetCollisionBounds(mins, maxs);
	return true;
}

void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs)
{
	SetEntityBoundsChecked(entity, mins, maxs);
}

void UTIL_SetModel(CBaseEntity *entity, const char *modelPath)
{
	int index = modelinfo->GetModelIndex(modelPath);
	// A negative index means the model was never precached; the entity then keeps its former model
	// and size.
	if (index < 0)
	{
		Warning("%i/%s - %s:  UTIL_SetModel:  not precached: %s\n", entity->EntityIndex(), entity->GetEntityName(),
			entity->GetClassname(), modelPath ? modelPath : "");
		return;
	}
	entity->SetModelNumber(index);
	entity->m_ModelName = MakePooledString(modelPath);
	entity->RefreshTransmitState();

	// These zeros remain when the engine has no model for the index, and the entity then gets a
	// box of zero size.
	Vector mins(0.0f, 0.0f, 0.0f);
	Vector maxs(0.0f, 0.0f, 0.0f);
	const EngineModel *model = modelinfo->GetModel(index);
	if (model)
		modelinfo->GetModelRenderBounds(model, mins.Base(), maxs.Base());
	SetEntityBoundsChecked(entity, mins, maxs);
}

void UTIL_SetEntityOrigin(CBaseEntity *entity, const Vector &origin, bool fireTriggers)
{
	// The origin is local: for an entity with a move parent it is relative to that parent, not to
	// the world.
	entity->AssignLocalOrigin(origin);
	if (fireTriggers)
		entity->TouchTriggersHere(nullptr);
}

bool UTIL_HasLiveEdict(CBaseEntity *entity)
{
	return entity && entity->GetEdict() && !entity->GetEdict()->IsFree();
}

// ---------------------------------------------------------------------------
// Precaching classes and decals, and entities from scripts.

CPrecacheOtherList::CPrecacheOtherList() : CAutoGameSystem("CPrecacheOtherList"), m_Classnames(0, kPrecacheListRoom)
{
}

void CPrecacheOtherList::OnLevelLoadBeforeEntities()
{
	// Cleared before the entities load as well as after they unload, so every level precaches its
	// classes afresh.
	m_Classnames.Clear();
}

void CPrecacheOtherList::OnLevelUnloadAfterEntities()
{
	m_Classnames.Clear();
}

// True only for the first request of a class since the list was cleared.
bool CPrecacheOtherList::AddOnce(const char *classname)
{
	if (m_Classnames.FindSymbol(classname) != UTL_INVAL_SYMBOL)
		return false;
	m_Classnames.AddString(classname);
	return true;
}

CPrecacheOtherList g_PrecacheOtherList;

void UTIL_PrecacheOther(const char *classname, const char *modelName)
{
	// The class alone decides: a later call for the same class does nothing, even with another
	// model name. The class is noted before creation, so one that cannot be created warns only
	// once per level.
	if (!classname || !g_PrecacheOtherList.AddOnce(classname))
		return;
	CBaseEntity *entity = CreateEntityByName(classname);
	if (!entity)
	{
		Warning("NULL Ent in UTIL_PrecacheOther\n");
		return;
	}
	if (modelName && *modelName)
	{
		// Set before PrecacheAssets, so that a class which precaches its own model name finds it
		// there.
		entity->m_ModelName = MakePooledString(modelName);
		entity->RefreshTransmitState();
	}
	entity->PrecacheAssets();
	// The entity existed only to run its precache code and is never spawned.
	UTIL_DeleteEntityNow(entity);
}

int UTIL_PrecacheDecal(const char *name, bool preload)
{
	// A late precache is still carried out; the warning is left out when the decal is already
	// known.
	if (!PrecacheAllowedNow() && !engine->IsDecalPrecached(name))
		Warning("Late precache of %s\n", name ? name : "");
	return engine->PrecacheDecal(name, preload);
}

void ApplyEntityKeysFromKeyValues(CBaseEntity *entity, KeyValues *keys)
{
	for (KeyValues *key = keys->FirstChild(); key; key = key->NextSibling())
	{
		const char *name = key->GetKeyNameText();
		// The keys inside "connections" are applied to the same entity as if they stood beside it.
		// The comparison is case-sensitive.
		if (strcmp(name, "connections") == 0)
		{
			ApplyEntityKeysFromKeyValues(entity, key);
			continue;
		}
		// A key without a value of its own, such as a nested block, is applied with empty text.
		const char *value = key->GetValueType() == KeyValues::TYPE_NONE ? "" : key->ReadString();
		entity->ApplyKeyValue(name, value ? value : "");
	}
}

// False means only that the script could not be read, and the list is then untouched. A block
// whose class cannot be created is skipped with a warning, and the result is still true.
bool UTIL_LoadAndSpawnEntitiesFromScript(CUtlVector<CBaseEntity *> &entities, const char *scriptFile,
	const char *blockName, bool activate)
{
	KeyValues *script = new KeyValues(blockName);
	if (!script->ReadFromFile(g_pFullFileSystem, scriptFile, "MOD"))
	{
		script->Destroy();
		return false;
	}
	// Entries the caller had before were activated when they were made:
	// only what this script spawns is activated here.
	const int firstNew = entities.Count();
	for (KeyValues *block = script->FirstChild(); block; block = block->NextSibling())
	{
		if (V_CompareNoCase(block->GetKeyNameText(), "entity") != 0)
			continue;
		KeyValues *classKey = block->LookupKey("classname");
		// Without a "classname" key the block's own name serves as the class, which at this point
		// is "entity" in some letter case.
		const char *classname = classKey ? classKey->ReadString() : block->GetKeyNameText();
		CBaseEntity *entity = CreateEntityByName(classname ? classname : "");
		if (!entity)
		{
			Warning("UTIL_LoadAndSpawnEntitiesFromScript: Failed to spawn entity, type: '%s'\n",
				classname ? classname : "");
			continue;
		}
		ApplyEntityKeysFromKeyValues(entity, block);
		RunEntitySpawn(entity);
		entities.AddToTail(entity);
	}
	if (activate)
	{
		// Activation waits until every block has spawned, so an entity may look for others from
		// the same script whatever their order.
		const bool asyncLoad = mdlcache ? mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, false) : false;
		for (int i = firstNew; i < entities.Count(); ++i)
			entities[i]->ActivateOnLevelStart();
		if (mdlcache)
			mdlcache->SetAsyncLoad(MODEL_ASYNC_LOAD_KIND, asyncLoad);
	}
	script->Destroy();
	return true;
}

// ---------------------------------------------------------------------------
// Masters, aiming, defaults, solids and floors.

bool UTIL_IsMasterTriggered(const char *masterName, CBaseEntity *activator)
{
	// Only a real master can answer no: with no name given, or with a name that finds nothing or a
	// non-master, the answer is true.
	if (!masterName)
		return true;
	CBaseEntity *master = gEntList.FindEntityNamed(nullptr, masterName);
	if (master && (master->GetCapabilityFlags() & FCAP_MASTER))
		return master->IsTriggeredBy(activator);
	Warning("Master was null or not a master!\n");
	return true;
}

bool UTIL_PointEntityAt(CBaseEntity *entity, CBaseEntity *target)
{
	if (!entity || !target)
		return false;
	// The direction runs from origin to origin, not between centres or eyes. A target at (0, 100,
	// 0) seen from the world origin gives yaw 90.
	Vector direction = target->CurrentAbsOrigin() - entity->CurrentAbsOrigin();
	VectorNormalize(direction);
	QAngle angles;
	DirectionToAngles(direction, angles);
	entity->AssignLocalAngles(angles);
	// Set last, so that the world angles are the ones that hold when the entity has a parent whose
	// angles the local ones would be added to.
	entity->SetAbsoluteAngles(angles);
	return true;
}

void UTIL_PointEntityAtName(CBaseEntity *entity, const char *targetName)
{
	if (UTIL_PointEntityAt(entity, gEntList.FindEntityNamed(nullptr, targetName)))
		return;
	DevMsg(1, "%s (%s) was unable to point at an entity named: %s\n", entity ? entity->GetClassname() : "",
		CBaseEntity::GetDebugLabel(entity), targetName ? targetName : "");
}

void UTIL_DefaultPooledString(string_t &field, const char *defaultText)
{
	// A null field, empty text and "0" all count as unset; any other text is kept.
	if (!field || !field[0] || V_CompareNoCase(field, "0") == 0)
		field = MakePooledString(defaultText);
}

// Returns the matching contents bits, not just 0 or 1. An entity whose direct parent is a player
// counts as free, and for other attached entities the centre of the topmost parent is tested.
int UTIL_EntityCentreInSolid(CBaseEntity *entity)
{
	CBaseEntity *parent = entity->MoveParentEntity();
	if (parent && parent->IsPlayerClass())
		return 0;
	return enginetrace->GetPointContents(entity->RootOfParentChain()->GetWorldCentre()) & MASK_SOLID_BASE;
}

// Returns 1 when the entity was put on a floor, 0 when there is none within reach and -1 when it
// starts inside something solid. With 0 and -1 it stays in place, but its former ground entity is
// already cleared.
int UTIL_SettleOnFloor(CBaseEntity *entity, unsigned int mask)
{
	entity->AssignGroundEntity(nullptr);
	const Vector origin = entity->CurrentAbsOrigin();
	CTraceResult trace;
	UTIL_TraceEntityHull(entity, origin, origin - Vector(0.0f, 0.0f, kSettleDrop), mask, &trace);
	if (trace.m_bStartSolid)
		return -1;
	// A fraction of 1 means the trace ran its full length: a floor 64 units below would give 0.25,
	// a missing one gives 1.
	if (trace.m_flFraction == 1.0f)
		return 0;
	entity->SetAbsoluteOrigin(trace.m_vecEnd);
	entity->AssignGroundEntity(trace.m_pEnt);
	return 1;
}

namespace
{
void TraceGroundLine(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace)
{
	CTraceRay ray;
	ray.InitLine(start, end);
	enginetrace->TraceRay(ray, mask, filter, trace);
	if (r_visualizetraces.GetInt() != 0)
		DebugDrawRaisedLine(trace->m_vecStart, trace->m_vecEnd, 255, 0, 0, true, -1.0f);
}
} // namespace

// Tells whether the box stands on ground it could step across. Four cheap point tests come first,
// and only if one fails are the centre and the corners traced.
bool UTIL_CheckGroundUnderBox(CBaseEntity *entity, ITraceFilter *filter, float stepHeight)
{
	CTracePassFilter passFilter(entity);
	if (!filter)
		filter = &passFilter;
	const unsigned int mask = entity->GetSolidMask();
	const Vector &origin = entity->CurrentAbsOrigin();
	const Vector mins = origin + entity->CollisionProp()->BoxMins();
	const Vector maxs = origin + entity->CollisionProp()->BoxMaxs();

	const float cornersX[2] = {mins.x, maxs.x};
	const float cornersY[2] = {mins.y, maxs.y};
	bool allSolid = true;
	for (float x : cornersX)
	{
		// The points lie 1 unit below the box's corners. The contents must equal CONTENTS_SOLID
		// exactly; any additional bit sends the test on to the traces.
		for (float y : cornersY)
			allSolid = allSolid && enginetrace->GetPointContents(Vector(x, y, mins.z - 1.0f)) == CONTENTS_SOLID;
	}
	if (allSolid)
		return true;

	// With a bottom at 64 and a stepHeight of 18, each trace runs from 82 down to 46.
	const Vector centre((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, mins.z + stepHeight);
	CTraceResult trace;
	TraceGroundLine(centre, centre - Vector(0.0f, 0.0f, stepHeight * 2.0f), mask, filter, &trace);
	if (trace.m_flFraction == 1.0f)
		return false;
	const float centreHeight = trace.m_vecEnd.z;
	for (float x : cornersX)
	{
		for (float y : cornersY)
		{
			TraceGroundLine(Vector(x, y, mins.z + stepHeight), Vector(x, y, mins.z - stepHeight), mask, filter, &trace);
			// A corner fails when it finds no ground or lies more than one step below the centre.
			// With the centre at 70 and a step of 18, a corner at 55 passes and one at 50 fails; a
			// corner higher than the centre is accepted.
			if (trace.m_flFraction == 1.0f || centreHeight - trace.m_vecEnd.z > stepHeight)
				return false;
		}
	}
	return true;
}

// ---------------------------------------------------------------------------
// Players of client slots.

CBaseEntity *UTIL_PlayerAtIndex(int clientIndex)
{
	// Client slots are numbered from 1 to the maximum; index 0 is the world and is refused.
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
	// Unlike the player lookup there is no upper limit here; the engine is asked for whatever
	// index is given.
	if (!engine || index <= 0)
		return nullptr;
	ServerEdict *edict = engine->PEntityOfEntIndex(index);
	if (!edict || edict->IsFree() || !edict->GetUnknown())
		return nullptr;
	return edict->GetUnknown()->GetEntityObject();
}

int UTIL_EntityIndexOf(CBaseEntity *entity)
{
	// 0 stands both for no edict and for the world, so it cannot tell the two apart.
	return entity && entity->GetEdict() ? engine->IndexOfEdict(entity->GetEdict()) : 0;
}

CBasePlayer *UTIL_PlayerByName(const char *name)
{
	if (!name || !*name || !gpGlobals)
		return nullptr;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		// Letter case is ignored, and if several connected players match, the lowest slot wins.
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
	// Index 1 counts as the owner only on a listen server, where the first client is the host; on
	// a dedicated server it is an ordinary player.
	return engine && !engine->IsDedicatedServer() && issuer == 1;
}

void UTIL_PlayerPingAndLoss(int clientIndex, int &ping, int &loss)
{
	// Both results are set first, so an empty slot, a missing channel or a fake client reports 0
	// for each.
	ping = 0;
	loss = 0;
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(clientIndex));
	INetChannelInfo *channel = player ? engine->GetPlayerNetInfo(clientIndex) : nullptr;
	if (!channel || player->IsFakeClientPlayer())
		return;

	const float latency = channel->GetAvgLatency(FLOW_OUTGOING);
	int commandRate = atoi(engine->GetClientConVarValue(clientIndex, "cl_cmdrate"));
	// Text that is not a number reads as 0, which would divide by zero below.
	if (commandRate < 1)
		commandRate = 1;
	const float tick = gpGlobals->m_flIntervalPerTick;
	// Takes half a command interval and one and a half ticks off the latency. With 0.1 s latency,
	// 50 commands per second and 0.015 s ticks: 0.1 - (0.01 + 0.015) - 0.0075 = 0.0675 s, reported
	// as 67.
	const float seconds = latency - (0.5f / static_cast<float>(commandRate) + tick) - tick * 0.5f;
	ping = static_cast<int>(seconds * 1000.0f);
	ping = ping < kMinimumPing ? kMinimumPing : ping > kMaximumPing ? kMaximumPing : ping;
	// The loss is a fraction turned into whole percent and cut, not rounded: 0.034 gives 3.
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
	// When simulation runs on every second tick, each run has to cover two tick lengths.
	return IsSimulatingOnAlternateTicks() ? gpGlobals->m_flIntervalPerTick * 2.0f : gpGlobals->m_flIntervalPerTick;
}

void FireTargetsByName(const char *targetName, CBaseEntity *activator, CBaseEntity *caller, int useType,
	float value)
{
	if (!targetName || !targetName[0])
		return;
	DevMsg(2, "Firing: (%s)\n", targetName);
	for (CBaseEntity *target = gEntList.FindEntityNamed(nullptr, targetName, activator, activator, caller); target;
		 target = gEntList.FindEntityNamed(target, targetName, activator, activator, caller))
	{
		// A marked entity is not used, but it still serves as the place from which the search goes
		// on.
		if (target->IsMarkedForDeletion())
			continue;
		DevMsg(2, "[%03d] Found: %s, firing (%s)\n", gpGlobals ? gpGlobals->m_nTickCount % 1000 : 0,
			CBaseEntity::GetDebugLabel(target), targetName);
		target->ReceiveUse(activator, caller, useType, value);
	}
}

// Appends all descendants, each child directly before its own children, and returns how many were
// added; entries already in the list are not counted, and the entity itself is not added. If A
// holds B and D, and B holds C, the list gains B, C, D and the result is 3.
int CollectChildren(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list)
{
	if (!entity)
		return 0;
	const int first = list.Count();
	for (CBaseEntity *child = entity->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		list.AddToTail(child);
		CollectChildren(child, list);
	}
	return list.Count() - first;
}
