// Character conversions for quoted strings in text byte buffers.
//
// A conversion names an escape character, the delimiter that encloses a
// quoted string and, for each escaped character, the replacement text that
// follows the escape character. CUtlCStringConversion is the C-style backslash
// escape set; CUtlNoEscConversion has no escapes at all.
#pragma once

#include "tier0/platform.h"

class CUtlCharConversion
{
public:
	// One escape pair: the character and the text that stands for it after
	// the escape character.
	struct ConversionArray_t
	{
		char m_nActualChar;
		const char *m_pReplacementString;
	};

	CUtlCharConversion(char nEscapeChar, const char *pDelimiter, int nCount, const ConversionArray_t *pArray);
	virtual ~CUtlCharConversion() = default;

	char GetEscapeChar() const { return m_nEscapeChar; }
	const char *GetDelimiter() const { return m_pDelimiter; }
	int GetDelimiterLength() const { return m_nDelimiterLength; }

	// Replacement text of a character and its length (length 0 when the
	// character has no replacement).
	const char *GetConversionString(char c) const;
	int GetConversionLength(char c) const;

	// Length of the longest replacement text.
	int MaxConversionLength() const { return m_nMaxConversionLength; }

	// Finds the character whose replacement text starts pString (which must
	// be zero-terminated): returns it and sets *pLength to the replacement's
	// length; returns 0 with *pLength 0 when none matches.
	virtual char FindConversion(const char *pString, int *pLength);

protected:
	struct ConversionInfo_t
	{
		int m_nLength;
		const char *m_pReplacementString;
	};

	char m_nEscapeChar;
	const char *m_pDelimiter;
	int m_nDelimiterLength;
	int m_nCount;
	int m_nMaxConversionLength;
	char m_pList[256];
	ConversionInfo_t m_pReplacements[256];
};

// C-style escapes: the escaped character is found through a reverse table
// keyed by the (single) replacement character.
class CUtlCStringConversion : public CUtlCharConversion
{
public:
	CUtlCStringConversion(char nEscapeChar, const char *pDelimiter, int nCount, const ConversionArray_t *pArray);

	char FindConversion(const char *pString, int *pLength) override;

private:
	char m_pConversion[256];
};

// No escapes: nothing ever converts.
class CUtlNoEscConversion : public CUtlCharConversion
{
public:
	CUtlNoEscConversion(char nEscapeChar, const char *pDelimiter, int nCount, const ConversionArray_t *pArray)
		: CUtlCharConversion(nEscapeChar, pDelimiter, nCount, pArray)
	{
	}

	char FindConversion(const char *pString, int *pLength) override;
};
