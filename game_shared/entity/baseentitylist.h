// The entity handle slots both game libraries keep (CBaseEntityList): 4096
// slots of entity and serial number behind every entity handle, the active
// list of occupied slots in the order the entities were placed, and the free
// list of slots for entities without an edict. The server's global list and
// the client's entity list derive from it.
//
// Slots 0..2047 belong to networked entities (slot = edict index); slot 2048
// is never handed out; slots 2049..4095 are handed out to entities without
// an edict from the free list, oldest freed first. Serial numbers start at
// random (the engine's random stream) and count up (15 bits, 32767 wrapping
// to 0) each time a slot is emptied, so a handle kept across a removal stops
// resolving.
#pragma once

#include "engine/basehandle.h"
#include "engine/edict.h"
#include "game/ihandleentity.h"
#include "tier0/platform.h"

class IServerNetworkable;

// Slots below this index are networked (slot = edict index).
#define FIRST_NON_NETWORKED_SLOT (MAX_EDICTS + 1)

// One slot of the entity table. A slot that is on no list links to itself.
class EntitySlot
{
public:
	IHandleEntity *m_pEntity;   // null when free
	int32 m_SerialNumber;       // only the low 15 bits are used
	EntitySlot *m_pPrev;        // links of the active or the free list
	EntitySlot *m_pNext;
};

class CBaseEntityList
{
public:
	CBaseEntityList();
	virtual ~CBaseEntityList();

	CBaseEntityList(const CBaseEntityList &) = delete;
	CBaseEntityList &operator=(const CBaseEntityList &) = delete;

	// Places an entity in the slot of its edict index (0..2047). A forced
	// serial other than -1 replaces the slot's serial. Returns the entity's
	// new handle; an index outside the networked range, a slot that is
	// already occupied or a null entity is refused with the invalid handle.
	CBaseHandle AddNetworkableEntity(IHandleEntity *entity, int index, int forcedSerial = -1);
	// Places an entity in the oldest free slot for entities without an
	// edict. When all 2047 are taken, prints
	// "CBaseEntityList::AddNonNetworkableEntity: no free slots!" as a warning
	// and returns the invalid handle: the entity is not in the list and its own
	// handle is left as it was, so the caller must refuse the entity.
	CBaseHandle AddNonNetworkableEntity(IHandleEntity *entity);
	// Empties slot (handle & 0xFFF); the serial part is ignored.
	void RemoveEntity(CBaseHandle handle);

#ifdef GAME_DLL
	// The network object of the entity a handle resolves to; null for -1 or
	// a stale handle.
	IServerNetworkable *GetNetworkObjectOfHandle(CBaseHandle handle) const;
#endif

	// Head of the active list; follow m_pNext for the next slot.
	const EntitySlot *FirstEntry() const { return m_ActiveList.m_pHead; }

	// The entity a handle resolves to: the entity of slot (handle & 0xFFF)
	// when that slot's serial equals handle >> 12, else null (so -1 and stale
	// handles give null).
	IHandleEntity *LookupEntity(const CBaseHandle &handle) const
	{
		const EntitySlot &entry = m_Entries[handle.GetEntryIndex()];
		return entry.m_SerialNumber == handle.GetSerialNumber() ? entry.m_pEntity : nullptr;
	}

	// The slot of an index (only the low 12 bits are used).
	const EntitySlot *GetEntry(int index) const { return &m_Entries[index & ENT_ENTRY_MASK]; }

protected:
	// Told after an entity took a slot, and before it leaves one (with the
	// handle that still carries the old serial); empty here.
	virtual void OnAddEntity(IHandleEntity *entity, CBaseHandle handle);
	virtual void OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle);

	int EntryIndexOf(const EntitySlot *entry) const { return static_cast<int>(entry - m_Entries); }

private:
	struct EntitySlotList
	{
		EntitySlot *m_pHead;
		EntitySlot *m_pTail;
	};

	CBaseHandle AddEntityAtEntry(IHandleEntity *entity, int index, int forcedSerial);
	void RemoveEntityAtEntry(int index);
	static void LinkToTail(EntitySlotList &list, EntitySlot *entry);
	static void Unlink(EntitySlotList &list, EntitySlot *entry);

	EntitySlot m_Entries[NUM_ENT_ENTRIES];
	EntitySlotList m_ActiveList;
	EntitySlotList m_FreeNonNetworkedList;
};
