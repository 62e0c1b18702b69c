// The save machinery's memory: zero-filled blocks from the save memory of
// the engine the library runs on (game_shared/save/saverestore.cpp).
#pragma once

#include <cstddef>

// Null without an engine.
void *SaveAllocMemory(size_t count, size_t size);
// Nothing without an engine.
void SaveFreeMemory(void *memory);
