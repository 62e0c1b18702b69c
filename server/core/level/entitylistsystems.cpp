/*
 * Keeps side lists of entities next to gEntList, so that simulating, touch-checked, aim-target,
 * watched and no-interpolation entities can be visited without walking the whole list. Four of the
 * lists are entity listeners, which CEntityListSystem registers before a level's entities load and
 * which react when an entity is deleted. Other code reaches the lists through the free functions
 * at the end and through g_pNotify. After the entities have thought, the frame hook runs the touch
 * checks and then any respawn that the respawn_entities command asked for. The report commands
 * print entity counts by class.
 */
#include "server/core/level/entitylistsystems.h"

#include <algorithm>
#include <cstring>

#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/core/gamesystem.h"
#include "server/core/io/variant.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/globalstate.h"
#include "server/core/level/mapentities.h"
#include "server/core/util/entityutils.h"
#include "server/game/clienthooks.h"
#include "server/scenes/instancedscene.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"
#include "tier1/utlvector.h"

EntityListSystemServices g_EntityListSystemServices;

namespace
{
// A list position that lists nothing.
const uint16 NOT_LISTED = 0xFFFF;

// The entity of an entity-list entry, or none when the entry is free.
CBaseEntity *ListedEntityOfEntry(int entryIndex)
{
	IHandleEntity *handleEntity = gEntList.GetEntry(entryIndex)->m_pEntity;
	return handleEntity ? static_cast<IServerUnknown *>(handleEntity)->GetEntityObject() : nullptr;
}

// ---------------------------------------------------------------------------
// Simulation and think list: entry indexes, with a map from entry index to
// list position so that removal is constant time.
class CSimThinkManager : public IEntityListener
{
public:
	CSimThinkManager() { Reset(); }

	void Reset()
	{
		m_SimThinkList.Purge();
		// Setting each byte to 0xFF makes each 16-bit element 0xFFFF, which is NOT_LISTED. List
		// and map are reset together, as a position left in the map would point into an empty
		// list.
		memset(m_EntityIndexToListIndex, 0xFF, sizeof(m_EntityIndexToListIndex));
	}

	void Update(CBaseEntity *entity)
	{
		if (!entity || entity->IsMarkedForDeletion() || !entity->GetEntityHandle().IsValid())
			return;
		int entryIndex = entity->GetEntityHandle().GetEntryIndex();
		int flags = entity->GetEngineFlags();
		// Both flags are needed to leave the list: an entity that thinks but does not simulate, or
		// the reverse, stays on it. One that is already listed is not added again, because its map
		// element holds a position.
		if ((flags & EFL_NO_THINK_FUNCTION) && (flags & EFL_NO_SIMULATION))
		{
			RemoveEntry(entryIndex);
		}
		else if (m_EntityIndexToListIndex[entryIndex] == NOT_LISTED)
		{
			m_EntityIndexToListIndex[entryIndex] = static_cast<uint16>(m_SimThinkList.AddToTail(
				static_cast<uint16>(entryIndex)));
		}
	}

	void RemoveEntry(int entryIndex)
	{
		// Fills the gap with the last element instead of shifting the rest. In the list 5, 9, 7,
		// removing entry 5 finds position 0, moves 7 there, records 0 for entry 7 and cuts the
		// tail, leaving 7, 9. The list order is therefore not kept.
		uint16 position = m_EntityIndexToListIndex[entryIndex];
		if (position == NOT_LISTED)
			return;
		int last = m_SimThinkList.Count() - 1;
		if (position != last)
		{
			uint16 moved = m_SimThinkList[last];
			m_SimThinkList[position] = moved;
			m_EntityIndexToListIndex[moved] = position;
		}
		m_SimThinkList.Remove(last);
		m_EntityIndexToListIndex[entryIndex] = NOT_LISTED;
	}

	int Count() const { return m_SimThinkList.Count(); }

	int Copy(CBaseEntity **list, int capacity) const
	{
		int count = std::min(capacity, m_SimThinkList.Count());
		// An element whose entry is free comes out as a null pointer, so readers of the copy must
		// test each one.
		for (int i = 0; i < count; ++i)
			list[i] = ListedEntityOfEntry(m_SimThinkList[i]);
		return count;
	}

