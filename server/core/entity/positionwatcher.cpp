// Position watchers: the watcher table and the operations on an entity's
// list in it.
#include "server/core/entity/positionwatcher.h"

#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "tier1/utlmultilist.h"

namespace
{
// One watcher of one entity. The interface pointer is stored beside the handle so that a report
// needs no cast, and it may be used only while the handle still resolves.
struct WatcherEntry
{
	CHandle<CBaseEntity> m_hWatcher;
	IPositionWatcher *m_pWatcher;
};

typedef CUtlMultiList<WatcherEntry, uint16> WatcherTable;

const uint16 INVALID_WATCHER_LIST = WatcherTable::InvalidList();
const uint16 INVALID_WATCHER_ENTRY = WatcherTable::InvalidIndex();

WatcherTable g_WatcherTable(16, 0);

// A report in progress: the entry it visits next. Removing that entry (or
// the whole list) from inside a watcher moves it on, so that reports, nested
// ones included, never step onto a freed entry.
struct WatcherWalk
{
	uint16 m_hList;
	uint16 m_iNext;
	// The report that was already running when this one began, or null for the outermost.
	WatcherWalk *m_pOuter;
};
// The innermost running report. The records live on the stacks of the NotifyPositionWatchers
// calls, so each must be unlinked before its call returns.
WatcherWalk *g_pWatcherWalks = nullptr;

void RemoveEntry(uint16 list, uint16 entry)
{
	// This must come before the removal, while the entry's successor can still be read. With
	// entries A, B, C and a report inside A, dropping B moves that report's next entry from B to
	// C.
	for (WatcherWalk *walk = g_pWatcherWalks; walk; walk = walk->m_pOuter)
	{
		if (walk->m_hList == list && walk->m_iNext == entry)
			walk->m_iNext = g_WatcherTable.Next(entry);
	}
	g_WatcherTable.Remove(list, entry);
}

// Accepts a null record, so callers can hand over the result of a lookup unchecked.
bool HasList(const CPositionWatcherList *record)
{
	return record && record->m_hWatcherList != INVALID_WATCHER_LIST &&
		g_WatcherTable.IsValidList(record->m_hWatcherList);
}

CPositionWatcherList *WatcherRecordOf(CBaseEntity *entity)
{
	return static_cast<CPositionWatcherList *>(entity->FindAttachedDataObject(DATAOBJECT_POSITIONWATCHER));
}

// The first entry of the list that resolves to the watcher.
uint16 FindEntry(uint16 list, CBaseEntity *watcher)
{
	for (uint16 i = g_WatcherTable.Head(list); i != INVALID_WATCHER_ENTRY; i = g_WatcherTable.Next(i))
	{
		if (g_WatcherTable[i].m_hWatcher.Get() == watcher)
			return i;
	}
	return INVALID_WATCHER_ENTRY;
}
} // namespace

void AddPositionWatcher(CBaseEntity *watcher, CBaseEntity *watched)
{
	if (!watched)
		return;
	CPositionWatcherList *record = WatcherRecordOf(watched);
	if (!record)
	{
		record = static_cast<CPositionWatcherList *>(watched->CreateAttachedDataObject(DATAOBJECT_POSITIONWATCHER));
		if (!record)
			return;
	}
	if (!HasList(record))
		record->m_hWatcherList = g_WatcherTable.CreateList();
	const uint16 list = record->m_hWatcherList;

	// The null test must come first: FindEntry with null would match an entry whose watcher is
	// gone.
	if (!watcher || FindEntry(list, watcher) != INVALID_WATCHER_ENTRY)
		return;
	IPositionWatcher *positionWatcher = dynamic_cast<IPositionWatcher *>(watcher);
	if (!positionWatcher)
		return;
	WatcherEntry entry;
	entry.m_hWatcher.Set(watcher);
	entry.m_pWatcher = positionWatcher;
	// A running report reaches the new entry only if it has not yet begun its last one, because
	// the successor is read before each watcher is called.
	g_WatcherTable.AddToTail(list, entry);
}

void DropPositionWatcher(CBaseEntity *watcher, CBaseEntity *watched)
{
	if (!watcher || !watched)
		return;
	CPositionWatcherList *record = WatcherRecordOf(watched);
	if (!HasList(record))
		return;
	const uint16 entry = FindEntry(record->m_hWatcherList, watcher);
	if (entry != INVALID_WATCHER_ENTRY)
		RemoveEntry(record->m_hWatcherList, entry);
}

void NotifyPositionWatchers(CBaseEntity *entity)
{
	if (!entity->HasAttachedDataObject(DATAOBJECT_POSITIONWATCHER))
		return;
	CPositionWatcherList *record = WatcherRecordOf(entity);
	if (!HasList(record))
		return;

	WatcherWalk walk;
	walk.m_hList = record->m_hWatcherList;
	walk.m_pOuter = g_pWatcherWalks;
	g_pWatcherWalks = &walk;
	uint16 i = g_WatcherTable.Head(walk.m_hList);
	while (i != INVALID_WATCHER_ENTRY)
	{
		// Taken before the call, since the watcher may drop itself or others; RemoveEntry and
		// ReleasePositionWatcherList then correct it through the linked record.
		walk.m_iNext = g_WatcherTable.Next(i);
		// The reference must not be used after PositionChanged, as a watcher added there can make
		// the table move its memory.
		const WatcherEntry &entry = g_WatcherTable[i];
		if (entry.m_pWatcher && entry.m_hWatcher.Get())
			entry.m_pWatcher->PositionChanged(entity);
		else
			RemoveEntry(walk.m_hList, i);
		i = walk.m_iNext;
	}
	g_pWatcherWalks = walk.m_pOuter;
}

void ReleasePositionWatcherList(CPositionWatcherList *record)
{
	if (!HasList(record))
		return;
	const uint16 list = record->m_hWatcherList;
	// Reports running on this list end once their current watcher returns, because their next
	// entry becomes the end mark.
	for (WatcherWalk *walk = g_pWatcherWalks; walk; walk = walk->m_pOuter)
	{
		if (walk->m_hList == list)
			walk->m_iNext = INVALID_WATCHER_ENTRY;
	}
	g_WatcherTable.DestroyList(list);
	// With the handle reset, a second release does nothing and AddPositionWatcher creates a new
	// list.
	record->m_hWatcherList = INVALID_WATCHER_LIST;
}

int PositionWatcherCount(CBaseEntity *watched)
{
	CPositionWatcherList *record = watched ? WatcherRecordOf(watched) : nullptr;
	if (!HasList(record))
		return -1;
	return g_WatcherTable.Count(record->m_hWatcherList);
}
