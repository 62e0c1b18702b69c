#include "tier1/bitbuf.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "bit streams move little-endian words directly");

// The mask tables are constant-initialised, so they are complete before any
// load-time code of any library can use a stream.

// Bits below s, and bits at or above s + n when that is inside the word
// (computed in 64 bits, whose low 32 bits above s + n >= 32 are all clear).
#define BIT_WRITE_MASK(s, n) static_cast<uint32>(((1ull << (s)) - 1ull) | ~((1ull << ((s) + (n))) - 1ull))
#define BIT_WRITE_MASK_ROW(s) \
	{ \
		BIT_WRITE_MASK(s, 0), BIT_WRITE_MASK(s, 1), BIT_WRITE_MASK(s, 2), BIT_WRITE_MASK(s, 3), BIT_WRITE_MASK(s, 4), \
			BIT_WRITE_MASK(s, 5), BIT_WRITE_MASK(s, 6), BIT_WRITE_MASK(s, 7), BIT_WRITE_MASK(s, 8), BIT_WRITE_MASK(s, 9), \
			BIT_WRITE_MASK(s, 10), BIT_WRITE_MASK(s, 11), BIT_WRITE_MASK(s, 12), BIT_WRITE_MASK(s, 13), \
			BIT_WRITE_MASK(s, 14), BIT_WRITE_MASK(s, 15), BIT_WRITE_MASK(s, 16), BIT_WRITE_MASK(s, 17), \
			BIT_WRITE_MASK(s, 18), BIT_WRITE_MASK(s, 19), BIT_WRITE_MASK(s, 20), BIT_WRITE_MASK(s, 21), \
			BIT_WRITE_MASK(s, 22), BIT_WRITE_MASK(s, 23), BIT_WRITE_MASK(s, 24), BIT_WRITE_MASK(s, 25), \
			BIT_WRITE_MASK(s, 26), BIT_WRITE_MASK(s, 27), BIT_WRITE_MASK(s, 28), BIT_WRITE_MASK(s, 29), \
			BIT_WRITE_MASK(s, 30), BIT_WRITE_MASK(s, 31), BIT_WRITE_MASK(s, 32) \
	}

const uint32 BitWriteMasks[32][33] = {
	BIT_WRITE_MASK_ROW(0), BIT_WRITE_MASK_ROW(1), BIT_WRITE_MASK_ROW(2), BIT_WRITE_MASK_ROW(3),
	BIT_WRITE_MASK_ROW(4), BIT_WRITE_MASK_ROW(5), BIT_WRITE_MASK_ROW(6), BIT_WRITE_MASK_ROW(7),
	BIT_WRITE_MASK_ROW(8), BIT_WRITE_MASK_ROW(9), BIT_WRITE_MASK_ROW(10), BIT_WRITE_MASK_ROW(11),
	BIT_WRITE_MASK_ROW(12), BIT_WRITE_MASK_ROW(13), BIT_WRITE_MASK_ROW(14), BIT_WRITE_MASK_ROW(15),
	BIT_WRITE_MASK_ROW(16), BIT_WRITE_MASK_ROW(17), BIT_WRITE_MASK_ROW(18), BIT_WRITE_MASK_ROW(19),
	BIT_WRITE_MASK_ROW(20), BIT_WRITE_MASK_ROW(21), BIT_WRITE_MASK_ROW(22), BIT_WRITE_MASK_ROW(23),
	BIT_WRITE_MASK_ROW(24), BIT_WRITE_MASK_ROW(25), BIT_WRITE_MASK_ROW(26), BIT_WRITE_MASK_ROW(27),
	BIT_WRITE_MASK_ROW(28), BIT_WRITE_MASK_ROW(29), BIT_WRITE_MASK_ROW(30), BIT_WRITE_MASK_ROW(31),
};

