// CUtlMultiList: several doubly linked lists threaded through one block of
// records addressed by index (16-bit unsigned by default; the all-ones value
// of I is the invalid index).
//
// Records, the free list and their markers are those of CUtlLinkedList: a
// free record's previous index names itself (its next index the next free
// record), an allocated record that is in no list points to itself both
// ways, and the most recently freed record is reused first. Running out of
// indices is fatal through tier0's Error ("CUtlMultiList overflow!\n").
//
// Each list is a head record (head, tail, count) taken from a
// CUtlLinkedList; its index there is the list's handle. Optionally (a
// constructor flag) the container also keeps, for each record, the list it
// is linked into, so that GetList works and Free can unlink a linked record.
// Linking before the invalid index appends at a list's tail; linking after
// it puts the record at the list's head.
//
// Elements are constructed in place when a record is allocated and
// destroyed when it is freed; records are moved by byte copy when the block
// grows, so T must be trivially relocatable.
#pragma once

#include <new>

#include "tier0/dbg.h"
#include "tier1/utllinkedlist.h"
#include "tier1/utlmemory.h"

template <class T, class I = unsigned short>
class CUtlMultiList
{
public:
	typedef T ElemType_t;
	typedef I IndexType_t;
	typedef I ListHandle_t;

	explicit CUtlMultiList(int growSize = 0, int initSize = 0, bool trackMembership = false)
		: m_Memory(growSize, initSize), m_List(0, 0), m_ElementList(0, 0), m_bTrackMembership(trackMembership),
		  m_FirstFree(InvalidIndex()), m_TotalElements(0)
	{
		if (m_bTrackMembership)
			m_ElementList.EnsureCapacity(m_Memory.NumAllocated());
	}

	~CUtlMultiList() { Purge(); }

	CUtlMultiList(const CUtlMultiList &) = delete;
	CUtlMultiList &operator=(const CUtlMultiList &) = delete;

	static constexpr I InvalidIndex() { return static_cast<I>(-1); }
	static constexpr ListHandle_t InvalidList() { return static_cast<ListHandle_t>(-1); }

	// Lists.
	ListHandle_t CreateList()
	{
		ListHandle_t list = m_List.Alloc();
		Head_t &h = m_List[list];
		h.m_Head = InvalidIndex();
		h.m_Tail = InvalidIndex();
		h.m_Count = 0;
		return list;
	}

