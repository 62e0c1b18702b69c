// Allocations from the engine allocator: the zero-filled memory that
// entities and HUD elements live in.
#pragma once

#include <cstddef>

// n bytes from the engine allocator, zero-filled; null when it fails.
void *AllocZeroed(size_t size);
