// The precache registry: entries declared at load, each a function and a
// name (a class to precache by name), run when the client world entity
// precaches at level load.
#pragma once

typedef void (*PrecacheRegistryFn)(const char *name);

struct PrecacheRegistryEntry
{
	PrecacheRegistryFn m_pFunction;
	const char *m_pName;
	PrecacheRegistryEntry *m_pNext;
};

// Builds an entry at the head of the list (static registrations at load).
void PrecacheRegistry_Add(PrecacheRegistryFn function, const char *name);
// Calls every entry's function with its name, from the head of the list.
void PrecacheRegistry_RunAll();
// Precaches a class by its map classname: an entity of the class precaches
// what it uses and goes again ("NULL Ent in UTIL_PrecacheOther\n" for a name
// the class map does not know).
void UTIL_PrecacheOther(const char *classname);
// The registry entries' function (the same name in both libraries):
// UTIL_PrecacheOther.
void PrecacheClassByName(const char *classname);

// A static registration.
class CPrecacheRegistration
{
public:
	CPrecacheRegistration(PrecacheRegistryFn function, const char *name) { PrecacheRegistry_Add(function, name); }
};
