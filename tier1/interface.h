// The interface registry behind a library's CreateInterface export, and the
// small loader that opens another module and takes its factory.
//
// Every exposed interface is a static InterfaceRegistration built at load.
// Each library carries its own copy of this code and therefore its own list;
// CreateInterface is the only symbol a game library exports.
#pragma once

#include "tier0/platform.h"
#include "tier0/sys.h"

// Status codes stored by an interface factory.
enum InterfaceStatus
{
	INTERFACE_STATUS_FOUND = 0,
	INTERFACE_STATUS_NOT_FOUND = 1,
};

// A factory: interface name (zero-terminated) and an optional status out;
// returns the object or null.
typedef void *(*InterfaceFactory)(const char *name, int32 *status);

// Creation function of one registration: the object for its name.
typedef void *(*InterfaceCreateFn)();

// A load-time record of one exposed interface. The list head is the most
// recently constructed record; records are never removed, and the name is
// not copied (it must be static text).
class InterfaceRegistration
{
public:
	InterfaceRegistration(InterfaceCreateFn createFn, const char *name);

	InterfaceCreateFn m_pCreateFn;
	const char *m_pName;
	InterfaceRegistration *m_pNext;

	// Head of this library's list; null until the first registration.
	static InterfaceRegistration *s_pInterfaceRegs;
};

// Walks the list newest first and answers the first record whose name equals
// the requested one exactly (case-sensitive, whole string). Stores
// INTERFACE_STATUS_FOUND or INTERFACE_STATUS_NOT_FOUND when status is given;
// a creation function that returns null still reports found.
DLL_EXPORT void *CreateInterface(const char *name, int32 *status);

// Module loading. Module file names get ".so" appended unless they contain
// ".so" anywhere (any case): "engine" -> "engine.so", "my.sox" stays.

// Relative names are tried as "<current directory>/bin/<name>" first, then as
// given (the loader's own search). A module exporting "BuiltDebug" is refused
// with a fatal error unless the command line has "-allowdebug" or a debugger
// is attached.
SysModuleHandle Module_Load(const char *moduleName);
// Loads one file (extension rule above, '/' and '\\' both separators).
SysModuleHandle Module_LoadExact(const char *fileName);
// Null is ignored.
void Module_Unload(SysModuleHandle module);
// The module's "CreateInterface" export; null for a null handle or when absent.
InterfaceFactory Module_GetFactory(SysModuleHandle module);
// This library's own CreateInterface.
InterfaceFactory Module_GetLocalFactory();
// "CreateInterface" of a module already loaded in the process, by name (the
// extension rule applies); nothing is loaded.
InterfaceFactory Module_GetFactoryByName(const char *moduleName);
// A named export of a module by handle, or of an already loaded module by
// name; null when absent.
void *Module_FindProc(const char *procName, SysModuleHandle module);
void *Module_FindProcByName(const char *procName, const char *moduleName);
// Loads a module and asks its factory for one interface. On success stores
// the handle (when outModule is given) and the object, and returns true; on
// failure the module is unloaded again and outModule is left alone.
bool Module_LoadInterface(const char *moduleName, const char *interfaceName, SysModuleHandle *outModule,
	void **outInterface);
bool Module_IsDebuggerAttached();

// Registration helpers. Each expands to a creation function and a static
// InterfaceRegistration at namespace scope of a source file; several may
// appear in one file, and in files compiled together (the generated names
// carry a number unique in the compilation, __COUNTER__).
//
// REGISTER_INTERFACE_OBJECT(interfaceType, object, versionName)
//     Answers versionName with the address of an existing object (usually a
//     global defined elsewhere in the library), seen as interfaceType.
// REGISTER_INTERFACE_SINGLETON(className, interfaceType, versionName)
//     Defines one static className object and answers versionName with its
//     address every time.
// REGISTER_INTERFACE_FACTORY(className, interfaceType, versionName)
//     Answers every request with a new className (operator new); the caller
//     owns the object.
#define INTERFACE_REG_CONCAT_(a, b) a##b
#define INTERFACE_REG_CONCAT(a, b) INTERFACE_REG_CONCAT_(a, b)

#define REGISTER_INTERFACE_OBJECT(interfaceType, object, versionName) \
	REGISTER_INTERFACE_OBJECT_(interfaceType, object, versionName, __COUNTER__)
#define REGISTER_INTERFACE_OBJECT_(interfaceType, object, versionName, id)                                  \
	static void *INTERFACE_REG_CONCAT(InterfaceCreate_, id)()                                             \
	{                                                                                                      \
		return static_cast<interfaceType *>(&(object));                                                    \
	}                                                                                                      \
	static InterfaceRegistration INTERFACE_REG_CONCAT(g_InterfaceRegistration_, id)(                     \
		INTERFACE_REG_CONCAT(InterfaceCreate_, id), versionName)

#define REGISTER_INTERFACE_SINGLETON(className, interfaceType, versionName) \
	REGISTER_INTERFACE_SINGLETON_(className, interfaceType, versionName, __COUNTER__)
#define REGISTER_INTERFACE_SINGLETON_(className, interfaceType, versionName, id)                             \
	static className INTERFACE_REG_CONCAT(g_InterfaceSingleton_, id);                                     \
	REGISTER_INTERFACE_OBJECT(interfaceType, INTERFACE_REG_CONCAT(g_InterfaceSingleton_, id), versionName)

#define REGISTER_INTERFACE_FACTORY(className, interfaceType, versionName) \
	REGISTER_INTERFACE_FACTORY_(className, interfaceType, versionName, __COUNTER__)
#define REGISTER_INTERFACE_FACTORY_(className, interfaceType, versionName, id)                               \
	static void *INTERFACE_REG_CONCAT(InterfaceCreate_, id)()                                             \
	{                                                                                                      \
		return static_cast<interfaceType *>(new className);                                                \
	}                                                                                                      \
	static InterfaceRegistration INTERFACE_REG_CONCAT(g_InterfaceRegistration_, id)(                     \
		INTERFACE_REG_CONCAT(InterfaceCreate_, id), versionName)
