#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tier1/bitbuf.h"

namespace
{
// Reference bit order: bit i of the stream is bit (i mod 8) of byte (i div 8).
int RefGetBit(const std::vector<uint8> &buf, int i)
{
	return (buf[i >> 3] >> (i & 7)) & 1;
}

void RefSetBit(std::vector<uint8> &buf, int i, int v)
{
	if (v)
		buf[i >> 3] = static_cast<uint8>(buf[i >> 3] | (1 << (i & 7)));
	else
		buf[i >> 3] = static_cast<uint8>(buf[i >> 3] & ~(1 << (i & 7)));
}

// Memory of exactly n bytes on the heap, so that the sanitizers catch any
// access past its end (a std::vector may keep slack).
struct ExactBuffer
{
	explicit ExactBuffer(int n, uint8 fill = 0) : size(n), mem(new uint8[n > 0 ? n : 1])
	{
		memset(mem.get(), fill, static_cast<size_t>(n > 0 ? n : 1));
	}
	uint8 *data() { return mem.get(); }
	int size;
	std::unique_ptr<uint8[]> mem;
};

float BitsToFloat(uint32 bits)
{
	float f;
	memcpy(&f, &bits, 4);
	return f;
}
} // namespace

TEST(BitBuf, MaskTables)
{
	EXPECT_EQ(BitWriteMasks[0][0], 0xFFFFFFFFu);
	EXPECT_EQ(BitWriteMasks[31][0], 0xFFFFFFFFu);
	EXPECT_EQ(BitWriteMasks[0][1], 0xFFFFFFFEu);
	EXPECT_EQ(BitWriteMasks[0][32], 0u);
	EXPECT_EQ(BitWriteMasks[31][1], 0x7FFFFFFFu);
	EXPECT_EQ(BitWriteMasks[4][8], 0xFFFFF00Fu);
	EXPECT_EQ(BitWriteMasks[16][16], 0x0000FFFFu);
	EXPECT_EQ(BitWriteMasks[20][20], 0x000FFFFFu); // field runs past the word: only the bits below s stay
	EXPECT_EQ(ExtraMasks[0], 0u);
	EXPECT_EQ(ExtraMasks[1], 1u);
	EXPECT_EQ(ExtraMasks[13], 0x1FFFu);
	EXPECT_EQ(ExtraMasks[31], 0x7FFFFFFFu);
}

TEST(BitBuf, SetUpAndSizes)
{
	uint8 mem[8] = {};
	CBitWriter w("msg", mem, 8);
	EXPECT_EQ(w.m_pData, mem);
	EXPECT_EQ(w.m_nDataBytes, 8);
	EXPECT_EQ(w.m_nDataBits, 64);
	EXPECT_EQ(w.m_iCurBit, 0);
	EXPECT_FALSE(w.IsOverflowed());
	EXPECT_TRUE(w.GetReportOverflow());
	EXPECT_STREQ(w.GetDebugName(), "msg");

	// The size in bits can be smaller than the memory, but never larger, and
	// negative sizes count as empty: a stream cannot claim bits it has no
	// memory for.
	struct Case
	{
		int32 bytes, bits, wantBytes, wantBits;
	} cases[] = {
		{8, -1, 8, 64}, {8, 20, 8, 20}, {8, 65, 8, 64}, {8, 0x7FFFFFFF, 8, 64},
		{8, -5, 8, 0}, {-3, -1, 0, 0}, {-3, 10, 0, 0},
	};
	for (const Case &c : cases)
	{
		CBitReader r(mem, c.bytes, c.bits);
		EXPECT_EQ(r.m_nDataBytes, c.wantBytes) << c.bytes << " " << c.bits;
		EXPECT_EQ(r.m_nDataBits, c.wantBits) << c.bytes << " " << c.bits;
	}
	CBitReader nullData(nullptr, 100);
	EXPECT_EQ(nullData.m_nDataBits, 0);
	EXPECT_EQ(nullData.ReadByte(), 0);
	EXPECT_TRUE(nullData.IsOverflowed());

	w.StartWriting(mem, 2, 5, 9);
	EXPECT_EQ(w.m_iCurBit, 5);
	EXPECT_EQ(w.m_nDataBits, 9);
	w.WriteUBits(1, 5); // 4 bits left
	EXPECT_TRUE(w.IsOverflowed());

	CBitReader r(mem, 8);
	r.StartReading(mem, 4, 12);
	EXPECT_EQ(r.m_iCurBit, 12);
	EXPECT_EQ(r.m_nDataBits, 32);
	r.ReadUBits(30);
	EXPECT_TRUE(r.IsOverflowed());
	r.Reset();
	EXPECT_EQ(r.m_iCurBit, 0);
	EXPECT_FALSE(r.IsOverflowed());
	r.SetOverflowFlag();
	EXPECT_TRUE(r.IsOverflowed());
	r.SetReportOverflow(false);
	EXPECT_FALSE(r.GetReportOverflow());
}

