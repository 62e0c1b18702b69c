// Console variables and commands: the registration list, value parsing,
// clamping and change notification.
#include "tier1/convar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "vstdlib/cvar.h"

// Keeps the console commands and variables on one linked list and holds each variable's value as
// text, float and int. The ConCommand and ConVar constructors fill their own fields first and call
// InitBase last, which links the entry and offers it to the accessor if one is set; entries built
// earlier wait for ConVar_RegisterAll. A variable's setters forward to its parent, whose Apply
// method converts and clamps the value and stores both numbers. StoreStringValue then replaces the
// text and runs the callbacks, so these see the new value in all three forms.
ConCommandBase *ConCommandBase::s_pConCommandBases = nullptr;
// Null until ConVar_RegisterAll sets it. Both statics are constant-initialised, so they are valid
// before the constructor of any static entry runs, whatever the order of the source files.
IConCommandBaseAccessor *ConCommandBase::s_pAccessor = nullptr;

namespace
{
const char s_EmptyText[] = "";

// Large enough for "%f" of any float ("-" and 39 digits before the point, 6
// after) and for "%d" of any int.
constexpr int VALUE_TEXT_BUFFER = 64;

// Case-insensitive equality folding ASCII letters only.
bool EqualNoCase(const char *a, const char *b)
{
	for (;; ++a, ++b)
	{
		unsigned char ca = static_cast<unsigned char>(*a);
		unsigned char cb = static_cast<unsigned char>(*b);
		if (ca >= 'A' && ca <= 'Z')
			ca = static_cast<unsigned char>(ca + ('a' - 'A'));
		if (cb >= 'A' && cb <= 'Z')
			cb = static_cast<unsigned char>(cb + ('a' - 'A'));
		// Also ends the loop when one text is shorter: its terminator differs from the other's
		// character, so neither text is read past its end.
		if (ca != cb)
			return false;
		if (!ca)
			return true;
	}
}

// Truncation toward zero. A value outside the int range (or NaN) gives
// INT32_MIN, the x86 conversion's own answer, instead of undefined behaviour.
int32 TruncateToInt(float value)
{
	// The upper limit is exclusive because INT32_MAX has no exact float: the largest float below
	// 2147483648 is 2147483520. NaN fails both comparisons. Example: -2.7 gives -2.
	if (value >= -2147483648.0f && value < 2147483648.0f)
		return static_cast<int32>(value);
	return INT32_MIN;
}
} // namespace

//-----------------------------------------------------------------------------
// ConCommandBase
//-----------------------------------------------------------------------------

ConCommandBase::ConCommandBase()
	: m_pNext(nullptr), m_bRegistered(false), m_pszName(nullptr), m_pszHelpString(s_EmptyText), m_nFlags(0)
{
}

// ConCommand and ConVar start from the default constructor instead, so that InitBase runs from
// their own constructors, with their fields set and their overrides in place.
ConCommandBase::ConCommandBase(const char *name, const char *helpText, int flags) : ConCommandBase()
{
	InitBase(name, helpText, flags);
}

ConCommandBase::~ConCommandBase()
{
	// An entry that dies while still listed (one created after load and
	// deleted again) must not leave a dangling link in the list.
	ConCommandBase **link = &s_pConCommandBases;
	while (*link)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
		link = &(*link)->m_pNext;
	}
	m_pNext = nullptr;
}

bool ConCommandBase::IsExecutable() const
{
	return true;
}

// True when any one of the bits is set; asking for 0 gives false.
bool ConCommandBase::HasFlags(int flags) const
{
	return (m_nFlags & flags) != 0;
}

void ConCommandBase::AddFlags(int flags)
{
	m_nFlags |= flags;
}

const char *ConCommandBase::GetCommandName() const
{
	return m_pszName;
}

const char *ConCommandBase::GetHelpText() const
{
	return m_pszHelpString;
}

bool ConCommandBase::IsRegisteredWithEngine() const
{
	return m_bRegistered;
}

// Keeps the name and help pointers without copying, so both texts must outlive the entry.
// FCVAR_UNLINKED only keeps the entry out of the list; it is still offered when an accessor is
// set.
void ConCommandBase::InitBase(const char *name, const char *helpText, int flags)
{
	m_pszName = name;
	m_bRegistered = false;
	m_pszHelpString = helpText ? helpText : s_EmptyText;
	m_nFlags = flags;

	if (!(flags & FCVAR_UNLINKED))
		LinkAtHead(this);
	else
		m_pNext = nullptr;

	// Must stay last: the accessor may use the entry at once, so name, flags and link have to be
	// in place.
	if (s_pAccessor)
		RegisterWithAccessor();
}

