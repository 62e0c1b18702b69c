// The server's entity list: 4096 entries of entity and serial number behind
// every entity handle, the active list of occupied entries in the order the
// entities were added, the free list of entries for entities without an
// edict, the counters and listeners of the global list, the deferred delete
// list and the searches by name, class, target, model and position.
//
// Entries 0..2047 belong to networked entities (entry = edict index); entry
// 2048 is never used; entries 2049..4095 are handed out to entities without
// an edict from the free list, oldest freed first. Serial numbers start at
// random and count up (15 bits, wrapping) each time an entry is freed, so a
// handle kept across a removal stops resolving.
#pragma once

#include "engine/basehandle.h"
#include "engine/edict.h"
#include "game/iserverentity.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class IServerNetworkable;
class ServerEdict;

// Entries below this index are networked (entry = edict index).
#define FIRST_NON_NETWORKED_ENTRY (MAX_EDICTS + 1)

// One entry of the entity table. An entry that is on no list links to itself.
class CEntityListEntry
{
public:
	IHandleEntity *m_pEntity;   // null when free
	int32 m_SerialNumber;       // only the low 15 bits are used
	CEntityListEntry *m_pPrev;  // links of the active or the free list
	CEntityListEntry *m_pNext;
};

class CBaseEntityList
{
public:
	CBaseEntityList();
	virtual ~CBaseEntityList();

	CBaseEntityList(const CBaseEntityList &) = delete;
	CBaseEntityList &operator=(const CBaseEntityList &) = delete;

	// Places an entity in the entry of its edict index (0..2047). A forced
	// serial other than -1 replaces the entry's serial. Returns the entity's
	// new handle; an index outside the networked range, an entry that is
	// already occupied or a null entity is refused with the invalid handle.
	CBaseHandle AddNetworkableEntity(IHandleEntity *entity, int index, int forcedSerial = -1);
	// Places an entity in the oldest free entry for entities without an
	// edict. When all 2047 are taken, prints
	// "CBaseEntityList::AddNonNetworkableEntity: no free slots!" as a warning
	// and returns the invalid handle: the entity is not in the list and its own
	// handle is left as it was, so the caller must refuse the entity.
	CBaseHandle AddNonNetworkableEntity(IHandleEntity *entity);
	// Empties entry (handle & 0xFFF); the serial part is ignored.
	void RemoveEntity(CBaseHandle handle);

	// The network object of the entity a handle resolves to; null for -1 or
	// a stale handle.
	IServerNetworkable *GetNetworkObjectOfHandle(CBaseHandle handle) const;

	// Head of the active list; follow m_pNext for the next entry.
	const CEntityListEntry *FirstEntry() const { return m_ActiveList.m_pHead; }

	// The entity a handle resolves to: the entity of entry (handle & 0xFFF)
	// when that entry's serial equals handle >> 12, else null.
	IHandleEntity *LookupEntity(const CBaseHandle &handle) const
	{
		const CEntityListEntry &entry = m_Entries[handle.GetEntryIndex()];
		return entry.m_SerialNumber == handle.GetSerialNumber() ? entry.m_pEntity : nullptr;
	}

	// The entry of an index (0..4095).
	const CEntityListEntry *GetEntry(int index) const { return &m_Entries[index & ENT_ENTRY_MASK]; }

protected:
	virtual void OnAddEntity(IHandleEntity *entity, CBaseHandle handle);
	virtual void OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle);

	int EntryIndexOf(const CEntityListEntry *entry) const { return static_cast<int>(entry - m_Entries); }

private:
	struct CEntryList
	{
		CEntityListEntry *m_pHead;
		CEntityListEntry *m_pTail;
	};

	CBaseHandle AddEntityAtEntry(IHandleEntity *entity, int index, int forcedSerial);
	void RemoveEntityAtEntry(int index);
	static void LinkToTail(CEntryList &list, CEntityListEntry *entry);
	static void Unlink(CEntryList &list, CEntityListEntry *entry);

	CEntityListEntry m_Entries[NUM_ENT_ENTRIES];
	CEntryList m_ActiveList;
	CEntryList m_FreeNonNetworkedList;
};

// Told of every entity the global list adds, spawns and deletes. Listeners are
// called from the last registered to the first.
class IEntityListener
{
public:
	virtual void OnEntityCreated(CBaseEntity *entity) {}
	virtual void OnEntitySpawned(CBaseEntity *entity) {}
	virtual void OnEntityDeleted(CBaseEntity *entity) {}

protected:
	~IEntityListener() = default;
};

// Extra test of a name search: asked for every entity whose name matches.
class IEntityFindFilter
{
public:
	virtual bool AcceptMark(CBaseEntity *candidate) = 0;

protected:
	~IEntityFindFilter() = default;
};

