// CUtlVector: a growable array over CUtlMemory with an element count.
//
// Elements 0 .. Count() - 1 are constructed; inserting grows the memory by
// the CUtlMemory growth rule, removing moves the tail down and keeps the
// order (FastRemove moves the last element into the hole instead). A vector
// over external memory never grows: an insertion that would need more room
// is refused (asserted, nothing written, InvalidIndex() returned).
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "tier1/utlmemory.h"

template <class T, class A = CUtlMemory<T>>
class CUtlVector
{
public:
	typedef T ElemType_t;
	typedef T *iterator;
	typedef const T *const_iterator;

	explicit CUtlVector(int growSize = 0, int initSize = 0) : m_Memory(growSize, initSize), m_Size(0) { ResetDbgInfo(); }

	// Over external memory holding numElements already-constructed elements.
	CUtlVector(T *memory, int allocationCount, int numElements = 0) : m_Memory(memory, allocationCount), m_Size(numElements)
	{
		ResetDbgInfo();
	}

	~CUtlVector() { Purge(); }

	CUtlVector(const CUtlVector &other) : m_Memory(0, 0), m_Size(0)
	{
		ResetDbgInfo();
		CopyArray(other.Base(), other.Count());
	}

	CUtlVector &operator=(const CUtlVector &other)
	{
		if (this != &other)
			CopyArray(other.Base(), other.Count());
		return *this;
	}

	CUtlVector(std::initializer_list<T> init) : m_Memory(0, 0), m_Size(0)
	{
		ResetDbgInfo();
		for (const T &v : init)
			AddToTail(v);
	}

	// Element access.
	T &operator[](int i)
	{
		Assert(IsValidIndex(i));
		return m_Memory[i];
	}
	const T &operator[](int i) const
	{
		Assert(IsValidIndex(i));
		return m_Memory[i];
	}
	T &Element(int i) { return (*this)[i]; }
	const T &Element(int i) const { return (*this)[i]; }
	T &Head() { return (*this)[0]; }
	const T &Head() const { return (*this)[0]; }
	T &Tail() { return (*this)[m_Size - 1]; }
	const T &Tail() const { return (*this)[m_Size - 1]; }

	T *Base() { return m_Memory.Base(); }
	const T *Base() const { return m_Memory.Base(); }
	iterator begin() { return Base(); }
	iterator end() { return Base() + m_Size; }
	const_iterator begin() const { return Base(); }
	const_iterator end() const { return Base() + m_Size; }

	int Count() const { return m_Size; }
	int Size() const { return m_Size; }
	bool IsEmpty() const { return m_Size == 0; }
	int NumAllocated() const { return m_Memory.NumAllocated(); }
	bool IsValidIndex(int i) const { return i >= 0 && i < m_Size; }
	static int InvalidIndex() { return -1; }

	// Adding elements; each returns the index of the first new element.
	int AddToHead() { return InsertAt(0); }
	int AddToTail() { return InsertAt(m_Size); }
	int AddToHead(const T &src) { return InsertAt(0, src); }
	int AddToTail(const T &src) { return InsertAt(m_Size, src); }

	int InsertAt(int elem)
	{
		if (!GrowVector(elem, 1))
			return InvalidIndex();
		ShiftElementsRight(elem, 1);
		new (&Element(elem)) T();
		return elem;
	}

	int InsertAt(int elem, const T &src)
	{
		// The source may live in this vector: copy it before moving anything.
		T copy(src);
		if (!GrowVector(elem, 1))
			return InvalidIndex();
		ShiftElementsRight(elem, 1);
		new (&Element(elem)) T(std::move(copy));
		return elem;
	}

	int InsertAfter(int elem) { return InsertAt(elem + 1); }
	int InsertAfter(int elem, const T &src) { return InsertAt(elem + 1, src); }

	// Inserts num elements at elem, copied from src when given, else
	// default-constructed.
	int InsertMultipleAt(int elem, int num, const T *src = nullptr)
	{
		if (num <= 0)
			return elem;
		if (!GrowVector(elem, num))
			return InvalidIndex();
		ShiftElementsRight(elem, num);
		for (int i = 0; i < num; ++i)
		{
			if (src)
				new (&Element(elem + i)) T(src[i]);
			else
				new (&Element(elem + i)) T();
		}
		return elem;
	}
	int AddMultipleToHead(int num) { return InsertMultipleAt(0, num); }
	int AddMultipleToTail(int num, const T *src = nullptr) { return InsertMultipleAt(m_Size, num, src); }
	int AddVectorToTail(const CUtlVector &src) { return AddMultipleToTail(src.Count(), src.Base()); }

	// Replaces the contents with a copy of count elements.
	void CopyArray(const T *src, int count)
	{
		RemoveAll();
		if (count > 0 && src)
			AddMultipleToTail(count, src);
	}

