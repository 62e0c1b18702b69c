/*
 * Counts the server's entities and edicts, tells listeners of entity events, releases queued
 * entities in one pass and searches the active list. The searches share one pattern: SearchStart
 * turns the start entity into the entry after it and the walk follows m_pNext to a match, so
 * passing a result back in as start continues the search. The near and nearest searches are built
 * on the class and name searches and add a distance test. Names that begin with '!' leave the walk
 * for ResolveSpecialName. Deletion takes two steps: AddToDeleteList queues, CleanupDeleteList
 * releases.
 */
#include "server/core/level/entitylist.h"

#include "server/core/io/entitycommands.h"

#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/checkclient.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physicshook.h"
#include "engine/ivphysics.h"
#include "tier0/dbg.h"
#include "tier1/geometry.h"
#include "tier1/mathlib.h"
#include "tier1/strtools.h"

CGlobalEntityList gEntList;
EntityListServices g_EntityListServices = {};

namespace
{
// Radius 0 in the nearest searches allows any squared distance below this.
const float NEAREST_ANY_DISTANCE_SQUARED = 3221225472.0f;

inline CBaseEntity *EntityOfEntry(const EntitySlot *entry)
{
	return static_cast<CBaseEntity *>(entry->m_pEntity);
}

inline CBaseEntity *EntityOfHandleEntity(IHandleEntity *entity)
{
	return static_cast<CBaseEntity *>(entity);
}

inline ServerEdict *EdictOf(const CBaseEntity *entity)
{
	return entity->GetEdict();
}

// The entity of an entry met by a search; an empty entry is reported.
CBaseEntity *SearchedEntity(const EntitySlot *entry)
{
	CBaseEntity *entity = EntityOfEntry(entry);
	if (!entity)
		DevWarning("NULL entity in global entity list!\n");
	return entity;
}

bool IsWorldOrSoundEntity(CBaseEntity *entity)
{
	return entity->ClassnameMatches("worldspawn") || entity->ClassnameMatches("soundent");
}

// Whether a pattern names the entity's target name: the pooled string itself,
// else the wildcard match.
bool NameMatches(CBaseEntity *entity, const char *name)
{
	const char *own = entity->m_iName;
	return own == name || entity->TargetNameMatches(name);
}

bool ClassMatches(CBaseEntity *entity, const char *classname)
{
	// Equal pointers settle the match without reading the text; otherwise ClassnameMatches
	// decides. The null test keeps an entity with no class from matching a null argument by
	// pointer.
	const char *own = entity->m_iClassname;
	return (own && own == classname) || entity->ClassnameMatches(classname);
}
} // namespace

// ---------------------------------------------------------------------------
// CGlobalEntityList: counters, listeners, delete list
// ---------------------------------------------------------------------------

CGlobalEntityList::CGlobalEntityList()
	: m_iHighestEnt(0), m_iNumEnts(0), m_iNumEdicts(0), m_bReleasingDeleteList(false)
{
}

void CGlobalEntityList::OnAddEntity(IHandleEntity *handleEntity, CBaseHandle handle)
{
	int index = handle.GetEntryIndex();
	++m_iNumEnts;
	// The highest index is a high-water mark: an entity added at index 40 after one at 75 leaves
	// it at 75, and OnRemoveEntity does not lower it. Clear puts it back to 0.
	if (index > m_iHighestEnt)
		m_iHighestEnt = index;

	CBaseEntity *entity = EntityOfHandleEntity(handleEntity);
	// OnRemoveEntity makes the same test, so the edict count stays balanced only if an entity has
	// its edict both when it is added and when it is removed, or at neither time.
	if (EdictOf(entity))
		++m_iNumEdicts;
	// The counters are updated first, so a listener that asks for them finds the new entity
	// included. Walking from the end lets a listener unregister itself during the call without
	// another being skipped, since those that shift down have already been called.
	for (int i = m_EntityListeners.Count() - 1; i >= 0; --i)
		m_EntityListeners[i]->OnEntityCreated(entity);
}

void CGlobalEntityList::OnRemoveEntity(IHandleEntity *handleEntity, CBaseHandle handle)
{
	if (EdictOf(EntityOfHandleEntity(handleEntity)))
		--m_iNumEdicts;
	--m_iNumEnts;
}

