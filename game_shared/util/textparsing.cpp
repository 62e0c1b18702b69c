#include "game_shared/util/textparsing.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tier1/color.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

namespace
{
// Longest text the number parsers read (characters, without terminator).
constexpr int MAX_NUMBER_TEXT = 127;
// Longest text the two-vector parser reads.
constexpr int MAX_TWO_VECTOR_TEXT = 255;

// Blank and control characters separate numbers.
bool IsNumberSeparator(char c)
{
	return static_cast<unsigned char>(c) < 33;
}

// A parsed number as a float; magnitudes beyond the float range become
// infinities rather than an undefined conversion.
// A number from map text: decimal digits only (an optional sign, digits, a
// point, an exponent). The C library would also read "nan", "inf" and
// hexadecimal forms, which map text never means and which would put NaN or
// infinite values into positions; those read as 0. Values beyond the float
// range are held at its ends.
float ReadDecimalFloat(const char *text)
{
	const char *p = text;
	if (*p == '+' || *p == '-')
		++p;
	if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
		return 0.0f;
	// Stop before a hexadecimal prefix: "0x10" is the number 0 followed by text.
	char digits[MAX_NUMBER_TEXT + 1];
	int n = 0;
	for (const char *q = text; *q && n < MAX_NUMBER_TEXT; ++q)
	{
		const char c = *q;
		const bool exponentSign = (c == '+' || c == '-') && n > 0 && (digits[n - 1] == 'e' || digits[n - 1] == 'E');
		if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || exponentSign || (n == 0 && (c == '+' || c == '-'))))
			break;
		digits[n++] = c;
	}
	digits[n] = '\0';
	const double value = strtod(digits, nullptr);
	if (value > FLT_MAX)
		return FLT_MAX;
	if (value < -FLT_MAX)
		return -FLT_MAX;
	return static_cast<float>(value);
}

// The C library's integer reading, clamped to the 32-bit range instead of
// overflowing.
int ReadClampedInt(const char *text)
{
	const long long value = strtoll(text, nullptr, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return static_cast<int>(value);
}

// Splits text at the separator into pieces, skipping empty ones: each call
// returns the next piece (terminated in place) or null after the last.
char *NextPiece(char *&cursor, char separator)
{
	while (*cursor == separator)
		++cursor;
	if (!*cursor)
		return nullptr;
	char *piece = cursor;
	while (*cursor && *cursor != separator)
		++cursor;
	if (*cursor)
		*cursor++ = '\0';
	return piece;
}
} // namespace

const char *UTIL_CopyToDelimiter(char *out, int outSize, const char *text, char delimiter)
{
	if (out && outSize > 0)
		out[0] = '\0';
	if (!text || !*text)
		return nullptr;

	int written = 0;
	for (; *text && *text != delimiter; ++text)
	{
		if (out && written < outSize - 1)
			out[written++] = *text;
	}
	if (out && outSize > 0)
		out[written] = '\0';
	// Past the delimiter, or at the end of the text when there was none.
	return *text ? text + 1 : text;
}

void UTIL_CopyBeforeHash(const char *text, char *out, int outSize)
{
	if (!out || outSize < 1)
		return;
	int written = 0;
	if (text)
	{
		for (; *text && *text != '#' && written < outSize - 1; ++text)
			out[written++] = *text;
	}
	out[written] = '\0';
}

void UTIL_ParseFloats(float *out, int count, const char *text)
{
	if (!out || count < 1)
		return;
	char buffer[MAX_NUMBER_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	int read = 0;
	char *cursor = buffer;
	while (read < count)
	{
		while (*cursor && IsNumberSeparator(*cursor))
			++cursor;
		if (!*cursor)
			break;
		char *number = cursor;
		while (*cursor && !IsNumberSeparator(*cursor))
			++cursor;
		const char saved = *cursor;
		*cursor = '\0';
		out[read++] = ReadDecimalFloat(number);
		*cursor = saved;
	}
	for (; read < count; ++read)
		out[read] = 0.0f;
}

void UTIL_ParseVector(Vector &out, const char *text)
{
	float values[3];
	UTIL_ParseFloats(values, 3, text);
	out = Vector(values[0], values[1], values[2]);
}

void UTIL_ParseInts(int *out, int count, const char *text)
{
	if (!out || count < 1)
		return;
	char buffer[MAX_NUMBER_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	int read = 0;
	const char *cursor = buffer;
	while (read < count)
	{
		out[read++] = ReadClampedInt(cursor);
		cursor = strchr(cursor, ' ');
		if (!cursor)
			break;
		++cursor;
	}
	for (; read < count; ++read)
		out[read] = 0;
}

void UTIL_ParseColor32(color32 &out, const char *text)
{
	int values[4];
	UTIL_ParseInts(values, 4, text);
	out.r = static_cast<uint8>(values[0]);
	out.g = static_cast<uint8>(values[1]);
	out.b = static_cast<uint8>(values[2]);
	out.a = static_cast<uint8>(values[3]);
}

void UTIL_ParseTwoVectors(Vector &first, Vector &second, const char *text)
{
	char buffer[MAX_TWO_VECTOR_TEXT + 1];
	V_CopyString(buffer, text ? text : "", sizeof(buffer));

	char *cursor = buffer;
	bool isFirst = true;
	for (char *piece = NextPiece(cursor, ','); piece; piece = NextPiece(cursor, ','))
	{
		UTIL_ParseVector(isFirst ? first : second, piece);
		isFirst = false;
	}
}

void UTIL_ParseOriginAndDirection(Vector &origin, Vector &direction, const char *text)
{
	Vector start(0.0f, 0.0f, 0.0f);
	Vector end(0.0f, 0.0f, 0.0f);
	UTIL_ParseTwoVectors(start, end, text);
	origin = start;
	direction = end - start;
	VectorNormalize(direction);
}

void UTIL_ParseDirection(Vector &direction, const char *text)
{
	Vector origin;
	UTIL_ParseOriginAndDirection(origin, direction, text);
}
