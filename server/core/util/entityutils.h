// Helpers on entities: spawning and removal, the precache window, setting
// the model and size, and the player entities of client slots.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class IServerNetworkable;

// Queues the entity for removal at the next cleanup of the delete list
// (marking it for removal); nothing for null or an entity already marked.
void UTIL_RemoveEntity(CBaseEntity *entity);

// The player entity of a client slot (1 .. the engine's maximum clients):
// the entity of the slot's edict when the edict is in use; none for a slot
// out of range, a free edict or a slot without an entity. (Answers the entity
// until the player class exists.)
CBaseEntity *UTIL_PlayerAtIndex(int clientIndex);
// The player of client 1 when the server has exactly one client slot, else none.
CBasePlayer *UTIL_SinglePlayerHost();
// The same through the entity's network object: marks it, lets the entity
// prepare for removal, clears its name and queues it.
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
bool PrecacheAllowedNow();
void SetPrecacheAllowed(bool allowed);

// Sets the entity's model by path: index, pooled name, transmit state and the
// model's render bounds. A model that was not precached is a fatal error.
void UTIL_SetModel(CBaseEntity *entity, const char *modelPath);
// Sets the entity's collision bounds; backwards bounds are a fatal error.
void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs);

