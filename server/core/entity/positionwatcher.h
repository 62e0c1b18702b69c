// Position watchers: entities told each time the absolute transform of an
// entity they watch is rebuilt (CBaseEntity::RecomputeAbsoluteTransform).
//
// The watchers of an entity are a list in one library-wide watcher table
// (entries of watcher handle and interface, grouped in lists with 16-bit
// handles); the entity finds its list through its position-watcher data
// object (DATAOBJECT_POSITIONWATCHER). A watcher must implement
// IPositionWatcher; an entry whose watcher is gone is dropped at the next
// report. Watchers may be added and dropped while a report is running (also
// from inside PositionChanged).
//
// Engine server thread only.
#pragma once

#include "tier0/platform.h"

class CBaseEntity;
struct CPositionWatcherList;

class IPositionWatcher
{
public:
	// The watched entity's absolute transform has been recomputed.
	virtual void PositionChanged(CBaseEntity *entity) = 0;

protected:
	virtual ~IPositionWatcher() {}
};

// Adds the watcher to the watched entity's list (once); an entity that does
// not implement IPositionWatcher is not added, though the watched entity
// keeps its (empty) list.
void AddPositionWatcher(CBaseEntity *watcher, CBaseEntity *watched);
// Drops the watcher's entry from the watched entity's list.
void DropPositionWatcher(CBaseEntity *watcher, CBaseEntity *watched);
// Tells every watcher of the entity that its position changed, dropping the
// entries whose watcher is gone.
void NotifyPositionWatchers(CBaseEntity *entity);

// Empties and frees the watcher list of a position-watcher record (when it
// has one): the record's store calls it before freeing the record.
void ReleasePositionWatcherList(CPositionWatcherList *record);
// The number of entries in the watched entity's list (gone watchers
// included until the next report); -1 when it has no list.
int PositionWatcherCount(CBaseEntity *watched);
