// How a fuzz target stops on a broken invariant. libFuzzer reports the
// abort with the input that caused it; a message says which target and
// which invariant.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tier1/vector.h"

// Stops the run with the target's name and what broke.
[[noreturn]] inline void FuzzFail(const char *target, const char *what)
{
	fprintf(stderr, "%s: %s\n", target, what);
	abort();
}

// Stops the run when an invariant does not hold.
inline void FuzzCheck(bool ok)
{
	if (!ok)
		abort();
}

