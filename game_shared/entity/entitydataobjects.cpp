// The data-object stores and the game system that owns them, for both
// libraries; the server's build also holds its entity's data-object
// operations (the client's entity has its own, under the client's names).
#include "game_shared/entity/entitydataobjects.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "sharedentity.h"
#include "tier0/dbg.h"
#include "tier0/memalloc.h"

CDataObjectAccessSystem g_DataObjectAccessSystem;

// ---------------------------------------------------------------------------
// The stores.

namespace
{
// What a record refers to outside itself is released before the record is
// freed: only the position-watcher record owns something (its list in the
// watcher table).
template <class T>
void ReleaseRecordContents(T *record)
{
}

#ifndef CLIENT_DLL
template <>
void ReleaseRecordContents<CPositionWatcherList>(CPositionWatcherList *record)
{
	ReleasePositionWatcherList(record);
}
#endif

// A new record: all zero, except that a position-watcher record names no
// list yet (the watcher table's list 0 belongs to whoever got it first).
template <class T>
void InitRecord(T *record)
{
}

template <>
void InitRecord<CPositionWatcherList>(CPositionWatcherList *record)
{
	record->m_hWatcherList = 0xFFFF;
}

// The room a store has from the start: records in its pool's blob (the pool
// adds blobs of that size when they run out) and entries in each bucket.
template <class T>
struct StoreRoom
{
	static constexpr int RECORDS = 16;
	static constexpr int BUCKET_ENTRIES = 0;
	static constexpr const char *NAME = "CEntityDataInstantiator";
};
template <>
struct StoreRoom<touchlink_t>
{
	static constexpr int RECORDS = 256;
	static constexpr int BUCKET_ENTRIES = 8;
	static constexpr const char *NAME = "CEntityDataInstantiator<touchlink_t>";
};
template <>
struct StoreRoom<groundlink_t>
{
	static constexpr int RECORDS = 256;
	static constexpr int BUCKET_ENTRIES = 8;
	static constexpr const char *NAME = "CEntityDataInstantiator<groundlink_t>";
};
} // namespace

template <class T>
CEntityDataInstantiator<T>::CEntityDataInstantiator()
	: m_Records(sizeof(T), StoreRoom<T>::RECORDS, CFixedBlockPool::GROW_SLOW, StoreRoom<T>::NAME)
{
	if (StoreRoom<T>::BUCKET_ENTRIES > 0)
	{
		for (CUtlVector<Entry> &bucket : m_Buckets)
			bucket.EnsureCapacity(StoreRoom<T>::BUCKET_ENTRIES);
	}
}

template <class T>
CEntityDataInstantiator<T>::~CEntityDataInstantiator()
{
	for (int bucket = 0; bucket < NUM_BUCKETS; bucket++)
	{
		CUtlVector<Entry> &entries = m_Buckets[bucket];
		for (int i = 0; i < entries.Count(); i++)
			FreeRecord(entries[i].m_pRecord);
		entries.Purge();
	}
}

template <class T>
int CEntityDataInstantiator<T>::Bucket(const void *entity)
{
	// Entities are at least 16-byte aligned: the low bits carry nothing, so
	// the address is folded before it is masked.
	const uintptr_t address = reinterpret_cast<uintptr_t>(entity);
	const uint32 key = static_cast<uint32>((address >> 4) ^ (address >> 10) ^ (address >> 16));
	return static_cast<int>(key & (NUM_BUCKETS - 1));
}

template <class T>
void CEntityDataInstantiator<T>::FreeRecord(T *record)
{
	ReleaseRecordContents(record);
	record->~T();
	m_Records.Free(record);
}

template <class T>
void *CEntityDataInstantiator<T>::GetObject(const void *entity)
{
	const CUtlVector<Entry> &entries = m_Buckets[Bucket(entity)];
	for (int i = 0; i < entries.Count(); i++)
	{
		if (entries[i].m_pEntity == entity)
			return entries[i].m_pRecord;
	}
	return nullptr;
}

template <class T>
void *CEntityDataInstantiator<T>::CreateObject(const void *entity)
{
	if (void *existing = GetObject(entity))
		return existing;
	void *block = m_Records.Alloc(sizeof(T));
	if (!block)
		return nullptr;
	T *record = new (block) T;
	std::memset(static_cast<void *>(record), 0, sizeof(T));
	InitRecord(record);
	Entry entry;
	entry.m_pEntity = entity;
	entry.m_pRecord = record;
	m_Buckets[Bucket(entity)].AddToTail(entry);
	return record;
}

template <class T>
void CEntityDataInstantiator<T>::DestroyObject(const void *entity)
{
	CUtlVector<Entry> &entries = m_Buckets[Bucket(entity)];
	for (int i = 0; i < entries.Count(); i++)
	{
		if (entries[i].m_pEntity != entity)
			continue;
		T *record = entries[i].m_pRecord;
		entries.Remove(i);
		FreeRecord(record);
		return;
	}
}

