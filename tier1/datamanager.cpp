/*
 * Moves records between the LRU, locked and free lists, and keeps the used-byte total in step with
 * them. A record leaves the free list in AllocateSlot, receives its resource in StoreResourceAt,
 * and from then on is reached through ToIndex, which checks a handle before any operation acts on
 * it. Locking takes a record out of reach of eviction, because FreeToFit and FreeOne look only at
 * the LRU list. Every destruction ends in DestroyResourceAt, which settles the total, calls the
 * derived manager and retires the old handles. The scope guards at the end share only the two
 * globals below.
 */
#include "tier1/datamanager.h"

#include "tier0/dbg.h"

namespace
{
// The inconsistent-size warning is given once per library run.
bool g_bWarnedUsedMemory = false;

// Changed together by the guards: the flag is true exactly when the count is 0.
int g_nScopeDepth = 0;
bool g_bOutsideScope = true;
} // namespace

CDataManagerBase::CDataManagerBase(unsigned int maxSize)
	: m_targetMemorySize(maxSize), m_memUsed(0), m_memoryLists(0, 0, true)
{
	m_lruList = m_memoryLists.CreateList();
	m_lockList = m_memoryLists.CreateList();
	m_freeList = m_memoryLists.CreateList();
}

CDataManagerBase::~CDataManagerBase()
{
	// The derived manager has destroyed its resources (DestroyAll); the
	// records and lists go with m_memoryLists.
}

unsigned short CDataManagerBase::AllocateSlot()
{
	unsigned short index = m_memoryLists.Head(m_freeList);
	// Reusing a free record keeps its raised serial, so handles to its former resource still fail
	// to match.
	if (index == m_memoryLists.InvalidIndex())
		index = m_memoryLists.Alloc();
	else
		m_memoryLists.Unlink(m_freeList, index);
	m_memoryLists.LinkToTail(m_lruList, index);
	return index;
}

memhandle_t CDataManagerBase::StoreResourceAt(unsigned short index, void *resource, unsigned int size)
{
	// Only a record on the LRU or locked list may take a resource. On refusal nothing is stored or
	// counted, so the resource stays with the caller.
	LRUList_t::ListHandle_t list = m_memoryLists.GetList(index);
	if (list != m_lruList && list != m_lockList)
	{
		AssertMsg(false, "CDataManagerBase: storing into a record that was not allocated");
		return 0;
	}
	m_memoryLists[index].pStore = resource;
	m_memUsed += size;
	return ToHandle(index);
}

memhandle_t CDataManagerBase::ToHandle(unsigned short index) const
{
	// Index 4 with serial 2 gives 0x00020005. The plus one keeps the low half of index 0 from
	// being 0, the value ToIndex rejects.
	return (static_cast<memhandle_t>(m_memoryLists[index].serial) << 16) | (static_cast<memhandle_t>(index) + 1);
}

unsigned short CDataManagerBase::ToIndex(memhandle_t handle) const
{
	const unsigned short invalid = m_memoryLists.InvalidIndex();
	unsigned int low = handle & 0xFFFF;
	if (low == 0)
		return invalid;
	unsigned short index = static_cast<unsigned short>(low - 1);
	if (!m_memoryLists.IsValidIndex(index))
		return invalid;
	// A free record holds no resource, so it must not resolve even when the serial in the handle
	// equals its current one.
	LRUList_t::ListHandle_t list = m_memoryLists.GetList(index);
	if (list != m_lruList && list != m_lockList)
		return invalid;
	if (m_memoryLists[index].serial != (handle >> 16))
		return invalid;
	return index;
}

void CDataManagerBase::MoveToTail(LRUList_t::ListHandle_t list, unsigned short index)
{
	// Unlink needs the list the record is on now, so it is looked up here. Moving within the same
	// list also works, and that is how a use refreshes a record's place.
	m_memoryLists.Unlink(m_memoryLists.GetList(index), index);
	m_memoryLists.LinkToTail(list, index);
}

void CDataManagerBase::MoveToHead(LRUList_t::ListHandle_t list, unsigned short index)
{
	m_memoryLists.Unlink(m_memoryLists.GetList(index), index);
	m_memoryLists.LinkToHead(list, index);
}