TEST(BitBuf, LayoutEdgeCases)
{
	// 3 bits of 5, then 8 bits of 0xAB.
	uint8 mem[4] = {};
	CBitWriter w(mem, 4);
	w.WriteUBits(5, 3);
	w.WriteUBits(0xAB, 8);
	EXPECT_EQ(mem[0], 0x5D);
	EXPECT_EQ(mem[1], 0x05);
	EXPECT_EQ(w.m_iCurBit, 11);

	// -1 in 8 signed bits is the byte 0xFF and reads back as -1.
	uint8 s[1] = {};
	CBitWriter ws(s, 1);
	ws.WriteSBits(-1, 8);
	EXPECT_EQ(s[0], 0xFF);
	CBitReader rs(s, 1);
	EXPECT_EQ(rs.ReadSBits(8), -1);

	// A 32-bit value at a multiple of 32 is a little-endian word, and a
	// byte-aligned run of bytes is a plain byte copy.
	uint8 m[12] = {};
	CBitWriter w2(m, 12);
	w2.WriteULong(0x11223344);
	w2.WriteBytes("\x01\x02\x03", 3);
	w2.WriteShort(-2);
	EXPECT_EQ(0, memcmp(m, "\x44\x33\x22\x11\x01\x02\x03\xFE\xFF", 9));

	// The low n-1 bits, then the sign: -3 in 4 bits is 101 then 1.
	uint8 n[1] = {};
	CBitWriter w3(n, 1);
	w3.WriteSBits(-3, 4);
	w3.WriteSBits(3, 4);
	EXPECT_EQ(n[0], 0x3D);
}

TEST(BitBuf, FieldsAtEveryAlignmentMatchReference)
{
	// Random fields of 1 to 32 bits, compared bit for bit with a plain
	// bit-by-bit model, then read back.
	std::mt19937 rng(1234);
	const int kBytes = 203; // not a multiple of 4: the last word is partial
	ExactBuffer mem(kBytes, 0xA5);
	std::vector<uint8> ref(mem.data(), mem.data() + kBytes);
	CBitWriter w(mem.data(), kBytes);
	std::vector<std::pair<uint32, int>> fields;
	int pos = 0;
	for (;;)
	{
		const int n = 1 + static_cast<int>(rng() % 32);
		if (pos + n > kBytes * 8)
			break;
		const uint32 v = static_cast<uint32>(rng()) & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1));
		w.WriteUBits(v, n);
		for (int i = 0; i < n; ++i)
			RefSetBit(ref, pos + i, (v >> i) & 1);
		fields.emplace_back(v, n);
		pos += n;
	}
	ASSERT_FALSE(w.IsOverflowed());
	ASSERT_EQ(w.m_iCurBit, pos);
	ASSERT_EQ(0, memcmp(mem.data(), ref.data(), kBytes));

	CBitReader r(mem.data(), kBytes);
	for (const auto &f : fields)
		ASSERT_EQ(r.ReadUBits(f.second), f.first);
	EXPECT_FALSE(r.IsOverflowed());
}

TEST(BitBuf, RewriteChangesOnlyItsOwnBits)
{
	// Patching a field later (seek back, write) keeps the fields around it,
	// even when the value given is wider than the field.
	uint8 mem[8] = {};
	CBitWriter w(mem, 8);
	w.WriteUBits(0x7, 3);
	w.WriteUBits(0, 10);
	w.WriteUBits(0x3FFFF, 18);
	w.WriteUBits(0x1F, 5);
	w.SeekToBit(3);
	w.WriteUBits(0xFFFFF2A5, 10);
	CBitReader r(mem, 8);
	EXPECT_EQ(r.ReadUBits(3), 0x7u);
	EXPECT_EQ(r.ReadUBits(10), 0x2A5u);
	EXPECT_EQ(r.ReadUBits(18), 0x3FFFFu);
	EXPECT_EQ(r.ReadUBits(5), 0x1Fu);
}

TEST(BitBuf, EveryWidthAtEveryPositionTouchesOnlyItsField)
{
	// Every width at every bit position of a 32-byte stream (its interior and
	// its last bytes alike), over memory full of set and clear bits, with a
	// value wider than the field: the write changes exactly the field's bits
	// and the read gives the field back.
	constexpr int kBytes = 32;
	std::mt19937 rng(99);
	std::vector<uint8> fill(kBytes);
	for (auto &b : fill)
		b = static_cast<uint8>(rng());
	for (int n = 1; n <= 32; ++n)
	{
		for (int pos = 0; pos + n <= kBytes * 8; ++pos)
		{
			const uint32 value = static_cast<uint32>(rng());
			ExactBuffer mem(kBytes);
			memcpy(mem.data(), fill.data(), kBytes);
			std::vector<uint8> want = fill;
			for (int i = 0; i < n; ++i)
				RefSetBit(want, pos + i, (value >> i) & 1);
			CBitWriter w(mem.data(), kBytes);
			w.SeekToBit(pos);
			w.WriteUBits(value, n);
			ASSERT_FALSE(w.IsOverflowed());
			ASSERT_EQ(w.m_iCurBit, pos + n);
			ASSERT_EQ(0, memcmp(mem.data(), want.data(), kBytes)) << "width " << n << " at " << pos;
			CBitReader r(mem.data(), kBytes);
			r.Seek(pos);
			ASSERT_EQ(r.ReadUBits(n), n == 32 ? value : value & ((1u << n) - 1)) << "width " << n << " at " << pos;
			ASSERT_EQ(r.m_iCurBit, pos + n);
		}
	}
}

