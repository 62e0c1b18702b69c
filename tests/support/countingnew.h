// Counts the program's allocations through operator new while armed, for
// benchmarks that report how many allocations a step makes. It replaces
// the global operator new and delete: include it in exactly one source of
// a program.
#pragma once

#include <cstdlib>
#include <new>

inline bool g_bCountingAllocations = false;
inline long g_nCountedAllocations = 0;

void *operator new(size_t size)
{
	if (g_bCountingAllocations)
		++g_nCountedAllocations;
	void *p = malloc(size ? size : 1);
	if (!p)
		abort();
	return p;
}
// The replacement operator new above takes its memory from malloc; GCC's
// optimised build does not see that and reports the frees as mismatched.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void *p) noexcept
{
	free(p);
}
void operator delete(void *p, size_t) noexcept
{
	free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The allocations made while it lives.
class CCountedAllocations
{
public:
	CCountedAllocations()
	{
		g_nCountedAllocations = 0;
		g_bCountingAllocations = true;
	}
	~CCountedAllocations() { g_bCountingAllocations = false; }
	long Count() const { return g_nCountedAllocations; }
};
