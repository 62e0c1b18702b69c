// Every allocation the process has made since it started, for counting the
// allocations of a span (the host's "tick allocations"): the calls to the
// standard engine allocator's Alloc and Realloc, and the calls to operator
// new that a program reports through MemAlloc_NoteNew (a program that
// replaces operator new does; without one, operator new is not counted).
#pragma once

#include "tier0/platform.h"

TIER0_API int64 MemAlloc_Allocations();
TIER0_API void MemAlloc_NoteNew();