	// Frees the list's elements and the list itself.
	void DestroyList(ListHandle_t list)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return;
		}
		RemoveAll(list);
		m_List.Free(list);
	}

	bool IsValidList(ListHandle_t list) const { return m_List.IsValidIndex(list); }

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

	// True for an allocated record (linked or not).
	bool IsValidIndex(I i) const
	{
		if (!IsInRange(i))
			return false;
		const ListElem_t &e = m_Memory[i];
		return e.m_Previous != i || e.m_Next == i;
	}

	// True for an allocated record that is linked into some list.
	bool IsInList(I i) const { return IsInRange(i) && m_Memory[i].m_Previous != i; }

	// The list a record is linked into (InvalidList() when it is in none or
	// when membership is not tracked).
	ListHandle_t GetList(I i) const
	{
		if (!m_bTrackMembership || !IsInList(i))
			return InvalidList();
		return m_ElementList[i];
	}

	int Count(ListHandle_t list) const
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return 0;
		}
		return static_cast<int>(m_List[list].m_Count);
	}
	// Number of records ever taken: valid indices lie below it.
	int MaxElement() const { return static_cast<int>(m_TotalElements); }
	int NumAllocated() const { return m_Memory.NumAllocated(); }

	// Traversal (InvalidIndex() at the ends).
	I Head(ListHandle_t list) const
	{
		Assert(IsValidList(list));
		return IsValidList(list) ? m_List[list].m_Head : InvalidIndex();
	}
	I Tail(ListHandle_t list) const
	{
		Assert(IsValidList(list));
		return IsValidList(list) ? m_List[list].m_Tail : InvalidIndex();
	}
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

	// Allocates a record with a default-constructed element, in no list.
	I Alloc()
	{
		I elem = AllocInternal();
		new (&m_Memory[elem].m_Element) T();
		return elem;
	}

	// Destroys the element and puts the record at the head of the free list.
	// A linked record must be unlinked first unless membership is tracked.
	void Free(I elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		if (IsInList(elem))
		{
			if (!m_bTrackMembership)
			{
				AssertMsg(false, "CUtlMultiList: freeing a linked record");
				return;
			}
			Unlink(m_ElementList[elem], elem);
		}
		ListElem_t &e = m_Memory[elem];
		e.m_Element.~T();
		e.m_Previous = elem;
		e.m_Next = m_FirstFree;
		m_FirstFree = elem;
	}

	// Adding: each returns the index of the new element.
	I AddToHead(ListHandle_t list) { return InsertAfter(list, InvalidIndex()); }
	I AddToTail(ListHandle_t list) { return InsertBefore(list, InvalidIndex()); }
	I AddToHead(ListHandle_t list, const T &src) { return InsertAfter(list, InvalidIndex(), src); }
	I AddToTail(ListHandle_t list, const T &src) { return InsertBefore(list, InvalidIndex(), src); }

	I InsertBefore(ListHandle_t list, I before)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return InvalidIndex();
		}
		I elem = Alloc();
		LinkBefore(list, before, elem);
		return elem;
	}
	I InsertAfter(ListHandle_t list, I after)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return InvalidIndex();
		}
		I elem = Alloc();
		LinkAfter(list, after, elem);
		return elem;
	}
	I InsertBefore(ListHandle_t list, I before, const T &src)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return InvalidIndex();
		}
		I elem = AllocCopy(src);
		LinkBefore(list, before, elem);
		return elem;
	}
	I InsertAfter(ListHandle_t list, I after, const T &src)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return InvalidIndex();
		}
		I elem = AllocCopy(src);
		LinkAfter(list, after, elem);
		return elem;
	}

	// Links an allocated record that is in no list; before the invalid index
	// means at the tail.
	void LinkBefore(ListHandle_t list, I before, I elem)
	{
		if (!CanLink(list, elem))
			return;
		Head_t &h = m_List[list];
		ListElem_t &e = m_Memory[elem];
		if (before == InvalidIndex())
		{
			e.m_Previous = h.m_Tail;
			e.m_Next = InvalidIndex();
			if (h.m_Tail == InvalidIndex())
				h.m_Head = elem;
			else
				m_Memory[h.m_Tail].m_Next = elem;
			h.m_Tail = elem;
		}
		else
		{
			if (!IsInList(before) || (m_bTrackMembership && m_ElementList[before] != list))
			{
				AssertMsg(false, "CUtlMultiList: linking before a record that is not in the list");
				return;
			}
			I prev = m_Memory[before].m_Previous;
			e.m_Previous = prev;
			e.m_Next = before;
			m_Memory[before].m_Previous = elem;
			if (prev == InvalidIndex())
				h.m_Head = elem;
			else
				m_Memory[prev].m_Next = elem;
		}
		h.m_Count = static_cast<I>(h.m_Count + 1);
		NoteList(elem, list);
	}

	// Links an allocated record that is in no list; after the invalid index
	// means at the head.
	void LinkAfter(ListHandle_t list, I after, I elem)
	{
		if (!CanLink(list, elem))
			return;
		Head_t &h = m_List[list];
		ListElem_t &e = m_Memory[elem];
		if (after == InvalidIndex())
		{
			e.m_Previous = InvalidIndex();
			e.m_Next = h.m_Head;
			if (h.m_Head == InvalidIndex())
				h.m_Tail = elem;
			else
				m_Memory[h.m_Head].m_Previous = elem;
			h.m_Head = elem;
		}
		else
		{
			if (!IsInList(after) || (m_bTrackMembership && m_ElementList[after] != list))
			{
				AssertMsg(false, "CUtlMultiList: linking after a record that is not in the list");
				return;
			}
			I next = m_Memory[after].m_Next;
			e.m_Previous = after;
			e.m_Next = next;
			m_Memory[after].m_Next = elem;
			if (next == InvalidIndex())
				h.m_Tail = elem;
			else
				m_Memory[next].m_Previous = elem;
		}
		h.m_Count = static_cast<I>(h.m_Count + 1);
		NoteList(elem, list);
	}

	void LinkToHead(ListHandle_t list, I elem) { LinkAfter(list, InvalidIndex(), elem); }
	void LinkToTail(ListHandle_t list, I elem) { LinkBefore(list, InvalidIndex(), elem); }

	// Takes the record out of the list; it stays allocated, pointing to
	// itself. A record in no list is left alone.
	void Unlink(ListHandle_t list, I elem)
	{
		if (!IsValidIndex(elem) || !IsValidList(list))
		{
			Assert(IsValidIndex(elem) && IsValidList(list));
			return;
		}
		if (!IsInList(elem))
			return;
		if (m_bTrackMembership && m_ElementList[elem] != list)
		{
			AssertMsg(false, "CUtlMultiList: unlinking a record from a list it is not in");
			return;
		}
		Head_t &h = m_List[list];
		ListElem_t &e = m_Memory[elem];
		if (e.m_Previous == InvalidIndex())
			h.m_Head = e.m_Next;
		else
			m_Memory[e.m_Previous].m_Next = e.m_Next;
		if (e.m_Next == InvalidIndex())
			h.m_Tail = e.m_Previous;
		else
			m_Memory[e.m_Next].m_Previous = e.m_Previous;
		e.m_Previous = elem;
		e.m_Next = elem;
		h.m_Count = static_cast<I>(h.m_Count - 1);
		NoteList(elem, InvalidList());
	}

	// Unlinks and frees.
	void Remove(ListHandle_t list, I elem)
	{
		Unlink(list, elem);
		if (!IsInList(elem))
			Free(elem);
	}

	// Frees every element of one list; the list stays.
	void RemoveAll(ListHandle_t list)
	{
		if (!IsValidList(list))
		{
			Assert(IsValidList(list));
			return;
		}
		while (m_List[list].m_Head != InvalidIndex())
			Remove(list, m_List[list].m_Head);
	}

	// Frees every record (linked or not) and empties every list; the lists
	// stay, the free list is rebuilt in index order and the memory is kept.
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
		for (int n = 0; n < m_List.MaxElement(); ++n)
		{
			I l = static_cast<I>(n);
			if (m_List.IsValidIndex(l))
			{
				m_List[l].m_Head = InvalidIndex();
				m_List[l].m_Tail = InvalidIndex();
				m_List[l].m_Count = 0;
			}
		}
	}

	// Frees every record and every list, and the memory.
	void Purge()
	{
		RemoveAll();
		m_List.Purge();
		m_FirstFree = InvalidIndex();
		m_TotalElements = 0;
		m_Memory.Purge();
		m_ElementList.Purge();
	}

	void EnsureCapacity(int num)
	{
		m_Memory.EnsureCapacity(num);
		if (m_bTrackMembership)
			m_ElementList.EnsureCapacity(m_Memory.NumAllocated());
	}

