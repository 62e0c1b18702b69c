// The ICE (Information Concealment Engine) 64-bit block cipher, at any level.
//
// Level 0 (and below) is the 8-round Thin-ICE with an 8-byte key; level n
// runs 16 n rounds with an 8 n-byte key. Enciphered script files are
// deciphered with a level-0 key.
#pragma once

#include "tier0/platform.h"

class IceBlockCipher
{
public:
	explicit IceBlockCipher(int level);
	~IceBlockCipher();
	IceBlockCipher(const IceBlockCipher &) = delete;
	IceBlockCipher &operator=(const IceBlockCipher &) = delete;

	// Builds the key schedule from KeySize() bytes of key.
	void SetKey(const uint8 *key);
	void EncryptBlock(const uint8 *in, uint8 *out) const;
	void DecryptBlock(const uint8 *in, uint8 *out) const;

	int KeySize() const { return m_nSize * 8; }
	int BlockSize() const { return 8; }
	int Rounds() const { return m_nRounds; }

	// True once the shared S-boxes exist (they are built by the first key object).
	static bool SBoxesBuilt();

private:
	struct Subkey
	{
		uint32 val[3];
	};

	void BuildSchedule(uint16 *kb, int n, const int *keyrot);

	int m_nSize;
	int m_nRounds;
	Subkey *m_pKeySchedule;
};