#define EXTRA_MASK(i) ((1u << (i)) - 1u)
const uint32 ExtraMasks[32] = {
	EXTRA_MASK(0), EXTRA_MASK(1), EXTRA_MASK(2), EXTRA_MASK(3), EXTRA_MASK(4), EXTRA_MASK(5), EXTRA_MASK(6),
	EXTRA_MASK(7), EXTRA_MASK(8), EXTRA_MASK(9), EXTRA_MASK(10), EXTRA_MASK(11), EXTRA_MASK(12), EXTRA_MASK(13),
	EXTRA_MASK(14), EXTRA_MASK(15), EXTRA_MASK(16), EXTRA_MASK(17), EXTRA_MASK(18), EXTRA_MASK(19), EXTRA_MASK(20),
	EXTRA_MASK(21), EXTRA_MASK(22), EXTRA_MASK(23), EXTRA_MASK(24), EXTRA_MASK(25), EXTRA_MASK(26), EXTRA_MASK(27),
	EXTRA_MASK(28), EXTRA_MASK(29), EXTRA_MASK(30), EXTRA_MASK(31),
};

#undef BIT_WRITE_MASK
#undef BIT_WRITE_MASK_ROW
#undef EXTRA_MASK

uint32 BitStreamDetail::ExtractBitsNearEnd(const uint8 *pData, int32 nBytes, int32 pos, int n)
{
	const int32 w = pos >> 5;
	const int s = pos & 31;
	uint32 v = LoadWord(pData, nBytes, w) >> s;
	if (s + n > 32)
		v |= (LoadWord(pData, nBytes, w + 1) & ExtraMasks[s + n - 32]) << (32 - s);
	else if (n < 32)
		v &= ExtraMasks[n];
	return v;
}

void BitStreamDetail::DepositBitsNearEnd(uint8 *pData, int32 nBytes, int32 pos, int n, uint32 value)
{
	if (n < 32)
		value &= ExtraMasks[n];
	const int32 w = pos >> 5;
	const int s = pos & 31;
	StoreWord(pData, nBytes, w, (LoadWord(pData, nBytes, w) & BitWriteMasks[s][n]) | (value << s));
	if (s + n > 32)
		StoreWord(pData, nBytes, w + 1, (LoadWord(pData, nBytes, w + 1) & BitWriteMasks[0][s + n - 32]) | (value >> (32 - s)));
}

using BitStreamDetail::DepositBits;
using BitStreamDetail::ExtractBits;

namespace
{
BitStreamErrorHandler s_ErrorHandler = nullptr;

// Normalises a stream's sizes: no memory means no bytes, negative sizes count
// as empty, -1 bits means every bit of the memory, and no more bits than the
// memory holds.
void ClampSizes(const void *pData, int32 &nBytes, int32 &nBits)
{
	if (!pData || nBytes < 0)
		nBytes = 0;
	const int64 maxBits = static_cast<int64>(nBytes) * 8 > INT32_MAX ? INT32_MAX : static_cast<int64>(nBytes) * 8;
	if (nBits == -1 || nBits > maxBits)
		nBits = static_cast<int32>(maxBits);
	else if (nBits < 0)
		nBits = 0;
}

// The mask of the low n bits, n from 0 to 32.
inline uint32 LowMask(int n)
{
	return n >= 32 ? 0xFFFFFFFFu : ExtraMasks[n];
}

// f truncated toward zero, modulo 2^32. NaN gives 0; so do magnitudes of 2^63
// and more, which are multiples of 2^40 and so have no low bits.
inline uint32 TruncWrap(float f)
{
	if (!(std::fabs(f) < 9223372036854775808.0f))
		return 0;
	return static_cast<uint32>(static_cast<uint64>(static_cast<int64>(f)));
}

// The coordinate code of f as one value of *pBits bits, in stream order:
// integer flag, fraction flag, then (when either is set) sign, integer - 1 in
// 14 bits and fraction in 5 bits, each only when its flag is set.
uint32 EncodeCoord(float f, int *pBits)
{
	const float a = std::fabs(f);
	const bool hasInt = a >= 1.0f; // truncation is not 0
	const uint32 frac = TruncWrap(std::fabs(f * COORD_DENOMINATOR)) & (COORD_DENOMINATOR - 1);
	uint32 code = (hasInt ? 1u : 0u) | (frac ? 2u : 0u);
	int bits = 2;
	if (hasInt || frac)
	{
		if (f <= -COORD_RESOLUTION)
			code |= 1u << bits;
		++bits;
		if (hasInt)
		{
			code |= ((TruncWrap(a) - 1u) & ((1u << COORD_INTEGER_BITS) - 1u)) << bits;
			bits += COORD_INTEGER_BITS;
		}
		if (frac)
		{
			code |= frac << bits;
			bits += COORD_FRACTIONAL_BITS;
		}
	}
	*pBits = bits;
	return code;
}

// The normal code of f: sign bit, then the 11-bit fraction.
uint32 EncodeNormal(float f)
{
	const float x = std::fabs(f * NORMAL_DENOMINATOR);
	uint32 frac;
	if (x < static_cast<float>(NORMAL_DENOMINATOR))
		frac = static_cast<uint32>(x);
	else
		frac = (x >= static_cast<float>(NORMAL_DENOMINATOR)) ? NORMAL_DENOMINATOR : 0; // NaN gives 0
	const uint32 sign = (f <= -NORMAL_RESOLUTION) ? 1u : 0u;
	return sign | (frac << 1);
}

inline bool CoordPresent(float f)
{
	return f >= COORD_RESOLUTION || f <= -COORD_RESOLUTION;
}

inline bool NormalPresent(float f)
{
	return f >= NORMAL_RESOLUTION || f <= -NORMAL_RESOLUTION;
}
} // namespace

