// Counts the allocations made through the engine allocator (g_pMemAlloc)
// while it lives: it stands in front of the allocator and hands every call
// on (or, when asked, fails them or fills the new blocks). Containers and
// the game libraries allocate through g_pMemAlloc, so a count of 0 over a
// call shows the call allocated nothing.
#pragma once

#include <cstring>

#include "tier0/memalloc.h"

class CAllocationCounter final : public IMemAlloc
{
public:
	CAllocationCounter() : m_pInner(g_pMemAlloc) { g_pMemAlloc = this; }
	~CAllocationCounter() { g_pMemAlloc = m_pInner; }
	CAllocationCounter(const CAllocationCounter &) = delete;
	CAllocationCounter &operator=(const CAllocationCounter &) = delete;

	void *Alloc(size_t size) override
	{
		++m_nAllocations;
		if (m_bFail)
			return nullptr;
		void *block = m_pInner->Alloc(size);
		if (block && m_nFillByte >= 0)
			memset(block, m_nFillByte, size);
		return block;
	}
	void *Realloc(void *mem, size_t size) override
	{
		++m_nAllocations;
		return m_bFail ? nullptr : m_pInner->Realloc(mem, size);
	}
	void Free(void *mem) override { m_pInner->Free(mem); }
	size_t GetSize(void *mem) override { return m_pInner->GetSize(mem); }
	int64 LiveBlocks() const override { return m_pInner->LiveBlocks(); }
	int64 LiveBytes() const override { return m_pInner->LiveBytes(); }

	// Allocations and reallocations since construction (or the last reset).
	int Count() const { return m_nAllocations; }
	void Reset() { m_nAllocations = 0; }

	// For tests of what the allocator's callers do with its blocks: every
	// allocation fails, or new blocks come filled with this byte (-1: as the
	// allocator gives them).
	bool m_bFail = false;
	int m_nFillByte = -1;

private:
	IMemAlloc *m_pInner;
	int m_nAllocations = 0;
};
