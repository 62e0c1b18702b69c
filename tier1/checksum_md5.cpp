// MD5 as described in RFC 1321.
//
// The four auxiliary functions are written in forms that need fewer
// dependent operations than the textbook ones (same results):
//	F(x, y, z) = (x & y) | (~x & z)  ==  z ^ (x & (y ^ z))
//	G(x, y, z) = (x & z) | (y & ~z)  ==  (x & z) + (y & ~z)  (disjoint bits)
//	H(x, y, z) = x ^ y ^ z
//	I(x, y, z) = y ^ (x | ~z)
#include "tier1/checksum_md5.h"

#include <cstring>

#include "tier0/dbg.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "MD5 words are loaded and stored little-endian");

namespace
{
// The compilers move a constant to the end of a sum, which puts the add of
// the step's constant after the auxiliary function, on the chain through b.
// An empty asm hides the value so the message word and constant are summed
// into a while the previous step still runs.
inline uint32 Ready(uint32 v)
{
	__asm__("" : "+r"(v));
	return v;
}

inline uint32 Rotl(uint32 v, int s)
{
	return (v << s) | (v >> (32 - s));
}

// Each step adds the message word and constant first: they do not depend on
// the step before, so only the auxiliary function, the rotation and the last
// add wait for the previous step's result (b), and each function takes b last.
#define MD5_STEP_F(a, b, c, d, x, s, k) \
	a = Ready(a + (x) + (k));         \
	a += (d) ^ ((b) & ((c) ^ (d)));   \
	a = Rotl(a, s) + (b)

#define MD5_STEP_G(a, b, c, d, x, s, k) \
	a = Ready(a + (x) + (k));         \
	a += (c) & ~(d);                  \
	a += (b) & (d);                   \
	a = Rotl(a, s) + (b)

#define MD5_STEP_H(a, b, c, d, x, s, k) \
	a = Ready(a + (x) + (k));         \
	a += (b) ^ ((c) ^ (d));           \
	a = Rotl(a, s) + (b)

#define MD5_STEP_I(a, b, c, d, x, s, k) \
	a = Ready(a + (x) + (k));         \
	a += (c) ^ ((b) | ~(d));          \
	a = Rotl(a, s) + (b)

// Runs the 64 steps over one 64-byte block.
void MD5_Transform(uint32 state[4], const uint8 *block)
{
	uint32 x[16];
	memcpy(x, block, sizeof(x));

	uint32 a = state[0], b = state[1], c = state[2], d = state[3];

	MD5_STEP_F(a, b, c, d, x[0], 7, 0xd76aa478);
	MD5_STEP_F(d, a, b, c, x[1], 12, 0xe8c7b756);
	MD5_STEP_F(c, d, a, b, x[2], 17, 0x242070db);
	MD5_STEP_F(b, c, d, a, x[3], 22, 0xc1bdceee);
	MD5_STEP_F(a, b, c, d, x[4], 7, 0xf57c0faf);
	MD5_STEP_F(d, a, b, c, x[5], 12, 0x4787c62a);
	MD5_STEP_F(c, d, a, b, x[6], 17, 0xa8304613);
	MD5_STEP_F(b, c, d, a, x[7], 22, 0xfd469501);
	MD5_STEP_F(a, b, c, d, x[8], 7, 0x698098d8);
	MD5_STEP_F(d, a, b, c, x[9], 12, 0x8b44f7af);
	MD5_STEP_F(c, d, a, b, x[10], 17, 0xffff5bb1);
	MD5_STEP_F(b, c, d, a, x[11], 22, 0x895cd7be);
	MD5_STEP_F(a, b, c, d, x[12], 7, 0x6b901122);
	MD5_STEP_F(d, a, b, c, x[13], 12, 0xfd987193);
	MD5_STEP_F(c, d, a, b, x[14], 17, 0xa679438e);
	MD5_STEP_F(b, c, d, a, x[15], 22, 0x49b40821);

	MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562);
	MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340);
	MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51);
	MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa);
	MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105d);
	MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453);
	MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681);
	MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8);
	MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6);
	MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6);
	MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87);
	MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14ed);
	MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905);
	MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8);
	MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9);
	MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a);

	MD5_STEP_H(a, b, c, d, x[5], 4, 0xfffa3942);
	MD5_STEP_H(d, a, b, c, x[8], 11, 0x8771f681);
	MD5_STEP_H(c, d, a, b, x[11], 16, 0x6d9d6122);
	MD5_STEP_H(b, c, d, a, x[14], 23, 0xfde5380c);
	MD5_STEP_H(a, b, c, d, x[1], 4, 0xa4beea44);
	MD5_STEP_H(d, a, b, c, x[4], 11, 0x4bdecfa9);
	MD5_STEP_H(c, d, a, b, x[7], 16, 0xf6bb4b60);
	MD5_STEP_H(b, c, d, a, x[10], 23, 0xbebfbc70);
	MD5_STEP_H(a, b, c, d, x[13], 4, 0x289b7ec6);
	MD5_STEP_H(d, a, b, c, x[0], 11, 0xeaa127fa);
	MD5_STEP_H(c, d, a, b, x[3], 16, 0xd4ef3085);
	MD5_STEP_H(b, c, d, a, x[6], 23, 0x04881d05);
	MD5_STEP_H(a, b, c, d, x[9], 4, 0xd9d4d039);
	MD5_STEP_H(d, a, b, c, x[12], 11, 0xe6db99e5);
	MD5_STEP_H(c, d, a, b, x[15], 16, 0x1fa27cf8);
	MD5_STEP_H(b, c, d, a, x[2], 23, 0xc4ac5665);

	MD5_STEP_I(a, b, c, d, x[0], 6, 0xf4292244);
	MD5_STEP_I(d, a, b, c, x[7], 10, 0x432aff97);
	MD5_STEP_I(c, d, a, b, x[14], 15, 0xab9423a7);
	MD5_STEP_I(b, c, d, a, x[5], 21, 0xfc93a039);
	MD5_STEP_I(a, b, c, d, x[12], 6, 0x655b59c3);
	MD5_STEP_I(d, a, b, c, x[3], 10, 0x8f0ccc92);
	MD5_STEP_I(c, d, a, b, x[10], 15, 0xffeff47d);
	MD5_STEP_I(b, c, d, a, x[1], 21, 0x85845dd1);
	MD5_STEP_I(a, b, c, d, x[8], 6, 0x6fa87e4f);
	MD5_STEP_I(d, a, b, c, x[15], 10, 0xfe2ce6e0);
	MD5_STEP_I(c, d, a, b, x[6], 15, 0xa3014314);
	MD5_STEP_I(b, c, d, a, x[13], 21, 0x4e0811a1);
	MD5_STEP_I(a, b, c, d, x[4], 6, 0xf7537e82);
	MD5_STEP_I(d, a, b, c, x[11], 10, 0xbd3af235);
	MD5_STEP_I(c, d, a, b, x[2], 15, 0x2ad7d2bb);
	MD5_STEP_I(b, c, d, a, x[9], 21, 0xeb86d391);

	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I
} // namespace

