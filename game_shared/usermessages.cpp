/*
 * Keeps the registry of user messages, in which each name is paired with a record of its size and
 * hooks. Registration puts an entry in a dictionary ordered by name without regard to case, and
 * the entry's slot is the index by which size and name are later looked up. The game's list is
 * registered during static initialisation.
 */
#include "game_shared/usermessages.h"

#include "game_shared/gameusermessages.h"
#include "tier0/dbg.h"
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

// Initialised with a constant address, so it is already set when the registration above runs.
CUserMessages *g_pUserMessageRegistry = &g_UserMessageRegistry;

bool CUserMessages::Less(const Entry &a, const Entry &b)
{
	return V_CompareNoCaseCrt(a.name, b.name) < 0;
}

CUserMessages::CUserMessages() : m_Dictionary(0, 0, Less)
{
}

CUserMessages::~CUserMessages()
{
	// Slots below MaxElement can be free, so each is tested before its record and name are
	// released.
	for (int i = 0; i < m_Dictionary.MaxElement(); i++)
	{
		if (!m_Dictionary.IsValidIndex(i))
			continue;
		Entry &entry = m_Dictionary[i];
		entry.record->hooks.Purge();
		delete entry.record;
		delete[] entry.name;
	}
	m_Dictionary.Purge();
}

void CUserMessages::Register(const char *name, int size)
{
	Assert(name);
	// The lookup ignores case, so a name differing only in case counts as a duplicate.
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
	// The borrowed name is only compared during the search, so no copy is needed.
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

bool CUserMessages::DispatchUserMessage(int messageType, CBitReader &message)
{
	Error("CUserMessages::DispatchUserMessage called from server code!!!\n");
	return false;
}
#endif

bool CUserMessages::IsRegisteredIndex(int index) const
{
	return index >= 0 && index < m_Dictionary.MaxElement() && m_Dictionary.IsValidIndex(index);
}
