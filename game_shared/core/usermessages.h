// CUserMessages: the registry of user-message kinds (HUD text, shakes,
// fades, menus...). Each kind has a name and a payload size in bytes (-1 for
// variable length); its index is its position in the order of registration,
// and the engine sends that index as the message type. Both game libraries
// register the same names in the same order, so an index means the same
// message on both sides.
//
// Names compare ignoring letter case. The registry is filled at load and
// never changed afterwards. Misuse (a name registered twice, an index out of
// range for the name or size) is fatal through tier0's Error: only library
// code, and the engine after checking a type, asks for a name or size.
//
// The client library installs hooks on messages and dispatches every
// received message to them. A received type is outside input: it reaches
// only DispatchUserMessage, which reports a bad or unhooked type and
// answers false.
#pragma once

#include "tier1/utlsortedtree.h"
#include "tier1/utlvector.h"

class CBitReader;
typedef void (*UserMessageHook_t)(CBitReader &message);

// One message kind.
struct CUserMessageRecord
{
	int size;                           // payload bytes, 0 for none, -1 for variable
	const char *name;                   // the caller's name text as registered (not copied)
	CUtlVector<UserMessageHook_t> hooks; // client-side handlers; empty in the server library
};

class CUserMessages
{
public:
	CUserMessages();
	~CUserMessages();
	CUserMessages(const CUserMessages &) = delete;
	CUserMessages &operator=(const CUserMessages &) = delete;

	// Adds a message kind with the next index; a name already registered (in
	// any letter case) is fatal.
	void Register(const char *name, int size);
	// The index of the name (letter case ignored); -1 for null or unknown.
	int FindUserMessageIndex(const char *name) const;
	// The registered size; an index out of range is fatal.
	int GetUserMessageSize(int index) const;
	// The registry's own copy of the name; an index out of range is fatal.
	const char *GetUserMessageNameAt(int index) const;
	// 0 <= index < number registered.
	bool IsRegisteredIndex(int index) const;
	int Count() const { return m_Dictionary.Count(); }
	// The client's hooking and dispatch of received messages (the server
	// library has none, and reaching either there is fatal).
	// Appends the hook to the message's hooks (a hook added twice runs
	// twice); an unknown or null name is reported at developer level 1
	// ("CUserMessages::HookMessage:  no such message %s\n") and ignored.
	void HookMessage(const char *name, UserMessageHook_t hook);
	// Runs every hook of the message, in the order installed, each with its
	// own copy of the reader (so each reads the body from its start and the
	// caller's reader is left as it was). True when a hook ran; a type out
	// of range, or a message without hooks, is reported at developer level 1
	// and answers false. Allocates nothing.
	bool DispatchUserMessage(int messageType, const CBitReader &message);

private:
	struct Entry
	{
		char *name;                    // the registry's copy
		CUserMessageRecord *record;
	};
	static bool Less(const Entry &a, const Entry &b);

	// Node indices are the registration order: nodes are never removed, so
	// each new node takes the next never-used slot.
	CUtlSortedTree<Entry, int> m_Dictionary;
};

// The library's one registry, built at load.
extern CUserMessages *g_pUserMessageRegistry;
