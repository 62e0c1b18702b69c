// Module loading, debugger check, text conversion and window calls over POSIX.
#include "tier0/sys.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{
// Puts a small system layer over POSIX: modules, text conversion, one window and mouse parameters.
// Module lookups try procedures registered inside the process before turning to dlopen, and later
// calls tell the two kinds of handle apart by address. The window and the mouse parameters are
// plain in-process records, each kept in a function's static, with no real window system behind
// them.
thread_local std::string t_LastModuleError;

std::string ToPosixPath(const char *path)
{
	std::string p = path ? path : "";
	for (char &c : p)
	{
		if (c == '\\')
			c = '/';
	}
	return p;
}
} // namespace

namespace
{
// A module of the process: its name and its procedures.
struct ProcessModule
{
	// A handle given out for such a module is the address of this record; the list holds it by
	// unique_ptr, so the address stays the same as the list grows.
	std::string name;
	std::vector<std::pair<std::string, void *>> procs;
};

std::vector<std::unique_ptr<ProcessModule>> &ProcessModules()
{
	// Built on first use, so static initialisers elsewhere may register modules before this file's
	// own statics are ready.
	static std::vector<std::unique_ptr<ProcessModule>> s_Modules;
	return s_Modules;
}

// The process module a path names (its file name without ".so"), or null.
ProcessModule *FindProcessModule(const std::string &posixPath)
{
	const size_t slash = posixPath.find_last_of('/');
	std::string name = slash == std::string::npos ? posixPath : posixPath.substr(slash + 1);
	// "bin/client.so" gives "client"; a file called just ".so" keeps its name.
	if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
		name.resize(name.size() - 3);
	for (const std::unique_ptr<ProcessModule> &module : ProcessModules())
	{
		// A module whose last procedure was removed no longer counts, so its name goes on to
		// dlopen.
		if (module->name == name && !module->procs.empty())
			return module.get();
	}
	return nullptr;
}

ProcessModule *AsProcessModule(SysModuleHandle handle)
{
	for (const std::unique_ptr<ProcessModule> &module : ProcessModules())
	{
		// Compares addresses without reading through the handle, so a dlopen handle may be passed
		// in too.
		if (module.get() == handle)
			return module.get();
	}
	return nullptr;
}
} // namespace

void Sys_RegisterProcessModule(const char *name, const char *procName, void *proc)
{
	if (!name || !*name || !procName)
		return;
	ProcessModule *module = nullptr;
	for (const std::unique_ptr<ProcessModule> &candidate : ProcessModules())
	{
		if (candidate->name == name)
			module = candidate.get();
	}
	if (!module)
	{
		ProcessModules().push_back(std::make_unique<ProcessModule>());
		module = ProcessModules().back().get();
		module->name = name;
	}
	// The old entry goes first, so a procedure name occurs at most once in a module; a null proc
	// thus just removes it.
	for (size_t i = 0; i < module->procs.size(); ++i)
	{
		if (module->procs[i].first == procName)
		{
			module->procs.erase(module->procs.begin() + static_cast<std::ptrdiff_t>(i));
			break;
		}
	}
	if (proc)
		module->procs.emplace_back(procName, proc);
}

SysModuleHandle Sys_LoadModule(const char *path)
{
	if (!path || !*path)
		return nullptr;
	std::string p = ToPosixPath(path);
	if (ProcessModule *module = FindProcessModule(p))
		return module;
	void *h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!h)
	{
		// Copied because dlerror's text does not last. A later successful load leaves the stored
		// message in place.
		const char *err = dlerror();
		t_LastModuleError = err ? err : "";
	}
	return h;
}

SysModuleHandle Sys_GetModuleHandle(const char *name)
{
	if (!name || !*name)
		return nullptr;
	std::string p = ToPosixPath(name);
	if (ProcessModule *module = FindProcessModule(p))
		return module;
	// RTLD_NOLOAD gives a handle only if the library is already loaded.
	void *h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
	if (h)
	{
		// RTLD_NOLOAD still takes a reference; the caller does not own one.
		dlclose(h);
	}
	return h;
}

void *Sys_GetProcAddress(SysModuleHandle module, const char *name)
{
	if (!module || !name)
		return nullptr;
	if (ProcessModule *processModule = AsProcessModule(module))
	{
		for (const auto &proc : processModule->procs)
		{
			if (proc.first == name)
				return proc.second;
		}
		return nullptr;
	}
	return dlsym(module, name);
}

