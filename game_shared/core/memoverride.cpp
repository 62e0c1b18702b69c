// Routes a game library's own allocations to the engine allocator: the
// global new and delete operators are replaced inside the library only.
// Compiled into server.so and client.so alone (never into the programs that
// link the libraries' code); the library's export list (server.map,
// client.map) keeps the operators local, so nothing outside the library
// binds to them and the library's own code binds to nothing else.
#include <cstddef>
#include <new>

#include "tier0/dbg.h"
#include "tier0/memalloc.h"

namespace
{
void *AllocOrFail(size_t size)
{
	void *mem = g_pMemAlloc->Alloc(size);
	if (!mem)
		Error("Out of memory allocating %zu bytes\n", size);
	return mem;
}

// Over-aligned blocks: the engine allocator guarantees the usual alignment
// only, so an aligned block is carved out of a larger one and the start of
// that one is kept just below the block.
void *AllocAligned(size_t size, std::align_val_t alignment, bool failIsFatal)
{
	size_t align = static_cast<size_t>(alignment);
	if (align < sizeof(void *))
		align = sizeof(void *);
	void *raw = g_pMemAlloc->Alloc(size + align + sizeof(void *));
	if (!raw)
	{
		if (failIsFatal)
			Error("Out of memory allocating %zu bytes\n", size);
		return nullptr;
	}
	uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void *);
	uintptr_t aligned = (start + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
	reinterpret_cast<void **>(aligned)[-1] = raw;
	return reinterpret_cast<void *>(aligned);
}

void FreeAligned(void *mem)
{
	if (mem)
		g_pMemAlloc->Free(static_cast<void **>(mem)[-1]);
}
} // namespace

void *operator new(size_t size)
{
	return AllocOrFail(size);
}

void *operator new[](size_t size)
{
	return AllocOrFail(size);
}

void *operator new(size_t size, const std::nothrow_t &) noexcept
{
	return g_pMemAlloc->Alloc(size);
}

void *operator new[](size_t size, const std::nothrow_t &) noexcept
{
	return g_pMemAlloc->Alloc(size);
}

void operator delete(void *mem) noexcept
{
	g_pMemAlloc->Free(mem);
}

void operator delete[](void *mem) noexcept
{
	g_pMemAlloc->Free(mem);
}

void operator delete(void *mem, size_t) noexcept
{
	g_pMemAlloc->Free(mem);
}

void operator delete[](void *mem, size_t) noexcept
{
	g_pMemAlloc->Free(mem);
}

void operator delete(void *mem, const std::nothrow_t &) noexcept
{
	g_pMemAlloc->Free(mem);
}

void operator delete[](void *mem, const std::nothrow_t &) noexcept
{
	g_pMemAlloc->Free(mem);
}

void *operator new(size_t size, std::align_val_t alignment)
{
	return AllocAligned(size, alignment, true);
}

void *operator new[](size_t size, std::align_val_t alignment)
{
	return AllocAligned(size, alignment, true);
}

void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
	return AllocAligned(size, alignment, false);
}

void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
	return AllocAligned(size, alignment, false);
}

void operator delete(void *mem, std::align_val_t) noexcept
{
	FreeAligned(mem);
}

void operator delete[](void *mem, std::align_val_t) noexcept
{
	FreeAligned(mem);
}

void operator delete(void *mem, size_t, std::align_val_t) noexcept
{
	FreeAligned(mem);
}

void operator delete[](void *mem, size_t, std::align_val_t) noexcept
{
	FreeAligned(mem);
}

void operator delete(void *mem, std::align_val_t, const std::nothrow_t &) noexcept
{
	FreeAligned(mem);
}

void operator delete[](void *mem, std::align_val_t, const std::nothrow_t &) noexcept
{
	FreeAligned(mem);
}

// The controls library checks at connect time that this file is linked in.
int MemOverrideLinked();
int MemOverrideLinked()
{
	return 1;
}
