// The engine's console-variable interface: registration and lookup of the
// libraries' console variables and commands.
#pragma once

class ConCommandBase;
class ConCommand;
class ConVar;

#define CVAR_INTERFACE_VERSION "VEngineCvar003"
#define CVAR_INTERFACE_VERSION_SHADER "VEngineCvar002"

// Called after any variable's value changed, with its old value text.
typedef void (*FnGlobalChangeCallback_t)(ConVar *var, const char *oldValue);

class ICvar
{
public:
	// Adds a variable or command; an entry whose name is taken is refused
	// (false). The registry does not own the entry.
	virtual bool RegisterConCommandBase(ConCommandBase *entry) = 0;
	virtual void UnregisterConCommandBase(ConCommandBase *entry) = 0;
	// Removes every entry that has any of the flag bits (a library unloading).
	virtual void UnregisterConCommandsWithFlags(int flags) = 0;

	// Lookups by name, ignoring ASCII case; null when absent or of the other kind.
	virtual ConCommandBase *FindCommandBase(const char *name) = 0;
	virtual ConVar *FindVar(const char *name) = 0;
	virtual ConCommand *FindCommand(const char *name) = 0;

	// Registered entries in registration order.
	virtual int GetCommandBaseCount() const = 0;
	virtual ConCommandBase *GetCommandBase(int index) = 0;

	virtual void InstallGlobalChangeCallback(FnGlobalChangeCallback_t callback) = 0;
	virtual void RemoveGlobalChangeCallback(FnGlobalChangeCallback_t callback) = 0;
	virtual void CallGlobalChangeCallback(ConVar *var, const char *oldValue) = 0;

	// The value the engine's command line gives a variable ("+name value"), or null.
	virtual const char *GetCommandLineValue(const char *variableName) = 0;

protected:
	~ICvar() = default;
};
