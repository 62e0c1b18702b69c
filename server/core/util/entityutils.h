// Helpers on entities: spawning and removal, the precache window, setting
// the model and size, and the player entities of client slots.
#pragma once

#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class IServerNetworkable;

// True while an entity's destructor runs under UTIL_DeleteEntityNow.
extern bool g_bDeletingEntityNow;
// Cleared by the removal helpers before an entity's PrepareForRemoval runs;
// the base implementation sets it, so a derived class that forgets to call
// the base can be told.
extern bool g_bRemovalHookCalled;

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
bool PrecacheAllowedNow();
void SetPrecacheAllowed(bool allowed);

// Sets the entity's model by path: index, pooled name, transmit state and the
// model's render bounds. A model that was not precached is a fatal error.
void UTIL_SetModel(CBaseEntity *entity, const char *modelPath);
// Sets the entity's collision bounds; backwards bounds are a fatal error.
void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs);

