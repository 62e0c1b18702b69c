#include "game_shared/util/decryption.h"

#include <cstring>

#include "tier1/icecipher.h"

void UTIL_DecryptBuffer(uint8 *buffer, int length, const char *key)
{
	if (!key || !buffer || length < 8)
		return;
	IceBlockCipher cipher(0);
	// The key text may be shorter than the cipher's key: the rest is zeros,
	// so nothing past the text is read.
	uint8 keyBytes[8] = {};
	const size_t keyLength = strnlen(key, sizeof(keyBytes));
	memcpy(keyBytes, key, keyLength);
	cipher.SetKey(keyBytes);

	const int blocks = length / 8;
	for (int i = 0; i < blocks; ++i)
	{
		uint8 plain[8];
		cipher.DecryptBlock(buffer + 8 * i, plain);
		memcpy(buffer + 8 * i, plain, sizeof(plain));
	}
}
