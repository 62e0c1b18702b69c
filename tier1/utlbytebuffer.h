// CUtlByteBuffer: the general-purpose growable byte buffer.
//
// A block of memory with independent read (get) and write (put) positions.
// In binary mode values move as raw little-endian bytes and strings are
// zero-terminated; in text mode numbers are printed and scanned as text,
// tokens are separated by white space, newlines are followed by automatic
// indentation and quoted strings use a CUtlCharConversion for escapes.
//
// Running out of data or room never aborts: it sets an error bit
// (PUT_OVERFLOW or GET_OVERFLOW), reads give 0 or empty texts and writes are
// dropped. Callers check IsValid() after a sequence of operations.
//
// In a writable buffer the byte after the highest written position is kept 0,
// so text written into the buffer is always terminated. A read-only buffer
// over external memory need not be terminated: no read looks past the data.
#pragma once

#include <cstdarg>

#include "tier0/platform.h"
#include "tier1/utlcharconversion.h"
#include "tier1/utlmemory.h"

class CUtlByteBuffer;

// Overflow callback: asked for nSize more bytes beyond the memory window at
// the current read (or write) position; answers whether they are there now.
typedef bool (*UtlByteBufferOverflowFunc_t)(CUtlByteBuffer *pBuffer, int nSize);

class CUtlByteBuffer
{
public:
	// Seek origins.
	enum SeekType_t
	{
		SEEK_HEAD = 0, // from the start
		SEEK_CURRENT, // from the current position
		SEEK_TAIL // back from the highest written position
	};

	// Mode flags.
	enum BufferFlags_t
	{
		TEXT_BUFFER = 0x1, // numbers and strings as text
		EXTERNAL_GROWABLE = 0x2, // external memory may be replaced by owned growable memory
		CONTAINS_CRLF = 0x4, // the text uses CR LF line ends
		READ_ONLY = 0x8, // every write is refused
		AUTO_TABS_DISABLED = 0x10, // no automatic indentation after newlines
	};

	// Error bits.
	enum ErrorFlags_t
	{
		PUT_OVERFLOW = 0x1,
		GET_OVERFLOW = 0x2,
		MAX_ERROR_FLAG = GET_OVERFLOW,
	};

	// Owned memory of initSize bytes (allocated at once when not 0).
	CUtlByteBuffer(int growSize = 0, int initSize = 0, int nFlags = 0);
	// Over caller memory that the buffer does not own. A read-only buffer
	// counts the whole size as data; otherwise the buffer starts empty.
	CUtlByteBuffer(const void *pBuffer, int size, int nFlags = 0);
	~CUtlByteBuffer() = default;

	CUtlByteBuffer(const CUtlByteBuffer &) = delete;
	CUtlByteBuffer &operator=(const CUtlByteBuffer &) = delete;

	// Mode.
	void SetBufferType(bool bIsText, bool bContainsCRLF);
	bool IsText() const { return (m_Flags & TEXT_BUFFER) != 0; }
	bool IsGrowable() const { return (m_Flags & EXTERNAL_GROWABLE) != 0; }
	bool ContainsCRLF() const { return IsText() && (m_Flags & CONTAINS_CRLF) != 0; }
	bool IsReadOnly() const { return (m_Flags & READ_ONLY) != 0; }
	bool IsExternallyAllocated() const { return m_Memory.IsExternallyAllocated(); }
	int GetFlags() const { return m_Flags; }

	// When set, the binary writers of 2-, 4- and 8-byte values store their
	// bytes in reverse order (the readers never reverse).
	void SetSwapBytes(bool bSwap) { m_nSwapBytes = bSwap ? 1 : 0; }
	bool IsSwappingBytes() const { return m_nSwapBytes != 0; }

	// Memory.
	void SetExternalBuffer(void *pMemory, int nSize, int nInitialPut, int nFlags = 0);
	void EnsureCapacity(int num);
	void ConvertToGrowable(int nGrowSize);
	void Purge();
	void SetOverflowFuncs(UtlByteBufferOverflowFunc_t getFunc, UtlByteBufferOverflowFunc_t putFunc);

	// The memory (at the window) and its size.
	void *Base() { return m_Memory.Base(); }
	const void *Base() const { return m_Memory.Base(); }
	int Size() const { return m_Memory.NumAllocated(); }

	// Error bits.
	bool IsValid() const { return m_Error == 0; }
	int GetErrorFlags() const { return m_Error; }

	// Positions (stream offsets).
	int TellGet() const { return m_Get; }
	int TellPut() const { return m_Put; }
	int TellMaxPut() const { return m_nMaxPut; }
	void SeekRead(SeekType_t type, int offset);
	void SeekWrite(SeekType_t type, int offset);

	// Automatic indentation depth (tabs written after each newline in text
	// mode).
	void PushTab() { ++m_nTab; }
	void PopTab()
	{
		if (m_nTab > 0)
			--m_nTab;
	}

