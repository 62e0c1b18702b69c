// Reads arbitrary bytes through every bit-stream reader operation, with the
// operations and their widths chosen by the input itself, and writes what was
// read back through the writers. The stream memory is an exact-size heap
// block, so any access past it is caught by the sanitizers. Checks after every
// operation: the position stays inside the stream, the stream never claims
// more bits than its memory, the overflow flag sticks, and plain reads and
// write/read round trips agree with a bit-by-bit model.
//
// Input: byte 0 is the length L of the operation program, byte 1 picks the
// size in bits and the writer's size, then L program bytes; the rest is the
// stream memory.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzzcheck.h"
#include "tier1/bitbuf.h"

namespace
{

uint32 RefGet(const uint8 *p, int32 pos, int n)
{
	uint32 v = 0;
	for (int i = 0; i < n; ++i)
		v |= static_cast<uint32>((p[(pos + i) >> 3] >> ((pos + i) & 7)) & 1) << i;
	return v;
}

// Reads the program: one byte at a time, 0 after its end.
struct Program
{
	const uint8 *p;
	size_t n, at = 0;
	uint8 Next() { return at < n ? p[at++] : 0; }
	bool Done() const { return at >= n; }
	// Mostly widths 0 to 33, sometimes any signed byte.
	int Width()
	{
		const uint8 b = Next();
		return (b & 0x80) ? static_cast<int8>(b) * 3 : b % 34;
	}
};

void CheckReader(const CBitReader &r, int32 memBytes, bool wasOverflowed)
{
	FuzzCheck(r.m_nDataBytes >= 0 && r.m_nDataBytes <= memBytes);
	FuzzCheck(r.m_nDataBits >= 0 && r.m_nDataBits <= 8 * static_cast<int64>(r.m_nDataBytes));
	FuzzCheck(r.m_iCurBit >= 0 && r.m_iCurBit <= r.m_nDataBits);
	if (wasOverflowed)
		FuzzCheck(r.IsOverflowed());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 2)
		return 0;
	size_t progLen = data[0];
	const uint8 mode = data[1];
	data += 2;
	size -= 2;
	if (progLen > size)
		progLen = size;
	Program prog{data, progLen};
	const int32 memBytes = static_cast<int32>(size - progLen);
	std::unique_ptr<uint8[]> mem(new uint8[memBytes > 0 ? memBytes : 1]);
	if (memBytes > 0)
		memcpy(mem.get(), data + progLen, static_cast<size_t>(memBytes));

	// Size in bits: all of the memory, a claim past it, a part, or negative.
	int32 bits;
	switch (mode & 3)
	{
	case 0: bits = -1; break;
	case 1: bits = memBytes * 8 + 1 + (mode >> 2) * 1000; break;
	case 2: bits = memBytes * 8 - (mode >> 2); break;
	default: bits = -2 - (mode >> 2); break;
	}
	CBitReader r("fuzz", mem.get(), memBytes, bits);
	CheckReader(r, memBytes, false);

	// The writer gets its own exact-size memory.
	const int32 outBytes = 1 + (mode >> 3);
	std::unique_ptr<uint8[]> out(new uint8[outBytes]);
	memset(out.get(), 0, static_cast<size_t>(outBytes));
	CBitWriter w("fuzz out", out.get(), outBytes);

