#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spewcapture.h"
#include "tier1/datamanager.h"

namespace
{
struct TestResource
{
	int id;
	unsigned int size;
};

// A manager of TestResource records that notes what it destroys.
class CTestManager : public CDataManagerBase
{
public:
	explicit CTestManager(unsigned int budget) : CDataManagerBase(budget) {}
	~CTestManager() override { DestroyAll(); }

	void DestroyResource(void *resource) override
	{
		TestResource *r = static_cast<TestResource *>(resource);
		destroyed.push_back(r->id);
		delete r;
	}
	unsigned int GetResourceSize(void *resource) override
	{
		return static_cast<TestResource *>(resource)->size + sizeSkew;
	}

	// Makes room, takes a slot and stores a new resource, as callers do.
	memhandle_t Create(int id, unsigned int size)
	{
		FreeToFit(size);
		unsigned short slot = AllocateSlot();
		return StoreResourceAt(slot, new TestResource{id, size}, size);
	}

	int Id(memhandle_t h)
	{
		void *r = GetResource(h);
		return r ? static_cast<TestResource *>(r)->id : -1;
	}

	std::vector<int> Ids(bool locked)
	{
		CUtlVector<memhandle_t> handles;
		if (locked)
			GetLockedHandles(handles);
		else
			GetLruHandles(handles);
		std::vector<int> ids;
		for (memhandle_t h : handles)
			ids.push_back(static_cast<int>(h & 0xFFFF)); // slots, without touching
		return ids;
	}

	std::vector<int> destroyed;
	unsigned int sizeSkew = 0;
};

unsigned int Slot(memhandle_t h)
{
	return h & 0xFFFF;
}
} // namespace

TEST(DataManager, EvictsLeastRecentlyUsedToFitTheBudget)
{
	CTestManager mgr(100);
	memhandle_t a = mgr.Create(1, 40);
	memhandle_t b = mgr.Create(2, 40);
	EXPECT_EQ(mgr.UsedSize(), 80u);
	memhandle_t c = mgr.Create(3, 40); // 40 more do not fit: a goes
	EXPECT_EQ(mgr.destroyed, std::vector<int>{1});
	EXPECT_EQ(mgr.UsedSize(), 80u);
	EXPECT_EQ(mgr.GetResource(a), nullptr);
	EXPECT_EQ(mgr.Id(b), 2); // b is now the most recently used
	memhandle_t d = mgr.Create(4, 40);
	EXPECT_EQ(mgr.destroyed, (std::vector<int>{1, 3}));
	EXPECT_EQ(mgr.Id(c), -1);
	EXPECT_EQ(mgr.Id(b), 2);
	EXPECT_EQ(mgr.Id(d), 4);
	// Most recently used first.
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{static_cast<int>(Slot(d)), static_cast<int>(Slot(b))}));
}

TEST(DataManager, OldHandlesStopMatchingWhenTheRecordIsReused)
{
	CTestManager mgr(50);
	memhandle_t a = mgr.Create(1, 50);
	memhandle_t b = mgr.Create(2, 50); // evicts a, then takes a's record
	EXPECT_EQ(Slot(a), Slot(b));
	EXPECT_NE(a, b);
	EXPECT_EQ(mgr.Id(a), -1);
	EXPECT_EQ(mgr.Id(b), 2);
	EXPECT_EQ(mgr.LockByHandle(a), nullptr);
	EXPECT_EQ(mgr.UnlockByHandle(a), 0);
	EXPECT_EQ(mgr.BreakLock(a), 0);
	mgr.DestroyByHandle(a); // stale: b survives
	EXPECT_EQ(mgr.Id(b), 2);
	EXPECT_EQ(mgr.destroyed, std::vector<int>{1});

	// Handles that name no record, or a free record.
	memhandle_t bad[] = {0, 0x00010000, 0x00000063, b & 0xFFFF0000, b + 0x10000};
	for (memhandle_t h : bad)
	{
		EXPECT_EQ(mgr.GetResource(h), nullptr) << std::hex << h;
		EXPECT_EQ(mgr.LockByHandle(h), nullptr) << std::hex << h;
	}
	mgr.DestroyByHandle(b);
	EXPECT_EQ(mgr.Id(b), -1);
	memhandle_t freeRecord = (b & 0xFFFF0000) + 0x10000 + Slot(b); // serial already raised
	EXPECT_EQ(mgr.GetResource(freeRecord), nullptr);
	EXPECT_EQ(mgr.UsedSize(), 0u);
}

