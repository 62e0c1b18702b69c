// The engine's data cache ("VDataCache003"): memory that a library hands to
// the engine in named sections, each with limits on the bytes and items it
// may hold. An item is the library's own block of memory, known to the
// cache by a client id, a size and a handle. The cache drops the least
// recently used unlocked items of a section when it must make room within
// the section's limits, and tells the section's client about every item it
// drops or removes with notification, so that the client frees it: the
// cache itself never frees an item's memory.
//
// Handles are never reused: a handle whose item was dropped finds nothing
// (Lock answers null), so a client that keeps handles learns that way that
// it must make the item again.
#pragma once

#include <cstdint>

#include "tier0/platform.h"

#define DATACACHE_INTERFACE_VERSION "VDataCache003"

// An item's handle; 0 is none.
typedef uintptr_t DataCacheHandle_t;
#define DC_INVALID_HANDLE (static_cast<DataCacheHandle_t>(0))

// A section's limits: at most this many bytes and items (0xFFFFFFFF: no
// limit), and the least the cache keeps when it trims the section.
struct DataCacheLimits_t
{
	uint32 nMaxBytes;
	uint32 nMaxItems;
	uint32 nMinBytes;
	uint32 nMinItems;
};

// Why the cache tells a client about one of its items.
enum DataCacheNotificationType_t
{
	DC_NONE = 0,
	// Dropped to make room within the section's limits.
	DC_AGE_DISCARD = 1,
	// Dropped by a flush of the section (or the section's removal).
	DC_FLUSH_DISCARD = 2,
	// Removed by its handle.
	DC_REMOVED = 3,
};

// What the cache tells the client: the kind, the section, and the item as
// it was added (client id, data, size). The item is out of the cache when
// the client hears of it.
struct DataCacheNotification_t
{
	DataCacheNotificationType_t type;
	const char *pszSectionName;
	void *clientId;
	const void *pItemData;
	uint32 nItemSize;
};

// The client of a section: the cache calls it back.
class IDataCacheClient
{
public:
	// An item left the cache; true when the client handled it.
	virtual bool HandleCacheNotification(const DataCacheNotification_t &notification) = 0;
	// A one-line description of an item into the buffer, for the cache's
	// reports; true when the client described it.
	virtual bool DescribeCachedItem(void *clientId, const void *itemData, char *buffer, int size) = 0;

protected:
	~IDataCacheClient() = default;
};

class IDataCache;

class IDataCacheSection
{
public:
	virtual IDataCache *GetSharedCache() = 0;
	virtual const char *GetName() = 0;
	// Makes room for an item of that many bytes (and items) to come:
	// unlocked items are dropped, least recently used first, until the
	// section would stay within its limits or nothing unlocked is left.
	virtual void EnsureCapacity(uint32 bytes, uint32 items = 1) = 0;
	// Adds an item, unlocked and most recently used; false (no handle) for a
	// null client id. The data stays the caller's.
	virtual bool Add(void *clientId, const void *data, uint32 size, DataCacheHandle_t *handle,
		uint32 flags = 0) = 0;
	// Notes a use: the item becomes the most recently used.
	virtual void Touch(DataCacheHandle_t handle) = 0;
	// Locks the item (locked items are never dropped) and answers its data;
	// null, with nothing locked, when the handle finds no item.
	virtual void *Lock(DataCacheHandle_t handle) = 0;
	// Takes one lock off; the locks left (-1 when the handle finds nothing).
	virtual int Unlock(DataCacheHandle_t handle) = 0;
	// Takes every lock off; how many there were (0 when it finds nothing).
	virtual int BreakLock(DataCacheHandle_t handle) = 0;
	// Takes the item out of the cache, locked or not, telling its client
	// (DC_REMOVED) when asked; false when the handle finds nothing.
	virtual bool Remove(DataCacheHandle_t handle, bool notify = true) = 0;
	// Drops the unlocked items (every item without unlockedOnly), telling
	// their client (DC_FLUSH_DISCARD) when asked.
	virtual void Flush(bool unlockedOnly = true, bool notify = true) = 0;

protected:
	~IDataCacheSection() = default;
};

class IDataCache
{
public:
	// A new section for the client under a name; null for a null client, an
	// empty name or a name in use. The section is the cache's until
	// RemoveSection.
	virtual IDataCacheSection *AddSection(IDataCacheClient *client, const char *name, const DataCacheLimits_t &limits,
		int options = 0) = 0;
	// Removes the section of that name (letter case ignored), first dropping
	// every item with notification when unloadAll is set (the items are
	// forgotten without a word otherwise). Its pointer is gone afterwards.
	virtual void RemoveSection(const char *name, bool unloadAll = true) = 0;

protected:
	~IDataCache() = default;
};
