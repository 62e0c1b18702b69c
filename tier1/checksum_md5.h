// MD5 message digest (RFC 1321), and the random seed that client and server
// both derive from a user command's number with it.
#pragma once

#include "tier0/platform.h"

#define MD5_DIGEST_LENGTH 16

// Running state of one digest.
struct MD5Context_t
{
	uint32 buf[4];	// the four state words A, B, C, D
	uint32 bits[2]; // message length in bits, low half first
	uint8 in[64];	// the input block being filled
};

void MD5_Init(MD5Context_t *context);
void MD5_Update(MD5Context_t *context, const void *memory, int length);
// Writes the 16-byte digest and wipes the context.
void MD5_Final(uint8 digest[MD5_DIGEST_LENGTH], MD5Context_t *context);

// The digest of the seed's four little-endian bytes, read back as the
// little-endian 32-bit number in digest bytes 6 to 9. Client and server seed
// the random numbers of a user command this way: the value must never change.
uint32 MD5_SeedFromInt(uint32 seed);

// The first length bytes of a digest as lower-case hexadecimal pairs, in a
// static buffer overwritten by the next call (at most 63 characters).
const char *MD5_ToHexText(const uint8 *digest, int length);
