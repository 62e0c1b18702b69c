// CBitWriter and CBitReader: tightly packed bit streams over caller memory.
//
// These streams carry user messages, user commands, entity messages and
// temp-entity data between the engine and the game libraries, so their
// encodings are a wire format that every party must produce and read bit for
// bit:
//
// - bit i of a stream is bit (i mod 8) of byte (i div 8), counting from the
//   least significant bit; an n-bit value is stored least significant bit
//   first, so a byte-aligned run of whole bytes is a plain byte copy and a
//   32-bit value at a multiple of 32 bits is a little-endian word;
// - signed values: the low n-1 bits, then a sign bit;
// - variable-length unsigned values, coordinates (14-bit integer, 5-bit
//   fraction), normals (11-bit fraction of 2047), angles (n bits over 360
//   degrees) and zero-terminated 8-bit texts, as each operation says.
//
// Running out of room or data is never fatal: the operation sets the
// overflowed flag (which stays set until Reset or a restart), reads give 0,
// and the caller tests the flag after a sequence of operations.
//
// Memory safety: a stream never reads or writes a byte outside
// [data, data + size in bytes), whatever its position, its size fields or the
// bits it is asked to read. The size in bits is limited to 8 times the size in
// bytes at set-up, and negative sizes count as empty, so a stream that came
// from outside cannot claim more bits than its memory holds. Words are moved
// whole in the interior of the memory and byte by byte at a partial last word.
// A write changes exactly the bits it covers: a value wider than its field is
// cut to the field.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

// Field-clearing masks: [s][n] keeps the bits of a 32-bit word below s and at
// or above s + n, and clears the n-bit field that starts at bit s.
extern const uint32 BitWriteMasks[32][33];
// [i] is the mask of the low i bits.
extern const uint32 ExtraMasks[32];

// Coordinates: integer part in 14 bits, fraction in 5 bits (1/32 units).
constexpr int COORD_INTEGER_BITS = 14;
constexpr int COORD_FRACTIONAL_BITS = 5;
constexpr int COORD_DENOMINATOR = 1 << COORD_FRACTIONAL_BITS;
constexpr float COORD_RESOLUTION = 1.0f / COORD_DENOMINATOR;

// Normals: fraction in 11 bits over 2047.
constexpr int NORMAL_FRACTIONAL_BITS = 11;
constexpr int NORMAL_DENOMINATOR = (1 << NORMAL_FRACTIONAL_BITS) - 1;
constexpr float NORMAL_RESOLUTION = 1.0f / NORMAL_DENOMINATOR;

// Library-wide error handler that callers of the bit streams may report
// through; the streams of this library never call it themselves.
typedef void (*BitStreamErrorHandler)(int nErrorType, const char *pDebugName);
void SetBitStreamErrorHandler(BitStreamErrorHandler fn);
// Calls the handler with the given values when one is set.
void CallBitStreamErrorHandler(int nErrorType, const char *pDebugName);

