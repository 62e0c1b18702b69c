// Helpers on entities: spawning and removal, the precache window, setting
// the model and size, and the player entities of client slots.
#pragma once

#include "game/gamestring.h"
#include "game_shared/core/gamesystem.h"
#include "tier1/utlsymbolpool.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class ITraceFilter;
class KeyValues;
class CBasePlayer;
class IServerNetworkable;

// True while an entity's destructor runs under UTIL_DeleteEntityNow.
extern bool g_bDeletingEntityNow;
// Cleared by the removal helpers before an entity's PrepareForRemoval runs;
// the base implementation sets it, so a derived class that forgets to call
// the base can be told.
extern bool g_bRemovalHookCalled;

// The classes UTIL_PrecacheOther has precached this level (emptied when a
// level loads and after it ends).
class CPrecacheOtherList : public CAutoGameSystem
{
public:
	CPrecacheOtherList();
	void OnLevelLoadBeforeEntities() override;
	void OnLevelUnloadAfterEntities() override;
	// True (and the classname noted) when it was not precached yet this level.
	bool AddOnce(const char *classname);

private:
	CUtlSymbolPool m_Classnames;
};
extern CPrecacheOtherList g_PrecacheOtherList;

// Queues the entity for removal at the next cleanup of the delete list
// (marking it for removal); nothing for null or an entity already marked.
void UTIL_RemoveEntity(CBaseEntity *entity);

// The player entity of a client slot (1 .. the engine's maximum clients):
// the entity of the slot's edict when the edict is in use; none for a slot
// out of range, a free edict or a slot without an entity. It answers the
// slot's entity as the edict holds it; a caller that needs the player takes
// it with ToBasePlayer.
CBaseEntity *UTIL_PlayerAtIndex(int clientIndex);
// The player of client 1 when the server has exactly one client slot, else none.
CBasePlayer *UTIL_SinglePlayerHost();
// The entity of any edict index above 0 (no client-slot bound); none as above.
CBaseEntity *UTIL_EntityAtIndex(int index);
// The engine's index of the entity's edict; 0 for no entity.
int UTIL_EntityIndexOf(CBaseEntity *entity);
// The first player, in slot order, that is not disconnected and whose name
// equals the name ignoring case (none for a null or empty name), or whose
// engine user id is the id.
CBasePlayer *UTIL_PlayerByName(const char *name);
CBasePlayer *UTIL_PlayerByUserId(int userId);
// Whether the console command being run came from the server console or,
// on a listen server, from client 1.
bool UTIL_CommandFromServerOwner();
// The ping (5 .. 1000 ms) and packet loss (0 .. 100 %) of a client slot from
// its network channel and its "cl_cmdrate"; 0 and 0 for a slot without a
// player or channel, and for a bot.
void UTIL_PlayerPingAndLoss(int clientIndex, int &ping, int &loss);
// The game time, and the tick interval (doubled while simulating on
// alternate ticks).
float UTIL_CurrentTime();
float UTIL_SimulationInterval();
// The same through the entity's network object: marks it, lets the entity
// prepare for removal, clears its name and queues it. While the physics
// engine is inside its simulation the removal waits for the end of the step.
void UTIL_RemoveNetworkable(IServerNetworkable *networkable);
// Deletes the entity at once (after its removal steps), or queues it while
// immediate deletion is blocked or the delete list is being emptied; nothing
// for null or an entity already marked.
void UTIL_DeleteEntityNow(CBaseEntity *entity);
// Block and unblock immediate deletion (nestable: a count).
void UTIL_DisableImmediateDelete();
void UTIL_EnableImmediateDelete();

// Spawns a created entity inside a model-cache lock and applies the global
// state of its global name. 0 when it is live afterwards (and for no entity),
// -1 when it is gone, marked for removal or removed by its global state.
int RunEntitySpawn(CBaseEntity *entity);

