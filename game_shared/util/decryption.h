// Deciphering buffers enciphered with the ICE block cipher.
#pragma once

#include "tier0/platform.h"

// Deciphers every whole 8-byte block of the buffer in place with the level-0
// ICE cipher keyed from the key text (its first 8 bytes, zero-padded when it
// is shorter); the last length mod 8 bytes are left unchanged. Nothing for a
// null key.
void UTIL_DecryptBuffer(uint8 *buffer, int length, const char *key);