namespace BitStreamDetail
{
// Word w of the memory (bytes 4w to 4w + 3, little-endian); bytes at or past
// the end read as 0.
inline uint32 LoadWord(const uint8 *pData, int32 nBytes, int32 w)
{
	const int32 off = w * 4;
	if (off + 4 <= nBytes)
	{
		uint32 v;
		__builtin_memcpy(&v, pData + off, 4);
		return v;
	}
	uint32 v = 0;
	for (int32 i = 0; off + i < nBytes; ++i)
		v |= static_cast<uint32>(pData[off + i]) << (8 * i);
	return v;
}

// Stores word w; bytes at or past the end are not stored.
inline void StoreWord(uint8 *pData, int32 nBytes, int32 w, uint32 v)
{
	const int32 off = w * 4;
	if (off + 4 <= nBytes)
	{
		__builtin_memcpy(pData + off, &v, 4);
		return;
	}
	for (int32 i = 0; off + i < nBytes; ++i)
		pData[off + i] = static_cast<uint8>(v >> (8 * i));
}

// As ExtractBits, for bits that lie within 8 bytes of the end of the memory:
// word by word, bytes past the end reading as 0. Out of line and free of side
// effects, so that callers' loops keep the stream's fields in registers.
__attribute__((pure)) uint32 ExtractBitsNearEnd(const uint8 *pData, int32 nBytes, int32 pos, int n);

// The n bits (1 to 32) at bit position pos >= 0; bits outside the memory read
// as 0.
inline uint32 ExtractBits(const uint8 *pData, int32 nBytes, int32 pos, int n)
{
	// Away from the end: one 8-byte load from the first byte holds all the
	// bits (at most 7 + 32 of them), with no branch on where they fall.
	const int32 byte = pos >> 3;
	if (byte <= nBytes - 8) [[likely]]
	{
		uint64 bytes;
		__builtin_memcpy(&bytes, pData + byte, 8);
		return static_cast<uint32>((bytes >> (pos & 7)) & ((uint64(1) << n) - 1));
	}
	return ExtractBitsNearEnd(pData, nBytes, pos, n);
}

// As DepositBits, for fields in the last 16 bytes of the memory: word by
// word, bytes past the end not stored.
void DepositBitsNearEnd(uint8 *pData, int32 nBytes, int32 pos, int n, uint32 value);

// Writes the low n bits (1 to 32) of value at bit position pos >= 0; only
// bits inside the memory are stored.
inline void DepositBits(uint8 *pData, int32 nBytes, int32 pos, int n, uint32 value)
{
	// Away from the end: the field lies in the aligned 8-byte word at pos and
	// the one after it, and both are rewritten whole, with no branch on
	// whether the field crosses into the second (fields of mixed widths cross
	// at random, which a branch mispredicts). Aligned whole words keep every
	// later load of them at the address and size of an earlier store, which
	// the processor forwards without a stall.
	const int32 off = (pos >> 6) * 8;
	if (off <= nBytes - 16) [[likely]]
	{
		const int s = pos & 63;
		const uint64 mask = 0xFFFFFFFFu >> (32 - n);
		const uint64 bits = value & mask;
		// The part above bit 63 of the first word goes to the second; shifting
		// by 1 and then by 63 - s moves it down by 64 - s for every s.
		uint64 lo, hi;
		__builtin_memcpy(&lo, pData + off, 8);
		__builtin_memcpy(&hi, pData + off + 8, 8);
		lo = (lo & ~(mask << s)) | (bits << s);
		hi = (hi & ~((mask >> 1) >> (63 - s))) | ((bits >> 1) >> (63 - s));
		// GCC would merge the two words into one 16-byte vector load and
		// store, and a 16-byte store cannot be forwarded to the next field's
		// load at the second word: the empty asm makes the second word's value
		// opaque, so each word keeps its own 8-byte store.
		__asm__("" : "+r"(hi));
		__builtin_memcpy(pData + off, &lo, 8);
		__builtin_memcpy(pData + off + 8, &hi, 8);
		return;
	}
	DepositBitsNearEnd(pData, nBytes, pos, n, value);
}
} // namespace BitStreamDetail

class CBitReader;

class CBitWriter
{
public:
	// A size in bits of -1 means 8 times the size in bytes.
	CBitWriter(void *pData, int32 nBytes, int32 nBits = -1);
	CBitWriter(const char *pDebugName, void *pData, int32 nBytes, int32 nBits = -1);

	// Sets the stream up again over new memory, writing from nStartBit on.
	void StartWriting(void *pData, int32 nBytes, int32 nStartBit = 0, int32 nBits = -1);
	// Current bit 0, overflow clear.
	void Reset();

	bool IsOverflowed() const { return m_bOverflow != 0; }
	void SetOverflowFlag() { m_bOverflow = 1; }
	bool GetReportOverflow() const { return m_bReportOverflow != 0; }
	void SetReportOverflow(bool bReport) { m_bReportOverflow = bReport ? 1 : 0; }
	const char *GetDebugName() const { return m_pDebugName; }
	void SetDebugName(const char *pName) { m_pDebugName = pName; }

	// Moves the write position without checks; every write checks it.
	void SeekToBit(int32 bit) { m_iCurBit = bit; }

	void WriteOneBit(int nValue);
	// The low n bits (1 to 32) of the value.
	void WriteUBits(uint32 value, int n);
	// The low n-1 bits, then the sign bit (n from 1 to 32).
	void WriteSBits(int32 value, int n);
	void WriteBitLong(uint32 value, int n, bool bSigned);
	// Variable-length code; values up to 0xFFFFFFFE (0xFFFFFFFF has no code
	// and sets the overflow flag).
	void WriteVarUInt(uint32 value);
	// Bulk copies: bit 0 of the first byte first. On overflow nothing is
	// written and the position stays.
	void WriteBits(const void *pIn, int nBits);
	void WriteBytes(const void *pIn, int nBytes);
	// n bits taken from a reader; false when either stream overflowed.
	bool WriteBitsFromReader(CBitReader *pIn, int nBits);