void SetBitStreamErrorHandler(BitStreamErrorHandler fn)
{
	s_ErrorHandler = fn;
}

void CallBitStreamErrorHandler(int nErrorType, const char *pDebugName)
{
	if (s_ErrorHandler)
		s_ErrorHandler(nErrorType, pDebugName);
}

// ---------------------------------------------------------------------------
// CBitWriter

CBitWriter::CBitWriter(void *pData, int32 nBytes, int32 nBits)
{
	m_pDebugName = nullptr;
	StartWriting(pData, nBytes, 0, nBits);
}

CBitWriter::CBitWriter(const char *pDebugName, void *pData, int32 nBytes, int32 nBits)
{
	m_pDebugName = pDebugName;
	StartWriting(pData, nBytes, 0, nBits);
}

void CBitWriter::StartWriting(void *pData, int32 nBytes, int32 nStartBit, int32 nBits)
{
	ClampSizes(pData, nBytes, nBits);
	m_pData = static_cast<uint8 *>(pData);
	m_nDataBytes = nBytes;
	m_nDataBits = nBits;
	m_iCurBit = nStartBit;
	m_bOverflow = 0;
	m_bReportOverflow = 1;
}

void CBitWriter::Reset()
{
	m_iCurBit = 0;
	m_bOverflow = 0;
}

void CBitWriter::WriteSBits(int32 value, int n)
{
	if (n < 1 || n > 32)
	{
		WriteUBits(0, n < 0 ? n : 33); // refused: flag and position at the limit
		return;
	}
	// The low n-1 bits of the value, then the sign bit.
	const uint32 bits = (static_cast<uint32>(value) & ExtraMasks[n - 1]) | (value < 0 ? 1u << (n - 1) : 0u);
	WriteUBits(bits, n);
}

void CBitWriter::WriteBitLong(uint32 value, int n, bool bSigned)
{
	if (bSigned)
		WriteSBits(static_cast<int32>(value), n);
	else
		WriteUBits(value, n);
}

void CBitWriter::WriteVarUInt(uint32 value)
{
	if (value == 0xFFFFFFFFu)
	{
		// No code exists for it.
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return;
	}
	// c zero bits, a 1 bit, then value - (2^c - 1) in c bits, for the
	// smallest c with 2 * (2^c - 1) >= value.
	int c = 0;
	if (value != 0)
	{
		c = 1;
		while (2 * ((uint64(1) << c) - 1) < value)
			++c;
	}
	if (!CheckRoom(2 * c + 1))
		return;
	DepositBits(m_pData, m_nDataBytes, m_iCurBit, c + 1, 1u << c);
	m_iCurBit += c + 1;
	if (c)
	{
		DepositBits(m_pData, m_nDataBytes, m_iCurBit, c, value - ((1u << c) - 1u));
		m_iCurBit += c;
	}
}

