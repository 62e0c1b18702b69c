#include "panels/messagemap.h"

#include <cstring>

#include "tier1/strtools.h"
#include "vstdlib/ikeyvaluessystem.h"

namespace vgui
{
namespace
{
// The dictionary of class maps: owned key copies, compared without regard
// to case after a leading "vgui::" is dropped. Maps are never removed.
class CPanelMessageMapDictionary
{
public:
	~CPanelMessageMapDictionary()
	{
		for (Entry &entry : m_Entries)
		{
			delete[] entry.m_pKey;
			delete entry.m_pMap;
		}
	}

	PanelMessageMap *FindOrAdd(const char *className)
	{
		const char *key = StripNamespace(className ? className : "");
		for (Entry &entry : m_Entries)
		{
			if (V_CompareNoCase(entry.m_pKey, key) == 0)
				return entry.m_pMap;
		}
		size_t len = strlen(key);
		char *copy = new char[len + 1];
		memcpy(copy, key, len + 1);
		Entry entry{copy, new PanelMessageMap()};
		m_Entries.AddToTail(entry);
		return entry.m_pMap;
	}

private:
	static const char *StripNamespace(const char *name)
	{
		return V_CompareNoCaseN(name, "vgui::", 6) == 0 ? name + 6 : name;
	}

	struct Entry
	{
		char *m_pKey;
		PanelMessageMap *m_pMap;
	};
	CUtlVector<Entry> m_Entries;
};

CPanelMessageMapDictionary &Dictionary()
{
	static CPanelMessageMapDictionary s_Dictionary;
	return s_Dictionary;
}

int SymbolOf(const char *name)
{
	return name ? KeyValuesSystem()->GetSymbolForString(name) : -1;
}

void ProcessEntry(PanelMessageMapEntry &entry)
{
	entry.m_MessageSymbol = SymbolOf(entry.m_pMessageName);
	entry.m_FirstSymbol = SymbolOf(entry.m_pFirstName);
	entry.m_SecondSymbol = SymbolOf(entry.m_pSecondName);
}
} // namespace

PanelMessageMap *FindOrAddPanelMessageMap(const char *className)
{
	return Dictionary().FindOrAdd(className);
}

bool ChainPanelMessageMap(const char *className, const char *baseClassName, const char *(*classNameFunc)())
{
	PanelMessageMap *map = FindOrAddPanelMessageMap(className);
	map->m_pClassNameFunc = classNameFunc;
	map->m_pBaseMap = baseClassName ? FindOrAddPanelMessageMap(baseClassName) : nullptr;
	return true;
}

void AddPanelMessageEntry(PanelMessageMap *map, const char *message, PanelMessageFunc handler, int paramCount,
	int firstType, const char *firstName, int secondType, const char *secondName)
{
	if (!map)
		return;
	PanelMessageMapEntry entry{message, handler, paramCount, firstType, firstName, secondType, secondName, 0, 0, 0};
	map->m_Entries.AddToTail(entry);
}

void ProcessPanelMessageMapChain(PanelMessageMap *map)
{
	// A base chain that loops back is cut off by the processed flag.
	while (map && !map->m_bProcessed)
	{
		for (PanelMessageMapEntry &entry : map->m_Entries)
			ProcessEntry(entry);
		map->m_bProcessed = true;
		map = map->m_pBaseMap;
	}
}

void ProcessPanelStaticMessageTable(PanelStaticMessageTable *table)
{
	while (table && !table->m_bProcessed)
	{
		for (int i = 0; i < table->m_Count; ++i)
			ProcessEntry(table->m_pEntries[i]);
		table->m_bProcessed = true;
		table = table->m_pBase;
	}
}
} // namespace vgui
