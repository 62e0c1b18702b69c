/*
 * Keeps client data by handle in named sections. Each section is a vector of items ordered by last
 * use, with a running byte total beside it. Adding an item or asking for room leads to Trim, which
 * takes old unlocked items out through TakeOut and tells the client through Notify only
 * afterwards. The cache owns the sections and numbers the handles for them, while each section
 * looks its own handles up by a linear search. Only pointers to the clients' data are stored; that
 * memory is neither copied nor freed here.
 */
#include "host/core/hostdatacache.h"

#include <algorithm>
#include <strings.h>

// The client is the game library's object: no dynamic type check on calls
// into it.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// Holds plain pointers to the cache, which owns the section, and to the client, which must stay
// alive as long as a call here can notify it.
class CHostDataCache::Section final : public IDataCacheSection
{
public:
	Section(CHostDataCache *cache, IDataCacheClient *client, const char *name, const DataCacheLimits_t &limits)
		: m_pCache(cache), m_pClient(client), m_Name(name), m_Limits(limits)
	{
	}

	IDataCache *GetSharedCache() override { return m_pCache; }
	const char *GetName() override { return m_Name.c_str(); }

	void EnsureCapacity(uint32 bytes, uint32 items) override { Trim(bytes, items, DC_INVALID_HANDLE); }

	bool Add(void *clientId, const void *data, uint32 size, DataCacheHandle_t *handle, uint32 flags) override
	{
		// Cleared first, so a refused add leaves the caller an invalid handle and not an old
		// value.
		if (handle)
			*handle = DC_INVALID_HANDLE;
		if (!clientId)
			return false;
		Item item;
		item.m_Handle = m_pCache->NextHandle();
		item.m_pClientId = clientId;
		item.m_pData = data;
		item.m_nSize = size;
		m_Items.push_back(item);
		m_nBytes += size;
		// Handed out before Trim, whose discard notifications run client code that may already
		// look at the handle.
		if (handle)
			*handle = item.m_Handle;
		Trim(0, 0, item.m_Handle);
		return true;
	}

	void Touch(DataCacheHandle_t handle) override
	{
		const size_t at = Find(handle);
		if (at != kNone)
			MakeNewest(at);
	}

	void *Lock(DataCacheHandle_t handle) override
	{
		const size_t at = Find(handle);
		if (at == kNone)
			return nullptr;
		++m_Items[at].m_nLocks;
		// Read before MakeNewest, which rotates the item to the end and leaves another item at
		// this index.
		void *data = const_cast<void *>(m_Items[at].m_pData);
		MakeNewest(at);
		return data;
	}

	// Answers the locks that are left: 0 also for an item that had none, -1 for a handle not in
	// this section.
	int Unlock(DataCacheHandle_t handle) override
	{
		const size_t at = Find(handle);
		if (at == kNone)
			return -1;
		if (m_Items[at].m_nLocks > 0)
			--m_Items[at].m_nLocks;
		return m_Items[at].m_nLocks;
	}

	int BreakLock(DataCacheHandle_t handle) override
	{
		const size_t at = Find(handle);
		if (at == kNone)
			return 0;
		const int locks = m_Items[at].m_nLocks;
		m_Items[at].m_nLocks = 0;
		return locks;
	}

	bool Remove(DataCacheHandle_t handle, bool notify) override
	{
		const size_t at = Find(handle);
		if (at == kNone)
			return false;
		const Item item = TakeOut(at);
		if (notify)
			Notify(DC_REMOVED, item);
		return true;
	}

	void Flush(bool unlockedOnly, bool notify) override
	{
		std::vector<Item> dropped;
		for (size_t i = 0; i < m_Items.size();)
		{
			// TakeOut moves the following item into place i, so the index advances only past an
			// item that stays.
			if (unlockedOnly && m_Items[i].m_nLocks > 0)
				++i;
			else
				dropped.push_back(TakeOut(i));
		}
		// Told after the scan, because client code may call back into the section and change
		// m_Items.
		if (notify)
		{
			for (const Item &item : dropped)
				Notify(DC_FLUSH_DISCARD, item);
		}
	}

	int ItemCount() const { return static_cast<int>(m_Items.size()); }
	uint32 ByteCount() const { return static_cast<uint32>(m_nBytes); }
	int LockCount(DataCacheHandle_t handle) const
	{
		const size_t at = Find(handle);
		return at == kNone ? -1 : m_Items[at].m_nLocks;
	}

private:
	static constexpr size_t kNone = static_cast<size_t>(-1);
	struct Item
	{
		DataCacheHandle_t m_Handle = DC_INVALID_HANDLE;
		void *m_pClientId = nullptr;
		const void *m_pData = nullptr;
		uint32 m_nSize = 0;
		int m_nLocks = 0;
	};

