// The engine's networked string tables.
#include "host/core/stringtables.h"

#include <cstring>

#include "tier0/dbg.h"

// ---------------------------------------------------------------------------
// CNetworkStringTable

CNetworkStringTable::CNetworkStringTable(const char *name, int maxEntries) : m_Name(name), m_nMaxEntries(maxEntries)
{
}

// The lookup is by the text's bytes and applies no length limit, since a text too long to have
// been added simply isn't found. Null counts as absent and gives no warning.
int CNetworkStringTable::FindStringIndex(const char *text)
{
	if (!text)
		return INVALID_STRING_INDEX;
	const auto found = m_Index.find(std::string_view(text));
	return found == m_Index.end() ? INVALID_STRING_INDEX : found->second;
}

// The operation name serves the warnings and also decides who reports a new entry, so callers must
// pass the exact names used here.
int CNetworkStringTable::FindOrAdd(const char *text, const char *operation)
{
	if (!text)
	{
		Warning("%s: table %s given no text\n", operation, m_Name.c_str());
		return INVALID_STRING_INDEX;
	}
	// The scan stops at 1024 characters, which is enough to tell a text of 1023 (accepted) from a
	// longer one (refused) without walking an endless string.
	const size_t length = strnlen(text, MAX_STRING_LENGTH + 1);
	if (length > static_cast<size_t>(MAX_STRING_LENGTH))
	{
		Warning("%s: a text of more than %d characters is refused by table %s\n", operation, MAX_STRING_LENGTH,
			m_Name.c_str());
		return INVALID_STRING_INDEX;
	}
	const std::string_view key(text, length);
	// The search comes before the capacity check, so a text already present is still found in a
	// full table.
	const auto found = m_Index.find(key);
	if (found != m_Index.end())
		return found->second;
	if (static_cast<int>(m_Entries.size()) >= m_nMaxEntries)
	{
		Warning("%s: table %s is full (%d entries), \"%s\" not added\n", operation, m_Name.c_str(), m_nMaxEntries,
			text);
		return INVALID_STRING_INDEX;
	}
	// User data starts empty and the entry carries the current tick. The index is the position at
	// the back: the third text added gets index 2.
	m_Entries.push_back(Entry{std::string(key), {}, Now()});
	const int index = static_cast<int>(m_Entries.size()) - 1;
	// The key must view the entry's own copy of the text, not the caller's buffer, which may be
	// gone after this call. It stays valid because the entry neither moves nor changes its text.
	m_Index.emplace(std::string_view(m_Entries.back().m_Text), index);
	// AddStringWithUserData reports the entry itself once the bytes are in place; reporting here
	// as well would call back twice, the first time without the data.
	if (strcmp(operation, "AddString") == 0)
		NotifyChanged(index);
	return index;
}

int CNetworkStringTable::AddString(const char *text)
{
	return FindOrAdd(text, "AddString");
}

int CNetworkStringTable::AddStringWithUserData(const char *text, int userDataLength, const void *userData)
{
	// The data is checked before the text is added, so a refusal leaves no entry without its data
	// behind. A null pointer is accepted with length 0.
	if (userDataLength < 0 || userDataLength > MAX_USERDATA_SIZE || (userDataLength > 0 && !userData))
	{
		Warning("AddStringWithUserData: table %s refuses %d bytes of user data for \"%s\"\n", m_Name.c_str(),
			userDataLength, text ? text : "");
		return INVALID_STRING_INDEX;
	}
	const int index = FindOrAdd(text, "AddStringWithUserData");
	if (index == INVALID_STRING_INDEX)
		return index;
	const uint8 *bytes = static_cast<const uint8 *>(userData);
	Entry &entry = m_Entries[static_cast<size_t>(index)];
	// Replacing the bytes may move them, so a pointer obtained earlier from GetStringUserData must
	// not be used after this.
	entry.m_UserData.assign(bytes, bytes + userDataLength);
	// FindOrAdd stamps new entries only, so an existing one needs its tick renewed here. This
	// happens even when the new bytes equal the old.
	entry.m_nTick = Now();
	NotifyChanged(index);
	return index;
}

int CNetworkStringTable::GetEntryTick(int index) const
{
	if (index < 0 || index >= static_cast<int>(m_Entries.size()))
		return -1;
	return m_Entries[static_cast<size_t>(index)].m_nTick;
}

