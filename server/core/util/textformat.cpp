#include "server/core/util/textformat.h"

#include <cstdarg>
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
	Warning("%s", buffer);
}
