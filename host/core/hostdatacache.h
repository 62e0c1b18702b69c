// The engine's data cache ("VDataCache003", public/engine/idatacache.h):
// sections by name, each with its client, its limits and its items.
//
// Items are kept in the order of their last use (Add, Touch and Lock use an
// item). A section is over its limits when its items' bytes exceed the
// maximum bytes or their count the maximum items; EnsureCapacity and Add
// then drop the least recently used unlocked items, one at a time, each
// with a DC_AGE_DISCARD notification, until the section is within its
// limits (counting what EnsureCapacity makes room for), or no unlocked item
// is left, or the minimum bytes and items would be undercut. Add never drops
// the item it adds. A client is told about an item after it has left the
// section, so the client may free the item's memory at once.
//
// Handles count up from 1 over the whole cache and are never reused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/idatacache.h"
#include "host/core/hostapi.h"

class HOST_API CHostDataCache final : public IDataCache
{
public:
	CHostDataCache();
	// Sections left are removed without notification: their clients may be
	// gone already.
	~CHostDataCache();
	CHostDataCache(const CHostDataCache &) = delete;
	CHostDataCache &operator=(const CHostDataCache &) = delete;

	IDataCacheSection *AddSection(IDataCacheClient *client, const char *name, const DataCacheLimits_t &limits,
		int options = 0) override;
	void RemoveSection(const char *name, bool unloadAll = true) override;

	// For reports and tests: the section of that name (null for none), and
	// what a section holds.
	IDataCacheSection *FindSection(const char *name);
	int SectionCount() const { return static_cast<int>(m_Sections.size()); }
	static int ItemCount(IDataCacheSection *section);
	static uint32 ByteCount(IDataCacheSection *section);
	static int LockCount(IDataCacheSection *section, DataCacheHandle_t handle);

	class Section;

private:
	DataCacheHandle_t NextHandle() { return ++m_LastHandle; }
	std::vector<std::unique_ptr<Section>> m_Sections;
	DataCacheHandle_t m_LastHandle = 0;
};
