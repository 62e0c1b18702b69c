// Console output, fatal errors and assertions of tier0.
//
// Every message goes through one spew function. The default one prints
// messages and warnings (developer messages only up to the developer level)
// to stdout/stderr; tests install their own to capture the exact texts.
#pragma once

#include <cstdarg>

#include "tier0/platform.h"

enum SpewType_t
{
	SPEW_MESSAGE = 0,
	SPEW_WARNING,
	SPEW_ASSERT,
	SPEW_ERROR,
	SPEW_LOG,
	SPEW_TYPE_COUNT
};

enum SpewRetval_t
{
	SPEW_DEBUGGER = 0,
	SPEW_CONTINUE,
	SPEW_ABORT
};

// One spewed text. level is 0 for Msg/Warning, and the developer level
// (1 or more) for DevMsg/DevWarning.
struct SpewInfo_t
{
	SpewType_t type;
	int level;
};

typedef SpewRetval_t (*SpewOutputFunc_t)(const SpewInfo_t &info, const char *text);

// Installs a spew function and returns the previous one (null restores the default).
TIER0_API SpewOutputFunc_t SpewOutputFunc(SpewOutputFunc_t func);
TIER0_API SpewOutputFunc_t GetSpewOutputFunc();
TIER0_API SpewRetval_t DefaultSpewFunc(const SpewInfo_t &info, const char *text);

// Developer level: DevMsg(level, ...) is printed by the default spew function
// only when level <= the developer level (0 by default).
TIER0_API void SetDeveloperLevel(int level);
TIER0_API int GetDeveloperLevel();

TIER0_API void Msg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void Warning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void DevMsg(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
TIER0_API void DevMsg(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void DevWarning(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
TIER0_API void DevWarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TIER0_API void Log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
TIER0_API SpewRetval_t _SpewMessage(SpewType_t type, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
TIER0_API SpewRetval_t _SpewMessageV(SpewType_t type, int level, const char *fmt, va_list args);

// Fatal errors. The handler receives the formatted text; the default one
// prints it to stderr and exits with status 1. If a handler returns, the
// process exits with status 1 as well, so Error never returns to its caller
// (a test handler may leave by throwing).
typedef void (*ErrorHandlerFunc_t)(const char *text);
TIER0_API ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t handler);
[[noreturn]] TIER0_API void Error(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Assertions: active unless NDEBUG. A failed assertion is reported as a
// SPEW_ASSERT spew ("file(line): expression\n") and execution continues.
TIER0_API void _AssertFailed(const char *file, int line, const char *expr);
TIER0_API void DoNewAssertDialog(const char *file, int line, const char *expr);
TIER0_API int AssertFailureCount();

#ifdef NDEBUG
#define Assert(exp) ((void)0)
#define AssertMsg(exp, msg) ((void)0)
#define Verify(exp) ((void)(exp))
#else
#define Assert(exp) ((exp) ? (void)0 : _AssertFailed(__FILE__, __LINE__, #exp))
#define AssertMsg(exp, msg) ((exp) ? (void)0 : _AssertFailed(__FILE__, __LINE__, msg))
#define Verify(exp) Assert(exp)
#endif

// Pointer checks of the string and buffer helpers. A null pointer is the
// only invalid pointer that can be told apart here; it is reported as an
// assertion. Harmless in release builds.
TIER0_API void _AssertValidReadPtr(const void *ptr, int count = 1);
TIER0_API void _AssertValidWritePtr(void *ptr, int count = 1);
TIER0_API void _AssertValidStringPtr(const void *ptr);
#ifdef NDEBUG
#define AssertValidReadPtr(p, ...) ((void)0)
#define AssertValidWritePtr(p, ...) ((void)0)
#define AssertValidStringPtr(p, ...) ((void)0)
#else
#define AssertValidReadPtr(p, ...) _AssertValidReadPtr((const void *)(p), ##__VA_ARGS__)
#define AssertValidWritePtr(p, ...) _AssertValidWritePtr((void *)(p), ##__VA_ARGS__)
#define AssertValidStringPtr(p, ...) _AssertValidStringPtr((const void *)(p))
#endif
