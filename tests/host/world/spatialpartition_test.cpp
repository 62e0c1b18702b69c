// The spatial partition: lists, hiding, moves, exact box, sphere and ray
// enumerations checked against a brute-force answer over many elements, the
// query callback, and enumerators that change the partition meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "host/world/spatialpartition.h"
#include "worldtest.h"

namespace
{
// Elements are identified by fake handle entities at addresses 16, 32, ...
IHandleEntity *Id(int i)
{
	return reinterpret_cast<IHandleEntity *>(static_cast<uintptr_t>(16 * (i + 1)));
}

class CCollect final : public IPartitionEnumerator
{
public:
	IterationRetval_t EnumerateElement(IHandleEntity *entity) override
	{
		m_Found.push_back(entity);
		if (m_OnElement)
			m_OnElement(entity);
		return static_cast<int>(m_Found.size()) == m_nStopAfter ? ITERATION_STOP : ITERATION_CONTINUE;
	}
	std::set<IHandleEntity *> Set() const { return std::set<IHandleEntity *>(m_Found.begin(), m_Found.end()); }

	std::vector<IHandleEntity *> m_Found;
	int m_nStopAfter = -1;
	std::function<void(IHandleEntity *)> m_OnElement;
};

std::set<IHandleEntity *> InBox(CSpatialPartition &partition, int lists, const Vector &mins, const Vector &maxs,
	bool coarse = false)
{
	CCollect collect;
	partition.EnumerateElementsInBox(lists, mins, maxs, coarse, &collect);
	EXPECT_EQ(collect.m_Found.size(), collect.Set().size()) << "an element was reported twice";
	return collect.Set();
}
} // namespace

TEST(SpatialPartition, ListsHidingAndMoves)
{
	CSpatialPartition partition;
	const SpatialPartitionHandle_t a = partition.CreateHandle(Id(0));
	const SpatialPartitionHandle_t b = partition.CreateHandle(Id(1));
	ASSERT_NE(a, PARTITION_INVALID_HANDLE);
	partition.Insert(PARTITION_ENGINE_SOLID_EDICTS | PARTITION_ENGINE_NON_STATIC_EDICTS, a);
	partition.Insert(PARTITION_ENGINE_TRIGGER_EDICTS, b);
	const Vector lo(-1000, -1000, -1000), hi(1000, 1000, 1000);
	// Without bounds nothing is found.
	EXPECT_TRUE(InBox(partition, ~0, lo, hi).empty());
	partition.ElementMoved(a, Vector(0, 0, 0), Vector(10, 10, 10));
	partition.ElementMoved(b, Vector(5, 5, 5), Vector(20, 20, 20));

	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, lo, hi), std::set<IHandleEntity *>({Id(0)}));
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_TRIGGER_EDICTS, lo, hi), std::set<IHandleEntity *>({Id(1)}));
	EXPECT_EQ(InBox(partition, ~0, lo, hi).size(), 2u);
	EXPECT_EQ(partition.GetListMask(a), PARTITION_ENGINE_SOLID_EDICTS | PARTITION_ENGINE_NON_STATIC_EDICTS);

	partition.Remove(PARTITION_ENGINE_SOLID_EDICTS, a);
	EXPECT_TRUE(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, lo, hi).empty());
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_NON_STATIC_EDICTS, lo, hi), std::set<IHandleEntity *>({Id(0)}));
	partition.RemoveFromAllLists(a);
	EXPECT_TRUE(InBox(partition, ~0, lo, hi).count(Id(0)) == 0);
	partition.Insert(PARTITION_ENGINE_SOLID_EDICTS, a);

	partition.HideElement(a);
	EXPECT_TRUE(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, lo, hi).empty());
	partition.UnhideElement(a);
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, lo, hi).size(), 1u);

	// Boundaries touch; a small move stays within the leaf's margin, a large one moves it.
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, Vector(10, 10, 10), Vector(11, 11, 11)).size(), 1u);
	EXPECT_TRUE(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, Vector(10.5f, 0, 0), Vector(11, 11, 11)).empty());
	partition.ElementMoved(a, Vector(1, 0, 0), Vector(11, 10, 10));
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, Vector(10.5f, 0, 0), Vector(11, 11, 11)).size(), 1u);
	partition.ElementMoved(a, Vector(500, 500, 500), Vector(510, 510, 510));
	EXPECT_TRUE(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, Vector(0, 0, 0), Vector(20, 20, 20)).empty());
	EXPECT_EQ(InBox(partition, PARTITION_ENGINE_SOLID_EDICTS, Vector(505, 505, 505), Vector(505, 505, 505)).size(), 1u);

	// Destroyed handles are reused; stale handles are ignored.
	partition.DestroyHandle(a);
	EXPECT_EQ(partition.GetElementCount(), 1);
	EXPECT_TRUE(InBox(partition, ~0, lo, hi).count(Id(0)) == 0);
	partition.Insert(PARTITION_ENGINE_SOLID_EDICTS, a);
	partition.ElementMoved(a, Vector(0, 0, 0), Vector(1, 1, 1));
	partition.DestroyHandle(a);
	EXPECT_EQ(partition.CreateHandle(Id(2)), a);
	partition.DestroyHandle(PARTITION_INVALID_HANDLE);
}