TEST(BitBuf, IntegerRoundTrips)
{
	struct SCase
	{
		int32 value;
		int bits;
	} sCases[] = {
		{0, 1}, {-1, 1}, {5, 4}, {-8, 4}, {7, 4}, {-128, 8}, {127, 8}, {-32768, 16}, {32767, 16},
		{0x7FFFFFFF, 32}, {INT32_MIN, 32}, {-1, 32}, {-12345, 17},
	};
	for (const SCase &c : sCases)
	{
		uint8 mem[12] = {};
		CBitWriter w(mem, 12);
		w.WriteOneBit(1); // misalign
		w.WriteSBits(c.value, c.bits);
		w.WriteBitLong(static_cast<uint32>(c.value), c.bits, true);
		EXPECT_EQ(w.m_iCurBit, 1 + 2 * c.bits);
		CBitReader r(mem, 12);
		EXPECT_EQ(r.ReadOneBit(), 1);
		EXPECT_EQ(r.ReadSBits(c.bits), c.value) << c.value << " in " << c.bits;
		EXPECT_EQ(static_cast<int32>(r.ReadBitLong(c.bits, true)), c.value);
		EXPECT_FALSE(r.IsOverflowed());
	}

	// Signed 1-bit: only the sign bit, so 0 and -1.
	uint8 one[1] = {};
	CBitWriter w1(one, 1);
	w1.WriteSBits(-1, 1);
	EXPECT_EQ(one[0], 1);

	uint8 mem[32] = {};
	CBitWriter w(mem, 32);
	w.WriteOneBit(0);
	w.WriteChar(-100);
	w.WriteShort(-30000);
	w.WriteLong(-2000000000);
	w.WriteByte(250);
	w.WriteWord(65000);
	w.WriteULong(0xDEADBEEF);
	w.WriteFloat(-1.5f);
	w.WriteFloat(BitsToFloat(0x7FC00001)); // a NaN keeps its exact bits
	w.WriteBitLong(0x1234, 13, false);
	EXPECT_FALSE(w.IsOverflowed());
	CBitReader r(mem, 32);
	r.ReadOneBit();
	EXPECT_EQ(r.ReadChar(), -100);
	EXPECT_EQ(r.ReadShort(), -30000);
	EXPECT_EQ(r.ReadLong(), -2000000000);
	EXPECT_EQ(r.ReadByte(), 250);
	EXPECT_EQ(r.ReadWord(), 65000);
	EXPECT_EQ(r.ReadUBits(32), 0xDEADBEEFu);
	EXPECT_EQ(r.ReadFloat(), -1.5f);
	const float nan = r.ReadFloat();
	uint32 nanBits;
	memcpy(&nanBits, &nan, 4);
	EXPECT_EQ(nanBits, 0x7FC00001u);
	EXPECT_EQ(r.ReadBitLong(13, false), 0x1234u);
	EXPECT_FALSE(r.IsOverflowed());
}

