// The entity handle slots both game libraries keep.
#include "game_shared/entity/baseentitylist.h"

#include "engine/ienginerandom.h"
#include "game/iserverentity.h"
#include "tier0/dbg.h"
#include "vstdlib/random.h"

// The engine's random stream of the library that compiles this code (null
// until its start-up connects it).
extern IUniformRandomStream *random_stream;

namespace
{
// A serial number for a fresh slot from the engine's random stream, or from
// vstdlib's (the same stream) while the engine is not connected yet.
int DrawSerialNumber()
{
	int value = random_stream ? random_stream->RandomInt(0, SERIAL_NUM_MASK) : RandomInt(0, SERIAL_NUM_MASK);
	return value & SERIAL_NUM_MASK;
}
} // namespace

CBaseEntityList::CBaseEntityList()
{
	m_ActiveList.m_pHead = m_ActiveList.m_pTail = nullptr;
	m_FreeNonNetworkedList.m_pHead = m_FreeNonNetworkedList.m_pTail = nullptr;
	for (int i = 0; i < NUM_ENT_ENTRIES; ++i)
	{
		EntitySlot &entry = m_Entries[i];
		entry.m_pEntity = nullptr;
		entry.m_SerialNumber = DrawSerialNumber();
		entry.m_pPrev = entry.m_pNext = &entry;
	}
	for (int i = FIRST_NON_NETWORKED_SLOT; i < NUM_ENT_ENTRIES; ++i)
		LinkToTail(m_FreeNonNetworkedList, &m_Entries[i]);
}

CBaseEntityList::~CBaseEntityList()
{
	// The derived list is gone by now: only the base hooks run.
	while (m_ActiveList.m_pHead)
		RemoveEntityAtEntry(EntryIndexOf(m_ActiveList.m_pHead));
}

void CBaseEntityList::LinkToTail(EntitySlotList &list, EntitySlot *entry)
{
	entry->m_pPrev = list.m_pTail;
	entry->m_pNext = nullptr;
	if (list.m_pTail)
		list.m_pTail->m_pNext = entry;
	else
		list.m_pHead = entry;
	list.m_pTail = entry;
}

void CBaseEntityList::Unlink(EntitySlotList &list, EntitySlot *entry)
{
	if (entry->m_pPrev)
		entry->m_pPrev->m_pNext = entry->m_pNext;
	else
		list.m_pHead = entry->m_pNext;
	if (entry->m_pNext)
		entry->m_pNext->m_pPrev = entry->m_pPrev;
	else
		list.m_pTail = entry->m_pPrev;
	entry->m_pPrev = entry->m_pNext = entry;
}

CBaseHandle CBaseEntityList::AddNetworkableEntity(IHandleEntity *entity, int index, int forcedSerial)
{
	// Only the networked entries may be named; taking an occupied or a free-list
	// entry would link it into two lists at once.
	if (!entity || index < 0 || index >= MAX_EDICTS || m_Entries[index].m_pEntity)
	{
		AssertMsg(false, "CBaseEntityList::AddNetworkableEntity: bad entity or entry");
		return CBaseHandle();
	}
	return AddEntityAtEntry(entity, index, forcedSerial);
}

CBaseHandle CBaseEntityList::AddNonNetworkableEntity(IHandleEntity *entity)
{
	if (!entity)
	{
		AssertMsg(false, "CBaseEntityList::AddNonNetworkableEntity: null entity");
		return CBaseHandle();
	}
	EntitySlot *entry = m_FreeNonNetworkedList.m_pHead;
	if (!entry)
	{
		// Survivable: the caller sees the invalid handle and refuses the entity.
		Warning("CBaseEntityList::AddNonNetworkableEntity: no free slots!\n");
		return CBaseHandle();
	}
	Unlink(m_FreeNonNetworkedList, entry);
	return AddEntityAtEntry(entity, EntryIndexOf(entry), -1);
}

CBaseHandle CBaseEntityList::AddEntityAtEntry(IHandleEntity *entity, int index, int forcedSerial)
{
	EntitySlot &entry = m_Entries[index];
	entry.m_pEntity = entity;
	if (forcedSerial != -1)
		entry.m_SerialNumber = forcedSerial & SERIAL_NUM_MASK;
	LinkToTail(m_ActiveList, &entry);

	CBaseHandle handle(index, entry.m_SerialNumber);
	entity->SetEntityHandle(handle);
	OnAddEntity(entity, handle);
	return handle;
}

void CBaseEntityList::RemoveEntity(CBaseHandle handle)
{
	RemoveEntityAtEntry(handle.GetEntryIndex());
}

void CBaseEntityList::RemoveEntityAtEntry(int index)
{
	EntitySlot &entry = m_Entries[index];
	IHandleEntity *entity = entry.m_pEntity;
	if (!entity)
		return;

	CBaseHandle oldHandle(index, entry.m_SerialNumber);
	entity->SetEntityHandle(CBaseHandle());
	OnRemoveEntity(entity, oldHandle);

	entry.m_pEntity = nullptr;
	entry.m_SerialNumber = (entry.m_SerialNumber + 1) & SERIAL_NUM_MASK;
	Unlink(m_ActiveList, &entry);
	if (index >= MAX_EDICTS)
		LinkToTail(m_FreeNonNetworkedList, &entry);
}

#ifdef GAME_DLL
IServerNetworkable *CBaseEntityList::GetNetworkObjectOfHandle(CBaseHandle handle) const
{
	IHandleEntity *entity = LookupEntity(handle);
	return entity ? static_cast<IServerUnknown *>(entity)->GetNetworkObject() : nullptr;
}
#endif

void CBaseEntityList::OnAddEntity(IHandleEntity *entity, CBaseHandle handle)
{
}

void CBaseEntityList::OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle)
{
}
