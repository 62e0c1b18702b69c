// The engine allocator over the C runtime heap, with live-block counters.
#include "tier0/memalloc.h"
#include "tier0/allocationcount.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace
{
// Wraps the C heap and tracks live blocks, live bytes and the total number of allocation requests.
// The byte count uses the usable size the heap reports, because Free gets just a pointer and must
// subtract what Alloc added. Scratch memory bypasses these counters.
std::atomic<int64> g_nAllocations{0};

class CStdMemAlloc final : public IMemAlloc
{
public:
	void *Alloc(size_t size) override
	{
		g_nAllocations.fetch_add(1, std::memory_order_relaxed);
		// A request for 0 bytes becomes 1, so a null result means failure.
		void *p = malloc(size ? size : 1);
		if (p)
			Count(+1, malloc_usable_size(p));
		return p;
	}

	void *Realloc(void *mem, size_t size) override
	{
		if (!mem)
			return Alloc(size);
		g_nAllocations.fetch_add(1, std::memory_order_relaxed);
		// Must be read before realloc, which may release the old block. If realloc fails, that
		// block stays valid and the live counts stay unchanged.
		size_t old = malloc_usable_size(mem);
		void *p = realloc(mem, size ? size : 1);
		if (p)
			m_LiveBytes += static_cast<int64>(malloc_usable_size(p)) - static_cast<int64>(old);
		return p;
	}

	void Free(void *mem) override
	{
		// Without this return, freeing null would lower the block count.
		if (!mem)
			return;
		Count(-1, malloc_usable_size(mem));
		free(mem);
	}

	size_t GetSize(void *mem) override { return mem ? malloc_usable_size(mem) : 0; }
	int64 LiveBlocks() const override { return m_LiveBlocks.load(); }
	int64 LiveBytes() const override { return m_LiveBytes.load(); }

private:
	void Count(int blocks, size_t bytes)
	{
		m_LiveBlocks += blocks;
		m_LiveBytes += blocks * static_cast<int64>(bytes);
	}

	std::atomic<int64> m_LiveBlocks{0};
	std::atomic<int64> m_LiveBytes{0};
};

CStdMemAlloc g_StdMemAlloc;

// Scratch memory: one growing block, handed out until freed.
void *g_pScratch = nullptr;
} // namespace

IMemAlloc *g_pMemAlloc = &g_StdMemAlloc;

int64 MemAlloc_Allocations()
{
	return g_nAllocations.load(std::memory_order_relaxed);
}

void MemAlloc_NoteNew()
{
	g_nAllocations.fetch_add(1, std::memory_order_relaxed);
}

void *MemAllocScratch(int size)
{
	// The previous scratch block is released first, so its pointer and contents are gone after
	// this call.
	MemFreeScratch();
	g_pScratch = malloc(size > 0 ? size : 1);
	return g_pScratch;
}

void MemFreeScratch()
{
	free(g_pScratch);
	g_pScratch = nullptr;
}
