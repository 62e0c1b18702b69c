// Allocations from the engine allocator.
#pragma once

#include <cstddef>

// n bytes from the engine allocator, zero-filled.
void *AllocZeroed(size_t size);