TEST(DataManager, LockedResourcesAreNeverEvicted)
{
	CTestManager mgr(100);
	memhandle_t a = mgr.Create(1, 60);
	memhandle_t b = mgr.Create(2, 30);
	EXPECT_NE(mgr.LockByHandle(a), nullptr);
	EXPECT_NE(mgr.LockByHandle(a), nullptr); // locks nest
	memhandle_t c = mgr.Create(3, 80);       // only b can go
	EXPECT_EQ(mgr.destroyed, std::vector<int>{2});
	EXPECT_EQ(mgr.UsedSize(), 140u); // above the budget, and so be it
	EXPECT_EQ(mgr.FreeToFit(1000), 80u);
	EXPECT_EQ(mgr.destroyed, (std::vector<int>{2, 3}));
	EXPECT_EQ(mgr.Id(a), 1);
	EXPECT_EQ(mgr.Id(c), -1);
	EXPECT_EQ(mgr.Ids(true), std::vector<int>{static_cast<int>(Slot(a))});
	EXPECT_EQ(mgr.Ids(false), std::vector<int>{});

	EXPECT_EQ(mgr.UnlockByHandle(a), 1);
	EXPECT_EQ(mgr.UnlockByHandle(a), 0); // back on the LRU list
	EXPECT_EQ(mgr.UnlockByHandle(a), 0);
	EXPECT_EQ(mgr.Ids(true), std::vector<int>{});
	EXPECT_EQ(mgr.Flush(), 0u); // within the budget
	EXPECT_TRUE(mgr.FreeOne());
	EXPECT_FALSE(mgr.FreeOne());
	EXPECT_EQ(mgr.Id(a), -1);
	(void)b;
}

TEST(DataManager, BreakingLocksAndOrderingByHand)
{
	CTestManager mgr(1000);
	memhandle_t h[4];
	for (int i = 0; i < 4; ++i)
		h[i] = mgr.Create(i, 10);
	auto slot = [&](int i) { return static_cast<int>(Slot(h[i])); };
	mgr.LockByHandle(h[2]);
	mgr.LockByHandle(h[2]);
	mgr.LockByHandle(h[0]);
	EXPECT_EQ(mgr.Ids(true), (std::vector<int>{slot(2), slot(0)}));
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{slot(3), slot(1)}));

	mgr.Touch(h[1]);
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{slot(1), slot(3)}));
	mgr.MarkStale(h[1]);
	mgr.Touch(h[0]); // locked: stays where it is
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{slot(3), slot(1)}));

	EXPECT_EQ(mgr.BreakLock(h[2]), 2);
	EXPECT_EQ(mgr.BreakLock(h[2]), 0);
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{slot(2), slot(3), slot(1)}));
	mgr.LockByHandle(h[3]);
	EXPECT_EQ(mgr.BreakAllLocks(), 2);
	EXPECT_EQ(mgr.Ids(true), std::vector<int>{});
	EXPECT_EQ(mgr.Ids(false), (std::vector<int>{slot(3), slot(0), slot(2), slot(1)}));

	// The stale one goes first.
	EXPECT_TRUE(mgr.FreeOne());
	EXPECT_EQ(mgr.destroyed, std::vector<int>{1});
}

TEST(DataManager, FlushingAndPurging)
{
	CTestManager mgr(1000);
	memhandle_t h[5];
	for (int i = 0; i < 5; ++i)
		h[i] = mgr.Create(i, 100);
	EXPECT_EQ(mgr.Purge(150), 200u); // least recently used first, at least 150
	EXPECT_EQ(mgr.destroyed, (std::vector<int>{0, 1}));
	EXPECT_EQ(mgr.MaxSize(), 1000u);
	mgr.LockByHandle(h[4]);
	EXPECT_EQ(mgr.Purge(100000), 200u); // more than is used: every unlocked one
	EXPECT_EQ(mgr.UsedSize(), 100u);
	EXPECT_EQ(mgr.Id(h[4]), 4);

	memhandle_t k = mgr.Create(7, 300);
	EXPECT_EQ(mgr.FlushAllUnlocked(), 300u);
	EXPECT_EQ(mgr.Id(k), -1);
	mgr.Create(8, 50);
	EXPECT_EQ(mgr.FlushAll(), 150u); // used before; locked ones go too
	EXPECT_EQ(mgr.UsedSize(), 0u);
	EXPECT_EQ(mgr.Id(h[4]), -1);
	EXPECT_EQ(mgr.destroyed, (std::vector<int>{0, 1, 2, 3, 7, 8, 4}));

	// Destroying a locked resource by handle.
	memhandle_t m = mgr.Create(9, 10);
	mgr.LockByHandle(m);
	mgr.DestroyByHandle(m);
	EXPECT_EQ(mgr.Id(m), -1);
	EXPECT_EQ(mgr.Ids(true), std::vector<int>{});
	EXPECT_EQ(mgr.destroyed.back(), 9);
}

