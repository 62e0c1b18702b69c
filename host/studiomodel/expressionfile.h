// Expression files (".vfe") written from their text form (".tvfe"), for the
// server's flex entities:
//
//   tvfe 1
//   name <text>                              // at most 63 characters
//   key <flex controller>                    // keys numbered from 0
//   expression <name> [<key> <weight>]...    // a weighted list of keys
//   group <name> [<expression> <weight>]...  // one member chosen at random
//   index <phoneme code> <expression>        // the shape a phoneme shows
//
// One statement a line, words separated by blanks, "..." one word, `//` a
// comment. Keys must be declared before an expression uses them; group
// members name expressions anywhere in the file. A bad statement is
// reported as `<file>:<line>: <problem>` and skipped.
//
// Bytes (little-endian): 0 "VFE ", 4 version 1, 8 the name (64 bytes), 72
// the file size, 76 expression count, 80 expression table offset, 84 zero,
// 88 index count (the highest indexed code + 1, 0 without index statements),
// 92 index table offset (one expression number per code, -1 for none), 96
// key count, 100 key name table offset; then the key name offsets,
// the expression records (24 bytes: name offset from the record, kind 1 for
// a group, count, 0, current member 0, data offset from the record), the
// index table, the weight records (key, weight, 0) and member records
// (expression, weight), and the names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tier0/platform.h"

// False when the text has a problem (listed in `problems`); the bytes are
// written only for a text without problems.
bool WriteExpressionFile(const char *text, size_t length, const char *fileName, std::vector<uint8> &bytes,
	std::vector<std::string> &problems);