TEST(SpatialPartition, MovesInListsWhoseUpdatesAreOffWaitUntilTheyAreOnAgain)
{
	CSpatialPartition partition;
	const Vector far(500, 500, 500), farEnd(510, 510, 510);
	auto at = [&](const Vector &mins) {
		return InBox(partition, ~0, mins, mins + Vector(10, 10, 10));
	};
	// Client-only, client and server, server-only, and one destroyed while
	// its move waits.
	SpatialPartitionHandle_t handles[4];
	const int lists[4] = {PARTITION_CLIENT_NON_STATIC_EDICTS | PARTITION_CLIENT_SOLID_EDICTS,
		PARTITION_CLIENT_NON_STATIC_EDICTS | PARTITION_ENGINE_SOLID_EDICTS, PARTITION_ENGINE_SOLID_EDICTS,
		PARTITION_CLIENT_NON_STATIC_EDICTS};
	for (int i = 0; i < 4; ++i)
	{
		handles[i] = partition.CreateHandle(Id(i));
		partition.Insert(lists[i], handles[i]);
		partition.ElementMoved(handles[i], Vector(0, 0, 0), Vector(10, 10, 10));
	}

	partition.SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, true);
	EXPECT_EQ(partition.GetSuppressedLists(), 0xAC);
	for (int i = 0; i < 4; ++i)
		partition.ElementMoved(handles[i], Vector(200, 200, 200), Vector(210, 210, 210));
	partition.ElementMoved(handles[0], far, farEnd); // the latest box wins
	partition.DestroyHandle(handles[3]);
	EXPECT_EQ(partition.GetHeldMoveCount(), 2);
	// Only elements all of whose lists are off wait.
	EXPECT_EQ(at(Vector(0, 0, 0)), std::set<IHandleEntity *>({Id(0)}));
	EXPECT_EQ(at(Vector(200, 200, 200)), std::set<IHandleEntity *>({Id(1), Id(2)}));

	// Switching other lists on changes nothing; switching its lists on files
	// the element at its latest box, once.
	partition.SuppressLists(PARTITION_ENGINE_SOLID_EDICTS, false);
	EXPECT_EQ(at(Vector(0, 0, 0)), std::set<IHandleEntity *>({Id(0)}));
	partition.SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, false);
	EXPECT_EQ(partition.GetSuppressedLists(), 0);
	EXPECT_EQ(partition.GetHeldMoveCount(), 0);
	EXPECT_TRUE(at(Vector(0, 0, 0)).empty());
	EXPECT_EQ(at(far), std::set<IHandleEntity *>({Id(0)}));

	// Joining a list whose updates are on files a waiting move at once.
	partition.SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, true);
	partition.ElementMoved(handles[0], Vector(0, 0, 0), Vector(10, 10, 10));
	EXPECT_EQ(at(far), std::set<IHandleEntity *>({Id(0)}));
	partition.Insert(PARTITION_ENGINE_TRIGGER_EDICTS, handles[0]);
	EXPECT_EQ(at(Vector(0, 0, 0)), std::set<IHandleEntity *>({Id(0)}));
	partition.SuppressLists(PARTITION_CLIENT_UPDATE_LISTS, false);
	EXPECT_EQ(at(Vector(0, 0, 0)), std::set<IHandleEntity *>({Id(0)}));
}

