// CRC-32 (reflected IEEE 802.3).
//
// The defining step adds one byte:
//	crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8)
// Two faster methods give exactly the same values:
// - "slicing" tables: table k holds the effect of a byte followed by k zero
//   bytes, so sixteen independent look-ups, XORed together, add sixteen bytes
//   at once. The tables are derived from the standard one at compile time.
// - carry-less multiplication (PCLMULQDQ, checked at run time): runs of 64
//   bytes or more are folded into one 128-bit remainder, four 16-byte lanes
//   at a time, by multiplying with x^n mod P. The remainder is congruent to
//   the run modulo the polynomial, so adding its 16 bytes with the tables
//   gives the same value as adding the whole run.
#include "tier1/checksum_crc.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CRC32_HAVE_CLMUL 1
#endif

#include "tier0/dbg.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sliced CRC-32 loads little-endian words");

namespace
{
constexpr uint32 CRC32_POLYNOMIAL = 0xEDB88320u;
constexpr int CRC32_SLICES = 16;

struct Crc32Tables
{
	uint32 t[CRC32_SLICES][256];
};

constexpr Crc32Tables BuildCrc32Tables()
{
	Crc32Tables tables{};
	for (uint32 i = 0; i < 256; ++i)
	{
		uint32 c = i;
		for (int bit = 0; bit < 8; ++bit)
			c = (c & 1) ? (c >> 1) ^ CRC32_POLYNOMIAL : (c >> 1);
		tables.t[0][i] = c;
	}
	for (int k = 1; k < CRC32_SLICES; ++k)
	{
		for (uint32 i = 0; i < 256; ++i)
		{
			const uint32 prev = tables.t[k - 1][i];
			tables.t[k][i] = (prev >> 8) ^ tables.t[0][prev & 0xFF];
		}
	}
	return tables;
}

constexpr Crc32Tables g_Crc32 = BuildCrc32Tables();

inline uint32 Crc32_Step(uint32 crc, uint8 b)
{
	return g_Crc32.t[0][(crc ^ b) & 0xFF] ^ (crc >> 8);
}

inline uint32 Load32(const uint8 *p)
{
	uint32 v;
	memcpy(&v, p, sizeof(v));
	return v;
}

// Adds n bytes (any count) with the slicing tables and the byte step.
inline uint32 Crc32_Tables(uint32 crc, const uint8 *p, size_t n)
{
	const auto &t = g_Crc32.t;
	while (n >= CRC32_SLICES)
	{
		const uint32 a = Load32(p) ^ crc;
		const uint32 b = Load32(p + 4);
		const uint32 c = Load32(p + 8);
		const uint32 d = Load32(p + 12);
		crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
			t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
			t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
			t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
		p += CRC32_SLICES;
		n -= CRC32_SLICES;
	}
	while (n--)
		crc = Crc32_Step(crc, *p++);
	return crc;
}

#ifdef CRC32_HAVE_CLMUL
// x^n mod P in the reflected bit order of a 64-bit lane: the coefficient of
// x^j lands at bit 63 - j. (P is 0x104C11DB7 in the normal order.)
constexpr uint64 ReflectedXPowModP(int n)
{
	uint32 r = 1;
	for (int i = 0; i < n; ++i)
		r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
	uint64 out = 0;
	for (int j = 0; j < 32; ++j)
		if (r & (1u << j))
			out |= uint64(1) << (63 - j);
	return out;
}

// A lane holds a 128-bit polynomial X = H x^64 + L with H in its low and L in
// its high 64 bits (reflected). Moving it d bits further along the message
// multiplies it by x^d: H by x^(d+64) mod P and L by x^d mod P. A carry-less
// product of two reflected values carries one extra factor x, so the
// constants are x^(d+63) and x^(d-1).
constexpr uint64 CRC32_FOLD4_LO = ReflectedXPowModP(512 + 63);
constexpr uint64 CRC32_FOLD4_HI = ReflectedXPowModP(512 - 1);
constexpr uint64 CRC32_FOLD1_LO = ReflectedXPowModP(128 + 63);
constexpr uint64 CRC32_FOLD1_HI = ReflectedXPowModP(128 - 1);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
	const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
	const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
	return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Adds n bytes, n a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse2"))) uint32 Crc32_Clmul(uint32 crc, const uint8 *p, size_t n)
{
	const __m128i *v = reinterpret_cast<const __m128i *>(p);
	// The running value enters as the first four message bytes XOR it.
	__m128i x0 = _mm_xor_si128(_mm_loadu_si128(v + 0), _mm_cvtsi32_si128(static_cast<int>(crc)));
	__m128i x1 = _mm_loadu_si128(v + 1);
	__m128i x2 = _mm_loadu_si128(v + 2);
	__m128i x3 = _mm_loadu_si128(v + 3);
	v += 4;
	n -= 64;

	const __m128i k4 = _mm_set_epi64x(static_cast<long long>(CRC32_FOLD4_HI), static_cast<long long>(CRC32_FOLD4_LO));
	while (n >= 64)
	{
		x0 = Fold(x0, k4, _mm_loadu_si128(v + 0));
		x1 = Fold(x1, k4, _mm_loadu_si128(v + 1));
		x2 = Fold(x2, k4, _mm_loadu_si128(v + 2));
		x3 = Fold(x3, k4, _mm_loadu_si128(v + 3));
		v += 4;
		n -= 64;
	}

	const __m128i k1 = _mm_set_epi64x(static_cast<long long>(CRC32_FOLD1_HI), static_cast<long long>(CRC32_FOLD1_LO));
	__m128i x = Fold(x0, k1, x1);
	x = Fold(x, k1, x2);
	x = Fold(x, k1, x3);
	while (n >= 16)
	{
		x = Fold(x, k1, _mm_loadu_si128(v));
		++v;
		n -= 16;
	}

	uint8 rest[16];
	_mm_storeu_si128(reinterpret_cast<__m128i *>(rest), x);
	return Crc32_Tables(0, rest, sizeof(rest));
}

// Until this is set at load, the tables serve every length.
const bool g_bCrc32Clmul = [] {
	__builtin_cpu_init();
	return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}();
#endif
} // namespace

void Crc32_Init(CRC32_t *pCrc)
{
	*pCrc = 0xFFFFFFFFu;
}

void Crc32_Final(CRC32_t *pCrc)
{
	*pCrc = ~*pCrc;
}

CRC32_t Crc32_TableEntry(unsigned int index)
{
	return g_Crc32.t[0][index & 0xFF];
}

void Crc32_Update(CRC32_t *pCrc, const void *memory, int length)
{
	Assert(length >= 0);
	if (length <= 0)
		return;
	AssertValidReadPtr(memory, length);

	const uint8 *p = static_cast<const uint8 *>(memory);
	size_t n = static_cast<size_t>(length);
	uint32 crc = *pCrc;

#ifdef CRC32_HAVE_CLMUL
	if (n >= 64 && g_bCrc32Clmul)
	{
		const size_t whole = n & ~size_t(15);
		crc = Crc32_Clmul(crc, p, whole);
		p += whole;
		n -= whole;
	}
#endif
	*pCrc = Crc32_Tables(crc, p, n);
}
