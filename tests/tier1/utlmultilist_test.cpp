#include <gtest/gtest.h>

#include <vector>

#include "spewcapture.h"
#include "tier1/utlmultilist.h"

namespace
{
typedef CUtlMultiList<int> IntMultiList;

// Values of one list front to back, checked against the back-to-front walk
// and the list's count.
std::vector<int> Values(const IntMultiList &ml, IntMultiList::ListHandle_t list)
{
	std::vector<int> fwd, back;
	for (auto i = ml.Head(list); i != ml.InvalidIndex(); i = ml.Next(i))
		fwd.push_back(ml[i]);
	for (auto i = ml.Tail(list); i != ml.InvalidIndex(); i = ml.Previous(i))
		back.insert(back.begin(), ml[i]);
	EXPECT_EQ(fwd, back);
	EXPECT_EQ(static_cast<int>(fwd.size()), ml.Count(list));
	return fwd;
}
} // namespace

TEST(UtlMultiList, ListsShareRecordsAndKeepTheirOwnOrder)
{
	IntMultiList ml;
	auto a = ml.CreateList();
	auto b = ml.CreateList();
	auto c = ml.CreateList();
	EXPECT_TRUE(ml.IsValidList(c));
	unsigned short a2 = ml.AddToTail(a, 2);
	ml.AddToTail(b, 20);
	ml.AddToHead(a, 1);
	unsigned short b10 = ml.AddToHead(b, 10);
	ml.InsertAfter(a, a2, 3);
	ml.InsertBefore(b, b10, 5);
	ml.InsertBefore(a, ml.InvalidIndex(), 4); // before nothing: at the tail
	ml.InsertAfter(b, ml.InvalidIndex(), 0);  // after nothing: at the head
	EXPECT_EQ(Values(ml, a), (std::vector<int>{1, 2, 3, 4}));
	EXPECT_EQ(Values(ml, b), (std::vector<int>{0, 5, 10, 20}));
	EXPECT_EQ(Values(ml, c), std::vector<int>{});
	EXPECT_EQ(ml.MaxElement(), 8);

	// Moving a record between lists, as an LRU does.
	ml.Unlink(a, a2);
	EXPECT_TRUE(ml.IsValidIndex(a2));
	EXPECT_FALSE(ml.IsInList(a2));
	EXPECT_EQ(ml.Next(a2), a2); // an unlinked record points to itself
	EXPECT_EQ(ml.Previous(a2), a2);
	ml.LinkToTail(c, a2);
	ml.LinkToHead(b, ml.Alloc());
	EXPECT_EQ(Values(ml, a), (std::vector<int>{1, 3, 4}));
	EXPECT_EQ(Values(ml, b), (std::vector<int>{0, 0, 5, 10, 20}));
	EXPECT_EQ(Values(ml, c), (std::vector<int>{2}));

	// Removing from the middle, the head and the tail.
	ml.Remove(b, b10);
	ml.Remove(b, ml.Head(b));
	ml.Remove(b, ml.Tail(b));
	EXPECT_EQ(Values(ml, b), (std::vector<int>{0, 5}));
	EXPECT_FALSE(ml.IsValidIndex(b10));
}

TEST(UtlMultiList, FreedRecordsAreReusedMostRecentFirst)
{
	IntMultiList ml;
	auto a = ml.CreateList();
	auto b = ml.CreateList();
	for (int i = 0; i < 8; ++i)
		ml.AddToTail(i % 2 ? b : a, i);
	ml.Remove(b, 3);
	ml.Remove(b, 5);
	EXPECT_EQ(ml.AddToTail(a, 50), 5);
	EXPECT_EQ(ml.AddToTail(a, 30), 3);
	EXPECT_EQ(ml.AddToTail(a, 80), 8);
	EXPECT_EQ(Values(ml, a), (std::vector<int>{0, 2, 4, 6, 50, 30, 80}));
	EXPECT_EQ(Values(ml, b), (std::vector<int>{1, 7}));

	// Emptying everything keeps the lists and rebuilds the free list in
	// index order.
	ml.RemoveAll();
	EXPECT_TRUE(ml.IsValidList(a));
	EXPECT_EQ(ml.Count(a), 0);
	EXPECT_EQ(ml.Head(b), ml.InvalidIndex());
	EXPECT_EQ(ml.AddToTail(b, 9), 0);
	EXPECT_EQ(ml.AddToTail(b, 8), 1);
	EXPECT_EQ(Values(ml, b), (std::vector<int>{9, 8}));

	ml.DestroyList(a);
	EXPECT_FALSE(ml.IsValidList(a));
	EXPECT_EQ(ml.CreateList(), a);
	ml.Purge();
	EXPECT_EQ(ml.NumAllocated(), 0);
	EXPECT_FALSE(ml.IsValidList(b));
}

TEST(UtlMultiList, MembershipTracking)
{
	IntMultiList ml(0, 0, true);
	auto a = ml.CreateList();
	auto b = ml.CreateList();
	std::vector<unsigned short> inA, inB;
	for (int i = 0; i < 40; ++i) // grows the block several times
		(i % 3 ? inA : inB).push_back(ml.AddToTail(i % 3 ? a : b, i));
	for (auto i : inA)
		EXPECT_EQ(ml.GetList(i), a);
	for (auto i : inB)
		EXPECT_EQ(ml.GetList(i), b);

	ml.Unlink(a, inA[0]);
	EXPECT_EQ(ml.GetList(inA[0]), ml.InvalidList());
	ml.LinkToHead(b, inA[0]);
	EXPECT_EQ(ml.GetList(inA[0]), b);

	// With tracking, freeing a linked record unlinks it from its list.
	int countB = ml.Count(b);
	ml.Free(inB[2]);
	EXPECT_EQ(ml.Count(b), countB - 1);
	EXPECT_FALSE(ml.IsValidIndex(inB[2]));
	EXPECT_EQ(Values(ml, b).front(), 1);

	// A record named with the wrong list is left where it is.
	int countA = ml.Count(a);
	{
		CSpewCapture quiet; // the misuse is asserted
		ml.Unlink(b, inA[1]);
	}
	EXPECT_EQ(ml.GetList(inA[1]), a);
	EXPECT_EQ(ml.Count(a), countA);

	// Destroying a list frees its records.
	ml.DestroyList(a);
	EXPECT_FALSE(ml.IsValidIndex(inA[1]));
	EXPECT_TRUE(ml.IsValidIndex(inB[0]));

	// Without tracking there is no answer.
	IntMultiList plain;
	auto p = plain.CreateList();
	EXPECT_EQ(plain.GetList(plain.AddToTail(p, 1)), plain.InvalidList());
}

TEST(UtlMultiList, RunningOutOfIndicesIsFatal)
{
	CUtlMultiList<int, unsigned char> small;
	auto list = small.CreateList();
	for (int i = 0; i < 255; ++i)
		ASSERT_EQ(small.AddToTail(list, i), i);
	EXPECT_FATAL_ERROR(small.AddToTail(list, 255), "CUtlMultiList overflow!\n");
	EXPECT_EQ(small.Count(list), 255);
	small.Remove(list, 9);
	EXPECT_EQ(small.AddToHead(list, 9), 9);
	EXPECT_EQ(small.Head(list), 9);

	CUtlMultiList<int> wide;
	auto w = wide.CreateList();
	for (int i = 0; i < 65535; ++i)
		wide.AddToTail(w, i);
	EXPECT_FATAL_ERROR(wide.Alloc(), "CUtlMultiList overflow!\n");
	EXPECT_EQ(wide.Count(w), 65535);
}
