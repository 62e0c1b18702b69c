// CUtlDict: a dictionary from a text key to a value over an ordered tree
// (CUtlSortedTree), the key copied when inserted and freed when removed.
// Keys compare with or without regard to ASCII letter case; equal keys are
// all kept (a new one after those already there), and Find answers the
// first equal key the tree search meets, or InvalidIndex().
//
// Indices are the tree's node indices: stable while the dictionary lives.
// First/Next walk them in index order, which is insertion order as long as
// nothing was removed.
#pragma once

#include <cstring>

#include "tier1/strtools.h"
#include "tier1/utlsortedtree.h"

template <class T, class I = int>
class CUtlDict
{
public:
	explicit CUtlDict(bool caseInsensitive = true, int growSize = 0, int initSize = 0)
		: m_Tree(growSize, initSize, Less{caseInsensitive})
	{
	}
	~CUtlDict() { Purge(); }
	CUtlDict(const CUtlDict &) = delete;
	CUtlDict &operator=(const CUtlDict &) = delete;

	static constexpr I InvalidIndex() { return static_cast<I>(-1); }
	int Count() const { return m_Tree.Count(); }
	bool IsValidIndex(I i) const { return m_Tree.IsValidIndex(i); }

	// Inserts a copy of the key (null is the empty key) with the value.
	I Insert(const char *name, const T &element)
	{
		Entry entry;
		entry.m_pName = CopyKey(name);
		entry.m_Element = element;
		return m_Tree.Insert(entry);
	}
	// The tree's search with one three-way comparison a node: the same
	// nodes as two "less" tests, half the string comparisons on the right.
	I Find(const char *name) const
	{
		if (!name)
			return InvalidIndex();
		const bool insensitive = m_Tree.LessFunc().m_bInsensitive;
		I current = m_Tree.Root();
		while (current != InvalidIndex())
		{
			const char *key = m_Tree[current].m_pName;
			const int order = insensitive ? V_CompareNoCase(name, key) : strcmp(name, key);
			if (order < 0)
				current = m_Tree.LeftChild(current);
			else if (order > 0)
				current = m_Tree.RightChild(current);
			else
				break;
		}
		return current;
	}

	T &Element(I i) { return m_Tree[i].m_Element; }
	const T &Element(I i) const { return m_Tree[i].m_Element; }
	T &operator[](I i) { return Element(i); }
	const T &operator[](I i) const { return Element(i); }
	const char *GetElementName(I i) const { return m_Tree[i].m_pName; }

	I First() const { return NextFrom(0); }
	I Next(I i) const { return NextFrom(static_cast<int>(i) + 1); }

	void RemoveAt(I i)
	{
		if (!IsValidIndex(i))
			return;
		delete[] m_Tree[i].m_pName;
		m_Tree.RemoveAt(i);
	}
	// Removes every entry, freeing the keys (the values are the caller's).
	void RemoveAll()
	{
		for (I i = First(); i != InvalidIndex(); i = Next(i))
			delete[] m_Tree[i].m_pName;
		m_Tree.RemoveAll();
	}
	void Purge()
	{
		RemoveAll();
		m_Tree.Purge();
	}

private:
	struct Entry
	{
		char *m_pName;
		T m_Element;
	};
	struct Less
	{
		bool m_bInsensitive = true;
		bool operator()(const Entry &a, const Entry &b) const
		{
			return (m_bInsensitive ? V_CompareNoCase(a.m_pName, b.m_pName) : strcmp(a.m_pName, b.m_pName)) < 0;
		}
	};

	static char *CopyKey(const char *name)
	{
		if (!name)
			name = "";
		const size_t length = strlen(name);
		char *copy = new char[length + 1];
		memcpy(copy, name, length + 1);
		return copy;
	}
	I NextFrom(int start) const
	{
		for (int i = start; i < m_Tree.MaxElement(); ++i)
		{
			if (m_Tree.IsValidIndex(static_cast<I>(i)))
				return static_cast<I>(i);
		}
		return InvalidIndex();
	}

	CUtlSortedTree<Entry, I, Less> m_Tree;
};
