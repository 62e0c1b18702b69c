// For fuzz targets whose inputs share a large state (a host with its game,
// a panel tree): libFuzzer's own leak check runs an input again, and then
// scans the whole heap, each time the input's allocations outnumber its
// frees, which the shared state's pools and caches make them do for most
// inputs; and its entropic schedule's bookkeeping runs for every feature an
// input touches (thousands here). Both took more time than the inputs.
//
// TurnOffPerInputChecks, called from LLVMFuzzerInitialize (libFuzzer reads
// its flags after it returns, the last of a flag counting), turns both off
// in the libFuzzer program; the target calls CheckLeaksEvery after each
// input and CheckLeaksNow when it ends without the sanitizer's exit-time
// check. A leak stays unreachable, so a check a thousand inputs later finds
// it all the same.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZYR_FUZZ_CHECK_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZYR_FUZZ_CHECK_LEAKS 1
#endif
#endif
#ifdef ZYR_FUZZ_CHECK_LEAKS
#include <sanitizer/lsan_interface.h>
#endif

// Appends "-detect_leaks=0" and "-entropic=0" to the program's arguments.
// Nothing in the replay programs (their entry points are renamed): they
// are not libFuzzer's.
inline void TurnOffPerInputChecks(int *argc, char ***argv)
{
#ifndef LLVMFuzzerTestOneInput
	static std::vector<char *> s_Arguments;
	static char s_NoLeakRerun[] = "-detect_leaks=0";
	static char s_NoEntropic[] = "-entropic=0";
	s_Arguments.assign(*argv, *argv + *argc);
	s_Arguments.push_back(s_NoLeakRerun);
	s_Arguments.push_back(s_NoEntropic);
	s_Arguments.push_back(nullptr);
	*argv = s_Arguments.data();
	*argc = static_cast<int>(s_Arguments.size()) - 1;
#else
	(void)argc;
	(void)argv;
#endif
}

// Checks the heap now; a leak is reported (by the sanitizer, with the
// allocations' stacks) and the program aborts, naming itself.
inline void CheckLeaksNow(const char *program)
{
#ifdef ZYR_FUZZ_CHECK_LEAKS
	if (__lsan_do_recoverable_leak_check() != 0)
	{
		fprintf(stderr, "%s: memory leaked\n", program);
		abort();
	}
#else
	(void)program;
#endif
}

// After each input: the heap is checked every thousandth.
inline void CheckLeaksEvery(const char *program)
{
	static int s_nInputs = 0;
	if (++s_nInputs % 1000 == 0)
		CheckLeaksNow(program);
}
