/*
 * Maps characters to their replacement text and back. The base constructor fills a table indexed
 * by character value, plus a list in the caller's order that the base FindConversion scans to get
 * from text to character. The C-string variant derives a reverse table from both, so its lookup is
 * a single array read, while the no-escape variant matches nothing.
 */
#include "tier1/utlcharconversion.h"

#include <cstring>

CUtlCharConversion::CUtlCharConversion(char nEscapeChar, const char *pDelimiter, int nCount, const ConversionArray_t *pArray)
{
	m_nEscapeChar = nEscapeChar;
	// Only the pointer is kept, here and for the replacement texts, so the caller's strings must
	// outlive this object.
	m_pDelimiter = pDelimiter ? pDelimiter : "";
	m_nDelimiterLength = static_cast<int>(strlen(m_pDelimiter));
	if (nCount < 0 || !pArray)
		nCount = 0;
	// m_pList has 256 slots; entries past that are dropped.
	if (nCount > 256)
		nCount = 256;
	m_nCount = nCount;
	m_nMaxConversionLength = 0;
	memset(m_pList, 0, sizeof(m_pList));
	for (ConversionInfo_t &info : m_pReplacements)
	{
		info.m_nLength = 0;
		info.m_pReplacementString = nullptr;
	}

	for (int i = 0; i < nCount; ++i)
	{
		// Plain char may be signed: '\xE9' would index at -23, but the cast makes it 233.
		unsigned char c = static_cast<unsigned char>(pArray[i].m_nActualChar);
		const char *pReplacement = pArray[i].m_pReplacementString ? pArray[i].m_pReplacementString : "";
		m_pList[i] = static_cast<char>(c);
		// If a character is listed twice, the later text replaces the earlier one.
		ConversionInfo_t &info = m_pReplacements[c];
		info.m_pReplacementString = pReplacement;
		info.m_nLength = static_cast<int>(strlen(pReplacement));
		if (info.m_nLength > m_nMaxConversionLength)
			m_nMaxConversionLength = info.m_nLength;
	}
}

const char *CUtlCharConversion::GetConversionString(char c) const
{
	// Null for a character that was never listed, but "" for one listed with null text.
	return m_pReplacements[static_cast<unsigned char>(c)].m_pReplacementString;
}

int CUtlCharConversion::GetConversionLength(char c) const
{
	return m_pReplacements[static_cast<unsigned char>(c)].m_nLength;
}

char CUtlCharConversion::FindConversion(const char *pString, int *pLength)
{
	// The first match in list order wins, so "n" listed before "nt" hides the longer text.
	for (int i = 0; i < m_nCount; ++i)
	{
		const ConversionInfo_t &info = m_pReplacements[static_cast<unsigned char>(m_pList[i])];
		// A character without replacement text cannot be recognised.
		if (info.m_nLength == 0)
			continue;
		if (strncmp(pString, info.m_pReplacementString, static_cast<size_t>(info.m_nLength)) == 0)
		{
			*pLength = info.m_nLength;
			return m_pList[i];
		}
	}
	*pLength = 0;
	return '\0';
}

CUtlCStringConversion::CUtlCStringConversion(char nEscapeChar, const char *pDelimiter, int nCount, const ConversionArray_t *pArray)
	: CUtlCharConversion(nEscapeChar, pDelimiter, nCount, pArray)
{
	memset(m_pConversion, 0, sizeof(m_pConversion));
	for (int i = 0; i < m_nCount; ++i)
	{
		const ConversionInfo_t &info = m_pReplacements[static_cast<unsigned char>(m_pList[i])];
		// An empty text would register under the terminator's slot; skipping it keeps slot 0
		// clear, so an empty pString finds nothing.
		if (info.m_nLength > 0)
			m_pConversion[static_cast<unsigned char>(info.m_pReplacementString[0])] = m_pList[i];
	}
}

char CUtlCStringConversion::FindConversion(const char *pString, int *pLength)
{
	char c = m_pConversion[static_cast<unsigned char>(pString[0])];
	*pLength = (c != '\0') ? 1 : 0;
	return c;
}

char CUtlNoEscConversion::FindConversion(const char *, int *pLength)
{
	*pLength = 0;
	return '\0';
}
