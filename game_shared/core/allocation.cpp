/*
 * Zero-fills engine allocations; the second function adds only the failure check.
 */
#include "game_shared/core/allocation.h"

#include <cstring>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"

void *AllocZeroed(size_t size)
{
	void *memory = g_pMemAlloc->Alloc(size);
	// Clearing through a null pointer would be undefined.
	if (memory)
		memset(memory, 0, size);
	return memory;
}

void *AllocZeroedOrError(size_t size)
{
	void *memory = AllocZeroed(size);
	if (!memory)
		Error("Out of memory allocating %zu bytes\n", size);
	return memory;
}
