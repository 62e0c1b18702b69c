// Spew, fatal errors and assertion reports.
#include "tier0/dbg.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace
{
// Formats messages into a fixed buffer and hands them to one replaceable output function. Msg,
// Warning, the Dev variants, Log and assertion reports all pass through _SpewMessageV; Error
// formats its own text, since it may go to an error handler instead, and then ends the process.
// The output function pointer starts at the default and is never set to null, so callers use it
// unchecked.
SpewOutputFunc_t g_SpewFunc = DefaultSpewFunc;
ErrorHandlerFunc_t g_ErrorHandler = nullptr;
int g_DeveloperLevel = 0;
std::atomic<int> g_AssertFailures{0};

// Long enough for any console line; longer output is cut.
constexpr int kSpewBufferSize = 8192;
} // namespace

SpewRetval_t DefaultSpewFunc(const SpewInfo_t &info, const char *text)
{
	// With the starting level 0, messages of level 0 pass and those of level 1 are dropped. The
	// filter belongs to this function, so a replacement sees messages of every level.
	if (info.level > g_DeveloperLevel)
		return SPEW_CONTINUE;
	FILE *out = (info.type == SPEW_MESSAGE || info.type == SPEW_LOG) ? stdout : stderr;
	fputs(text, out);
	// Flushed at once so that the text is out even if the process dies right after.
	fflush(out);
	return info.type == SPEW_ERROR ? SPEW_ABORT : SPEW_CONTINUE;
}

SpewOutputFunc_t SpewOutputFunc(SpewOutputFunc_t func)
{
	SpewOutputFunc_t old = g_SpewFunc;
	g_SpewFunc = func ? func : DefaultSpewFunc;
	return old;
}

SpewOutputFunc_t GetSpewOutputFunc()
{
	return g_SpewFunc;
}

void SetDeveloperLevel(int level)
{
	g_DeveloperLevel = level;
}

int GetDeveloperLevel()
{
	return g_DeveloperLevel;
}

SpewRetval_t _SpewMessageV(SpewType_t type, int level, const char *fmt, va_list args)
{
	char buf[kSpewBufferSize];
	// vsnprintf ends the text within the buffer, leaving room for 8191 characters.
	vsnprintf(buf, sizeof(buf), fmt, args);
	SpewInfo_t info{type, level};
	return g_SpewFunc(info, buf);
}

SpewRetval_t _SpewMessage(SpewType_t type, int level, const char *fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	SpewRetval_t ret = _SpewMessageV(type, level, fmt, args);
	va_end(args);
	return ret;
}

#define SPEW_FORWARD(type, level)            \
	va_list args;                            \
	va_start(args, fmt);                     \
	_SpewMessageV(type, level, fmt, args);   \
	va_end(args)

void Msg(const char *fmt, ...) { SPEW_FORWARD(SPEW_MESSAGE, 0); }
void Warning(const char *fmt, ...) { SPEW_FORWARD(SPEW_WARNING, 0); }
// A level below 1 is raised to 1, so a developer message stays silent at developer level 0.
void DevMsg(int level, const char *fmt, ...) { SPEW_FORWARD(SPEW_MESSAGE, level < 1 ? 1 : level); }
void DevMsg(const char *fmt, ...) { SPEW_FORWARD(SPEW_MESSAGE, 1); }
void DevWarning(int level, const char *fmt, ...) { SPEW_FORWARD(SPEW_WARNING, level < 1 ? 1 : level); }
void DevWarning(const char *fmt, ...) { SPEW_FORWARD(SPEW_WARNING, 1); }
void Log(const char *fmt, ...) { SPEW_FORWARD(SPEW_LOG, 0); }

ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t handler)
{
	ErrorHandlerFunc_t old = g_ErrorHandler;
	g_ErrorHandler = handler;
	return old;
}

void Error(const char *fmt, ...)
{
	char buf[kSpewBufferSize];
	va_list args;
	va_start(args, fmt);
	vsnprintf(buf, sizeof(buf), fmt, args);
	va_end(args);

	if (g_ErrorHandler)
	{
		g_ErrorHandler(buf);
	}
	else
	{
		SpewInfo_t info{SPEW_ERROR, 0};
		g_SpewFunc(info, buf);
		// A replacement may send the text elsewhere, so it is repeated on stderr; the default has
		// already written it there.
		if (g_SpewFunc != DefaultSpewFunc)
		{
			fputs(buf, stderr);
			fflush(stderr);
		}
	}
	// Reached even when the handler returns, so code after an Error call does not run.
	exit(1);
}

void _AssertFailed(const char *file, int line, const char *expr)
{
	// Counted before the report, so the output function already sees the new total; execution then
	// carries on.
	++g_AssertFailures;
	_SpewMessage(SPEW_ASSERT, 0, "%s(%d): %s\n", file, line, expr);
}

void DoNewAssertDialog(const char *file, int line, const char *expr)
{
	_AssertFailed(file, line, expr);
}

int AssertFailureCount()
{
	return g_AssertFailures.load();
}

void _AssertValidReadPtr(const void *ptr, int)
{
	if (!ptr)
		_AssertFailed(__FILE__, __LINE__, "invalid read pointer");
}

void _AssertValidWritePtr(void *ptr, int)
{
	if (!ptr)
		_AssertFailed(__FILE__, __LINE__, "invalid write pointer");
}

void _AssertValidStringPtr(const void *ptr)
{
	if (!ptr)
		_AssertFailed(__FILE__, __LINE__, "invalid string pointer");
}
