#include "client/core/precacheregistry.h"

#include "client/core/classmap.h"
#include "client/core/entity/baseentity.h"
#include "tier0/dbg.h"

namespace
{
PrecacheRegistryEntry *s_pHead = nullptr;

// Frees the entries as the library is unloaded (an engine that unloads the
// client and loads it again would otherwise lose them each time).
struct RegistryRelease
{
	~RegistryRelease()
	{
		while (PrecacheRegistryEntry *entry = s_pHead)
		{
			s_pHead = entry->m_pNext;
			delete entry;
		}
	}
} s_Release;
} // namespace

void PrecacheRegistry_Add(PrecacheRegistryFn function, const char *name)
{
	// Entries live as long as the library; they are never removed before.
	PrecacheRegistryEntry *entry = new PrecacheRegistryEntry{function, name, s_pHead};
	s_pHead = entry;
}

void PrecacheRegistry_RunAll()
{
	for (PrecacheRegistryEntry *entry = s_pHead; entry; entry = entry->m_pNext)
		entry->m_pFunction(entry->m_pName);
}

void UTIL_PrecacheOther(const char *classname)
{
	C_BaseEntity *entity = GetClientClassMap()->CreateByMapName(classname);
	if (!entity)
	{
		Warning("NULL Ent in UTIL_PrecacheOther\n");
		return;
	}
	entity->PrecacheAssets();
	entity->ReleaseObject();
}

void PrecacheClassByName(const char *classname)
{
	UTIL_PrecacheOther(classname);
}