	size_t Find(DataCacheHandle_t handle) const
	{
		if (handle == DC_INVALID_HANDLE)
			return kNone;
		for (size_t i = 0; i < m_Items.size(); ++i)
		{
			if (m_Items[i].m_Handle == handle)
				return i;
		}
		return kNone;
	}

	// Oldest use first: the item goes to the end.
	void MakeNewest(size_t at) { std::rotate(m_Items.begin() + static_cast<ptrdiff_t>(at), m_Items.begin() + static_cast<ptrdiff_t>(at) + 1, m_Items.end()); }

	// The one place where an item leaves the vector; lowering the total here keeps m_nBytes equal
	// to the sum of the items' sizes.
	Item TakeOut(size_t at)
	{
		const Item item = m_Items[at];
		m_Items.erase(m_Items.begin() + static_cast<ptrdiff_t>(at));
		m_nBytes -= item.m_nSize;
		return item;
	}

	bool OverLimits(uint64 extraBytes, uint64 extraItems) const
	{
		return m_nBytes + extraBytes > m_Limits.nMaxBytes || m_Items.size() + extraItems > m_Limits.nMaxItems;
	}

	// Drops the oldest unlocked items (never the one kept) while the section
	// with the extra bytes and items would be over its limits.
	void Trim(uint32 extraBytes, uint32 extraItems, DataCacheHandle_t keep)
	{
		std::vector<Item> dropped;
		size_t at = 0;
		// With a maximum of 100 bytes and items of 50 and 30, room for 60 more makes 140, so the
		// 50 goes and 30 + 60 = 90 fits. Were the minimum 40 bytes, the 30 left would undercut it
		// and the loop would end with nothing dropped.
		while (OverLimits(extraBytes, extraItems) && at < m_Items.size())
		{
			const Item &item = m_Items[at];
			if (item.m_nLocks > 0 || item.m_Handle == keep)
			{
				++at;
				continue;
			}
			if (m_nBytes - item.m_nSize < m_Limits.nMinBytes || m_Items.size() - 1 < m_Limits.nMinItems)
				break;
			dropped.push_back(TakeOut(at));
		}
		for (const Item &item : dropped)
			Notify(DC_AGE_DISCARD, item);
	}

	NO_DYNAMIC_TYPE_CHECK void Notify(DataCacheNotificationType_t type, const Item &item)
	{
		if (!m_pClient)
			return;
		DataCacheNotification_t notification{type, m_Name.c_str(), item.m_pClientId, item.m_pData, item.m_nSize};
		m_pClient->HandleCacheNotification(notification);
	}

	CHostDataCache *m_pCache;
	IDataCacheClient *m_pClient;
	std::string m_Name;
	DataCacheLimits_t m_Limits;
	std::vector<Item> m_Items;
	uint64 m_nBytes = 0;

	friend class CHostDataCache;
};

CHostDataCache::CHostDataCache() = default;
// Defined here, where Section is a complete type, as deleting the unique_ptr elements requires.
CHostDataCache::~CHostDataCache() = default;

IDataCacheSection *CHostDataCache::AddSection(IDataCacheClient *client, const char *name,
	const DataCacheLimits_t &limits, int options)
{
	// Names are compared without regard to case, so "Models" is refused while "models" exists.
	if (!client || !name || !*name || FindSection(name))
		return nullptr;
	m_Sections.push_back(std::make_unique<Section>(this, client, name, limits));
	return m_Sections.back().get();
}

void CHostDataCache::RemoveSection(const char *name, bool unloadAll)
{
	for (size_t i = 0; name && i < m_Sections.size(); ++i)
	{
		if (strcasecmp(m_Sections[i]->m_Name.c_str(), name) != 0)
			continue;
		// Out of the list first: a client's notification cannot reach it.
		std::unique_ptr<Section> section = std::move(m_Sections[i]);
		m_Sections.erase(m_Sections.begin() + static_cast<ptrdiff_t>(i));
		// Without unloadAll the items vanish unannounced. Either way the section is destroyed on
		// return, and pointers to it that AddSection or FindSection gave out are dead.
		if (unloadAll)
			section->Flush(false, true);
		return;
	}
}

IDataCacheSection *CHostDataCache::FindSection(const char *name)
{
	for (const std::unique_ptr<Section> &section : m_Sections)
	{
		if (name && strcasecmp(section->m_Name.c_str(), name) == 0)
			return section.get();
	}
	return nullptr;
}

int CHostDataCache::ItemCount(IDataCacheSection *section)
{
	return section ? static_cast<Section *>(section)->ItemCount() : 0;
}

uint32 CHostDataCache::ByteCount(IDataCacheSection *section)
{
	return section ? static_cast<Section *>(section)->ByteCount() : 0;
}

int CHostDataCache::LockCount(IDataCacheSection *section, DataCacheHandle_t handle)
{
	return section ? static_cast<Section *>(section)->LockCount(handle) : -1;
}