void ConCommandBase::RegisterWithAccessor()
{
	if (!s_pAccessor || m_bRegistered)
		return;
	// Marked whatever the accessor answers: an entry is offered only once.
	s_pAccessor->RegisterCommandBase(this);
	m_bRegistered = true;
}

ConCommandBase *ConCommandBase::GetRegistrationListHead()
{
	return s_pConCommandBases;
}

// The entry must not be listed already: linking the head again would point it at itself, and walks
// of the list would never end.
void ConCommandBase::LinkAtHead(ConCommandBase *entry)
{
	entry->m_pNext = s_pConCommandBases;
	s_pConCommandBases = entry;
}

// Moves the entries one by one onto a new list. With C, B, A listed and B flagged, C is kept, B is
// dropped and A goes in front of C, leaving A, C. HasFlags is virtual, so a variable is judged by
// its parent's flags.
void ConCommandBase::RemoveFlaggedFromList(int flags)
{
	ConCommandBase *kept = nullptr;
	ConCommandBase *entry = s_pConCommandBases;
	while (entry)
	{
		// Read before either branch overwrites the link.
		ConCommandBase *next = entry->m_pNext;
		if (entry->HasFlags(flags))
		{
			entry->m_pNext = nullptr;
		}
		else
		{
			entry->m_pNext = kept;
			kept = entry;
		}
		entry = next;
	}
	s_pConCommandBases = kept;
}

char *ConCommandBase::DuplicateString(const char *text)
{
	size_t len = text ? strlen(text) : 0;
	char *copy = new char[len + 1];
	if (len)
		memcpy(copy, text, len);
	copy[len] = '\0';
	return copy;
}

//-----------------------------------------------------------------------------
// ConCommand
//-----------------------------------------------------------------------------

namespace
{
int NoCompletions(const char *, char[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	return 0;
}
} // namespace

ConCommand::ConCommand(const char *name, FnCommandCallback callback, const char *helpText, int flags,
	FnCommandCompletionCallback completionFunc)
	: m_fnCommandCallback(nullptr), m_fnCompletionCallback(NoCompletions), m_bHasCompletionCallback(false)
{
	InitCommand(name, callback, helpText, flags, completionFunc);
}

ConCommand::~ConCommand() = default;

int ConCommand::CompleteArguments(const char *partial,
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	if (!m_fnCompletionCallback)
		return 0;
	return m_fnCompletionCallback(partial, commands);
}

bool ConCommand::HasCompletion() const
{
	return m_bHasCompletionCallback;
}

void ConCommand::Run()
{
	if (m_fnCommandCallback)
		m_fnCommandCallback();
}

void ConCommand::InitCommand(const char *name, FnCommandCallback callback, const char *helpText, int flags,
	FnCommandCompletionCallback completionFunc)
{
	m_fnCommandCallback = callback;
	m_pszName = name;
	m_fnCompletionCallback = completionFunc ? completionFunc : NoCompletions;
	m_bHasCompletionCallback = completionFunc != nullptr;
	InitBase(name, helpText, flags);
}

//-----------------------------------------------------------------------------
// ConVar
//-----------------------------------------------------------------------------

ConVar::ConVar(const char *name, const char *defaultValue, int flags)
{
	CreateVariable(name, defaultValue, flags, nullptr, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char *name, const char *defaultValue, int flags, const char *helpText)
{
	CreateVariable(name, defaultValue, flags, helpText, false, 0.0f, false, 0.0f, nullptr);
}

ConVar::ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, bool hasMin, float min,
	bool hasMax, float max)
{
	CreateVariable(name, defaultValue, flags, helpText, hasMin, min, hasMax, max, nullptr);
}

ConVar::ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, FnChangeCallback callback)
{
	CreateVariable(name, defaultValue, flags, helpText, false, 0.0f, false, 0.0f, callback);
}

ConVar::ConVar(const char *name, const char *defaultValue, int flags, const char *helpText, bool hasMin, float min,
	bool hasMax, float max, FnChangeCallback callback)
{
	CreateVariable(name, defaultValue, flags, helpText, hasMin, min, hasMax, max, callback);
}

