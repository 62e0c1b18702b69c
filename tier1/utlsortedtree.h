// CUtlSortedTree: a red-black tree whose nodes live in one CUtlMemory block.
//
// Node indices stay stable while the tree changes (nodes are relinked, never
// moved), so callers keep them as handles. The index type I is a template
// parameter (16-bit unsigned by default; 32-bit instances exist too); its
// all-ones value is the invalid index, which reads as a black leaf. A tree
// holds at most InvalidIndex() nodes; taking one more is fatal through
// tier0's Error ("CUtlSortedTree overflow!\n") instead of wrapping around.
//
// Ordering. The tree is ordered by a less-than predicate of type L, called
// as less(a, b). L defaults to a plain function pointer
// bool (*)(const T &, const T &), given at construction or by SetLessFunc.
// A comparator that needs context (a pool whose entries are compared against
// text it holds, for instance) is a functor class used as L that carries a
// pointer to that context:
//
//	struct CEntryLess
//	{
//		CMyPool *m_pPool;
//		bool operator()(const Entry &a, const Entry &b) const { return m_pPool->Less(a, b); }
//	};
//	CUtlSortedTree<Entry, unsigned short, CEntryLess> tree(0, 0, CEntryLess{this});
//
// Insertion goes left when the new element is less than a node's and right
// otherwise, so equal elements follow the ones already there. Find stops at
// the first node that is neither less nor greater than the one sought.
//
// Elements are constructed in place on insertion and destroyed on removal;
// nodes are moved by byte copy when the block grows, so T must be trivially
// relocatable.
#pragma once

#include <new>

#include "tier0/dbg.h"
#include "tier1/utlmemory.h"

template <class T, class I = unsigned short, typename L = bool (*)(const T &, const T &)>
class CUtlSortedTree
{
public:
	typedef T ElemType_t;
	typedef I IndexType_t;
	typedef L LessFunc_t;

	explicit CUtlSortedTree(int growSize = 0, int initSize = 0, const L &lessfunc = L())
		: m_LessFunc(lessfunc), m_Elements(growSize, initSize), m_Root(InvalidIndex()), m_NumElements(0),
		  m_FirstFree(InvalidIndex()), m_TotalElements(0)
	{
	}

	explicit CUtlSortedTree(const L &lessfunc)
		: m_LessFunc(lessfunc), m_Elements(0, 0), m_Root(InvalidIndex()), m_NumElements(0),
		  m_FirstFree(InvalidIndex()), m_TotalElements(0)
	{
	}

	~CUtlSortedTree() { Purge(); }

	CUtlSortedTree(const CUtlSortedTree &) = delete;
	CUtlSortedTree &operator=(const CUtlSortedTree &) = delete;

	void SetLessFunc(const L &lessfunc) { m_LessFunc = lessfunc; }
	const L &LessFunc() const { return m_LessFunc; }

	// Element access by node index.
	T &Element(I i)
	{
		Assert(IsValidIndex(i));
		return m_Elements[i].m_Data;
	}
	const T &Element(I i) const
	{
		Assert(IsValidIndex(i));
		return m_Elements[i].m_Data;
	}
	T &operator[](I i) { return Element(i); }
	const T &operator[](I i) const { return Element(i); }

	static constexpr I InvalidIndex() { return static_cast<I>(-1); }

	// True for a node that holds an element (taken and not on the free list).
	bool IsValidIndex(I i) const
	{
		if (i == InvalidIndex() || !IsInRange(i))
			return false;
		return Links(i).m_Left != i;
	}

	int Count() const { return static_cast<int>(m_NumElements); }
	// Number of nodes ever taken: valid indices lie below it.
	int MaxElement() const { return static_cast<int>(m_TotalElements); }
	int NumAllocated() const { return m_Elements.NumAllocated(); }

	// Tree structure (InvalidIndex() for none).
	I Root() const { return m_Root; }
	I Parent(I i) const { return i != InvalidIndex() ? Links(i).m_Parent : InvalidIndex(); }
	I LeftChild(I i) const { return i != InvalidIndex() ? Links(i).m_Left : InvalidIndex(); }
	I RightChild(I i) const { return i != InvalidIndex() ? Links(i).m_Right : InvalidIndex(); }
	bool IsRed(I i) const { return i != InvalidIndex() && Links(i).m_Tag == RED; }
	bool IsBlack(I i) const { return !IsRed(i); }

	// In-order walk.
	I FirstInorder() const
	{
		I i = m_Root;
		if (i == InvalidIndex())
			return i;
		while (LeftChild(i) != InvalidIndex())
			i = LeftChild(i);
		return i;
	}

