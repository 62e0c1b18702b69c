/*
 * Checks CRC-32, MD5, the 16-bit permutation hashes and the 32-bit text hash against fixed values
 * and against slow reference versions written here. The references call none of the tested
 * functions, so a mistake in those cannot hide in the expected value. The CRC and MD5 tests go
 * through init, update and final in that order and cut the input differently to show that chunk
 * borders do not matter. The Hash16 tests lean on Hash16_Block: Perm reads the permutation through
 * it, and the text and fixed-size forms are compared with it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tier1/checksum_crc.h"
#include "tier1/checksum_md5.h"
#include "tier1/generichash.h"

namespace
{
// Bit-at-a-time CRC-32 straight from the polynomial, as a reference.
uint32 ReferenceCrc32(const uint8 *p, size_t n)
{
	// Starting from all ones and inverting at the end means that empty input gives ~0xFFFFFFFF,
	// which is 0.
	uint32 crc = 0xFFFFFFFFu;
	for (size_t i = 0; i < n; ++i)
	{
		crc ^= p[i];
		for (int b = 0; b < 8; ++b)
			crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
	}
	return ~crc;
}

// Textbook MD5 (constants from the sine function, generic round loop), as an
// independent reference for lengths and seeds not in the published suite.
std::vector<uint8> ReferenceMd5(const uint8 *msg, size_t n)
{
	static const int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
		5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
		4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
		6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
	uint32 k[64];
	// The angle is i + 1 in radians; k[0] comes out as 0xd76aa478.
	for (int i = 0; i < 64; ++i)
		k[i] = static_cast<uint32>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));

	std::vector<uint8> m(msg, msg + n);
	m.push_back(0x80);
	// Padding stops at 56 modulo 64 to leave room for the 8-byte length. A 55-byte message becomes
	// exactly one block, while 56 bytes grow to 120 and then 128, two blocks.
	while (m.size() % 64 != 56)
		m.push_back(0);
	const uint64 bits = static_cast<uint64>(n) * 8;
	for (int i = 0; i < 8; ++i)
		m.push_back(static_cast<uint8>(bits >> (8 * i)));

	uint32 h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
	for (size_t off = 0; off < m.size(); off += 64)
	{
		uint32 w[16];
		for (int i = 0; i < 16; ++i)
			w[i] = m[off + 4 * i] | (m[off + 4 * i + 1] << 8) | (m[off + 4 * i + 2] << 16) |
				(static_cast<uint32>(m[off + 4 * i + 3]) << 24);
		uint32 a = h[0], b = h[1], c = h[2], d = h[3];
		for (int i = 0; i < 64; ++i)
		{
			uint32 f;
			int g;
			if (i < 16)
				f = (b & c) | (~b & d), g = i;
			else if (i < 32)
				f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
			else if (i < 48)
				f = b ^ c ^ d, g = (3 * i + 5) % 16;
			else
				f = c ^ (b | ~d), g = (7 * i) % 16;
			// The old d must be saved before the registers move along, since it becomes the next
			// a. f was already computed from the values before the move.
			const uint32 t = d;
			d = c;
			c = b;
			const uint32 x = a + f + k[i] + w[g];
			// The shifts lie between 4 and 23, so neither half of this left rotation shifts by 0
			// or 32.
			b = b + ((x << shifts[i]) | (x >> (32 - shifts[i])));
			a = t;
		}
		h[0] += a, h[1] += b, h[2] += c, h[3] += d;
	}
	std::vector<uint8> out;
	for (uint32 v : h)
		for (int i = 0; i < 4; ++i)
			out.push_back(static_cast<uint8>(v >> (8 * i)));
	return out;
}

std::string Md5Hex(const void *data, int length)
{
	MD5Context_t ctx;
	MD5_Init(&ctx);
	MD5_Update(&ctx, data, length);
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &ctx);
	return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
}

// Fills n bytes from a fixed start value, so a failing length can be reproduced. Bits 23 to 30 are
// taken because the low bits of such a generator repeat after short periods.
std::vector<uint8> PatternBytes(size_t n)
{
	std::vector<uint8> v(n);
	uint32 x = 12345;
	for (auto &b : v)
	{
		x = x * 1103515245u + 12345u;
		b = static_cast<uint8>(x >> 23);
	}
	return v;
}
} // namespace

TEST(Crc32, CheckValueForEverySplitAndAlignment)
{
	const char text[] = "123456789";
	alignas(16) uint8 buffer[64];
	for (int align = 0; align < 16; ++align)
	{
		memcpy(buffer + align, text, 9);
		// Both cuts run from 0 to 9 with cut1 <= cut2, giving 55 splits per alignment. Empty
		// pieces are included: cuts 0,0 feed 0, 0 and 9 bytes.
		for (int cut1 = 0; cut1 <= 9; ++cut1)
		{
			for (int cut2 = cut1; cut2 <= 9; ++cut2)
			{
				CRC32_t crc;
				Crc32_Init(&crc);
				Crc32_Update(&crc, buffer + align, cut1);
				Crc32_Update(&crc, buffer + align + cut1, cut2 - cut1);
				Crc32_Update(&crc, buffer + align + cut2, 9 - cut2);
				Crc32_Final(&crc);
				EXPECT_EQ(crc, 0xCBF43926u) << "align " << align << " cuts " << cut1 << "," << cut2;
			}
		}
	}
}

TEST(Crc32, LongRunsMatchTheBitwiseDefinitionInAnyChunks)
{
	// Lengths around the 16-byte step, at every alignment, in two chunks.
	const std::vector<uint8> data = PatternBytes(4096 + 64);
	for (size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 255u, 1400u, 4096u})
	{
		for (size_t align = 0; align < 8; ++align)
		{
			const uint8 *p = data.data() + align;
			const uint32 expected = ReferenceCrc32(p, len);
			// For len 17 the cuts are 0, 5 and 17, so the second update starts at the beginning,
			// off the 16-byte step, or with nothing left to add.
			for (size_t cut : {size_t(0), len / 3, len})
			{
				CRC32_t crc;
				Crc32_Init(&crc);
				Crc32_Update(&crc, p, static_cast<int>(cut));
				Crc32_Update(&crc, p + cut, static_cast<int>(len - cut));
				Crc32_Final(&crc);
				EXPECT_EQ(crc, expected) << "len " << len << " align " << align << " cut " << cut;
			}
		}
	}
}

TEST(Crc32, NothingAddedGivesZeroAndTableIsStandard)
{
	CRC32_t crc;
	Crc32_Init(&crc);
	EXPECT_EQ(crc, 0xFFFFFFFFu);
	Crc32_Update(&crc, "ignored", 0);
	Crc32_Final(&crc);
	EXPECT_EQ(crc, 0u);

	EXPECT_EQ(Crc32_TableEntry(0), 0u);
	EXPECT_EQ(Crc32_TableEntry(1), 0x77073096u);
	// Index 128 is shifted down to 1 in seven steps and the eighth applies the polynomial, so this
	// entry is the polynomial itself.
	EXPECT_EQ(Crc32_TableEntry(128), 0xEDB88320u);
	EXPECT_EQ(Crc32_TableEntry(255), 0x2D02EF8Du);
	EXPECT_EQ(Crc32_TableEntry(0x101), 0x77073096u); // only the low 8 bits count
}

TEST(Md5, PublishedTestSuite)
{
	struct Case
	{
		const char *text;
		const char *digest;
	} cases[] = {
		{"", "d41d8cd98f00b204e9800998ecf8427e"},
		{"a", "0cc175b9c0f1b6a831c399e269772661"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72"},
		{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
		{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
			"57edf4a22be3c955ac49da2e2107b67a"},
	};
	// The 62- and 80-byte texts need a second block once padded; the shorter ones fit in one.
	for (const auto &c : cases)
		EXPECT_EQ(Md5Hex(c.text, static_cast<int>(strlen(c.text))), c.digest) << '"' << c.text << '"';
}

TEST(Md5, PaddingBoundariesAndChunksMatchReference)
{
	const std::vector<uint8> data = PatternBytes(300);
	// Lengths up to 200 cross the points where padding spills into another block, at 56, 120 and
	// 184 bytes. Reading from data() + 1 keeps the source off the start of the storage.
	for (size_t len = 0; len <= 200; ++len)
	{
		const std::vector<uint8> expected = ReferenceMd5(data.data() + 1, len);
		// Whole, and fed in chunks of 1, 7 and 63 bytes.
		for (size_t chunk : {len ? len : 1, size_t(1), size_t(7), size_t(63)})
		{
			MD5Context_t ctx;
			MD5_Init(&ctx);
			// With len 0 no update runs, so final directly follows init. The last piece may be
			// short: len 10 in chunks of 7 feeds 7 and then 3.
			for (size_t off = 0; off < len; off += chunk)
				MD5_Update(&ctx, data.data() + 1 + off, static_cast<int>(std::min(chunk, len - off)));
			uint8 digest[MD5_DIGEST_LENGTH];
			MD5_Final(digest, &ctx);
			EXPECT_EQ(std::vector<uint8>(digest, digest + 16), expected) << "len " << len << " chunk " << chunk;
		}
	}
}

TEST(Md5, SeedFromIntIsDigestBytesSixToNine)
{
	// Expected values: an MD5 of the four little-endian bytes computed by an
	// independent implementation, bytes 6..9 read little-endian.
	struct Case
	{
		uint32 seed, value;
	} known[] = {{0, 0x2d863277}, {1, 0xf70b7539}, {42, 0xeff0f37c}, {0x7fffffff, 0xedf71c10}, {0xffffffff, 0x250f055b},
		{123456, 0x1516a188}};
	for (const auto &c : known)
		EXPECT_EQ(MD5_SeedFromInt(c.seed), c.value) << c.seed;

	for (uint32 seed : {2u, 1000u, 65535u, 0x80000000u, 0xdeadbeefu})
	{
		// The bytes are spelled out low first, so the expected value does not depend on the byte
		// order of the machine.
		const uint8 bytes[4] = {uint8(seed), uint8(seed >> 8), uint8(seed >> 16), uint8(seed >> 24)};
		const std::vector<uint8> d = ReferenceMd5(bytes, 4);
		// d[9] is widened to unsigned first, because a byte promoted to int and shifted by 24
		// could reach the sign bit.
		const uint32 expected = d[6] | (d[7] << 8) | (d[8] << 16) | (static_cast<uint32>(d[9]) << 24);
		EXPECT_EQ(MD5_SeedFromInt(seed), expected) << seed;
	}
}

TEST(Md5, HexTextIsCutAt63Characters)
{
	uint8 bytes[40];
	for (int i = 0; i < 40; ++i)
		bytes[i] = static_cast<uint8>(0xA0 + i);
	EXPECT_STREQ(MD5_ToHexText(bytes, 0), "");
	EXPECT_STREQ(MD5_ToHexText(bytes, 3), "a0a1a2");
	// Forty bytes would need 80 digits. The 63 kept are 31 whole bytes and one digit, so position
	// 60 starts at byte 30, 0xBE.
	const std::string full = MD5_ToHexText(bytes, 40);
	EXPECT_EQ(full.size(), 63u);
	EXPECT_EQ(full.substr(0, 4), "a0a1");
	EXPECT_EQ(full.substr(60), "beb"); // byte 31 (0xBF) keeps only its first digit
}

namespace
{
// The permutation as seen through one-byte blocks: even = P[b], odd = 0.
uint8 Perm(uint8 b)
{
	return static_cast<uint8>(Hash16_Block(&b, 1) >> 8);
}
} // namespace

TEST(Hash16, SingleBytesRevealAPermutation)
{
	// 256 inputs with no repeated output must hit every byte value once, which makes the mapping a
	// permutation.
	bool seen[256] = {};
	for (int b = 0; b < 256; ++b)
	{
		const uint8 byte = static_cast<uint8>(b);
		EXPECT_EQ(Hash16_Block(&byte, 1) & 0xFF, 0) << b;
		EXPECT_FALSE(seen[Perm(byte)]) << b;
		seen[Perm(byte)] = true;
	}
}

TEST(Hash16, TextsArePairedEvenOddAndStopAtTheTerminator)
{
	// "abc": even = P['a'], odd = P['b' ^ even], even = P['c' ^ odd].
	uint8 even = Perm('a');
	uint8 odd = Perm(static_cast<uint8>('b' ^ even));
	even = Perm(static_cast<uint8>('c' ^ odd));
	EXPECT_EQ(Hash16_Text("abc"), (even << 8) | odd);

	// The last text holds bytes above 127, which would index differently if one form read them as
	// signed.
	for (const char *text : {"", "a", "ab", "abc", "models/player.mdl", "x\xff\x80y"})
	{
		EXPECT_EQ(Hash16_Text(text), Hash16_Block(text, static_cast<int>(strlen(text)))) << text;
	}
	EXPECT_EQ(Hash16_Text(""), 0);
	EXPECT_EQ(Hash16_TextNoCase(""), 0);
	EXPECT_EQ(Hash16_Block("abc", 0), 0);
}

TEST(Hash16, NoCaseFoldsLettersOnly)
{
	EXPECT_EQ(Hash16_TextNoCase("Models\\Player.MDL"), Hash16_TextNoCase("models\\player.mdl"));
	// Folding goes to upper case here, unlike Hash32_TextNoCase, which folds to lower case.
	EXPECT_EQ(Hash16_TextNoCase("abc"), Hash16_Text("ABC"));
	EXPECT_NE(Hash16_Text("Foo"), Hash16_Text("foo"));
	// '[' and '{' differ by 0x20 just as the two cases of a letter do, so folding by that bit
	// alone would make these equal.
	EXPECT_NE(Hash16_TextNoCase("a["), Hash16_TextNoCase("a{")); // not letters: not folded
}

TEST(Hash16, FixedSizeKeysTakeWordsLowByteFirst)
{
	const uint8 bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
	EXPECT_EQ(Hash16_Int(0x04030201u), Hash16_Block(bytes, 4));
	EXPECT_EQ(Hash16_Bytes8(bytes), Hash16_Block(bytes, 8));
	EXPECT_EQ(Hash16_Bytes12(bytes), Hash16_Block(bytes, 12));
	EXPECT_EQ(Hash16_Bytes16(bytes), Hash16_Block(bytes, 16));
	EXPECT_NE(Hash16_Int(0x04030201u), Hash16_Int(0x01020304u));
}

TEST(Hash32, TextNoCaseIsTimes33PlusLowerCase)
{
	EXPECT_EQ(Hash32_TextNoCase(""), 0xAAAAAAAAu);
	// Each character does hash * 33 + c, wrapping modulo 2^32, starting from the value that empty
	// text returns.
	const uint32 expected = (0xAAAAAAAAu * 33 + 'a') * 33 + 'b';
	EXPECT_EQ(Hash32_TextNoCase("aB"), expected);
	EXPECT_EQ(Hash32_TextNoCase("Ab"), expected);
	// Bytes above 127 count as unsigned.
	EXPECT_EQ(Hash32_TextNoCase("\xe9"), 0xAAAAAAAAu * 33 + 0xE9u);
}