	// Sets the count: new elements are default-constructed, surplus ones
	// destroyed.
	void SetCount(int count)
	{
		if (count < 0)
			count = 0;
		if (count < m_Size)
			RemoveMultiple(count, m_Size - count);
		else if (count > m_Size)
			AddMultipleToTail(count - m_Size);
	}
	void SetSize(int size) { SetCount(size); }
	// Grows the count to at least num.
	void EnsureCount(int num)
	{
		if (m_Size < num)
			AddMultipleToTail(num - m_Size);
	}
	void EnsureCapacity(int num)
	{
		m_Memory.EnsureCapacity(num);
		ResetDbgInfo();
	}

	// Searching.
	int Find(const T &src) const
	{
		for (int i = 0; i < m_Size; ++i)
		{
			if (Element(i) == src)
				return i;
		}
		return InvalidIndex();
	}
	bool HasElement(const T &src) const { return Find(src) >= 0; }

	// Removing.
	void Remove(int elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		Element(elem).~T();
		ShiftElementsLeft(elem, 1);
		--m_Size;
	}

	void FastRemove(int elem)
	{
		if (!IsValidIndex(elem))
		{
			Assert(IsValidIndex(elem));
			return;
		}
		Element(elem).~T();
		if (elem != m_Size - 1)
			memcpy(static_cast<void *>(&Element(elem)), static_cast<const void *>(&Element(m_Size - 1)), sizeof(T));
		--m_Size;
	}

	void RemoveMultiple(int elem, int num)
	{
		if (num <= 0)
			return;
		if (elem < 0 || elem + num > m_Size)
		{
			Assert(elem >= 0 && elem + num <= m_Size);
			return;
		}
		for (int i = elem; i < elem + num; ++i)
			Element(i).~T();
		ShiftElementsLeft(elem, num);
		m_Size -= num;
	}

	bool FindAndRemove(const T &src)
	{
		int i = Find(src);
		if (i < 0)
			return false;
		Remove(i);
		return true;
	}

	bool FindAndFastRemove(const T &src)
	{
		int i = Find(src);
		if (i < 0)
			return false;
		FastRemove(i);
		return true;
	}

	// Destroys every element and keeps the memory.
	void RemoveAll()
	{
		for (int i = m_Size; --i >= 0;)
			Element(i).~T();
		m_Size = 0;
	}

	// Destroys every element and frees the memory (unless external).
	void Purge()
	{
		RemoveAll();
		m_Memory.Purge();
		ResetDbgInfo();
	}

	// For vectors of owned pointers: deletes each, then purges.
	void PurgeAndDeleteElements()
	{
		for (int i = 0; i < m_Size; ++i)
			delete Element(i);
		Purge();
	}

	void Swap(CUtlVector &other)
	{
		m_Memory.Swap(other.m_Memory);
		std::swap(m_Size, other.m_Size);
		ResetDbgInfo();
		other.ResetDbgInfo();
	}

	void Sort(int (*compare)(const T *, const T *))
	{
		if (m_Size > 1)
			qsort(Base(), static_cast<size_t>(m_Size), sizeof(T), reinterpret_cast<int (*)(const void *, const void *)>(compare));
	}

	void SetGrowSize(int size) { m_Memory.SetGrowSize(size); }

	A &Memory() { return m_Memory; }

protected:
	// Makes room for num more elements; false when the memory cannot hold
	// them (external memory that is full, or an index out of range).
	bool GrowVector(int elem, int num)
	{
		if (elem < 0 || elem > m_Size)
		{
			Assert(elem >= 0 && elem <= m_Size);
			return false;
		}
		if (m_Size + num > m_Memory.NumAllocated())
		{
			if (m_Memory.IsExternallyAllocated())
			{
				AssertMsg(false, "CUtlVector over external memory cannot grow");
				return false;
			}
			m_Memory.Grow(m_Size + num - m_Memory.NumAllocated());
		}
		m_Size += num;
		ResetDbgInfo();
		return true;
	}

	// Moves elements [elem, m_Size - num) up by num (m_Size already counts them).
	void ShiftElementsRight(int elem, int num)
	{
		int toMove = m_Size - elem - num;
		if (toMove > 0)
			memmove(static_cast<void *>(&m_Memory[elem + num]), static_cast<const void *>(&m_Memory[elem]), static_cast<size_t>(toMove) * sizeof(T));
	}

	// Moves elements after [elem, elem + num) down by num.
	void ShiftElementsLeft(int elem, int num)
	{
		int toMove = m_Size - elem - num;
		if (toMove > 0)
			memmove(static_cast<void *>(&m_Memory[elem]), static_cast<const void *>(&m_Memory[elem + num]), static_cast<size_t>(toMove) * sizeof(T));
	}

	void ResetDbgInfo() { m_pElements = m_Memory.Base(); }

	A m_Memory;
	int m_Size;
	// Copy of the element pointer, for debugger displays.
	T *m_pElements;
};
