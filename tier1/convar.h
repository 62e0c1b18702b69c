// Console variables (ConVar) and console commands (ConCommand).
//
// Each one is a static object of the library that declares it. Its
// constructor links it into the library-wide registration list at load; at
// start-up the library hands the whole list to the engine's console-variable
// interface through an accessor (ConVar_RegisterAll), and from then on the
// engine finds, sets and runs the entries by name. Entries constructed after
// start-up register themselves at once.
//
// The engine's registry calls only the virtual operations and the inline
// members declared here: every library carries its own copy of this code.
#pragma once

#include "tier0/platform.h"

// Flag bits. This library itself interprets FCVAR_UNLINKED and
// FCVAR_NEVER_AS_STRING; the others are carried for the engine's console.
#define FCVAR_NONE 0
#define FCVAR_UNLINKED (1 << 0) // not put into the registration list
#define FCVAR_GAMEDLL (1 << 2) // registered by the server library
#define FCVAR_CLIENTDLL (1 << 3) // registered by the client library
#define FCVAR_MATERIAL_SYSTEM (1 << 4) // registered by the shader library
#define FCVAR_PROTECTED (1 << 5) // a secret: the console never shows its value
#define FCVAR_ARCHIVE (1 << 7)
#define FCVAR_NOTIFY (1 << 8)
#define FCVAR_USERINFO (1 << 9)
#define FCVAR_NEVER_AS_STRING (1 << 12) // the variable keeps no value text
#define FCVAR_REPLICATED (1 << 13)
#define FCVAR_CHEAT (1 << 14)

// The output table of a command's argument completion.
#define COMMAND_COMPLETION_MAXITEMS 64
#define COMMAND_COMPLETION_ITEM_LENGTH 64

class ConCommandBase;
class ConCommand;
class ConVar;

// Inline members the engine's registry calls on entries of other libraries:
// their type information stays hidden in those libraries, so the
// sanitizers' dynamic-type check is left out of these.
#if defined(__clang__) || defined(__GNUC__)
#define CONVAR_REGISTRY_ACCESS __attribute__((no_sanitize("vptr")))
#else
#define CONVAR_REGISTRY_ACCESS
#endif