void MD5_Init(MD5Context_t *context)
{
	context->buf[0] = 0x67452301;
	context->buf[1] = 0xefcdab89;
	context->buf[2] = 0x98badcfe;
	context->buf[3] = 0x10325476;
	context->bits[0] = 0;
	context->bits[1] = 0;
	memset(context->in, 0, sizeof(context->in));
}

void MD5_Update(MD5Context_t *context, const void *memory, int length)
{
	Assert(length >= 0);
	if (length <= 0)
		return;
	AssertValidReadPtr(memory, length);

	const uint8 *p = static_cast<const uint8 *>(memory);
	size_t n = static_cast<size_t>(length);

	// Bytes already waiting in the block, then the new bit length.
	size_t used = (context->bits[0] >> 3) & 0x3F;
	const uint32 oldLow = context->bits[0];
	context->bits[0] = oldLow + (static_cast<uint32>(n) << 3);
	if (context->bits[0] < oldLow)
		context->bits[1]++;
	context->bits[1] += static_cast<uint32>(n >> 29);

	if (used)
	{
		const size_t room = 64 - used;
		if (n < room)
		{
			memcpy(context->in + used, p, n);
			return;
		}
		memcpy(context->in + used, p, room);
		MD5_Transform(context->buf, context->in);
		p += room;
		n -= room;
	}
	while (n >= 64)
	{
		MD5_Transform(context->buf, p);
		p += 64;
		n -= 64;
	}
	memcpy(context->in, p, n);
}

void MD5_Final(uint8 digest[MD5_DIGEST_LENGTH], MD5Context_t *context)
{
	const uint32 bitsLow = context->bits[0];
	const uint32 bitsHigh = context->bits[1];
	size_t used = (bitsLow >> 3) & 0x3F;

	// Padding: one 0x80 byte, zeros up to 56 bytes of the last block, then
	// the message length in bits as a little-endian 64-bit number.
	context->in[used++] = 0x80;
	if (used > 56)
	{
		memset(context->in + used, 0, 64 - used);
		MD5_Transform(context->buf, context->in);
		used = 0;
	}
	memset(context->in + used, 0, 56 - used);
	memcpy(context->in + 56, &bitsLow, 4);
	memcpy(context->in + 60, &bitsHigh, 4);
	MD5_Transform(context->buf, context->in);

	memcpy(digest, context->buf, MD5_DIGEST_LENGTH);
	memset(context, 0, sizeof(*context));
}

uint32 MD5_SeedFromInt(uint32 seed)
{
	uint8 bytes[4];
	memcpy(bytes, &seed, sizeof(bytes));

	MD5Context_t context;
	MD5_Init(&context);
	MD5_Update(&context, bytes, sizeof(bytes));
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &context);

	uint32 value;
	memcpy(&value, digest + 6, sizeof(value));
	return value;
}

const char *MD5_ToHexText(const uint8 *digest, int length)
{
	static char s_Text[64];
	static const char s_Digits[] = "0123456789abcdef";

	int out = 0;
	for (int i = 0; i < length && out < static_cast<int>(sizeof(s_Text)) - 1; ++i)
	{
		s_Text[out++] = s_Digits[digest[i] >> 4];
		if (out < static_cast<int>(sizeof(s_Text)) - 1)
			s_Text[out++] = s_Digits[digest[i] & 0x0F];
	}
	s_Text[out] = '\0';
	return s_Text;
}