	void WriteAngle(float fAngle, int numbits);
	void WriteCoord(float f);
	void WriteCoordVector(const Vector &v);
	void WriteNormal(float f);
	void WriteNormalVector(const Vector &v);

	void WriteChar(int val) { WriteSBits(val, 8); }
	void WriteShort(int val) { WriteSBits(val, 16); }
	void WriteLong(int32 val) { WriteSBits(val, 32); }
	void WriteByte(int val) { WriteUBits(static_cast<uint32>(val), 8); }
	void WriteWord(int val) { WriteUBits(static_cast<uint32>(val), 16); }
	void WriteULong(uint32 val) { WriteUBits(val, 32); }
	void WriteFloat(float f);
	// Each character as a signed 8-bit value, with the terminating zero; a
	// null text writes one zero byte. False when the stream overflowed.
	bool WriteText(const char *pText);

	// Fields, in this order.
	uint8 *m_pData; // caller's memory, not owned
	int32 m_nDataBytes;
	int32 m_nDataBits; // the stream's limit
	int32 m_iCurBit; // next bit to write
	uint8 m_bOverflow; // set when an operation would pass the limit
	uint8 m_bReportOverflow; // kept for the caller; not acted upon here
	const char *m_pDebugName; // static text or null

private:
	// Whether n more bits fit at the current position; if not, the overflow
	// flag is set and the position moves to the limit.
	bool CheckRoom(int n)
	{
		if (m_iCurBit >= 0 && static_cast<int64>(m_iCurBit) + n <= m_nDataBits)
			return true;
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return false;
	}
};

class CBitReader
{
public:
	// A size in bits of -1 means 8 times the size in bytes.
	CBitReader(const void *pData, int32 nBytes, int32 nBits = -1);
	CBitReader(const char *pDebugName, const void *pData, int32 nBytes, int32 nBits = -1);

	// Sets the stream up again over new memory, reading from nStartBit on.
	void StartReading(const void *pData, int32 nBytes, int32 nStartBit = 0, int32 nBits = -1);
	// Current bit 0, overflow clear.
	void Reset();

	bool IsOverflowed() const { return m_bOverflow != 0; }
	void SetOverflowFlag() { m_bOverflow = 1; }
	bool GetReportOverflow() const { return m_bReportOverflow != 0; }
	void SetReportOverflow(bool bReport) { m_bReportOverflow = bReport ? 1 : 0; }
	const char *GetDebugName() const { return m_pDebugName; }
	void SetDebugName(const char *pName) { m_pDebugName = pName; }

	// A bit below 0 or past the size in bits sets the overflow flag, moves to
	// the end and answers false.
	bool Seek(int32 bit);

	int ReadOneBit();
	// n from 1 to 32 (0 reads nothing and gives 0).
	uint32 ReadUBits(int n);
	int32 ReadSBits(int n);
	uint32 ReadBitLong(int n, bool bSigned);
	uint32 ReadVarUInt();
	// Bulk copies into memory; false when the stream overflowed.
	bool ReadBits(void *pOut, int nBits);
	bool ReadBytes(void *pOut, int nBytes);

	float ReadAngle(int numbits);
	float ReadCoord();
	void ReadCoordVector(Vector &v);
	float ReadNormal();
	void ReadNormalVector(Vector &v);

	int ReadChar() { return ReadSBits(8); }
	int ReadShort() { return ReadSBits(16); }
	int32 ReadLong() { return ReadSBits(32); }
	int ReadByte() { return static_cast<int>(ReadUBits(8)); }
	int ReadWord() { return static_cast<int>(ReadUBits(16)); }
	float ReadFloat();

	// Reads a text up to its zero (in line mode also up to a newline; neither
	// is stored). At most nSize - 1 characters are stored and the buffer is
	// terminated; the rest of the text is read and dropped. The stored count
	// goes to *pOutCount when given. False when the stream overflowed or
	// characters were dropped.
	bool ReadText(char *pBuffer, int nSize, bool bLine = false, int *pOutCount = nullptr);
	// Reads a text of up to 2047 characters into a new char[] of exactly its
	// length plus the terminator (the caller delete[]s it). *pOverflow (when
	// given) is true when the read failed.
	char *ReadAndAllocateText(bool *pOverflow);