void Sys_UnloadModule(SysModuleHandle module)
{
	// Process modules are not dlopen handles and have no reference count, so unloading one does
	// nothing.
	if (module && !AsProcessModule(module))
		dlclose(module);
}

const char *Sys_LastModuleError()
{
	return t_LastModuleError.c_str();
}

bool Sys_IsDebuggerPresent()
{
	FILE *f = fopen("/proc/self/status", "r");
	if (!f)
		return false;
	char line[256];
	bool traced = false;
	while (fgets(line, sizeof(line), f))
	{
		if (strncmp(line, "TracerPid:", 10) == 0)
		{
			// The field holds the tracer's process id, 0 when there is none. The 10 is the length
			// of the label, and atoi skips the blank after it.
			traced = atoi(line + 10) != 0;
			break;
		}
	}
	fclose(f);
	return traced;
}

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point; invalid or truncated sequences give U+FFFD and
// consume one byte.
char32_t DecodeUtf8(const unsigned char *s, int avail, int &used)
{
	unsigned char c = s[0];
	// Stays 1 on every error return, so the caller moves on by one byte and cannot get stuck.
	used = 1;
	if (c < 0x80)
		return c;
	int n;
	char32_t cp;
	if ((c & 0xE0) == 0xC0)
	{
		n = 1;
		cp = c & 0x1F;
	}
	else if ((c & 0xF0) == 0xE0)
	{
		n = 2;
		cp = c & 0x0F;
	}
	else if ((c & 0xF8) == 0xF0)
	{
		n = 3;
		cp = c & 0x07;
	}
	else
		return kReplacement;
	// Checked before the loop, which would otherwise read past the input.
	if (avail < n + 1)
		return kReplacement;
	for (int i = 1; i <= n; ++i)
	{
		if ((s[i] & 0xC0) != 0x80)
			return kReplacement;
		// Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
		// 0x20AC.
		cp = (cp << 6) | (s[i] & 0x3F);
	}
	// Smallest value allowed for n following bytes. It rejects overlong forms: C0 80 decodes to 0,
	// below 0x80.
	static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
	if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		return kReplacement;
	used = n + 1;
	return cp;
}
} // namespace

// Converts, or with wideCount 0 just counts the units needed. A negative utf8Count means a
// terminated string, whose terminator is converted and counted too. Output that does not fit
// returns 0, though earlier units may already be written.
int Sys_Utf8ToWide(const char *utf8, int utf8Count, char16_t *wide, int wideCount)
{
	if (!utf8 || wideCount < 0 || (wideCount > 0 && !wide))
		return 0;
	const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8);
	int len = utf8Count < 0 ? static_cast<int>(strlen(utf8)) + 1 : utf8Count;
	int out = 0;
	for (int i = 0; i < len;)
	{
		int used;
		char32_t cp = DecodeUtf8(s + i, len - i, used);
		i += used;
		int units = cp >= 0x10000 ? 2 : 1;
		if (wideCount)
		{
			if (out + units > wideCount)
				return 0;
			if (units == 2)
			{
				// Splits the value into a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and
				// 0xDE00.
				cp -= 0x10000;
				wide[out] = static_cast<char16_t>(0xD800 + (cp >> 10));
				wide[out + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
			}
			else
				wide[out] = static_cast<char16_t>(cp);
		}
		out += units;
	}
	return out;
}