	I LastInorder() const
	{
		I i = m_Root;
		if (i == InvalidIndex())
			return i;
		while (RightChild(i) != InvalidIndex())
			i = RightChild(i);
		return i;
	}

	I NextInorder(I i) const
	{
		Assert(IsValidIndex(i));
		if (RightChild(i) != InvalidIndex())
		{
			i = RightChild(i);
			while (LeftChild(i) != InvalidIndex())
				i = LeftChild(i);
			return i;
		}
		I parent = Parent(i);
		while (parent != InvalidIndex() && i == RightChild(parent))
		{
			i = parent;
			parent = Parent(i);
		}
		return parent;
	}

	I PrevInorder(I i) const
	{
		Assert(IsValidIndex(i));
		if (LeftChild(i) != InvalidIndex())
		{
			i = LeftChild(i);
			while (RightChild(i) != InvalidIndex())
				i = RightChild(i);
			return i;
		}
		I parent = Parent(i);
		while (parent != InvalidIndex() && i == LeftChild(parent))
		{
			i = parent;
			parent = Parent(i);
		}
		return parent;
	}

	// Inserts a copy of the element and returns its node index.
	I Insert(const T &insert)
	{
		I parent;
		bool leftchild;
		FindInsertionPosition(insert, parent, leftchild);
		if (IsInOwnMemory(&insert))
		{
			// The source lives in this tree and may move when it grows.
			T copy(insert);
			I node = NewNode();
			new (&m_Elements[node].m_Data) T(copy);
			LinkToParent(node, parent, leftchild);
			return node;
		}
		I node = NewNode();
		new (&m_Elements[node].m_Data) T(insert);
		LinkToParent(node, parent, leftchild);
		return node;
	}

	// Inserts a copy of an element that no element is greater than, linked
	// under last, the last node in order (InvalidIndex() for an empty tree),
	// which the caller knows: the tree comes out as Insert makes it, without
	// a walk down from the root. A last node with a right child, a free one,
	// or none while the tree holds nodes is refused (InvalidIndex()).
	I InsertAfterLast(I last, const T &insert)
	{
		if (last == InvalidIndex() ? m_Root != InvalidIndex()
								   : !IsValidIndex(last) || RightChild(last) != InvalidIndex())
		{
			Assert(!"InsertAfterLast: not the last node");
			return InvalidIndex();
		}
		T copy(insert);
		I node = NewNode();
		new (&m_Elements[node].m_Data) T(copy);
		LinkToParent(node, last, false);
		return node;
	}

	// Index of a node neither less nor greater than search, or InvalidIndex().
	I Find(const T &search) const
	{
		I current = m_Root;
		while (current != InvalidIndex())
		{
			const T &elem = m_Elements[current].m_Data;
			if (m_LessFunc(search, elem))
				current = LeftChild(current);
			else if (m_LessFunc(elem, search))
				current = RightChild(current);
			else
				break;
		}
		return current;
	}

	// Removes one element equal to search; false when there is none.
	bool Remove(const T &search)
	{
		I node = Find(search);
		if (node == InvalidIndex())
			return false;
		RemoveAt(node);
		return true;
	}

	// Destroys the element and puts its node at the head of the free list.
	void RemoveAt(I elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		Unlink(elem);
		m_Elements[elem].m_Data.~T();
		FreeNode(elem);
		--m_NumElements;
	}

	// Destroys every element; the free list is rebuilt in index order (the
	// lowest index is taken first) and the memory is kept.
	void RemoveAll()
	{
		I prev = InvalidIndex();
		for (int n = static_cast<int>(m_TotalElements); --n >= 0;)
		{
			I i = static_cast<I>(n);
			if (IsValidIndex(i))
				m_Elements[i].m_Data.~T();
			Links(i).m_Left = i;
			Links(i).m_Right = prev;
			Links(i).m_Parent = InvalidIndex();
			prev = i;
		}
		m_FirstFree = prev;
		m_Root = InvalidIndex();
		m_NumElements = 0;
	}

	// Destroys every element and frees the memory.
	void Purge()
	{
		RemoveAll();
		m_FirstFree = InvalidIndex();
		m_TotalElements = 0;
		m_Elements.Purge();
	}

	// Makes room for num nodes without further growth.
	void EnsureCapacity(int num) { m_Elements.EnsureCapacity(num); }

protected:
	enum NodeColor_t
	{
		RED = 0,
		BLACK
	};

	struct Links_t
	{
		I m_Left;
		I m_Right;
		I m_Parent;
		I m_Tag;
	};

	struct Node_t
	{
		Links_t m_Links;
		T m_Data;
	};

	bool IsInRange(I i) const
	{
		return static_cast<long long>(i) >= 0 && static_cast<long long>(i) < static_cast<long long>(m_TotalElements);
	}

