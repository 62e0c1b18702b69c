#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spewcapture.h"
#include "tier1/utllinkedlist.h"

namespace
{
template <class List>
std::vector<int> Forward(const List &list)
{
	std::vector<int> out;
	for (auto i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		out.push_back(list[i]);
	return out;
}

template <class List>
std::vector<int> Backward(const List &list)
{
	std::vector<int> out;
	for (auto i = list.Tail(); i != list.InvalidIndex(); i = list.Previous(i))
		out.insert(out.begin(), list[i]);
	return out;
}
} // namespace

TEST(UtlLinkedList, InsertLinkAndRemoveKeepOrder)
{
	CUtlLinkedList<int> list;
	EXPECT_EQ(list.InvalidIndex(), 0xFFFF);
	unsigned short two = list.AddToTail(2);
	list.AddToHead(1);
	unsigned short four = list.AddToTail(4);
	list.InsertBefore(four, 3);
	list.InsertAfter(four, 5);
	list.InsertBefore(list.InvalidIndex(), 6); // at the tail
	list.InsertAfter(list.InvalidIndex(), 0);  // at the head
	EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(Backward(list), Forward(list));
	EXPECT_EQ(list.Count(), 7);
	EXPECT_EQ(list.Find(4), four);
	EXPECT_EQ(list.Find(42), list.InvalidIndex());

	list.Remove(list.Head());
	list.Remove(list.Tail());
	list.Remove(two);
	EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 4, 5}));
	EXPECT_EQ(Backward(list), Forward(list));
	EXPECT_TRUE(list.FindAndRemove(5));
	EXPECT_FALSE(list.FindAndRemove(5));
	EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 4}));
	EXPECT_EQ(list.Count(), 3);
}

TEST(UtlLinkedList, MostRecentlyFreedRecordIsReusedFirst)
{
	CUtlLinkedList<int> list;
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(list.AddToTail(i), i);
	list.Free(3);
	list.Free(5);
	EXPECT_FALSE(list.IsValidIndex(3));
	EXPECT_FALSE(list.IsValidIndex(5));
	EXPECT_EQ(list.Alloc(), 5);
	EXPECT_EQ(list.Alloc(), 3);
	EXPECT_EQ(list.Alloc(), 8);
	EXPECT_EQ(list.MaxElement(), 9);
}

TEST(UtlLinkedList, AllocatedRecordsCanBeLinkedAndUnlinked)
{
	CUtlLinkedList<int> list;
	unsigned short a = list.Alloc();
	list[a] = 10;
	EXPECT_TRUE(list.IsValidIndex(a));
	EXPECT_FALSE(list.IsInList(a));
	EXPECT_EQ(list.Count(), 0);
	EXPECT_EQ(list.Previous(a), a); // unlinked records point to themselves
	EXPECT_EQ(list.Next(a), a);

	unsigned short b = list.AddToTail(20);
	list.LinkToHead(a);
	EXPECT_EQ(Forward(list), (std::vector<int>{10, 20}));
	list.Unlink(a);
	EXPECT_TRUE(list.IsValidIndex(a));
	EXPECT_FALSE(list.IsInList(a));
	EXPECT_EQ(list.Next(a), a);
	EXPECT_EQ(Forward(list), (std::vector<int>{20}));
	list.Unlink(a); // not linked: nothing happens
	EXPECT_EQ(list.Count(), 1);

	list.LinkAfter(b, a);
	EXPECT_EQ(Forward(list), (std::vector<int>{20, 10}));
	// Linking a record that is already linked moves it.
	list.LinkToHead(a);
	EXPECT_EQ(Forward(list), (std::vector<int>{10, 20}));
	EXPECT_EQ(Backward(list), Forward(list));
	list.LinkBefore(a, b);
	EXPECT_EQ(Forward(list), (std::vector<int>{20, 10}));
	list.LinkToTail(b);
	EXPECT_EQ(Forward(list), (std::vector<int>{10, 20}));
	EXPECT_EQ(list.Count(), 2);

	// A free record is not valid and cannot be linked.
	list.Free(b);
	EXPECT_FALSE(list.IsValidIndex(b));
	EXPECT_FALSE(list.IsInList(b));
	EXPECT_EQ(Forward(list), (std::vector<int>{10}));
}

