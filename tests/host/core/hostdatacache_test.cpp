// The engine's data cache: sections, the least recently used unlocked items
// dropped past the limits, locks, removal and flushing, each with the
// client told.
#include "host/core/hostdatacache.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// A client that notes every notification: its kind and the item's id.
class CRecordingClient final : public IDataCacheClient
{
public:
	bool HandleCacheNotification(const DataCacheNotification_t &notification) override
	{
		// The id comes back out of the pointer that Id made from it, so it is only cast and never
		// dereferenced. The pairs keep the order of the calls, which lets a test compare the whole
		// sequence at once.
		m_Heard.emplace_back(notification.type, static_cast<int>(reinterpret_cast<intptr_t>(notification.clientId)));
		return true;
	}
	bool DescribeCachedItem(void *, const void *, char *, int) override { return false; }
	std::vector<std::pair<int, int>> m_Heard;
};

// Packs a small number into a pointer, so items need no real storage and a returned pointer shows
// which item it belongs to.
void *Id(int id)
{
	return reinterpret_cast<void *>(static_cast<intptr_t>(id));
}

class DataCacheTest : public testing::Test
{
protected:
	// The item limit defaults to the largest uint32, which leaves the byte limit as the only one
	// that can be reached. The name is fixed, so a test can call this only once per cache.
	IDataCacheSection *Section(uint32 maxBytes, uint32 maxItems = 0xFFFFFFFFu)
	{
		return m_Cache.AddSection(&m_Client, "Test", DataCacheLimits_t{maxBytes, maxItems, 0, 0});
	}
	DataCacheHandle_t Add(IDataCacheSection *section, int id, uint32 size)
	{
		// EXPECT is used because gtest's ASSERT macros return void and this method returns a
		// handle.
		DataCacheHandle_t handle = DC_INVALID_HANDLE;
		EXPECT_TRUE(section->Add(Id(id), Id(id), size, &handle));
		return handle;
	}
	CHostDataCache m_Cache;
	CRecordingClient m_Client;
};

TEST_F(DataCacheTest, TheLeastRecentlyUsedUnlockedItemsGoPastTheLimit)
{
	IDataCacheSection *section = Section(100);
	const DataCacheHandle_t a = Add(section, 1, 40);
	const DataCacheHandle_t b = Add(section, 2, 40);
	section->Touch(a); // b is now the oldest
	// 40 + 40 + 40 = 120 bytes is over 100, so one item must go; dropping b leaves 80.
	const DataCacheHandle_t c = Add(section, 3, 40);
	EXPECT_EQ(m_Client.m_Heard, (std::vector<std::pair<int, int>>{{DC_AGE_DISCARD, 2}}));
	EXPECT_EQ(section->Lock(b), nullptr) << "a dropped item's handle finds nothing";
	// This lock is not released, and it is what keeps a in the section for the rest of the test.
	EXPECT_EQ(section->Lock(a), Id(1));
	// A locked item stays: making room for 40 more drops c only.
	section->EnsureCapacity(40, 1);
	// With a and c the section holds 80 bytes, and 40 more would make 120. c goes although it is
	// newer, because a is locked.
	EXPECT_EQ(m_Client.m_Heard.back(), (std::pair<int, int>{DC_AGE_DISCARD, 3}));
	EXPECT_EQ(section->Lock(c), nullptr);
	EXPECT_EQ(CHostDataCache::ItemCount(section), 1);
	// An item larger than the section stays while it is the newest.
	Add(section, 4, 500);
	EXPECT_EQ(CHostDataCache::ItemCount(section), 2);
	// The locked 40 bytes of a plus the new 500, well past the limit of 100.
	EXPECT_EQ(CHostDataCache::ByteCount(section), 540u);
}

TEST_F(DataCacheTest, TheItemLimitCountsToo)
{
	IDataCacheSection *section = Section(0xFFFFFFFFu, 2);
	Add(section, 1, 1);
	Add(section, 2, 1);
	Add(section, 3, 1);
	EXPECT_EQ(m_Client.m_Heard, (std::vector<std::pair<int, int>>{{DC_AGE_DISCARD, 1}}));
}

TEST_F(DataCacheTest, LocksCountAndBreakingThemLeavesTheItemUnlocked)
{
	IDataCacheSection *section = Section(1000);
	const DataCacheHandle_t a = Add(section, 1, 10);
	section->Lock(a);
	section->Lock(a);
	EXPECT_EQ(CHostDataCache::LockCount(section, a), 2);
	EXPECT_EQ(section->Unlock(a), 1);
	// BreakLock returns the number of locks it cleared: two were taken and one was given back.
	EXPECT_EQ(section->BreakLock(a), 1);
	EXPECT_EQ(section->Unlock(a), 0) << "never below none";
	// -1 tells an unknown handle from a known item with no locks left, which gives 0.
	EXPECT_EQ(section->Unlock(DC_INVALID_HANDLE), -1);
}

TEST_F(DataCacheTest, FlushDropsTheUnlockedAndRemoveTakesAnyWithItsOwnKind)
{
	IDataCacheSection *section = Section(1000);
	const DataCacheHandle_t a = Add(section, 1, 10);
	const DataCacheHandle_t b = Add(section, 2, 10);
	Add(section, 3, 10);
	section->Lock(a);
	section->Flush(true, true);
	EXPECT_EQ(m_Client.m_Heard, (std::vector<std::pair<int, int>>{{DC_FLUSH_DISCARD, 2}, {DC_FLUSH_DISCARD, 3}}));
	// The flush already dropped b, so its old handle removes nothing.
	EXPECT_FALSE(section->Remove(b, true));
	// Unlike the flush, Remove takes a while it is still locked.
	EXPECT_TRUE(section->Remove(a, true));
	EXPECT_EQ(m_Client.m_Heard.back(), (std::pair<int, int>{DC_REMOVED, 1}));
	const DataCacheHandle_t d = Add(section, 4, 10);
	EXPECT_TRUE(section->Remove(d, false));
	// Two flushed items and the removal of a make three, so neither the failed removal of b nor
	// the quiet one of d was told.
	EXPECT_EQ(m_Client.m_Heard.size(), 3u) << "removed without a word";
}

TEST_F(DataCacheTest, SectionsAreFoundByNameAndRemovingOneFlushesEveryItem)
{
	IDataCacheSection *section = Section(1000);
	// Only the case differs from the existing "Test", so names are compared without regard to
	// case.
	EXPECT_EQ(m_Cache.AddSection(&m_Client, "TEST", DataCacheLimits_t{1, 1, 0, 0}), nullptr) << "name in use";
	EXPECT_EQ(m_Cache.AddSection(nullptr, "Other", DataCacheLimits_t{1, 1, 0, 0}), nullptr);
	EXPECT_EQ(section->GetSharedCache(), &m_Cache);
	EXPECT_STREQ(section->GetName(), "Test");
	const DataCacheHandle_t a = Add(section, 1, 10);
	Add(section, 2, 10);
	section->Lock(a); // locked, and now the most recently used
	m_Cache.RemoveSection("test");
	// The locked item goes too, told as a flush and not as DC_REMOVED. Without the lock above,
	// item 1 would be the older one and come first.
	EXPECT_EQ(m_Client.m_Heard, (std::vector<std::pair<int, int>>{{DC_FLUSH_DISCARD, 2}, {DC_FLUSH_DISCARD, 1}}));
	EXPECT_EQ(m_Cache.FindSection("Test"), nullptr);
	EXPECT_EQ(m_Cache.SectionCount(), 0);
}
} // namespace
