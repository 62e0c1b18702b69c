/*
 * Keeps one message map per class name in a single dictionary, making a map when the class, or a
 * class naming it as base, first asks for it. Entries are appended unresolved; the two Process
 * functions later walk from a class to its bases, turn names into key-value symbols and mark each
 * stop as done.
 */
#include "panels/messagemap.h"

#include <cstring>

#include "panels/classmapdictionary.h"
#include "tier1/strtools.h"
#include "vstdlib/ikeyvaluessystem.h"

namespace vgui
{
namespace
{
// The process-wide dictionary from class name to message map: made on first
// use, freed at exit.
class CPanelMessageMapDictionary : public CClassMapDictionary<PanelMessageMap>
{
};

CPanelMessageMapDictionary &MessageMapDictionary()
{
	static CPanelMessageMapDictionary s_Dictionary;
	return s_Dictionary;
}

// A null name gives -1, so an entry with one parameter gets -1 as its second symbol.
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
	if (PanelMessageMap *map = MessageMapDictionary().Find(className))
		return map;
	return MessageMapDictionary().Add(className);
}

bool ChainPanelMessageMap(const char *className, const char *baseClassName, const char *(*classNameFunc)())
{
	PanelMessageMap *map = FindOrAddPanelMessageMap(className);
	map->m_pClassNameFunc = classNameFunc;
	// The base may not have registered yet. Its map is then created empty here and filled later
	// under the same name, so classes can register in any order.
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
		// Entries must be in the map before this is set: later passes stop here, so one added
		// afterwards would keep the symbol 0.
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