template <class T>
int CEntityDataInstantiator<T>::Count() const
{
	int count = 0;
	for (int bucket = 0; bucket < NUM_BUCKETS; bucket++)
		count += m_Buckets[bucket].Count();
	return count;
}

template class CEntityDataInstantiator<groundlink_t>;
template class CEntityDataInstantiator<touchlink_t>;
template class CEntityDataInstantiator<StepSimulationData>;
template class CEntityDataInstantiator<ModelWidthScale>;
template class CEntityDataInstantiator<CPositionWatcherList>;
template class CEntityDataInstantiator<physicspushlist_t>;

// ---------------------------------------------------------------------------
// The game system.

namespace
{
bool IsAddressableType(int type)
{
	return type >= 0 && type < MAX_DATAOBJECT_TYPES;
}

template <class T>
void CreateStoreIfEmpty(IEntityDataInstantiator *&slot)
{
	if (!slot)
		slot = new CEntityDataInstantiator<T>();
}
} // namespace

CDataObjectAccessSystem::CDataObjectAccessSystem() : CAutoGameSystem(nullptr)
{
	for (int type = 0; type < MAX_DATAOBJECT_TYPES; type++)
		m_Stores[type] = nullptr;
}

// The stores are left to the end of the process: at exit the watcher table
// that position-watcher records refer to may already be gone.
CDataObjectAccessSystem::~CDataObjectAccessSystem() = default;

bool CDataObjectAccessSystem::InitSystem()
{
	CreateStoreIfEmpty<groundlink_t>(m_Stores[DATAOBJECT_GROUNDLINK]);
	CreateStoreIfEmpty<touchlink_t>(m_Stores[DATAOBJECT_TOUCHLINK]);
	CreateStoreIfEmpty<StepSimulationData>(m_Stores[DATAOBJECT_STEPSIMULATION]);
	CreateStoreIfEmpty<ModelWidthScale>(m_Stores[DATAOBJECT_MODELWIDTHSCALE]);
	CreateStoreIfEmpty<CPositionWatcherList>(m_Stores[DATAOBJECT_POSITIONWATCHER]);
	CreateStoreIfEmpty<physicspushlist_t>(m_Stores[DATAOBJECT_PHYSICSPUSHLIST]);
	return true;
}

void CDataObjectAccessSystem::ShutdownSystem()
{
	for (int type = 0; type < MAX_DATAOBJECT_TYPES; type++)
	{
		delete m_Stores[type];
		m_Stores[type] = nullptr;
	}
}

void *CDataObjectAccessSystem::GetObject(int type, const void *entity)
{
	if (!IsAddressableType(type) || !m_Stores[type])
		return nullptr;
	return m_Stores[type]->GetObject(entity);
}

void *CDataObjectAccessSystem::CreateObject(int type, const void *entity)
{
	if (!IsAddressableType(type) || !m_Stores[type])
		return nullptr;
	return m_Stores[type]->CreateObject(entity);
}

void CDataObjectAccessSystem::DestroyObject(int type, const void *entity)
{
	if (!IsAddressableType(type) || !m_Stores[type])
		return;
	m_Stores[type]->DestroyObject(entity);
}

bool CDataObjectAccessSystem::HasStore(int type) const
{
	return IsAddressableType(type) && m_Stores[type] != nullptr;
}

#ifndef CLIENT_DLL
// ---------------------------------------------------------------------------
// The entity's operations.

bool CBaseEntity::HasAttachedDataObject(int type) const
{
	if (!IsAddressableType(type))
		return false;
	return (m_fDataObjectTypes & (1u << type)) != 0;
}

void *CBaseEntity::FindAttachedDataObject(int type)
{
	if (!HasAttachedDataObject(type))
		return nullptr;
	return g_DataObjectAccessSystem.GetObject(type, this);
}

void *CBaseEntity::CreateAttachedDataObject(int type)
{
	if (!IsAddressableType(type))
	{
		AssertMsg(false, "CreateAttachedDataObject: data-object type out of range");
		return nullptr;
	}
	MarkDataObjectType(type);
	return g_DataObjectAccessSystem.CreateObject(type, this);
}

void CBaseEntity::DestroyAttachedDataObject(int type)
{
	if (!HasAttachedDataObject(type))
		return;
	g_DataObjectAccessSystem.DestroyObject(type, this);
	ClearDataObjectType(type);
}

void CBaseEntity::DestroyAllAttachedDataObjects()
{
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; type++)
		DestroyAttachedDataObject(type);
}

void CBaseEntity::MarkDataObjectType(int type)
{
	if (IsAddressableType(type))
		m_fDataObjectTypes |= 1u << type;
}

void CBaseEntity::ClearDataObjectType(int type)
{
	if (IsAddressableType(type))
		m_fDataObjectTypes &= ~(1u << type);
}
#endif