	// The next n bits, read one at a time with checks (bits past the end and
	// every bit of an overflowed stream are 0); neither the position nor the
	// overflow flag changes.
	uint32 PeekUBits(int n);
	// The next n bits without the limit check (bits past the memory read as
	// 0); the position does not change.
	uint32 PeekUBitsUnchecked(int n);

	// Removes nBits bits at nStartBit from the memory (which must be
	// writable): what follows moves down, the size in bits shrinks by nBits,
	// and the position ends at nStartBit (through Seek). A range outside the
	// stream removes nothing and sets the overflow flag.
	void ExciseBits(int32 nStartBit, int32 nBits);

	// Fields, in this order.
	const uint8 *m_pData; // caller's memory, not owned
	int32 m_nDataBytes;
	int32 m_nDataBits; // the stream's limit
	int32 m_iCurBit; // next bit to read
	uint8 m_bOverflow; // set when an operation would pass the limit
	uint8 m_bReportOverflow; // kept for the caller; not acted upon here
	const char *m_pDebugName; // static text or null

private:
	// Whether n more bits can be read; if not, the overflow flag is set and the
	// position moves to the limit.
	bool CheckData(int n)
	{
		if (m_iCurBit >= 0 && static_cast<int64>(m_iCurBit) + n <= m_nDataBits)
			return true;
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return false;
	}
};

// Hot paths, inline.

inline void CBitWriter::WriteOneBit(int nValue)
{
	if (m_bOverflow)
		return;
	if (static_cast<uint32>(m_iCurBit) >= static_cast<uint32>(m_nDataBits) || (m_iCurBit >> 3) >= m_nDataBytes)
	{
		m_bOverflow = 1;
		return;
	}
	uint8 &b = m_pData[m_iCurBit >> 3];
	const uint8 bit = static_cast<uint8>(1u << (m_iCurBit & 7));
	b = nValue ? static_cast<uint8>(b | bit) : static_cast<uint8>(b & ~bit);
	++m_iCurBit;
}

inline void CBitWriter::WriteUBits(uint32 value, int n)
{
	// The position is read once, before the data is stored, and written after
	// it: the stores into the caller's memory could alias it, and this way a
	// loop of writes still carries it in a register.
	const int32 pos = m_iCurBit;
	if (static_cast<uint32>(n) - 1u < 32u && static_cast<int64>(static_cast<uint32>(pos)) + n <= m_nDataBits) [[likely]]
	{
		BitStreamDetail::DepositBits(m_pData, m_nDataBytes, pos, n, value);
		m_iCurBit = pos + n;
		return;
	}
	// Zero bits write nothing; a width outside 1 to 32 or a write past the
	// limit is refused.
	if (n != 0)
	{
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
	}
}

inline int CBitReader::ReadOneBit()
{
	if (m_bOverflow)
		return 0;
	if (static_cast<uint32>(m_iCurBit) >= static_cast<uint32>(m_nDataBits) || (m_iCurBit >> 3) >= m_nDataBytes)
	{
		m_bOverflow = 1;
		return 0;
	}
	const int bit = (m_pData[m_iCurBit >> 3] >> (m_iCurBit & 7)) & 1;
	++m_iCurBit;
	return bit;
}

inline uint32 CBitReader::ReadUBits(int n)
{
	// The position is read once and written once on every path, so a loop of
	// reads carries it in a register instead of through memory. A negative
	// position, taken as unsigned, lies past any limit.
	const int32 pos = m_iCurBit;
	if (static_cast<uint32>(n) - 1u < 32u && static_cast<int64>(static_cast<uint32>(pos)) + n <= m_nDataBits) [[likely]]
	{
		m_iCurBit = pos + n;
		return BitStreamDetail::ExtractBits(m_pData, m_nDataBytes, pos, n);
	}
	// Zero bits read nothing; a width outside 1 to 32 or a read past the
	// limit is refused.
	int32 next = pos;
	if (n != 0)
	{
		m_bOverflow = 1;
		next = m_nDataBits;
	}
	m_iCurBit = next;
	return 0;
}
