/*
 * Holds two registries: a linked list that network class records join as they are constructed, and
 * a dictionary from class name to map name, size and factory. AddClass fills the dictionary, and
 * creation by map name uses a second index rebuilt on the first request after a change. The
 * dictionary's key strings are owned here and freed on replacement and destruction.
 */
#include "client/core/classmap.h"

#include <cstring>

#include "tier1/strtools.h"

// Set to null before any constructor runs, so records in other source files can link themselves in
// whatever order they are built.
CClientClassRecord *g_pClientClassHead = nullptr;

CClientClassRecord::CClientClassRecord(const char *networkName, CreateClientClassFn createFn,
	CreateClientEventFn createEventFn, ReceivePropTable *table)
	: m_pCreateFn(createFn), m_pCreateEventFn(createEventFn), m_pNetworkName(networkName), m_pRecvTable(table),
	  m_pNext(g_pClientClassHead), m_ClassID(-1)
{
	g_pClientClassHead = this;
}

bool CClassMap::KeyLess(const char *const &a, const char *const &b)
{
	return V_CompareNoCase(a, b) < 0;
}

CClassMap::CClassMap() : m_ClassDict(KeyLess)
{
}

CClassMap::~CClassMap()
{
	for (int i = 0; i < m_ClassDict.MaxElement(); ++i)
	{
		// Removals can leave holes in the index range, so each slot is tested before its key is
		// freed.
		if (m_ClassDict.IsValidIndex(static_cast<unsigned short>(i)))
			delete[] m_ClassDict.Key(static_cast<unsigned short>(i));
	}
	m_ClassDict.Purge();
}

void CClassMap::AddClass(const char *mapName, const char *className, int size, ClassMapFactoryFn factory)
{
	if (!className || !mapName)
		return;
	const unsigned short existing = m_ClassDict.Find(className);
	if (m_ClassDict.IsValidIndex(existing))
	{
		// Registering the same pair again changes nothing: the first size and factory stay. A
		// different map name replaces the entry.
		if (V_CompareNoCase(m_ClassDict[existing].mapName, mapName) == 0)
			return;
		const char *key = m_ClassDict.Key(existing);
		m_ClassDict.RemoveAt(existing);
		// Freed only after the removal, so the dictionary never holds a dangling key.
		delete[] key;
	}

	// Any insertion or removal may move entries, which would leave the index's string views
	// dangling.
	m_bFactoryIndexStale = true;
	ClassMapEntry entry;
	entry.factory = factory;
	entry.size = size;
	V_CopyString(entry.mapName, mapName, sizeof(entry.mapName));
	m_ClassDict.Insert(V_DuplicateN(className, -1), entry);
}

const char *CClassMap::LookupMapName(const char *className)
{
	// One scratch entry, overwritten by every lookup that finds something.
	static ClassMapEntry s_Scratch = {nullptr, -1, ""};
	if (!className)
		return nullptr;
	const unsigned short index = m_ClassDict.Find(className);
	if (!m_ClassDict.IsValidIndex(index))
		return nullptr;
	s_Scratch = m_ClassDict[index];
	return s_Scratch.mapName;
}

C_BaseEntity *CClassMap::CreateByMapName(const char *mapName)
{
	if (!mapName)
		return nullptr;
	if (m_bFactoryIndexStale)
	{
		// Entries live in the map's storage, which stays put until the map
		// changes: the index's names are views of theirs.
		m_FactoryByMapName.clear();
		for (int i = 0; i < m_ClassDict.MaxElement(); ++i)
		{
			const unsigned short index = static_cast<unsigned short>(i);
			// Entries without a factory stay out. If two classes share a map name, emplace keeps
			// the one with the lower index.
			if (m_ClassDict.IsValidIndex(index) && m_ClassDict[index].factory)
				m_FactoryByMapName.emplace(std::string_view(m_ClassDict[index].mapName), index);
		}
		m_bFactoryIndexStale = false;
	}
	// Map names must match in exact case here, while class names are found in any case.
	const auto found = m_FactoryByMapName.find(std::string_view(mapName));
	return found != m_FactoryByMapName.end() ? m_ClassDict[found->second].factory() : nullptr;
}

int CClassMap::GetSizeByMapName(const char *mapName)
{
	if (!mapName)
		return -1;
	// Scans the dictionary itself because the factory index leaves out classes without a factory,
	// whose size can still be asked for.
	for (int i = 0; i < m_ClassDict.MaxElement(); ++i)
	{
		const unsigned short index = static_cast<unsigned short>(i);
		if (m_ClassDict.IsValidIndex(index) && strcmp(m_ClassDict[index].mapName, mapName) == 0)
			return m_ClassDict[index].size;
	}
	return -1;
}

IClassMap *GetClientClassMap()
{
	// Built on the first call, so classes can register during static construction.
	static CClassMap s_ClassMap;
	return &s_ClassMap;
}
