// Basic types, export markers and the platform clock of tier0.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef unsigned char byte;
typedef uintptr_t uintp;
typedef intptr_t intp;
// Wide text is 16-bit (UTF-16) on every platform, as in the files and the
// wire formats that carry it.
typedef char16_t wchar;

// Everything is compiled with hidden visibility; these mark what crosses a
// shared-library boundary.
#define DLL_EXPORT extern "C" __attribute__((visibility("default")))
#define DLL_CLASS_EXPORT __attribute__((visibility("default")))
#define DLL_GLOBAL_EXPORT __attribute__((visibility("default")))

#ifdef TIER0_BUILD
#define TIER0_API __attribute__((visibility("default")))
#else
#define TIER0_API
#endif

#define ARRAYSIZE(p) (sizeof(p) / sizeof((p)[0]))

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// The platform clock. Game code never reads the wall clock for decisions:
// a host installs a clock function (or sets a fixed time) and drives it.
// Without one, the clock is the process's monotonic time in seconds since
// tier0 was loaded.
typedef double (*PlatClockFn)();
TIER0_API double Plat_FloatTime();
TIER0_API uint32 Plat_MSTime();
// Installs a clock function; null restores the monotonic clock.
TIER0_API void Plat_SetClock(PlatClockFn fn);
// Freezes the clock at a fixed time until the next call or Plat_SetClock.
TIER0_API void Plat_SetFixedTime(double seconds);