void CNetworkStringTable::SetStringChangedCallback(void *object, StringTableChangedFn callback)
{
	m_pCallbackObject = object;
	m_pfnChanged = callback;
}

// The index must be valid, as it is when it comes from FindOrAdd. The callback gets no length; it
// can ask the table for it through GetStringUserData.
void CNetworkStringTable::NotifyChanged(int index)
{
	if (!m_pfnChanged)
		return;
	const Entry &entry = m_Entries[static_cast<size_t>(index)];
	m_pfnChanged(m_pCallbackObject, this, index, entry.m_Text.c_str(),
		entry.m_UserData.empty() ? nullptr : entry.m_UserData.data());
}

const char *CNetworkStringTable::GetString(int index)
{
	if (index < 0 || index >= static_cast<int>(m_Entries.size()))
		return nullptr;
	return m_Entries[static_cast<size_t>(index)].m_Text.c_str();
}

int CNetworkStringTable::GetNumStrings()
{
	return static_cast<int>(m_Entries.size());
}

const void *CNetworkStringTable::GetStringUserData(int index, int *length)
{
	// Clearing the length first means that each null return below also reports 0 bytes.
	if (length)
		*length = 0;
	if (index < 0 || index >= static_cast<int>(m_Entries.size()))
		return nullptr;
	const std::vector<uint8> &data = m_Entries[static_cast<size_t>(index)].m_UserData;
	if (data.empty())
		return nullptr;
	if (length)
		*length = static_cast<int>(data.size());
	return data.data();
}

// ---------------------------------------------------------------------------
// CNetworkStringTableContainer

INetworkStringTable *CNetworkStringTableContainer::FindTable(const char *name)
{
	return GetTable(name);
}

CNetworkStringTable *CNetworkStringTableContainer::GetTable(const char *name) const
{
	if (!name)
		return nullptr;
	for (const std::unique_ptr<CNetworkStringTable> &table : m_Tables)
	{
		if (strcmp(table->GetTableName(), name) == 0)
			return table.get();
	}
	return nullptr;
}

CNetworkStringTable *CNetworkStringTableContainer::GetTable(int index) const
{
	if (index < 0 || index >= static_cast<int>(m_Tables.size()))
		return nullptr;
	return m_Tables[static_cast<size_t>(index)].get();
}

// The checks run from cheapest to those that need a sound name: later warnings print the name
// directly, which the length check has shown to be neither null nor empty.
INetworkStringTable *CNetworkStringTableContainer::CreateStringTable(const char *name, int maxEntries)
{
	const char *shown = name ? name : "";
	if (!m_bAllowCreation)
	{
		Warning("CreateStringTable: table %s cannot be created now (only while the server creates its tables)\n",
			shown);
		return nullptr;
	}
	// A null name takes length 0 and is refused together with the empty one.
	const size_t length = name ? strnlen(name, MAX_TABLE_NAME_LENGTH + 1) : 0;
	if (length == 0 || length > static_cast<size_t>(MAX_TABLE_NAME_LENGTH))
	{
		Warning("CreateStringTable: a table name must have 1 to %d characters\n", MAX_TABLE_NAME_LENGTH);
		return nullptr;
	}
	if (maxEntries < 1 || maxEntries > CNetworkStringTable::MAX_ENTRIES)
	{
		Warning("CreateStringTable: table %s asks for %d entries (1 to %d allowed)\n", name, maxEntries,
			CNetworkStringTable::MAX_ENTRIES);
		return nullptr;
	}
	if (GetTable(name))
	{
		Warning("CreateStringTable: table %s already exists\n", name);
		return nullptr;
	}
	if (static_cast<int>(m_Tables.size()) >= MAX_TABLES)
	{
		Warning("CreateStringTable: no room for table %s (at most %d tables)\n", name, MAX_TABLES);
		return nullptr;
	}
	m_Tables.push_back(std::make_unique<CNetworkStringTable>(name, maxEntries));
	// The table copies the clock pointer at this moment. A later SetClock on the container doesn't
	// reach tables that already exist, so the clock has to be set before they are created.
	m_Tables.back()->SetClock(m_pClock);
	return m_Tables.back().get();
}

// Table pointers handed out earlier, and the texts and user data reached through them, are invalid
// afterwards. The creation permission and the clock stay as they were.
void CNetworkStringTableContainer::RemoveAllTables()
{
	m_Tables.clear();
}