void CBitWriter::WriteBits(const void *pIn, int nBits)
{
	if (nBits <= 0)
	{
		if (nBits < 0)
			m_bOverflow = 1;
		return;
	}
	if (m_iCurBit < 0 || static_cast<int64>(m_iCurBit) + nBits > m_nDataBits)
	{
		m_bOverflow = 1;
		return;
	}
	const uint8 *src = static_cast<const uint8 *>(pIn);
	// The memory and its size in locals: the stores below could otherwise
	// alias the fields and make every step reload them.
	uint8 *const data = m_pData;
	const int32 nBytes = m_nDataBytes;
	int32 pos = m_iCurBit;
	int remaining = nBits;
	if ((pos & 7) == 0)
	{
		// Byte-aligned: a plain byte copy.
		const int nWhole = remaining >> 3;
		memmove(data + (pos >> 3), src, static_cast<size_t>(nWhole));
		src += nWhole;
		pos += nWhole * 8;
		remaining &= 7;
	}
	else
	{
		while (remaining >= 32)
		{
			uint32 v;
			memcpy(&v, src, 4);
			DepositBits(data, nBytes, pos, 32, v);
			src += 4;
			pos += 32;
			remaining -= 32;
		}
		while (remaining >= 8)
		{
			DepositBits(data, nBytes, pos, 8, *src++);
			pos += 8;
			remaining -= 8;
		}
	}
	if (remaining)
		DepositBits(data, nBytes, pos, remaining, *src);
	m_iCurBit = pos + remaining;
}

void CBitWriter::WriteBytes(const void *pIn, int nBytes)
{
	if (nBytes < 0 || nBytes > INT32_MAX / 8)
	{
		m_bOverflow = 1;
		return;
	}
	WriteBits(pIn, nBytes * 8);
}

bool CBitWriter::WriteBitsFromReader(CBitReader *pIn, int nBits)
{
	if (nBits < 0)
	{
		m_bOverflow = 1;
		return false;
	}
	// Stops at the first overflow of either stream, so a huge count costs
	// nothing once the copy has failed.
	while (nBits > 0 && !m_bOverflow && !pIn->IsOverflowed())
	{
		const int n = nBits < 32 ? nBits : 32;
		WriteUBits(pIn->ReadUBits(n), n);
		nBits -= n;
	}
	return !m_bOverflow && !pIn->IsOverflowed();
}

void CBitWriter::WriteAngle(float fAngle, int numbits)
{
	if (numbits < 1 || numbits > 32)
	{
		WriteUBits(0, numbits < 0 ? numbits : 33); // refused
		return;
	}
	const float shift = std::ldexp(1.0f, numbits);
	const float scaled = (fAngle * (1.0f / 360.0f)) * shift;
	WriteUBits(TruncWrap(scaled) & LowMask(numbits), numbits);
}

void CBitWriter::WriteCoord(float f)
{
	int bits;
	const uint32 code = EncodeCoord(f, &bits);
	WriteUBits(code, bits);
}

void CBitWriter::WriteCoordVector(const Vector &v)
{
	const bool px = CoordPresent(v.x), py = CoordPresent(v.y), pz = CoordPresent(v.z);
	WriteUBits((px ? 1u : 0u) | (py ? 2u : 0u) | (pz ? 4u : 0u), 3);
	if (px)
		WriteCoord(v.x);
	if (py)
		WriteCoord(v.y);
	if (pz)
		WriteCoord(v.z);
}

void CBitWriter::WriteNormal(float f)
{
	WriteUBits(EncodeNormal(f), 1 + NORMAL_FRACTIONAL_BITS);
}

void CBitWriter::WriteNormalVector(const Vector &v)
{
	const bool px = NormalPresent(v.x), py = NormalPresent(v.y);
	WriteUBits((px ? 1u : 0u) | (py ? 2u : 0u), 2);
	if (px)
		WriteNormal(v.x);
	if (py)
		WriteNormal(v.y);
	WriteOneBit(v.z <= -NORMAL_RESOLUTION ? 1 : 0);
}

