// The client entity list.
#include "client/core/cliententitylist.h"

#include "client/core/entity/baseentity.h"
#include "tier0/dbg.h"
#include "tier1/interface.h"

namespace
{
CClientEntityList s_EntityList;

// The entity an unknown is, when it is a C_BaseEntity.
C_BaseEntity *EntityOf(IClientUnknown *unknown)
{
	return unknown ? unknown->GetEntityObject() : nullptr;
}

bool IsNetworkedSlot(int index)
{
	return index >= 0 && index < MAX_EDICTS;
}
} // namespace

// Both names point at the same static object, each converted to its own type, so a change made
// through one shows through the other.
CClientEntityList *cl_entitylist = &s_EntityList;
CBaseEntityList *g_pEntityList = &s_EntityList;

REGISTER_INTERFACE_OBJECT(IClientEntityList, s_EntityList, VCLIENTENTITYLIST_INTERFACE_VERSION);

CClientEntityList::CClientEntityList()
	: m_iNumServerEnts(0), m_iMaxServerEnts(0), m_iNumClientNonNetworkable(0), m_iMaxUsedServerIndex(-1),
	  m_PVSNotifierMap(PointerLess)
{
	for (EntityCacheRecord &record : m_EntityCacheInfo)
	{
		// The records must hold "none" before anything is added: OnRemoveEntity tells by the
		// invalid index whether there is an entry to take out of m_BaseEntities.
		record.m_pNetworkable = nullptr;
		record.m_BaseEntitiesIndex = m_BaseEntities.InvalidIndex();
		record.m_bCountedSaved = false;
	}
	ReleaseAllEntities();
}

CClientEntityList::~CClientEntityList()
{
	// Must come before the purges. Taking an entity out runs OnRemoveEntity, which still uses the
	// base-entity list, the notifier records and the listeners.
	ReleaseAllEntities();
	m_BaseEntities.Purge();
	m_PVSNotifyInfos.Purge();
	m_PVSNotifierMap.Purge();
	m_entityListeners.Purge();
}

// ---------------------------------------------------------------------------
// Lookups

IClientUnknown *CClientEntityList::UnknownAt(int index) const
{
	// Indices come from the engine and from console commands: only 0..4095
	// name a slot.
	if (index < 0 || index >= NUM_ENT_ENTRIES)
		return nullptr;
	// The bare GetEntry is only valid after the range check above. An empty slot holds null, and
	// the cast keeps it null.
	return static_cast<IClientUnknown *>(GetEntry(index)->m_pEntity);
}

// Answers from the cache that OnAddEntity fills, without touching the entity. Only networked slots
// are ever filled, so index 3000 gives null even while a client-only entity sits there.
IClientNetworkable *CClientEntityList::GetNetworkableAt(int index)
{
	if (index < 0 || index >= NUM_ENT_ENTRIES)
		return nullptr;
	return m_EntityCacheInfo[index].m_pNetworkable;
}

IClientUnknown *CClientEntityList::GetUnknownByHandle(CBaseHandle handle)
{
	return UnknownOf(handle);
}

// Asks the entity itself instead of the slot cache, so unlike GetNetworkableAt it can also answer
// for a client-only entity that has a networkable.
IClientNetworkable *CClientEntityList::GetNetworkableByHandle(CBaseHandle handle)
{
	IClientUnknown *unknown = UnknownOf(handle);
	return unknown ? unknown->GetNetworkObject() : nullptr;
}

IClientEntity *CClientEntityList::GetClientEntityAt(int index)
{
	IClientUnknown *unknown = UnknownAt(index);
	return unknown ? unknown->GetClientEntityObject() : nullptr;
}

IClientEntity *CClientEntityList::GetClientEntityByHandle(CBaseHandle handle)
{
	IClientUnknown *unknown = UnknownOf(handle);
	return unknown ? unknown->GetClientEntityObject() : nullptr;
}

