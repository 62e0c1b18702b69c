// For fuzz targets whose inputs should leave the heap as they found it:
// libFuzzer's leak check (on by default) runs an input again and scans the
// whole heap each time the input's allocations outnumber its frees, so a
// target that keeps a little of every input (a log of its files, a list
// that only grows) runs a tenth as fast or slower, and the memory it keeps
// grows for as long as it runs.
//
// The target calls CHeapBalance::Begin at the start of each input and
// CHeapBalance::End at its end: while an input runs its allocations and
// frees are counted (through the sanitizer's allocator hooks), and once the
// blocks the inputs kept between them outnumber what the first input kept
// (its state made once) by more than kSlack the program aborts, naming
// itself. kSlack allows for containers that allocate once on first use.
// Nothing is counted without AddressSanitizer (the hooks are its).
//
//     CHeapBalance::Begin();
//     ... the input ...
//     CHeapBalance::End("fuzz_navfile");
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ZYR_FUZZ_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_FUZZ_HEAP_HOOKS 1
#endif
#endif

#ifdef ZYR_FUZZ_HEAP_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void *, size_t),
	void (*freeHook)(const volatile void *));
#endif

class CHeapBalance
{
public:
	static constexpr int64_t kSlack = 64;

	static void Begin()
	{
#ifdef ZYR_FUZZ_HEAP_HOOKS
		static const bool s_bInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
		(void)s_bInstalled;
		Counting() = true;
#endif
	}

	static void End(const char *program)
	{
#ifdef ZYR_FUZZ_HEAP_HOOKS
		Counting() = false;
		static bool s_bFirstDone = false;
		static int64_t s_nFirstKept = 0;
		if (!s_bFirstDone)
		{
			s_bFirstDone = true;
			s_nFirstKept = Kept();
			return;
		}
		if (Kept() - s_nFirstKept > kSlack)
		{
			fprintf(stderr, "%s: the inputs keep %lld heap blocks that the first input did not\n", program,
				static_cast<long long>(Kept() - s_nFirstKept));
			abort();
		}
#else
		(void)program;
#endif
	}

private:
#ifdef ZYR_FUZZ_HEAP_HOOKS
	static bool &Counting()
	{
		static bool s_bCounting = false;
		return s_bCounting;
	}
	// Blocks allocated less blocks freed while inputs ran.
	static int64_t &Kept()
	{
		static int64_t s_nKept = 0;
		return s_nKept;
	}
	static void OnMalloc(const volatile void *, size_t)
	{
		if (Counting())
			++Kept();
	}
	static void OnFree(const volatile void *pointer)
	{
		if (Counting() && pointer)
			--Kept();
	}
#endif
};