void CBitWriter::WriteFloat(float f)
{
	uint32 bits;
	memcpy(&bits, &f, 4);
	WriteUBits(bits, 32);
}

bool CBitWriter::WriteText(const char *pText)
{
	if (!pText)
	{
		WriteUBits(0, 8);
		return !m_bOverflow;
	}
	// Each character (and the terminator) is one 8-bit write: as many as fit
	// are written, and the first that does not fit overflows the stream.
	const int64 length = static_cast<int64>(strlen(pText)) + 1;
	const int64 room = (m_iCurBit >= 0 && m_iCurBit <= m_nDataBits) ? (static_cast<int64>(m_nDataBits) - m_iCurBit) / 8 : 0;
	const int64 fit = length < room ? length : room;
	WriteBits(pText, static_cast<int>(fit * 8));
	if (fit < length)
	{
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
	}
	return !m_bOverflow;
}

// ---------------------------------------------------------------------------
// CBitReader

CBitReader::CBitReader(const void *pData, int32 nBytes, int32 nBits)
{
	m_pDebugName = nullptr;
	StartReading(pData, nBytes, 0, nBits);
}

CBitReader::CBitReader(const char *pDebugName, const void *pData, int32 nBytes, int32 nBits)
{
	m_pDebugName = pDebugName;
	StartReading(pData, nBytes, 0, nBits);
}

void CBitReader::StartReading(const void *pData, int32 nBytes, int32 nStartBit, int32 nBits)
{
	ClampSizes(pData, nBytes, nBits);
	m_pData = static_cast<const uint8 *>(pData);
	m_nDataBytes = nBytes;
	m_nDataBits = nBits;
	m_iCurBit = nStartBit;
	m_bOverflow = 0;
	m_bReportOverflow = 1;
}

void CBitReader::Reset()
{
	m_iCurBit = 0;
	m_bOverflow = 0;
}

bool CBitReader::Seek(int32 bit)
{
	if (bit < 0 || bit > m_nDataBits)
	{
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return false;
	}
	m_iCurBit = bit;
	return true;
}

int32 CBitReader::ReadSBits(int n)
{
	if (n < 1 || n > 32)
	{
		ReadUBits(n < 0 ? n : 33); // refused: flag and position at the limit
		return 0;
	}
	if (!CheckData(n))
		return 0;
	const uint32 u = ExtractBits(m_pData, m_nDataBytes, m_iCurBit, n);
	m_iCurBit += n;
	// The low n-1 bits, then the sign bit, which adds -2^(n-1).
	const int64 low = u & ExtraMasks[n - 1];
	const int64 sign = (u >> (n - 1)) ? (int64(1) << (n - 1)) : 0;
	return static_cast<int32>(low - sign);
}

uint32 CBitReader::ReadBitLong(int n, bool bSigned)
{
	if (bSigned)
		return static_cast<uint32>(ReadSBits(n));
	return ReadUBits(n);
}

uint32 CBitReader::ReadVarUInt()
{
	// The zero bits before the first 1 bit give the length c; the writer never
	// makes more than 31, so a longer run is bad data.
	if (m_bOverflow || !CheckData(1))
		return 0;
	const int64 avail = static_cast<int64>(m_nDataBits) - m_iCurBit;
	const int window = avail < 32 ? static_cast<int>(avail) : 32;
	const uint32 lead = ExtractBits(m_pData, m_nDataBytes, m_iCurBit, window);
	if (lead == 0)
	{
		// More than 31 zero bits, or the stream ends before the 1 bit.
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return 0;
	}
	const int c = std::countr_zero(lead);
	m_iCurBit += c + 1;
	if (c == 0)
		return 0;
	if (!CheckData(c))
		return 0;
	const uint32 v = ExtractBits(m_pData, m_nDataBytes, m_iCurBit, c);
	m_iCurBit += c;
	return ((1u << c) - 1u) + v;
}

