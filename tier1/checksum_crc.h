// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), kept as a running
// value so that a checksum can be built from several runs of memory:
//
//	CRC32_t crc;
//	Crc32_Init(&crc);
//	Crc32_Update(&crc, data, length);	// as often as needed
//	Crc32_Final(&crc);			// crc is now the standard CRC-32
#pragma once

#include "tier0/platform.h"

typedef uint32 CRC32_t;

// Starts a running value (all bits set).
void Crc32_Init(CRC32_t *pCrc);
// Adds length bytes of memory to the running value. The result depends only
// on the bytes, not on how they are split between calls or where they lie.
void Crc32_Update(CRC32_t *pCrc, const void *memory, int length);
// Complements the running value; it is then the CRC-32 of every byte added.
void Crc32_Final(CRC32_t *pCrc);
// The standard 256-entry table of the byte step, for the low 8 bits of index.
CRC32_t Crc32_TableEntry(unsigned int index);
