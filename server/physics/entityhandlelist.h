// Lists of entity handles, as the physics hook keeps its shadow-controlled
// entities: the items come from one library-wide pool that does not grow.
#pragma once

#include "server/core/entity/ehandle.h"
#include "tier0/platform.h"

class CBaseEntity;

// Entity handles kept in the library's handle-list pool ("g_EntListMemPool",
// which does not grow: 256 items in all).
class CEntityHandleList
{
public:
	CEntityHandleList() : m_iCount(0), m_pHead(nullptr) {}
	~CEntityHandleList();
	CEntityHandleList(const CEntityHandleList &) = delete;
	CEntityHandleList &operator=(const CEntityHandleList &) = delete;

	// Appends the entity's handle unless an item already resolves to it (for
	// a null entity: unless an item's entity is gone). When the pool is
	// exhausted nothing is added and a warning says so.
	void Add(CBaseEntity *entity);
	// Removes every item that resolves to the entity or to nothing.
	void Remove(CBaseEntity *entity);

	int Count() const { return m_iCount; }

	struct Item
	{
		CHandle<CBaseEntity> m_hEntity;
		Item *m_pNext;
	};

	int32 m_iCount;
	Item *m_pHead;
};

// Items in use in the pool, for inspection.
int EntityHandleListPoolCount();
