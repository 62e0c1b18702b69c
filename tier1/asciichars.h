// ASCII-only character classes, case folding and case-insensitive
// comparison: the same answers whatever the C runtime's locale (the
// controls library switches the character category to the user's, which
// the foundation library's parsing and name matching must not follow).
#pragma once

inline int V_AsciiToLower(int c)
{
	return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
inline int V_AsciiToUpper(int c)
{
	return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}
inline bool V_AsciiIsSpace(int c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// strcasecmp of the "C" locale: ASCII letters folded to lower case, then
// the bytes' order; negative, 0 or positive.
inline int V_AsciiCaseCompare(const char *a, const char *b)
{
	for (;; ++a, ++b)
	{
		const int ca = V_AsciiToLower(static_cast<unsigned char>(*a));
		const int cb = V_AsciiToLower(static_cast<unsigned char>(*b));
		if (ca != cb || !ca)
			return ca - cb;
	}
}
