// A process-wide dictionary of per-class maps (message maps, animatable
// variables): keys are owned copies of class names with a leading "vgui::"
// dropped, compared without regard to case, kept in creation order. Maps
// are never removed; the dictionary frees them at exit.
#pragma once

#include "tier1/strtools.h"
#include "tier1/utlvector.h"

namespace vgui
{
template <class Map> class CClassMapDictionary
{
public:
	CClassMapDictionary() = default;
	CClassMapDictionary(const CClassMapDictionary &) = delete;
	CClassMapDictionary &operator=(const CClassMapDictionary &) = delete;
	~CClassMapDictionary()
	{
		for (Entry &entry : m_Entries)
		{
			delete[] entry.m_pKey;
			delete entry.m_pMap;
		}
	}

	Map *Find(const char *className)
	{
		const char *key = StripNamespace(className);
		for (Entry &entry : m_Entries)
		{
			if (V_CompareNoCase(entry.m_pKey, key) == 0)
				return entry.m_pMap;
		}
		return nullptr;
	}

	// Adds an empty map; the caller has checked that the class has none.
	Map *Add(const char *className)
	{
		const char *key = StripNamespace(className);
		Entry entry{V_DuplicateN(key, -1), new Map()};
		m_Entries.AddToTail(entry);
		return entry.m_pMap;
	}

	int Count() const { return m_Entries.Count(); }
	Map *At(int index) { return m_Entries[index].m_pMap; }

	static const char *StripNamespace(const char *name)
	{
		if (!name)
			return "";
		return V_CompareNoCaseN(name, "vgui::", 6) == 0 ? name + 6 : name;
	}

private:
	struct Entry
	{
		char *m_pKey;
		Map *m_pMap;
	};
	CUtlVector<Entry> m_Entries;
};
} // namespace vgui
