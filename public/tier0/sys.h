// Operating-system calls the libraries were written against, over POSIX.
#pragma once

#include "tier0/platform.h"

typedef void *SysModuleHandle;

// Loads a shared library (dlopen RTLD_NOW|RTLD_LOCAL). Backslashes in the
// path are taken as directory separators. Null on failure.
TIER0_API SysModuleHandle Sys_LoadModule(const char *path);
// A module already loaded in the process, by file name or path; no loading.
// Null when it is not loaded.
TIER0_API SysModuleHandle Sys_GetModuleHandle(const char *name);
TIER0_API void *Sys_GetProcAddress(SysModuleHandle module, const char *name);
TIER0_API void Sys_UnloadModule(SysModuleHandle module);
// The last loader error text (empty when none).
TIER0_API const char *Sys_LastModuleError();
// Modules the process provides itself (the host's stand-ins for engine
// modules it does not ship as files): loading any path whose file name,
// without its directories and a ".so" ending, is the module's name answers
// the process module, whose procedures are the ones registered under it;
// unloading it does nothing. A null procedure removes that procedure.
TIER0_API void Sys_RegisterProcessModule(const char *name, const char *procName, void *proc);

// True when a tracer (debugger) is attached to the process.
TIER0_API bool Sys_IsDebuggerPresent();

// UTF-8 <-> UTF-16 conversion. Counts are in units of the output type
// (bytes for UTF-8, 16-bit units for UTF-16) and include the terminator when
// the input count is -1 (a terminated input). With a zero output count the
// needed count is returned. 0 on failure (invalid input or no room).
TIER0_API int Sys_Utf8ToWide(const char *utf8, int utf8Count, char16_t *wide, int wideCount);
TIER0_API int Sys_WideToUtf8(const char16_t *wide, int wideCount, char *utf8, int utf8Count);

// Window lookups and messages, as the map editor's bridge uses them. This
// platform has no desktop: a window exists only when the process registers
// one (the host's editor stand-in does), and a message to it calls the
// registered procedure. Without one no window is found and no message is
// delivered (0).
typedef intp (*SysWindowProc)(void *context, unsigned int msg, uintp wparam, intp lparam);
// Registers the one window of the class and title (replacing an earlier
// one); a null procedure removes it.
TIER0_API void Sys_RegisterWindow(const char *className, const char *title, SysWindowProc proc, void *context);
// The registered window whose class and title match (a null argument
// matches any), or null.
TIER0_API void *Sys_FindWindow(const char *className, const char *title);
TIER0_API intp Sys_SendMessage(void *window, unsigned int msg, uintp wparam, intp lparam);

// Current working directory into buf; false when it cannot be read.
TIER0_API bool Sys_GetCurrentDirectory(char *buf, int size);

// The system mouse parameters (the Windows call the input code was written
// against): action 3 reads the three mouse parameters (first threshold,
// second threshold, acceleration) into data, action 4 sets them from data;
// other actions fail. There is no system mouse here: the parameters live in
// tier0 (6, 10, 1 at load), every call is recorded, and a test can make the
// calls fail. True on success.
#define SPI_GETMOUSE 3
#define SPI_SETMOUSE 4
TIER0_API bool SystemParametersInfoA(unsigned int action, unsigned int param, void *data, unsigned int winIni);
// The calls so far (actions, oldest first, at most 64 kept) and their count.
TIER0_API int Sys_MouseParameterCallCount();
TIER0_API unsigned int Sys_MouseParameterCallAction(int index);
// Clears the record, restores the parameters to 6, 10, 1 and sets whether
// the calls fail.
TIER0_API void Sys_ResetMouseParameters(bool fail);
// The parameters as last set.
TIER0_API void Sys_GetMouseParameters(int out[3]);
