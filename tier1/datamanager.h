// CDataManagerBase: keeps rebuildable resources under a memory budget.
//
// Each resource sits in a record of a multi-list that holds three lists:
// the LRU list (unlocked resources, least recently used at the head), the
// locked list, and the free list of unused records. Resources are addressed
// by 32-bit handles: the low 16 bits hold the record index plus one, the
// high 16 bits the record's serial number, which rises each time the
// record's resource is destroyed so that old handles stop matching. 0 is no
// handle. Invalid or stale handles make every handle operation return null,
// 0 or nothing.
//
// A derived manager supplies DestroyResource and GetResourceSize, and calls
// DestroyAll from its destructor.
//
// CScopeDepthGuard brackets nested work: it keeps a library-wide nesting
// count and a flag that is set only while no guard is alive.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlmultilist.h"
#include "tier1/utlvector.h"

typedef uint32 memhandle_t;

class CDataManagerBase
{
public:
	explicit CDataManagerBase(unsigned int maxSize);
	virtual ~CDataManagerBase();

	// Supplied by the derived manager: frees one resource, and gives its
	// size in bytes.
	virtual void DestroyResource(void *resource) = 0;
	virtual unsigned int GetResourceSize(void *resource) = 0;

	CDataManagerBase(const CDataManagerBase &) = delete;
	CDataManagerBase &operator=(const CDataManagerBase &) = delete;

	// Takes a record (a free one, or else a new one) and links it at the
	// tail of the LRU list; returns its index.
	unsigned short AllocateSlot();
	// Stores a resource in a record taken by AllocateSlot and adds its size
	// to the used memory; returns its handle (0 for a bad index).
	memhandle_t StoreResourceAt(unsigned short index, void *resource, unsigned int size);

	// Destroys least recently used unlocked resources while the used memory
	// exceeds the budget or leaves less than bytes free; returns the bytes
	// freed.
	unsigned int FreeToFit(unsigned int bytes);
	unsigned int Flush();
	// Frees least recently used resources until at least bytes were freed
	// (or none is left); returns the bytes freed.
	unsigned int Purge(unsigned int bytes);
	// Destroys the least recently used unlocked resource; false when there
	// is none.
	bool FreeOne();
	// Destroys every unlocked resource; returns the bytes freed.
	unsigned int FlushAllUnlocked();
	// Destroys every resource, locked ones included.
	void DestroyAll();
	// As DestroyAll; returns the used memory before.
	unsigned int FlushAll();

	// The resource (null for a bad handle); an unlocked one becomes the most
	// recently used.
	void *GetResource(memhandle_t handle);
	// Locks the resource against eviction (locks nest); null for a bad handle.
	void *LockByHandle(memhandle_t handle);
	// Drops one lock; returns the remaining count.
	int UnlockByHandle(memhandle_t handle);
	// Drops every lock; returns the old count.
	int BreakLock(memhandle_t handle);
	// Drops the locks of every locked resource; returns how many there were.
	int BreakAllLocks();
	// An unlocked resource becomes the most recently used (Touch) or the
	// next to go (MarkStale).
	void Touch(memhandle_t handle);
	void MarkStale(memhandle_t handle);
	// Breaks the resource's lock and destroys it.
	void DestroyByHandle(memhandle_t handle);

	// Append handles of the LRU list (most to least recently used) or of
	// the locked list (in order).
	void GetLruHandles(CUtlVector<memhandle_t> &list);
	void GetLockedHandles(CUtlVector<memhandle_t> &list);

	unsigned int UsedSize() const { return m_memUsed; }
	unsigned int MaxSize() const { return m_targetMemorySize; }

protected:
	// Destroys the record's resource and moves the record to the free list.
	void DestroyResourceAt(unsigned short index);

private:
	struct resource_lru_element_t
	{
		uint16 lockCount = 0;
		uint16 serial = 0;
		void *pStore = nullptr;
	};

	typedef CUtlMultiList<resource_lru_element_t, unsigned short> LRUList_t;

	unsigned short ToIndex(memhandle_t handle) const;
	memhandle_t ToHandle(unsigned short index) const;
	void MoveToTail(LRUList_t::ListHandle_t list, unsigned short index);
	void MoveToHead(LRUList_t::ListHandle_t list, unsigned short index);
	void AppendHandles(CUtlVector<memhandle_t> &list, LRUList_t::ListHandle_t from, bool backwards);

	unsigned int m_targetMemorySize;
	unsigned int m_memUsed;
	LRUList_t m_memoryLists;
	LRUList_t::ListHandle_t m_lruList;
	LRUList_t::ListHandle_t m_lockList;
	LRUList_t::ListHandle_t m_freeList;
};

// A manager of one kind of resource. STORAGE supplies
//   static unsigned int EstimatedSize(const CREATE_PARAMS &params);
//   static STORAGE *CreateResource(const CREATE_PARAMS &params);
//   static void DestroyResource(STORAGE *resource);
//   unsigned int Size() const;
// Resources are created from a request and looked up by handle as LOCK_TYPE.
template <class STORAGE, class CREATE_PARAMS, class LOCK_TYPE = STORAGE *>
class CDataManager : public CDataManagerBase
{
public:
	explicit CDataManager(unsigned int maxSize) : CDataManagerBase(maxSize) {}
	~CDataManager() override { DestroyAll(); }

	// Frees least recently used resources until the estimate fits, takes a
	// record, builds the resource and stores it; its handle (0 when it could
	// not be built).
	memhandle_t CreateResource(const CREATE_PARAMS &params)
	{
		FreeToFit(STORAGE::EstimatedSize(params));
		const unsigned short slot = AllocateSlot();
		STORAGE *resource = STORAGE::CreateResource(params);
		if (!resource)
		{
			// The record goes back to the free list under a new serial.
			DestroyResourceAt(slot);
			return 0;
		}
		return StoreResourceAt(slot, resource, resource->Size());
	}
	// The resource of a handle (it becomes the most recently used), or null.
	LOCK_TYPE LookupResource(memhandle_t handle) { return static_cast<LOCK_TYPE>(GetResource(handle)); }

	void DestroyResource(void *resource) override { STORAGE::DestroyResource(static_cast<STORAGE *>(resource)); }
	unsigned int GetResourceSize(void *resource) override { return static_cast<STORAGE *>(resource)->Size(); }
};

class CScopeDepthGuard
{
public:
	CScopeDepthGuard();
	~CScopeDepthGuard();

	CScopeDepthGuard(const CScopeDepthGuard &) = delete;
	CScopeDepthGuard &operator=(const CScopeDepthGuard &) = delete;

	// Number of guards alive, and whether none is.
	static int Depth();
	static bool IsOutside();
};
