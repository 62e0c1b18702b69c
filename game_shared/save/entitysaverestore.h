// The entity block of saved games ("Entities", the first block of each
// library's set) and, on the server, the level transitions built on its
// entity table.
//
// The client's block saves the client side of every networked entity (by
// index) and the client-only entities that ask to be saved
// (FCAP_SAVE_NON_NETWORKABLE); on restore the engine names, per record, the
// index of the entity to read into, or -1: the entity is then recreated by
// classname as a client-only entity. A record whose entity wrote nothing,
// whose slot is empty or whose data do not read back is not restored.
//
// A save writes every entity of the level as one run of field sets and keeps
// one entitytable_t record per entity (in the block's header data as
// "ETABLE" field sets, after a bare record count): its number (entity
// references are saved as it), the edict slot it needs (0 the world,
// 1 .. max clients players, -1 any), where its field sets lie and how long
// they are (0: not saved, capability 0x80000000), its flags (0x80000000
// player, 0x40000000 already brought in, 0x10000000 global, low 16 bits the
// level connections it travels with), classname, global name and, for a
// brush model, the lower corner of the model's bounds.
//
// A restore makes every recorded entity by classname (players on their
// client's edict when players are to be made), reads the world first and
// every other entity once all exist, so that references between them
// resolve, and applies the global states of global entities.
//
// A transition recreates in the new level the entities marked for one of
// the level connections used, reads them, merges global entities into
// their counterparts and drops those left stuck in solid
// ("Suppressing %s\n" at developer level 2); every entity brought in is
// marked 0x40000000.
//
// Saved data are outside input: a record count that the header data cannot
// hold, and a record whose position or size lies outside the saved bodies,
// fail the restore with a message, and no entity of the block is made.
#pragma once

#include "game/saverestoretypes.h"
#include "tier1/vector.h"

class CBaseEntity;
class IRestore;
class ISaveRestoreBlockHandler;

// Lets entities declare, while a save is prepared, that two entities must
// travel together across a level transition (kept in a pair table of the
// physics engine that lives from the save's preparation to its end).
class IEntitySaveUtils
{
public:
	// Records the pair, unless both are the same entity.
	virtual void AddLevelTransitionSaveDependency(CBaseEntity *entity1, CBaseEntity *entity2) = 0;
	// The number of entities paired with the entity.
	virtual int GetEntityDependencyCount(CBaseEntity *entity) = 0;
	// Up to maxCount of them into the list; the count written.
	virtual int GetEntityDependencies(CBaseEntity *entity, int maxCount, CBaseEntity **list) = 0;

protected:
	~IEntitySaveUtils() = default;
};

// The library's entity block and its save utilities.
ISaveRestoreBlockHandler *GetEntitySaveRestoreBlockHandler();
IEntitySaveUtils *GetEntitySaveUtils();

#ifndef CLIENT_DLL
// Restores one entity from the reader: its fields, then its spawn (entities
// with capability 0x1) or its precache. False when it removed itself.
bool RestoreEntity(CBaseEntity *entity, IRestore *restore);
// RestoreEntity, then the global state of a global entity: 0 normally, -1
// when its state is dead (the caller removes it). An unknown global name is
// added (state on) with the warning "Global Entity %s (%s) not in table!!!\n";
// a global recorded for another map makes the entity dormant.
int RestoreEntityWithGlobals(CBaseEntity *entity, IRestore *restore, entitytable_t *record);
// The first entity whose global name is the name (ignoring case); none when
// there is none, or when its class is not the classname ("Global entity
// found %s, wrong class %s [expects class %s]\n").
CBaseEntity *FindGlobalEntity(string_t classname, string_t globalName);
// Reads a travelling global entity into its counterpart in this level (the
// travelling copy is removed): 1 when merged, 0 otherwise.
int MergeGlobalEntity(CBaseEntity *entity, CSaveRestoreBuffer *buffer, entitytable_t *record);
// The lower corner of a brush model's bounds; (0, 0, 0) for other models.
Vector ModelSpaceLandmark(int modelIndex);

// Creates the entities of the buffer's table that travel with a connection
// of the mask (players only on client edicts in use).
void CreateEntitiesInTransitionList(CSaveRestoreBuffer *buffer, int levelMask);
// Creates, reads and merges the travelling entities; the number brought in.
int MoveTransitionEntities(CSaveRestoreBuffer *buffer, int levelMask);
#endif
