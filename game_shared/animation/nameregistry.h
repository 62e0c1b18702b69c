// What the activity and animation-event registries share: entries in
// registration order (only appended until freed), a case-insensitive name
// dictionary that maps each name (its own copy) to its entry's position, the
// highest number added since the numbering was reset, and a list version
// that every free moves on. Entry is a record with m_nNumber, m_hName and
// m_nPrivate.
#pragma once

#include "game_shared/util/stringiddictionary.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier1/utlvector.h"

template <class Entry>
class CNameNumberRegistry
{
public:
	// The entry of a name, or null.
	const Entry *EntryOfName(const char *name) const
	{
		const int32 position = m_Names.IdOf(name);
		return position >= 0 && position < m_Entries.Count() ? &m_Entries[position] : nullptr;
	}
	// The first entry, in registration order, with the number, or null.
	const Entry *EntryOfNumber(int number) const
	{
		for (int i = 0; i < m_Entries.Count(); i++)
		{
			if (m_Entries[i].m_nNumber == number)
				return &m_Entries[i];
		}
		return nullptr;
	}
	const char *NameOf(const Entry &entry) const { return m_Names.TextAt(entry.m_hName); }
	int Count() const { return m_Entries.Count(); }

	// Appends an entry (no checks); a greater number becomes the highest.
	Entry *Add(const char *name, int number, bool isPrivate)
	{
		const int position = m_Entries.AddToTail();
		Entry &entry = m_Entries[position];
		entry.m_nNumber = number;
		entry.m_hName = m_Names.AddString(name, position);
		entry.m_nPrivate = isPrivate ? 1 : 0;
		if (number > m_nHighest)
			m_nHighest = number;
		return &entry;
	}
	// The number of a private name: its entry's, or a new private entry's
	// (the highest number plus one, returned through *added when asked); -1
	// with the warning for a shared name.
	int RegisterPrivate(const char *name, const char *collisionWarning, Entry **added = nullptr)
	{
		if (!name)
			return -1;
		const Entry *found = EntryOfName(name);
		if (found)
		{
			if (found->m_nPrivate)
				return found->m_nNumber;
			Warning("%s", collisionWarning);
			return -1;
		}
		const int number = m_nHighest + 1;
		Entry *entry = Add(name, number, true);
		if (added)
			*added = entry;
		return number;
	}
	// Removes every name and entry and moves the version on; the highest
	// number stays.
	void Free()
	{
		m_Names.RemoveAll();
		m_Entries.Purge();
		++m_nListVersion;
	}

	int32 m_nHighest = 0;
	int32 m_nListVersion = 1;

private:
	CUtlVector<Entry> m_Entries;
	StringIdDictionary m_Names;
};