TEST(DataManager, DestroyAllAndDestructorReleaseEverything)
{
	int64 blocks = g_pMemAlloc->LiveBlocks();
	{
		CTestManager mgr(64);
		for (int i = 0; i < 200; ++i)
		{
			memhandle_t h = mgr.Create(i, 8);
			if (i % 50 == 0)
				mgr.LockByHandle(h);
		}
		EXPECT_EQ(mgr.UsedSize(), 64u); // 4 locked, the rest the newest unlocked
		EXPECT_EQ(mgr.Ids(true).size(), 4u);
		EXPECT_EQ(mgr.Ids(false).size(), 4u);
		mgr.DestroyAll();
		EXPECT_EQ(mgr.UsedSize(), 0u);
		EXPECT_EQ(mgr.destroyed.size(), 200u);
		mgr.Create(1000, 8);
		mgr.Create(1001, 8);
	}
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), blocks);
}

TEST(DataManager, WrongSizeIsCorrectedAndReportedOnce)
{
	CTestManager mgr(1000);
	memhandle_t a = mgr.Create(1, 10);
	memhandle_t b = mgr.Create(2, 10);
	mgr.sizeSkew = 100; // the manager now claims more than was stored
	CSpewCapture spew;
	mgr.DestroyByHandle(a);
	EXPECT_EQ(mgr.UsedSize(), 0u);
	mgr.sizeSkew = 0;
	memhandle_t c = mgr.Create(3, 5);
	mgr.sizeSkew = 50;
	mgr.DestroyByHandle(c);
	EXPECT_EQ(mgr.UsedSize(), 0u);
	// Once in the library's run: here, unless an earlier test (or an earlier
	// run of this one) was told already.
	const std::string warned = spew.Text(SPEW_WARNING);
	EXPECT_TRUE(warned == "Data manager 'used' memory incorrect\n" || warned.empty()) << warned;
	EXPECT_EQ(mgr.Id(b), 2);
}

TEST(ScopeDepthGuard, CountsNestingAndFlagsTheOutside)
{
	EXPECT_EQ(CScopeDepthGuard::Depth(), 0);
	EXPECT_TRUE(CScopeDepthGuard::IsOutside());
	{
		CScopeDepthGuard outer;
		EXPECT_EQ(CScopeDepthGuard::Depth(), 1);
		EXPECT_FALSE(CScopeDepthGuard::IsOutside());
		{
			CScopeDepthGuard inner;
			EXPECT_EQ(CScopeDepthGuard::Depth(), 2);
		}
		EXPECT_EQ(CScopeDepthGuard::Depth(), 1);
		EXPECT_FALSE(CScopeDepthGuard::IsOutside());
	}
	EXPECT_EQ(CScopeDepthGuard::Depth(), 0);
	EXPECT_TRUE(CScopeDepthGuard::IsOutside());
}

namespace
{
// A resource kind for the typed manager: its size is its request; a
// request of 0 cannot be built.
struct SizedBlock
{
	unsigned int bytes;
	static int s_nDestroyed;

	static unsigned int EstimatedSize(const unsigned int &request) { return request; }
	static SizedBlock *CreateResource(const unsigned int &request) { return request ? new SizedBlock{request} : nullptr; }
	static void DestroyResource(SizedBlock *block)
	{
		s_nDestroyed++;
		delete block;
	}
	unsigned int Size() const { return bytes; }
};
int SizedBlock::s_nDestroyed = 0;

TEST(TypedDataManager, CreatesFromRequestsEvictsToFitAndDestroysTheRestWhenDestroyed)
{
	SizedBlock::s_nDestroyed = 0;
	{
		CDataManager<SizedBlock, unsigned int> manager(100);
		const memhandle_t first = manager.CreateResource(60);
		const memhandle_t second = manager.CreateResource(60);  // the first makes room
		EXPECT_EQ(manager.LookupResource(first), nullptr);
		ASSERT_NE(manager.LookupResource(second), nullptr);
		EXPECT_EQ(manager.LookupResource(second)->bytes, 60u);
		EXPECT_EQ(manager.UsedSize(), 60u);
		EXPECT_EQ(SizedBlock::s_nDestroyed, 1);
		EXPECT_EQ(manager.CreateResource(0), 0u);  // not built: no handle
		EXPECT_EQ(manager.UsedSize(), 60u);
	}
	EXPECT_EQ(SizedBlock::s_nDestroyed, 2);
}
} // namespace
