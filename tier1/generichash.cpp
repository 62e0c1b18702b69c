// Pearson hashes over a fixed byte permutation, and a 32-bit text hash.
#include "tier1/generichash.h"

#include <cctype>
#include <cstring>

#include "tier0/dbg.h"
#include "tier1/asciichars.h"

namespace
{
struct PermutationTable
{
	uint32 p[256];
};

// The permutation: a Fisher-Yates shuffle of the values 0 to 255, driven by
// the linear congruential generator x = x * 1664525 + 1013904223 (mod 2^32)
// started at 0x5A59524B; each swap partner is the generator's high 16 bits
// modulo the number of places left. It is computed by the compiler, so the
// table is a constant of the program. Any fixed permutation would do; this
// one only has to stay the same within one run.
constexpr PermutationTable BuildPermutation()
{
	PermutationTable table{};
	for (uint32 i = 0; i < 256; ++i)
		table.p[i] = i;
	uint32 x = 0x5A59524Bu;
	for (uint32 i = 255; i > 0; --i)
	{
		x = x * 1664525u + 1013904223u;
		const uint32 j = (x >> 16) % (i + 1);
		const uint32 t = table.p[i];
		table.p[i] = table.p[j];
		table.p[j] = t;
	}
	return table;
}

constexpr PermutationTable g_Permutation = BuildPermutation();

constexpr bool IsPermutation(const PermutationTable &table)
{
	bool seen[256] = {};
	for (uint32 v : table.p)
	{
		if (v > 255 || seen[v])
			return false;
		seen[v] = true;
	}
	return true;
}
static_assert(IsPermutation(g_Permutation), "the hash table must hold every byte value once");

inline uint8 Mix(uint8 acc, uint8 b)
{
	return static_cast<uint8>(g_Permutation.p[b ^ acc]);
}

inline uint8 UpperByte(char c)
{
	return static_cast<uint8>(V_AsciiToUpper(static_cast<unsigned char>(c)));
}

inline uint16 Result(uint8 even, uint8 odd)
{
	return static_cast<uint16>((even << 8) | odd);
}

// Mixes one 32-bit word, least significant byte first.
inline void MixWord(uint8 &even, uint8 &odd, uint32 w)
{
	even = Mix(odd, static_cast<uint8>(w));
	odd = Mix(even, static_cast<uint8>(w >> 8));
	even = Mix(odd, static_cast<uint8>(w >> 16));
	odd = Mix(even, static_cast<uint8>(w >> 24));
}

inline uint32 LoadWord(const uint8 *p)
{
	return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
		(static_cast<uint32>(p[3]) << 24);
}

uint16 HashWords(const void *memory, int words)
{
	const uint8 *p = static_cast<const uint8 *>(memory);
	uint8 even = 0, odd = 0;
	for (int i = 0; i < words; ++i)
		MixWord(even, odd, LoadWord(p + 4 * i));
	return Result(even, odd);
}
} // namespace

uint16 Hash16_Text(const char *text)
{
	AssertValidStringPtr(text);
	if (!text)
		return 0;
	const uint8 *p = reinterpret_cast<const uint8 *>(text);
	uint8 even = 0, odd = 0;
	while (p[0])
	{
		even = Mix(odd, p[0]);
		if (!p[1])
			break;
		odd = Mix(even, p[1]);
		p += 2;
	}
	return Result(even, odd);
}

uint16 Hash16_TextNoCase(const char *text)
{
	AssertValidStringPtr(text);
	if (!text)
		return 0;
	uint8 even = 0, odd = 0;
	while (text[0])
	{
		even = Mix(odd, UpperByte(text[0]));
		if (!text[1])
			break;
		odd = Mix(even, UpperByte(text[1]));
		text += 2;
	}
	return Result(even, odd);
}

uint32 Hash32_TextNoCase(const char *text)
{
	AssertValidStringPtr(text);
	uint32 hash = 0xAAAAAAAAu;
	if (!text)
		return hash;
	for (; *text; ++text)
		hash = hash * 33 + static_cast<uint8>(V_AsciiToLower(static_cast<unsigned char>(*text)));
	return hash;
}

uint16 Hash16_Block(const void *memory, int length)
{
	if (length <= 0)
		return 0;
	AssertValidReadPtr(memory, length);
	const uint8 *p = static_cast<const uint8 *>(memory);
	uint8 even = 0, odd = 0;
	int i = 0;
	for (; i + 1 < length; i += 2)
	{
		even = Mix(odd, p[i]);
		odd = Mix(even, p[i + 1]);
	}
	if (i < length)
		even = Mix(odd, p[i]);
	return Result(even, odd);
}

uint16 Hash16_Int(uint32 value)
{
	uint8 even = 0, odd = 0;
	MixWord(even, odd, value);
	return Result(even, odd);
}

uint16 Hash16_Bytes8(const void *memory)
{
	return HashWords(memory, 2);
}

uint16 Hash16_Bytes12(const void *memory)
{
	return HashWords(memory, 3);
}

uint16 Hash16_Bytes16(const void *memory)
{
	return HashWords(memory, 4);
}
