/*
 * Keeps the entities a test makes by handle, so teardown can skip those already gone. The
 * constructor notes the pool counts, Track fills m_Kept, and RemoveEntities drains it together
 * with the delete list and the event queue. Leftovers then compares what remains with the noted
 * counts, so it is meaningful only after a removal.
 */
#include "entitytestcontext.h"

#include <algorithm>

#include "server/core/entity/ehandle.h"
#include "server/core/io/entityoutput.h"
#include "server/core/io/eventqueue.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/util/entityutils.h"
#include "server/physics/entityhandlelist.h"

CEntityTestContext::CEntityTestContext() : CEntityTestContext(std::make_unique<CFakeEngine>())
{
}

CEntityTestContext::CEntityTestContext(std::unique_ptr<CFakeEngine> engine)
	: m_pEngine(std::move(engine)),
	  m_nEventsBefore(EventQueuePoolCount()),
	  m_nConnectionsBefore(EntityListPoolCount()),
	  m_nHandleListsBefore(EntityHandleListPoolCount())
{
}

CEntityTestContext::~CEntityTestContext()
{
	RemoveEntities();
	ReleaseUntakenEdict();
}

void CEntityTestContext::ReleaseUntakenEdict()
{
	ServerEdict *untaken = ReservedEdictForNextEntity();
	// The reservation is cleared before the edict goes back, so no later entity can be given a
	// removed edict.
	ReserveEdictForNextEntity(nullptr);
	if (untaken)
		m_pEngine->RemoveEdict(untaken);
}

ServerEdict *CEntityTestContext::ReserveEdict(int index)
{
	ServerEdict *edict = m_pEngine->CreateEdict(index);
	ReserveEdictForNextEntity(edict);
	return edict;
}

void CEntityTestContext::Track(CBaseEntity *entity)
{
	m_Kept.push_back(entity->GetEntityHandle());
}

void CEntityTestContext::Forget(CBaseEntity *entity)
{
	auto found = std::find(m_Kept.begin(), m_Kept.end(), entity->GetEntityHandle());
	if (found != m_Kept.end())
		m_Kept.erase(found);
}

void CEntityTestContext::RemoveEntities(const std::function<void(CBaseEntity *)> &beforeEach)
{
	for (CBaseHandle handle : m_Kept)
	{
		CBaseEntity *entity = CHandle<CBaseEntity>(handle).Get();
		if (!entity)
			continue;
		if (beforeEach)
			beforeEach(entity);
		// A level's notify list forgets a deleted entity's watches; no level
		// runs here, so the context does it (a watch left behind would name
		// the freed entity in a later test).
		if (g_pNotify)
			g_pNotify->ClearEntity(entity);
		UTIL_RemoveEntity(entity);
	}
	m_Kept.clear();
	// UTIL_RemoveEntity only queues, so the entities go here; the event queue is emptied last to
	// catch events added during deletion.
	gEntList.CleanupDeleteList();
	g_EntityEventQueue.Clear();
}

void CEntityTestContext::RemoveListedEntities()
{
	// Following m_pNext works because removal only queues the entity; its entry stays until
	// RemoveEntities empties the delete list.
	for (const EntitySlot *entry = gEntList.FirstEntry(); entry; entry = entry->m_pNext)
		UTIL_RemoveEntity(static_cast<CBaseEntity *>(entry->m_pEntity));
	RemoveEntities();
}

void CEntityTestContext::DeleteListedEntities()
{
	// Takes the first entry afresh each time, relying on the delete to unlink it, since the old
	// entry's m_pNext may no longer hold.
	while (const EntitySlot *entry = gEntList.FirstEntry())
		delete static_cast<CBaseEntity *>(entry->m_pEntity);
	gEntList.ResetDeleteList();
	gEntList.Clear();
	m_Kept.clear();
}

std::string CEntityTestContext::Leftovers() const
{
	std::string text;
	auto report = [&text](int count, const char *what) {
		if (count > 0)
			text += std::to_string(count) + " " + what + "\n";
	};
	report(m_pEngine->LiveEntityBlocks(), "entity memory blocks not given back");
	report(gEntList.NumberOfEntities(), "entities still listed");
	report(m_pEngine->LiveSaveBlocks(), "save memory blocks not given back");
	// With 5 records at construction and 7 now this reports 2; with 3 now the difference is -2 and
	// nothing is added.
	report(EventQueuePoolCount() - m_nEventsBefore, "event records more in use");
	report(EntityListPoolCount() - m_nConnectionsBefore, "output connections more in use");
	report(EntityHandleListPoolCount() - m_nHandleListsBefore, "handle-list records more in use");
	return text;
}
