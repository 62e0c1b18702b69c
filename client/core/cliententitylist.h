// The client entity list: the handle slots (CBaseEntityList, shared with the
// server) with the client's bookkeeping on top - the engine-facing lookups
// of IClientEntityList ("VClientEntityList003"), a list of every
// C_BaseEntity for fast passes, the entities that want to know when they
// leave the visible set, and listeners told when entities come and go.
//
// Slots 0..2047 hold networked entities at their server index, 2049..4095
// client-only ones (a full set of client-only slots refuses the next entity
// with a warning). Every lookup by index answers null for an index outside
// 0..4095 (console numbers reach them); every lookup by handle answers null
// for -1 and stale handles. The list never owns an entity: an entity's
// release operation destroys it.
#pragma once

#include "game/icliententity.h"
#include "game/icliententitylist.h"
#include "game_shared/entity/baseentitylist.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlmap.h"
#include "tier1/utlvector.h"

class C_BaseEntity;
class ICollideable;

// Told when client entities come and go.
class IClientEntityListener
{
public:
	virtual void EntityCreated(C_BaseEntity *entity) {}
	virtual void EntityDeleted(C_BaseEntity *entity) {}

protected:
	~IClientEntityListener() = default;
};

// One entity whose renderable has a visibility notifier.
struct PVSNotifierRecord
{
	IVisibilityNotifier *m_pNotifier;
	IClientRenderable *m_pRenderable;
	uint8 m_InPVSStatus;   // 0x1 in the visible set, 0x2 found in it this frame
	unsigned short m_Index; // the record's own index
};

#define INPVS_YES 0x0001
#define INPVS_THISFRAME 0x0002

class CClientEntityList : public CBaseEntityList, public IClientEntityList
{
public:
	// Per slot: the networkable (networked slots only) and the entity's
	// index in the client-entity list (0xFFFF for none).
	struct EntityCacheRecord
	{
		IClientNetworkable *m_pNetworkable;
		unsigned short m_BaseEntitiesIndex;
		// The entity was counted as a saved client-only one when it came:
		// its removal (from the entity base's destructor, where its own
		// capabilities no longer answer) uncounts it by this.
		bool m_bCountedSaved;
	};

	CClientEntityList();
	~CClientEntityList() override;

	// IClientEntityList
	IClientNetworkable *GetNetworkableAt(int index) override;
	IClientNetworkable *GetNetworkableByHandle(CBaseHandle handle) override;
	IClientUnknown *GetUnknownByHandle(CBaseHandle handle) override;
	IClientEntity *GetClientEntityAt(int index) override;
	IClientEntity *GetClientEntityByHandle(CBaseHandle handle) override;
	int CountEntities(bool includeSavedClientEntities) override;
	int GetHighestUsedIndex() override { return m_iMaxUsedServerIndex; }
	void SetMaxEntityCount(int count) override { m_iMaxServerEnts = count; }
	int GetMaxEntityCount() override { return m_iMaxServerEnts; }

	// Lookups inside the client.
	C_BaseEntity *GetEntityAtIndex(int index);
	ICollideable *GetCollideableAtIndex(int index);
	C_BaseEntity *GetEntityFromHandle(CBaseHandle handle);
	IClientRenderable *GetRenderableFromHandle(CBaseHandle handle);
	ICollideable *GetCollideableFromHandle(CBaseHandle handle);
	IClientThinkable *GetThinkableFromHandle(CBaseHandle handle);
	// The entity index of the entity a handle names; -1 for none.
	int HandleToEntityIndex(CBaseHandle handle);

	// The active list's first handle (-1 when empty); the first slot, and
	// the slot after an entity's, whose entity is a C_BaseEntity (null at
	// the end; NextEntity(null) is FirstEntity()).
	CBaseHandle FirstHandle() const;
	C_BaseEntity *FirstEntity();
	C_BaseEntity *NextEntity(C_BaseEntity *entity);

	// Appends a listener unless present; removes its first occurrence.
	void AddListener(IClientEntityListener *listener);
	void RemoveListener(IClientEntityListener *listener);

	// Releases every entity (level unload) and resets the counters.
	void ReleaseAllEntities();

	// The visibility-notifier records, for the render-end pass.
	CUtlLinkedList<PVSNotifierRecord, unsigned short> &GetPVSNotifiers() { return m_PVSNotifyInfos; }

	// The C_BaseEntity list, walked by the iterators.
	const CUtlLinkedList<C_BaseEntity *, unsigned short> &GetBaseEntities() const { return m_BaseEntities; }

protected:
	void OnAddEntity(IHandleEntity *entity, CBaseHandle handle) override;
	void OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle) override;

private:
	void AddVisibilityNotifier(IClientUnknown *unknown);
	void RemoveVisibilityNotifier(IClientUnknown *unknown);
	// Slots 2047 down to 0: the first occupied one other than the slot being
	// emptied; -1 when none.
	void RecomputeHighestIndex(int removingIndex);
	// The slot's entity as an unknown; null outside 0..4095 and for an
	// empty slot.
	IClientUnknown *UnknownAt(int index) const;
	// The entity a handle resolves to, as an unknown (the lookups inside the
	// list call this, not the virtual GetUnknownByHandle).
	IClientUnknown *UnknownOf(CBaseHandle handle) const { return static_cast<IClientUnknown *>(LookupEntity(handle)); }
	static bool PointerLess(IClientUnknown *const &a, IClientUnknown *const &b) { return a < b; }

	CUtlVector<IClientEntityListener *> m_entityListeners;
	int32 m_iNumServerEnts;          // entities in slots 0..2047
	int32 m_iMaxServerEnts;          // what the engine stored
	int32 m_iNumClientNonNetworkable; // saved client-only entities (FCAP_SAVE_NON_NETWORKABLE)
	int32 m_iMaxUsedServerIndex;     // -1 when none
	EntityCacheRecord m_EntityCacheInfo[NUM_ENT_ENTRIES];
	CUtlLinkedList<C_BaseEntity *, unsigned short> m_BaseEntities;
	CUtlLinkedList<PVSNotifierRecord, unsigned short> m_PVSNotifyInfos;
	CUtlMap<IClientUnknown *, unsigned short> m_PVSNotifierMap;
};

// The client entity list, as the client list and as the base list (one
// object).
extern CClientEntityList *cl_entitylist;
extern CBaseEntityList *g_pEntityList;

// Walks every entry of the client-entity list in the order added. Holds
// only the index of the next entry, so the entry just returned may be
// removed while iterating.
class ClientEntityIterator
{
public:
	explicit ClientEntityIterator(const CClientEntityList *list = cl_entitylist);
	// The next entity, or null at the end (inline: the walk is a hot loop).
	C_BaseEntity *Next()
	{
		const CUtlLinkedList<C_BaseEntity *, unsigned short> &entities = m_pList->GetBaseEntities();
		if (m_CurBaseEntity == entities.InvalidIndex())
			return nullptr;
		C_BaseEntity *entity = entities[m_CurBaseEntity];
		m_CurBaseEntity = entities.Next(m_CurBaseEntity);
		return entity;
	}

private:
	const CClientEntityList *m_pList;
	unsigned short m_CurBaseEntity;
};

// The same, skipping entities whose networkable reports them dormant.
class NonDormantEntityIterator
{
public:
	explicit NonDormantEntityIterator(const CClientEntityList *list = cl_entitylist);
	C_BaseEntity *Next();

private:
	const CClientEntityList *m_pList;
	unsigned short m_CurBaseEntity;
};