	void Sort()
	{
		struct SortKey
		{
			float time;
			uint16 entryIndex;
		};
		int count = m_SimThinkList.Count();
		CUtlVector<SortKey> keys;
		keys.SetCount(count);
		for (int i = 0; i < count; ++i)
		{
			CBaseEntity *entity = ListedEntityOfEntry(m_SimThinkList[i]);
			// Times are read once into keys, so the sort looks up no entity while comparing. An
			// entry without an entity gets -1 and sorts ahead of think times of zero or later.
			keys[i].time = entity ? entity->NextThinkTimeOrNever() : -1.0f;
			keys[i].entryIndex = m_SimThinkList[i];
		}
		std::sort(keys.Base(), keys.Base() + count,
			[](const SortKey &a, const SortKey &b) { return a.time < b.time; });
		// The map is rewritten along with the list; a position left from the old order would make
		// RemoveEntry take out the wrong entity. Entries with equal times may change places, as
		// std::sort is not stable.
		for (int i = 0; i < count; ++i)
		{
			m_SimThinkList[i] = keys[i].entryIndex;
			m_EntityIndexToListIndex[keys[i].entryIndex] = static_cast<uint16>(i);
		}
	}

	void OnEntityDeleted(CBaseEntity *entity) override
	{
		if (entity && entity->GetEntityHandle().IsValid())
			RemoveEntry(entity->GetEntityHandle().GetEntryIndex());
	}

private:
	// The inverse of m_SimThinkList: for each position p,
	// m_EntityIndexToListIndex[m_SimThinkList[p]] equals p, and an unlisted entry holds
	// NOT_LISTED. A change to one must update the other.
	uint16 m_EntityIndexToListIndex[NUM_ENT_ENTRIES];
	CUtlVector<uint16> m_SimThinkList;
};

// Removes the first occurrence of the entity, moving the last element into
// its place.
void RemoveFirstBySwap(CUtlVector<CBaseEntity *> &list, CBaseEntity *entity)
{
	int index = list.Find(entity);
	if (index != -1)
		list.FastRemove(index);
}

// ---------------------------------------------------------------------------
// Touch-check list.
class CEntityTouchManager : public IEntityListener
{
public:
	void Add(CBaseEntity *entity)
	{
		if (entity && !entity->IsMarkedForDeletion())
			m_TouchCheckList.AddToTail(entity);
	}

	// Every entity still asking for it gets its untouch check; the list
	// starts empty again (checks may queue entities anew).
	void RunChecks()
	{
		int count = m_TouchCheckList.Count();
		if (count == 0)
			return;
		// The checks may list entities again: they run over a copy, kept
		// from tick to tick so that a steady tick allocates nothing.
		m_Pending.RemoveAll();
		m_Pending.AddMultipleToTail(count, m_TouchCheckList.Base());
		// Emptied before the checks and not after them, so an entity that a check adds stays
		// queued for the next run instead of being wiped.
		m_TouchCheckList.RemoveAll();
		for (int i = 0; i < m_Pending.Count(); ++i)
		{
			CBaseEntity *entity = m_Pending[i];
			if ((entity->GetEngineFlags() & EFL_CHECK_UNTOUCH) && g_EntityListSystemServices.m_pfnEndStaleTouches)
				g_EntityListSystemServices.m_pfnEndStaleTouches(entity);
		}
		m_Pending.RemoveAll();
	}

	// A level starts with room for a busy tick's checks (an entity is listed
	// at each move that asks for one), so that its ticks do not grow the
	// lists.
	void Empty()
	{
		m_TouchCheckList.RemoveAll();
		m_TouchCheckList.EnsureCapacity(kTouchCheckRoom);
		m_Pending.EnsureCapacity(kTouchCheckRoom);
	}
	void Free()
	{
		m_TouchCheckList.Purge();
		m_Pending.Purge();
	}

