// Text, path and memory helpers used everywhere in place of the C library's
// raw functions.
//
// Common rules:
// - Every function that writes text into a caller's buffer takes the
//   buffer's size (in bytes unless said otherwise), never writes past it and
//   leaves a terminated text whenever the size is at least 1; what does not
//   fit is cut.
// - Case-insensitive comparisons fold ASCII letters only.
// - Paths accept '/' and '\\'; composed and normalised paths use '\\'.
// - Pointers are checked through tier0's pointer checks (assertions that do
//   nothing in a release build).
#pragma once

#include <cstdarg>
#include <cstddef>

#include "tier0/platform.h"
#include "tier1/utlvector.h"

// ---------------------------------------------------------------------------
// Copying and formatting

// Copies at most size - 1 characters and terminates (nothing is written when
// size is below 1).
void V_CopyString(char *buffer, const char *text, int size);
// Copies the whole text with its terminator; the caller guarantees the room.
void V_CopyUnbounded(char *buffer, const char *text);
// Copies at most sizeInBytes / 2 - 1 wide characters and terminates.
void V_CopyWide(wchar *buffer, const wchar *text, int sizeInBytes);
// Appends at most count characters of text (all of it when count is
// negative), cut so that the buffer stays terminated within its size.
// Returns buffer.
char *V_AppendString(char *buffer, const char *text, int size, int count = -1);
// A heap copy (new char[]) of at most count characters of text (all of it
// when count is negative), terminated. The caller frees it with delete[].
char *V_DuplicateN(const char *text, int count);
// printf-style formatting. When the output does not fit together with its
// terminator it is cut, the buffer is terminated at its last byte and the
// result is size; otherwise the result is the number of characters written.
int V_FormatToBuffer(char *buffer, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int V_FormatToBufferV(char *buffer, int size, const char *format, va_list args) __attribute__((format(printf, 3, 0)));
// A readable byte count: " bytes", " KB" or " MB" (units of 1024 with
// binaryUnits, else of 1000), whole values without decimals, commas between
// digit groups. The text lives in one of 8 static buffers used in turn.
const char *V_FormatByteSize(float bytes, int decimals, bool binaryUnits);
// The value with commas between groups of three digits ("-1,234,567"), in
// one of 8 static buffers used in turn.
const char *V_FormatInt64WithCommas(int64 value);
// Each byte as two lower-case hexadecimal digits, appended while they fit;
// the buffer is always terminated.
void V_BytesToHex(const void *memory, int count, char *buffer, int size);
// Clears the buffer, then turns pairs of hexadecimal digits into bytes (first
// digit the high half), for at most length / 2 pairs and at most size bytes.
// The text ends at its terminator even when length says more. A character
// that is not a hexadecimal digit counts as the digit 0.
void V_HexToBytes(const char *text, int length, void *buffer, int size);
// Only when the text contains a '.': removes trailing '0' characters
// (keeping at least one character), then a trailing '.'.
void V_StripTrailingZeros(char *text);

// ---------------------------------------------------------------------------
// Comparing and searching

int V_StrLen(const char *text);
int V_WideLen(const wchar *text);
// Byte comparison: -1, 0 or 1.
int V_Compare(const char *a, const char *b);
// 0 when equal, else -1.
int V_WideCompare(const wchar *a, const wchar *b);
// Byte comparison of at most n characters: -1, 0 or 1.
int V_CompareN(const char *a, const char *b, int n);
// Case-insensitive comparisons (a-z folded onto A-Z): -1, 0 or 1 by the
// folded values. V_CompareNoCase compares at most 99999 characters.
int V_CompareNoCase(const char *a, const char *b);
int V_CompareNoCaseN(const char *a, const char *b, int n);
int V_CompareNoCaseBounded(const char *a, const char *b, int n);
// The C library's case-insensitive comparison.
int V_CompareNoCaseCrt(const char *a, const char *b);

// The C library's substring search.
const char *V_Find(const char *text, const char *part);
inline char *V_Find(char *text, const char *part) { return const_cast<char *>(V_Find(static_cast<const char *>(text), part)); }
// The first place where part occurs, ASCII letters folded (not the locale's);
// null when absent or when either pointer is null. An empty part is found at
// the start. The Checked form also runs the pointer checks.
const char *V_FindNoCase(const char *text, const char *part);
const char *V_FindNoCaseChecked(const char *text, const char *part);
// The same, where the occurrence must lie within the first n characters.
const char *V_FindNoCaseBounded(const char *text, const char *part, int n);
inline char *V_FindNoCase(char *text, const char *part) { return const_cast<char *>(V_FindNoCase(static_cast<const char *>(text), part)); }
inline char *V_FindNoCaseChecked(char *text, const char *part)
{
	return const_cast<char *>(V_FindNoCaseChecked(static_cast<const char *>(text), part));
}
inline char *V_FindNoCaseBounded(char *text, const char *part, int n)
{
	return const_cast<char *>(V_FindNoCaseBounded(static_cast<const char *>(text), part, n));
}
// Pointer to the last occurrence of the character, or null.
const char *V_FindLastChar(const char *text, char character);
inline char *V_FindLastChar(char *text, char character) { return const_cast<char *>(V_FindLastChar(static_cast<const char *>(text), character)); }
// Pointer to the first occurrence within n characters (stopping at the
// terminator), or null.
const char *V_FindCharBounded(const char *text, char character, int n);
inline char *V_FindCharBounded(char *text, char character, int n)
{
	return const_cast<char *>(V_FindCharBounded(static_cast<const char *>(text), character, n));
}

// Number parsing: optional '-', then "0x"/"0X" and hexadecimal digits, or an
// apostrophe and one character (its code, 0-255), or decimal digits; stops at
// the first other character. Text that is no number gives 0. Integer
// arithmetic wraps modulo 2^32 on overlong digit strings.
int V_ParseInt(const char *text);
// As V_ParseInt, with one decimal point allowed in the decimal form.
float V_ParseFloat(const char *text);

// A 256-entry membership table (token break sets).
struct characterset_t
{
	char set[256];
};
// Fills the table with 1 for every character of the text and 0 elsewhere.
void V_MakeCharacterSet(characterset_t *set, const char *characters);

// ---------------------------------------------------------------------------
// Case and substrings

// Lower-cases the ASCII letters in place (not the locale's); null gives null.
char *V_ToLower(char *text);
// The C library's in-place lower- and upper-casing.
char *V_ToLowerCrt(char *text);
char *V_ToUpper(char *text);
// The characters from start up to (not including) end. A negative start or
// end counts from the end (length - (-value modulo length)); an end beyond
// the length is taken modulo the length; a start at or beyond the length, or
// not below the end, gives the empty text.
void V_Slice(const char *text, int start, int end, char *buffer, int size);
// The first count characters (the whole text when it is not longer).
void V_Left(const char *text, int count, char *buffer, int size);
// The last count characters (the whole text when it is not longer).
void V_Right(const char *text, int count, char *buffer, int size);
// Copies text into the buffer with every occurrence of find replaced by
// replacement (searching case-sensitively or not); false when the output was
// cut. An empty find text replaces nothing.
bool V_ReplaceText(const char *text, const char *find, const char *replacement, char *buffer, int size, bool caseSensitive);
// Empties the vector (freeing its memory), then appends heap copies
// (new char[]) of the non-empty pieces between occurrences of any of the
// separators (found ignoring case; the earliest wins, the first listed on a
// tie; empty separators are ignored). The caller frees the copies.
void V_SplitString(const char *text, const char **separators, int count, CUtlVector<char *> &out);
void V_SplitStringOne(const char *text, const char *separator, CUtlVector<char *> &out);

// ---------------------------------------------------------------------------
// Wide text (UTF-16) <-> UTF-8

// Converts count bytes of text (-1: the terminated text with its terminator)
// into at most bufferCount wide characters. Returns the number of wide
// characters written (the number needed when bufferCount is 0); 0 and an
// empty buffer on failure.
int V_Utf8ToWide(const char *text, int count, wchar *buffer, int bufferCount);
// Converts count wide characters (-1: the terminated text with its
// terminator) into at most size bytes. Returns the number of bytes written
// (needed when size is 0); 0 and an empty buffer on failure.
int V_WideToUtf8(const wchar *text, int count, char *buffer, int size);
// Convert a whole terminated text, cutting it (at a character boundary) to
// the buffer, which is always terminated at its end. Return the number of
// units written including the terminator.
int V_Utf8ToWideBounded(const char *text, wchar *buffer, int sizeInBytes);
int V_WideToUtf8Bounded(const wchar *text, char *buffer, int size);

// ---------------------------------------------------------------------------
// Memory (the C library's functions with pointer checks; a count below 1
// does nothing)

void V_MemSet(void *dest, int value, int count);
void V_MemCopy(void *dest, const void *src, int count);
void V_MemMove(void *dest, const void *src, int count);
// 0 when equal, else -1 or 1 by the first differing byte.
int V_MemCompare(const void *a, const void *b, int count);

// ---------------------------------------------------------------------------
// Paths

// True when the path starts with a character followed by ':', or with '/'
// or '\\'.
bool V_IsAbsolutePath(const char *path);
// Every '/' and '\\' becomes the separator.
void V_SetPathSeparators(char *path, char separator);
// Appends '\\' unless the path is empty or already ends in '/' or '\\'.
// Fatal ("V_AppendSlash: ran out of space on %s.") when there is no room.
void V_AppendSlash(char *path, int size);
// Removes one trailing '/' or '\\'.
void V_StripTrailingSlash(char *path);
// Cuts a path of at least 2 characters at its last separator (searching from
// the final character down to the second); without one it becomes empty.
void V_CutLastPathElement(char *path);
// Removes the last directory: false for an empty path, "./" or ".\\";
// otherwise ignores one trailing separator, cuts after the previous one and
// normalises separators to '\\'; a path without one becomes ".\\".
bool V_StripLastDir(char *path, int size);
// The text after the last separator (the whole path when there is none).
const char *V_FileNamePart(const char *path);
inline char *V_FileNamePart(char *path) { return const_cast<char *>(V_FileNamePart(static_cast<const char *>(path))); }
// Copies the path up to and including its last separator (a separator in the
// last position does not count); false when nothing was copied.
bool V_CopyDirectoryPart(const char *path, char *buffer, int size);
// The last path element without its extension.
void V_FileBaseName(const char *path, char *buffer, int size);
// The text after the last '.' that is not the path's final character; null
// when there is none or when a separator follows it directly.
const char *V_FindExtension(const char *path);
inline char *V_FindExtension(char *path) { return const_cast<char *>(V_FindExtension(static_cast<const char *>(path))); }
// Copies V_FindExtension's result, or the empty text.
void V_CopyExtension(const char *path, char *buffer, int size);
// Copies the path without the part from its last '.', when that '.' lies in
// the last path element; otherwise the path unchanged. buffer may be path.
void V_StripExtension(const char *path, char *buffer, int size);
// Appends the extension unless the last path element (not counting the
// path's first character) holds a '.'.
void V_AppendDefaultExtension(char *path, const char *extension, int size);
// V_StripExtension in place, then V_AppendDefaultExtension.
void V_ReplaceExtension(char *path, const char *extension, int size);
// directory + '\\' + file, separators normalised to '\\'.
void V_ComposePath(const char *directory, const char *file, char *buffer, int size);
// Removes "./" elements, a trailing "\\." and resolves ".." elements; false
// when a ".." has no element before it to cancel. Separators become '\\'.
bool V_RemoveDotSlashes(char *path);
// An absolute version of path: relative paths go under base when it is
// absolute, else under the current directory (and base when given). Fatal
// when the current directory cannot be read or a ".." goes past the root.
void V_MakeAbsolutePath(char *buffer, int size, const char *path, const char *base = nullptr);