	Links_t &Links(I i) { return m_Elements[i].m_Links; }
	const Links_t &Links(I i) const { return m_Elements[i].m_Links; }

	bool IsInOwnMemory(const void *p) const
	{
		const char *base = reinterpret_cast<const char *>(m_Elements.Base());
		const char *c = static_cast<const char *>(p);
		return base && c >= base && c < base + static_cast<size_t>(m_Elements.NumAllocated()) * sizeof(Node_t);
	}

	void SetLeftChild(I i, I child) { Links(i).m_Left = child; }
	void SetRightChild(I i, I child) { Links(i).m_Right = child; }
	void SetParent(I i, I parent) { Links(i).m_Parent = parent; }
	void SetColor(I i, NodeColor_t c) { Links(i).m_Tag = static_cast<I>(c); }
	NodeColor_t Color(I i) const { return IsRed(i) ? RED : BLACK; }

	// Takes the head of the free list, or else the next never-used node.
	I NewNode()
	{
		I elem;
		if (m_FirstFree == InvalidIndex())
		{
			if (m_TotalElements == InvalidIndex())
				Error("CUtlSortedTree overflow!\n");
			elem = m_TotalElements;
			if (static_cast<long long>(elem) >= m_Elements.NumAllocated())
				m_Elements.Grow(1);
			m_TotalElements = static_cast<I>(m_TotalElements + 1);
		}
		else
		{
			elem = m_FirstFree;
			m_FirstFree = Links(elem).m_Right;
		}
		Links_t &links = Links(elem);
		links.m_Left = InvalidIndex();
		links.m_Right = InvalidIndex();
		links.m_Parent = InvalidIndex();
		links.m_Tag = static_cast<I>(RED);
		return elem;
	}

	// Marks the node free (its left link names itself) and pushes it.
	void FreeNode(I i)
	{
		Links_t &links = Links(i);
		links.m_Left = i;
		links.m_Right = m_FirstFree;
		links.m_Parent = InvalidIndex();
		m_FirstFree = i;
	}

	void FindInsertionPosition(const T &insert, I &parent, bool &leftchild) const
	{
		parent = InvalidIndex();
		leftchild = false;
		I current = m_Root;
		while (current != InvalidIndex())
		{
			parent = current;
			if (m_LessFunc(insert, m_Elements[current].m_Data))
			{
				leftchild = true;
				current = LeftChild(current);
			}
			else
			{
				leftchild = false;
				current = RightChild(current);
			}
		}
	}

	// Links a new red leaf under parent and restores the red-black rules.
	void LinkToParent(I elem, I parent, bool leftchild)
	{
		SetParent(elem, parent);
		if (parent == InvalidIndex())
			m_Root = elem;
		else if (leftchild)
			SetLeftChild(parent, elem);
		else
			SetRightChild(parent, elem);
		++m_NumElements;
		InsertRebalance(elem);
	}

	void RotateLeft(I elem)
	{
		I right = RightChild(elem);
		I rightLeft = LeftChild(right);
		SetRightChild(elem, rightLeft);
		if (rightLeft != InvalidIndex())
			SetParent(rightLeft, elem);
		I parent = Parent(elem);
		SetParent(right, parent);
		if (parent == InvalidIndex())
			m_Root = right;
		else if (LeftChild(parent) == elem)
			SetLeftChild(parent, right);
		else
			SetRightChild(parent, right);
		SetLeftChild(right, elem);
		SetParent(elem, right);
	}

	void RotateRight(I elem)
	{
		I left = LeftChild(elem);
		I leftRight = RightChild(left);
		SetLeftChild(elem, leftRight);
		if (leftRight != InvalidIndex())
			SetParent(leftRight, elem);
		I parent = Parent(elem);
		SetParent(left, parent);
		if (parent == InvalidIndex())
			m_Root = left;
		else if (RightChild(parent) == elem)
			SetRightChild(parent, left);
		else
			SetLeftChild(parent, left);
		SetRightChild(left, elem);
		SetParent(elem, left);
	}

	void InsertRebalance(I elem)
	{
		while (elem != m_Root && IsRed(Parent(elem)))
		{
			I parent = Parent(elem);
			I grandparent = Parent(parent);
			if (parent == LeftChild(grandparent))
			{
				I uncle = RightChild(grandparent);
				if (IsRed(uncle))
				{
					SetColor(parent, BLACK);
					SetColor(uncle, BLACK);
					SetColor(grandparent, RED);
					elem = grandparent;
				}
				else
				{
					if (elem == RightChild(parent))
					{
						elem = parent;
						RotateLeft(elem);
						parent = Parent(elem);
					}
					SetColor(parent, BLACK);
					SetColor(grandparent, RED);
					RotateRight(grandparent);
				}
			}
			else
			{
				I uncle = LeftChild(grandparent);
				if (IsRed(uncle))
				{
					SetColor(parent, BLACK);
					SetColor(uncle, BLACK);
					SetColor(grandparent, RED);
					elem = grandparent;
				}
				else
				{
					if (elem == LeftChild(parent))
					{
						elem = parent;
						RotateRight(elem);
						parent = Parent(elem);
					}
					SetColor(parent, BLACK);
					SetColor(grandparent, RED);
					RotateLeft(grandparent);
				}
			}
		}
		SetColor(m_Root, BLACK);
	}

