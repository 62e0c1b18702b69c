// Parsing numbers, vectors, colours and pieces of map texts (key values).
// Every text written into a caller's buffer takes the buffer's size, is cut
// to fit and always terminated.
#pragma once

#include "tier1/vector.h"

struct color32;

// Copies the text up to the delimiter or its end into out (at most
// outSize - 1 characters, always terminated). Returns the text after the
// delimiter, the end of the text when there was none, and null (out empty)
// for a null or empty text.
const char *UTIL_CopyToDelimiter(char *out, int outSize, const char *text, char delimiter);
// Copies the characters before the first '#' (or all) into out, cut to fit.
void UTIL_CopyBeforeHash(const char *text, char *out, int outSize);
// Reads up to count numbers from the first 127 characters of the text,
// separated by runs of blank and control characters; missing ones are 0.
void UTIL_ParseFloats(float *out, int count, const char *text);
// UTIL_ParseFloats with count 3.
void UTIL_ParseVector(Vector &out, const char *text);
// Reads up to count integers from the first 127 characters of the text, each
// ending at the next single blank; missing ones are 0. Values beyond the
// 32-bit range are clamped to it.
void UTIL_ParseInts(int *out, int count, const char *text);
// Four integers, each stored as its low 8 bits.
void UTIL_ParseColor32(color32 &out, const char *text);
// Splits the first 255 characters of the text at ',' (empty pieces are
// skipped): the first piece is read into the first vector, every later one
// into the second. A vector without a piece is left as it was.
void UTIL_ParseTwoVectors(Vector &first, Vector &second, const char *text);
// Two vectors; the direction is the normalised second minus the first (a
// missing vector counts as zero).
void UTIL_ParseOriginAndDirection(Vector &origin, Vector &direction, const char *text);
void UTIL_ParseDirection(Vector &direction, const char *text);
