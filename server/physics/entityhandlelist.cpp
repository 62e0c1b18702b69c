/*
 * Keeps lists of entity handles whose items all come from one fixed pool shared by every list.
 * Items are built there with placement new, so each one is destroyed by hand before its memory
 * goes back to the pool.
 */
#include "server/physics/entityhandlelist.h"

#include <new>

#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"
#include "tier1/mempool.h"

namespace
{
CFixedBlockPool g_EntListMemPool(sizeof(CEntityHandleList::Item), 256, CFixedBlockPool::GROW_NONE,
	"g_EntListMemPool");
} // namespace

int EntityHandleListPoolCount()
{
	return g_EntListMemPool.Count();
}

CEntityHandleList::~CEntityHandleList()
{
	Item *item = m_pHead;
	m_pHead = nullptr;
	while (item)
	{
		Item *next = item->m_pNext;
		item->~Item();
		g_EntListMemPool.Free(item);
		item = next;
	}
	m_iCount = 0;
}

void CEntityHandleList::Add(CBaseEntity *entity)
{
	// The walk looks for a duplicate and also finds the tail, so new items keep the order of
	// insertion.
	Item *tail = nullptr;
	for (Item *item = m_pHead; item; item = item->m_pNext)
	{
		if (item->m_hEntity.Get() == entity)
			return;
		tail = item;
	}
	void *memory = g_EntListMemPool.Alloc(sizeof(Item));
	if (!memory)
	{
		Warning("CEntityHandleList::Add: the pool \"g_EntListMemPool\" is full\n");
		return;
	}
	Item *item = new (memory) Item;
	item->m_hEntity.Set(entity);
	item->m_pNext = nullptr;
	if (tail)
		tail->m_pNext = item;
	else
		m_pHead = item;
	m_iCount++;
}

void CEntityHandleList::Remove(CBaseEntity *entity)
{
	// link addresses the pointer that leads to the current item, so the head unlinks like any
	// other item.
	Item **link = &m_pHead;
	while (*link)
	{
		Item *item = *link;
		CBaseEntity *resolved = item->m_hEntity.Get();
		if (resolved == entity || !resolved)
		{
			*link = item->m_pNext;
			item->~Item();
			g_EntListMemPool.Free(item);
			m_iCount--;
		}
		else
		{
			link = &item->m_pNext;
		}
	}
}
