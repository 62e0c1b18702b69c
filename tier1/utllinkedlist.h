// CUtlLinkedList: a doubly linked list whose records live in one CUtlMemory
// block and are addressed by index (16-bit unsigned by default; the all-ones
// value of I is the invalid index).
//
// Each record holds the element and its previous and next indices. A record
// on the free list has its previous index equal to its own index and its
// next index naming the next free record; a record that is allocated but not
// linked has both indices equal to its own. Freed records go to the head of
// the free list, so the most recently freed record is reused first; when the
// free list is empty the next never-used record is taken, and running out of
// indices is fatal through tier0's Error ("CUtlLinkedList overflow!\n").
//
// Indices stay valid while the block grows. Elements are constructed in
// place when a record is allocated and destroyed when it is freed; records
// are moved by byte copy when the block grows, so T must be trivially
// relocatable.
#pragma once

#include <limits>
#include <new>

#include "tier0/dbg.h"
#include "tier1/utlmemory.h"

template <class T, class I = unsigned short>
class CUtlLinkedList
{
public:
	typedef T ElemType_t;
	typedef I IndexType_t;

	explicit CUtlLinkedList(int growSize = 0, int initSize = 0)
		: m_Memory(growSize, initSize), m_Head(InvalidIndex()), m_Tail(InvalidIndex()), m_FirstFree(InvalidIndex()),
		  m_ElementCount(0), m_TotalElements(0)
	{
	}

	~CUtlLinkedList() { Purge(); }

	CUtlLinkedList(const CUtlLinkedList &) = delete;
	CUtlLinkedList &operator=(const CUtlLinkedList &) = delete;

	// Element access.
	T &Element(I i)
	{
		Assert(IsValidIndex(i));
		return m_Memory[i].m_Element;
	}
	const T &Element(I i) const
	{
		Assert(IsValidIndex(i));
		return m_Memory[i].m_Element;
	}
	T &operator[](I i) { return Element(i); }
	const T &operator[](I i) const { return Element(i); }

	static constexpr I InvalidIndex() { return static_cast<I>(-1); }

	// True for an allocated record (linked or not).
	bool IsValidIndex(I i) const
	{
		if (!IsInRange(i))
			return false;
		const ListElem_t &e = m_Memory[i];
		return e.m_Previous != i || e.m_Next == i;
	}

	// True for an allocated record that is linked into the list.
	bool IsInList(I i) const { return IsInRange(i) && m_Memory[i].m_Previous != i; }

	// Number of linked elements.
	int Count() const { return static_cast<int>(m_ElementCount); }
	// Number of records ever taken: valid indices lie below it.
	int MaxElement() const { return static_cast<int>(m_TotalElements); }
	int NumAllocated() const { return m_Memory.NumAllocated(); }

	void EnsureCapacity(int num) { m_Memory.EnsureCapacity(num); }

	// Traversal (InvalidIndex() at the ends).
	I Head() const { return m_Head; }
	I Tail() const { return m_Tail; }
	I Previous(I i) const
	{
		Assert(IsValidIndex(i));
		return m_Memory[i].m_Previous;
	}
	I Next(I i) const
	{
		Assert(IsValidIndex(i));
		return m_Memory[i].m_Next;
	}

	// Allocates a record with a default-constructed element, not linked.
	I Alloc()
	{
		I elem = AllocInternal();
		new (&m_Memory[elem].m_Element) T();
		return elem;
	}

	// Unlinks the record if needed, destroys its element and puts it at the
	// head of the free list.
	void Free(I elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		Unlink(elem);
		ListElem_t &e = m_Memory[elem];
		e.m_Element.~T();
		e.m_Previous = elem;
		e.m_Next = m_FirstFree;
		m_FirstFree = elem;
	}

	// Adding: each returns the index of the new element.
	I AddToHead() { return InsertAfter(InvalidIndex()); }
	I AddToTail() { return InsertBefore(InvalidIndex()); }
	I AddToHead(const T &src) { return InsertAfter(InvalidIndex(), src); }
	I AddToTail(const T &src) { return InsertBefore(InvalidIndex(), src); }

	// Before the invalid index means at the tail; after it, at the head.
	I InsertBefore(I before)
	{
		I elem = Alloc();
		LinkBefore(before, elem);
		return elem;
	}
	I InsertAfter(I after)
	{
		I elem = Alloc();
		LinkAfter(after, elem);
		return elem;
	}
	I InsertBefore(I before, const T &src)
	{
		I elem = AllocCopy(src);
		LinkBefore(before, elem);
		return elem;
	}
	I InsertAfter(I after, const T &src)
	{
		I elem = AllocCopy(src);
		LinkAfter(after, elem);
		return elem;
	}

	// Linking an allocated record; a record already linked is moved.
	void LinkBefore(I before, I elem)
	{
		if (!PrepareLink(elem))
			return;
		if (before == InvalidIndex())
		{
			LinkAtTail(elem);
			return;
		}
		if (!IsInList(before))
		{
			AssertMsg(false, "CUtlLinkedList: linking before a record that is not in the list");
			return;
		}
		ListElem_t &e = m_Memory[elem];
		I prev = m_Memory[before].m_Previous;
		e.m_Previous = prev;
		e.m_Next = before;
		m_Memory[before].m_Previous = elem;
		if (prev == InvalidIndex())
			m_Head = elem;
		else
			m_Memory[prev].m_Next = elem;
		++m_ElementCount;
	}

