#include "client/core/precacheregistry.h"

namespace
{
PrecacheRegistryEntry *s_pHead = nullptr;
}

void PrecacheRegistry_Add(PrecacheRegistryFn function, const char *name)
{
	// Entries live as long as the library; they are never removed.
	PrecacheRegistryEntry *entry = new PrecacheRegistryEntry{function, name, s_pHead};
	s_pHead = entry;
}

void PrecacheRegistry_RunAll()
{
	for (PrecacheRegistryEntry *entry = s_pHead; entry; entry = entry->m_pNext)
		entry->m_pFunction(entry->m_pName);
}
