/*
 * Keeps the message kinds in a sorted tree whose node index doubles as the message type. Register
 * adds a node, the lookups turn a name into an index or an index into a record, and in the client
 * library HookMessage and DispatchUserMessage work on the hook list in that record. The registry
 * object must be constructed before the game's list is registered, so both are defined here in
 * that order.
 */
#include "game_shared/core/usermessages.h"

#include "game_shared/core/gameusermessages.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/strtools.h"

namespace
{
CUserMessages g_UserMessageRegistry;

// The game's list is registered as soon as the registry exists (the same
// translation unit constructs the registry first).
struct CRegisterGameMessages
{
	CRegisterGameMessages() { RegisterUserMessages(); }
} g_RegisterGameMessages;
} // namespace

CUserMessages *g_pUserMessageRegistry = &g_UserMessageRegistry;

bool CUserMessages::Less(const Entry &a, const Entry &b)
{
	// Insertion and search share this order, so "geiger" finds "Geiger" and the two cannot both be
	// registered.
	return V_CompareNoCaseCrt(a.name, b.name) < 0;
}

CUserMessages::CUserMessages() : m_Dictionary(0, 0, Less)
{
}

CUserMessages::~CUserMessages()
{
	// Walks node slots by index, not in sorted order, and skips slots that hold no node.
	for (int i = 0; i < m_Dictionary.MaxElement(); i++)
	{
		if (!m_Dictionary.IsValidIndex(i))
			continue;
		Entry &entry = m_Dictionary[i];
		entry.record->hooks.Purge();
		delete entry.record;
		// Only the registry's own copy of the name is freed; record->name is the caller's text and
		// must outlive the registry's use of it.
		delete[] entry.name;
	}
	m_Dictionary.Purge();
}

void CUserMessages::Register(const char *name, int size)
{
	Assert(name);
	if (name && FindUserMessageIndex(name) != -1)
	{
		Error("CUserMessages::Register '%s' already registered\n", name);
		return;
	}

	CUserMessageRecord *record = new CUserMessageRecord;
	record->size = size;
	record->name = name;
	Entry entry = {V_DuplicateN(name ? name : "", -1), record};
	m_Dictionary.Insert(entry);
}

int CUserMessages::FindUserMessageIndex(const char *name) const
{
	if (!name)
		return -1;
	// The cast is only to fill the Entry; the comparison reads the name and never writes it, and
	// the null record is not looked at.
	Entry search = {const_cast<char *>(name), nullptr};
	int index = m_Dictionary.Find(search);
	return m_Dictionary.IsValidIndex(index) ? index : -1;
}

int CUserMessages::GetUserMessageSize(int index) const
{
	if (!IsRegisteredIndex(index))
	{
		Error("CUserMessages::GetUserMessageSize( %i ) out of range!!!\n", index);
		return -1;
	}
	return m_Dictionary[index].record->size;
}

const char *CUserMessages::GetUserMessageNameAt(int index) const
{
	if (!IsRegisteredIndex(index))
	{
		Error("CUserMessages::GetUserMessageNameAt( %i ) out of range!!!\n", index);
		return "";
	}
	return m_Dictionary[index].name;
}

#ifdef GAME_DLL
void CUserMessages::HookMessage(const char *name, UserMessageHook_t hook)
{
	Error("CUserMessages::HookMessage called from server code!!!\n");
}

bool CUserMessages::DispatchUserMessage(int messageType, const CBitReader &message)
{
	Error("CUserMessages::DispatchUserMessage called from server code!!!\n");
}
#else
void CUserMessages::HookMessage(const char *name, UserMessageHook_t hook)
{
	const int index = FindUserMessageIndex(name);
	if (index == -1)
	{
		DevMsg("CUserMessages::HookMessage:  no such message %s\n", name ? name : "(null)");
		return;
	}
	m_Dictionary[index].record->hooks.AddToTail(hook);
}

bool CUserMessages::DispatchUserMessage(int messageType, const CBitReader &message)
{
	if (!IsRegisteredIndex(messageType))
	{
		DevMsg("CUserMessages::DispatchUserMessage:  Bogus msg type %i (max == %i)\n", messageType, Count());
		return false;
	}
	CUserMessageRecord *record = m_Dictionary[messageType].record;
	if (!record)
	{
		DevMsg("CUserMessages::DispatchUserMessage:  Missing client entry for msg type %i\n", messageType);
		return false;
	}
	if (record->hooks.Count() == 0)
	{
		DevMsg("CUserMessages::DispatchUserMessage:  missing client hook for %s\n", record->name ? record->name : "");
		return false;
	}
	// The count is read again after each hook: a hook may hook more.
	for (int i = 0; i < record->hooks.Count(); ++i)
	{
		// Each hook advances its own reader, so the next one still starts where the caller's
		// reader stands.
		CBitReader reader = message;
		(*record->hooks[i])(reader);
	}
	return true;
}
#endif

bool CUserMessages::IsRegisteredIndex(int index) const
{
	// The range is tested first, so the tree is asked only about slots it has; a negative type
	// stops at the first test.
	return index >= 0 && index < m_Dictionary.MaxElement() && m_Dictionary.IsValidIndex(index);
}
