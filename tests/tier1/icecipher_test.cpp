/*
 * Checks the block cipher against known ciphertexts, then checks the sizes each level reports,
 * then runs plain round trips over levels 0 to 4. A cipher object takes its level at construction
 * and needs SetKey before it handles blocks of 8 bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tier1/icecipher.h"

namespace
{
// Reads two digits per byte, so "de24" gives 0xDE, 0x24. An odd last digit is dropped.
std::vector<uint8> Hex(const std::string &hex)
{
	std::vector<uint8> out;
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		out.push_back(static_cast<uint8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
	return out;
}
} // namespace

TEST(IceBlockCipher, MatchesThePublishedTestVectorsAndDeciphersBack)
{
	struct Case
	{
		int level;
		const char *key;
		const char *cipher;
	} cases[] = {
		{0, "deadbeef01234567", "de240d83a00a9cc0"},
		{1, "deadbeef01234567", "7d6ef1ef30d47a96"},
		{2, "00112233445566778899aabbccddeeff", "f94840d86972f21c"},
	};
	const std::vector<uint8> plain = Hex("fedcba9876543210");
	for (const Case &c : cases)
	{
		IceBlockCipher ice(c.level);
		std::vector<uint8> key = Hex(c.key);
		// SetKey receives a pointer without a length, so the test must stop here if the key is not
		// the size the level expects.
		ASSERT_EQ(ice.KeySize(), static_cast<int>(key.size())) << c.level;
		ice.SetKey(key.data());
		uint8 out[8], back[8];
		ice.EncryptBlock(plain.data(), out);
		EXPECT_EQ(std::vector<uint8>(out, out + 8), Hex(c.cipher)) << "level " << c.level;
		ice.DecryptBlock(out, back);
		EXPECT_EQ(std::vector<uint8>(back, back + 8), plain) << "level " << c.level;
	}
}

TEST(IceBlockCipher, LevelsGiveTheirRoundsAndKeySizes)
{
	struct Case
	{
		// Levels of 0 or less give 8 rounds and an 8-byte key. From 1 up it is 16 rounds and 8 key
		// bytes per level, so level 2 has 32 rounds and 16 bytes.
		int level, rounds, keySize;
	} cases[] = {{-3, 8, 8}, {0, 8, 8}, {1, 16, 8}, {2, 32, 16}, {4, 64, 32}};
	for (const Case &c : cases)
	{
		IceBlockCipher ice(c.level);
		EXPECT_EQ(ice.Rounds(), c.rounds) << c.level;
		EXPECT_EQ(ice.KeySize(), c.keySize) << c.level;
		EXPECT_EQ(ice.BlockSize(), 8);
	}
	EXPECT_TRUE(IceBlockCipher::SBoxesBuilt());
}

TEST(IceBlockCipher, RoundTripsEveryLevelWithArbitraryKeys)
{
	for (int level = 0; level <= 4; ++level)
	{
		IceBlockCipher ice(level);
		std::vector<uint8> key(static_cast<size_t>(ice.KeySize()));
		// The cast wraps at 256: at level 4, byte 7 is 7 * 37 + 4 = 263, stored as 7.
		for (size_t i = 0; i < key.size(); ++i)
			key[i] = static_cast<uint8>(i * 37 + level);
		ice.SetKey(key.data());
		for (int b = 0; b < 16; ++b)
		{
			uint8 block[8], enc[8], dec[8];
			for (int i = 0; i < 8; ++i)
				block[i] = static_cast<uint8>(b * 11 + i * 3);
			ice.EncryptBlock(block, enc);
			ice.DecryptBlock(enc, dec);
			EXPECT_EQ(0, memcmp(block, dec, 8)) << "level " << level << " block " << b;
		}
	}
}
