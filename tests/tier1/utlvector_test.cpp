/*
 * Checks CUtlVector and the growth rule beneath it: how much memory is allocated as elements
 * arrive, how inserts and removals reorder elements, what happens in a caller's fixed buffer, and
 * that constructors and destructors balance.
 */
#include <gtest/gtest.h>

#include "spewcapture.h"
#include "tier1/utlvector.h"

TEST(UtlMemory, GrowthRuleFromEmpty)
{
	struct Cases
	{
		int bytes, expected;
	} cases[] = {{4, 8}, {10, 4}, {12, 3}, {7, 5}, {64, 1}};
	// From empty, the expected counts are the fewest elements that fill 32 bytes: ten-byte
	// elements need 4 and seven-byte ones 5.
	for (const auto &c : cases)
		EXPECT_EQ(UtlMemory_CalcNewAllocationCount(0, 0, 1, c.bytes), c.expected) << c.bytes;
}

TEST(UtlVector, GrowsByDoublingWithGrowSizeZero)
{
	CUtlVector<int> v;
	v.AddToTail(1);
	EXPECT_EQ(v.NumAllocated(), 8);
	for (int i = 0; i < 8; ++i)
		v.AddToTail(i);
	EXPECT_EQ(v.NumAllocated(), 16);
	for (int i = 0; i < 8; ++i)
		v.AddToTail(i);
	EXPECT_EQ(v.NumAllocated(), 32);
}

TEST(UtlVector, GrowsInMultiplesOfGrowSize)
{
	CUtlVector<int> v(10);
	for (int i = 0; i < 10; ++i)
		v.AddToTail(i);
	EXPECT_EQ(v.NumAllocated(), 10);
	v.AddToTail(10);
	EXPECT_EQ(v.NumAllocated(), 20);

	CUtlVector<int> w(10);
	// 25 elements round up to three steps of 10.
	w.AddMultipleToTail(25);
	EXPECT_EQ(w.NumAllocated(), 30);
}

TEST(UtlVector, InsertRemoveKeepOrder)
{
	CUtlVector<int> v;
	for (int i = 0; i < 5; ++i)
		v.AddToTail(i);          // 0 1 2 3 4
	v.InsertAt(2, 9);            // 0 1 9 2 3 4
	v.AddToHead(7);              // 7 0 1 9 2 3 4
	v.Remove(3);                 // 7 0 1 2 3 4
	// FastRemove fills the hole with the last element, so 4 jumps to the front.
	v.FastRemove(0);             // 4 0 1 2 3
	int expected[] = {4, 0, 1, 2, 3};
	ASSERT_EQ(v.Count(), 5);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(v[i], expected[i]);
	EXPECT_EQ(v.Find(2), 3);
	EXPECT_TRUE(v.FindAndRemove(2));
	EXPECT_FALSE(v.HasElement(2));
	// The vector holds 4 0 1 3 here. Inserting at 0 shifts the source element, so its value must
	// be taken before the move.
	v.InsertAt(0, v[3]); // source inside the vector
	EXPECT_EQ(v[0], 3);
	v.RemoveAll();
	EXPECT_EQ(v.Count(), 0);
	EXPECT_GT(v.NumAllocated(), 0);
	v.Purge();
	EXPECT_EQ(v.NumAllocated(), 0);
}

TEST(UtlVector, ExternalMemoryRefusesToGrow)
{
	int storage[3];
	CUtlVector<int> v(storage, 3);
	EXPECT_EQ(v.AddToTail(1), 0);
	EXPECT_EQ(v.AddToTail(2), 1);
	EXPECT_EQ(v.AddToTail(3), 2);
	CSpewCapture capture; // the refusal is asserted in debug builds
	EXPECT_EQ(v.AddToTail(4), CUtlVector<int>::InvalidIndex());
	EXPECT_EQ(v.Count(), 3);
	EXPECT_EQ(storage[2], 3);
	v.Purge(); // must not free the caller's memory
}

TEST(UtlVector, ConstructsAndDestroysElements)
{
	static int live = 0;
	struct Counted
	{
		Counted() { ++live; }
		Counted(const Counted &) { ++live; }
		~Counted() { --live; }
	};
	{
		CUtlVector<Counted> v;
		v.AddMultipleToTail(5);
		v.Remove(1);
		v.SetCount(2);
		// Five are built, Remove leaves four and SetCount destroys two more.
		EXPECT_EQ(live, 2);
		CUtlVector<Counted> copy(v);
		EXPECT_EQ(live, 4);
	}
	EXPECT_EQ(live, 0);
}
