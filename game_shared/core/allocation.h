// Allocations from the engine allocator: the zero-filled memory that
// entities and HUD elements live in.
#pragma once

#include <cstddef>

// n bytes from the engine allocator, zero-filled; null when it fails.
void *AllocZeroed(size_t size);
// The same for a throwing operator new: a failed allocation ends the
// program through Error instead of answering null.
void *AllocZeroedOrError(size_t size);