	// Raw access.
	bool CanRead(int nSize);
	bool CanPeek(int nOffset, int nSize);
	bool PeekAvailable(int nOffset, int &nSize);
	const void *PeekRead(int nSize, int nOffset = 0);
	bool GetBytes(void *pMemory, int nSize);
	int GetUpTo(void *pMemory, int nSize);
	bool CanWrite(int nSize);
	void PutBytes(const void *pMemory, int nSize);
	// After a write: records a new highest written position and places its
	// terminator.
	void GetTerminatedText();

	// Typed values: raw bytes in binary mode, text in text mode.
	char GetChar();
	unsigned char GetUnsignedChar();
	int16 ReadInt16();
	int32 ReadInt32();
	uint32 GetUnsignedInt();
	float GetFloat();
	double GetDouble();

	void PutChar(char c);
	void PutUnsignedChar(unsigned char uc);
	void WriteInt16(int16 s);
	void PutInt(int32 i);
	void PutUnsignedInt(uint32 u);
	void PutFloat(float f);
	void PutDouble(double d);

	// Writes nSize bytes, reversed when the swap-bytes flag is set (the
	// binary writer of multi-byte values).
	void WriteBytesSwapped(const void *pMemory, int nSize);

	// Text output.
	void PutText(const char *pString);
	void PutFormatted(const char *pFormat, ...) __attribute__((format(printf, 2, 3)));
	void PutFormattedV(const char *pFormat, va_list args) __attribute__((format(printf, 2, 0)));
	void PutTabs();
	void PutDelimitedChar(CUtlCharConversion *pConv, char c);
	void PutDelimitedString(CUtlCharConversion *pConv, const char *pString);

	// Text input. A destination of size 0 receives nothing.
	void ReadString(char *pString, int nMaxChars);
	void ReadLine(char *pLine, int nMaxChars);
	char GetDelimitedChar(CUtlCharConversion *pConv);
	void GetDelimitedString(CUtlCharConversion *pConv, char *pString, int nMaxChars);
	void EatWhiteSpace();
	bool EatCppComment();
	// Number of white-space characters from the read position plus nOffset.
	int PeekWhiteSpace(int nOffset);
	// Buffer size needed for the next string / line (length plus one), 0
	// when no data remains.
	int PeekStringLength();
	int PeekLineLength();
	bool PeekStringMatch(int nOffset, const char *pString, int nLen);
	// Buffer size needed for the next delimited string (its converted length
	// plus one), 0 when none follows.
	int PeekDelimitedStringLength(CUtlCharConversion *pConv);
	bool GetToken(const char *pToken);
	bool ParseToken(const char *pStartingDelim, const char *pEndingDelim, char *pString, int nMaxLen);
	// Scans values as described by pFormat ("%c", "%d", "%i", "%x", "%u",
	// "%f", "%<width>s", blanks and literal characters); returns the number
	// of values stored. A "%s" without a width stores nothing and ends the
	// scan, since the destination's size would be unknown.
	int ScanFormatted(const char *pFormat, ...);

	// Copies this text buffer into pDest, converting between CR LF and
	// newline line ends (the two CR LF flags must differ).
	bool ConvertCRLF(CUtlByteBuffer &pDest);

	// The two global conversions.
	static CUtlCharConversion *GetCStringConversion();
	static CUtlCharConversion *GetNoEscConversion();

	// Default overflow callbacks.
	static bool DefaultGetOverflow(CUtlByteBuffer *pBuffer, int nSize);
	static bool DefaultPutOverflow(CUtlByteBuffer *pBuffer, int nSize);

private:
	// Reads a number from at most the next 128 characters of text (after
	// white space); false when none parses.
	bool ScanLong(int base, long long &value);
	bool ScanUnsigned(unsigned long long &value);
	bool ScanDouble(double &value);
	// Copies up to nMax available bytes at the read position + nOffset into
	// pDest and terminates it; returns the count copied.
	int PeekTerminated(int nOffset, char *pDest, int nMax);
	bool WasLastCharacterNewline() const;
	// Number of white-space characters at the read position + nOffset.
	int CountWhiteSpace(int nOffset);
	unsigned char *At(int nStreamPos) { return m_Memory.Base() + (nStreamPos - m_nOffset); }
	bool GetTypeBin(void *pValue, int nSize);
	// Length of the run at the read position + nOffset (without its end
	// mark); -1 when no data remains. bZeroEnded tells whether a zero byte
	// ended it.
	int PeekRunLength(int nOffset, bool bLine, bool &bZeroEnded);
	void ReadRun(char *pString, int nMaxChars, bool bLine);

	CUtlMemory<unsigned char> m_Memory;
	int32 m_Get;
	int32 m_Put;
	uint8 m_Error;
	uint8 m_Flags;
	uint8 m_nSwapBytes;
	int32 m_nTab;
	int32 m_nMaxPut;
	int32 m_nOffset;
	UtlByteBufferOverflowFunc_t m_GetOverflowFunc;
	UtlByteBufferOverflowFunc_t m_PutOverflowFunc;
};
