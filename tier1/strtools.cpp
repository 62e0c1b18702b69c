// Text, path and memory helpers.
#include "tier1/strtools.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "tier0/dbg.h"
#include "tier0/sys.h"
#include "tier1/asciichars.h"

namespace
{
// Works on caller-supplied buffers through a few file-local helpers: BoundedLen measures without
// passing a limit, CopyCut does the cut-and-terminate step, and FoldCase and HexDigitValue handle
// single characters. Larger operations are built from smaller ones; V_MakeAbsolutePath, for
// instance, joins with V_AppendSlash and V_AppendString, then resolves dots with
// V_RemoveDotSlashes. The only state kept between calls is the rotating buffer set behind the two
// number formatters. Sizes and counts are signed, so the copy helpers and memory wrappers test for
// values below 1 before casting to size_t. Heap texts handed out come from V_DuplicateN and belong
// to the caller.
inline bool IsPathSeparator(char c)
{
	return c == '/' || c == '\\';
}

// ASCII folding: the answers must not follow the locale the controls
// library sets for the user.
inline int FoldCase(char c)
{
	return V_AsciiToLower(static_cast<unsigned char>(c));
}

// strcmp, strncmp and memcmp promise only the sign of their result, so callers that document -1, 0
// or 1 pass it through here.
inline int Sign(int v)
{
	return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Length of text, looking at no more than max characters.
inline int BoundedLen(const char *text, int max)
{
	// A negative max cast to size_t would become a huge limit, so it is answered here.
	if (max <= 0)
		return 0;
	return static_cast<int>(strnlen(text, static_cast<size_t>(max)));
}

// Copies length characters (already known to exist) and terminates, cut to
// the buffer size.
inline void CopyCut(char *buffer, int size, const char *text, int length)
{
	// length must not be negative, because it becomes the index of the terminator below.
	if (size <= 0)
		return;
	if (length > size - 1)
		length = size - 1;
	// memmove rather than memcpy, because V_StripExtension may be given the same memory as source
	// and destination.
	if (length > 0)
		memmove(buffer, text, static_cast<size_t>(length));
	buffer[length] = '\0';
}

// The rotating static buffers of the number formatters.
char *NextFormatBuffer()
{
	static char s_Buffers[8][32];
	static int s_Current = 0;
	char *out = s_Buffers[s_Current];
	// The mask wraps 7 back to 0 and works only while the number of buffers is a power of two. The
	// ninth call reuses the first buffer, so a result must be used or copied before eight more
	// formatter calls, of either kind.
	s_Current = (s_Current + 1) & 7;
	return out;
}

int HexDigitValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	// The number parsers end their hexadecimal loops on -1, while V_HexToBytes turns it into the
	// digit 0.
	return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Copying and formatting

void V_CopyString(char *buffer, const char *text, int size)
{
	if (size <= 0)
		return;
	AssertValidWritePtr(buffer, size);
	AssertValidStringPtr(text);
	// The source is measured only up to size - 1 characters, so a long text costs no more than the
	// buffer it goes into. With size 1 the length is 0 and just the terminator is written.
	CopyCut(buffer, size, text, BoundedLen(text, size - 1));
}

void V_CopyUnbounded(char *buffer, const char *text)
{
	AssertValidWritePtr(buffer);
	AssertValidStringPtr(text);
	strcpy(buffer, text);
}

void V_CopyWide(wchar *buffer, const wchar *text, int sizeInBytes)
{
	// The size is in bytes and an odd trailing byte is dropped: 10 bytes give 5 units, which hold
	// 4 characters and the terminator.
	int maxChars = sizeInBytes / static_cast<int>(sizeof(wchar));
	if (maxChars <= 0)
		return;
	AssertValidWritePtr(buffer, sizeInBytes);
	AssertValidReadPtr(text);
	int i = 0;
	for (; i < maxChars - 1 && text[i]; ++i)
		buffer[i] = text[i];
	buffer[i] = 0;
}

char *V_AppendString(char *buffer, const char *text, int size, int count)
{
	if (size <= 0)
		return buffer;
	AssertValidWritePtr(buffer, size);
	AssertValidStringPtr(text);
	int destLen = BoundedLen(buffer, size);
	if (destLen >= size)
	{
		// Not terminated within its size: terminate at the last byte.
		buffer[size - 1] = '\0';
		return buffer;
	}
	// One byte is set aside for the terminator. With size 8 and "abc" in the buffer, room is 4, so
	// appending "defgh" gives "abcdefg" with the terminator in the last byte.
	int room = size - 1 - destLen;
	int want = count < 0 ? room : (count < room ? count : room);
	int len = BoundedLen(text, want);
	if (len > 0)
		memcpy(buffer + destLen, text, static_cast<size_t>(len));
	buffer[destLen + len] = '\0';
	return buffer;
}

char *V_DuplicateN(const char *text, int count)
{
	AssertValidStringPtr(text);
	// The whole text is measured even for a small count, so it must be terminated. V_SplitString
	// relies on count to copy a piece out of the middle of a longer text.
	int len = static_cast<int>(strlen(text));
	if (count >= 0 && count < len)
		len = count;
	char *copy = new char[len + 1];
	memcpy(copy, text, static_cast<size_t>(len));
	copy[len] = '\0';
	return copy;
}

int V_FormatToBuffer(char *buffer, int size, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	int result = V_FormatToBufferV(buffer, size, format, args);
	va_end(args);
	return result;
}

// Consumes args, so a caller that needs the arguments again must make its own va_copy first.
int V_FormatToBufferV(char *buffer, int size, const char *format, va_list args)
{
	if (size <= 0)
		return 0;
	AssertValidWritePtr(buffer, size);
	AssertValidStringPtr(format);
	int len = vsnprintf(buffer, static_cast<size_t>(size), format, args);
	// vsnprintf returns the length the full output would have had. Writing "12345" into 4 bytes
	// returns 5, leaves "123" and reports 4; output that fits reports at most size - 1, so a
	// result equal to size always means it was cut.
	if (len < 0 || len >= size)
	{
		buffer[size - 1] = '\0';
		return size;
	}
	return len;
}

const char *V_FormatByteSize(float bytes, int decimals, bool binaryUnits)
{
	char *out = NextFormatBuffer();
	const float unit = binaryUnits ? 1024.0f : 1000.0f;
	float value = bytes;
	const char *suffix;
	// The comparisons are strict, so a value of exactly one unit stays in the smaller one: 1024
	// binary bytes print as "1,024 bytes". Negative values fall through to bytes whatever their
	// size.
	if (value > unit * unit)
	{
		value /= unit * unit;
		suffix = " MB";
	}
	else if (value > unit)
	{
		value /= unit;
		suffix = " KB";
	}
	else
		suffix = " bytes";

	// Formatted into a roomy scratch buffer first: the commas go in on the
	// way to the 32-byte result, which cuts what does not fit.
	char text[128];
	// The tolerance is applied after scaling, so 2048 binary bytes become "2 KB" whatever decimals
	// says.
	if (fabsf(value - truncf(value)) < 0.00001f)
	{
		// A whole number is printed as one. "%.0f" of the truncated value
		// gives the same digits as an integer conversion, without its range
		// limit.
		V_FormatToBuffer(text, sizeof(text), "%.0f%s", static_cast<double>(truncf(value)), suffix);
	}
	else
	{
		char format[32];
		// Builds the real format in a first pass: with decimals 2 it yields "%.2f%s", and 1536
		// binary bytes then print as "1.50 KB". The clamp to 0..60 bounds the length of the number
		// in the scratch buffer.
		V_FormatToBuffer(format, sizeof(format), "%%.%if%s", decimals < 0 ? 0 : (decimals > 60 ? 60 : decimals), "%s");
		V_FormatToBuffer(text, sizeof(text), format, static_cast<double>(value), suffix);
	}

	// Commas between groups of three digits of the integer part.
	int digitsStart = text[0] == '-' ? 1 : 0;
	// Finds the end of the integer part, skipping a leading '-', so that decimals and the suffix
	// get no commas.
	int digitsEnd = digitsStart;
	while (text[digitsEnd] >= '0' && text[digitsEnd] <= '9')
		++digitsEnd;
	int o = 0;
	for (int i = 0; text[i] && o < 31; ++i)
	{
		// A comma goes in where the digits left are a multiple of three. For "1234567" digitsEnd
		// is 7, so commas precede indexes 1 and 4, giving "1,234,567". The test i > digitsStart
		// prevents a leading comma.
		if (i > digitsStart && i < digitsEnd && (digitsEnd - i) % 3 == 0)
		{
			out[o++] = ',';
			// The comma may have taken the last free place; byte 31 is kept for the terminator.
			if (o >= 31)
				break;
		}
		out[o++] = text[i];
	}
	out[o] = '\0';
	return out;
}

const char *V_FormatInt64WithCommas(int64 value)
{
	char *out = NextFormatBuffer();
	// The magnitude in unsigned arithmetic, so that the most negative value
	// has one too.
	uint64 magnitude = value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
	// A 64-bit magnitude has at most 20 digits, which makes 7 groups, so 8 entries are enough.
	int groups[8];
	int count = 0;
	// A do loop, so that zero still produces one group and prints as "0". Groups come out lowest
	// first: 1234567 gives 567, 234, 1.
	do
	{
		groups[count++] = static_cast<int>(magnitude % 1000);
		magnitude /= 1000;
	} while (magnitude != 0);

	int o = 0;
	if (value < 0)
		out[o++] = '-';
	// The top group is printed without padding and the rest with three digits, so 1000005 becomes
	// "1,000,005" and keeps its inner zeros.
	o += snprintf(out + o, static_cast<size_t>(32 - o), count > 1 ? "%d," : "%d", groups[count - 1]);
	for (int g = count - 2; g >= 0; --g)
		o += snprintf(out + o, static_cast<size_t>(32 - o), g > 0 ? "%03d," : "%03d", groups[g]);
	return out;
}

void V_BytesToHex(const void *memory, int count, char *buffer, int size)
{
	if (size <= 0)
		return;
	AssertValidWritePtr(buffer, size);
	buffer[0] = '\0';
	if (count <= 0)
		return;
	AssertValidReadPtr(memory, count);
	static const char kDigits[] = "0123456789abcdef";
	const uint8 *bytes = static_cast<const uint8 *>(memory);
	int o = 0;
	// Both digits of a byte must fit along with the terminator, so a byte is never half written. A
	// size of 5 takes two bytes; a size of 4 takes only one.
	for (int i = 0; i < count && o + 2 < size; ++i)
	{
		buffer[o++] = kDigits[bytes[i] >> 4];
		buffer[o++] = kDigits[bytes[i] & 0xF];
	}
	buffer[o] = '\0';
}

void V_HexToBytes(const char *text, int length, void *buffer, int size)
{
	if (size <= 0)
		return;
	AssertValidWritePtr(buffer, size);
	AssertValidStringPtr(text);
	uint8 *out = static_cast<uint8 *>(buffer);
	memset(out, 0, static_cast<size_t>(size));
	int pairs = length / 2;
	for (int i = 0; i < pairs && i < size; ++i)
	{
		char hi = text[2 * i];
		if (!hi)
			break;
		char lo = text[2 * i + 1];
		int h = HexDigitValue(hi);
		// A text that ends in the middle of a pair still supplies the high half: "abc" with length
		// 4 gives the bytes ab and c0, and the loop then stops.
		int l = lo ? HexDigitValue(lo) : 0;
		out[i] = static_cast<uint8>(((h < 0 ? 0 : h) << 4) | (l < 0 ? 0 : l));
		if (!lo)
			break;
	}
}

void V_StripTrailingZeros(char *text)
{
	AssertValidStringPtr(text);
	// Without this test, "100" would lose its significant zeros.
	if (!strchr(text, '.'))
		return;
	int len = static_cast<int>(strlen(text));
	while (len > 1 && text[len - 1] == '0')
		text[--len] = '\0';
	// Runs after the zeros are gone, since only then can the point be last: "2.000" becomes "2."
	// and then "2", while "1.500" stops at "1.5".
	if (len > 0 && text[len - 1] == '.')
		text[--len] = '\0';
}

// ---------------------------------------------------------------------------
// Comparing and searching

int V_StrLen(const char *text)
{
	AssertValidStringPtr(text);
	return static_cast<int>(strlen(text));
}

int V_WideLen(const wchar *text)
{
	AssertValidReadPtr(text);
	int len = 0;
	while (text[len])
		++len;
	return len;
}

int V_Compare(const char *a, const char *b)
{
	AssertValidStringPtr(a);
	AssertValidStringPtr(b);
	return Sign(strcmp(a, b));
}

// Gives no ordering, only equal or different, so it cannot serve as a sort comparison.
int V_WideCompare(const wchar *a, const wchar *b)
{
	AssertValidReadPtr(a);
	AssertValidReadPtr(b);
	for (;; ++a, ++b)
	{
		if (*a != *b)
			return -1;
		if (!*a)
			return 0;
	}
}

int V_CompareN(const char *a, const char *b, int n)
{
	if (n <= 0)
		return 0;
	AssertValidStringPtr(a);
	AssertValidStringPtr(b);
	return Sign(strncmp(a, b, static_cast<size_t>(n)));
}

int V_CompareNoCase(const char *a, const char *b)
{
	return V_CompareNoCaseBounded(a, b, 99999);
}

int V_CompareNoCaseN(const char *a, const char *b, int n)
{
	return V_CompareNoCaseBounded(a, b, n);
}

int V_CompareNoCaseBounded(const char *a, const char *b, int n)
{
	AssertValidStringPtr(a);
	AssertValidStringPtr(b);
	for (; n > 0; --n)
	{
		unsigned char ca = static_cast<unsigned char>(*a++);
		unsigned char cb = static_cast<unsigned char>(*b++);
		// Folding is tried only when the raw bytes differ, which keeps equal runs cheap. It goes
		// to upper case, which matters for the characters between 'Z' and 'a': '_' (95) sorts
		// after 'a' folded to 'A' (65), the reverse of an order folded to lower case.
		if (ca != cb)
		{
			if (ca >= 'a' && ca <= 'z')
				ca = static_cast<unsigned char>(ca - 'a' + 'A');
			if (cb >= 'a' && cb <= 'z')
				cb = static_cast<unsigned char>(cb - 'a' + 'A');
			if (ca != cb)
				return ca < cb ? -1 : 1;
		}
		if (!ca)
			return 0;
	}
	return 0;
}

// Follows the C library's locale, and the result is not reduced to -1, 0 or 1, so callers should
// test only its sign.
int V_CompareNoCaseCrt(const char *a, const char *b)
{
	AssertValidStringPtr(a);
	AssertValidStringPtr(b);
	return strcasecmp(a, b);
}

const char *V_Find(const char *text, const char *part)
{
	AssertValidStringPtr(text);
	AssertValidStringPtr(part);
	return strstr(text, part);
}

const char *V_FindNoCase(const char *text, const char *part)
{
	if (!text || !part)
		return nullptr;
	if (!*part)
		return text;
	const int first = FoldCase(*part);
	for (const char *start = text; *start; ++start)
	{
		if (FoldCase(*start) != first)
			continue;
		const char *t = start + 1;
		const char *p = part + 1;
		while (*p && *t && FoldCase(*t) == FoldCase(*p))
		{
			++t;
			++p;
		}
		// The end of part is tested before the end of text, so a match that finishes exactly at
		// the end of the text is still found.
		if (!*p)
			return start;
		if (!*t)
			return nullptr; // the rest of the text is shorter than the part
	}
	return nullptr;
}

const char *V_FindNoCaseChecked(const char *text, const char *part)
{
	AssertValidStringPtr(text);
	AssertValidStringPtr(part);
	return V_FindNoCase(text, part);
}

const char *V_FindNoCaseBounded(const char *text, const char *part, int n)
{
	AssertValidStringPtr(text);
	AssertValidStringPtr(part);
	if (!text || !part)
		return nullptr;
	if (!*part)
		return text;
	const int first = FoldCase(*part);
	for (int i = 0; i < n && text[i]; ++i)
	{
		if (FoldCase(text[i]) != first)
			continue;
		// j counts matched characters, and i + j < n keeps the whole match inside the limit.
		// Looking for "lo" in "hello" succeeds at index 3 with n 5, but with n 4 the match would
		// need index 4 and the result is null.
		int j = 1;
		while (part[j] && i + j < n && text[i + j] && FoldCase(text[i + j]) == FoldCase(part[j]))
			++j;
		if (!part[j])
			return text + i;
		if (!text[i + j] || i + j >= n)
			return nullptr;
	}
	return nullptr;
}

// Searching for '\0' gives the terminator's position, as strrchr does; V_FindCharBounded gives
// null for it because its loop stops there.
const char *V_FindLastChar(const char *text, char character)
{
	AssertValidStringPtr(text);
	return strrchr(text, character);
}

const char *V_FindCharBounded(const char *text, char character, int n)
{
	AssertValidStringPtr(text);
	for (; n > 0 && *text; --n, ++text)
	{
		if (*text == character)
			return text;
	}
	return nullptr;
}

int V_ParseInt(const char *text)
{
	AssertValidStringPtr(text);
	// Unsigned arithmetic: an overlong digit string wraps modulo 2^32
	// instead of overflowing.
	uint32 sign = 1;
	if (*text == '-')
	{
		// Multiplying by 2^32 - 1 negates modulo 2^32, so the sign applies to all three forms:
		// "-0x10" gives -16 and "-'A" gives -65.
		sign = static_cast<uint32>(-1);
		++text;
	}
	uint32 value = 0;
	// Tested before the decimal form, which would otherwise read the leading '0' and stop at the
	// 'x' with 0.
	if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
	{
		text += 2;
		for (int d; (d = HexDigitValue(*text)) >= 0; ++text)
			value = value * 16u + static_cast<uint32>(d);
	}
	else if (text[0] == '\'')
	{
		value = static_cast<unsigned char>(text[1]);
	}
	else
	{
		for (; *text >= '0' && *text <= '9'; ++text)
			value = value * 10u + static_cast<uint32>(*text - '0');
	}
	return static_cast<int>(value * sign);
}

float V_ParseFloat(const char *text)
{
	AssertValidStringPtr(text);
	double sign = 1.0;
	if (*text == '-')
	{
		sign = -1.0;
		++text;
	}
	double value = 0.0;
	if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
	{
		text += 2;
		for (int d; (d = HexDigitValue(*text)) >= 0; ++text)
			value = value * 16.0 + d;
		return static_cast<float>(value * sign);
	}
	if (text[0] == '\'')
		return static_cast<float>(sign * static_cast<unsigned char>(text[1]));

	// Digits are gathered as one whole number and the point is applied afterwards: "12.5" collects
	// 125 with one fraction digit, then divides by 10 once. A second point ends the number, and so
	// does an 'e', as exponents are not read.
	int fractionDigits = 0;
	bool seenPoint = false;
	for (;; ++text)
	{
		char c = *text;
		if (c == '.' && !seenPoint)
		{
			seenPoint = true;
			continue;
		}
		if (c < '0' || c > '9')
			break;
		value = value * 10.0 + (c - '0');
		if (seenPoint)
			++fractionDigits;
	}
	for (; fractionDigits > 0; --fractionDigits)
		value /= 10.0;
	return static_cast<float>(value * sign);
}

void V_MakeCharacterSet(characterset_t *set, const char *characters)
{
	AssertValidWritePtr(set);
	AssertValidStringPtr(characters);
	memset(set->set, 0, sizeof(set->set));
	// The cast keeps bytes of 128 and above from indexing before the table where char is signed.
	// The terminator ends the loop, so entry 0 stays 0.
	for (; *characters; ++characters)
		set->set[static_cast<unsigned char>(*characters)] = 1;
}

// ---------------------------------------------------------------------------
// Case and substrings

char *V_ToLower(char *text)
{
	if (!text)
		return nullptr;
	for (char *p = text; *p; ++p)
		*p = static_cast<char>(FoldCase(*p));
	return text;
}

char *V_ToLowerCrt(char *text)
{
	AssertValidStringPtr(text);
	// tolower is defined only for unsigned char values and EOF, hence the cast. The result depends
	// on the current locale, unlike V_ToLower.
	for (char *p = text; *p; ++p)
		*p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
	return text;
}

char *V_ToUpper(char *text)
{
	AssertValidStringPtr(text);
	for (char *p = text; *p; ++p)
		*p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
	return text;
}

void V_Slice(const char *text, int start, int end, char *buffer, int size)
{
	if (size <= 0)
		return;
	AssertValidStringPtr(text);
	AssertValidWritePtr(buffer, size);
	const int64 len = static_cast<int64>(strlen(text));
	// An empty text must leave here, because the length is the divisor in the remainders below.
	if (len == 0)
	{
		buffer[0] = '\0';
		return;
	}
	// 64-bit so that negating the most negative int is defined.
	int64 s = start;
	int64 e = end;
	// For "hello", start -2 becomes 5 - 2 = 3 and selects "lo", while end 7 becomes 7 % 5 = 2. A
	// negative multiple of the length maps to the length itself: as an end it takes everything, as
	// a start it gives the empty text.
	if (s < 0)
		s = len - (-s % len);
	if (e < 0)
		e = len - (-e % len);
	else if (e > len)
		e %= len;
	if (s >= len || s >= e)
	{
		buffer[0] = '\0';
		return;
	}
	CopyCut(buffer, size, text + s, static_cast<int>(e - s));
}

void V_Left(const char *text, int count, char *buffer, int size)
{
	if (size <= 0)
		return;
	AssertValidStringPtr(text);
	// A count past the length takes the whole text rather than wrapping
	// round as a slice end would.
	if (count > 0 && static_cast<int>(strlen(text)) <= count)
	{
		V_CopyString(buffer, text, size);
		return;
	}
	// A negative count reaches the slice as a negative end and drops characters from the right: -2
	// on "hello" gives "hel".
	V_Slice(text, 0, count, buffer, size);
}

void V_Right(const char *text, int count, char *buffer, int size)
{
	if (size <= 0)
		return;
	AssertValidStringPtr(text);
	AssertValidWritePtr(buffer, size);
	int len = static_cast<int>(strlen(text));
	if (count <= 0)
	{
		buffer[0] = '\0';
		return;
	}
	if (count >= len)
		CopyCut(buffer, size, text, len);
	else
		CopyCut(buffer, size, text + len - count, count);
}

bool V_ReplaceText(const char *text, const char *find, const char *replacement, char *buffer, int size, bool caseSensitive)
{
	AssertValidStringPtr(text);
	AssertValidStringPtr(find);
	AssertValidStringPtr(replacement);
	if (size <= 0)
		return false;
	AssertValidWritePtr(buffer, size);

	const int findLen = static_cast<int>(strlen(find));
	const int replacementLen = static_cast<int>(strlen(replacement));
	int o = 0;
	bool cut = false;
	// Appends n characters, cutting at size - 1.
	auto put = [&](const char *from, int n) {
		// With size 5, replacing "a" by "xy" in "aba" writes "xy" and "b", leaving room for one
		// more character; the result is "xybx" and the cut is reported. Since memcpy is used,
		// buffer must not overlap text or replacement.
		int room = size - 1 - o;
		if (n > room)
		{
			n = room;
			cut = true;
		}
		if (n > 0)
		{
			memcpy(buffer + o, from, static_cast<size_t>(n));
			o += n;
		}
	};

	const char *pos = text;
	while (!cut)
	{
		// An empty find text would match everywhere without advancing.
		const char *hit = findLen == 0 ? nullptr : (caseSensitive ? strstr(pos, find) : V_FindNoCase(pos, find));
		if (!hit)
		{
			put(pos, static_cast<int>(strlen(pos)));
			break;
		}
		put(pos, static_cast<int>(hit - pos));
		put(replacement, replacementLen);
		// The search resumes in the source after the hit, so inserted replacement text is never
		// searched again, and a replacement that contains find cannot loop for ever.
		pos = hit + findLen;
	}
	buffer[o] = '\0';
	return !cut;
}

void V_SplitString(const char *text, const char **separators, int count, CUtlVector<char *> &out)
{
	AssertValidStringPtr(text);
	out.Purge();
	const char *pos = text;
	for (;;)
	{
		const char *first = nullptr;
		int firstLen = 0;
		for (int i = 0; i < count; ++i)
		{
			const char *sep = separators[i];
			if (!sep || !*sep)
				continue; // an empty separator would never advance
			const char *hit = V_FindNoCase(pos, sep);
			// The strict comparison is what lets the first listed separator win a tie, so a longer
			// separator must be listed before one that is its prefix.
			if (hit && (!first || hit < first))
			{
				first = hit;
				firstLen = static_cast<int>(strlen(sep));
			}
		}
		if (!first)
			break;
		// Adjacent separators leave nothing between them, so "a,,b" split at "," gives just "a"
		// and "b".
		if (first > pos)
			out.AddToTail(V_DuplicateN(pos, static_cast<int>(first - pos)));
		pos = first + firstLen;
	}
	if (*pos)
		out.AddToTail(V_DuplicateN(pos, -1));
}

void V_SplitStringOne(const char *text, const char *separator, CUtlVector<char *> &out)
{
	// The address of the parameter serves as an array of one separator.
	V_SplitString(text, &separator, 1, out);
}

// ---------------------------------------------------------------------------
// Wide text

int V_Utf8ToWide(const char *text, int count, wchar *buffer, int bufferCount)
{
	AssertValidStringPtr(text);
	int result = Sys_Utf8ToWide(text, count, buffer, bufferCount);
	// A terminator is added here only on failure. A caller that passes an explicit count must not
	// take a converted text to be terminated by this function.
	if (result == 0 && bufferCount > 0 && buffer)
		buffer[0] = 0;
	return result;
}

int V_WideToUtf8(const wchar *text, int count, char *buffer, int size)
{
	AssertValidReadPtr(text);
	int result = Sys_WideToUtf8(text, count, buffer, size);
	if (result == 0 && size > 0 && buffer)
		buffer[0] = '\0';
	return result;
}

int V_Utf8ToWideBounded(const char *text, wchar *buffer, int sizeInBytes)
{
	const int units = sizeInBytes / static_cast<int>(sizeof(wchar));
	if (units <= 0)
		return 0;
	AssertValidStringPtr(text);
	AssertValidWritePtr(buffer, sizeInBytes);
	int result = Sys_Utf8ToWide(text, -1, buffer, units);
	// A positive result means the whole text went in; anything else takes the slower path below,
	// which first asks for the full size.
	if (result > 0)
	{
		buffer[units - 1] = 0;
		return result;
	}
	// The text does not fit: convert it whole aside, then keep what fits
	// without splitting a surrogate pair.
	const int needed = Sys_Utf8ToWide(text, -1, nullptr, 0);
	int keep = 0;
	if (needed > 0)
	{
		wchar *whole = new wchar[needed];
		Sys_Utf8ToWide(text, -1, whole, needed);
		keep = units - 1;
		// A high surrogate in the last kept place has lost its partner to the cut. With 3 units
		// and an 'a' followed by a pair, keep starts at 2, unit 1 is the high half, and only the
		// 'a' remains; the result is 2.
		if (keep > 0 && whole[keep - 1] >= 0xD800 && whole[keep - 1] <= 0xDBFF)
			--keep;
		memcpy(buffer, whole, static_cast<size_t>(keep) * sizeof(wchar));
		delete[] whole;
	}
	buffer[keep] = 0;
	buffer[units - 1] = 0;
	return keep + 1;
}

int V_WideToUtf8Bounded(const wchar *text, char *buffer, int size)
{
	if (size <= 0)
		return 0;
	AssertValidReadPtr(text);
	AssertValidWritePtr(buffer, size);
	int result = Sys_WideToUtf8(text, -1, buffer, size);
	if (result > 0)
	{
		buffer[size - 1] = '\0';
		return result;
	}
	// The text does not fit: convert it whole aside, then keep what fits
	// without splitting a character's byte sequence.
	const int needed = Sys_WideToUtf8(text, -1, nullptr, 0);
	int keep = 0;
	if (needed > 0)
	{
		char *whole = new char[needed];
		Sys_WideToUtf8(text, -1, whole, needed);
		keep = size - 1;
		// Back up to the lead byte of the last character kept; drop it when
		// its sequence runs past the cut.
		int lead = keep;
		// lead is one past the byte examined. Continuation bytes have the form 10xxxxxx, and a
		// character has at most 4 bytes, so the walk back is limited to 4 steps.
		while (lead > 0 && lead > keep - 4 && (static_cast<unsigned char>(whole[lead - 1]) & 0xC0) == 0x80)
			--lead;
		if (lead > 0)
		{
			unsigned char c = static_cast<unsigned char>(whole[lead - 1]);
			// The lead byte tells the sequence length. For 61 E2 82 AC cut to size 4, keep is 3
			// and the lead byte is at index 1; 1 + 3 exceeds 3, so keep drops to 1 and only the
			// 'a' is stored.
			int seq = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
			if (lead - 1 + seq > keep)
				keep = lead - 1;
		}
		memcpy(buffer, whole, static_cast<size_t>(keep));
		delete[] whole;
	}
	buffer[keep] = '\0';
	buffer[size - 1] = '\0';
	return keep + 1;
}

// ---------------------------------------------------------------------------
// Memory

void V_MemSet(void *dest, int value, int count)
{
	if (count <= 0)
		return;
	AssertValidWritePtr(dest, count);
	memset(dest, value, static_cast<size_t>(count));
}

// The two ranges must not overlap; V_MemMove is the one for that.
void V_MemCopy(void *dest, const void *src, int count)
{
	if (count <= 0)
		return;
	AssertValidWritePtr(dest, count);
	AssertValidReadPtr(src, count);
	memcpy(dest, src, static_cast<size_t>(count));
}

void V_MemMove(void *dest, const void *src, int count)
{
	if (count <= 0)
		return;
	AssertValidWritePtr(dest, count);
	AssertValidReadPtr(src, count);
	memmove(dest, src, static_cast<size_t>(count));
}

int V_MemCompare(const void *a, const void *b, int count)
{
	if (count <= 0)
		return 0;
	AssertValidReadPtr(a, count);
	AssertValidReadPtr(b, count);
	return Sign(memcmp(a, b, static_cast<size_t>(count)));
}

// ---------------------------------------------------------------------------
// Paths

bool V_IsAbsolutePath(const char *path)
{
	AssertValidStringPtr(path);
	// A drive prefix is enough, so "c:x" counts as absolute. path[0] is tested first so that
	// path[1] is not read past an empty text.
	return (path[0] && path[1] == ':') || IsPathSeparator(path[0]);
}

void V_SetPathSeparators(char *path, char separator)
{
	AssertValidStringPtr(path);
	for (; *path; ++path)
	{
		if (IsPathSeparator(*path))
			*path = separator;
	}
}

void V_AppendSlash(char *path, int size)
{
	AssertValidStringPtr(path);
	int len = static_cast<int>(strlen(path));
	if (len == 0 || IsPathSeparator(path[len - 1]))
		return;
	// The separator and the terminator both need a place: a path of 3 characters needs a size of
	// at least 5.
	if (len + 1 >= size)
		Error("V_AppendSlash: ran out of space on %s.", path);
	path[len] = '\\';
	path[len + 1] = '\0';
}

void V_StripTrailingSlash(char *path)
{
	AssertValidStringPtr(path);
	size_t len = strlen(path);
	if (len > 0 && IsPathSeparator(path[len - 1]))
		path[len - 1] = '\0';
}

void V_CutLastPathElement(char *path)
{
	AssertValidStringPtr(path);
	int i = static_cast<int>(strlen(path)) - 1;
	if (i <= 0)
		return;
	// The final character is examined too, so "a/b/" becomes "a/b", while "a/b" becomes "a".
	while (i > 0 && !IsPathSeparator(path[i]))
		--i;
	path[i] = '\0';
}

bool V_StripLastDir(char *path, int size)
{
	AssertValidStringPtr(path);
	if (!path[0] || !V_CompareNoCase(path, "./") || !V_CompareNoCase(path, ".\\"))
		return false;
	int len = static_cast<int>(strlen(path));
	if (IsPathSeparator(path[len - 1]))
		--len;
	for (; len > 0; --len)
	{
		// The separator itself is kept: "a/b/" first ignores its last character, then cuts after
		// the "a/" and ends as "a\".
		if (IsPathSeparator(path[len - 1]))
		{
			path[len] = '\0';
			V_SetPathSeparators(path, '\\');
			return true;
		}
	}
	V_FormatToBuffer(path, size, ".%c", '\\');
	return true;
}

const char *V_FileNamePart(const char *path)
{
	AssertValidStringPtr(path);
	const char *name = path;
	for (const char *p = path; *p; ++p)
	{
		if (IsPathSeparator(*p))
			name = p + 1;
	}
	return name;
}

bool V_CopyDirectoryPart(const char *path, char *buffer, int size)
{
	AssertValidStringPtr(path);
	if (size <= 0)
		return false;
	AssertValidWritePtr(buffer, size);
	int len = static_cast<int>(strlen(path));
	// The directory part ends after the last separator before the final
	// character.
	int end = len - 1;
	while (end > 0 && !IsPathSeparator(path[end - 1]))
		--end;
	if (end < 0)
		end = 0;
	CopyCut(buffer, size, path, end);
	return buffer[0] != '\0';
}

void V_FileBaseName(const char *path, char *buffer, int size)
{
	AssertValidStringPtr(path);
	if (size <= 0)
		return;
	AssertValidWritePtr(buffer, size);
	const char *name = V_FileNamePart(path);
	// The dot is sought in the name alone, so dots in directory names do no harm. The last one
	// counts: "x/a.b.c" gives "a.b", and ".cfg" gives an empty name.
	const char *dot = strrchr(name, '.');
	int len = dot ? static_cast<int>(dot - name) : static_cast<int>(strlen(name));
	CopyCut(buffer, size, name, len);
}

const char *V_FindExtension(const char *path)
{
	AssertValidStringPtr(path);
	int len = static_cast<int>(strlen(path));
	// Starts one before the final character, so path[i + 1] is a real character and a dot at the
	// very end is not taken as an extension.
	for (int i = len - 2; i >= 0; --i)
	{
		if (path[i] == '.')
			return IsPathSeparator(path[i + 1]) ? nullptr : path + i + 1;
	}
	return nullptr;
}

void V_CopyExtension(const char *path, char *buffer, int size)
{
	const char *ext = V_FindExtension(path);
	if (ext)
		V_CopyString(buffer, ext, size);
	else if (size > 0)
		buffer[0] = '\0';
}

void V_StripExtension(const char *path, char *buffer, int size)
{
	AssertValidStringPtr(path);
	if (size <= 0)
		return;
	AssertValidWritePtr(buffer, size);
	int len = static_cast<int>(strlen(path));
	int keep = len;
	for (int i = len - 1; i >= 0; --i)
	{
		// Stops at the last element, so "a.b/c" keeps the dot of its directory.
		if (IsPathSeparator(path[i]))
			break;
		if (path[i] == '.')
		{
			keep = i;
			break;
		}
	}
	CopyCut(buffer, size, path, keep);
}

void V_AppendDefaultExtension(char *path, const char *extension, int size)
{
	AssertValidStringPtr(path);
	AssertValidStringPtr(extension);
	int len = BoundedLen(path, size);
	// Index 0 is left out, so a name such as ".x" still receives the extension. The extension is
	// appended as given and must bring its own '.'.
	for (int i = len - 1; i > 0; --i)
	{
		if (IsPathSeparator(path[i]))
			break;
		if (path[i] == '.')
			return;
	}
	V_AppendString(path, extension, size, -1);
}

void V_ReplaceExtension(char *path, const char *extension, int size)
{
	V_StripExtension(path, path, size);
	V_AppendDefaultExtension(path, extension, size);
}

// An empty directory gives the file alone, since V_AppendSlash leaves an empty path as it is. file
// must not lie inside buffer, which is overwritten first.
void V_ComposePath(const char *directory, const char *file, char *buffer, int size)
{
	V_CopyString(buffer, directory, size);
	V_AppendSlash(buffer, size);
	V_AppendString(buffer, file, size, -1);
	V_SetPathSeparators(buffer, '\\');
}

bool V_RemoveDotSlashes(char *path)
{
	AssertValidStringPtr(path);

	// "./" elements go. Only a '.' that starts an element counts: one that
	// ends an element name ("name./x") is part of the name.
	int w = 0;
	for (int r = 0; path[r];)
	{
		// Compacts in place, with w never ahead of r. The look at path[w - 1] tests what was
		// already written, so "a/./b" becomes "a/b", while the second dot of "../" follows a dot
		// and is kept.
		if (path[r] == '.' && IsPathSeparator(path[r + 1]) && (w == 0 || IsPathSeparator(path[w - 1])))
		{
			r += 2;
			continue;
		}
		path[w++] = path[r++];
	}
	path[w] = '\0';
	int len = w;

	// A trailing separator and '.' go.
	if (len > 2 && path[len - 1] == '.' && IsPathSeparator(path[len - 2]))
	{
		len -= 2;
		path[len] = '\0';
	}

	// Each ".." element cancels the element before it.
	for (;;)
	{
		int dots = -1;
		for (int i = 0; i + 1 < len; ++i)
		{
			// The whole element must be "..", so names such as "..a" or "a.." are left alone.
			// Because i + 1 < len, path[i + 2] is at most the terminator.
			if (path[i] == '.' && path[i + 1] == '.' && (i == 0 || IsPathSeparator(path[i - 1])) &&
				(path[i + 2] == '\0' || IsPathSeparator(path[i + 2])))
			{
				dots = i;
				break;
			}
		}
		if (dots < 0)
			break;
		// The separator before the element that precedes the "..".
		int sep = dots - 2;
		while (sep >= 0 && !IsPathSeparator(path[sep]))
			--sep;
		if (sep < 0)
			return false;
		int tail = dots + 2;
		// The + 1 moves the terminator too. In "a/b/../c" dots is 4, sep 1 and tail 6, so "/c"
		// moves to index 1 and gives "a/c" with the length going from 8 to 3.
		memmove(path + sep, path + tail, static_cast<size_t>(len - tail + 1));
		len -= tail - sep;
	}

	V_SetPathSeparators(path, '\\');
	return true;
}

// A relative path must not share memory with buffer, because the base or current directory is
// written there before path is read.
void V_MakeAbsolutePath(char *buffer, int size, const char *path, const char *base)
{
	AssertValidStringPtr(path);
	if (V_IsAbsolutePath(path))
	{
		V_CopyString(buffer, path, size);
	}
	else
	{
		if (base && V_IsAbsolutePath(base))
		{
			V_CopyString(buffer, base, size);
		}
		else
		{
			if (!Sys_GetCurrentDirectory(buffer, size))
				Error("V_MakeAbsolutePath: _getcwd failed.");
			if (base)
			{
				V_AppendSlash(buffer, size);
				V_AppendString(buffer, base, size, -1);
			}
		}
		V_AppendSlash(buffer, size);
		V_AppendString(buffer, path, size, -1);
	}
	// Dots are resolved only after joining, so a ".." in path can cancel an element of the base:
	// "../x" under "c:\game" becomes "c:\x".
	if (!V_RemoveDotSlashes(buffer))
		Error("V_MakeAbsolutePath: tried to \"..\" past the root.");
	V_SetPathSeparators(buffer, '\\');
}