CBaseEntity *CGlobalEntityList::EntityAfter(const CBaseEntity *entity) const
{
	const EntitySlot *entry = SearchStart(entity);
	return entry ? EntityOfEntry(entry) : nullptr;
}

bool CGlobalEntityList::IsEntityPtr(const void *pointer) const
{
	if (!pointer)
		return false;
	for (const EntitySlot *entry = FirstEntry(); entry; entry = entry->m_pNext)
	{
		// The given pointer is compared and not dereferenced, so it may be stale. The entry's
		// entity is cast to CBaseEntity first, because a base class can lie at a different address
		// within the object.
		if (entry->m_pEntity && static_cast<const void *>(EntityOfEntry(entry)) == pointer)
			return true;
	}
	return false;
}

int CGlobalEntityList::AddEntityListener(IEntityListener *listener)
{
	// A listener that is already present gets its existing position back, so registering twice
	// does not double its calls. The position is no lasting id: removing an earlier listener moves
	// the later ones down.
	int position = m_EntityListeners.Find(listener);
	if (position >= 0)
		return position;
	return m_EntityListeners.AddToTail(listener);
}

void CGlobalEntityList::RemoveEntityListener(IEntityListener *listener)
{
	m_EntityListeners.FindAndRemove(listener);
}

void CGlobalEntityList::NotifyEntityCreated(CBaseEntity *entity)
{
	if (!entity)
		return;
	for (int i = m_EntityListeners.Count() - 1; i >= 0; --i)
		m_EntityListeners[i]->OnEntityCreated(entity);
}

void CGlobalEntityList::NotifyEntitySpawned(CBaseEntity *entity)
{
	if (!entity)
		return;
	for (int i = m_EntityListeners.Count() - 1; i >= 0; --i)
		m_EntityListeners[i]->OnEntitySpawned(entity);
}

void CGlobalEntityList::NotifyEntityRemoved(CBaseHandle handle)
{
	// The handle is resolved here, so the call must come while the entity still holds its slot; a
	// handle that no longer resolves reaches no listener.
	IHandleEntity *handleEntity = LookupEntity(handle);
	if (!handleEntity)
		return;
	CBaseEntity *entity = EntityOfHandleEntity(handleEntity);
	for (int i = m_EntityListeners.Count() - 1; i >= 0; --i)
		m_EntityListeners[i]->OnEntityDeleted(entity);
}

void CGlobalEntityList::AddToDeleteList(IServerNetworkable *networkable)
{
	if (!networkable)
		return;
	CBaseEntity *entity = networkable->GetEntityObject();
	if (entity && entity->GetEntityHandle().IsValid())
		m_DeleteList.AddToTail(networkable);
}

