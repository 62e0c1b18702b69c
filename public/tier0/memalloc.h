// The engine allocator. Containers and the game libraries allocate through
// g_pMemAlloc rather than the C runtime directly.
#pragma once

#include "tier0/platform.h"

class IMemAlloc
{
public:
	virtual void *Alloc(size_t size) = 0;
	// Keeps the contents up to the smaller size; a null pointer allocates.
	virtual void *Realloc(void *mem, size_t size) = 0;
	virtual void Free(void *mem) = 0;
	// Size of a block handed out by this allocator.
	virtual size_t GetSize(void *mem) = 0;

	// Counters of live blocks and bytes, for leak checks in tests.
	virtual int64 LiveBlocks() const = 0;
	virtual int64 LiveBytes() const = 0;

protected:
	~IMemAlloc() = default;
};

extern TIER0_API IMemAlloc *g_pMemAlloc;

// Short-lived scratch memory.
TIER0_API void *MemAllocScratch(int size);
TIER0_API void MemFreeScratch();