// With 60 entities in networked slots and 5 saved client-only ones, the result is 65 when the flag
// is true and 60 when it is false.
int CClientEntityList::CountEntities(bool includeSavedClientEntities)
{
	return m_iNumServerEnts + (includeSavedClientEntities ? m_iNumClientNonNetworkable : 0);
}

C_BaseEntity *CClientEntityList::GetEntityAtIndex(int index)
{
	return EntityOf(UnknownAt(index));
}

ICollideable *CClientEntityList::GetCollideableAtIndex(int index)
{
	IClientUnknown *unknown = UnknownAt(index);
	return unknown ? unknown->GetCollisionObject() : nullptr;
}

C_BaseEntity *CClientEntityList::GetEntityFromHandle(CBaseHandle handle)
{
	return EntityOf(UnknownOf(handle));
}

IClientRenderable *CClientEntityList::GetRenderableFromHandle(CBaseHandle handle)
{
	IClientUnknown *unknown = UnknownOf(handle);
	return unknown ? unknown->GetRenderObject() : nullptr;
}

ICollideable *CClientEntityList::GetCollideableFromHandle(CBaseHandle handle)
{
	IClientUnknown *unknown = UnknownOf(handle);
	return unknown ? unknown->GetCollisionObject() : nullptr;
}

IClientThinkable *CClientEntityList::GetThinkableFromHandle(CBaseHandle handle)
{
	IClientUnknown *unknown = UnknownOf(handle);
	return unknown ? unknown->GetThinkObject() : nullptr;
}

int CClientEntityList::HandleToEntityIndex(CBaseHandle handle)
{
	if (!handle.IsValid())
		return -1;
	// The handle is resolved first, so a stale handle gives -1 and not the index of whatever now
	// uses the slot. The number returned is the entity's own answer, not the slot number held in
	// the handle.
	C_BaseEntity *entity = GetEntityFromHandle(handle);
	return entity ? entity->GetEntityIndex() : -1;
}

// ---------------------------------------------------------------------------
// Walking the active list

CBaseHandle CClientEntityList::FirstHandle() const
{
	const EntitySlot *slot = FirstEntry();
	if (!slot)
		return CBaseHandle();
	// The serial number goes in with the index, so the handle stops resolving once the slot is
	// given to another entity.
	return CBaseHandle(EntryIndexOf(slot), slot->m_SerialNumber);
}

C_BaseEntity *CClientEntityList::FirstEntity()
{
	for (const EntitySlot *slot = FirstEntry(); slot; slot = slot->m_pNext)
	{
		// Slots whose unknown is not a C_BaseEntity are on the active list too and are stepped
		// over here.
		if (C_BaseEntity *entity = EntityOf(static_cast<IClientUnknown *>(slot->m_pEntity)))
			return entity;
	}
	return nullptr;
}