TEST(SpatialPartition, EnumerationsMatchABruteForceAnswer)
{
	// 2000 elements of assorted sizes, moved around, in lists 1, 2 or both;
	// every query must find exactly the elements whose box touches its shape.
	std::mt19937 random(1234);
	std::uniform_real_distribution<float> position(-2000.0f, 2000.0f), size(0.0f, 60.0f);
	struct Item
	{
		SpatialPartitionHandle_t handle;
		Vector mins, maxs;
		int lists;
	};
	CSpatialPartition partition;
	std::vector<Item> items;
	for (int i = 0; i < 2000; ++i)
	{
		Item item;
		item.handle = partition.CreateHandle(Id(i));
		item.lists = 1 + i % 3;
		partition.Insert(item.lists, item.handle);
		items.push_back(item);
	}
	for (int round = 0; round < 3; ++round)
	{
		for (Item &item : items)
		{
			const Vector corner(position(random), position(random), position(random) * 0.1f);
			item.mins = corner;
			item.maxs = corner + Vector(size(random), size(random), size(random));
			partition.ElementMoved(item.handle, item.mins, item.maxs);
		}
	}
	EXPECT_LE(partition.GetTreeHeight(), 24);  // balanced: about 1.44 log2(2000) at most

	auto brute = [&](int lists, const std::function<bool(const Item &)> &touches) {
		std::set<IHandleEntity *> found;
		for (size_t i = 0; i < items.size(); ++i)
		{
			if ((items[i].lists & lists) && touches(items[i]))
				found.insert(Id(static_cast<int>(i)));
		}
		return found;
	};
	for (int q = 0; q < 200; ++q)
	{
		const int lists = 1 + q % 3;
		const Vector a(position(random), position(random), position(random) * 0.1f);
		const Vector extent(size(random) * 4, size(random) * 4, size(random));
		const Vector boxMins = a, boxMaxs = a + extent;
		EXPECT_EQ(InBox(partition, lists, boxMins, boxMaxs), brute(lists, [&](const Item &it) {
			return it.mins.x <= boxMaxs.x && it.maxs.x >= boxMins.x && it.mins.y <= boxMaxs.y &&
				   it.maxs.y >= boxMins.y && it.mins.z <= boxMaxs.z && it.maxs.z >= boxMins.z;
		}));

		const float radius = size(random) * 4;
		CCollect sphere;
		partition.EnumerateElementsInSphere(lists, a, radius, false, &sphere);
		EXPECT_EQ(sphere.Set(), brute(lists, [&](const Item &it) {
			float d2 = 0;
			for (int k = 0; k < 3; ++k)
			{
				const float d = std::max(std::max(it.mins[k] - a[k], a[k] - it.maxs[k]), 0.0f);
				d2 += d * d;
			}
			return d2 <= radius * radius;
		}));

		// A swept box: the segment against each box grown by the extents.
		// Long sweeps in any direction, sweeps along one axis and short ones
		// (the walk tests inner nodes otherwise for the last two).
		Vector end(position(random), position(random), position(random) * 0.1f);
		if (q % 3 == 1)
		{
			end = a;
			end[q % 2] += position(random);
		}
		else if (q % 3 == 2)
			end = a + Vector(size(random), size(random), size(random)) * 0.05f;
		const Vector half(2, 2, 2);
		const CTraceRay ray = BoxRay(a, end, Vector(-2, -2, -2), half);
		CCollect along;
		partition.EnumerateElementsAlongRay(lists, ray, false, &along);
		const std::set<IHandleEntity *> expected = brute(lists, [&](const Item &it) {
			// Exact slab test in double precision.
			double t0 = 0, t1 = 1;
			for (int k = 0; k < 3; ++k)
			{
				const double lo = it.mins[k] - 2.0, hi = it.maxs[k] + 2.0, s = a[k], d = end[k] - a[k];
				if (d == 0)
				{
					if (s < lo || s > hi)
						return false;
					continue;
				}
				double ta = (lo - s) / d, tb = (hi - s) / d;
				if (ta > tb)
					std::swap(ta, tb);
				t0 = std::max(t0, ta);
				t1 = std::min(t1, tb);
			}
			return t0 <= t1;
		});
		EXPECT_EQ(along.Set(), expected) << "query " << q;
	}

	// Coarse tests may report more, never less.
	const std::set<IHandleEntity *> exact = InBox(partition, 3, Vector(0, 0, -50), Vector(300, 300, 50));
	const std::set<IHandleEntity *> coarse = InBox(partition, 3, Vector(0, 0, -50), Vector(300, 300, 50), true);
	EXPECT_TRUE(std::includes(coarse.begin(), coarse.end(), exact.begin(), exact.end()));
}

