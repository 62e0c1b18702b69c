// What the key-value sources (keyvalues.cpp and keyvalues_*.cpp) share: the
// key-value system, the character classes of the text form, the conversions both the tree and the
// text reader use, and the token buffer the text and binary readers read
// names into. Not part of the KeyValues interface.
#pragma once

#include <cstddef>

#include "vstdlib/ikeyvaluessystem.h"

namespace KeyValuesInternal
{
inline IKeyValuesSystem *KVSystem()
{
	return KeyValuesSystem();
}

// The C library's isspace set in the "C" locale.
constexpr unsigned char CHAR_SPACE = 0x1;
// Characters that end a bare token: zero, double quote, braces and white space.
constexpr unsigned char CHAR_BARE_END = 0x2;

struct CharClassTable
{
	unsigned char bits[256] = {};
	constexpr CharClassTable()
	{
		const char spaces[] = {' ', '\t', '\n', '\v', '\f', '\r'};
		for (char c : spaces)
			bits[static_cast<unsigned char>(c)] |= CHAR_SPACE | CHAR_BARE_END;
		bits[0] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('"')] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('{')] |= CHAR_BARE_END;
		bits[static_cast<unsigned char>('}')] |= CHAR_BARE_END;
	}
};
inline constexpr CharClassTable g_CharClass;

inline bool IsSpace(unsigned char c)
{
	return (g_CharClass.bits[c] & CHAR_SPACE) != 0;
}

// A key's text and value blocks come from the engine allocator, never from
// the module's own operator new: a key made in one library may be freed in
// another (the engine frees the messages a game library posted to a panel
// that is gone), and each library has its own operator new.
char *AllocValueBlock(size_t bytes);
void FreeValueBlock(void *block);
// A heap copy of a text (AllocValueBlock).
char *CopyText(const char *text, size_t len);
// Double to float without undefined behaviour for values beyond the range.
float DoubleToFloat(double value);
// strtol with a 32-bit long: values beyond the range are clamped.
int ParseLong32(const char *text, char **end);

// The token buffer of the text reader (one per library).
extern char s_pTokenBuf[1024];
} // namespace KeyValuesInternal
