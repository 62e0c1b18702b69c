/*
 * Implements a byte buffer that is read and written at separate stream positions, with a memory
 * window that starts at stream offset m_nOffset. Reads and peeks are checked against m_nMaxPut and
 * the window, writes against the window alone, and the overflow callbacks get a chance to supply
 * what the window lacks. A failure leaves a bit in m_Error that makes later operations of that
 * kind fail too. Writers finish with GetTerminatedText, which raises m_nMaxPut and places the zero
 * byte. The text readers measure with the peeks first and move m_Get afterwards, so an address
 * from At() counts only once a check has passed.
 */
#include "tier1/utlbytebuffer.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tier1/asciichars.h"

namespace
{
// Size of the pieces in which the peeks examine the data.
constexpr int PEEK_CHUNK = 128;
// Number of characters a number may be scanned from.
constexpr int NUMBER_SCAN_CHARS = 128;

inline bool IsSpace(char c)
{
	// The cast keeps bytes from 0x80 up from turning negative where char is signed.
	return V_AsciiIsSpace(static_cast<unsigned char>(c));
}

// Case-insensitive comparison folds ASCII letters only.
inline char FoldAscii(char c)
{
	// 'Q' becomes 'q'; digits, punctuation and bytes above 0x7f come back unchanged, whatever the
	// locale.
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Each pair gives a raw character and the text that stands for it after the escape character: a
// newline is written as a backslash followed by n.
const CUtlCharConversion::ConversionArray_t s_CStringPairs[] = {
	{'\n', "n"},
	{'\t', "t"},
	{'\v', "v"},
	{'\b', "b"},
	{'\r', "r"},
	{'\f', "f"},
	{'\a', "a"},
	{'\\', "\\"},
	{'?', "?"},
	{'\'', "\'"},
	{'"', "\""},
};

const CUtlCharConversion::ConversionArray_t s_NoEscPairs[] = {
	{'\x7f', ""},
};

// Built at load; reached through the accessors so that other load-time code
// can use them in any order.
CUtlCStringConversion &CStringConversion()
{
	// A function-local static is built on the first call, so a caller in another unit's load-time
	// code never sees it unbuilt. The pair count comes from the array, so a new pair needs no
	// second edit.
	static CUtlCStringConversion s_Conversion('\\', "\"", static_cast<int>(sizeof(s_CStringPairs) / sizeof(s_CStringPairs[0])), s_CStringPairs);
	return s_Conversion;
}

CUtlNoEscConversion &NoEscConversion()
{
	static CUtlNoEscConversion s_Conversion('\x7f', "\"", static_cast<int>(sizeof(s_NoEscPairs) / sizeof(s_NoEscPairs[0])), s_NoEscPairs);
	return s_Conversion;
}

// Calls both accessors while this unit's statics are initialised, so the conversions need not wait
// for their first use.
const struct ConversionInit
{
	ConversionInit()
	{
		CStringConversion();
		NoEscConversion();
	}
} s_ConversionInit;

inline int ClampToInt(long long v)
{
	if (v < INT_MIN)
		return INT_MIN;
	if (v > INT_MAX)
		return INT_MAX;
	return static_cast<int>(v);
}
} // namespace

CUtlCharConversion *CUtlByteBuffer::GetCStringConversion()
{
	return &CStringConversion();
}

CUtlCharConversion *CUtlByteBuffer::GetNoEscConversion()
{
	return &NoEscConversion();
}

//-----------------------------------------------------------------------------
// Construction and memory
//-----------------------------------------------------------------------------

CUtlByteBuffer::CUtlByteBuffer(int growSize, int initSize, int nFlags)
	: m_Memory(growSize < 0 ? 0 : growSize, initSize < 0 ? 0 : initSize), m_Get(0), m_Put(0), m_Error(0),
	  m_Flags(static_cast<uint8>(nFlags)), m_nSwapBytes(0), m_nTab(0), m_nMaxPut(0), m_nOffset(0),
	  m_GetOverflowFunc(DefaultGetOverflow), m_PutOverflowFunc(DefaultPutOverflow)
{
	// An empty writable buffer already reads as an empty text; with an initial size of 0 there is
	// no byte to terminate.
	if (!IsReadOnly() && m_Memory.NumAllocated() > 0)
		m_Memory[0] = 0;
}

// The const is cast away because one memory member serves both uses. Without READ_ONLY in nFlags
// the block is written to, starting with its first byte below, so constant memory must come with
// that flag.
CUtlByteBuffer::CUtlByteBuffer(const void *pBuffer, int size, int nFlags)
	: m_Memory(static_cast<unsigned char *>(const_cast<void *>(pBuffer)), (pBuffer && size > 0) ? size : 0), m_Get(0), m_Put(0),
	  m_Error(0), m_Flags(static_cast<uint8>(nFlags)), m_nSwapBytes(0), m_nTab(0), m_nMaxPut(0), m_nOffset(0),
	  m_GetOverflowFunc(DefaultGetOverflow), m_PutOverflowFunc(DefaultPutOverflow)
{
	if (IsReadOnly())
	{
		// Reads are limited by m_nMaxPut, and puts into a read-only buffer are refused, so the
		// data must be counted here to be readable.
		m_Put = m_nMaxPut = m_Memory.NumAllocated();
	}
	else if (m_Memory.NumAllocated() > 0)
	{
		m_Memory[0] = 0;
	}
}

// Changes only how later calls treat the bytes; text already in the buffer is not converted.
// ContainsCRLF() reports the second flag only while the text flag is set too.
void CUtlByteBuffer::SetBufferType(bool bIsText, bool bContainsCRLF)
{
	if (bIsText)
		m_Flags |= TEXT_BUFFER;
	else
		m_Flags &= ~TEXT_BUFFER;
	if (bContainsCRLF)
		m_Flags |= CONTAINS_CRLF;
	else
		m_Flags &= ~CONTAINS_CRLF;
}

// Replaces the memory, flags and positions together. The error bits, indentation depth, swap
// setting and callbacks keep their values.
void CUtlByteBuffer::SetExternalBuffer(void *pMemory, int nSize, int nInitialPut, int nFlags)
{
	if (!pMemory || nSize < 0)
		nSize = 0;
	m_Memory.SetExternalBuffer(static_cast<unsigned char *>(pMemory), nSize);
	m_Flags = static_cast<uint8>(nFlags);
	m_nOffset = 0;
	m_Get = 0;
	// The data cannot extend past the memory it is in.
	if (nInitialPut < 0)
		nInitialPut = 0;
	else if (nInitialPut > nSize)
		nInitialPut = nSize;
	m_Put = m_nMaxPut = nInitialPut;
	// With m_nOffset at 0 the stream position is also the memory index. Data that fills the block
	// leaves no room for a terminator: 16 initial bytes in a block of 16 write nothing here.
	if (!IsReadOnly() && m_Put < m_Memory.NumAllocated())
		m_Memory[m_Put] = 0;
}

void CUtlByteBuffer::EnsureCapacity(int num)
{
	// num counts data bytes without the terminator, so 100 asks for 101 bytes. INT_MAX is turned
	// away because adding one would overflow.
	if (num < 0 || num >= INT_MAX)
		return;
	int needed = num + 1; // room for the terminator
	if (m_Memory.NumAllocated() >= needed)
		return;
	if (m_Memory.IsExternallyAllocated())
	{
		// External memory without EXTERNAL_GROWABLE stays at its size and no error bit is set; a
		// later write that does not fit reports the shortage.
		if (!IsGrowable())
			return;
		m_Memory.ConvertToGrowableMemory(0);
	}
	m_Memory.EnsureCapacity(needed);
}

// Does not look at EXTERNAL_GROWABLE, which governs only the conversions made implicitly by
// EnsureCapacity and DefaultPutOverflow.
void CUtlByteBuffer::ConvertToGrowable(int nGrowSize)
{
	if (!m_Memory.IsExternallyAllocated())
		return;
	m_Memory.ConvertToGrowableMemory(nGrowSize < 0 ? 0 : nGrowSize);
}

// Also clears the error bits, so the buffer can be used again; mode flags, indentation depth and
// callbacks stay.
void CUtlByteBuffer::Purge()
{
	m_Get = 0;
	m_Put = 0;
	m_nMaxPut = 0;
	m_nOffset = 0;
	m_Error = 0;
	m_Memory.Purge();
}

// Null is accepted for either one: CanRead and CanWrite test the pointer and then treat a shortage
// as a plain overflow.
void CUtlByteBuffer::SetOverflowFuncs(UtlByteBufferOverflowFunc_t getFunc, UtlByteBufferOverflowFunc_t putFunc)
{
	m_GetOverflowFunc = getFunc;
	m_PutOverflowFunc = putFunc;
}

// There is no further source of data by default, so bytes outside the window stay unreadable.
bool CUtlByteBuffer::DefaultGetOverflow(CUtlByteBuffer *, int)
{
	return false;
}

bool CUtlByteBuffer::DefaultPutOverflow(CUtlByteBuffer *pBuffer, int nSize)
{
	CUtlMemory<unsigned char> &memory = pBuffer->m_Memory;
	if (memory.IsExternallyAllocated())
	{
		if (!pBuffer->IsGrowable())
			return false;
		memory.ConvertToGrowableMemory(0);
	}
	// The memory index just past the write. With m_Put 10, m_nOffset 0 and nSize 4 it is 14, and a
	// block of 8 grows by 6. The 64-bit type keeps the sum from wrapping.
	long long needed = static_cast<long long>(pBuffer->m_Put) - pBuffer->m_nOffset + nSize;
	if (needed > INT_MAX - 1)
		return false;
	// Growing by the whole shortfall at once gives the same size as growing
	// one growth step at a time until the bytes fit.
	if (needed > memory.NumAllocated())
		memory.Grow(static_cast<int>(needed) - memory.NumAllocated());
	// Answers from the size actually reached, not from the request.
	return memory.NumAllocated() >= needed;
}

//-----------------------------------------------------------------------------
// Positions
//-----------------------------------------------------------------------------

void CUtlByteBuffer::SeekRead(SeekType_t type, int offset)
{
	// Worked out in 64 bits so that a large offset cannot wrap before the range test.
	long long pos;
	switch (type)
	{
	case SEEK_HEAD:
		pos = offset;
		break;
	case SEEK_CURRENT:
		pos = static_cast<long long>(m_Get) + offset;
		break;
	// The offset counts backwards from the end: with 100 bytes of data, 10 leads to position 90
	// and a negative offset leads past the end.
	case SEEK_TAIL:
		pos = static_cast<long long>(m_nMaxPut) - offset;
		break;
	default:
		return;
	}

	// The position just past the last byte is allowed; it is where a reader stands after consuming
	// everything.
	if (pos < 0 || pos > m_nMaxPut)
	{
		// A position past the end is kept, not pulled back: seeking to 150 in 100 bytes leaves
		// m_Get at 150 with the error set. A negative one becomes 0.
		m_Get = pos < 0 ? 0 : ClampToInt(pos);
		m_Error |= GET_OVERFLOW;
	}
	else
	{
		m_Get = static_cast<int>(pos);
		// A seek into range is how a caller recovers from a failed read. PUT_OVERFLOW is not
		// touched.
		m_Error &= ~GET_OVERFLOW;
	}
}

void CUtlByteBuffer::SeekWrite(SeekType_t type, int offset)
{
	long long pos;
	switch (type)
	{
	case SEEK_HEAD:
		pos = offset;
		break;
	case SEEK_CURRENT:
		pos = static_cast<long long>(m_Put) + offset;
		break;
	case SEEK_TAIL:
		pos = static_cast<long long>(m_nMaxPut) - offset;
		break;
	default:
		return;
	}

	// Seeking past the data is allowed here, unlike in SeekRead. The upper limit is INT_MAX - 1,
	// and a seek in range does not clear an earlier PUT_OVERFLOW.
	if (pos < 0 || pos >= INT_MAX)
	{
		m_Error |= PUT_OVERFLOW;
		pos = pos < 0 ? 0 : INT_MAX - 1;
	}

	// Saved first because GetTerminatedText raises m_nMaxPut to the new position and may also grow
	// the memory.
	int oldMaxPut = m_nMaxPut;
	m_Put = static_cast<int>(pos);
	GetTerminatedText();

	// Bytes skipped over become data: never leave them uninitialised.
	if (m_Put > oldMaxPut && !IsReadOnly())
	{
		// Moving from a maximum of 4 to position 10 clears bytes 4 to 9. The range is cut to the
		// window because the memory may not have grown as far as the new position.
		long long from = static_cast<long long>(oldMaxPut) - m_nOffset;
		long long to = static_cast<long long>(m_Put) - m_nOffset;
		if (from < 0)
			from = 0;
		if (to > m_Memory.NumAllocated())
			to = m_Memory.NumAllocated();
		if (to > from)
			memset(m_Memory.Base() + from, 0, static_cast<size_t>(to - from));
	}
}

//-----------------------------------------------------------------------------
// Raw access
//-----------------------------------------------------------------------------

bool CUtlByteBuffer::CanRead(int nSize)
{
	// The bit is sticky: after one failed read the following ones fail as well, so a caller can
	// check once after a whole sequence.
	if (m_Error & GET_OVERFLOW)
		return false;
	long long end = static_cast<long long>(m_Get) + nSize;
	// Memory beyond m_nMaxPut may be allocated but holds no data, so this is a failure the
	// callback is not asked about.
	if (nSize < 0 || m_Get < 0 || end > m_nMaxPut)
	{
		m_Error |= GET_OVERFLOW;
		return false;
	}
	// With m_nOffset 1000 and 256 bytes of memory, 16 bytes at 1200 end at index 216 and fit; at
	// 1250 they would end at 266 and do not.
	if (m_Get >= m_nOffset && end - m_nOffset <= m_Memory.NumAllocated())
		return true;
	// The window does not hold the bytes: the callback may bring them in.
	if (m_GetOverflowFunc && m_GetOverflowFunc(this, nSize))
	{
		// The callback may have changed the positions, the offset or the memory, so everything is
		// worked out again and its answer alone is not enough.
		end = static_cast<long long>(m_Get) + nSize;
		if (m_Get >= m_nOffset && end - m_nOffset <= m_Memory.NumAllocated())
			return true;
	}
	m_Error |= GET_OVERFLOW;
	return false;
}

bool CUtlByteBuffer::CanPeek(int nOffset, int nSize)
{
	if (m_Error & GET_OVERFLOW)
		return false;
	long long pos = static_cast<long long>(m_Get) + nOffset;
	if (pos < 0 || pos > INT_MAX)
		return false;
	// m_Get is moved for the duration of the call so that CanRead and its callback see the peeked
	// position.
	int savedGet = m_Get;
	m_Get = static_cast<int>(pos);
	bool ok = CanRead(nSize);
	m_Get = savedGet;
	// A failed peek is not an error. Clearing the bit loses nothing, since the first test showed
	// that it was not set on entry.
	m_Error &= ~GET_OVERFLOW;
	return ok;
}

bool CUtlByteBuffer::PeekAvailable(int nOffset, int &nSize)
{
	if (m_Error & GET_OVERFLOW)
	{
		nSize = 0;
		return false;
	}
	long long pos = static_cast<long long>(m_Get) + nOffset;
	// nSize is cut to the data left: with m_Get 90, nOffset 4 and 100 bytes of data, a request for
	// 128 becomes 6.
	long long available = static_cast<long long>(m_nMaxPut) - pos;
	if (pos < 0 || available <= 0 || nSize <= 0)
	{
		nSize = 0;
		return false;
	}
	if (nSize > available)
		nSize = static_cast<int>(available);
	// The callback is asked for the full amount first; only when that fails is the request reduced
	// to the part already in the window.
	if (CanPeek(nOffset, nSize))
		return true;
	// Keep to what the window holds.
	long long inWindow = static_cast<long long>(m_nOffset) + m_Memory.NumAllocated() - pos;
	if (pos >= m_nOffset && inWindow > 0)
	{
		if (nSize > inWindow)
			nSize = static_cast<int>(inWindow);
		return true;
	}
	nSize = 0;
	return false;
}

// The pointer leads into the buffer's own memory, so it must not be kept across a write that may
// grow the memory or a read that may move the window. Failure gives null and sets no error bit.
const void *CUtlByteBuffer::PeekRead(int nSize, int nOffset)
{
	if (!CanPeek(nOffset, nSize))
		return nullptr;
	return At(m_Get + nOffset);
}

// All or nothing: on failure the destination is left untouched and m_Get does not move.
bool CUtlByteBuffer::GetBytes(void *pMemory, int nSize)
{
	if (!CanRead(nSize))
		return false;
	if (nSize > 0)
		memcpy(pMemory, At(m_Get), static_cast<size_t>(nSize));
	m_Get += nSize;
	return true;
}

// Takes what there is, up to nSize. Reaching the end of the data gives a short count or 0, not an
// error.
int CUtlByteBuffer::GetUpTo(void *pMemory, int nSize)
{
	if (!PeekAvailable(0, nSize))
		return 0;
	memcpy(pMemory, At(m_Get), static_cast<size_t>(nSize));
	m_Get += nSize;
	return nSize;
}

bool CUtlByteBuffer::CanWrite(int nSize)
{
	if (m_Error & PUT_OVERFLOW)
		return false;
	// A refused write is a failure like any other overflow: flag it so that
	// callers checking the error bits see it.
	if (IsReadOnly() || nSize < 0 || m_Put < m_nOffset)
	{
		m_Error |= PUT_OVERFLOW;
		return false;
	}
	long long end = static_cast<long long>(m_Put) - m_nOffset + nSize;
	// Stopping one short of INT_MAX leaves a representable index for the terminator.
	if (end > INT_MAX - 1)
	{
		m_Error |= PUT_OVERFLOW;
		return false;
	}
	if (end <= m_Memory.NumAllocated())
		return true;
	if (m_PutOverflowFunc && m_PutOverflowFunc(this, nSize))
	{
		// Recomputed because the callback may have moved m_Put or m_nOffset, for example after
		// flushing the window.
		end = static_cast<long long>(m_Put) - m_nOffset + nSize;
		if (m_Put >= m_nOffset && end <= m_Memory.NumAllocated())
			return true;
	}
	m_Error |= PUT_OVERFLOW;
	return false;
}

// Writes the whole block or nothing. A null source or a size of 0 or less is ignored without
// setting an error.
void CUtlByteBuffer::PutBytes(const void *pMemory, int nSize)
{
	if (nSize <= 0 || !pMemory)
		return;
	if (!CanWrite(nSize))
		return;
	memcpy(At(m_Put), pMemory, static_cast<size_t>(nSize));
	m_Put += nSize;
	GetTerminatedText();
}

void CUtlByteBuffer::GetTerminatedText()
{
	// Overwriting earlier data leaves the end where it was, so its terminator must not be placed
	// in the middle.
	if (m_Put <= m_nMaxPut)
		return;
	if (!IsReadOnly() && !(m_Error & PUT_OVERFLOW))
	{
		// The terminator is a courtesy, not data: a fixed block of 8 bytes takes 8 data bytes and
		// goes without. The failed CanWrite sets PUT_OVERFLOW, which is taken back because the
		// data itself did fit.
		if (CanWrite(1))
			*At(m_Put) = 0;
		else
			m_Error &= ~PUT_OVERFLOW;
	}
	m_nMaxPut = m_Put;
}

void CUtlByteBuffer::WriteBytesSwapped(const void *pMemory, int nSize)
{
	if (nSize <= 0 || !pMemory)
		return;
	if (!CanWrite(nSize))
		return;
	unsigned char *pDest = At(m_Put);
	const unsigned char *pSrc = static_cast<const unsigned char *>(pMemory);
	if (m_nSwapBytes && nSize > 1)
	{
		// On a little-endian machine 0x01020304 lies in memory as 04 03 02 01 and is stored as 01
		// 02 03 04.
		for (int i = 0; i < nSize; ++i)
			pDest[i] = pSrc[nSize - 1 - i];
	}
	else
	{
		memcpy(pDest, pSrc, static_cast<size_t>(nSize));
	}
	m_Put += nSize;
	GetTerminatedText();
}

bool CUtlByteBuffer::GetTypeBin(void *pValue, int nSize)
{
	if (!CanRead(nSize))
	{
		// The typed readers return the value without looking at the result, so a failed read must
		// leave 0 in it.
		memset(pValue, 0, static_cast<size_t>(nSize));
		return false;
	}
	memcpy(pValue, At(m_Get), static_cast<size_t>(nSize));
	m_Get += nSize;
	return true;
}

//-----------------------------------------------------------------------------
// Peeks
//-----------------------------------------------------------------------------

int CUtlByteBuffer::PeekTerminated(int nOffset, char *pDest, int nMax)
{
	// PeekAvailable lowers n to what can be had. pDest needs nMax + 1 bytes, since the terminator
	// goes after the last one copied.
	int n = nMax;
	if (!PeekAvailable(nOffset, n))
	{
		pDest[0] = '\0';
		return 0;
	}
	memcpy(pDest, At(m_Get + nOffset), static_cast<size_t>(n));
	pDest[n] = '\0';
	return n;
}

// Counts without moving m_Get. Only a chunk that is white space throughout leads to another round:
// 300 blanks before a letter are counted as 128, 128 and 44.
int CUtlByteBuffer::CountWhiteSpace(int nOffset)
{
	int count = 0;
	for (;;)
	{
		int n = PEEK_CHUNK;
		if (!PeekAvailable(nOffset + count, n))
			break;
		const char *p = reinterpret_cast<const char *>(At(m_Get + nOffset + count));
		int i = 0;
		while (i < n && IsSpace(p[i]))
			++i;
		count += i;
		if (i < n)
			break;
	}
	return count;
}

int CUtlByteBuffer::PeekWhiteSpace(int nOffset)
{
	if (!IsText() || !IsValid())
		return 0;
	return CountWhiteSpace(nOffset);
}

int CUtlByteBuffer::PeekRunLength(int nOffset, bool bLine, bool &bZeroEnded)
{
	// For "ab", a newline and "cd", a line has length 3 because its newline counts, while a string
	// in text mode has length 2 because it stops before white space. In binary mode only a zero
	// byte or the end of the data ends a string.
	bZeroEnded = false;
	bool bText = IsText();
	int len = 0;
	for (;;)
	{
		int n = PEEK_CHUNK;
		if (!PeekAvailable(nOffset + len, n))
			break;
		const char *p = reinterpret_cast<const char *>(At(m_Get + nOffset + len));
		for (int i = 0; i < n; ++i)
		{
			char c = p[i];
			if (c == '\0')
			{
				bZeroEnded = true;
				return len + i;
			}
			if (bLine)
			{
				if (c == '\n')
					return len + i + 1;
			}
			else if (bText && IsSpace(c))
			{
				return len + i;
			}
		}
		len += n;
	}
	// An empty string that is present returned 0 inside the loop; getting here with nothing
	// counted means no data was left, which callers must tell apart.
	return len == 0 ? -1 : len;
}

int CUtlByteBuffer::PeekStringLength()
{
	if (!IsValid())
		return 0;
	// Skipped white space is left out of the result: two blanks and "abc" give 4, and white space
	// with nothing after it gives 0.
	int offset = IsText() ? CountWhiteSpace(0) : 0;
	bool bZeroEnded;
	int len = PeekRunLength(offset, false, bZeroEnded);
	return len < 0 ? 0 : len + 1;
}

int CUtlByteBuffer::PeekLineLength()
{
	if (!IsValid())
		return 0;
	bool bZeroEnded;
	int len = PeekRunLength(0, true, bZeroEnded);
	return len < 0 ? 0 : len + 1;
}

bool CUtlByteBuffer::PeekStringMatch(int nOffset, const char *pString, int nLen)
{
	if (!pString || nLen < 0)
		return false;
	if (!CanPeek(nOffset, nLen))
		return false;
	if (nLen == 0)
		return true;
	// The comparison is case-sensitive, unlike GetToken's, and ends early at a zero byte that both
	// sides share.
	return strncmp(reinterpret_cast<const char *>(At(m_Get + nOffset)), pString, static_cast<size_t>(nLen)) == 0;
}

int CUtlByteBuffer::PeekDelimitedStringLength(CUtlCharConversion *pConv)
{
	if (!IsText() || !pConv)
		return PeekStringLength();
	if (!IsValid())
		return 0;

	// Walk the string as GetDelimitedString would, then put everything back.
	int savedGet = m_Get;
	// Decoding may run off the end and set GET_OVERFLOW, which a peek must not leave behind.
	uint8 savedError = m_Error;
	int nDelimLen = pConv->GetDelimiterLength();
	int count = 0;
	m_Get += CountWhiteSpace(0);
	if (!PeekStringMatch(0, pConv->GetDelimiter(), nDelimLen))
	{
		m_Get = savedGet;
		return 0;
	}
	m_Get += nDelimLen;
	while (!(m_Error & GET_OVERFLOW))
	{
		if (PeekStringMatch(0, pConv->GetDelimiter(), nDelimLen))
			break;
		GetDelimitedChar(pConv);
		// The character that failed to read is not counted, so an unclosed string holding ab gives
		// 3.
		if (m_Error & GET_OVERFLOW)
			break;
		++count;
	}
	m_Get = savedGet;
	m_Error = savedError;
	return count + 1;
}

//-----------------------------------------------------------------------------
// Typed values
//-----------------------------------------------------------------------------

bool CUtlByteBuffer::ScanLong(int base, long long &value)
{
	// Set before anything can fail, because callers such as ReadInt32 ignore the result and use
	// the value.
	value = 0;
	m_Get += CountWhiteSpace(0);
	// strtoll needs terminated text, which the data of a read-only buffer need not be, so the
	// digits are scanned from a copy.
	char text[NUMBER_SCAN_CHARS + 1];
	int n = PeekTerminated(0, text, NUMBER_SCAN_CHARS);
	if (n == 0)
	{
		// Nothing left to read.
		m_Error |= GET_OVERFLOW;
		return false;
	}
	char *pEnd = nullptr;
	long long v = strtoll(text, &pEnd, base);
	// Text that is not a number, such as "abc", sets no error bit and is not consumed; only the
	// white space before it is gone.
	if (pEnd == text)
		return false;
	value = v;
	// Consumes just the characters that were used: "42,7" gives 42 and leaves the comma next.
	m_Get += static_cast<int>(pEnd - text);
	return true;
}

bool CUtlByteBuffer::ScanUnsigned(unsigned long long &value)
{
	value = 0;
	m_Get += CountWhiteSpace(0);
	char text[NUMBER_SCAN_CHARS + 1];
	int n = PeekTerminated(0, text, NUMBER_SCAN_CHARS);
	if (n == 0)
	{
		m_Error |= GET_OVERFLOW;
		return false;
	}
	char *pEnd = nullptr;
	// strtoull accepts a minus sign and negates in the unsigned type, so "-1" read through
	// GetUnsignedInt gives 4294967295.
	unsigned long long v = strtoull(text, &pEnd, 10);
	if (pEnd == text)
		return false;
	value = v;
	m_Get += static_cast<int>(pEnd - text);
	return true;
}

bool CUtlByteBuffer::ScanDouble(double &value)
{
	value = 0.0;
	m_Get += CountWhiteSpace(0);
	char text[NUMBER_SCAN_CHARS + 1];
	int n = PeekTerminated(0, text, NUMBER_SCAN_CHARS);
	if (n == 0)
	{
		m_Error |= GET_OVERFLOW;
		return false;
	}
	char *pEnd = nullptr;
	// Exponents are part of the number: "1.5e3x" gives 1500 and leaves the x.
	double v = strtod(text, &pEnd);
	if (pEnd == text)
		return false;
	value = v;
	m_Get += static_cast<int>(pEnd - text);
	return true;
}

// White space is not skipped, even in text mode. At the end of the data the result is 0 with
// GET_OVERFLOW set.
char CUtlByteBuffer::GetChar()
{
	// One raw character in either mode.
	char c;
	GetTypeBin(&c, 1);
	return c;
}

unsigned char CUtlByteBuffer::GetUnsignedChar()
{
	// Text mode reads a number, not a character: "65" gives 65. Larger numbers keep their low 8
	// bits, so "300" gives 44.
	if (IsText())
	{
		unsigned long long v;
		ScanUnsigned(v);
		return static_cast<unsigned char>(v);
	}
	unsigned char c;
	GetTypeBin(&c, 1);
	return c;
}

int16 CUtlByteBuffer::ReadInt16()
{
	if (IsText())
	{
		long long v;
		ScanLong(10, v);
		return static_cast<int16>(v);
	}
	int16 v;
	GetTypeBin(&v, sizeof(v));
	return v;
}

int32 CUtlByteBuffer::ReadInt32()
{
	if (IsText())
	{
		long long v;
		ScanLong(10, v);
		return static_cast<int32>(v);
	}
	int32 v;
	GetTypeBin(&v, sizeof(v));
	return v;
}

uint32 CUtlByteBuffer::GetUnsignedInt()
{
	if (IsText())
	{
		unsigned long long v;
		ScanUnsigned(v);
		return static_cast<uint32>(v);
	}
	uint32 v;
	GetTypeBin(&v, sizeof(v));
	return v;
}

float CUtlByteBuffer::GetFloat()
{
	if (IsText())
	{
		double v;
		ScanDouble(v);
		return static_cast<float>(v);
	}
	float v;
	GetTypeBin(&v, sizeof(v));
	return v;
}

double CUtlByteBuffer::GetDouble()
{
	if (IsText())
	{
		double v;
		ScanDouble(v);
		return v;
	}
	double v;
	GetTypeBin(&v, sizeof(v));
	return v;
}

// Indentation is written before the first character of a line, not right after the newline, so a
// PopTab between two lines already applies to the second.
void CUtlByteBuffer::PutChar(char c)
{
	if (WasLastCharacterNewline())
		PutTabs();
	PutBytes(&c, 1);
}

// Text mode prints the number without a separator, so 1 followed by 2 reads back as 12 unless the
// caller puts something between them.
void CUtlByteBuffer::PutUnsignedChar(unsigned char uc)
{
	if (IsText())
		PutFormatted("%u", static_cast<unsigned>(uc));
	else
		PutBytes(&uc, 1);
}

void CUtlByteBuffer::WriteInt16(int16 s)
{
	if (IsText())
		PutFormatted("%d", static_cast<int>(s));
	else
		WriteBytesSwapped(&s, sizeof(s));
}

void CUtlByteBuffer::PutInt(int32 i)
{
	if (IsText())
		PutFormatted("%d", static_cast<int>(i));
	else
		WriteBytesSwapped(&i, sizeof(i));
}

void CUtlByteBuffer::PutUnsignedInt(uint32 u)
{
	if (IsText())
		PutFormatted("%u", static_cast<unsigned>(u));
	else
		WriteBytesSwapped(&u, sizeof(u));
}

// In text mode %f keeps six decimals: 0.0000001 is written as 0.000000. Binary mode keeps the
// exact bits.
void CUtlByteBuffer::PutFloat(float f)
{
	if (IsText())
		PutFormatted("%f", static_cast<double>(f));
	else
		WriteBytesSwapped(&f, sizeof(f));
}

void CUtlByteBuffer::PutDouble(double d)
{
	if (IsText())
		PutFormatted("%f", d);
	else
		WriteBytesSwapped(&d, sizeof(d));
}

//-----------------------------------------------------------------------------
// Text output
//-----------------------------------------------------------------------------

bool CUtlByteBuffer::WasLastCharacterNewline() const
{
	// Being false in binary mode is what keeps the callers from putting tabs into binary data.
	if (!IsText() || m_Put <= 0)
		return false;
	// Looks at the byte before the write position, which need not be the end of the data after a
	// SeekWrite.
	long long idx = static_cast<long long>(m_Put) - 1 - m_nOffset;
	if (idx < 0 || idx >= m_Memory.NumAllocated())
		return false;
	return m_Memory.Base()[idx] == '\n';
}

void CUtlByteBuffer::PutTabs()
{
	if (m_Flags & AUTO_TABS_DISABLED)
		return;
	static const char s_Tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
	constexpr int nTabs = static_cast<int>(sizeof(s_Tabs) - 1);
	// Depths greater than the prepared row of tabs are written in several pieces.
	for (int n = m_nTab; n > 0; n -= nTabs)
		PutBytes(s_Tabs, n < nTabs ? n : nTabs);
}

void CUtlByteBuffer::PutText(const char *pString)
{
	if (!IsText())
	{
		// In binary mode the terminator is part of the data, since ReadString relies on it to find
		// the end. A null pointer is stored as an empty string.
		if (!pString)
		{
			char zero = '\0';
			PutBytes(&zero, 1);
		}
		else
		{
			PutBytes(pString, static_cast<int>(strlen(pString)) + 1);
		}
		return;
	}

	if (!pString)
		return;

	if ((m_Flags & AUTO_TABS_DISABLED) || m_nTab < 1)
	{
		PutBytes(pString, static_cast<int>(strlen(pString)));
		return;
	}

	if (WasLastCharacterNewline())
		PutTabs();

	const char *p = pString;
	// Each piece goes out with its newline, and tabs follow only if more text does. At depth 1,
	// "a" and "b" on two lines, each ended by a newline, leave the last newline without tabs.
	while (const char *pNewline = strchr(p, '\n'))
	{
		PutBytes(p, static_cast<int>(pNewline - p) + 1);
		p = pNewline + 1;
		if (*p == '\0')
			return;
		PutTabs();
	}
	PutBytes(p, static_cast<int>(strlen(p)));
}

void CUtlByteBuffer::PutFormatted(const char *pFormat, ...)
{
	va_list args;
	va_start(args, pFormat);
	PutFormattedV(pFormat, args);
	va_end(args);
}

void CUtlByteBuffer::PutFormattedV(const char *pFormat, va_list args)
{
	// Output is limited to 2047 characters; vsnprintf cuts off the rest. Going through PutText
	// adds the indentation in text mode and the terminator in binary mode.
	char text[2048];
	int len = vsnprintf(text, sizeof(text), pFormat, args);
	if (len < 0)
		return;
	PutText(text);
}

void CUtlByteBuffer::PutDelimitedChar(CUtlCharConversion *pConv, char c)
{
	if (!IsText() || !pConv)
	{
		PutChar(c);
		return;
	}

	// A length of 0 means the character has no escaped form and is written as it is.
	int len = pConv->GetConversionLength(c);
	if (len == 0)
	{
		PutChar(c);
		return;
	}

	// The tabs have to come before the escape character, or they would separate it from the text
	// that completes it.
	if (WasLastCharacterNewline())
		PutTabs();
	char esc = pConv->GetEscapeChar();
	PutBytes(&esc, 1);
	PutBytes(pConv->GetConversionString(c), len);
}

void CUtlByteBuffer::PutDelimitedString(CUtlCharConversion *pConv, const char *pString)
{
	if (!IsText() || !pConv)
	{
		PutText(pString);
		return;
	}

	if (WasLastCharacterNewline())
		PutTabs();
	PutBytes(pConv->GetDelimiter(), pConv->GetDelimiterLength());
	// In text mode a null string comes out as an empty pair of delimiters.
	if (pString)
	{
		for (const char *p = pString; *p; ++p)
			PutDelimitedChar(pConv, *p);
	}
	// A conversion that leaves newlines unescaped can end the contents with one, and then the
	// closing delimiter starts a new line.
	if (WasLastCharacterNewline())
		PutTabs();
	PutBytes(pConv->GetDelimiter(), pConv->GetDelimiterLength());
}

//-----------------------------------------------------------------------------
// Text input
//-----------------------------------------------------------------------------

void CUtlByteBuffer::ReadRun(char *pString, int nMaxChars, bool bLine)
{
	if (!IsValid())
	{
		if (nMaxChars > 0)
			pString[0] = '\0';
		return;
	}

	// A string in text mode starts after white space.
	int offset = (!bLine && IsText()) ? CountWhiteSpace(0) : 0;
	bool bZeroEnded;
	// Measured before m_Get moves, so offset still counts from the old position; afterwards
	// At(m_Get) is the first character of the run.
	int len = PeekRunLength(offset, bLine, bZeroEnded);
	m_Get += offset;
	if (len < 0)
	{
		if (nMaxChars > 0)
			pString[0] = '\0';
		m_Error |= GET_OVERFLOW;
		return;
	}

	// A destination of size 0 cannot hold even the terminator: it gets
	// nothing, but the string is still consumed. A cut string is consumed
	// whole either way.
	int nCopy = len;
	if (nMaxChars <= 0)
		nCopy = 0;
	else if (nCopy > nMaxChars - 1)
		nCopy = nMaxChars - 1;
	if (nCopy > 0)
		memcpy(pString, At(m_Get), static_cast<size_t>(nCopy));
	if (nMaxChars > 0)
		pString[nCopy] = '\0';
	// Moves by the full length and not by nCopy: "hello" read into 4 bytes stores "hel" and the
	// next read starts after the o.
	m_Get += len;

	// In binary mode the zero byte that ends the string belongs to it.
	if (!IsText() && bZeroEnded)
		++m_Get;
}

void CUtlByteBuffer::ReadString(char *pString, int nMaxChars)
{
	ReadRun(pString, nMaxChars, false);
}

// The newline that ends the line is stored with it when there is room.
void CUtlByteBuffer::ReadLine(char *pLine, int nMaxChars)
{
	ReadRun(pLine, nMaxChars, true);
}

char CUtlByteBuffer::GetDelimitedChar(CUtlCharConversion *pConv)
{
	if (!IsText() || !pConv)
		return GetChar();

	char c = GetChar();
	if (c != pConv->GetEscapeChar())
		return c;

	// Looks ahead by the longest conversion, then consumes only the length FindConversion reports:
	// for a backslash followed by n the result is a newline and m_Get moves one further character.
	int nMaxLen = pConv->MaxConversionLength();
	char text[256];
	if (nMaxLen > static_cast<int>(sizeof(text)) - 1)
		nMaxLen = static_cast<int>(sizeof(text)) - 1;
	if (nMaxLen <= 0 || PeekTerminated(0, text, nMaxLen) == 0)
		return '\0';

	int len = 0;
	char result = pConv->FindConversion(text, &len);
	m_Get += len;
	return result;
}

void CUtlByteBuffer::GetDelimitedString(CUtlCharConversion *pConv, char *pString, int nMaxChars)
{
	if (!IsText() || !pConv)
	{
		ReadString(pString, nMaxChars);
		return;
	}

	EatWhiteSpace();
	int nDelimLen = pConv->GetDelimiterLength();
	if (!PeekStringMatch(0, pConv->GetDelimiter(), nDelimLen))
		return;
	m_Get += nDelimLen;

	int nRead = 0;
	while (!(m_Error & GET_OVERFLOW))
	{
		// Tested before each character is decoded. An escaped delimiter is consumed whole by
		// GetDelimitedChar, so it never reaches this test and does not end the string.
		if (PeekStringMatch(0, pConv->GetDelimiter(), nDelimLen))
		{
			m_Get += nDelimLen;
			break;
		}
		char c = GetDelimitedChar(pConv);
		// Characters that do not fit are still decoded, so that m_Get ends up after the closing
		// delimiter.
		if (nRead < nMaxChars)
			pString[nRead++] = c;
	}

	if (nMaxChars > 0)
	{
		// A full destination gives up its last character for the terminator: "abcdef" read into 4
		// bytes ends as "abc".
		if (nRead >= nMaxChars)
			nRead = nMaxChars - 1;
		pString[nRead] = '\0';
	}
}

void CUtlByteBuffer::EatWhiteSpace()
{
	if (!IsText() || !IsValid())
		return;
	m_Get += CountWhiteSpace(0);
}

bool CUtlByteBuffer::EatCppComment()
{
	if (!IsText())
		return false;
	// The comment must start exactly at the read position; white space before it has to be eaten
	// first.
	const char *p = static_cast<const char *>(PeekRead(2));
	if (!p || p[0] != '/' || p[1] != '/')
		return false;
	m_Get += 2;

	// Skip through the end of the line (or of the data).
	for (;;)
	{
		int n = PEEK_CHUNK;
		if (!PeekAvailable(0, n))
			break;
		const void *pChunk = At(m_Get);
		const void *pNewline = memchr(pChunk, '\n', static_cast<size_t>(n));
		if (pNewline)
		{
			// The extra one takes the newline as well, so the next read starts on the following
			// line.
			m_Get += static_cast<int>(static_cast<const unsigned char *>(pNewline) - static_cast<const unsigned char *>(pChunk)) + 1;
			break;
		}
		m_Get += n;
	}
	return true;
}

// Searches forward from the read position and skips whatever comes before the token. On success
// m_Get stands after the token, otherwise it is put back.
bool CUtlByteBuffer::GetToken(const char *pToken)
{
	if (!pToken)
		return false;
	int len = static_cast<int>(strlen(pToken));
	int savedGet = m_Get;
	for (;;)
	{
		// Fails once fewer bytes than the token remain, which is how an unsuccessful search ends.
		const char *p = static_cast<const char *>(PeekRead(len));
		if (!p)
		{
			m_Get = savedGet;
			return false;
		}
		int i = 0;
		while (i < len && FoldAscii(p[i]) == FoldAscii(pToken[i]))
			++i;
		if (i == len)
		{
			m_Get += len;
			return true;
		}
		// Advancing one byte at a time finds overlapping candidates: "aab" is found in "aaab" at
		// index 1.
		++m_Get;
	}
}

bool CUtlByteBuffer::ParseToken(const char *pStartingDelim, const char *pEndingDelim, char *pString, int nMaxLen)
{
	// Taken before any white space is skipped, so a failure at any stage leaves the read position
	// as it was.
	int savedGet = m_Get;
	auto fail = [&]() {
		m_Get = savedGet;
		if (nMaxLen > 0)
			pString[0] = '\0';
		return false;
	};

	if (!pEndingDelim)
		return fail();

	m_Get += CountWhiteSpace(0);

	// The starting delimiter, ignoring case; white space in it matches any
	// run of white space.
	if (pStartingDelim)
	{
		for (const char *d = pStartingDelim; *d; ++d)
		{
			if (IsSpace(*d))
			{
				// The run may also be empty. Starting with "name = " and ending with ";", the text
				// "Name  = box ;" gives "box".
				m_Get += CountWhiteSpace(0);
				continue;
			}
			const char *p = static_cast<const char *>(PeekRead(1));
			if (!p || FoldAscii(*p) != FoldAscii(*d))
				return fail();
			++m_Get;
		}
	}

	// White space from here on belongs to the token, so a starting delimiter should end in a blank
	// if leading white space is unwanted.
	int tokenStart = m_Get;
	if (!GetToken(pEndingDelim))
		return fail();
	int tokenEnd = m_Get - static_cast<int>(strlen(pEndingDelim));
	int afterToken = m_Get;

	int len = tokenEnd - tokenStart;
	// The search may have moved the window past the start of the token, so the whole token is
	// requested again from its first byte.
	m_Get = tokenStart;
	const char *p = static_cast<const char *>(PeekRead(len));
	m_Get = afterToken;
	if (!p)
		return fail();
	// Trailing white space is removed before the length is cut to the destination, so it takes up
	// no room there.
	while (len > 0 && IsSpace(p[len - 1]))
		--len;
	if (nMaxLen > 0)
	{
		if (len > nMaxLen - 1)
			len = nMaxLen - 1;
		memcpy(pString, p, static_cast<size_t>(len));
		pString[len] = '\0';
	}
	return true;
}

int CUtlByteBuffer::ScanFormatted(const char *pFormat, ...)
{
	if (!IsText() || !pFormat)
		return 0;

	va_list args;
	va_start(args, pFormat);
	int count = 0;
	const char *f = pFormat;
	while (*f)
	{
		if (m_Error & GET_OVERFLOW)
			break;

		char c = *f++;
		if (IsSpace(c))
		{
			// A blank in the format matches any amount of white space, including none.
			EatWhiteSpace();
			continue;
		}

		if (c != '%')
		{
			// A literal character must match the next one.
			const char *p = static_cast<const char *>(PeekRead(1));
			if (!p)
			{
				// Running out of data is an error, while a character that differs merely ends the
				// scan and stays unread.
				m_Error |= GET_OVERFLOW;
				break;
			}
			if (*p != c)
				break;
			++m_Get;
			continue;
		}

		int width = 0;
		bool bWidth = false;
		while (*f >= '0' && *f <= '9')
		{
			bWidth = true;
			// Stops accumulating before the width can overflow; further digits are read but
			// ignored.
			if (width < 1000000)
				width = width * 10 + (*f - '0');
			++f;
		}

		char conv = *f;
		if (conv == '\0')
			break;
		++f;

		bool bStop = false;
		if (conv == 's')
		{
			// Without a width the destination's size is unknown: store
			// nothing and end the scan.
			if (!bWidth || width <= 0)
				break;
			char *pDest = va_arg(args, char *);
			// The width leaves out the terminator, so "%15s" needs a destination of 16 bytes. A
			// longer word is cut but consumed whole.
			ReadString(pDest, width + 1);
			if (m_Error & GET_OVERFLOW)
				break;
			++count;
			continue;
		}

		// The other conversions take no width.
		if (bWidth)
			break;

		switch (conv)
		{
		case 'c':
		{
			char *pDest = va_arg(args, char *);
			char ch;
			// Takes the next character even if it is white space, unlike the number conversions.
			if (!GetTypeBin(&ch, 1))
			{
				bStop = true;
				break;
			}
			*pDest = ch;
			++count;
			break;
		}
		case 'd':
		case 'i':
		case 'x':
		{
			int *pDest = va_arg(args, int *);
			long long v;
			// %i is decimal like %d, without detecting a prefix. A failed conversion leaves its
			// destination untouched: "%d %d" on "12 x" stores 12 and returns 1.
			if (!ScanLong(conv == 'x' ? 16 : 10, v))
			{
				bStop = true;
				break;
			}
			*pDest = static_cast<int>(v);
			++count;
			break;
		}
		case 'u':
		{
			unsigned int *pDest = va_arg(args, unsigned int *);
			unsigned long long v;
			if (!ScanUnsigned(v))
			{
				bStop = true;
				break;
			}
			*pDest = static_cast<unsigned int>(v);
			++count;
			break;
		}
		case 'f':
		{
			float *pDest = va_arg(args, float *);
			double v;
			if (!ScanDouble(v))
			{
				bStop = true;
				break;
			}
			*pDest = static_cast<float>(v);
			++count;
			break;
		}
		default:
			bStop = true;
			break;
		}
		// A break inside the switch leaves only the switch, so the flag carries the decision out
		// to the loop, and va_end is still reached.
		if (bStop)
			break;
	}
	va_end(args);
	return count;
}

//-----------------------------------------------------------------------------
// Line-end conversion
//-----------------------------------------------------------------------------

bool CUtlByteBuffer::ConvertCRLF(CUtlByteBuffer &dest)
{
	if (&dest == this || !IsText() || !dest.IsText())
		return false;
	// Equal line-end flags mean there is nothing to convert; dest is left as it was.
	if (ContainsCRLF() == dest.ContainsCRLF())
		return false;

	// The source's data as the window holds it.
	long long dataLen = static_cast<long long>(m_nMaxPut) - m_nOffset;
	if (dataLen > m_Memory.NumAllocated())
		dataLen = m_Memory.NumAllocated();
	if (dataLen < 0)
		dataLen = 0;
	int len = static_cast<int>(dataLen);
	const char *pSrc = reinterpret_cast<const char *>(m_Memory.Base());
	bool bFromCRLF = ContainsCRLF();

	// Characters removed (CR of each CR LF) or added (CR before each LF)
	// before a source position.
	auto mapPosition = [&](int pos) -> int {
		// Going from CR LF, the position of b in a, CR, LF, b moves from 3 to 2. In the other
		// direction the position of b in a, LF, b moves from 2 to 3. A CR without an LF after it
		// does not count.
		long long rel = static_cast<long long>(pos) - m_nOffset;
		if (rel < 0)
			rel = 0;
		long long upTo = rel < len ? rel : len;
		long long delta = 0;
		for (long long i = 0; i < upTo; ++i)
		{
			if (bFromCRLF)
			{
				if (pSrc[i] == '\r' && i + 1 < len && pSrc[i + 1] == '\n')
					--delta;
			}
			else if (pSrc[i] == '\n')
			{
				++delta;
			}
		}
		return ClampToInt(rel + delta);
	};
	int destGet = mapPosition(m_Get);
	int destPut = mapPosition(m_Put);

	// The error bits of dest are kept, so one that already has PUT_OVERFLOW takes nothing and the
	// result is false.
	dest.m_Get = 0;
	dest.m_Put = 0;
	dest.m_nMaxPut = 0;
	dest.m_nOffset = 0;
	// Only a first estimate: added CRs can need more room, which PutBytes then obtains if dest can
	// grow.
	dest.EnsureCapacity(len);
	if (!dest.IsReadOnly() && dest.m_Memory.NumAllocated() > 0)
		dest.m_Memory[0] = 0;

	int runStart = 0;
	for (int i = 0; i < len; ++i)
	{
		if (bFromCRLF)
		{
			if (pSrc[i] == '\r' && i + 1 < len && pSrc[i + 1] == '\n')
			{
				// For a, b, CR, LF, c this writes "ab" and starts the next run at the LF, so the
				// CR is the only byte dropped.
				dest.PutBytes(pSrc + runStart, i - runStart);
				runStart = i + 1; // the LF starts the next run
			}
		}
		else if (pSrc[i] == '\n')
		{
			dest.PutBytes(pSrc + runStart, i - runStart);
			// PutBytes adds no indentation, so the copy differs from the source in its line ends
			// only.
			dest.PutBytes("\r", 1);
			runStart = i; // the LF starts the next run
		}
	}
	dest.PutBytes(pSrc + runStart, len - runStart);

	dest.m_Get = destGet;
	// If dest ran out of room the mapped write position could lie past what was stored, so it is
	// held to the end of the data.
	if (destPut > dest.m_nMaxPut)
		destPut = dest.m_nMaxPut;
	dest.m_Put = destPut;
	return !(dest.m_Error & PUT_OVERFLOW);
}
