// CUtlMap: a map from keys to values over CUtlSortedTree.
//
// The tree holds (key, value) nodes ordered by a less-than predicate on the
// key, of type L: by default a plain function pointer
// bool (*)(const K &, const K &), or a functor class that carries whatever
// context it needs (see utlsortedtree.h). Node indices are the handles:
// stable while the map changes, InvalidIndex() (the all-ones value of I) for
// none. Insert does not look for an existing key: equal keys are kept, each
// after those already there, and Find returns one of them.
#pragma once

#include "tier1/utlsortedtree.h"

template <typename K, typename V, typename I = unsigned short, typename L = bool (*)(const K &, const K &)>
class CUtlMap
{
public:
	typedef K KeyType_t;
	typedef V ElemType_t;
	typedef I IndexType_t;
	typedef L LessFunc_t;

	explicit CUtlMap(int growSize = 0, int initSize = 0, const L &lessfunc = L())
		: m_Tree(growSize, initSize, CKeyLess{lessfunc})
	{
	}

	explicit CUtlMap(const L &lessfunc) : m_Tree(0, 0, CKeyLess{lessfunc}) {}

	CUtlMap(const CUtlMap &) = delete;
	CUtlMap &operator=(const CUtlMap &) = delete;

	void SetLessFunc(const L &lessfunc) { m_Tree.SetLessFunc(CKeyLess{lessfunc}); }

	// Access by node index.
	V &Element(I i) { return m_Tree.Element(i).elem; }
	const V &Element(I i) const { return m_Tree.Element(i).elem; }
	V &operator[](I i) { return Element(i); }
	const V &operator[](I i) const { return Element(i); }
	const K &Key(I i) const { return m_Tree.Element(i).key; }

	static constexpr I InvalidIndex() { return CUtlSortedTree<Node_t, I, CKeyLess>::InvalidIndex(); }
	bool IsValidIndex(I i) const { return m_Tree.IsValidIndex(i); }
	int Count() const { return m_Tree.Count(); }
	// Number of nodes ever taken: valid indices lie below it.
	int MaxElement() const { return m_Tree.MaxElement(); }
	void EnsureCapacity(int num) { m_Tree.EnsureCapacity(num); }

	// Adds a (key, value) pair and returns its index.
	I Insert(const K &key, const V &insert) { return m_Tree.Insert(Node_t{key, insert}); }
	// Adds the key with a default-constructed value.
	I Insert(const K &key) { return m_Tree.Insert(Node_t{key, V()}); }

	// Index of a node whose key is neither less nor greater than key, or
	// InvalidIndex().
	I Find(const K &key) const
	{
		const L &less = m_Tree.LessFunc().m_LessFunc;
		I current = m_Tree.Root();
		while (current != InvalidIndex())
		{
			const K &nodeKey = m_Tree.Element(current).key;
			if (less(key, nodeKey))
				current = m_Tree.LeftChild(current);
			else if (less(nodeKey, key))
				current = m_Tree.RightChild(current);
			else
				break;
		}
		return current;
	}

	// Removes one pair with the key; false when there is none.
	bool Remove(const K &key)
	{
		I i = Find(key);
		if (i == InvalidIndex())
			return false;
		m_Tree.RemoveAt(i);
		return true;
	}

	void RemoveAt(I i) { m_Tree.RemoveAt(i); }
	void RemoveAll() { m_Tree.RemoveAll(); }
	void Purge() { m_Tree.Purge(); }

	// In-order walk by key.
	I FirstInorder() const { return m_Tree.FirstInorder(); }
	I NextInorder(I i) const { return m_Tree.NextInorder(i); }
	I PrevInorder(I i) const { return m_Tree.PrevInorder(i); }
	I LastInorder() const { return m_Tree.LastInorder(); }

protected:
	struct Node_t
	{
		K key;
		V elem;
	};

	struct CKeyLess
	{
		L m_LessFunc;
		bool operator()(const Node_t &a, const Node_t &b) const { return m_LessFunc(a.key, b.key); }
	};

	CUtlSortedTree<Node_t, I, CKeyLess> m_Tree;
};