	void OnEntityDeleted(CBaseEntity *entity) override
	{
		if (entity && (entity->GetEngineFlags() & EFL_CHECK_UNTOUCH))
			RemoveFirstBySwap(m_TouchCheckList, entity);
	}

private:
	static constexpr int kTouchCheckRoom = 1024;
	CUtlVector<CBaseEntity *> m_TouchCheckList;
	CUtlVector<CBaseEntity *> m_Pending;
};

// ---------------------------------------------------------------------------
// Aim-target list.
class CAimTargetManager : public IEntityListener
{
public:
	void FlagsChanged(CBaseEntity *entity, int oldFlags, int newFlags)
	{
		if (!entity || entity->IsMarkedForDeletion())
			return;
		// The exclusive or leaves the bits that changed, so the list is touched only when
		// FL_AIMTARGET itself flips: going from 0 to FL_AIMTARGET adds the entity, the reverse
		// removes it. Passing the true old flags is what prevents a second listing.
		if (!((oldFlags ^ newFlags) & FL_AIMTARGET))
			return;
		if (newFlags & FL_AIMTARGET)
			m_Targets.AddToTail(entity);
		else
			RemoveFirstBySwap(m_Targets, entity);
	}

	void Rebuild()
	{
		// Starts from nothing and reads the flag of each entity in the list, so the result does
		// not depend on earlier FlagsChanged calls.
		m_Targets.RemoveAll();
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		{
			if ((entity->m_fFlags & FL_AIMTARGET) && !entity->IsMarkedForDeletion())
				m_Targets.AddToTail(entity);
		}
	}

	int Count() const { return m_Targets.Count(); }

	int Copy(CBaseEntity **list, int capacity) const
	{
		int count = std::min(capacity, m_Targets.Count());
		for (int i = 0; i < count; ++i)
			list[i] = m_Targets[i];
		return count;
	}

	void Empty() { m_Targets.RemoveAll(); }
	void Free() { m_Targets.Purge(); }

	void OnEntityDeleted(CBaseEntity *entity) override
	{
		if (entity && (entity->m_fFlags & FL_AIMTARGET))
			RemoveFirstBySwap(m_Targets, entity);
	}

private:
	CUtlVector<CBaseEntity *> m_Targets;
};

// ---------------------------------------------------------------------------
// Notify list.
// The system event a watched entity's deletion reports.
constexpr int kSystemEventDeleted = 1;

// Pairs of a receiver and the entity it watches. EFL_IS_BEING_WATCHED on the watched entity lets
// the report methods return without walking the pairs. It is set when a pair is added and not
// cleared here when one is removed, so a set flag means that pairs may exist, not that they do.
class CNotifyList : public INotify, public IEntityListener
{
public:
	void AddEntity(CBaseEntity *receiver, CBaseEntity *watched) override
	{
		if (!receiver || !watched)
			return;
		watched->AddEngineFlags(EFL_IS_BEING_WATCHED);
		m_Pairs.AddToTail({receiver, watched});
	}

	void RemoveEntity(CBaseEntity *receiver, CBaseEntity *watched) override
	{
		// FastRemove puts the last element into the gap. Walking from the end means that element
		// has already been tested, so no pair is missed. Repeated pairs all go, as AddEntity does
		// not refuse duplicates.
		for (int i = m_Pairs.Count() - 1; i >= 0; --i)
		{
			if (m_Pairs[i].receiver == receiver && m_Pairs[i].watched == watched)
				m_Pairs.FastRemove(i);
		}
	}

	void ReportNamedEvent(CBaseEntity *watched, const char *eventName) override
	{
		if (!watched || !(watched->GetEngineFlags() & EFL_IS_BEING_WATCHED))
			return;
		// A receiver may change the list while it handles the event: the
		// count is read again at every step.
		for (int i = 0; i < m_Pairs.Count(); ++i)
		{
			if (m_Pairs[i].watched != watched)
				continue;
			variant_t empty;
			m_Pairs[i].receiver->ReceiveInput(eventName, watched, watched, empty, 0);
		}
	}

	void ReportSystemEvent(CBaseEntity *watched, int eventType, void *params) override
	{
		if (!watched || !(watched->GetEngineFlags() & EFL_IS_BEING_WATCHED))
			return;
		for (int i = 0; i < m_Pairs.Count(); ++i)
		{
			if (m_Pairs[i].watched == watched)
				m_Pairs[i].receiver->OnSystemEvent(watched, eventType, params);
		}
	}

	void ClearEntity(CBaseEntity *entity) override
	{
		for (int i = m_Pairs.Count() - 1; i >= 0; --i)
		{
			if (m_Pairs[i].receiver == entity || m_Pairs[i].watched == entity)
				m_Pairs.FastRemove(i);
		}
	}