void CDataManagerBase::DestroyResourceAt(unsigned short index)
{
	void *resource = m_memoryLists[index].pStore;
	if (resource)
	{
		// The size is asked for while the resource still exists, and is not remembered from
		// StoreResourceAt. If it has grown since, the clamp below stops the unsigned total from
		// wrapping: 10 used and a size of 12 leaves 0.
		unsigned int size = GetResourceSize(resource);
		if (size > m_memUsed)
		{
			if (!g_bWarnedUsedMemory)
			{
				g_bWarnedUsedMemory = true;
				Warning("Data manager 'used' memory incorrect\n");
			}
			size = m_memUsed;
		}
		m_memUsed -= size;
		DestroyResource(resource);
	}
	resource_lru_element_t &mem = m_memoryLists[index];
	// Raising the serial invalidates every handle given out for this resource; it wraps to 0 after
	// 65535.
	mem.serial = static_cast<uint16>(mem.serial + 1);
	mem.pStore = nullptr;
	mem.lockCount = 0;
	MoveToTail(m_freeList, index);
}

unsigned int CDataManagerBase::FreeToFit(unsigned int bytes)
{
	unsigned int usedBefore = m_memUsed;
	// The first test guards the unsigned subtraction in the second. With a budget of 100, 90 used
	// and 20 wanted, 10 is too little, so the head goes; if it held 15 bytes, 25 are then free and
	// the loop ends. A request above the budget empties the LRU list and stops there.
	while (m_memUsed > m_targetMemorySize || m_targetMemorySize - m_memUsed < bytes)
	{
		unsigned short lru = m_memoryLists.Head(m_lruList);
		if (lru == m_memoryLists.InvalidIndex())
			break;
		DestroyResourceAt(lru);
	}
	return usedBefore - m_memUsed;
}

unsigned int CDataManagerBase::Flush()
{
	// With 0 bytes wanted only the over-budget test can hold, so this just trims back to the
	// budget.
	return FreeToFit(0);
}

unsigned int CDataManagerBase::Purge(unsigned int bytes)
{
	// The budget is lowered for one FreeToFit call and then restored. With 90 used, Purge(30) sets
	// it to 60, so resources go even when the total was already within the real budget.
	unsigned int budget = m_targetMemorySize;
	// Asking for more than is used lowers the budget to 0, not below.
	m_targetMemorySize = bytes < m_memUsed ? m_memUsed - bytes : 0;
	unsigned int freed = FreeToFit(0);
	m_targetMemorySize = budget;
	return freed;
}

bool CDataManagerBase::FreeOne()
{
	unsigned short lru = m_memoryLists.Head(m_lruList);
	if (lru == m_memoryLists.InvalidIndex())
		return false;
	// The result reports that a record was released, not that bytes were: a slot with no resource
	// yet also counts.
	DestroyResourceAt(lru);
	return true;
}

unsigned int CDataManagerBase::FlushAllUnlocked()
{
	unsigned int usedBefore = m_memUsed;
	while (FreeOne())
	{
	}
	return usedBefore - m_memUsed;
}

void CDataManagerBase::DestroyAll()
{
	// This reaches the pure virtual DestroyResource and GetResourceSize, so it must run while the
	// derived object still exists.
	FlushAllUnlocked();
	// The head is read afresh each time, since DestroyResourceAt moves the record to the free list
	// and its links then belong there.
	for (unsigned short i = m_memoryLists.Head(m_lockList); i != m_memoryLists.InvalidIndex();
		 i = m_memoryLists.Head(m_lockList))
	{
		m_memoryLists[i].lockCount = 0;
		DestroyResourceAt(i);
	}
}

unsigned int CDataManagerBase::FlushAll()
{
	unsigned int usedBefore = m_memUsed;
	DestroyAll();
	return usedBefore;
}

