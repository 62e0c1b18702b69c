// The entity factory dictionary: every server entity class that can be made
// by classname registers a factory under that classname at load, and every
// creation by classname goes through here.
//
// Classnames are compared ignoring ASCII case; the dictionary keeps its own
// copy of each classname in the letter case it was registered in. Nothing is
// registered or removed after load. A classname registered twice (in any
// letter case) has two entries; a lookup answers with whichever of them the
// search meets first.
#pragma once

#include <new>

#include "game/iserverentity.h"
#include "tier0/platform.h"
#include "tier1/utlmap.h"

// The factory of one entity class.
class IEntityFactory
{
public:
	// Makes an entity of the class under that classname; its network object,
	// or null when no entity memory was available.
	virtual IServerNetworkable *CreateEntity(const char *classname) = 0;
	// Destroys the entity that owns the network object; null is ignored.
	virtual void DestroyEntity(IServerNetworkable *networkable) = 0;
	// The byte size of one object of the class.
	virtual uint32 EntityObjectSize() = 0;

protected:
	~IEntityFactory() = default;
};

class IEntityFactoryDictionary
{
public:
	// Adds (a copy of the classname, factory); never checks for an existing
	// entry.
	virtual void AddFactory(IEntityFactory *factory, const char *classname) = 0;
	// The new entity's network object; null (with a warning) for a classname
	// without a factory.
	virtual IServerNetworkable *CreateByClassname(const char *classname) = 0;
	// Destroys the entity through the classname's factory; a classname
	// without a factory is reported and nothing is destroyed.
	virtual void DestroyByClassname(const char *classname, IServerNetworkable *networkable) = 0;
	// The registered factory; null for a null or unregistered classname.
	virtual IEntityFactory *FactoryForClassname(const char *classname) = 0;
	// The dictionary's own copy of the classname (stable while the library
	// is loaded); null for a null or unregistered classname.
	virtual const char *StoredClassname(const char *classname) = 0;

protected:
	~IEntityFactoryDictionary() = default;
};

// The dictionary: classname copies and factories in a case-insensitive tree
// (128 nodes of room at first).
class CEntityFactoryDictionary final : public IEntityFactoryDictionary
{
public:
	CEntityFactoryDictionary();
	// Frees every classname copy, then the nodes; the factories are not ours.
	~CEntityFactoryDictionary();
	CEntityFactoryDictionary(const CEntityFactoryDictionary &) = delete;
	CEntityFactoryDictionary &operator=(const CEntityFactoryDictionary &) = delete;

	void AddFactory(IEntityFactory *factory, const char *classname) override;
	IServerNetworkable *CreateByClassname(const char *classname) override;
	void DestroyByClassname(const char *classname, IServerNetworkable *networkable) override;
	IEntityFactory *FactoryForClassname(const char *classname) override;
	const char *StoredClassname(const char *classname) override;

	// "dumpentityfactories": every classname in order, one per line, as
	// warnings.
	void DumpNames() const;
	// "dump_entity_sizes": " %s: %d" with every classname and its object
	// size, all on one line.
	void DumpSizes() const;

private:
	static bool ClassnameLess(const char *const &a, const char *const &b);
	unsigned short Lookup(const char *classname) const;

	CUtlMap<const char *, IEntityFactory *, unsigned short> m_Factories;
};

// The library's one dictionary, built on the first call (so that it exists
// for the first static registration, whatever the order of static
// construction) and destroyed at unload.
IEntityFactoryDictionary *GetEntityFactoryDictionary();

// The factory of the entity class T under one classname. One static object
// per classname; several classnames may share a class.
template <class T>
class CEntityFactory final : public IEntityFactory
{
public:
	explicit CEntityFactory(const char *classname) { GetEntityFactoryDictionary()->AddFactory(this, classname); }

	IServerNetworkable *CreateEntity(const char *classname) override
	{
		// Entity memory comes from the engine; without it there is no entity.
		void *memory = T::operator new(sizeof(T));
		if (!memory)
			return nullptr;
		T *entity = ::new (memory) T;
		entity->FinishConstruction(classname);
		// An entity that found no place in the entity list (no free edict, or
		// no free entry for server-only entities) is refused.
		if (!entity->GetEntityHandle().IsValid())
		{
			entity->DestroyAndFree();
			return nullptr;
		}
		return entity->NetworkProp();
	}

	void DestroyEntity(IServerNetworkable *networkable) override
	{
		if (networkable)
			networkable->ReleaseEntity();
	}

	uint32 EntityObjectSize() override { return static_cast<uint32>(sizeof(T)); }
};

// Registers the factory of an entity class under a classname, at load:
//	REGISTER_ENTITY_FACTORY(info_target, CPointEntity);
// The classname is written as an identifier; its text is the classname.
#define REGISTER_ENTITY_FACTORY(classname, EntityClass) \
	static CEntityFactory<EntityClass> g_EntityFactory_##classname(#classname)