	void LinkAfter(I after, I elem)
	{
		if (!PrepareLink(elem))
			return;
		if (after == InvalidIndex())
		{
			LinkAtHead(elem);
			return;
		}
		if (!IsInList(after))
		{
			AssertMsg(false, "CUtlLinkedList: linking after a record that is not in the list");
			return;
		}
		ListElem_t &e = m_Memory[elem];
		I next = m_Memory[after].m_Next;
		e.m_Previous = after;
		e.m_Next = next;
		m_Memory[after].m_Next = elem;
		if (next == InvalidIndex())
			m_Tail = elem;
		else
			m_Memory[next].m_Previous = elem;
		++m_ElementCount;
	}

	void LinkToHead(I elem) { LinkAfter(InvalidIndex(), elem); }
	void LinkToTail(I elem) { LinkBefore(InvalidIndex(), elem); }

	// Takes the record out of the list; it stays allocated, pointing to
	// itself. A record that is not linked is left alone.
	void Unlink(I elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		if (!IsInList(elem))
			return;
		ListElem_t &e = m_Memory[elem];
		if (e.m_Previous == InvalidIndex())
			m_Head = e.m_Next;
		else
			m_Memory[e.m_Previous].m_Next = e.m_Next;
		if (e.m_Next == InvalidIndex())
			m_Tail = e.m_Previous;
		else
			m_Memory[e.m_Next].m_Previous = e.m_Previous;
		e.m_Previous = elem;
		e.m_Next = elem;
		--m_ElementCount;
	}

	// Unlinks and frees.
	void Remove(I elem) { Free(elem); }

	// First linked element equal to src, or InvalidIndex().
	I Find(const T &src) const
	{
		for (I i = m_Head; i != InvalidIndex(); i = m_Memory[i].m_Next)
		{
			if (m_Memory[i].m_Element == src)
				return i;
		}
		return InvalidIndex();
	}

	bool FindAndRemove(const T &src)
	{
		I i = Find(src);
		if (i == InvalidIndex())
			return false;
		Remove(i);
		return true;
	}

	// Frees every record (linked or not); the free list is rebuilt in index
	// order and the memory is kept.
	void RemoveAll()
	{
		I next = InvalidIndex();
		for (int n = static_cast<int>(m_TotalElements); --n >= 0;)
		{
			I i = static_cast<I>(n);
			ListElem_t &e = m_Memory[i];
			if (IsValidIndex(i))
				e.m_Element.~T();
			e.m_Previous = i;
			e.m_Next = next;
			next = i;
		}
		m_FirstFree = next;
		m_Head = InvalidIndex();
		m_Tail = InvalidIndex();
		m_ElementCount = 0;
	}

	// Frees every record and the memory.
	void Purge()
	{
		RemoveAll();
		m_FirstFree = InvalidIndex();
		m_TotalElements = 0;
		m_Memory.Purge();
	}

protected:
	struct ListElem_t
	{
		T m_Element;
		I m_Previous;
		I m_Next;
	};

	bool IsInRange(I i) const
	{
		return static_cast<long long>(i) >= 0 && static_cast<long long>(i) < static_cast<long long>(m_TotalElements);
	}

	// Takes the head of the free list, or else the next never-used record.
	I AllocInternal()
	{
		I elem;
		if (m_FirstFree == InvalidIndex())
		{
			// Unsigned indices end at the invalid all-ones value; signed
			// ones (int, whose invalid index is -1) at their largest value.
			if (m_TotalElements == InvalidIndex() || m_TotalElements == std::numeric_limits<I>::max())
				Error("CUtlLinkedList overflow!\n");
			elem = m_TotalElements;
			if (static_cast<long long>(elem) >= m_Memory.NumAllocated())
				m_Memory.Grow(1);
			m_TotalElements = static_cast<I>(m_TotalElements + 1);
		}
		else
		{
			elem = m_FirstFree;
			m_FirstFree = m_Memory[elem].m_Next;
		}
		m_Memory[elem].m_Previous = elem;
		m_Memory[elem].m_Next = elem;
		return elem;
	}

	I AllocCopy(const T &src)
	{
		if (IsInOwnMemory(&src))
		{
			// The source lives in this list and may move when it grows.
			T copy(src);
			I elem = AllocInternal();
			new (&m_Memory[elem].m_Element) T(copy);
			return elem;
		}
		I elem = AllocInternal();
		new (&m_Memory[elem].m_Element) T(src);
		return elem;
	}

	bool IsInOwnMemory(const void *p) const
	{
		const char *base = reinterpret_cast<const char *>(m_Memory.Base());
		const char *c = static_cast<const char *>(p);
		return base && c >= base && c < base + static_cast<size_t>(m_Memory.NumAllocated()) * sizeof(ListElem_t);
	}

	// Checks that elem is allocated and takes it out of the list if linked.
	bool PrepareLink(I elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return false;
		}
		Unlink(elem);
		return true;
	}

	void LinkAtHead(I elem)
	{
		ListElem_t &e = m_Memory[elem];
		e.m_Previous = InvalidIndex();
		e.m_Next = m_Head;
		if (m_Head == InvalidIndex())
			m_Tail = elem;
		else
			m_Memory[m_Head].m_Previous = elem;
		m_Head = elem;
		++m_ElementCount;
	}

	void LinkAtTail(I elem)
	{
		ListElem_t &e = m_Memory[elem];
		e.m_Previous = m_Tail;
		e.m_Next = InvalidIndex();
		if (m_Tail == InvalidIndex())
			m_Head = elem;
		else
			m_Memory[m_Tail].m_Next = elem;
		m_Tail = elem;
		++m_ElementCount;
	}

	CUtlMemory<ListElem_t, I> m_Memory;
	I m_Head;
	I m_Tail;
	I m_FirstFree;
	I m_ElementCount;
	I m_TotalElements;
};