TEST(BitBuf, VarUInt)
{
	struct Case
	{
		uint32 value;
		int bits;
	} cases[] = {
		{0, 1}, {1, 3}, {2, 3}, {3, 5}, {6, 5}, {7, 7}, {14, 7}, {15, 9}, {1000, 19},
		{0x7FFFFFFE, 61}, {0x7FFFFFFF, 63}, {0xFFFFFFFE, 63},
	};
	for (const Case &c : cases)
	{
		uint8 mem[16] = {};
		CBitWriter w(mem, 16);
		w.WriteOneBit(1);
		w.WriteVarUInt(c.value);
		EXPECT_EQ(w.m_iCurBit - 1, c.bits) << c.value;
		CBitReader r(mem, 16);
		r.ReadOneBit();
		EXPECT_EQ(r.ReadVarUInt(), c.value);
		EXPECT_EQ(r.m_iCurBit - 1, c.bits);
		EXPECT_FALSE(r.IsOverflowed());
	}

	// 3 is 2 zero bits, a 1, then 3 - 3 = 0 in 2 bits.
	uint8 three[1] = {};
	CBitWriter w3(three, 1);
	w3.WriteVarUInt(3);
	EXPECT_EQ(three[0], 0x04);

	// 0xFFFFFFFF has no code: refused with the overflow flag.
	uint8 mem[16] = {};
	CBitWriter w(mem, 16);
	w.WriteVarUInt(0xFFFFFFFF);
	EXPECT_TRUE(w.IsOverflowed());

	// 31 zero bits are the longest code; 32 are bad data.
	uint8 zeros31[8] = {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
	CBitReader r31(zeros31, 8);
	EXPECT_EQ(r31.ReadVarUInt(), 0xFFFFFFFEu);
	EXPECT_FALSE(r31.IsOverflowed());
	uint8 zeros32[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
	CBitReader r32(zeros32, 9);
	EXPECT_EQ(r32.ReadVarUInt(), 0u);
	EXPECT_TRUE(r32.IsOverflowed());
	EXPECT_EQ(r32.m_iCurBit, r32.m_nDataBits);
	uint8 allZero[64] = {};
	CBitReader rz(allZero, 64);
	EXPECT_EQ(rz.ReadVarUInt(), 0u);
	EXPECT_TRUE(rz.IsOverflowed());
	// Ends before the 1 bit, or before its value bits.
	uint8 shortCode[1] = {0x10}; // 4 zeros, a 1, then only 3 of 4 bits
	CBitReader rs(shortCode, 1);
	EXPECT_EQ(rs.ReadVarUInt(), 0u);
	EXPECT_TRUE(rs.IsOverflowed());
	CBitReader rn(shortCode, 1, 3);
	EXPECT_EQ(rn.ReadVarUInt(), 0u);
	EXPECT_TRUE(rn.IsOverflowed());
}

TEST(BitBuf, Coordinates)
{
	struct Case
	{
		float in;
		float out;
		int bits;
	} cases[] = {
		{0.0f, 0.0f, 2},
		{0.01f, 0.0f, 2},
		{-0.01f, 0.0f, 2}, // the sign is lost
		{0.03125f, 0.03125f, 8},
		{-0.03125f, -0.03125f, 8},
		{1.0f, 1.0f, 17},
		{-1.5f, -1.5f, 22},
		{100.1f, 100.09375f, 22}, // fraction truncated to 1/32
		{-250.99f, -250.96875f, 22},
		{16384.96875f, 16384.96875f, 22}, // the largest magnitude that survives
		{16385.0f, 1.0f, 17}, // integer part wraps in 14 bits
	};
	for (const Case &c : cases)
	{
		uint8 mem[8] = {};
		CBitWriter w(mem, 8);
		w.WriteOneBit(1);
		w.WriteCoord(c.in);
		EXPECT_EQ(w.m_iCurBit - 1, c.bits) << c.in;
		CBitReader r(mem, 8);
		r.ReadOneBit();
		EXPECT_EQ(r.ReadCoord(), c.out) << c.in;
		EXPECT_EQ(r.m_iCurBit - 1, c.bits);
	}

	// -1.5: integer flag, fraction flag, sign, 0 (= 1 - 1) in 14 bits, 16 in 5.
	uint8 mem[4] = {};
	CBitWriter w(mem, 4);
	w.WriteCoord(-1.5f);
	CBitReader r(mem, 4);
	EXPECT_EQ(r.ReadUBits(22), 0x7u | (16u << 17));

	// Vectors: presence bits first, absent components cost nothing.
	uint8 v[16] = {};
	CBitWriter wv(v, 16);
	wv.WriteCoordVector(Vector(0.0f, 1.5f, 0.02f));
	EXPECT_EQ(wv.m_iCurBit, 3 + 22);
	wv.WriteCoordVector(Vector(-3.25f, 0.0f, 2.0f));
	CBitReader rv(v, 16);
	EXPECT_EQ(rv.PeekUBits(3), 2u);
	Vector out;
	rv.ReadCoordVector(out);
	EXPECT_EQ(out, Vector(0.0f, 1.5f, 0.0f));
	rv.ReadCoordVector(out);
	EXPECT_EQ(out, Vector(-3.25f, 0.0f, 2.0f));
	EXPECT_EQ(rv.m_iCurBit, wv.m_iCurBit);
}

TEST(BitBuf, Normals)
{
	struct Case
	{
		float in;
		float out;
	} cases[] = {
		{1.0f, 1.0f},
		{-1.0f, -1.0f},
		{2.5f, 1.0f}, // limited to 2047
		{0.0f, 0.0f},
		{-0.0001f, 0.0f}, // above -1/2047: no sign
		{-0.5f, -1023.0f / 2047.0f},
		{0.3f, 614.0f * (1.0f / 2047.0f)},
	};
	for (const Case &c : cases)
	{
		uint8 mem[4] = {};
		CBitWriter w(mem, 4);
		w.WriteNormal(c.in);
		EXPECT_EQ(w.m_iCurBit, 12);
		CBitReader r(mem, 4);
		EXPECT_FLOAT_EQ(r.ReadNormal(), c.out) << c.in;
	}
	// 1.0 is the fraction 2047 after a 0 sign bit, and reads back exactly.
	uint8 mem[4] = {};
	CBitWriter w(mem, 4);
	w.WriteNormal(1.0f);
	CBitReader r(mem, 4);
	EXPECT_EQ(r.PeekUBits(12), 2047u << 1);
	EXPECT_EQ(r.ReadNormal(), 1.0f);

	// Vectors: x and y when present, then the sign of z, which is rebuilt.
	uint8 v[16] = {};
	CBitWriter wv(v, 16);
	wv.WriteNormalVector(Vector(0.0f, 0.0f, -1.0f));
	EXPECT_EQ(wv.m_iCurBit, 3);
	wv.WriteNormalVector(Vector(0.6f, 0.0f, 0.8f));
	EXPECT_EQ(wv.m_iCurBit, 3 + 15);
	wv.WriteNormalVector(Vector(-0.6f, 0.8f, -0.0001f));
	wv.WriteNormalVector(Vector(1.0f, 1.0f, 0.0f)); // x² + y² >= 1: z is 0
	CBitReader rv(v, 16);
	Vector out;
	rv.ReadNormalVector(out);
	EXPECT_EQ(out, Vector(0.0f, 0.0f, -1.0f));
	rv.ReadNormalVector(out);
	const float x = 1228.0f * (1.0f / 2047.0f);
	EXPECT_EQ(out.x, x);
	EXPECT_EQ(out.y, 0.0f);
	EXPECT_EQ(out.z, std::sqrt(1.0f - x * x));
	rv.ReadNormalVector(out);
	EXPECT_EQ(out.x, -x);
	EXPECT_EQ(out.y, 1637.0f * (1.0f / 2047.0f));
	EXPECT_GE(out.z, 0.0f);
	EXPECT_NEAR(out.z, 0.0245f, 0.001f);
	rv.ReadNormalVector(out);
	EXPECT_EQ(out, Vector(1.0f, 1.0f, 0.0f));
	EXPECT_FALSE(rv.IsOverflowed());
}

TEST(BitBuf, Angles)
{
	struct Case
	{
		float in;
		int bits;
		uint32 code;
		float out;
	} cases[] = {
		{0.0f, 8, 0, 0.0f},
		{360.0f, 8, 0, 0.0f},
		{90.0f, 8, 64, 90.0f},
		{-90.0f, 8, 192, 270.0f}, // negative angles wrap
		{1.0f, 8, 0, 0.0f}, // truncated
		{45.7f, 16, 8319, 8319.0f * (360.0f / 65536.0f)},
		{-720.5f, 16, 65445, 65445.0f * (360.0f / 65536.0f)},
		{180.0f, 32, 0x80000000u, 180.0f},
		{270.0f, 1, 1, 180.0f},
	};
	for (const Case &c : cases)
	{
		uint8 mem[8] = {};
		CBitWriter w(mem, 8);
		w.WriteAngle(c.in, c.bits);
		EXPECT_EQ(w.m_iCurBit, c.bits);
		CBitReader r(mem, 8);
		EXPECT_EQ(r.PeekUBits(c.bits), c.code) << c.in;
		EXPECT_EQ(r.ReadAngle(c.bits), c.out) << c.in;
	}
	// Values no integer can hold still give a defined code.
	uint8 mem[8] = {};
	CBitWriter w(mem, 8);
	w.WriteAngle(1e30f, 16);
	w.WriteAngle(NAN, 16);
	CBitReader r(mem, 8);
	EXPECT_EQ(r.ReadUBits(32), 0u);
}

TEST(BitBuf, ReadOverflow)
{
	// A read of 8 bits with 5 left: 0, the flag, and the position at the end;
	// later reads give 0 too, and the flag stays until Reset.
	uint8 mem[1] = {0xFF};
	CBitReader r(mem, 1);
	EXPECT_EQ(r.ReadUBits(3), 7u);
	EXPECT_EQ(r.ReadUBits(8), 0u);
	EXPECT_TRUE(r.IsOverflowed());
	EXPECT_EQ(r.m_iCurBit, 8);
	EXPECT_EQ(r.ReadOneBit(), 0);
	EXPECT_EQ(r.ReadSBits(2), 0);
	EXPECT_EQ(r.ReadCoord(), 0.0f);
	EXPECT_EQ(r.ReadFloat(), 0.0f);
	EXPECT_TRUE(r.IsOverflowed());
	r.Reset();
	EXPECT_FALSE(r.IsOverflowed());
	EXPECT_EQ(r.ReadByte(), 0xFF);

	// Once overflowed, single bits read 0 even where data remains.
	r.Reset();
	r.SetOverflowFlag();
	EXPECT_EQ(r.ReadOneBit(), 0);
	EXPECT_EQ(r.m_iCurBit, 0);

	// A coordinate whose flags fit but whose value does not reads as 0.
	uint8 c[1] = {0x03};
	CBitReader rc(c, 1);
	EXPECT_EQ(rc.ReadCoord(), 0.0f);
	EXPECT_TRUE(rc.IsOverflowed());

	// Widths outside 1 to 32 are refused; 0 bits read nothing.
	CBitReader rw(mem, 1);
	EXPECT_EQ(rw.ReadUBits(0), 0u);
	EXPECT_FALSE(rw.IsOverflowed());
	for (int bad : {-1, 33, 1000, INT32_MIN})
	{
		rw.Reset();
		EXPECT_EQ(rw.ReadUBits(bad), 0u);
		EXPECT_TRUE(rw.IsOverflowed());
		rw.Reset();
		EXPECT_EQ(rw.ReadSBits(bad), 0);
		EXPECT_TRUE(rw.IsOverflowed());
		rw.Reset();
		EXPECT_EQ(rw.ReadAngle(bad), 0.0f);
		EXPECT_TRUE(rw.IsOverflowed());
	}

	// Seek: outside the stream sets the flag and moves to the end.
	CBitReader rs(mem, 1, 6);
	EXPECT_TRUE(rs.Seek(6));
	EXPECT_EQ(rs.m_iCurBit, 6);
	EXPECT_TRUE(rs.Seek(2));
	EXPECT_FALSE(rs.IsOverflowed());
	EXPECT_FALSE(rs.Seek(7));
	EXPECT_TRUE(rs.IsOverflowed());
	EXPECT_EQ(rs.m_iCurBit, 6);
	rs.Reset();
	EXPECT_FALSE(rs.Seek(-1));
	EXPECT_EQ(rs.m_iCurBit, 6);

	// A start position outside the stream is caught by the first read.
	CBitReader rp(mem, 1);
	rp.StartReading(mem, 1, -40);
	EXPECT_EQ(rp.ReadUBits(4), 0u);
	EXPECT_TRUE(rp.IsOverflowed());
	rp.StartReading(mem, 1, -40);
	EXPECT_EQ(rp.ReadOneBit(), 0);
	EXPECT_TRUE(rp.IsOverflowed());
}

TEST(BitBuf, WriteOverflow)
{
	uint8 mem[2] = {0x00, 0xAA};
	CBitWriter w(mem, 2, 12);
	w.WriteUBits(0x55, 8);
	w.WriteUBits(0xF, 5); // 4 bits left: nothing written, position at the limit
	EXPECT_TRUE(w.IsOverflowed());
	EXPECT_EQ(w.m_iCurBit, 12);
	EXPECT_EQ(mem[1], 0xAA);
	w.WriteOneBit(1); // overflowed: single bits do nothing
	EXPECT_EQ(mem[1], 0xAA);
	EXPECT_EQ(w.m_iCurBit, 12);

	// A single bit at the limit sets the flag.
	uint8 one[1] = {};
	CBitWriter w1(one, 1, 1);
	w1.WriteOneBit(1);
	EXPECT_FALSE(w1.IsOverflowed());
	w1.WriteOneBit(1);
	EXPECT_TRUE(w1.IsOverflowed());
	EXPECT_EQ(one[0], 1);

	// Bulk writes that do not fit set the flag and leave the position.
	uint8 b[4] = {};
	CBitWriter wb(b, 4);
	wb.WriteUBits(1, 3);
	wb.WriteBits("\xFF\xFF\xFF\xFF", 30);
	EXPECT_TRUE(wb.IsOverflowed());
	EXPECT_EQ(wb.m_iCurBit, 3);
	EXPECT_EQ(b[0], 1);
	wb.Reset();
	wb.WriteBytes("abcde", 5);
	EXPECT_TRUE(wb.IsOverflowed());
	EXPECT_EQ(wb.m_iCurBit, 0);

	// Positions set without checks are checked by the writes.
	uint8 s[4] = {0x11, 0x22, 0x33, 0x44};
	CBitWriter ws(s, 4);
	for (int bad : {-1, -100, 32, 1000})
	{
		ws.Reset();
		ws.SeekToBit(bad);
		ws.WriteUBits(0, 8);
		EXPECT_TRUE(ws.IsOverflowed()) << bad;
		ws.Reset();
		ws.SeekToBit(bad);
		ws.WriteOneBit(0);
		EXPECT_TRUE(ws.IsOverflowed()) << bad;
		ws.Reset();
		ws.SeekToBit(bad);
		ws.WriteBits("\0", 8);
		EXPECT_TRUE(ws.IsOverflowed()) << bad;
	}
	EXPECT_EQ(0, memcmp(s, "\x11\x22\x33\x44", 4));

	// Widths outside 1 to 32 are refused; 0 bits write nothing.
	CBitWriter wz(s, 4);
	wz.WriteUBits(1, 0);
	EXPECT_FALSE(wz.IsOverflowed());
	EXPECT_EQ(wz.m_iCurBit, 0);
	for (int bad : {-1, 33})
	{
		wz.Reset();
		wz.WriteUBits(1, bad);
		EXPECT_TRUE(wz.IsOverflowed());
		wz.Reset();
		wz.WriteSBits(1, bad);
		EXPECT_TRUE(wz.IsOverflowed());
		wz.Reset();
		wz.WriteAngle(1.0f, bad);
		EXPECT_TRUE(wz.IsOverflowed());
	}
	wz.Reset();
	wz.WriteSBits(1, 0);
	EXPECT_TRUE(wz.IsOverflowed());
	EXPECT_EQ(0, memcmp(s, "\x11\x22\x33\x44", 4));
}

TEST(BitBuf, PartialLastWordStaysInsideMemory)
{
	// Streams over 1 to 7 bytes of exact heap memory: fields that cross into
	// the partial last word are read and written without touching the bytes
	// after the memory (the sanitizers would report it).
	for (int size = 1; size <= 7; ++size)
	{
		for (int start = 0; start < 8 * size; ++start)
		{
			const int n = 8 * size - start < 32 ? 8 * size - start : 32;
			ExactBuffer mem(size, 0x5A);
			CBitWriter w(mem.data(), size);
			w.SeekToBit(start);
			const uint32 value = 0xC3A5F00Fu & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
			w.WriteUBits(value, n);
			ASSERT_FALSE(w.IsOverflowed());
			CBitReader r(mem.data(), size);
			ASSERT_TRUE(r.Seek(start));
			ASSERT_EQ(r.ReadUBits(n), value) << size << " " << start;
			std::vector<uint8> copy(mem.data(), mem.data() + size);
			for (int i = 0; i < start; ++i)
				ASSERT_EQ(RefGetBit(copy, i), (0x5A >> (i & 7)) & 1);
			r.Seek(start);
			EXPECT_EQ(r.PeekUBitsUnchecked(32), value); // nothing past the memory
		}
	}
}

TEST(BitBuf, BulkBitsMatchBitByBit)
{
	std::mt19937 rng(99);
	std::vector<uint8> src(40);
	for (auto &b : src)
		b = static_cast<uint8>(rng());
	for (int offset = 0; offset < 9; ++offset)
	{
		for (int n : {0, 1, 7, 8, 9, 31, 32, 33, 64, 100, 250, 300})
		{
			const int kBytes = 50;
			ExactBuffer mem(kBytes, 0xCC);
			std::vector<uint8> ref(mem.data(), mem.data() + kBytes);
			CBitWriter w(mem.data(), kBytes);
			w.SeekToBit(offset);
			w.WriteBits(src.data(), n);
			for (int i = 0; i < n; ++i)
				RefSetBit(ref, offset + i, RefGetBit(src, i));
			ASSERT_EQ(0, memcmp(mem.data(), ref.data(), kBytes)) << offset << " " << n;
			ASSERT_EQ(w.m_iCurBit, offset + n);

			// Reading back changes only the n bits of the output.
			ExactBuffer out(40, 0xEE);
			std::vector<uint8> want(out.data(), out.data() + 40);
			for (int i = 0; i < n; ++i)
				RefSetBit(want, i, RefGetBit(src, i));
			CBitReader r(mem.data(), kBytes);
			r.Seek(offset);
			ASSERT_TRUE(r.ReadBits(out.data(), n));
			ASSERT_EQ(0, memcmp(out.data(), want.data(), 40)) << offset << " " << n;
			ASSERT_EQ(r.m_iCurBit, offset + n);
		}
	}

	// Reading past the end fails and gives zero bits.
	uint8 mem[2] = {0xFF, 0xFF};
	uint8 out[3] = {0x99, 0x99, 0xF0};
	CBitReader r(mem, 2);
	EXPECT_FALSE(r.ReadBits(out, 20));
	EXPECT_EQ(0, memcmp(out, "\0\0\xF0", 3));
	EXPECT_EQ(r.m_iCurBit, 16);
	r.Reset();
	EXPECT_FALSE(r.ReadBytes(out, 3));
	r.Reset();
	EXPECT_TRUE(r.ReadBytes(out, 2));
	EXPECT_EQ(out[0], 0xFF);
}

TEST(BitBuf, WriteBitsFromReader)
{
	uint8 src[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
	CBitReader r(src, 8);
	r.ReadUBits(3);
	uint8 dst[8] = {};
	CBitWriter w(dst, 8);
	w.WriteOneBit(1);
	EXPECT_TRUE(w.WriteBitsFromReader(&r, 45));
	CBitReader check(dst, 8);
	EXPECT_EQ(check.ReadOneBit(), 1);
	std::vector<uint8> s(src, src + 8), d(dst, dst + 8);
	for (int i = 0; i < 45; ++i)
		ASSERT_EQ(RefGetBit(d, 1 + i), RefGetBit(s, 3 + i));
	// The reader runs out: false.
	EXPECT_FALSE(w.WriteBitsFromReader(&r, 17));
	EXPECT_TRUE(r.IsOverflowed());
	// The writer runs out: false.
	CBitReader r2(src, 8);
	CBitWriter w2(dst, 2);
	EXPECT_FALSE(w2.WriteBitsFromReader(&r2, 20));
	EXPECT_TRUE(w2.IsOverflowed());
	// A huge count stops at the first overflow.
	r2.Reset();
	w2.Reset();
	EXPECT_FALSE(w2.WriteBitsFromReader(&r2, INT32_MAX));
}

TEST(BitBuf, Text)
{
	uint8 mem[32] = {};
	CBitWriter w(mem, 32);
	w.WriteOneBit(1);
	EXPECT_TRUE(w.WriteText("hello"));
	EXPECT_TRUE(w.WriteText(nullptr));
	EXPECT_TRUE(w.WriteText("ab\ncd"));
	EXPECT_TRUE(w.WriteText("\xE9t\xE9"));
	EXPECT_EQ(w.m_iCurBit, 1 + 8 * (6 + 1 + 6 + 4));

	// "hello" into a 4-byte buffer: "hel", the whole text read, false.
	CBitReader r(mem, 32);
	r.ReadOneBit();
	char buf[4];
	int count = -1;
	EXPECT_FALSE(r.ReadText(buf, sizeof(buf), false, &count));
	EXPECT_STREQ(buf, "hel");
	EXPECT_EQ(count, 3);
	EXPECT_EQ(r.m_iCurBit, 1 + 48);
	EXPECT_TRUE(r.ReadText(buf, sizeof(buf), false, &count));
	EXPECT_STREQ(buf, "");
	// Line mode stops at the newline, which is not stored.
	char line[16];
	EXPECT_TRUE(r.ReadText(line, sizeof(line), true));
	EXPECT_STREQ(line, "ab");
	EXPECT_TRUE(r.ReadText(line, sizeof(line)));
	EXPECT_STREQ(line, "cd");
	EXPECT_TRUE(r.ReadText(line, sizeof(line)));
	EXPECT_STREQ(line, "\xE9t\xE9");
	EXPECT_FALSE(r.IsOverflowed());

	// An unterminated text ends with the stream: what was read is kept.
	const char raw[3] = {'x', 'y', 'z'};
	CBitReader ru(raw, 3);
	EXPECT_FALSE(ru.ReadText(line, sizeof(line), false, &count));
	EXPECT_STREQ(line, "xyz");
	EXPECT_TRUE(ru.IsOverflowed());

	// A text that does not fit is written as far as it goes.
	uint8 small[4] = {};
	CBitWriter ws(small, 4);
	EXPECT_FALSE(ws.WriteText("abcdef"));
	EXPECT_TRUE(ws.IsOverflowed());
	EXPECT_EQ(ws.m_iCurBit, 32);
	EXPECT_EQ(0, memcmp(small, "abcd", 4));
}

TEST(BitBuf, ReadAndAllocateText)
{
	std::string longText(3000, 'q');
	std::vector<uint8> mem(4000);
	CBitWriter w(mem.data(), static_cast<int32>(mem.size()));
	w.WriteText("short");
	w.WriteText(longText.c_str());
	w.WriteText("next");

	CBitReader r(mem.data(), static_cast<int32>(mem.size()));
	bool overflow = true;
	std::unique_ptr<char[]> a(r.ReadAndAllocateText(&overflow));
	EXPECT_STREQ(a.get(), "short");
	EXPECT_FALSE(overflow);
	std::unique_ptr<char[]> b(r.ReadAndAllocateText(&overflow));
	EXPECT_EQ(std::string(b.get()), std::string(2047, 'q'));
	EXPECT_TRUE(overflow);
	std::unique_ptr<char[]> c(r.ReadAndAllocateText(nullptr));
	EXPECT_STREQ(c.get(), "next"); // the long text was consumed whole
}

TEST(BitBuf, Peeks)
{
	uint8 mem[2] = {0xB4, 0x03};
	CBitReader r(mem, 2, 10);
	r.ReadUBits(4);
	EXPECT_EQ(r.PeekUBits(4), 0xBu);
	EXPECT_EQ(r.m_iCurBit, 4);
	// Past the end: the remaining bits, zeros beyond, and no flag.
	EXPECT_EQ(r.PeekUBits(12), 0x3Bu);
	EXPECT_FALSE(r.IsOverflowed());
	EXPECT_EQ(r.m_iCurBit, 4);
	// The unchecked peek ignores the size in bits but not the memory.
	EXPECT_EQ(r.PeekUBitsUnchecked(12), 0x03Bu);
	EXPECT_EQ(r.PeekUBitsUnchecked(32), 0x03Bu);
	EXPECT_EQ(r.m_iCurBit, 4);
	// An overflowed stream peeks 0 and stays overflowed.
	r.SetOverflowFlag();
	EXPECT_EQ(r.PeekUBits(4), 0u);
	EXPECT_TRUE(r.IsOverflowed());
	EXPECT_EQ(r.PeekUBits(0), 0u);
	EXPECT_EQ(r.PeekUBits(33), 0u);
}

TEST(BitBuf, ExciseBits)
{
	// Remove bits 4 to 15 of 0xABCDEF12 (LSB first): the tail moves down.
	uint8 mem[4] = {0x12, 0xEF, 0xCD, 0xAB};
	CBitReader r(mem, 4);
	r.ReadUBits(20);
	r.ExciseBits(4, 12);
	EXPECT_EQ(r.m_nDataBits, 20);
	EXPECT_EQ(r.m_nDataBytes, 3); // the partial last byte stays in the stream
	EXPECT_EQ(r.m_iCurBit, 4);
	EXPECT_FALSE(r.IsOverflowed());
	r.Seek(0);
	EXPECT_EQ(r.ReadUBits(20), 0xABCD2u);
	EXPECT_FALSE(r.IsOverflowed());

	// A longer tail at odd offsets, against the bit-by-bit model.
	std::mt19937 rng(7);
	ExactBuffer big(37);
	for (int i = 0; i < 37; ++i)
		big.data()[i] = static_cast<uint8>(rng());
	std::vector<uint8> before(big.data(), big.data() + 37);
	CBitReader rb(big.data(), 37, 290);
	rb.ExciseBits(13, 101);
	EXPECT_EQ(rb.m_nDataBits, 189);
	EXPECT_EQ(rb.m_nDataBytes, 24);
	std::vector<uint8> after(big.data(), big.data() + 37);
	for (int i = 0; i < 189; ++i)
		ASSERT_EQ(RefGetBit(after, i), RefGetBit(before, i < 13 ? i : i + 101)) << i;

	// Ranges outside the stream remove nothing and set the flag.
	struct Bad
	{
		int32 start, count;
	} bad[] = {{-1, 4}, {33, 0}, {10, 30}, {10, -1}, {0, INT32_MAX}, {INT32_MAX, INT32_MAX}};
	for (const Bad &b : bad)
	{
		uint8 m[4] = {1, 2, 3, 4};
		CBitReader rr(m, 4);
		rr.ExciseBits(b.start, b.count);
		EXPECT_TRUE(rr.IsOverflowed()) << b.start << " " << b.count;
		EXPECT_EQ(rr.m_nDataBits, 32);
		EXPECT_EQ(rr.m_iCurBit, 32);
		EXPECT_EQ(0, memcmp(m, "\x01\x02\x03\x04", 4));
	}
}

namespace
{
int s_HandlerCalls = 0;
int s_HandlerType = 0;
const char *s_HandlerName = nullptr;
void TestHandler(int nErrorType, const char *pDebugName)
{
	++s_HandlerCalls;
	s_HandlerType = nErrorType;
	s_HandlerName = pDebugName;
}
} // namespace

TEST(BitBuf, ErrorHandler)
{
	s_HandlerCalls = 0; // a repeated run starts the count again
	CallBitStreamErrorHandler(1, "none set"); // no handler: nothing happens
	SetBitStreamErrorHandler(TestHandler);
	CallBitStreamErrorHandler(2, "msg");
	EXPECT_EQ(s_HandlerCalls, 1);
	EXPECT_EQ(s_HandlerType, 2);
	EXPECT_STREQ(s_HandlerName, "msg");
	// The streams themselves never call it.
	uint8 mem[1] = {};
	CBitReader r(mem, 1);
	r.ReadUBits(16);
	EXPECT_EQ(s_HandlerCalls, 1);
	SetBitStreamErrorHandler(nullptr);
	CallBitStreamErrorHandler(3, "gone");
	EXPECT_EQ(s_HandlerCalls, 1);
}