void *CDataManagerBase::GetResource(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index == m_memoryLists.InvalidIndex())
		return nullptr;
	// A locked record stays where it is; moving it to the LRU list would expose it to eviction.
	if (m_memoryLists[index].lockCount == 0)
		MoveToTail(m_lruList, index);
	return m_memoryLists[index].pStore;
}

void *CDataManagerBase::LockByHandle(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index == m_memoryLists.InvalidIndex())
		return nullptr;
	resource_lru_element_t &mem = m_memoryLists[index];
	// Only the first lock changes lists; nested ones just raise the count.
	if (mem.lockCount == 0)
		MoveToTail(m_lockList, index);
	mem.lockCount = static_cast<uint16>(mem.lockCount + 1);
	return mem.pStore;
}

int CDataManagerBase::UnlockByHandle(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index == m_memoryLists.InvalidIndex())
		return 0;
	resource_lru_element_t &mem = m_memoryLists[index];
	if (mem.lockCount > 0)
	{
		mem.lockCount = static_cast<uint16>(mem.lockCount - 1);
		// The last unlock puts the record at the tail, so a resource just released is the last in
		// line for eviction. A result of 0 can mean this or a bad handle.
		if (mem.lockCount == 0)
			MoveToTail(m_lruList, index);
	}
	return mem.lockCount;
}

int CDataManagerBase::BreakLock(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index == m_memoryLists.InvalidIndex())
		return 0;
	resource_lru_element_t &mem = m_memoryLists[index];
	int old = mem.lockCount;
	if (old > 0)
	{
		mem.lockCount = 0;
		MoveToTail(m_lruList, index);
	}
	return old;
}

int CDataManagerBase::BreakAllLocks()
{
	int moved = 0;
	// Each pass takes the head off the locked list, so the loop ends when that list is empty.
	for (unsigned short i = m_memoryLists.Head(m_lockList); i != m_memoryLists.InvalidIndex();
		 i = m_memoryLists.Head(m_lockList))
	{
		m_memoryLists[i].lockCount = 0;
		MoveToTail(m_lruList, i);
		++moved;
	}
	return moved;
}

void CDataManagerBase::Touch(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index != m_memoryLists.InvalidIndex() && m_memoryLists[index].lockCount == 0)
		MoveToTail(m_lruList, index);
}

void CDataManagerBase::MarkStale(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index != m_memoryLists.InvalidIndex() && m_memoryLists[index].lockCount == 0)
		MoveToHead(m_lruList, index);
}

void CDataManagerBase::DestroyByHandle(memhandle_t handle)
{
	unsigned short index = ToIndex(handle);
	if (index == m_memoryLists.InvalidIndex())
		return;
	// BreakLock leaves the serial alone, so the index found above remains right for the next call.
	BreakLock(handle);
	DestroyResourceAt(index);
}

void CDataManagerBase::AppendHandles(CUtlVector<memhandle_t> &list, LRUList_t::ListHandle_t from, bool backwards)
{
	// Handles are added after whatever the caller's vector already holds. Starting at the tail
	// gives the LRU list most recently used first.
	unsigned short i = backwards ? m_memoryLists.Tail(from) : m_memoryLists.Head(from);
	while (i != m_memoryLists.InvalidIndex())
	{
		list.AddToTail(ToHandle(i));
		i = backwards ? m_memoryLists.Previous(i) : m_memoryLists.Next(i);
	}
}

void CDataManagerBase::GetLruHandles(CUtlVector<memhandle_t> &list)
{
	AppendHandles(list, m_lruList, true);
}

void CDataManagerBase::GetLockedHandles(CUtlVector<memhandle_t> &list)
{
	AppendHandles(list, m_lockList, false);
}

CScopeDepthGuard::CScopeDepthGuard()
{
	++g_nScopeDepth;
	g_bOutsideScope = false;
}

CScopeDepthGuard::~CScopeDepthGuard()
{
	// Only the outermost guard brings the count to 0, so inner guards ending leave the flag clear.
	if (--g_nScopeDepth == 0)
		g_bOutsideScope = true;
}

int CScopeDepthGuard::Depth()
{
	return g_nScopeDepth;
}

bool CScopeDepthGuard::IsOutside()
{
	return g_bOutsideScope;
}
