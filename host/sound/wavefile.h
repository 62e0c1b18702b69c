// Wave files (RIFF "WAVE" with a PCM or other "fmt " chunk and a "data"
// chunk): their length, for the engine's sound durations, and the lip-sync
// sentence a voice wave carries, for the mouths of the entities that speak
// it.
#pragma once

#include <cstddef>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

class CSpeechSentence;

// Seconds of sound the file holds: the "data" chunk's bytes over the "fmt "
// chunk's bytes per second. False (duration 0) when the bytes are not such a
// file: a missing or short chunk, a chunk running past the end, no bytes per
// second, or "data" before "fmt ". Chunks are walked with their sizes
// bounded by the buffer (odd sizes padded by one byte, as RIFF asks).
HOST_API bool ReadWaveDuration(const uint8 *data, size_t size, float &duration);

// The chunk of a voice wave that holds its sentence: the sentence's text
// form (game_shared/sound/speechsentence.h: "VERSION 1.0", "PLAINTEXT", "WORDS"
// with each word's phonemes and their codes, "EMPHASIS", "OPTIONS").
constexpr char kWaveSentenceChunk[5] = "spch";

// Reads the wave's sentence chunk into the sentence's runtime phonemes.
// False (the sentence left cleared) when the bytes are not a RIFF "WAVE", a
// chunk before it runs past the end, there is no such chunk, or its text is
// not a sentence (no "VERSION 1.0").
HOST_API bool ReadWaveSentence(const uint8 *data, size_t size, CSpeechSentence &sentence);
