// The length of a wave file (RIFF "WAVE" with a PCM or other "fmt " chunk
// and a "data" chunk), read from its header for the engine's sound durations.
#pragma once

#include <cstddef>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

// Seconds of sound the file holds: the "data" chunk's bytes over the "fmt "
// chunk's bytes per second. False (duration 0) when the bytes are not such a
// file: a missing or short chunk, a chunk running past the end, no bytes per
// second, or "data" before "fmt ". Chunks are walked with their sizes
// bounded by the buffer (odd sizes padded by one byte, as RIFF asks).
HOST_API bool ReadWaveDuration(const uint8 *data, size_t size, float &duration);