namespace
{
// Counts live instances to check in-place construction and destruction. It
// owns a heap value (trivially relocatable, unlike a short std::string), so
// a missed or doubled destruction shows up under the sanitizers too.
struct Counted
{
	static int s_Live;
	int *m_pValue;
	Counted() : m_pValue(new int(-1)) { ++s_Live; }
	explicit Counted(int v) : m_pValue(new int(v)) { ++s_Live; }
	Counted(const Counted &o) : m_pValue(new int(*o.m_pValue)) { ++s_Live; }
	Counted &operator=(const Counted &o)
	{
		*m_pValue = *o.m_pValue;
		return *this;
	}
	~Counted()
	{
		delete m_pValue;
		--s_Live;
	}
	int Value() const { return *m_pValue; }
};
int Counted::s_Live = 0;
} // namespace

TEST(UtlLinkedList, RemoveAllAndPurgeDestroyElements)
{
	int64 blocks = g_pMemAlloc->LiveBlocks();
	{
		CUtlLinkedList<Counted> list;
		for (int i = 0; i < 20; ++i)
			list.AddToTail(Counted(i));
		unsigned short loose = list.Alloc(); // allocated, never linked
		EXPECT_EQ(Counted::s_Live, 21);
		// Appending a copy of an element of the list itself while it grows.
		for (int i = 0; i < 20; ++i)
			list.AddToTail(list[static_cast<unsigned short>(i)]);
		EXPECT_EQ(list[list.Tail()].Value(), 19);
		EXPECT_EQ(Counted::s_Live, 41);

		int allocated = list.NumAllocated();
		list.RemoveAll();
		EXPECT_EQ(Counted::s_Live, 0);
		EXPECT_EQ(list.Count(), 0);
		EXPECT_FALSE(list.IsValidIndex(loose));
		EXPECT_EQ(list.NumAllocated(), allocated);
		// The free list is rebuilt in index order.
		EXPECT_EQ(list.AddToTail(Counted(1)), 0);
		EXPECT_EQ(list.AddToTail(Counted(2)), 1);
		list.Purge();
		EXPECT_EQ(list.NumAllocated(), 0);
		EXPECT_EQ(list.AddToTail(Counted(3)), 0);
	}
	EXPECT_EQ(Counted::s_Live, 0);
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), blocks);
}

TEST(UtlLinkedList, RunningOutOfIndicesIsFatal)
{
	CUtlLinkedList<int> list;
	for (int i = 0; i < 65535; ++i)
		list.AddToTail(i);
	EXPECT_EQ(list.Tail(), 65534);
	EXPECT_FATAL_ERROR(list.AddToTail(-1), "CUtlLinkedList overflow!\n");
	EXPECT_EQ(list.Count(), 65535);

	CUtlLinkedList<int, unsigned char> small;
	for (int i = 0; i < 255; ++i)
		small.Alloc();
	EXPECT_FATAL_ERROR(small.Alloc(), "CUtlLinkedList overflow!\n");
	small.Free(7);
	EXPECT_EQ(small.Alloc(), 7);

	CUtlLinkedList<int, int> wide;
	EXPECT_EQ(wide.InvalidIndex(), -1);
	EXPECT_EQ(wide.AddToTail(1), 0);

	// A signed index type runs out at its largest value, not at -1.
	CUtlLinkedList<int, signed char> signedSmall;
	for (int i = 0; i < 127; ++i)
		signedSmall.AddToTail(i);
	EXPECT_EQ(signedSmall.Tail(), 126);
	EXPECT_FATAL_ERROR(signedSmall.AddToTail(-1), "CUtlLinkedList overflow!\n");
	EXPECT_EQ(signedSmall.Count(), 127);
}