bool CBitReader::ReadBits(void *pOut, int nBits)
{
	uint8 *dst = static_cast<uint8 *>(pOut);
	if (nBits <= 0)
	{
		if (nBits < 0)
		{
			m_bOverflow = 1;
			m_iCurBit = m_nDataBits;
		}
		return !m_bOverflow;
	}
	if (!CheckData(nBits))
	{
		// Nothing to read: the bits come out as 0.
		memset(dst, 0, static_cast<size_t>(nBits >> 3));
		if (nBits & 7)
			dst[nBits >> 3] &= static_cast<uint8>(~ExtraMasks[nBits & 7]);
		return false;
	}
	// The memory and its size in locals: the stores into the output could
	// otherwise alias the fields and make every step reload them.
	const uint8 *const data = m_pData;
	const int32 nBytes = m_nDataBytes;
	int32 pos = m_iCurBit;
	int remaining = nBits;
	if ((pos & 7) == 0)
	{
		const int nWhole = remaining >> 3;
		memmove(dst, data + (pos >> 3), static_cast<size_t>(nWhole));
		dst += nWhole;
		pos += nWhole * 8;
		remaining &= 7;
	}
	else
	{
		while (remaining >= 32)
		{
			const uint32 v = ExtractBits(data, nBytes, pos, 32);
			memcpy(dst, &v, 4);
			dst += 4;
			pos += 32;
			remaining -= 32;
		}
		while (remaining >= 8)
		{
			*dst++ = static_cast<uint8>(ExtractBits(data, nBytes, pos, 8));
			pos += 8;
			remaining -= 8;
		}
	}
	if (remaining)
	{
		// The last bits replace only the low bits of the last byte.
		const uint8 mask = static_cast<uint8>(ExtraMasks[remaining]);
		*dst = static_cast<uint8>((*dst & ~mask) | ExtractBits(data, nBytes, pos, remaining));
	}
	m_iCurBit = pos + remaining;
	return !m_bOverflow;
}

bool CBitReader::ReadBytes(void *pOut, int nBytes)
{
	if (nBytes < 0 || nBytes > INT32_MAX / 8)
	{
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return false;
	}
	return ReadBits(pOut, nBytes * 8);
}

float CBitReader::ReadAngle(int numbits)
{
	if (numbits < 1 || numbits > 32)
	{
		ReadUBits(numbits < 0 ? numbits : 33); // refused
		return 0.0f;
	}
	const float shift = std::ldexp(1.0f, numbits);
	const uint32 u = ReadUBits(numbits);
	return static_cast<float>(u) * (360.0f / shift);
}

float CBitReader::ReadCoord()
{
	const uint32 flags = ReadUBits(2);
	if (!flags)
		return 0.0f;
	const bool hasInt = (flags & 1) != 0;
	const bool hasFrac = (flags & 2) != 0;
	const int n = 1 + (hasInt ? COORD_INTEGER_BITS : 0) + (hasFrac ? COORD_FRACTIONAL_BITS : 0);
	if (!CheckData(n))
		return 0.0f;
	const uint32 code = ExtractBits(m_pData, m_nDataBytes, m_iCurBit, n);
	m_iCurBit += n;
	const bool negative = (code & 1) != 0;
	uint32 rest = code >> 1;
	int intval = 0, fractval = 0;
	if (hasInt)
	{
		intval = static_cast<int>(rest & ((1u << COORD_INTEGER_BITS) - 1u)) + 1;
		rest >>= COORD_INTEGER_BITS;
	}
	if (hasFrac)
		fractval = static_cast<int>(rest & (COORD_DENOMINATOR - 1));
	const float value = static_cast<float>(intval) + static_cast<float>(fractval) * COORD_RESOLUTION;
	return negative ? -value : value;
}

void CBitReader::ReadCoordVector(Vector &v)
{
	const uint32 present = ReadUBits(3);
	v.x = (present & 1) ? ReadCoord() : 0.0f;
	v.y = (present & 2) ? ReadCoord() : 0.0f;
	v.z = (present & 4) ? ReadCoord() : 0.0f;
}