protected:
	struct ListElem_t
	{
		T m_Element;
		I m_Previous;
		I m_Next;
	};

	struct Head_t
	{
		I m_Head;
		I m_Tail;
		I m_Count;
	};

	bool IsInRange(I i) const
	{
		return static_cast<long long>(i) >= 0 && static_cast<long long>(i) < static_cast<long long>(m_TotalElements);
	}

	bool CanLink(ListHandle_t list, I elem) const
	{
		if (!IsValidList(list) || !IsValidIndex(elem))
		{
			Assert(IsValidList(list) && IsValidIndex(elem));
			return false;
		}
		if (IsInList(elem))
		{
			AssertMsg(false, "CUtlMultiList: linking a record that is already in a list");
			return false;
		}
		return true;
	}

	void NoteList(I elem, ListHandle_t list)
	{
		if (m_bTrackMembership)
			m_ElementList[elem] = list;
	}

	// Takes the head of the free list, or else the next never-used record.
	I AllocInternal()
	{
		I elem;
		if (m_FirstFree == InvalidIndex())
		{
			if (m_TotalElements == InvalidIndex())
				Error("CUtlMultiList overflow!\n");
			elem = m_TotalElements;
			if (static_cast<long long>(elem) >= m_Memory.NumAllocated())
			{
				m_Memory.Grow(1);
				if (m_bTrackMembership)
					m_ElementList.EnsureCapacity(m_Memory.NumAllocated());
			}
			m_TotalElements = static_cast<I>(m_TotalElements + 1);
		}
		else
		{
			elem = m_FirstFree;
			m_FirstFree = m_Memory[elem].m_Next;
		}
		m_Memory[elem].m_Previous = elem;
		m_Memory[elem].m_Next = elem;
		NoteList(elem, InvalidList());
		return elem;
	}

	I AllocCopy(const T &src)
	{
		if (IsInOwnMemory(&src))
		{
			// The source lives in this container and may move when it grows.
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

	CUtlMemory<ListElem_t, I> m_Memory;
	CUtlLinkedList<Head_t, I> m_List;
	CUtlMemory<ListHandle_t, I> m_ElementList;
	bool m_bTrackMembership;
	I m_FirstFree;
	I m_TotalElements;
};
