// The bytes the program's heap holds in live blocks now, for tests that show
// a long run keeps its memory flat: record, then compare the figure before
// and after a loop. Under AddressSanitizer the sanitizer's allocator answers
// (the C library's counters see none of its blocks); otherwise glibc's.
//
//     const size_t before = HeapBytesInUse();
//     for (...) stats.Record(...);
//     EXPECT_LT(HeapBytesInUse() - before, 64 * 1024);
#pragma once

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZYR_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef ZYR_HEAP_FROM_SANITIZER
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapBytesInUse()
{
#ifdef ZYR_HEAP_FROM_SANITIZER
	return __sanitizer_get_current_allocated_bytes();
#else
	const struct mallinfo2 info = mallinfo2();
	return info.uordblks + info.hblkhd;
#endif
}
