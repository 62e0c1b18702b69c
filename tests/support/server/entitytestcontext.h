// The entity test context: what a test, benchmark or fuzz target that makes
// the server's entities needs around them.
//
// It owns the fake engine (a plain CFakeEngine, or the caller's own kind
// derived from it), installed for the context's life. Entities made through
// it (or handed to Track) are kept by handle; RemoveEntities removes those
// still there the way every entity goes (queued removal, then the delete
// list), and empties the entity I/O event queue. Leftovers then says what
// entity memory is still held, as one line per kind (empty when none):
// - entity memory blocks of the engine not given back,
// - entities still in the global entity list,
// - save memory blocks of the engine not given back,
// - event records, output connections and handle-list records in use beyond
//   the counts in use when the context was made (fewer is no leak: a test
//   before may have left events that RemoveEntities emptied).
//
//   CEntityTestContext context;
//   CBaseEntity *door = context.Make<CBaseEntity>("func_door", "door1");
//   ...
//   context.RemoveEntities();
//   if (!context.Leftovers().empty()) abort();
//
// Tests use it through the gtest fixture EntityTest (entitytest.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/basehandle.h"
#include "fakeengine.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/core/gamestringpool.h"

class CEntityTestContext
{
public:
	CEntityTestContext();
	explicit CEntityTestContext(std::unique_ptr<CFakeEngine> engine);
	// Removes what is left of the entities kept (without checks); the engine
	// then puts back what was installed before it.
	~CEntityTestContext();
	CEntityTestContext(const CEntityTestContext &) = delete;
	CEntityTestContext &operator=(const CEntityTestContext &) = delete;

	CFakeEngine &Engine() { return *m_pEngine; }
	CEngineGlobals &Globals() { return m_pEngine->Globals(); }

	// Makes a T (default-constructed) and finishes it as below.
	template <class T = CBaseEntity>
	T *Make(const char *classname, const char *name = nullptr)
	{
		return Finish(new T(), classname, name);
	}
	// Finishes the construction of an entity the caller constructed, with the
	// classname, names it (a pooled name; none for null) and keeps it.
	template <class T>
	T *Finish(T *entity, const char *classname, const char *name = nullptr)
	{
		entity->FinishConstruction(classname);
		ReleaseUntakenEdict();
		if (name)
			entity->m_iName = MakePooledString(name);
		Track(entity);
		return entity;
	}
	// An edict reserved for an entity that did not take it (a server-only
	// entity) goes back to the engine, as CreateEntityByName gives it back,
	// so no reserve outlives this context's engine.
	void ReleaseUntakenEdict();
	// The engine's edict of that index goes to the next entity finished (a
	// client's slot, the world's slot 0).
	ServerEdict *ReserveEdict(int index);

	// Keeps an entity made elsewhere (a factory, the map parser, by hand) to
	// be removed with the others; Forget lets one go again.
	void Track(CBaseEntity *entity);
	void Forget(CBaseEntity *entity);

	// Removes every entity kept that is still there (beforeEach, when given,
	// runs on each first: e.g. to take back a physics object the test owns),
	// empties the delete list and the event queue.
	void RemoveEntities(const std::function<void(CBaseEntity *)> &beforeEach = nullptr);
	// The same for every entity in the global list, kept here or not.
	void RemoveListedEntities();
	// Deletes every entity in the global list at once and resets the list
	// (its counters from 0), for tests that add entities to the list by hand
	// rather than through FinishConstruction.
	void DeleteListedEntities();

	// What entity memory is still held (see above); empty when none.
	std::string Leftovers() const;

private:
	std::unique_ptr<CFakeEngine> m_pEngine;
	std::vector<CBaseHandle> m_Kept;
	int m_nEventsBefore;
	int m_nConnectionsBefore;
	int m_nHandleListsBefore;
};
