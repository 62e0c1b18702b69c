// Enciphering fixtures as the game's tool writes enciphered files: every
// whole 8-byte block with level-0 ICE under an 8-character key, the tail
// (length mod 8 bytes) stored as it is.
#pragma once

#include <cstring>
#include <string>

#include "tier1/icecipher.h"

inline std::string EncipherWithIce(const std::string &plain, const char *key)
{
	IceBlockCipher cipher(0);
	uint8 keyBytes[8] = {};
	memcpy(keyBytes, key, strnlen(key, sizeof(keyBytes)));
	cipher.SetKey(keyBytes);
	std::string out = plain;
	for (size_t i = 0; i + 8 <= out.size(); i += 8)
		cipher.EncryptBlock(reinterpret_cast<const uint8 *>(plain.data() + i), reinterpret_cast<uint8 *>(&out[i]));
	return out;
}
