// CUtlMemory: a growable block of elements over the engine allocator.
//
// A negative grow size marks external memory: a block the owner handed in,
// which the container never grows or frees. Elements are moved by byte copy
// when the block is reallocated, so element types must be trivially
// relocatable (no pointers into themselves).
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"
#include "tier0/platform.h"

// The growth rule shared by every container: the new allocated count for a
// block of allocationCount elements of bytesItem bytes that must hold at
// least needed elements. With a positive grow size, the smallest multiple of
// it that is at least needed; with grow size 0, start from the current count
// (or (31 + bytesItem) / bytesItem when empty) and double until it is enough.
int UtlMemory_CalcNewAllocationCount(int allocationCount, int growSize, int needed, int bytesItem);

template <class T, class I = int>
class CUtlMemory
{
public:
	explicit CUtlMemory(int growSize = 0, int initSize = 0)
		: m_pMemory(nullptr), m_nAllocationCount(initSize), m_nGrowSize(growSize)
	{
		Assert(growSize >= 0);
		if (m_nAllocationCount > 0)
			m_pMemory = static_cast<T *>(g_pMemAlloc->Alloc(static_cast<size_t>(m_nAllocationCount) * sizeof(T)));
		else
			m_nAllocationCount = 0;
	}

	// Over external memory, which is never grown or freed.
	CUtlMemory(T *memory, int count) : m_pMemory(memory), m_nAllocationCount(count), m_nGrowSize(EXTERNAL_BUFFER_MARKER) {}

	~CUtlMemory() { Purge(); }

	CUtlMemory(const CUtlMemory &) = delete;
	CUtlMemory &operator=(const CUtlMemory &) = delete;

	CUtlMemory(CUtlMemory &&other) noexcept
		: m_pMemory(other.m_pMemory), m_nAllocationCount(other.m_nAllocationCount), m_nGrowSize(other.m_nGrowSize)
	{
		other.m_pMemory = nullptr;
		other.m_nAllocationCount = 0;
		other.m_nGrowSize = 0;
	}

	CUtlMemory &operator=(CUtlMemory &&other) noexcept
	{
		if (this != &other)
		{
			Purge();
			Swap(other);
		}
		return *this;
	}

	T &operator[](I i)
	{
		Assert(IsIdxValid(i));
		return m_pMemory[i];
	}
	const T &operator[](I i) const
	{
		Assert(IsIdxValid(i));
		return m_pMemory[i];
	}
	T &Element(I i) { return (*this)[i]; }
	const T &Element(I i) const { return (*this)[i]; }

	bool IsIdxValid(I i) const { return static_cast<long long>(i) >= 0 && static_cast<long long>(i) < m_nAllocationCount; }
	static I InvalidIndex() { return static_cast<I>(-1); }

	T *Base() { return m_pMemory; }
	const T *Base() const { return m_pMemory; }

	// Number of elements allocated.
	int NumAllocated() const { return m_nAllocationCount; }
	int Count() const { return m_nAllocationCount; }
	int GetGrowSize() const { return m_nGrowSize; }

	bool IsExternallyAllocated() const { return m_nGrowSize < 0; }

	void SetGrowSize(int size)
	{
		Assert(!IsExternallyAllocated() && size >= 0);
		if (!IsExternallyAllocated())
			m_nGrowSize = size;
	}

	// Frees owned memory and takes the caller's block (never grown or freed).
	void SetExternalBuffer(T *memory, int count)
	{
		Purge();
		m_pMemory = memory;
		m_nAllocationCount = count;
		m_nGrowSize = EXTERNAL_BUFFER_MARKER;
	}

	// Copies external memory into owned memory that grows by growSize.
	void ConvertToGrowableMemory(int growSize)
	{
		if (!IsExternallyAllocated())
			return;
		m_nGrowSize = growSize;
		if (m_nAllocationCount > 0)
		{
			size_t bytes = static_cast<size_t>(m_nAllocationCount) * sizeof(T);
			T *mem = static_cast<T *>(g_pMemAlloc->Alloc(bytes));
			memcpy(static_cast<void *>(mem), static_cast<const void *>(m_pMemory), bytes);
			m_pMemory = mem;
		}
		else
		{
			m_pMemory = nullptr;
		}
	}

	// Grows by num elements following the growth rule. External memory does
	// not grow.
	void Grow(int num = 1)
	{
		if (IsExternallyAllocated() || num <= 0)
			return;
		int newCount = UtlMemory_CalcNewAllocationCount(m_nAllocationCount, m_nGrowSize, m_nAllocationCount + num, static_cast<int>(sizeof(T)));
		Reallocate(newCount);
	}

	// Makes room for at least num elements (exactly num when it grows).
	void EnsureCapacity(int num)
	{
		if (m_nAllocationCount >= num || IsExternallyAllocated())
			return;
		Reallocate(num);
	}

	// Frees owned memory; external memory is only forgotten.
	void Purge()
	{
		if (!IsExternallyAllocated() && m_pMemory)
			g_pMemAlloc->Free(m_pMemory);
		m_pMemory = nullptr;
		m_nAllocationCount = 0;
		if (IsExternallyAllocated())
			m_nGrowSize = 0;
	}

	// Shrinks owned memory to num elements (frees it at 0).
	void Purge(int num)
	{
		if (IsExternallyAllocated() || num >= m_nAllocationCount)
			return;
		if (num <= 0)
		{
			Purge();
			return;
		}
		Reallocate(num);
	}

	void Swap(CUtlMemory &other)
	{
		std::swap(m_pMemory, other.m_pMemory);
		std::swap(m_nAllocationCount, other.m_nAllocationCount);
		std::swap(m_nGrowSize, other.m_nGrowSize);
	}

private:
	enum
	{
		EXTERNAL_BUFFER_MARKER = -1
	};

	void Reallocate(int count)
	{
		size_t bytes = static_cast<size_t>(count) * sizeof(T);
		m_pMemory = static_cast<T *>(m_pMemory ? g_pMemAlloc->Realloc(m_pMemory, bytes) : g_pMemAlloc->Alloc(bytes));
		m_nAllocationCount = count;
	}

	T *m_pMemory;
	int m_nAllocationCount;
	int m_nGrowSize;
};