float CBitReader::ReadNormal()
{
	const uint32 code = ReadUBits(1 + NORMAL_FRACTIONAL_BITS);
	const float value = static_cast<float>(code >> 1) * NORMAL_RESOLUTION;
	return (code & 1) ? -value : value;
}

void CBitReader::ReadNormalVector(Vector &v)
{
	const uint32 present = ReadUBits(2);
	v.x = (present & 1) ? ReadNormal() : 0.0f;
	v.y = (present & 2) ? ReadNormal() : 0.0f;
	const int negativeZ = ReadOneBit();
	const float sumSq = v.x * v.x + v.y * v.y;
	v.z = sumSq < 1.0f ? std::sqrt(1.0f - sumSq) : 0.0f;
	if (negativeZ)
		v.z = -v.z;
}

float CBitReader::ReadFloat()
{
	const uint32 bits = ReadUBits(32);
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

bool CBitReader::ReadText(char *pBuffer, int nSize, bool bLine, int *pOutCount)
{
	int count = 0;
	bool dropped = false;
	// Every character read consumes 8 bits; at the end of the stream the read
	// gives 0, which ends the text.
	for (;;)
	{
		const int c = ReadChar();
		if (c == 0 || (bLine && c == '\n'))
			break;
		if (nSize > 0 && count < nSize - 1)
			pBuffer[count++] = static_cast<char>(c);
		else
			dropped = true;
	}
	if (nSize > 0)
		pBuffer[count] = '\0';
	if (pOutCount)
		*pOutCount = count;
	return !m_bOverflow && !dropped;
}

char *CBitReader::ReadAndAllocateText(bool *pOverflow)
{
	char buffer[2048];
	int count = 0;
	const bool ok = ReadText(buffer, sizeof(buffer), false, &count);
	if (pOverflow)
		*pOverflow = !ok;
	char *copy = new char[count + 1];
	memcpy(copy, buffer, static_cast<size_t>(count));
	copy[count] = '\0';
	return copy;
}

uint32 CBitReader::PeekUBits(int n)
{
	// Bit by bit with checks, as separate reads would give: an overflowed
	// stream reads 0, and bits past the end read 0.
	if (n < 1 || n > 32 || m_bOverflow || m_iCurBit < 0)
		return 0;
	const int64 avail = static_cast<int64>(m_nDataBits) - m_iCurBit;
	if (avail <= 0)
		return 0;
	const int k = avail < n ? static_cast<int>(avail) : n;
	return ExtractBits(m_pData, m_nDataBytes, m_iCurBit, k);
}

uint32 CBitReader::PeekUBitsUnchecked(int n)
{
	if (n < 1 || n > 32 || m_iCurBit < 0)
		return 0;
	return ExtractBits(m_pData, m_nDataBytes, m_iCurBit, n);
}

void CBitReader::ExciseBits(int32 nStartBit, int32 nBits)
{
	if (nStartBit < 0 || nStartBit > m_nDataBits)
	{
		Seek(nStartBit); // fails: overflow, position at the end
		return;
	}
	if (nBits < 0 || nBits > m_nDataBits - nStartBit)
	{
		m_bOverflow = 1;
		m_iCurBit = m_nDataBits;
		return;
	}
	// Move the tail down; each chunk is read before anything at or after it is
	// written, so the overlapping copy is safe.
	uint8 *pData = const_cast<uint8 *>(m_pData);
	int32 src = nStartBit + nBits;
	int32 dst = nStartBit;
	int32 tail = m_nDataBits - src;
	while (tail > 0 && nBits > 0)
	{
		const int n = tail < 32 ? static_cast<int>(tail) : 32;
		DepositBits(pData, m_nDataBytes, dst, n, ExtractBits(pData, m_nDataBytes, src, n));
		src += n;
		dst += n;
		tail -= n;
	}
	m_nDataBits -= nBits;
	// Rounded up, so that the last partial byte stays inside the stream's
	// memory (the memory held at least this many bytes before).
	m_nDataBytes = (m_nDataBits + 7) / 8;
	Seek(nStartBit);
}
