// The client's class map and network class records.
//
// The class map (GetClientClassMap) links the classname maps and game code
// use for an entity ("weapon_knife", "player") - its map name - to the client
// class that implements it and to a factory that makes one. Class names are
// looked up ignoring case (the map is ordered case-insensitively); map names
// are matched exactly, case included. Registrations are static objects built
// at load; nothing is added or removed later.
//
// The network class records (CClientClassRecord, game/clientclass.h) link
// themselves, newest first, into the list the engine walks to match the
// client's classes and receive tables to the server's.
#pragma once

#include <string_view>
#include <unordered_map>

#include "game/clientclass.h"
#include "tier1/utlmap.h"

class C_BaseEntity;

// Creates a new entity of a class (or null).
typedef C_BaseEntity *(*ClassMapFactoryFn)();

// The value stored per class.
struct ClassMapEntry
{
	ClassMapFactoryFn factory;  // may be null
	int32 size;                 // bytes of the class's object; -1 in an empty entry
	char mapName[40];           // cut to 39 characters, always terminated
};

class IClassMap
{
public:
	virtual ~IClassMap() = default;
	virtual void AddClass(const char *mapName, const char *className, int size, ClassMapFactoryFn factory) = 0;
	virtual const char *LookupMapName(const char *className) = 0;
	virtual C_BaseEntity *CreateByMapName(const char *mapName) = 0;
	virtual int GetSizeByMapName(const char *mapName) = 0;
};

class CClassMap final : public IClassMap
{
public:
	CClassMap();
	// Frees every key copy and the map.
	~CClassMap() override;
	CClassMap(const CClassMap &) = delete;
	CClassMap &operator=(const CClassMap &) = delete;

	// A class name already mapped to the same map name (ignoring case) is
	// left alone; mapped to another map name, its entry is replaced.
	void AddClass(const char *mapName, const char *className, int size, ClassMapFactoryFn factory) override;
	// The class's map name, or null (also for a null class name). The text
	// lives in one scratch entry: the next lookup overwrites it.
	const char *LookupMapName(const char *className) override;
	// The first entry (in storage order) whose map name equals the name
	// exactly and that has a factory: a new entity from it; else null.
	C_BaseEntity *CreateByMapName(const char *mapName) override;
	// The first entry whose map name equals the name exactly: its size;
	// else -1.
	int GetSizeByMapName(const char *mapName) override;

private:
	static bool KeyLess(const char *const &a, const char *const &b);

	CUtlMap<const char *, ClassMapEntry> m_ClassDict;
	// For each map name, the first entry in storage order that has it and a
	// factory: a restore makes its client-only entities by map name, one
	// after another. Built on first use after the map last changed.
	std::unordered_map<std::string_view, unsigned short> m_FactoryByMapName;
	bool m_bFactoryIndexStale = true;
};

// The one class map, built on first use.
IClassMap *GetClientClassMap();

// A static registration: maps mapName to the class T (its size and a
// factory that makes one with new).
template <class T>
class CClassMapRegistration
{
public:
	CClassMapRegistration(const char *mapName, const char *className)
	{
		GetClientClassMap()->AddClass(mapName, className, static_cast<int>(sizeof(T)), &Create);
	}

private:
	static C_BaseEntity *Create() { return new T; }
};

// Head of the network class records (null until one is built).
extern CClientClassRecord *g_pClientClassHead;