// Whether precaching is allowed now (the level load's precache window).
// Uses every entity of that name (special names such as "!activator"
// resolve through the activator and caller): "Firing: (%s)\n" at developer
// level 2, then per entity not being removed "[%03d] Found: %s, firing
// (%s)\n" (tick count modulo 1000, its label, the name) and its use. An
// empty name does nothing.
void FireTargetsByName(const char *targetName, CBaseEntity *activator, CBaseEntity *caller, int useType,
	float value);
bool PrecacheAllowedNow();
void SetPrecacheAllowed(bool allowed);

// Sets the entity's model by path: index, pooled name, transmit state and the
// model's render bounds. A map can name any model, so a model that was not
// precached is refused with the warning
// "%i/%s - %s:  UTIL_SetModel:  not precached: %s\n" and changes nothing.
void UTIL_SetModel(CBaseEntity *entity, const char *modelPath);
// Sets the entity's collision bounds. Bounds whose mins exceed their maxs
// on an axis are refused with the warning "%s: backwards mins/maxs\n" (the
// entity's debug label, "<NULL>" for none) and change nothing; false then.
bool SetEntityBoundsChecked(CBaseEntity *entity, const Vector &mins, const Vector &maxs);
void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs);
// The local origin, and the triggers touched there when fireTriggers.
void UTIL_SetEntityOrigin(CBaseEntity *entity, const Vector &origin, bool fireTriggers);
// Whether the entity has an edict that is in use.
bool UTIL_HasLiveEdict(CBaseEntity *entity);

// Precaches an entity class once per level: a throw-away instance (given
// the model name when one is given) precaches its assets and is deleted.
// "NULL Ent in UTIL_PrecacheOther\n" for a class that cannot be made (once
// a level too).
void UTIL_PrecacheOther(const char *classname, const char *modelName = nullptr);
// The engine's decal index (negative for a decal it does not know); outside
// the precache window a decal not yet precached warns "Late precache of %s\n".
int UTIL_PrecacheDecal(const char *name, bool preload = false);
// Spawns the "entity" blocks of a key-value script (search path "MOD"),
// appending each entity made to the list; with activate, the entities this
// call made are activated. False when the file cannot be read.
bool UTIL_LoadAndSpawnEntitiesFromScript(CUtlVector<CBaseEntity *> &entities, const char *scriptFile,
	const char *blockName, bool activate);
// Applies every key of the block to the entity (ApplyKeyValue); a block
// named "connections" is applied the same way.
void ApplyEntityKeysFromKeyValues(CBaseEntity *entity, KeyValues *keys);

// Whether the master of that name lets the activator trigger: true without
// a name; with a name that finds no master-capable entity (capability
// 0x10000000), "Master was null or not a master!\n" and true.
bool UTIL_IsMasterTriggered(const char *masterName, CBaseEntity *activator);
// Turns the entity to face the target (local and absolute angles); false
// when either is missing. The name form finds the target by name and
// reports at developer level 1 when it cannot point.
bool UTIL_PointEntityAt(CBaseEntity *entity, CBaseEntity *target);
void UTIL_PointEntityAtName(CBaseEntity *entity, const char *targetName);
// Sets a pooled string that is none, empty or "0" (ignoring case) to the
// default.
void UTIL_DefaultPooledString(string_t &field, const char *defaultText);
// The contents (of mask 0x0200400B) at the world centre of the entity's
// root move parent; 0 for an entity whose move parent is a player.
int UTIL_EntityCentreInSolid(CBaseEntity *entity);
// Drops the entity's hull up to 256 units onto what lies below: -1 when it
// starts in solid, 0 when nothing is hit (it stays), 1 when it lands (and
// stands on what it hit).
int UTIL_SettleOnFloor(CBaseEntity *entity, unsigned int mask);
// Whether the entity's box stands supported within the step height: all
// four bottom corners in solid, or a floor under the centre and every
// corner within stepHeight of it.
bool UTIL_CheckGroundUnderBox(CBaseEntity *entity, ITraceFilter *filter, float stepHeight);

// Collects every entity below the entity in the move hierarchy (children,
// their children …, each before its own children) into the list; the
// number added.
int CollectChildren(CBaseEntity *entity, CUtlVector<CBaseEntity *> &list);