	// Replaces child of parent (or the root) with replacement.
	void ReplaceChild(I parent, I child, I replacement)
	{
		if (parent == InvalidIndex())
			m_Root = replacement;
		else if (LeftChild(parent) == child)
			SetLeftChild(parent, replacement);
		else
			SetRightChild(parent, replacement);
	}

	// Unlinks node z from the tree and restores the red-black rules. Other
	// nodes keep their indices: when z has two children its in-order
	// successor is relinked into z's place (taking z's colour).
	void Unlink(I z)
	{
		I y = z;
		I x;
		I xParent;
		if (LeftChild(z) == InvalidIndex())
			x = RightChild(z);
		else if (RightChild(z) == InvalidIndex())
			x = LeftChild(z);
		else
		{
			y = RightChild(z);
			while (LeftChild(y) != InvalidIndex())
				y = LeftChild(y);
			x = RightChild(y);
		}

		NodeColor_t removedColor;
		if (y != z)
		{
			// y is z's successor: it takes z's place, links and colour.
			SetParent(LeftChild(z), y);
			SetLeftChild(y, LeftChild(z));
			if (y != RightChild(z))
			{
				xParent = Parent(y);
				if (x != InvalidIndex())
					SetParent(x, xParent);
				SetLeftChild(xParent, x);
				SetRightChild(y, RightChild(z));
				SetParent(RightChild(z), y);
			}
			else
			{
				xParent = y;
			}
			ReplaceChild(Parent(z), z, y);
			SetParent(y, Parent(z));
			removedColor = Color(y);
			SetColor(y, Color(z));
		}
		else
		{
			xParent = Parent(z);
			if (x != InvalidIndex())
				SetParent(x, xParent);
			ReplaceChild(xParent, z, x);
			removedColor = Color(z);
		}

		if (removedColor == BLACK)
			RemoveRebalance(x, xParent);
	}

	// x carries an extra black; xParent is its parent (x may be a leaf).
	void RemoveRebalance(I x, I xParent)
	{
		while (x != m_Root && IsBlack(x))
		{
			if (x == LeftChild(xParent))
			{
				I w = RightChild(xParent);
				if (IsRed(w))
				{
					SetColor(w, BLACK);
					SetColor(xParent, RED);
					RotateLeft(xParent);
					w = RightChild(xParent);
				}
				if (IsBlack(LeftChild(w)) && IsBlack(RightChild(w)))
				{
					SetColor(w, RED);
					x = xParent;
					xParent = Parent(x);
				}
				else
				{
					if (IsBlack(RightChild(w)))
					{
						SetColor(LeftChild(w), BLACK);
						SetColor(w, RED);
						RotateRight(w);
						w = RightChild(xParent);
					}
					SetColor(w, Color(xParent));
					SetColor(xParent, BLACK);
					if (RightChild(w) != InvalidIndex())
						SetColor(RightChild(w), BLACK);
					RotateLeft(xParent);
					x = m_Root;
					break;
				}
			}
			else
			{
				I w = LeftChild(xParent);
				if (IsRed(w))
				{
					SetColor(w, BLACK);
					SetColor(xParent, RED);
					RotateRight(xParent);
					w = LeftChild(xParent);
				}
				if (IsBlack(RightChild(w)) && IsBlack(LeftChild(w)))
				{
					SetColor(w, RED);
					x = xParent;
					xParent = Parent(x);
				}
				else
				{
					if (IsBlack(LeftChild(w)))
					{
						SetColor(RightChild(w), BLACK);
						SetColor(w, RED);
						RotateLeft(w);
						w = LeftChild(xParent);
					}
					SetColor(w, Color(xParent));
					SetColor(xParent, BLACK);
					if (LeftChild(w) != InvalidIndex())
						SetColor(LeftChild(w), BLACK);
					RotateRight(xParent);
					x = m_Root;
					break;
				}
			}
		}
		if (x != InvalidIndex())
			SetColor(x, BLACK);
	}

	L m_LessFunc;
	CUtlMemory<Node_t, I> m_Elements;
	I m_Root;
	I m_NumElements;
	I m_FirstFree;
	I m_TotalElements;
};
