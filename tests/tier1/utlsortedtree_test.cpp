/*
 * Tests CUtlSortedTree as an ordered container that allows equal elements and as a red-black tree
 * whose structure must hold after changes. ValidateTree and InorderValues do the shared work: the
 * first walks the links and reports the fault found as text, the second lists the elements in
 * order for comparison with a model. Other tests pin down which index an insert returns, how freed
 * nodes are reused, how a stateful comparator works, and that element lifetimes balance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "spewcapture.h"
#include "tier1/utlsortedtree.h"

namespace
{
bool SortedIntLess(const int &a, const int &b)
{
	return a < b;
}

// Checks parent links, ordering, colours and black heights of the subtree at
// node; returns its black height (leaves count 1) or -1 on a fault.
template <class Tree>
int CheckSubtree(const Tree &tree, typename Tree::IndexType_t node, typename Tree::IndexType_t parent, int &count, std::string &fault)
{
	// A missing child ends the recursion with black height 1, so a single black node returns 2 and
	// a single red one returns 1.
	if (node == Tree::InvalidIndex())
		return 1;
	// Validity is checked before any link is read, because the links of a freed node mean nothing
	// for the tree's shape.
	if (!tree.IsValidIndex(node))
	{
		fault = "linked node is not valid";
		return -1;
	}
	++count;
	if (tree.Parent(node) != parent)
		fault = "bad parent link";
	// Children may be missing here, so IsRed is also asked about the invalid index and has to
	// answer false for it. Otherwise each red node without children would be reported.
	if (tree.IsRed(node) && (tree.IsRed(tree.LeftChild(node)) || tree.IsRed(tree.RightChild(node))))
		fault = "red node with a red child";
	auto left = tree.LeftChild(node), right = tree.RightChild(node);
	const auto &less = tree.LessFunc();
	// Both order checks ask for strictly less, so equal elements pass on either side. Rebalancing
	// can rotate an equal element to the left of its twin.
	if (left != Tree::InvalidIndex() && less(tree[node], tree[left]))
		fault = "left child greater than its parent";
	if (right != Tree::InvalidIndex() && less(tree[right], tree[node]))
		fault = "right child less than its parent";
	int lh = CheckSubtree(tree, left, node, count, fault);
	int rh = CheckSubtree(tree, right, node, count, fault);
	// The fault text is shared by the whole recursion, so a fault noted above or in either subtree
	// ends the check here. A later fault may overwrite an earlier one.
	if (lh < 0 || rh < 0 || !fault.empty())
		return -1;
	// With both subtrees sound, their black heights must agree. Otherwise some paths from this
	// node down would pass more black nodes than others.
	if (lh != rh)
	{
		fault = "unequal black heights";
		return -1;
	}
	return lh + (tree.IsBlack(node) ? 1 : 0);
}

// Empty string when the tree obeys the red-black rules.
template <class Tree>
std::string ValidateTree(const Tree &tree)
{
	std::string fault;
	// On an empty tree Root is the invalid index, which must not read as red either.
	if (tree.IsRed(tree.Root()))
		return "red root";
	int count = 0;
	CheckSubtree(tree, tree.Root(), Tree::InvalidIndex(), count, fault);
	// The walk counts the nodes it can reach. Comparing with Count finds nodes that were cut off
	// by a bad rotation yet are still counted, which leaves the rest of the tree looking correct.
	if (fault.empty() && count != tree.Count())
		fault = "count " + std::to_string(tree.Count()) + " but " + std::to_string(count) + " nodes linked";
	return fault;
}

template <class Tree>
std::vector<int> InorderValues(const Tree &tree)
{
	std::vector<int> out;
	for (auto i = tree.FirstInorder(); i != Tree::InvalidIndex(); i = tree.NextInorder(i))
		out.push_back(tree[i]);
	return out;
}
} // namespace

TEST(UtlSortedTree, RandomInsertsAndRemovesKeepRedBlackRules)
{
	std::mt19937 rng(12345);
	CUtlSortedTree<int> tree(0, 0, SortedIntLess);
	std::multiset<int> model;
	for (int step = 0; step < 20000; ++step)
	{
		int value = static_cast<int>(rng() % 500);
		// Two steps in three insert, so the tree grows over the run while removals still mix in.
		// An empty model forces an insert.
		if (rng() % 3 != 0 || model.empty())
		{
			unsigned short idx = tree.Insert(value);
			ASSERT_TRUE(tree.IsValidIndex(idx));
			EXPECT_EQ(tree[idx], value);
			model.insert(value);
		}
		else
		{
			bool had = model.count(value) > 0;
			EXPECT_EQ(tree.Remove(value), had);
			// One Remove takes out one of several equal elements. The model therefore erases
			// through an iterator, since erasing by value would drop all copies.
			if (had)
				model.erase(model.find(value));
		}
		// A full check visits every node, so it runs on a sample of the steps.
		if (step % 97 == 0)
		{
			ASSERT_EQ(ValidateTree(tree), "") << "step " << step;
			ASSERT_EQ(InorderValues(tree), std::vector<int>(model.begin(), model.end()));
		}
	}
	ASSERT_EQ(ValidateTree(tree), "");
	EXPECT_EQ(tree.Count(), static_cast<int>(model.size()));

	// Walking backwards gives the reverse order.
	std::vector<int> backwards;
	for (auto i = tree.LastInorder(); i != tree.InvalidIndex(); i = tree.PrevInorder(i))
		backwards.push_back(tree[i]);
	EXPECT_EQ(backwards, std::vector<int>(model.rbegin(), model.rend()));

	// Remove everything by index, in index order, checking as we go.
	for (int i = 0; i < tree.MaxElement(); ++i)
	{
		// Indices freed during the random phase may still lie below MaxElement, so the loop skips
		// those that hold no element.
		if (tree.IsValidIndex(static_cast<unsigned short>(i)))
		{
			tree.RemoveAt(static_cast<unsigned short>(i));
			if (i % 13 == 0)
			{
				ASSERT_EQ(ValidateTree(tree), "");
			}
		}
	}
	EXPECT_EQ(tree.Count(), 0);
	EXPECT_EQ(tree.Root(), tree.InvalidIndex());
	EXPECT_EQ(tree.FirstInorder(), tree.InvalidIndex());
}

TEST(UtlSortedTree, SequentialInsertsStayBalanced)
{
	CUtlSortedTree<int, int> tree(0, 0, SortedIntLess);
	for (int i = 0; i < 4096; ++i)
		tree.Insert(i);
	ASSERT_EQ(ValidateTree(tree), "");
	// A red-black tree of n nodes is at most 2 log2(n + 1) deep.
	int deepest = 0;
	for (int i = tree.FirstInorder(); i != tree.InvalidIndex(); i = tree.NextInorder(i))
	{
		int depth = 0;
		// Counts the nodes from here up to the root, both included, so the root itself has depth
		// 1.
		for (int p = i; p != tree.InvalidIndex(); p = tree.Parent(p))
			++depth;
		deepest = std::max(deepest, depth);
	}
	// For 4096 nodes the bound is 2 * log2(4097), just over 24. An unbalanced tree fed ascending
	// values would be 4096 deep.
	EXPECT_LE(deepest, 24);
	EXPECT_EQ(tree.InvalidIndex(), -1);
}

TEST(UtlSortedTree, InsertingAfterTheLastNodeBuildsTheTreeInsertBuilds)
{
	CUtlSortedTree<int, int> inserted(0, 0, SortedIntLess);
	CUtlSortedTree<int, int> appended(0, 0, SortedIntLess);
	int last = appended.InvalidIndex();
	for (int i = 0; i < 1000; ++i)
	{
		inserted.Insert(i / 3);  // equal elements too
		// The invalid index is accepted as the last node while the tree is empty. After that each
		// call must be given the node returned by the one before, and a value not less than that
		// node's.
		last = appended.InsertAfterLast(last, i / 3);
		ASSERT_NE(last, appended.InvalidIndex());
	}
	ASSERT_EQ(ValidateTree(appended), "");
	EXPECT_EQ(InorderValues(appended), InorderValues(inserted));
	for (int i = 0; i < 1000; ++i)
	{
		// Comparing index by index works because both trees start empty and take their nodes in
		// the same order, so node i holds i / 3 in each.
		EXPECT_EQ(appended.Parent(i), inserted.Parent(i)) << i;
		EXPECT_EQ(appended.IsRed(i), inserted.IsRed(i)) << i;
	}

	// Only the last node takes the element.
	CSpewCapture spew;
	// With 1000 elements the root is not the last node, and the invalid index no longer stands for
	// an empty tree. Both calls must refuse and leave the count alone.
	EXPECT_EQ(appended.InsertAfterLast(appended.Root(), 999), appended.InvalidIndex());
	EXPECT_EQ(appended.InsertAfterLast(appended.InvalidIndex(), 999), appended.InvalidIndex());
	EXPECT_EQ(appended.Count(), 1000);
}

TEST(UtlSortedTree, FindStopsAtEqualAndMissesAbsent)
{
	CUtlSortedTree<int> tree(SortedIntLess);
	for (int v : {50, 20, 80, 10, 30, 70, 90})
		tree.Insert(v);
	for (int v : {50, 10, 90, 30})
	{
		unsigned short i = tree.Find(v);
		ASSERT_NE(i, tree.InvalidIndex());
		EXPECT_EQ(tree[i], v);
	}
	EXPECT_EQ(tree.Find(55), 0xFFFF);
	EXPECT_FALSE(tree.Remove(55));
	EXPECT_EQ(tree.Count(), 7);
}

// Equal elements go right, so they come out in the order they went in.
TEST(UtlSortedTree, EqualElementsKeepInsertionOrder)
{
	struct Entry
	{
		int key, seq;
	};
	// The comparator ignores seq, so entries with the same key are equal to the tree and seq
	// records the order of insertion.
	auto less = [](const Entry &a, const Entry &b) { return a.key < b.key; };
	CUtlSortedTree<Entry, unsigned short, decltype(less)> tree(0, 0, less);
	std::mt19937 rng(7);
	for (int seq = 0; seq < 600; ++seq)
		tree.Insert(Entry{static_cast<int>(rng() % 5), seq});
	int lastKey = -1, lastSeq = -1;
	for (auto i = tree.FirstInorder(); i != tree.InvalidIndex(); i = tree.NextInorder(i))
	{
		const Entry &e = tree[i];
		ASSERT_GE(e.key, lastKey);
		if (e.key == lastKey)
		{
			ASSERT_GT(e.seq, lastSeq);
		}
		lastKey = e.key;
		lastSeq = e.seq;
	}
}

TEST(UtlSortedTree, FreedNodesAreReusedAndRemoveAllKeepsMemory)
{
	CUtlSortedTree<int> tree(SortedIntLess);
	for (int v = 0; v < 10; ++v)
		EXPECT_EQ(tree.Insert(v * 10), v); // never-used nodes in order
	tree.RemoveAt(3);
	// Freeing 3 and then 5 leaves 5 at the front of the free list. The next inserts get 5, then 3,
	// then the never-used index 10.
	tree.RemoveAt(5);
	EXPECT_FALSE(tree.IsValidIndex(3));
	EXPECT_FALSE(tree.IsValidIndex(5));
	EXPECT_EQ(tree.Insert(1), 5); // most recently freed first
	EXPECT_EQ(tree.Insert(2), 3);
	EXPECT_EQ(tree.Insert(3), 10);
	EXPECT_EQ(ValidateTree(tree), "");

	int allocated = tree.NumAllocated();
	tree.RemoveAll();
	EXPECT_EQ(tree.Count(), 0);
	EXPECT_EQ(tree.NumAllocated(), allocated);
	for (int i = 0; i < tree.MaxElement(); ++i)
		EXPECT_FALSE(tree.IsValidIndex(static_cast<unsigned short>(i)));
	// The free list is rebuilt in index order.
	for (int v = 0; v < 11; ++v)
		EXPECT_EQ(tree.Insert(100 - v), v);
	// All eleven rebuilt nodes are taken by now, so this insert moves on to a new index. The
	// descending values before it show that indices follow the free list and not the element
	// order.
	EXPECT_EQ(tree.Insert(7), 11);
	EXPECT_EQ(ValidateTree(tree), "");

	tree.Purge();
	EXPECT_EQ(tree.NumAllocated(), 0);
	EXPECT_EQ(tree.MaxElement(), 0);
	EXPECT_EQ(tree.Insert(5), 0);
}

TEST(UtlSortedTree, IndexCheckRejectsOutOfRangeAndFree)
{
	CUtlSortedTree<int> tree(0, 16, SortedIntLess);
	EXPECT_FALSE(tree.IsValidIndex(0)); // memory, but never taken
	EXPECT_FALSE(tree.IsValidIndex(tree.InvalidIndex()));
	tree.Insert(1);
	EXPECT_TRUE(tree.IsValidIndex(0));
	EXPECT_FALSE(tree.IsValidIndex(1));
}

// A comparator with context: the pool compares stored offsets against text
// it holds, and the invalid offset stands for the text being looked up.
namespace
{
class CTextPool;
struct CPoolLess
{
	const CTextPool *m_pPool;
	bool operator()(const int &a, const int &b) const;
};

class CTextPool
{
public:
	// The comparator keeps the address of this pool, so the pool has to stay where it was built. A
	// copy's tree would go on comparing through the original object.
	CTextPool() : m_Tree(0, 0, CPoolLess{this}) {}

	int Add(const char *text)
	{
		int found = Find(text);
		if (found >= 0)
			return found;
		// The text must be stored before the offset is inserted, because Insert compares through
		// Text. The offsets in the test are 0 for "apple", 6 for "pear" and 11 for "fig", each
		// past the previous terminator.
		int offset = static_cast<int>(m_Text.size());
		m_Text.append(text);
		m_Text.push_back('\0');
		return m_Tree[m_Tree.Insert(offset)];
	}
	int Find(const char *text) const
	{
		// Hands the text to the comparator through a member for the length of one lookup, then
		// clears it so that no pointer to the caller's text remains. Since this const method
		// writes shared state, two threads must not search one pool at once.
		m_pSearch = text;
		unsigned short i = m_Tree.Find(-1);
		m_pSearch = nullptr;
		return i == m_Tree.InvalidIndex() ? -1 : m_Tree[i];
	}
	// The pointer for a stored offset is good until the next Add, which may move the buffer.
	const char *Text(int offset) const { return offset < 0 ? m_pSearch : m_Text.c_str() + offset; }
	int Count() const { return m_Tree.Count(); }

private:
	std::string m_Text;
	mutable const char *m_pSearch = nullptr;
	CUtlSortedTree<int, unsigned short, CPoolLess> m_Tree;
};

bool CPoolLess::operator()(const int &a, const int &b) const
{
	return strcmp(m_pPool->Text(a), m_pPool->Text(b)) < 0;
}
} // namespace

TEST(UtlSortedTree, ComparatorCarriesContext)
{
	CTextPool pool;
	int apple = pool.Add("apple");
	int pear = pool.Add("pear");
	int fig = pool.Add("fig");
	EXPECT_EQ(pool.Add("pear"), pear);
	EXPECT_EQ(pool.Count(), 3);
	EXPECT_EQ(pool.Find("apple"), apple);
	EXPECT_EQ(pool.Find("fig"), fig);
	EXPECT_EQ(pool.Find("plum"), -1);
}

namespace
{
// Counts live instances to check in-place construction and destruction. It
// owns a heap value (trivially relocatable, unlike a short std::string), so
// a missed or doubled destruction shows up under the sanitizers too.
struct CountedValue
{
	static int s_Live;
	// Owned by this instance and never shared: copies allocate their own value.
	int *m_pValue;
	CountedValue() : m_pValue(new int(-1)) { ++s_Live; }
	explicit CountedValue(int v) : m_pValue(new int(v)) { ++s_Live; }
	CountedValue(const CountedValue &o) : m_pValue(new int(*o.m_pValue)) { ++s_Live; }
	CountedValue &operator=(const CountedValue &o)
	{
		*m_pValue = *o.m_pValue;
		return *this;
	}
	~CountedValue()
	{
		delete m_pValue;
		--s_Live;
	}
	int Value() const { return *m_pValue; }
};
int CountedValue::s_Live = 0;
bool CountedLess(const CountedValue &a, const CountedValue &b)
{
	return a.Value() < b.Value();
}
} // namespace

TEST(UtlSortedTree, ElementsAreConstructedAndDestroyed)
{
	// Taken before the tree exists, so the comparison after the scope covers the tree's own memory
	// as well as the elements' heap values.
	int64 blocks = g_pMemAlloc->LiveBlocks();
	{
		CUtlSortedTree<CountedValue> tree(CountedLess);
		for (int i = 0; i < 40; ++i)
			tree.Insert(CountedValue(i));
		EXPECT_EQ(CountedValue::s_Live, 40);
		// Inserting a copy of an element of the tree itself while it grows.
		for (int i = 0; i < 40; ++i)
			tree.Insert(tree[static_cast<unsigned short>(i)]);
		EXPECT_EQ(CountedValue::s_Live, 80);
		// The argument refers into the tree's memory, which growth may move, so the value has to
		// survive until it is copied. This third copy of 0 brings the live count to 81.
		EXPECT_EQ(tree[tree.Insert(tree[0])].Value(), 0);
		EXPECT_TRUE(tree.Remove(CountedValue(7)));
		// One of the two 7s went, taking 81 to 80. The temporary used as the search key has
		// already been destroyed and does not count.
		EXPECT_EQ(CountedValue::s_Live, 80);
		tree.RemoveAll();
		EXPECT_EQ(CountedValue::s_Live, 0);
		tree.Insert(CountedValue(1));
		EXPECT_EQ(CountedValue::s_Live, 1);
	}
	EXPECT_EQ(CountedValue::s_Live, 0);
	EXPECT_EQ(g_pMemAlloc->LiveBlocks(), blocks);
}

TEST(UtlSortedTree, RunningOutOfIndicesIsFatal)
{
	// An unsigned char index has 256 values and 255 is the invalid one, which leaves 0 to 254 for
	// nodes.
	CUtlSortedTree<int, unsigned char> tree(SortedIntLess);
	for (int i = 0; i < 255; ++i)
		ASSERT_EQ(tree.Insert(i), i);
	EXPECT_EQ(ValidateTree(tree), "");
	EXPECT_FATAL_ERROR(tree.Insert(1000), "CUtlSortedTree overflow!\n");
	EXPECT_EQ(tree.Count(), 255);
	// A freed node is still available.
	tree.RemoveAt(17);
	EXPECT_EQ(tree.Insert(1000), 17);
	EXPECT_EQ(ValidateTree(tree), "");
}
