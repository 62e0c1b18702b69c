// Small hashes for in-memory hash tables.
//
// The 16-bit hashes are Pearson hashes over one fixed permutation of the 256
// byte values, with two 8-bit accumulators (even and odd) fed pairs of bytes:
//	even = P[first ^ odd];  odd = P[second ^ even]
// and the result even * 256 + odd. The values are meant only for placing
// entries in tables that live in memory; nothing stores them.
#pragma once

#include "tier0/platform.h"

// Text up to its terminator; the empty text gives 0.
uint16 Hash16_Text(const char *text);
// The same over the text with its ASCII letters upper-cased (whatever the C
// runtime's locale), so texts that differ only in letter case hash alike.
uint16 Hash16_TextNoCase(const char *text);
// hash = hash * 33 + ASCII-lower-cased character, from 0xAAAAAAAA.
uint32 Hash32_TextNoCase(const char *text);

// length bytes of memory (0 or less gives 0).
uint16 Hash16_Block(const void *memory, int length);
// Fixed-size keys, taken as 32-bit words in memory order, the bytes of each
// word from the least to the most significant. On this little-endian
// platform that equals Hash16_Block over the same bytes.
uint16 Hash16_Int(uint32 value);
uint16 Hash16_Bytes8(const void *memory);
uint16 Hash16_Bytes12(const void *memory);
uint16 Hash16_Bytes16(const void *memory);