// A command's run callback; the engine supplies the arguments through its own
// interface while the callback runs.
typedef void (*FnCommandCallback)();
// Writes up to COMMAND_COMPLETION_MAXITEMS completions of the partial text
// and returns how many it wrote.
typedef int (*FnCommandCompletionCallback)(const char *partial,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
// Called after a variable's value text changed, with the text it had before.
typedef void (*FnChangeCallback)(ConVar *var, const char *oldValue);

// Hands a library's entries to the engine (the server's and the client's
// accessor).
class IConCommandBaseAccessor
{
public:
	virtual bool RegisterCommandBase(ConCommandBase *entry) = 0;

protected:
	~IConCommandBaseAccessor() = default;
};

class ConCommandBase
{
public:
	// Links the entry into the registration list unless FCVAR_UNLINKED is
	// set; a null help text becomes the empty text.
	ConCommandBase(const char *name, const char *helpText = nullptr, int flags = 0);
	virtual ~ConCommandBase();

	ConCommandBase(const ConCommandBase &) = delete;
	ConCommandBase &operator=(const ConCommandBase &) = delete;

	virtual bool IsExecutable() const;
	virtual bool HasFlags(int flags) const;
	virtual void AddFlags(int flags);
	virtual const char *GetCommandName() const;
	virtual const char *GetHelpText() const;
	virtual bool IsRegisteredWithEngine() const;
	virtual void InitBase(const char *name, const char *helpText, int flags);
	// Hands the entry to the accessor once (when one is set).
	virtual void RegisterWithAccessor();

	// The registration list: newest linked entry first.
	static ConCommandBase *GetRegistrationListHead();
	static void LinkAtHead(ConCommandBase *entry);
	// Unlinks every entry that has any of the bits; the others stay, in
	// reversed order.
	static void RemoveFlaggedFromList(int flags);
	ConCommandBase *GetNext() const { return m_pNext; }
	void SetNext(ConCommandBase *next) { m_pNext = next; }
	// The entry's own flags (a variable's HasFlags asks its parent). Called
	// by the engine's registry on other libraries' entries, whose type
	// information it cannot see (hence no dynamic-type check).
	CONVAR_REGISTRY_ACCESS int GetOwnFlags() const { return m_nFlags; }

	// A heap copy (new[]) of the text; null or empty gives a fresh empty text.
	static char *DuplicateString(const char *text);

protected:
	ConCommandBase();

	friend void ConVar_RegisterAll(IConCommandBaseAccessor *accessor);

	ConCommandBase *m_pNext;
	bool m_bRegistered;
	const char *m_pszName;
	const char *m_pszHelpString;
	int m_nFlags;

private:
	static ConCommandBase *s_pConCommandBases;
	static IConCommandBaseAccessor *s_pAccessor;
};

class ConCommand : public ConCommandBase
{
public:
	ConCommand(const char *name, FnCommandCallback callback, const char *helpText = nullptr, int flags = 0,
		FnCommandCompletionCallback completionFunc = nullptr);
	~ConCommand() override;

	virtual int CompleteArguments(const char *partial,
		char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);
	virtual bool HasCompletion() const;
	virtual void Run();
	virtual void InitCommand(const char *name, FnCommandCallback callback, const char *helpText, int flags,
		FnCommandCompletionCallback completionFunc);

private:
	FnCommandCallback m_fnCommandCallback;
	FnCommandCompletionCallback m_fnCompletionCallback;
	bool m_bHasCompletionCallback;
};

class ConVar : public ConCommandBase
{
public:
	ConVar(const char *name, const char *defaultValue, int flags = 0);
	ConVar(const char *name, const char *defaultValue, int flags, const char *helpText);
	ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, bool hasMin, float min,
		bool hasMax, float max);
	ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, FnChangeCallback callback);
	ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, bool hasMin, float min,
		bool hasMax, float max, FnChangeCallback callback);
	~ConVar() override;

	bool IsExecutable() const override;
	bool HasFlags(int flags) const override;
	void AddFlags(int flags) override;
	const char *GetCommandName() const override;
	const char *GetHelpText() const override;
	bool IsRegisteredWithEngine() const override;

	virtual void SetIntValue(int value);
	virtual void SetFloatValue(float value);
	virtual void SetStringValue(const char *value);

	// The current value (held by the parent variable).
	float GetFloat() const { return m_pParent->m_fValue; }
	int GetInt() const { return m_pParent->m_nValue; }
	// The value text: "FCVAR_NEVER_AS_STRING" for a variable that keeps none.
	const char *GetString() const
	{
		if (m_nFlags & FCVAR_NEVER_AS_STRING)
			return "FCVAR_NEVER_AS_STRING";
		return m_pParent->m_pszString ? m_pParent->m_pszString : "";
	}
	const char *GetDefault() const { return m_pParent->m_pszDefaultValue; }
	// Whether the bound is set; writes the bound either way.
	bool GetMin(float &minValue) const
	{
		minValue = m_pParent->m_fMinVal;
		return m_pParent->m_bHasMin;
	}
	bool GetMax(float &maxValue) const
	{
		maxValue = m_pParent->m_fMaxVal;
		return m_pParent->m_bHasMax;
	}

	// Sets the default text again.
	void Revert();

	// The variable holding the value: the variable itself, or the one of the
	// same name registered first (the engine's registry links a second
	// variable of a name to the first, so both libraries' variables of one
	// name are one variable). Null makes the variable its own parent again.
	CONVAR_REGISTRY_ACCESS ConVar *GetParent() const { return m_pParent; }
	CONVAR_REGISTRY_ACCESS void LinkToParent(ConVar *parent) { m_pParent = parent ? parent->m_pParent : this; }
	// Stores the callback and calls it at once with the current value text.
	void InstallChangeCallback(FnChangeCallback callback);

protected:
	virtual void ApplyStringValue(const char *value);
	virtual void ApplyFloatValue(float value);
	virtual void ApplyIntValue(int value);
	// Moves the value onto a bound it lies outside of; true when it did.
	virtual bool ClampToBounds(float &value);
	// Stores the text, then calls the change callback and the engine's global
	// change notification with the old text.
	virtual void StoreStringValue(const char *value);
	virtual void CreateVariable(const char *name, const char *defaultValue, int flags, const char *helpText,
		bool hasMin, float min, bool hasMax, float max, FnChangeCallback callback);

private:
	ConVar *m_pParent;
	const char *m_pszDefaultValue;
	char *m_pszString;
	int32 m_StringLength;
	float m_fValue;
	int32 m_nValue;
	bool m_bHasMin;
	float m_fMinVal;
	bool m_bHasMax;
	float m_fMaxVal;
	FnChangeCallback m_fnChangeCallback;
};

// Stores the accessor and registers every entry of the list through it.
// A null accessor turns registration off again.
void ConVar_RegisterAll(IConCommandBaseAccessor *accessor);
// The first listed entry with that name (ASCII case ignored), or null.
ConCommandBase *ConVar_FindCommandBase(const char *name);
// Every listed variable gets its default text.
void ConVar_ResetAllToDefault();
// Every listed variable with any of the bits whose value text differs from
// its default text (ASCII case ignored) gets its default text.
void ConVar_ResetFlaggedToDefault(int flags);
