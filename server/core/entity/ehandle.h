// Typed entity handle: a CBaseHandle that resolves through the global entity
// list's table each time it is read, so a handle to a removed entity (or to
// an entry since reused by another entity) gives null.
#pragma once

#include "engine/basehandle.h"
#include "server/core/level/entitylist.h"

// Set by the code that deletes an entity while the entity's destructors run
// (the base destructor clears it while it unlinks itself): a handle resolved
// then is reported, since the entity list is changing under the destructor.
extern bool g_bInDestructor;
// Prints the report of a handle resolved to the entity while the flag is set.
void ReportHandleAccessInDestructor(IHandleEntity *entity);

// The entity, or null for -1 or a stale handle.
template <class T>
T *ResolveEntityHandle(const CBaseHandle &handle)
{
	IHandleEntity *entity = gEntList.LookupEntity(handle);
	if (g_bInDestructor && entity)
		ReportHandleAccessInDestructor(entity);
	return static_cast<T *>(entity);
}

template <class T>
uint32 EntityHandleValue(const T &entity)
{
	return entity.GetEntityHandle().ToInt();
}

template <class T = CBaseEntity>
class CHandle;

#include "game_shared/entity/ehandle.h"
