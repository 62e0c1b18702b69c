// Clients of the engine's data cache (public/engine/idatacache.h).
//
// CDefaultDataCacheClient answers no to both of the cache's questions.
//
// CManagedDataCacheClient<Storage, Params> keeps one section of objects of
// a storage type the client makes itself. The storage type provides
//   static Storage *CreateResource(const Params &params);
//   static unsigned int EstimatedSize(const Params &params);
//   void DestroyResource();        // frees the object
//   unsigned int Size() const;     // what the cache counts for it
// and the object is both the item's client id and its data. Whenever the
// cache drops or removes an item with notification (kinds 1 to 3), the
// object is destroyed.
#pragma once

#include <cstdio>

#include "engine/idatacache.h"

class CDefaultDataCacheClient : public IDataCacheClient
{
public:
	bool HandleCacheNotification(const DataCacheNotification_t &notification) override { return false; }
	bool DescribeCachedItem(void *clientId, const void *itemData, char *buffer, int size) override { return false; }

protected:
	~CDefaultDataCacheClient() = default;
};

template <class Storage, class Params>
class CManagedDataCacheClient : public CDefaultDataCacheClient
{
public:
	// Adds the section (once) to the cache.
	void Init(IDataCache *cache, const char *sectionName, const DataCacheLimits_t &limits)
	{
		if (!m_pCache && cache)
			m_pCache = cache->AddSection(this, sectionName, limits);
	}
	// Removes the section, dropping every item with notification.
	void Shutdown()
	{
		if (!m_pCache)
			return;
		IDataCache *shared = m_pCache->GetSharedCache();
		// The section's name dies with the section: keep a copy.
		char name[64];
		snprintf(name, sizeof(name), "%s", m_pCache->GetName());
		m_pCache = nullptr;
		if (shared)
			shared->RemoveSection(name, true);
	}
	IDataCacheSection *Section() const { return m_pCache; }

	// A new object added to the section, unlocked; its handle (none
	// without a section).
	DataCacheHandle_t CacheCreate(const Params &params)
	{
		if (!m_pCache)
			return DC_INVALID_HANDLE;
		m_pCache->EnsureCapacity(Storage::EstimatedSize(params), 1);
		Storage *object = Storage::CreateResource(params);
		DataCacheHandle_t handle = DC_INVALID_HANDLE;
		if (!m_pCache->Add(object, object, object->Size(), &handle, 0))
			object->DestroyResource();
		return handle;
	}
	// The object, locked; null when the cache dropped it.
	Storage *CacheLock(DataCacheHandle_t handle)
	{
		return m_pCache ? static_cast<Storage *>(m_pCache->Lock(handle)) : nullptr;
	}
	int CacheUnlock(DataCacheHandle_t handle) { return m_pCache ? m_pCache->Unlock(handle) : -1; }
	int CacheBreakLock(DataCacheHandle_t handle) { return m_pCache ? m_pCache->BreakLock(handle) : 0; }
	void CacheTouch(DataCacheHandle_t handle)
	{
		if (m_pCache)
			m_pCache->Touch(handle);
	}
	void CacheRemove(DataCacheHandle_t handle)
	{
		if (m_pCache)
			m_pCache->Remove(handle, true);
	}
	void CacheFlush()
	{
		if (m_pCache)
			m_pCache->Flush(true, true);
	}

	bool HandleCacheNotification(const DataCacheNotification_t &notification) override
	{
		switch (notification.type)
		{
		case DC_AGE_DISCARD:
		case DC_FLUSH_DISCARD:
		case DC_REMOVED:
			static_cast<Storage *>(notification.clientId)->DestroyResource();
			return true;
		default:
			return CDefaultDataCacheClient::HandleCacheNotification(notification);
		}
	}

protected:
	~CManagedDataCacheClient() = default;
	IDataCacheSection *m_pCache = nullptr;
};