// Services of the visibility, player, physics and developer-tool code that the
// global list calls. That code installs them when it starts; a service that
// is not installed answers none (or does nothing).
struct EntityListServices
{
	// The entity a player aims at.
	CBaseEntity *(*m_pfnFindEntityUnderAim)(CBaseEntity *player);
	// The physics environment frees its own deferred objects (only while it exists).
	void (*m_pfnPhysicsDeferredCleanup)();
};
extern EntityListServices g_EntityListServices;

class CGlobalEntityList : public CBaseEntityList
{
public:
	CGlobalEntityList();

	// Entities in list order: the one after the given entity's entry, or the
	// first when none is given; null at the end (and after an entity that is
	// not in the list).
	CBaseEntity *EntityAfter(const CBaseEntity *entity) const;
	// Whether an entry of the active list holds exactly this pointer.
	bool IsEntityPtr(const void *pointer) const;

	int NumberOfEntities() const { return m_iNumEnts; }
	int NumberOfEdicts() const { return m_iNumEdicts; }
	int HighestEntityIndex() const { return m_iHighestEnt; }

	// Registers a listener once; returns its position.
	int AddEntityListener(IEntityListener *listener);
	// Removes the listener's first occurrence.
	void RemoveEntityListener(IEntityListener *listener);

	void NotifyEntityCreated(CBaseEntity *entity);
	void NotifyEntitySpawned(CBaseEntity *entity);
	void NotifyEntityRemoved(CBaseHandle handle);

	// Deferred delete list: entities are released at the frame's safe points.
	void AddToDeleteList(IServerNetworkable *networkable);
	void CleanupDeleteList();
	int ResetDeleteList();
	// True while CleanupDeleteList releases the queued entities.
	bool IsReleasingDeleteList() const { return m_bReleasingDeleteList; }

	// Removes every entity (level unload).
	void Clear();

	// Searches. Each walks the active list after the start entity (from the
	// head when none is given) and returns the first match, or null.
	CBaseEntity *FindEntityOfClass(CBaseEntity *start, const char *classname);
	CBaseEntity *FindEntityNamed(CBaseEntity *start, const char *name, CBaseEntity *searchingEntity = nullptr,
								 CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr,
								 IEntityFindFilter *filter = nullptr);
	CBaseEntity *FindEntityNamedOrOfClass(CBaseEntity *start, const char *text, CBaseEntity *searchingEntity = nullptr,
										  CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr);
	CBaseEntity *FindEntityByTarget(CBaseEntity *start, const char *text);
	CBaseEntity *FindEntityByModel(CBaseEntity *start, const char *text);
	CBaseEntity *FindEntityInSphere(CBaseEntity *start, const Vector &centre, float radius);
	CBaseEntity *FindEntityOfClassNear(CBaseEntity *start, const char *classname, const Vector &origin, float radius);
	CBaseEntity *FindEntityNamedNear(CBaseEntity *start, const char *name, const Vector &origin, float radius,
									 CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
									 CBaseEntity *caller = nullptr);
	CBaseEntity *FindEntityNear(CBaseEntity *start, const char *text, const Vector &origin, float radius,
								CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
								CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearestOfClass(const char *classname, const Vector &origin, float radius);
	CBaseEntity *FindNearestNamed(const char *name, const Vector &origin, float radius,
								  CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
								  CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearest(const char *text, const Vector &origin, float radius, CBaseEntity *searchingEntity = nullptr,
							 CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearestFacing(const Vector &origin, const Vector &facing, float threshold);
	CBaseEntity *FindNearestFacingOfClass(const Vector &origin, const Vector &facing, float threshold,
										  const char *classname);

	// "!player", "!pvsplayer", "!activator", "!caller", "!picker", "!self".
	CBaseEntity *ResolveSpecialName(const char *name, CBaseEntity *searchingEntity, CBaseEntity *activator,
									CBaseEntity *caller);

protected:
	void OnAddEntity(IHandleEntity *entity, CBaseHandle handle) override;
	void OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle) override;

private:
	// The entry a search starts from: after the start entity, or the head.
	const CEntityListEntry *SearchStart(const CBaseEntity *start) const;
	// The player entity of a client index (1..max clients), or null.
	CBaseEntity *PlayerAtClientIndex(int clientIndex) const;

	int32 m_iHighestEnt;
	int32 m_iNumEnts;
	int32 m_iNumEdicts;
	bool m_bReleasingDeleteList;
	CUtlVector<IEntityListener *> m_EntityListeners;
	CUtlVector<IServerNetworkable *> m_DeleteList;
};

extern CGlobalEntityList gEntList;