// Frees only this variable's own text; the base destructor then takes the entry off the list.
ConVar::~ConVar()
{
	delete[] m_pszString;
	m_pszString = nullptr;
}

// The reset functions rely on this answer before they cast a list entry to ConVar.
bool ConVar::IsExecutable() const
{
	return false;
}

// Flags, name, help text and registration state come from the parent, so a linked variable answers
// as the one that holds the value.
bool ConVar::HasFlags(int flags) const
{
	return (m_pParent->m_nFlags & flags) != 0;
}

void ConVar::AddFlags(int flags)
{
	m_pParent->m_nFlags |= flags;
}

const char *ConVar::GetCommandName() const
{
	return m_pParent->m_pszName;
}

const char *ConVar::GetHelpText() const
{
	return m_pParent->m_pszHelpString;
}

bool ConVar::IsRegisteredWithEngine() const
{
	return m_pParent->m_bRegistered;
}

// The setters run the Apply method on the parent, so the parent's bounds, flags and callback
// apply, and the callback receives the parent.
void ConVar::SetIntValue(int value)
{
	m_pParent->ApplyIntValue(value);
}

void ConVar::SetFloatValue(float value)
{
	m_pParent->ApplyFloatValue(value);
}

void ConVar::SetStringValue(const char *value)
{
	m_pParent->ApplyStringValue(value);
}

void ConVar::Revert()
{
	SetStringValue(m_pParent->m_pszDefaultValue);
}

// The callback gets the current text as the old value, since nothing has changed yet. Null removes
// the callback.
void ConVar::InstallChangeCallback(FnChangeCallback callback)
{
	m_fnChangeCallback = callback;
	if (callback)
		callback(this, GetString());
}

// Has no shortcut for an equal value, unlike the float and int forms: "1" and "1.0" are the same
// number but different texts.
void ConVar::ApplyStringValue(const char *value)
{
	if (!value)
		value = s_EmptyText;

	// Text that does not start with a number gives 0, which is then clamped like any other value.
	float newValue = static_cast<float>(atof(value));

	// Declared outside the if block because value may point into it until StoreStringValue has
	// copied the text.
	char clamped[VALUE_TEXT_BUFFER];
	// A clamped value replaces the caller's text as well: with a maximum of 10, "25" is stored as
	// 10 and "10.000000".
	if (ClampToBounds(newValue))
	{
		snprintf(clamped, sizeof(clamped), "%f", newValue);
		value = clamped;
	}

	m_fValue = newValue;
	m_nValue = TruncateToInt(newValue);

	// The callbacks are called from StoreStringValue, so a variable with this flag changes without
	// notification.
	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
		StoreStringValue(value);
}

void ConVar::ApplyFloatValue(float value)
{
	if (value == m_fValue)
		return;

	ClampToBounds(value);
	m_fValue = value;
	m_nValue = TruncateToInt(value);

	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
	{
		char text[VALUE_TEXT_BUFFER];
		snprintf(text, sizeof(text), "%f", value);
		StoreStringValue(text);
	}
}

// The int is kept exactly even where the float cannot hold it: 16777217 gives m_nValue 16777217
// and the text "16777217", but m_fValue 16777216. Only a clamp takes the int back from the float.
void ConVar::ApplyIntValue(int value)
{
	if (value == m_nValue)
		return;

	float newValue = static_cast<float>(value);
	if (ClampToBounds(newValue))
		value = TruncateToInt(newValue);

	m_fValue = newValue;
	m_nValue = value;

	if (!(m_nFlags & FCVAR_NEVER_AS_STRING))
	{
		char text[VALUE_TEXT_BUFFER];
		snprintf(text, sizeof(text), "%d", value);
		StoreStringValue(text);
	}
}

// A value equal to a bound counts as inside. NaN fails both comparisons and passes unchanged.
bool ConVar::ClampToBounds(float &value)
{
	if (m_bHasMin && value < m_fMinVal)
	{
		value = m_fMinVal;
		return true;
	}
	if (m_bHasMax && value > m_fMaxVal)
	{
		value = m_fMaxVal;
		return true;
	}
	return false;
}