C_BaseEntity *CClientEntityList::NextEntity(C_BaseEntity *entity)
{
	if (!entity)
		return FirstEntity();
	// The entity's own handle leads back to its slot. The index is used unchecked, so the entity
	// passed in must hold a valid handle.
	const EntitySlot *slot = GetEntry(entity->GetEntityHandle().GetEntryIndex());
	// A slot that is on no list links to itself: the entity is not listed.
	if (slot->m_pNext == slot)
		return nullptr;
	for (slot = slot->m_pNext; slot; slot = slot->m_pNext)
	{
		if (C_BaseEntity *next = EntityOf(static_cast<IClientUnknown *>(slot->m_pEntity)))
			return next;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Listeners

void CClientEntityList::AddListener(IClientEntityListener *listener)
{
	// Find gives a negative index when the listener is absent. Without this test a listener added
	// twice would be told of each entity twice.
	if (listener && m_entityListeners.Find(listener) < 0)
		m_entityListeners.AddToTail(listener);
}

void CClientEntityList::RemoveListener(IClientEntityListener *listener)
{
	m_entityListeners.FindAndRemove(listener);
}

// ---------------------------------------------------------------------------
// Entities coming and going

void CClientEntityList::OnAddEntity(IHandleEntity *handleEntity, CBaseHandle handle)
{
	IClientUnknown *unknown = static_cast<IClientUnknown *>(handleEntity);
	const int index = handle.GetEntryIndex();
	EntityCacheRecord &cache = m_EntityCacheInfo[index];

	if (IsNetworkedSlot(index))
	{
		++m_iNumServerEnts;
		// The highest index only rises here; OnRemoveEntity brings it down. Adding slot 12 after
		// slot 40 leaves it at 40.
		if (index > m_iMaxUsedServerIndex)
			m_iMaxUsedServerIndex = index;
		cache.m_pNetworkable = unknown->GetNetworkObject();
	}

	AddVisibilityNotifier(unknown);

	C_BaseEntity *entity = EntityOf(unknown);
	if (!entity)
	{
		// The slot may have been used before, so both fields are set for an unknown that is no
		// C_BaseEntity. Otherwise its removal could act on another entity's values.
		cache.m_BaseEntitiesIndex = m_BaseEntities.InvalidIndex();
		cache.m_bCountedSaved = false;
		return;
	}
	cache.m_BaseEntitiesIndex = m_BaseEntities.AddToTail(entity);
	// The flag is read once and remembered, so that the count goes down on removal exactly when it
	// went up here.
	cache.m_bCountedSaved = (entity->GetCapabilityFlags() & FCAP_SAVE_NON_NETWORKABLE) != 0;
	if (cache.m_bCountedSaved)
		++m_iNumClientNonNetworkable;
	// Runs last, so a listener finds the counters, the slot cache and the base-entity list already
	// up to date. Walking backwards lets a listener remove itself during the call: with three
	// listeners, if number 2 leaves, 1 and 0 are still told.
	for (int i = m_entityListeners.Count() - 1; i >= 0; --i)
		m_entityListeners[i]->EntityCreated(entity);
}

// Undoes OnAddEntity. The entity is still in its slot while this runs, and it is still in
// m_BaseEntities when the listeners hear of it.
void CClientEntityList::OnRemoveEntity(IHandleEntity *handleEntity, CBaseHandle handle)
{
	IClientUnknown *unknown = static_cast<IClientUnknown *>(handleEntity);
	const int index = handle.GetEntryIndex();
	EntityCacheRecord &cache = m_EntityCacheInfo[index];

	if (IsNetworkedSlot(index))
	{
		cache.m_pNetworkable = nullptr;
		--m_iNumServerEnts;
		// Only losing the top slot can lower the highest index, so the scan is skipped for the
		// others.
		if (index >= m_iMaxUsedServerIndex)
			RecomputeHighestIndex(index);
	}

	RemoveVisibilityNotifier(unknown);

	if (C_BaseEntity *entity = EntityOf(unknown))
	{
		if (cache.m_bCountedSaved)
			--m_iNumClientNonNetworkable;
		cache.m_bCountedSaved = false;
		for (int i = m_entityListeners.Count() - 1; i >= 0; --i)
			m_entityListeners[i]->EntityDeleted(entity);
	}

	// Goes by the stored index and stands outside the block above, so the entry is removed even if
	// the unknown no longer answers as a C_BaseEntity.
	if (cache.m_BaseEntitiesIndex != m_BaseEntities.InvalidIndex())
	{
		m_BaseEntities.Remove(cache.m_BaseEntitiesIndex);
		cache.m_BaseEntitiesIndex = m_BaseEntities.InvalidIndex();
	}
}

void CClientEntityList::RecomputeHighestIndex(int removingIndex)
{
	// The slot being emptied still holds its entity while the removal hook
	// runs: it is passed over.
	m_iMaxUsedServerIndex = -1;
	// Searches from the top, so the first hit is the answer. With slots 5 and 9 in use and 9 being
	// emptied, 9 is skipped and the result is 5.
	for (int i = MAX_EDICTS - 1; i >= 0; --i)
	{
		if (i != removingIndex && GetEntry(i)->m_pEntity)
		{
			m_iMaxUsedServerIndex = i;
			break;
		}
	}
}

void CClientEntityList::AddVisibilityNotifier(IClientUnknown *unknown)
{
	IClientRenderable *renderable = unknown->GetRenderObject();
	if (!renderable)
		return;
	IVisibilityNotifier *notifier = renderable->GetVisibilityNotifier();
	if (!notifier)
		return;
	const unsigned short index = m_PVSNotifyInfos.AddToTail();
	PVSNotifierRecord &record = m_PVSNotifyInfos[index];
	record.m_pNotifier = notifier;
	record.m_pRenderable = renderable;
	record.m_InPVSStatus = 0;
	record.m_Index = index;
	// The map leads from the entity to its record, so removal can find the record without walking
	// the list.
	m_PVSNotifierMap.Insert(unknown, index);
}

void CClientEntityList::RemoveVisibilityNotifier(IClientUnknown *unknown)
{
	IClientRenderable *renderable = unknown->GetRenderObject();
	if (!renderable || !renderable->GetVisibilityNotifier())
		return;
	const unsigned short mapIndex = m_PVSNotifierMap.Find(unknown);
	if (!m_PVSNotifierMap.IsValidIndex(mapIndex))
	{
		Warning("PVS notifier not in m_PVSNotifierMap\n");
		return;
	}
	// The record goes first because its index is read from the map entry that the next line
	// deletes.
	m_PVSNotifyInfos.Remove(m_PVSNotifierMap[mapIndex]);
	m_PVSNotifierMap.RemoveAt(mapIndex);
}

void CClientEntityList::ReleaseAllEntities()
{
	// Starts again from the head each time and keeps no position, since releasing one entity may
	// take others out as well.
	while (FirstEntry())
	{
		// The handle is a copy that stays usable after the entity is destroyed. It is looked up
		// again below to see whether the slot still needs emptying, which also guarantees that the
		// loop moves on.
		const CBaseHandle handle = FirstHandle();
		if (IClientUnknown *unknown = UnknownOf(handle))
		{
			// One release operation is enough. The networkable's is preferred, and the thinkable's
			// is used only for an entity without a networkable.
			if (IClientNetworkable *networkable = unknown->GetNetworkObject())
				networkable->ReleaseObject();
			else if (IClientThinkable *thinkable = unknown->GetThinkObject())
				thinkable->ReleaseObject();
		}
		// Nothing when the release already took the entity out.
		if (LookupEntity(handle))
			RemoveEntity(handle);
	}
	m_iNumServerEnts = 0;
	m_iMaxServerEnts = 0;
	m_iNumClientNonNetworkable = 0;
	m_iMaxUsedServerIndex = -1;
}

// ---------------------------------------------------------------------------
// Iterators

ClientEntityIterator::ClientEntityIterator(const CClientEntityList *list)
	: m_pList(list), m_CurBaseEntity(list->GetBaseEntities().Head())
{
}

NonDormantEntityIterator::NonDormantEntityIterator(const CClientEntityList *list)
	: m_pList(list), m_CurBaseEntity(list->GetBaseEntities().Head())
{
}

// Passes over dormant entities until it finds one that is not, so a single call may move many
// entries along.
C_BaseEntity *NonDormantEntityIterator::Next()
{
	const CUtlLinkedList<C_BaseEntity *, unsigned short> &entities = m_pList->GetBaseEntities();
	while (m_CurBaseEntity != entities.InvalidIndex())
	{
		C_BaseEntity *entity = entities[m_CurBaseEntity];
		// Moves on before returning, so the caller may remove the entity it gets. The entry after
		// it must stay until the next call, because its index is already held.
		m_CurBaseEntity = entities.Next(m_CurBaseEntity);
		if (!entity->IsDormantNow())
			return entity;
	}
	return nullptr;
}
