// Names the network tables of both libraries generate: the element names of
// generated tables (fixed arrays and growable vectors sent or received as a
// table, one property per element) and formatted, heap-copied table and
// property names, and the store that keeps every record the table builders
// generate (element tables, property copies, names) alive as long as the
// library and frees it when the library unloads, so that an unloaded library
// leaves no memory behind.
#pragma once

#include <cstdarg>
#include <memory>
#include <vector>

// Most elements of a generated table: element names come from a fixed table
// of this many entries.
#define MAX_NETWORK_TABLE_ELEMENTS 256

// "000" .. "255"; null outside the range.
const char *NetworkTableElementName(int index);

// printf-style into a 512-character buffer (cut there); a heap copy of the
// result (new[]), which the caller frees or hands to KeepGeneratedArray.
char *AllocFormattedString(const char *format, ...) __attribute__((format(printf, 1, 2)));
char *AllocFormattedStringV(const char *format, va_list args);

// The library's store of generated records (one per library: each library
// compiles its own copy of this source).
std::vector<std::shared_ptr<void>> &GeneratedNetworkRecords();

// Keeps a record made with new (an array made with new[]) until the library
// unloads; returns it.
template <class T>
T *KeepGenerated(T *record)
{
	GeneratedNetworkRecords().emplace_back(record);
	return record;
}
template <class T>
T *KeepGeneratedArray(T *records)
{
	GeneratedNetworkRecords().emplace_back(records, std::default_delete<T[]>());
	return records;
}