	char text[64];
	uint8 bulk[300] = {};
	Vector v;
	while (!prog.Done())
	{
		const bool wasOverflowed = r.IsOverflowed();
		const bool writerWasOverflowed = w.IsOverflowed();
		bool writerReset = false;
		const int32 before = r.m_iCurBit;
		switch (prog.Next() % 34)
		{
		case 0: (void)r.ReadOneBit(); break;
		case 1:
		{
			const int n = prog.Width();
			const uint32 got = r.ReadUBits(n);
			if (n >= 1 && n <= 32 && r.m_iCurBit == before + n)
				FuzzCheck(got == RefGet(r.m_pData, before, n));
			else
				FuzzCheck(got == 0);
			break;
		}
		case 2:
		{
			const int n = prog.Width();
			const int32 got = r.ReadSBits(n);
			if (n >= 1 && n <= 32 && r.m_iCurBit == before + n)
			{
				const uint32 u = RefGet(r.m_pData, before, n);
				const uint32 ext = (n < 32 && (u >> (n - 1))) ? (u | ~((1u << n) - 1)) : u;
				FuzzCheck(static_cast<uint32>(got) == ext);
			}
			else
				FuzzCheck(got == 0);
			break;
		}
		case 3: (void)r.ReadBitLong(prog.Width(), prog.Next() & 1); break;
		case 4: (void)r.ReadVarUInt(); break;
		case 5:
		{
			const int n = (prog.Next() << 1) | (prog.Next() & 1); // 0 to 511 bits
			const int nb = n <= 8 * static_cast<int>(sizeof(bulk)) ? n : 8 * static_cast<int>(sizeof(bulk));
			const bool ok = r.ReadBits(bulk, nb);
			if (ok && r.m_iCurBit == before + nb)
				for (int i = 0; i + 32 <= nb; i += 32)
					FuzzCheck(RefGet(bulk, i, 32) == RefGet(r.m_pData, before + i, 32));
			break;
		}
		case 6: (void)r.ReadBytes(bulk, prog.Next() % (sizeof(bulk) + 1)); break;
		case 7: (void)r.ReadAngle(prog.Width()); break;
		case 8: (void)r.ReadCoord(); break;
		case 9: r.ReadCoordVector(v); break;
		case 10: (void)r.ReadNormal(); break;
		case 11: r.ReadNormalVector(v); break;
		case 12: (void)r.ReadChar(); break;
		case 13: (void)r.ReadShort(); break;
		case 14: (void)r.ReadLong(); break;
		case 15: (void)r.ReadByte(); break;
		case 16: (void)r.ReadWord(); break;
		case 17: (void)r.ReadFloat(); break;
		case 18:
		{
			const int textSize = prog.Next() % (sizeof(text) + 1);
			int count = -1;
			(void)r.ReadText(textSize ? text : nullptr, textSize, prog.Next() & 1, &count);
			FuzzCheck(count >= 0 && (textSize == 0 ? count == 0 : count < textSize));
			if (textSize)
				FuzzCheck(strlen(text) <= static_cast<size_t>(count));
			break;
		}
		case 19:
		{
			bool overflow = false;
			std::unique_ptr<char[]> copy(r.ReadAndAllocateText(&overflow));
			FuzzCheck(copy != nullptr && strlen(copy.get()) <= 2047);
			break;
		}
		case 20:
		{
			const uint8 flag = r.m_bOverflow;
			(void)r.PeekUBits(prog.Width());
			FuzzCheck(r.m_iCurBit == before && r.m_bOverflow == flag);
			break;
		}
		case 21:
			(void)r.PeekUBitsUnchecked(prog.Width());
			FuzzCheck(r.m_iCurBit == before);
			break;
		case 22:
		{
			// The reader's memory is our writable copy.
			const int32 start = static_cast<int8>(prog.Next()) * 5;
			const int32 count = static_cast<int8>(prog.Next()) * 3;
			r.ExciseBits(start, count);
			break;
		}
		case 23: (void)r.Seek(static_cast<int8>(prog.Next()) * 7); break;
		case 24:
			r.Reset();
			CheckReader(r, memBytes, false);
			continue;
		case 25: (void)w.WriteBitsFromReader(&r, prog.Width() * 3); break;
		case 26:
		{
			// Write a value read from the stream, then read it back.
			const int n = prog.Width();
			const uint32 value = r.ReadUBits(32);
			const int32 at = w.m_iCurBit;
			w.WriteUBits(value, n);
			if (at >= 0 && n >= 1 && n <= 32 && w.m_iCurBit == at + n)
			{
				CBitReader back(out.get(), outBytes);
				back.Seek(at);
				FuzzCheck(back.ReadUBits(n) == (n == 32 ? value : (value & ((1u << n) - 1))));
			}
			break;
		}
		case 27:
		{
			const int n = prog.Width();
			const int32 value = r.ReadLong();
			const int32 at = w.m_iCurBit;
			w.WriteSBits(value, n);
			if (at >= 0 && n >= 1 && n <= 32 && w.m_iCurBit == at + n && (n == 32 || (value >= -(1 << (n - 1)) && value < (1 << (n - 1)))))
			{
				CBitReader back(out.get(), outBytes);
				back.Seek(at);
				FuzzCheck(back.ReadSBits(n) == value);
			}
			break;
		}
		case 28:
		{
			const uint32 value = r.ReadUBits(32) >> (prog.Next() % 32);
			const int32 at = w.m_iCurBit;
			w.WriteVarUInt(value);
			if (value != 0xFFFFFFFFu && at >= 0 && !writerWasOverflowed && !w.IsOverflowed())
			{
				CBitReader back(out.get(), outBytes);
				back.Seek(at);
				FuzzCheck(back.ReadVarUInt() == value && back.m_iCurBit == w.m_iCurBit);
			}
			break;
		}
		case 29:
		{
			// Any float bits, including NaN, infinities and huge values.
			const float f = r.ReadFloat();
			switch (prog.Next() % 5)
			{
			case 0: w.WriteCoord(f); break;
			case 1: w.WriteNormal(f); break;
			case 2: w.WriteAngle(f, prog.Width()); break;
			case 3: w.WriteCoordVector(Vector(f, -f, f * 0.5f)); break;
			default: w.WriteNormalVector(Vector(f, f * 0.25f, -f)); break;
			}
			break;
		}
		case 30:
		{
			const int textSize = 1 + prog.Next() % sizeof(text);
			(void)r.ReadText(text, textSize);
			(void)w.WriteText(text);
			break;
		}
		case 31: w.WriteBits(bulk, prog.Width() * 9); break;
		case 32: w.SeekToBit(static_cast<int8>(prog.Next()) * 4); break;
		default:
			w.Reset();
			writerReset = true;
			break;
		}
		CheckReader(r, memBytes, wasOverflowed);
		FuzzCheck(w.m_nDataBits == 8 * outBytes && w.m_nDataBytes == outBytes);
		if (writerWasOverflowed && !writerReset)
			FuzzCheck(w.IsOverflowed());
	}
	return 0;
}