TEST(SpatialPartition, SweptQueriesOnTheBoundaries)
{
	// One element, the box 0..10 on every axis: segments and swept boxes
	// that touch it exactly at an end, along a face or at a corner find it,
	// and a thousandth further out they do not; so do segments that do not
	// move along one or more axes (a still axis tests the start alone).
	CSpatialPartition partition;
	const SpatialPartitionHandle_t handle = partition.CreateHandle(Id(0));
	partition.Insert(1, handle);
	partition.ElementMoved(handle, Vector(0, 0, 0), Vector(10, 10, 10));
	// A second element far away: the walk starts at an inner node.
	const SpatialPartitionHandle_t far = partition.CreateHandle(Id(1));
	partition.Insert(1, far);
	partition.ElementMoved(far, Vector(5000, 5000, 5000), Vector(5010, 5010, 5010));
	const Vector none(0, 0, 0), two(2, 2, 2);
	struct Case
	{
		const char *name;
		Vector start, end, half;
		bool found;
	};
	const Case cases[] = {
		{"ends on the near face", Vector(-5, 5, 5), Vector(0, 5, 5), none, true},
		{"ends short of it", Vector(-5, 5, 5), Vector(-0.001f, 5, 5), none, false},
		{"backwards onto the far face", Vector(20, 5, 5), Vector(10, 5, 5), none, true},
		{"along the top face", Vector(-5, 5, 10), Vector(20, 5, 10), none, true},
		{"along, just above the top", Vector(-5, 5, 10.001f), Vector(20, 5, 10.001f), none, false},
		{"along an edge", Vector(-5, 10, 10), Vector(20, 10, 10), none, true},
		{"diagonally onto the corner", Vector(-5, -5, 5), Vector(0, 0, 5), none, true},
		{"diagonally past the corner", Vector(-5, 0.001f, 5), Vector(0.001f, -5, 5), none, false},
		{"a point on the corner", Vector(10, 10, 10), Vector(10, 10, 10), none, true},
		{"a point outside", Vector(10.01f, 5, 5), Vector(10.01f, 5, 5), none, false},
		{"a still box touching", Vector(12, 5, 5), Vector(12, 5, 5), two, true},
		{"a still box apart", Vector(12.01f, 5, 5), Vector(12.01f, 5, 5), two, false},
		{"a box sliding past the side", Vector(12, -20, 5), Vector(12, 20, 5), two, true},
		{"a box sliding past, apart", Vector(12.01f, -20, 5), Vector(12.01f, 20, 5), two, false},
		{"a box stopping short", Vector(-20, 5, -20), Vector(-2.01f, 5, -2.01f), two, false},
		{"a box ending on the corner", Vector(-20, 5, -20), Vector(-2, 5, -2), two, true},
		{"steep, through", Vector(5, 5, 100), Vector(5.0001f, 5, -100), none, true},
	};
	for (const Case &c : cases)
	{
		CCollect along;
		partition.EnumerateElementsAlongRay(1, BoxRay(c.start, c.end, -c.half, c.half), false, &along);
		EXPECT_EQ(along.m_Found.size(), c.found ? 1u : 0u) << c.name;
	}
}