	// The receivers watching a deleted entity hear of it (system event 1)
	// before every pair with it is dropped. They are gathered first: a
	// receiver may change the list while it handles the event.
	void OnEntityDeleted(CBaseEntity *entity) override
	{
		if (entity && (entity->GetEngineFlags() & EFL_IS_BEING_WATCHED))
		{
			CUtlVector<CBaseEntity *> receivers;
			for (int i = 0; i < m_Pairs.Count(); ++i)
			{
				if (m_Pairs[i].watched == entity && m_Pairs[i].receiver != entity)
					receivers.AddToTail(m_Pairs[i].receiver);
			}
			for (int i = 0; i < receivers.Count(); ++i)
				receivers[i]->OnSystemEvent(entity, kSystemEventDeleted, nullptr);
		}
		// Runs for an unwatched entity too, because it may be the receiver in other pairs, which
		// would otherwise keep a pointer to a deleted entity.
		ClearEntity(entity);
	}

	void Empty() { m_Pairs.Purge(); }

private:
	struct NotifyPair
	{
		CBaseEntity *receiver;
		CBaseEntity *watched;
	};
	CUtlVector<NotifyPair> m_Pairs;
};

CSimThinkManager g_SimThinkManager;
CEntityTouchManager g_TouchManager;
CAimTargetManager g_AimTargetManager;
CNotifyList g_NotifyList;
CUtlVector<uint16> g_NoInterpList;

// The head of the class-list chain.
CBaseEntityClassList *g_pClassListHead = nullptr;

// ---------------------------------------------------------------------------
// Re-creating the map's entities: every class but the world, each without an
// edict index.
class CRespawnEntitiesFilter : public IMapEntityFilter
{
public:
	bool ShouldCreateEntity(const char *classname) override { return V_CompareNoCase(classname, "worldspawn") != 0; }
	CBaseEntity *CreateEntity(const char *classname) override { return CreateEntityByName(classname, -1); }
};

class CEntityListSystem : public CAutoGameSystemPerFrame
{
public:
	CEntityListSystem() : CAutoGameSystemPerFrame("CEntityListSystem") {}

	void OnLevelLoadBeforeEntities() override
	{
		// Listeners are called from the last registered to the first, so among these four the
		// simulation list hears of an event first and the notify list last.
		gEntList.AddEntityListener(&g_NotifyList);
		gEntList.AddEntityListener(&g_TouchManager);
		g_TouchManager.Empty();
		gEntList.AddEntityListener(&g_AimTargetManager);
		g_AimTargetManager.Empty();
		// A level starts with an empty simulation list, but for the entities
		// the world made before this (the AI sound list, which thinks to
		// expire its sounds): they keep the thinks they scheduled.
		g_SimThinkManager.Reset();
		gEntList.AddEntityListener(&g_SimThinkManager);
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			g_SimThinkManager.Update(entity);
	}

	void OnLevelUnloadBeforeEntities() override
	{
		// Taken off before the level's entities go, so their removal sends no deletion events to
		// watchers. The other three listeners stay until the entities are gone.
		gEntList.RemoveEntityListener(&g_NotifyList);
		g_NotifyList.Empty();
	}

	void OnLevelUnloadAfterEntities() override
	{
		gEntList.RemoveEntityListener(&g_TouchManager);
		g_TouchManager.Free();
		gEntList.RemoveEntityListener(&g_AimTargetManager);
		g_AimTargetManager.Free();
		g_NoInterpList.Purge();
		gEntList.RemoveEntityListener(&g_SimThinkManager);
		g_SimThinkManager.Reset();
		for (CBaseEntityClassList *classList = g_pClassListHead; classList; classList = classList->m_pNextClassList)
			classList->LevelShutdown();
	}

	void FrameUpdatePostEntityThink() override
	{
		// The touch checks come before a respawn, while the entities queued for them have not yet
		// been removed by it.
		g_TouchManager.RunChecks();
		if (m_bRespawnAllEntities)
			RespawnEntities();
	}

	void RespawnEntities();

