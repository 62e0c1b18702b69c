// Interface registry and module loading.
#include "tier1/interface.h"

#include <cstring>

#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/strtools.h"

namespace
{
// Size of the name and path buffers of the loader.
constexpr int kModulePathSize = 1024;

// The extension every module file carries on this platform.
constexpr const char kModuleExtension[] = ".so";

// Copies a module name into buf (cut to fit) and appends the module extension
// unless the name already contains it anywhere, in any case.
void BuildModuleFileName(const char *name, char *buf, int size)
{
	V_CopyString(buf, name, size);
	if (!V_FindNoCase(buf, kModuleExtension))
		V_AppendString(buf, kModuleExtension, size, -1);
}
} // namespace

InterfaceRegistration *InterfaceRegistration::s_pInterfaceRegs = nullptr;

InterfaceRegistration::InterfaceRegistration(InterfaceCreateFn createFn, const char *name)
	: m_pCreateFn(createFn), m_pName(name), m_pNext(s_pInterfaceRegs)
{
	s_pInterfaceRegs = this;
}

void *CreateInterface(const char *name, int32 *status)
{
	// A null name matches nothing (the engine never sends one; a bad caller
	// must not crash the library).
	if (name)
	{
		for (InterfaceRegistration *reg = InterfaceRegistration::s_pInterfaceRegs; reg; reg = reg->m_pNext)
		{
			if (strcmp(reg->m_pName, name) == 0)
			{
				if (status)
					*status = INTERFACE_STATUS_FOUND;
				return reg->m_pCreateFn();
			}
		}
	}
	if (status)
		*status = INTERFACE_STATUS_NOT_FOUND;
	return nullptr;
}

SysModuleHandle Module_LoadExact(const char *fileName)
{
	if (!fileName)
		return nullptr;
	char path[kModulePathSize];
	BuildModuleFileName(fileName, path, sizeof(path));
	// Both separators are accepted; the loader takes '\\' as the separator.
	for (char *p = path; *p; ++p)
	{
		if (*p == '/')
			*p = '\\';
	}
	return Sys_LoadModule(path);
}

SysModuleHandle Module_Load(const char *moduleName)
{
	if (!moduleName)
		return nullptr;

	SysModuleHandle module = nullptr;
	if (!V_IsAbsolutePath(moduleName))
	{
		// "<current directory>/bin/<name>" first.
		char cwd[kModulePathSize];
		if (Sys_GetCurrentDirectory(cwd, sizeof(cwd)))
		{
			int len = static_cast<int>(strlen(cwd));
			if (len > 0 && cwd[len - 1] == '/')
				cwd[len - 1] = '\0';
			char path[kModulePathSize];
			V_FormatToBuffer(path, sizeof(path), "%s/bin/%s", cwd, moduleName);
			module = Module_LoadExact(path);
		}
	}
	if (!module)
		module = Module_LoadExact(moduleName);
	if (!module)
		return nullptr;

	// Debug builds of engine modules are refused unless explicitly allowed.
	if (!CommandLine_Tier0()->CheckParm("-allowdebug") && !Module_IsDebuggerAttached() &&
		Sys_GetProcAddress(module, "BuiltDebug"))
	{
		Sys_UnloadModule(module);
		Error("Module %s is a debug build\n", moduleName);
	}
	return module;
}

void Module_Unload(SysModuleHandle module)
{
	if (module)
		Sys_UnloadModule(module);
}

InterfaceFactory Module_GetFactory(SysModuleHandle module)
{
	if (!module)
		return nullptr;
	return reinterpret_cast<InterfaceFactory>(Sys_GetProcAddress(module, "CreateInterface"));
}

InterfaceFactory Module_GetLocalFactory()
{
	return &CreateInterface;
}

void *Module_FindProc(const char *procName, SysModuleHandle module)
{
	if (!module || !procName)
		return nullptr;
	return Sys_GetProcAddress(module, procName);
}

void *Module_FindProcByName(const char *procName, const char *moduleName)
{
	if (!moduleName || !procName)
		return nullptr;
	// Loaded modules are known by file name: complete it as the loader does.
	char name[kModulePathSize];
	BuildModuleFileName(moduleName, name, sizeof(name));
	return Module_FindProc(procName, Sys_GetModuleHandle(name));
}

InterfaceFactory Module_GetFactoryByName(const char *moduleName)
{
	return reinterpret_cast<InterfaceFactory>(Module_FindProcByName("CreateInterface", moduleName));
}

bool Module_LoadInterface(const char *moduleName, const char *interfaceName, SysModuleHandle *outModule,
	void **outInterface)
{
	SysModuleHandle module = Module_Load(moduleName);
	if (!module)
		return false;

	void *object = nullptr;
	InterfaceFactory factory = Module_GetFactory(module);
	if (factory)
	{
		object = factory(interfaceName, nullptr);
		if (outInterface)
			*outInterface = object;
	}
	if (!object)
	{
		Module_Unload(module);
		return false;
	}
	if (outModule)
		*outModule = module;
	return true;
}

bool Module_IsDebuggerAttached()
{
	// The check is looked up once and kept for later calls.
	static bool s_bLookedUp = false;
	static bool (*s_pfnIsDebuggerPresent)() = nullptr;
	if (!s_bLookedUp)
	{
		s_pfnIsDebuggerPresent = &Sys_IsDebuggerPresent;
		s_bLookedUp = true;
	}
	return s_pfnIsDebuggerPresent ? s_pfnIsDebuggerPresent() : false;
}
