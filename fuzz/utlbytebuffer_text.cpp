// Random bytes as a read-only, unterminated byte buffer, through every
// reader: text mode (strings, lines, delimited strings with both
// conversions, formatted scans, tokens, numbers, comments, peeks, CR LF
// conversion) and binary mode. Nothing may read outside the data, hang or
// break the buffer's own invariants.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzzcheck.h"
#include "tier1/utlbytebuffer.h"

namespace
{
constexpr int TEXT_RO = CUtlByteBuffer::TEXT_BUFFER | CUtlByteBuffer::READ_ONLY;

// Looks only at the size bytes the reader was given, so a missing terminator fails the check
// instead of sending a string scan past the buffer.
void CheckString(const char *s, int size)
{
	FuzzCheck(memchr(s, 0, static_cast<size_t>(size)) != nullptr);
}

void CheckPositions(const CUtlByteBuffer &buf)
{
	// The range is demanded only while the buffer is valid; a read that fails may end with the
	// position anywhere.
	if (buf.IsValid())
		FuzzCheck(buf.TellGet() >= 0 && buf.TellGet() <= buf.TellMaxPut());
}

// Repeats op while the buffer is valid and the read position moves, at most
// limit times.
template <class Op>
void Drain(CUtlByteBuffer &buf, int limit, Op op)
{
	// Callers pass size + 4, enough for passes that each consume a single byte, and the bound also
	// ends an op that keeps moving the position back and forth.
	for (int i = 0; i < limit && buf.IsValid(); ++i)
	{
		int before = buf.TellGet();
		op();
		CheckPositions(buf);
		if (buf.TellGet() == before)
			break;
	}
}

void TextReaders(const uint8_t *data, int size)
{
	int limit = size + 4;
	char s[64];

	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			buf.ReadString(s, sizeof(s));
			CheckString(s, sizeof(s));
		});
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		// One byte has room for the terminator alone, so it ends as 0, or as the preset X if
		// nothing was written.
		char one[1] = {'X'};
		Drain(buf, limit, [&] { buf.ReadString(one, 1); });
		FuzzCheck(one[0] == '\0' || one[0] == 'X');
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			buf.ReadLine(s, 7);
			CheckString(s, 7);
		});
	}
	for (CUtlCharConversion *conv : {CUtlByteBuffer::GetCStringConversion(), CUtlByteBuffer::GetNoEscConversion()})
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			int need = buf.PeekDelimitedStringLength(conv);
			FuzzCheck(need >= 0 && need <= size + 1);
			// Emptied first so that the check below also holds when no delimited string is found
			// and s is left alone.
			s[0] = '\0';
			int before = buf.TellGet();
			buf.GetDelimitedString(conv, s, 16);
			CheckString(s, 16);
			// Steps over a character that starts no delimited string; otherwise Drain would stop
			// there and leave the rest of the data untried.
			if (buf.TellGet() == before || !buf.IsValid())
				buf.GetDelimitedChar(conv);
		});
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			int i = 0, x = 0;
			unsigned u = 0;
			float f = 0;
			char c = 0;
			char word[9];
			word[0] = '\0';
			// There are seven conversions, hence n of at most 7, and i is the target of both %d
			// and %i. %8s stores up to eight characters and a terminator, which fills word
			// exactly.
			int n = buf.ScanFormatted(" %d %x %u %f %c %8s=%i", &i, &x, &u, &f, &c, word, &i);
			FuzzCheck(n >= 0 && n <= 7);
			CheckString(word, sizeof(word));
			buf.ScanFormatted("%s", s);
			if (buf.IsValid())
				buf.GetChar();
		});
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			buf.GetChar();
			buf.GetUnsignedChar();
			buf.ReadInt16();
			buf.ReadInt32();
			buf.GetUnsignedInt();
			buf.GetFloat();
			buf.GetDouble();
		});
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			buf.PeekWhiteSpace(0);
			int sl = buf.PeekStringLength();
			int ll = buf.PeekLineLength();
			// The extra one leaves room for a terminator counted in the length.
			FuzzCheck(sl >= 0 && sl <= size + 1 && ll >= 0 && ll <= size + 1);
			buf.PeekStringMatch(1, "//", 2);
			if (!buf.EatCppComment())
			{
				buf.EatWhiteSpace();
				buf.GetChar();
			}
		});
	}
	{
		CUtlByteBuffer buf(data, size, TEXT_RO);
		Drain(buf, limit, [&] {
			char tok[5];
			if (!buf.ParseToken("{", "}", tok, sizeof(tok)))
				buf.GetToken("\n");
			CheckString(tok, sizeof(tok));
			if (!buf.GetToken("aB"))
				buf.GetChar();
		});
	}
	{
		// Both directions of the line-end conversion, into growable and into
		// fixed memory.
		for (bool crlf : {false, true})
		{
			CUtlByteBuffer src(data, size, TEXT_RO);
			src.SetBufferType(true, crlf);
			src.SeekRead(CUtlByteBuffer::SEEK_HEAD, size / 2);
			CUtlByteBuffer dest(0, 0, CUtlByteBuffer::TEXT_BUFFER);
			dest.SetBufferType(true, !crlf);
			FuzzCheck(src.ConvertCRLF(dest));
			// The worst case is data made only of line feeds, each growing to CR LF: 3 bytes give
			// at most 6.
			FuzzCheck(dest.TellMaxPut() <= 2 * size);
			char fixed[16];
			CUtlByteBuffer small(fixed, sizeof(fixed), CUtlByteBuffer::TEXT_BUFFER);
			small.SetBufferType(true, !crlf);
			// The result is ignored because 16 bytes may be too few; only the bound on what was
			// written matters.
			src.ConvertCRLF(small);
			FuzzCheck(small.TellMaxPut() <= static_cast<int>(sizeof(fixed)));
		}
	}
}

