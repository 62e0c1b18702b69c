// Blocks a pool keeps for reuse are marked unusable to AddressSanitizer
// while they wait, so that a stale pointer into a kept block is reported as
// it would be after a plain free. Without the sanitizer these do nothing.
// A pool that chains its kept blocks through their first bytes leaves that
// link unpoisoned: the leak checker reads no pointer out of poisoned memory,
// and would report every block after the first as lost.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZYR_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_POOL_POISONING 1
#endif
#endif

#ifdef ZYR_POOL_POISONING
#include <sanitizer/asan_interface.h>
inline void PoisonPooledBlock(void *mem, size_t size) { ASAN_POISON_MEMORY_REGION(mem, size); }
inline void UnpoisonPooledBlock(void *mem, size_t size) { ASAN_UNPOISON_MEMORY_REGION(mem, size); }
#else
inline void PoisonPooledBlock(void *, size_t) {}
inline void UnpoisonPooledBlock(void *, size_t) {}
#endif