TEST(SpatialPartition, QueryCallbacksAndEnumeratorsThatChangeThePartition)
{
	CSpatialPartition partition;
	std::vector<SpatialPartitionHandle_t> handles;
	for (int i = 0; i < 5; ++i)
	{
		handles.push_back(partition.CreateHandle(Id(i)));
		partition.Insert(PARTITION_ENGINE_SOLID_EDICTS, handles.back());
		partition.ElementMoved(handles.back(), Vector(i * 100.0f, 0, 0), Vector(i * 100.0f + 10, 10, 10));
	}

	// The callback brings a stale element up to date before the query runs.
	struct CStale final : IPartitionQueryCallback
	{
		void BeforePartitionQuery() override
		{
			++m_nCalls;
			if (m_pPartition && m_Handle != PARTITION_INVALID_HANDLE)
			{
				m_pPartition->ElementMoved(m_Handle, Vector(1000, 0, 0), Vector(1010, 10, 10));
				// A query from inside the callback does not call it again.
				CCollect inner;
				m_pPartition->EnumerateElementsInBox(~0, Vector(-1e4f, -1e4f, -1e4f), Vector(1e4f, 1e4f, 1e4f), false,
					&inner);
				m_Handle = PARTITION_INVALID_HANDLE;
			}
		}
		CSpatialPartition *m_pPartition = nullptr;
		SpatialPartitionHandle_t m_Handle = PARTITION_INVALID_HANDLE;
		int m_nCalls = 0;
	} stale;
	stale.m_pPartition = &partition;
	stale.m_Handle = handles[0];
	partition.InstallQueryCallback(&stale);
	partition.InstallQueryCallback(&stale);  // once only
	EXPECT_EQ(InBox(partition, 1, Vector(995, 0, 0), Vector(1005, 5, 5)), std::set<IHandleEntity *>({Id(0)}));
	EXPECT_EQ(stale.m_nCalls, 1);
	InBox(partition, 1, Vector(0, 0, 0), Vector(1, 1, 1));
	EXPECT_EQ(stale.m_nCalls, 2);
	partition.RemoveQueryCallback(&stale);
	InBox(partition, 1, Vector(0, 0, 0), Vector(1, 1, 1));
	EXPECT_EQ(stale.m_nCalls, 2);

	// A callback that removes the one installed after it: that one is not
	// called by the running query (its owner may be gone), nor later.
	struct CRemover final : IPartitionQueryCallback
	{
		void BeforePartitionQuery() override
		{
			++m_nCalls;
			if (m_pOther)
				m_pPartition->RemoveQueryCallback(m_pOther);
		}
		CSpatialPartition *m_pPartition = nullptr;
		IPartitionQueryCallback *m_pOther = nullptr;
		int m_nCalls = 0;
	} remover, removed;
	remover.m_pPartition = removed.m_pPartition = &partition;
	remover.m_pOther = &removed;
	partition.InstallQueryCallback(&remover);
	partition.InstallQueryCallback(&removed);
	for (int query = 0; query < 2; ++query)
		InBox(partition, 1, Vector(0, 0, 0), Vector(1, 1, 1));
	EXPECT_EQ(remover.m_nCalls, 2);
	EXPECT_EQ(removed.m_nCalls, 0);
	partition.RemoveQueryCallback(&remover);

	const Vector lo(-1e4f, -1e4f, -1e4f), hi(1e4f, 1e4f, 1e4f);
	// Stopping early.
	CCollect first;
	first.m_nStopAfter = 2;
	partition.EnumerateElementsInBox(1, lo, hi, false, &first);
	EXPECT_EQ(first.m_Found.size(), 2u);

	// An enumerator that destroys every other element, hides one, creates
	// one and queries again: destroyed and hidden elements found before are
	// not reported, and the nested query sees the partition as it is then.
	CCollect changer;
	bool changed = false;
	size_t nestedCount = 0;
	changer.m_OnElement = [&](IHandleEntity *) {
		if (changed)
			return;
		changed = true;
		for (int i = 0; i < 5; ++i)
		{
			if (changer.m_Found[0] == Id(i))
				continue;
			if (i % 2 == 0)
				partition.DestroyHandle(handles[static_cast<size_t>(i)]);
			else
				partition.HideElement(handles[static_cast<size_t>(i)]);
		}
		const SpatialPartitionHandle_t added = partition.CreateHandle(Id(9));
		partition.Insert(1, added);
		partition.ElementMoved(added, Vector(0, 0, 0), Vector(1, 1, 1));
		CCollect nested;
		partition.EnumerateElementsInBox(1, lo, hi, false, &nested);
		nestedCount = nested.m_Found.size();
	};
	partition.EnumerateElementsInBox(1, lo, hi, false, &changer);
	EXPECT_EQ(changer.m_Found.size(), 1u);
	EXPECT_EQ(nestedCount, 2u);  // the first element and the new one
}
