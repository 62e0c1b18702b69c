/*
 * Copies, formats and escapes text for the log and the console. The formatting helpers share one
 * buffer size, but only the temporary one returns its buffer, so its result must be used or copied
 * before the next call.
 */
#include "server/core/util/textformat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "tier0/dbg.h"
#include "tier1/strtools.h"

namespace
{
// Size of the formatting buffers.
constexpr int FORMAT_BUFFER_SIZE = 1024;
} // namespace

char *DuplicateString(const char *text)
{
	if (!text)
		return nullptr;
	const size_t length = strlen(text) + 1;
	char *copy = new char[length];
	memcpy(copy, text, length);
	return copy;
}

char *UTIL_FormatTemp(const char *format, ...)
{
	static char s_Buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(s_Buffer, sizeof(s_Buffer), format, args);
	va_end(args);
	return s_Buffer;
}

void UTIL_LogPrintf(const char *format, ...)
{
	char buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (engine)
		engine->LogPrint(buffer);
}

void UTIL_WarningFormatted(const char *format, ...)
{
	char buffer[FORMAT_BUFFER_SIZE];
	va_list args;
	va_start(args, format);
	V_FormatToBufferV(buffer, sizeof(buffer), format, args);
	va_end(args);
	// Passed as an argument, so percent signs in the finished text are not read as format codes
	// again.
	Warning("%s", buffer);
}

const char *UTIL_LogEscapeText(const char *text, char *buffer, int size)
{
	if (!buffer || size <= 0)
		return "";
	int written = 0;
	for (const char *c = text ? text : ""; *c; ++c)
	{
		// Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and pass
		// for control characters.
		const unsigned char byte = static_cast<unsigned char>(*c);
		char escape[5] = {};
		if (byte == '"' || byte == '\\')
			escape[0] = '\\', escape[1] = static_cast<char>(byte);
		else if (byte == '\n')
			escape[0] = '\\', escape[1] = 'n';
		else if (byte == '\r')
			escape[0] = '\\', escape[1] = 'r';
		else if (byte == '\t')
			escape[0] = '\\', escape[1] = 't';
		else if (byte < 0x20 || byte == 0x7F)
			snprintf(escape, sizeof(escape), "\\x%02X", byte);
		else
			escape[0] = static_cast<char>(byte);
		const int length = static_cast<int>(strlen(escape));
		// Leaves room for the terminator. With size 4, "ab" followed by a quote stops at 2 + 2 >=
		// 4 and yields "ab", without half an escape.
		if (written + length >= size)
			break;
		memcpy(buffer + written, escape, length);
		written += length;
	}
	buffer[written] = '\0';
	return buffer;
}