// Mirrors Sys_Utf8ToWide: utf8Count 0 measures, a negative wideCount includes the terminator, and
// 0 is returned when the output does not fit.
int Sys_WideToUtf8(const char16_t *wide, int wideCount, char *utf8, int utf8Count)
{
	if (!wide || utf8Count < 0 || (utf8Count > 0 && !utf8))
		return 0;
	int len = wideCount;
	if (len < 0)
	{
		len = 0;
		while (wide[len])
			++len;
		++len;
	}
	int out = 0;
	for (int i = 0; i < len;)
	{
		char32_t cp = wide[i++];
		// A high unit followed by a low one joins into one code point, 0xD83D 0xDE00 giving
		// 0x1F600, and uses up both. A surrogate without its partner becomes U+FFFD.
		if (cp >= 0xD800 && cp <= 0xDBFF && i < len && wide[i] >= 0xDC00 && wide[i] <= 0xDFFF)
			cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i++] - 0xDC00);
		else if (cp >= 0xD800 && cp <= 0xDFFF)
			cp = kReplacement;
		unsigned char buf[4];
		int n;
		if (cp < 0x80)
		{
			buf[0] = static_cast<unsigned char>(cp);
			n = 1;
		}
		else if (cp < 0x800)
		{
			buf[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
			buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
			n = 2;
		}
		else if (cp < 0x10000)
		{
			// 0x20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
			buf[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
			buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
			buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
			n = 3;
		}
		else
		{
			buf[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
			buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
			buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
			buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
			n = 4;
		}
		if (utf8Count)
		{
			// Tested for the whole character, so none is written in part.
			if (out + n > utf8Count)
				return 0;
			memcpy(utf8 + out, buf, n);
		}
		out += n;
	}
	return out;
}

namespace
{
// The process's one registered window.
struct RegisteredWindow
{
	std::string className;
	std::string title;
	SysWindowProc proc = nullptr;
	void *context = nullptr;
};

RegisteredWindow &Window()
{
	static RegisteredWindow s_Window;
	return s_Window;
}
} // namespace

// Replaces the previous registration. A null proc unregisters the window, after which it is
// neither found nor sent messages.
void Sys_RegisterWindow(const char *className, const char *title, SysWindowProc proc, void *context)
{
	RegisteredWindow &window = Window();
	window.className = className ? className : "";
	window.title = title ? title : "";
	window.proc = proc;
	window.context = proc ? context : nullptr;
}

void *Sys_FindWindow(const char *className, const char *title)
{
	RegisteredWindow &window = Window();
	if (!window.proc)
		return nullptr;
	// A null class name or title matches anything.
	if ((className && window.className != className) || (title && window.title != title))
		return nullptr;
	// There is one record, so a handle from an earlier registration also reaches the window
	// registered later.
	return &window;
}

intp Sys_SendMessage(void *handle, unsigned int msg, uintp wparam, intp lparam)
{
	RegisteredWindow &window = Window();
	if (!handle || handle != &window || !window.proc)
		return 0;
	// Runs the procedure directly, before this call returns.
	return window.proc(window.context, msg, wparam, lparam);
}

bool Sys_GetCurrentDirectory(char *buf, int size)
{
	if (!buf || size <= 0)
		return false;
	// getcwd fails when the path and its terminator do not fit, which gives false here.
	return getcwd(buf, static_cast<size_t>(size)) != nullptr;
}

namespace
{
struct MouseParameterState
{
	int parameters[3] = {6, 10, 1};
	bool fail = false;
	int count = 0;
	unsigned int actions[64] = {};
};

MouseParameterState &MouseParameters()
{
	static MouseParameterState s_State;
	return s_State;
}
} // namespace

bool SystemParametersInfoA(unsigned int action, unsigned int param, void *data, unsigned int winIni)
{
	MouseParameterState &state = MouseParameters();
	// Calls are recorded before any check, so failing ones count too. After 70 calls the count is
	// 70, but just the first 64 actions are kept.
	if (state.count < static_cast<int>(sizeof(state.actions) / sizeof(state.actions[0])))
		state.actions[state.count] = action;
	++state.count;
	if (state.fail || !data || (action != SPI_GETMOUSE && action != SPI_SETMOUSE))
		return false;
	int *values = static_cast<int *>(data);
	for (int i = 0; i < 3; ++i)
	{
		if (action == SPI_GETMOUSE)
			values[i] = state.parameters[i];
		else
			state.parameters[i] = values[i];
	}
	return true;
}

int Sys_MouseParameterCallCount()
{
	return MouseParameters().count;
}

unsigned int Sys_MouseParameterCallAction(int index)
{
	const MouseParameterState &state = MouseParameters();
	const int kept = static_cast<int>(sizeof(state.actions) / sizeof(state.actions[0]));
	// An index past the calls made or past the kept actions gives 0.
	return index >= 0 && index < state.count && index < kept ? state.actions[index] : 0;
}

void Sys_ResetMouseParameters(bool fail)
{
	// Resets values, count and actions together; the fail flag must be set afterwards, as this
	// assignment clears it.
	MouseParameters() = MouseParameterState();
	MouseParameters().fail = fail;
}

void Sys_GetMouseParameters(int out[3])
{
	for (int i = 0; i < 3; ++i)
		out[i] = MouseParameters().parameters[i];
}