void CGlobalEntityList::CleanupDeleteList()
{
	// The physics environment first frees its own deferred objects.
	if (g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->CleanupDeleteList();

	// Releasing an entity may queue more (its children, what it owns): the
	// count is read again each time so they go in the same pass.
	m_bReleasingDeleteList = true;
	// The list is indexed afresh at each step because an addition can also move its storage. With
	// 2 entities queued and the first one adding a third, the loop runs for i = 0, 1 and 2 before
	// the list is emptied.
	for (int i = 0; i < m_DeleteList.Count(); ++i)
		m_DeleteList[i]->ReleaseEntity();
	m_bReleasingDeleteList = false;
	m_DeleteList.RemoveAll();
}

int CGlobalEntityList::ResetDeleteList()
{
	// Forgets the queued entities without releasing them, unlike CleanupDeleteList, and returns
	// how many were dropped.
	int count = m_DeleteList.Count();
	m_DeleteList.RemoveAll();
	return count;
}

void CGlobalEntityList::Clear()
{
	{
		CModelCacheLock lock;
		for (const EntitySlot *entry = FirstEntry(); entry;)
		{
			CBaseEntity *entity = EntityOfEntry(entry);
			// An entity is removed only if its own handle leads back to the object in this entry;
			// one whose handle resolves to nothing or to another object is passed over.
			if (entity && LookupEntity(entity->GetEntityHandle()) == entry->m_pEntity)
				UTIL_RemoveEntity(entity);
			entry = entry->m_pNext;
		}
	}

	CleanupDeleteList();
	m_DeleteList.Purge();

	ResetPickerState();

	m_iHighestEnt = 0;
	m_iNumEnts = 0;
}

// ---------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------

const EntitySlot *CGlobalEntityList::SearchStart(const CBaseEntity *start) const
{
	if (!start)
		return FirstEntry();
	// A start entity that is not in the list has no entry to continue from.
	const CBaseHandle &handle = start->GetEntityHandle();
	// A valid index is not enough, as the slot may have passed to another entity: the object found
	// must be the start entity itself. Returning null makes the calling search end instead of
	// starting again at the head.
	if (LookupEntity(handle) != static_cast<const IHandleEntity *>(start))
		return nullptr;
	return GetEntry(handle.GetEntryIndex())->m_pNext;
}

CBaseEntity *CGlobalEntityList::FindEntityOfClass(CBaseEntity *start, const char *classname)
{
	if (!classname)
		return nullptr;
	for (const EntitySlot *entry = SearchStart(start); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		if (ClassMatches(entity, classname))
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityNamed(CBaseEntity *start, const char *name, CBaseEntity *searchingEntity,
												CBaseEntity *activator, CBaseEntity *caller, IEntityFindFilter *filter)
{
	if (!name || !name[0])
		return nullptr;
	if (name[0] == '!')
	{
		// Special names name one entity: there is nothing after it.
		if (start)
			return nullptr;
		// The filter is not asked about a special name; the resolved entity is returned as it is.
		return ResolveSpecialName(name, searchingEntity, activator, caller);
	}
	for (const EntitySlot *entry = SearchStart(start); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		if (!entity->m_iName)
			continue;
		if (NameMatches(entity, name) && (!filter || filter->AcceptMark(entity)))
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityNamedOrOfClass(CBaseEntity *start, const char *text,
														 CBaseEntity *searchingEntity, CBaseEntity *activator,
														 CBaseEntity *caller)
{
	// The class search runs only when no name match is left after start, and it too begins after
	// start, not at the head.
	CBaseEntity *entity = FindEntityNamed(start, text, searchingEntity, activator, caller);
	if (!entity)
		entity = FindEntityOfClass(start, text);
	return entity;
}

CBaseEntity *CGlobalEntityList::FindEntityByTarget(CBaseEntity *start, const char *text)
{
	if (!text)
		return nullptr;
	for (const EntitySlot *entry = SearchStart(start); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		const char *target = entity->m_target;
		if (target && !V_CompareNoCase(target, text))
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityByModel(CBaseEntity *start, const char *text)
{
	if (!text)
		return nullptr;
	for (const EntitySlot *entry = SearchStart(start); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		if (!EdictOf(entity))
			continue;
		const char *model = entity->m_ModelName;
		// An empty model name does not count as a match, so a search for empty text finds nothing.
		if (model && model[0] && !V_CompareNoCase(model, text))
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityInSphere(CBaseEntity *start, const Vector &centre, float radius)
{
	for (const EntitySlot *entry = SearchStart(start); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		if (!EdictOf(entity))
			continue;
		// The box is tested where it is defined: the centre is brought into
		// the entity's collision space.
		Vector localCentre;
		entity->m_Collision.WorldToCollisionPoint(centre, &localCentre);
		if (SphereIntersectsBox(localCentre, radius, entity->m_Collision.m_vecMins, entity->m_Collision.m_vecMaxs))
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityOfClassNear(CBaseEntity *start, const char *classname, const Vector &origin,
													  float radius)
{
	// Radius 0 means no limit. This path can also return an entity without an edict, which the
	// ranged loop below skips.
	if (radius == 0.0f)
		return FindEntityOfClass(start, classname);
	// Squares are compared to spare a square root. Radius 100 gives 10000: an offset of (60, 70,
	// 0) has 8500 and matches, while (60, 80, 0) has exactly 10000 and does not.
	float radiusSquared = radius * radius;
	for (CBaseEntity *entity = FindEntityOfClass(start, classname); entity;
		 entity = FindEntityOfClass(entity, classname))
	{
		if (!EdictOf(entity))
			continue;
		Vector delta = entity->CurrentAbsOrigin() - origin;
		if (DotProduct(delta, delta) < radiusSquared)
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityNamedNear(CBaseEntity *start, const char *name, const Vector &origin,
													float radius, CBaseEntity *searchingEntity, CBaseEntity *activator,
													CBaseEntity *caller)
{
	if (radius == 0.0f)
		return FindEntityNamed(start, name, searchingEntity, activator, caller);
	float radiusSquared = radius * radius;
	// A special name yields at most one entity. If that one is out of range, the next call has a
	// start entity and returns null, which ends the loop.
	for (CBaseEntity *entity = FindEntityNamed(start, name, searchingEntity, activator, caller); entity;
		 entity = FindEntityNamed(entity, name, searchingEntity, activator, caller))
	{
		if (!EdictOf(entity))
			continue;
		Vector delta = entity->CurrentAbsOrigin() - origin;
		if (DotProduct(delta, delta) < radiusSquared)
			return entity;
	}
	return nullptr;
}

CBaseEntity *CGlobalEntityList::FindEntityNear(CBaseEntity *start, const char *text, const Vector &origin, float radius,
											   CBaseEntity *searchingEntity, CBaseEntity *activator,
											   CBaseEntity *caller)
{
	CBaseEntity *entity = FindEntityNamedNear(start, text, origin, radius, searchingEntity, activator, caller);
	if (!entity)
		entity = FindEntityOfClassNear(start, text, origin, radius);
	return entity;
}

CBaseEntity *CGlobalEntityList::FindNearestOfClass(const char *classname, const Vector &origin, float radius)
{
	// Begins as the limit and shrinks to the best distance so far, so a later entity must be
	// strictly nearer; of two at equal distance the first in list order is kept. With radius 0 the
	// limit works out at about 56755 units.
	float bestSquared = radius != 0.0f ? radius * radius : NEAREST_ANY_DISTANCE_SQUARED;
	CBaseEntity *nearest = nullptr;
	for (CBaseEntity *entity = FindEntityOfClass(nullptr, classname); entity;
		 entity = FindEntityOfClass(entity, classname))
	{
		if (!EdictOf(entity))
			continue;
		Vector delta = entity->CurrentAbsOrigin() - origin;
		float distanceSquared = DotProduct(delta, delta);
		if (distanceSquared < bestSquared)
		{
			nearest = entity;
			bestSquared = distanceSquared;
		}
	}
	return nearest;
}

CBaseEntity *CGlobalEntityList::FindNearestNamed(const char *name, const Vector &origin, float radius,
												 CBaseEntity *searchingEntity, CBaseEntity *activator,
												 CBaseEntity *caller)
{
	float bestSquared = radius != 0.0f ? radius * radius : NEAREST_ANY_DISTANCE_SQUARED;
	CBaseEntity *nearest = nullptr;
	for (CBaseEntity *entity = FindEntityNamed(nullptr, name, searchingEntity, activator, caller); entity;
		 entity = FindEntityNamed(entity, name, searchingEntity, activator, caller))
	{
		if (!EdictOf(entity))
			continue;
		Vector delta = entity->CurrentAbsOrigin() - origin;
		float distanceSquared = DotProduct(delta, delta);
		if (distanceSquared < bestSquared)
		{
			nearest = entity;
			bestSquared = distanceSquared;
		}
	}
	return nearest;
}

CBaseEntity *CGlobalEntityList::FindNearest(const char *text, const Vector &origin, float radius,
											CBaseEntity *searchingEntity, CBaseEntity *activator, CBaseEntity *caller)
{
	// The name takes precedence over distance: a named entity within the limit is returned even
	// when one of that class is closer.
	CBaseEntity *entity = FindNearestNamed(text, origin, radius, searchingEntity, activator, caller);
	if (!entity)
		entity = FindNearestOfClass(text, origin, radius);
	return entity;
}

CBaseEntity *CGlobalEntityList::FindNearestFacing(const Vector &origin, const Vector &facing, float threshold)
{
	// The score is the dot product of a unit direction and facing, so with a unit facing it is a
	// cosine: threshold 0.9 admits about 25.8 degrees off the axis. Of two entities at 0.95 and
	// 0.92 the first wins even if it is farther away, as distance plays no part. If none exceeds
	// the threshold the result is null.
	float bestDot = threshold;
	CBaseEntity *best = nullptr;
	for (const EntitySlot *entry = SearchStart(nullptr); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		if (!EdictOf(entity) || IsWorldOrSoundEntity(entity))
			continue;
		Vector direction = entity->GetWorldCentre() - origin;
		VectorNormalize(direction);
		float dot = DotProduct(direction, facing);
		if (dot > bestDot)
		{
			best = entity;
			bestDot = dot;
		}
	}
	return best;
}

CBaseEntity *CGlobalEntityList::FindNearestFacingOfClass(const Vector &origin, const Vector &facing, float threshold,
														 const char *classname)
{
	if (!classname)
		return nullptr;
	float bestDot = threshold;
	CBaseEntity *best = nullptr;
	for (const EntitySlot *entry = SearchStart(nullptr); entry; entry = entry->m_pNext)
	{
		CBaseEntity *entity = SearchedEntity(entry);
		if (!entity)
			continue;
		// The tests differ from FindNearestFacing: a nonzero bounding radius is needed, an edict
		// is not, and the direction is taken to the entity's origin instead of its centre.
		if (entity->m_Collision.BoundingRadius() == 0.0f || !ClassMatches(entity, classname) ||
			IsWorldOrSoundEntity(entity))
			continue;
		Vector direction = entity->CurrentAbsOrigin() - origin;
		VectorNormalize(direction);
		float dot = DotProduct(direction, facing);
		if (dot > bestDot)
		{
			best = entity;
			bestDot = dot;
		}
	}
	return best;
}

// ---------------------------------------------------------------------------
// Special names
// ---------------------------------------------------------------------------

CBaseEntity *CGlobalEntityList::PlayerAtClientIndex(int clientIndex) const
{
	// Client i is the entity of edict i; a player needs its edict in use.
	if (!gpGlobals || clientIndex < 1 || clientIndex > gpGlobals->m_nMaxClients || clientIndex >= MAX_EDICTS)
		return nullptr;
	IHandleEntity *handleEntity = GetEntry(clientIndex)->m_pEntity;
	if (!handleEntity)
		return nullptr;
	CBaseEntity *entity = EntityOfHandleEntity(handleEntity);
	ServerEdict *edict = EdictOf(entity);
	if (!edict || edict->IsFree())
		return nullptr;
	return entity;
}

CBaseEntity *CGlobalEntityList::ResolveSpecialName(const char *name, CBaseEntity *searchingEntity,
												   CBaseEntity *activator, CBaseEntity *caller)
{
	// Skips the first character without testing it, so the caller must pass a name that has one,
	// as FindEntityNamed does. The keywords are compared ignoring case.
	const char *rest = name + 1;
	if (!V_CompareNoCase(rest, "player"))
		return PlayerAtClientIndex(1);
	if (!V_CompareNoCase(rest, "pvsplayer"))
	{
		// The searching entity is the viewpoint and the activator stands in for it. With neither,
		// client 1 is the answer without a visibility test.
		CBaseEntity *viewer = searchingEntity ? searchingEntity : activator;
		if (!viewer)
			return PlayerAtClientIndex(1);
		ServerEdict *edict = EdictOf(viewer);
		if (!edict)
			return nullptr;
		ServerEdict *client = UTIL_ClientVisibleFrom(edict);
		return client ? EntityFromEdict(client) : nullptr;
	}
	if (!V_CompareNoCase(rest, "activator"))
		return activator;
	if (!V_CompareNoCase(rest, "caller"))
		return caller;
	if (!V_CompareNoCase(rest, "picker"))
	{
		// The aim followed is that of client 1, whichever entity makes the search.
		CBaseEntity *player = PlayerAtClientIndex(1);
		if (!player || !g_EntityListServices.m_pfnFindEntityUnderAim)
			return nullptr;
		return g_EntityListServices.m_pfnFindEntityUnderAim(player);
	}
	if (!V_CompareNoCase(rest, "self"))
		return searchingEntity;
	Warning("Invalid entity search name %s\n", name);
	return nullptr;
}
