// The server's entity list (gEntList): the handle slots of CBaseEntityList
// (game_shared/entity/baseentitylist.h) with the counters and listeners of the
// global list, the deferred delete list and the searches by name, class,
// target, model and position.
#pragma once

#include "engine/basehandle.h"
#include "engine/edict.h"
#include "game/iserverentity.h"
#include "game_shared/entity/baseentitylist.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class IServerNetworkable;
class ServerEdict;

// Told of every entity the global list adds, spawns and deletes. Listeners are
// called from the last registered to the first.
class IEntityListener
{
public:
	virtual void OnEntityCreated(CBaseEntity *entity) {}
	virtual void OnEntitySpawned(CBaseEntity *entity) {}
	virtual void OnEntityDeleted(CBaseEntity *entity) {}

protected:
	~IEntityListener() = default;
};

// Extra test of a name search: asked for every entity whose name matches.
class IEntityFindFilter
{
public:
	virtual bool AcceptMark(CBaseEntity *candidate) = 0;

protected:
	~IEntityFindFilter() = default;
};

// Services of the visibility, player and developer-tool code that the
// global list calls. That code installs them when it starts; a service that
// is not installed answers none (or does nothing).
struct EntityListServices
{
	// The entity a player aims at.
	CBaseEntity *(*m_pfnFindEntityUnderAim)(CBaseEntity *player);
};
extern EntityListServices g_EntityListServices;

class CGlobalEntityList : public CBaseEntityList
{
public:
	CGlobalEntityList();

	// Entities in list order: the one after the given entity's entry, or the
	// first when none is given; null at the end (and after an entity that is
	// not in the list).
	CBaseEntity *EntityAfter(const CBaseEntity *entity) const;
	// Whether an entry of the active list holds exactly this pointer.
	bool IsEntityPtr(const void *pointer) const;

	int NumberOfEntities() const { return m_iNumEnts; }
	int NumberOfEdicts() const { return m_iNumEdicts; }
	int HighestEntityIndex() const { return m_iHighestEnt; }

	// Registers a listener once; returns its position.
	int AddEntityListener(IEntityListener *listener);
	// Removes the listener's first occurrence.
	void RemoveEntityListener(IEntityListener *listener);

	void NotifyEntityCreated(CBaseEntity *entity);
	void NotifyEntitySpawned(CBaseEntity *entity);
	void NotifyEntityRemoved(CBaseHandle handle);

	// Deferred delete list: entities are released at the frame's safe points.
	void AddToDeleteList(IServerNetworkable *networkable);
	void CleanupDeleteList();
	int ResetDeleteList();
	// True while CleanupDeleteList releases the queued entities.
	bool IsReleasingDeleteList() const { return m_bReleasingDeleteList; }

	// Removes every entity (level unload).
	void Clear();

	// Searches. Each walks the active list after the start entity (from the
	// head when none is given) and returns the first match, or null.
	CBaseEntity *FindEntityOfClass(CBaseEntity *start, const char *classname);
	CBaseEntity *FindEntityNamed(CBaseEntity *start, const char *name, CBaseEntity *searchingEntity = nullptr,
								 CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr,
								 IEntityFindFilter *filter = nullptr);
	CBaseEntity *FindEntityNamedOrOfClass(CBaseEntity *start, const char *text, CBaseEntity *searchingEntity = nullptr,
										  CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr);
	CBaseEntity *FindEntityByTarget(CBaseEntity *start, const char *text);
	CBaseEntity *FindEntityByModel(CBaseEntity *start, const char *text);
	CBaseEntity *FindEntityInSphere(CBaseEntity *start, const Vector &centre, float radius);
	CBaseEntity *FindEntityOfClassNear(CBaseEntity *start, const char *classname, const Vector &origin, float radius);
	CBaseEntity *FindEntityNamedNear(CBaseEntity *start, const char *name, const Vector &origin, float radius,
									 CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
									 CBaseEntity *caller = nullptr);
	CBaseEntity *FindEntityNear(CBaseEntity *start, const char *text, const Vector &origin, float radius,
								CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
								CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearestOfClass(const char *classname, const Vector &origin, float radius);
	CBaseEntity *FindNearestNamed(const char *name, const Vector &origin, float radius,
								  CBaseEntity *searchingEntity = nullptr, CBaseEntity *activator = nullptr,
								  CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearest(const char *text, const Vector &origin, float radius, CBaseEntity *searchingEntity = nullptr,
							 CBaseEntity *activator = nullptr, CBaseEntity *caller = nullptr);
	CBaseEntity *FindNearestFacing(const Vector &origin, const Vector &facing, float threshold);
	CBaseEntity *FindNearestFacingOfClass(const Vector &origin, const Vector &facing, float threshold,
										  const char *classname);

	// "!player", "!pvsplayer", "!activator", "!caller", "!picker", "!self".
	CBaseEntity *ResolveSpecialName(const char *name, CBaseEntity *searchingEntity, CBaseEntity *activator,
									CBaseEntity *caller);

protected:
	void OnAddEntity(IHandleEntity *entity, CBaseHandle handle) override;
	void OnRemoveEntity(IHandleEntity *entity, CBaseHandle handle) override;

private:
	// The entry a search starts from: after the start entity, or the head.
	const EntitySlot *SearchStart(const CBaseEntity *start) const;
	// The player entity of a client index (1..max clients), or null.
	CBaseEntity *PlayerAtClientIndex(int clientIndex) const;

	int32 m_iHighestEnt;
	int32 m_iNumEnts;
	int32 m_iNumEdicts;
	bool m_bReleasingDeleteList;
	CUtlVector<IEntityListener *> m_EntityListeners;
	CUtlVector<IServerNetworkable *> m_DeleteList;
};

extern CGlobalEntityList gEntList;