	bool m_bRespawnAllEntities = false;
};

CEntityListSystem g_EntityListSystem;

void CEntityListSystem::RespawnEntities()
{
	// Cleared at the start, so a request made during the respawn stays set and is served by a
	// later frame.
	m_bRespawnAllEntities = false;
	GlobalState_EnableUpdates(false);

	// Everything goes but the players and what carries them.
	int playerIndex = -1;
	// EntityAfter looks the current entity up again to find the next one, so UTIL_RemoveEntity
	// must leave it in its slot until CleanupDeleteList below; otherwise the walk would end at the
	// first removal.
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		// The index is noted before the removal test, because the player's own entity may be
		// removed by it and has to be restored through its edict further down.
		if (entity->IsPlayerClass())
			playerIndex = entity->EntityIndex();
		if (!(entity->GetEngineFlags() & EFL_HAS_PLAYER_CHILD))
			UTIL_RemoveEntity(entity);
	}

	// The queued entities are released before the map text is parsed, so a removed entity does not
	// stand in the list beside its replacement.
	gEntList.CleanupDeleteList();
	GlobalState_EnableUpdates(true);
	if (engine)
		engine->AllowImmediateEdictReuse();
	const EntityListSystemServices &services = g_EntityListSystemServices;
	if (services.m_pfnResetNodeEntityCounter)
		services.m_pfnResetNodeEntityCounter();

	CRespawnEntitiesFilter filter;
	const char *mapEntities = engine ? engine->GetMapEntitiesString() : nullptr;
	if (mapEntities)
		MapEntity_ParseAllEntities(mapEntities, &filter, true);

	if (playerIndex < 0 || !engine)
		return;
	ServerEdict *edict = engine->PEntityOfEntIndex(playerIndex);
	if (!edict)
		return;
	// A player that was kept (it rides something kept) stays; a removed one
	// is put into the server again.
	if (!EntityFromEdict(edict))
	{
		ClientPutInServer(edict, "unnamed");
		ClientActive(edict, false);
	}
	ReplayQueuedSceneSounds(edict->GetUnknown() ? edict->GetUnknown()->GetEntityObject() : nullptr);
}

// ---------------------------------------------------------------------------
// Reports

// Entities collected for a report, and the count of absent ones.
struct EntityReport
{
	CUtlVector<CBaseEntity *> entities;
	int empty = 0;

	void Add(CBaseEntity *entity)
	{
		if (entity)
			entities.AddToTail(entity);
		else
			++empty;
	}
};

// "Class: <classname> (<count>)" for each classname, ignoring case, then the
// totals; nothing at all without an entity.
void PrintReport(EntityReport &report)
{
	CUtlVector<CBaseEntity *> &list = report.entities;
	// The counting below needs equal names side by side. For door, Door and light, the first run
	// spans 0 to 2 and prints a count of 2 under the spelling met first, then light follows with
	// 1.
	std::sort(list.Base(), list.Base() + list.Count(), [](CBaseEntity *a, CBaseEntity *b) {
		return V_CompareNoCase(a->GetClassname(), b->GetClassname()) < 0;
	});

	int edicts = 0;
	for (int start = 0; start < list.Count();)
	{
		const char *classname = list[start]->GetClassname();
		int end = start;
		while (end < list.Count() && !V_CompareNoCase(list[end]->GetClassname(), classname))
		{
			if (list[end]->GetEdict())
				++edicts;
			++end;
		}
		Msg("Class: %s (%d)\n", classname, end - start);
		start = end;
	}
	if (list.Count() > 0)
		Msg("Total %d entities (%d empty, %d edicts)\n", list.Count(), report.empty, edicts);
}

void CollectTouchLinkOther(CBaseEntity *other, void *context)
{
	// The context must be the EntityReport that ReportTouchLinksCommand hands over, as the cast
	// cannot check it. An entity passed in several times is counted each time.
	static_cast<EntityReport *>(context)->Add(other);
}

void RespawnEntitiesCommand()
{
	// Only sets a flag; the respawn itself waits for FrameUpdatePostEntityThink, after the
	// entities have thought.
	g_EntityListSystem.m_bRespawnAllEntities = true;
}

void ReportEntitiesCommand()
{
	EntityReport report;
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
		report.Add(entity);
	PrintReport(report);
}

void ReportTouchLinksCommand()
{
	EntityReport report;
	if (g_EntityListSystemServices.m_pfnForEachTouchLink)
	{
		for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
			g_EntityListSystemServices.m_pfnForEachTouchLink(entity, CollectTouchLinkOther, &report);
	}
	PrintReport(report);
}