// Expects m_fValue and m_nValue to be set already, because the callbacks may read them.
void ConVar::StoreStringValue(const char *value)
{
	// The old text, for the callbacks; short texts stay on the stack.
	char oldStack[VALUE_TEXT_BUFFER];
	char *oldValue = oldStack;
	const char *current = m_pszString ? m_pszString : s_EmptyText;
	size_t oldLen = strlen(current);
	// A text of 63 characters still fits the stack buffer with its terminator; from 64 on the copy
	// goes to the heap and is freed at the end.
	if (oldLen >= sizeof(oldStack))
		oldValue = new char[oldLen + 1];
	memcpy(oldValue, current, oldLen + 1);

	size_t len = strlen(value);
	// m_StringLength is the buffer's capacity with the terminator, not the length of the text. The
	// default "1" gives 2, so storing "10" needs 3 and grows the buffer; a shorter text later
	// leaves the capacity as it is.
	if (static_cast<int64>(len) + 1 > m_StringLength)
	{
		// The new text may be (part of) the old buffer: copy before freeing.
		char *grown = new char[len + 1];
		memcpy(grown, value, len + 1);
		delete[] m_pszString;
		m_pszString = grown;
		m_StringLength = static_cast<int32>(len + 1);
	}
	else
	{
		// The new text may overlap the buffer, for example when it is a tail of GetString(), which
		// memcpy does not allow.
		memmove(m_pszString, value, len + 1);
	}

	if (m_fnChangeCallback)
		m_fnChangeCallback(this, oldValue);

	// Runs after the variable's own callback, and also when there is none.
	GetCVarIF()->CallGlobalChangeCallback(this, oldValue);

	if (oldValue != oldStack)
		delete[] oldValue;
}

// Sets the value directly rather than through ApplyStringValue, so no callback runs for the
// default. The default's pointer is kept for later resets and must stay valid as long as the
// variable.
void ConVar::CreateVariable(const char *name, const char *defaultValue, int flags, const char *helpText, bool hasMin,
	float min, bool hasMax, float max, FnChangeCallback callback)
{
	// Needed before InitBase, since the name, flag and value getters go through m_pParent.
	m_pParent = this;
	m_pszDefaultValue = defaultValue ? defaultValue : s_EmptyText;

	size_t len = strlen(m_pszDefaultValue);
	m_pszString = new char[len + 1];
	memcpy(m_pszString, m_pszDefaultValue, len + 1);
	m_StringLength = static_cast<int32>(len + 1);

	m_bHasMin = hasMin;
	m_fMinVal = min;
	m_bHasMax = hasMax;
	m_fMaxVal = max;
	m_fnChangeCallback = callback;

	m_fValue = static_cast<float>(atof(m_pszString));
	m_nValue = TruncateToInt(m_fValue);

	// Last, because with an accessor set the variable is handed over inside this call.
	InitBase(name, helpText, flags);
}

//-----------------------------------------------------------------------------
// The registration list
//-----------------------------------------------------------------------------

void ConVar_RegisterAll(IConCommandBaseAccessor *accessor)
{
	// Set before the walk because RegisterWithAccessor reads it, and kept so that later entries
	// register from InitBase. With null the walk changes nothing.
	ConCommandBase::s_pAccessor = accessor;

	ConCommandBase *entry = ConCommandBase::GetRegistrationListHead();
	while (entry)
	{
		// The accessor clears the link when it takes the entry.
		ConCommandBase *next = entry->GetNext();
		entry->RegisterWithAccessor();
		entry = next;
	}
}

ConCommandBase *ConVar_FindCommandBase(const char *name)
{
	if (!name)
		return nullptr;
	// Newest entries come first, so the latest linked of several matches is returned.
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		const char *entryName = entry->GetCommandName();
		if (entryName && EqualNoCase(entryName, name))
			return entry;
	}
	return nullptr;
}

void ConVar_ResetAllToDefault()
{
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		// Commands have no value, and the cast below is valid only for a ConVar.
		if (entry->IsExecutable())
			continue;
		ConVar *var = static_cast<ConVar *>(entry);
		var->SetStringValue(var->GetDefault());
	}
}

void ConVar_ResetFlaggedToDefault(int flags)
{
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (entry->IsExecutable() || !entry->HasFlags(flags))
			continue;
		ConVar *var = static_cast<ConVar *>(entry);
		// Skips variables already at their default, so their callbacks do not run. The texts are
		// compared, not the numbers: "1.000000" differs from a default of "1" and is set again.
		if (!EqualNoCase(var->GetString(), var->GetDefault()))
			var->SetStringValue(var->GetDefault());
	}
}
