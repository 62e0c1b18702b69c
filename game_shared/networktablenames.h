// Names the network tables of both libraries generate: the element names of
// generated tables (fixed arrays and growable vectors sent or received as a
// table, one property per element) and formatted, heap-copied table and
// property names. Generated names live as long as the library.
#pragma once

#include <cstdarg>

// Most elements of a generated table: element names come from a fixed table
// of this many entries.
#define MAX_NETWORK_TABLE_ELEMENTS 256

// "000" .. "255"; null outside the range.
const char *NetworkTableElementName(int index);

// printf-style into a 512-character buffer (cut there); a heap copy of the
// result, never freed.
char *AllocFormattedString(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *AllocFormattedStringV(const char *format, va_list args);