void ReportSimThinkListCommand()
{
	// An entry is listed at most once, so NUM_ENT_ENTRIES elements hold the whole list. Null
	// elements are counted as empty in the report.
	CBaseEntity *listed[NUM_ENT_ENTRIES];
	int count = g_SimThinkManager.Copy(listed, NUM_ENT_ENTRIES);
	EntityReport report;
	for (int i = 0; i < count; ++i)
		report.Add(listed[i]);
	PrintReport(report);
}

ConCommand respawn_entities("respawn_entities", RespawnEntitiesCommand, "Respawn all the entities in the map.", 0);
ConCommand report_entities("report_entities", ReportEntitiesCommand, "Lists all entities", 0);
ConCommand report_touchlinks("report_touchlinks", ReportTouchLinksCommand, "Lists all touchlinks", 0);
ConCommand report_simthinklist("report_simthinklist", ReportSimThinkListCommand,
	"Lists all simulating/thinking entities", 0);
} // namespace

INotify *g_pNotify = &g_NotifyList;

// The list does not watch the engine flags itself: code that changes EFL_NO_THINK_FUNCTION or
// EFL_NO_SIMULATION must call this for the change to reach it.
void SimThinkList_Update(CBaseEntity *entity)
{
	g_SimThinkManager.Update(entity);
}

int SimThinkList_Count()
{
	return g_SimThinkManager.Count();
}

int SimThinkList_Copy(CBaseEntity **list, int capacity)
{
	return g_SimThinkManager.Copy(list, capacity);
}

// The order lasts until the next change: a new entity goes to the tail, and a removal can move the
// last one forward.
void SimThinkList_Sort()
{
	g_SimThinkManager.Sort();
}

void TouchCheckList_Add(CBaseEntity *entity)
{
	g_TouchManager.Add(entity);
}

void AimTargetList_OnFlagsChanged(CBaseEntity *entity, int oldFlags, int newFlags)
{
	g_AimTargetManager.FlagsChanged(entity, oldFlags, newFlags);
}

void AimTargetList_Rebuild()
{
	g_AimTargetManager.Rebuild();
}

int AimTargetList_Count()
{
	return g_AimTargetManager.Count();
}

int AimTargetList_Copy(CBaseEntity **list, int capacity)
{
	return g_AimTargetManager.Copy(list, capacity);
}

void NoInterpList_Add(CBaseEntity *entity)
{
	// Kept as an entry index and not as a pointer, so if the entry is free by the time of the
	// flush, it is skipped there.
	if (entity && entity->GetEntityHandle().IsValid())
		g_NoInterpList.AddToTail(static_cast<uint16>(entity->GetEntityHandle().GetEntryIndex()));
}

void NoInterpList_Flush()
{
	for (int i = g_NoInterpList.Count() - 1; i >= 0; --i)
	{
		CBaseEntity *entity = ListedEntityOfEntry(g_NoInterpList[i]);
		if (!entity)
			continue;
		// Clears this one effect bit and keeps the others, before the transmit state is
		// recomputed.
		entity->AndEffects(~EF_NOINTERP);
		entity->RecomputeTransmitState();
	}
	g_NoInterpList.RemoveAll();
}

// The new list takes the old head as its next and becomes the head, so the chain runs from newest
// to oldest. The head is null by constant initialisation, before constructors of static objects
// run, so class lists in other source files can link themselves in whatever order they are built.
CBaseEntityClassList::CBaseEntityClassList() : m_pNextClassList(g_pClassListHead)
{
	g_pClassListHead = this;
}

CBaseEntityClassList::~CBaseEntityClassList()
{
	// Here link is the address of the pointer that leads to the current node, so unlinking the
	// head and unlinking a later node take the same assignment.
	for (CBaseEntityClassList **link = &g_pClassListHead; *link; link = &(*link)->m_pNextClassList)
	{
		if (*link == this)
		{
			*link = m_pNextClassList;
			break;
		}
	}
}

IGameSystem *EntityListSystem()
{
	return &g_EntityListSystem;
}

bool EntityListSystem_RespawnRequested()
{
	return g_EntityListSystem.m_bRespawnAllEntities;
}