// Mixed reads chosen by the data itself.
void MixedReaders(const uint8_t *data, int size, bool text)
{
	CUtlByteBuffer buf(data, size, text ? TEXT_RO : CUtlByteBuffer::READ_ONLY);
	char s[32];
	int limit = size + 4;
	// Not a Drain, since some operations only peek or seek backwards; the limit alone ends the
	// loop on a buffer that stays valid.
	for (int i = 0; i < limit && buf.IsValid(); ++i)
	{
		// The byte picks both the reader and its argument: 24 selects case 0 with a length of 1 +
		// 24 % 31 = 25. The remainder needs a size above zero.
		uint8_t op = data[(i * 7) % size];
		switch (op % 12)
		{
		case 0:
			buf.ReadString(s, 1 + op % 31);
			CheckString(s, 1 + op % 31);
			break;
		case 1:
			buf.ReadLine(s, sizeof(s));
			break;
		case 2:
			buf.GetDelimitedString(CUtlByteBuffer::GetCStringConversion(), s, sizeof(s));
			break;
		case 3:
			buf.ReadInt32();
			break;
		case 4:
			buf.GetDouble();
			break;
		case 5:
			buf.ReadInt16();
			break;
		case 6:
			// The signed byte gives steps both ways: 6 moves one byte forward, 246 is -10 and
			// moves two back.
			buf.SeekRead(CUtlByteBuffer::SEEK_CURRENT, static_cast<int8_t>(op) / 4);
			break;
		case 7:
		{
			char tmp[8];
			buf.GetUpTo(tmp, op % 8);
			break;
		}
		case 8:
			buf.PeekRead(op % 16, op % 5);
			break;
		case 9:
			buf.EatCppComment();
			break;
		case 10:
			buf.GetBytes(s, op % 9);
			break;
		default:
			buf.GetChar();
			break;
		}
		CheckPositions(buf);
	}
}

void BinaryReaders(const uint8_t *data, int size)
{
	CUtlByteBuffer buf(data, size, CUtlByteBuffer::READ_ONLY);
	char s[16];
	Drain(buf, size + 4, [&] {
		buf.GetUnsignedChar();
		buf.ReadString(s, sizeof(s));
		CheckString(s, sizeof(s));
		buf.ReadInt16();
		buf.ReadInt32();
		buf.GetUnsignedInt();
		buf.GetFloat();
		buf.GetDouble();
		buf.ReadLine(s, sizeof(s));
		// Also asked after the reads above have run off the end, so the length must stay in range
		// on an invalid buffer too.
		int n = buf.PeekStringLength();
		FuzzCheck(n >= 0 && n <= size + 1);
	});
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	// Zero would break the remainder in MixedReaders, and the upper bound keeps 2 * size and i * 7
	// well inside an int.
	if (size == 0 || size > (1 << 20))
		return 0;
	int n = static_cast<int>(size);
	TextReaders(data, n);
	MixedReaders(data, n, true);
	MixedReaders(data, n, false);
	BinaryReaders(data, n);
	return 0;
}
