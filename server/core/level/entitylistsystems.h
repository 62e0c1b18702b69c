// Per-level lists kept beside the global entity list and up to date through
// its listener hooks:
// - the simulation and think list: the entities that move or think, so that
//   the frame visits only those;
// - the touch-check list: entities whose touches need an untouch check after
//   the entities have thought;
// - the aim-target list: entities with the aim-target flag;
// - the notify list: (receiver, watched entity) pairs through which named
//   and system events of the watched entity reach the receiver;
// - the no-interpolation list: entities whose no-interpolation effect is
//   dropped once the frame's updates have gone out;
// - the class lists: classes that keep lists of their own instances empty
//   them when the level ends.
// The per-frame game system "CEntityListSystem" registers the listeners when
// a level loads, empties the lists when it unloads, runs the untouch checks
// after the entities think and re-creates the map's entities on request
// ("respawn_entities"). The report commands "report_entities",
// "report_touchlinks" and "report_simthinklist" list entities by class.
//
// Engine server thread only.
#pragma once

#include "tier0/platform.h"

class CBaseEntity;
class IGameSystem;
class ServerEdict;

// ---------------------------------------------------------------------------
// Simulation and think list

// Puts the entity on the list, or takes it off when it has both the
// no-think and the no-simulation flag. Ignored for an entity marked for
// removal or without a handle. Called whenever an entity's think or
// simulation state changes and after an entity is restored.
void SimThinkList_Update(CBaseEntity *entity);
// The number of listed entries.
int SimThinkList_Count();
// The listed entities in list order, at most capacity of them; an entry whose
// entity is gone gives null. Returns the number written.
int SimThinkList_Copy(CBaseEntity **list, int capacity);
// Sorts the list by next think time, earliest first (never, -1, first).
void SimThinkList_Sort();

// ---------------------------------------------------------------------------
// Touch-check list

// Appends the entity (no duplicate check) unless it is marked for removal.
void TouchCheckList_Add(CBaseEntity *entity);

// ---------------------------------------------------------------------------
// Aim-target list

// The entity's general flags changed from oldFlags to newFlags: it joins the
// list when FL_AIMTARGET was set, leaves it when it was cleared. Ignored for
// an entity marked for removal.
void AimTargetList_OnFlagsChanged(CBaseEntity *entity, int oldFlags, int newFlags);
// Rebuilds the list from the global entity list.
void AimTargetList_Rebuild();
int AimTargetList_Count();
// At most capacity aim targets in list order; returns the number written.
int AimTargetList_Copy(CBaseEntity **list, int capacity);

// ---------------------------------------------------------------------------
// Notify list

class INotify
{
public:
	// Watches an entity for a receiver (duplicates allowed).
	virtual void AddEntity(CBaseEntity *receiver, CBaseEntity *watched) = 0;
	// Removes every pair equal to both.
	virtual void RemoveEntity(CBaseEntity *receiver, CBaseEntity *watched) = 0;
	// The receivers of the watched entity get the input of that name.
	virtual void ReportNamedEvent(CBaseEntity *watched, const char *eventName) = 0;
	// The receivers of the watched entity get OnSystemEvent.
	virtual void ReportSystemEvent(CBaseEntity *watched, int eventType, void *params) = 0;
	// Removes every pair in which the entity is receiver or watched.
	virtual void ClearEntity(CBaseEntity *entity) = 0;

protected:
	~INotify() = default;
};

// The one notify list.
extern INotify *g_pNotify;

// ---------------------------------------------------------------------------
// No-interpolation list

// Appends the entity's entry index (no duplicate check).
void NoInterpList_Add(CBaseEntity *entity);
// Every listed entity, last first, drops EF_NOINTERP and recomputes its
// transmit state; the list is emptied. Runs after the frame's updates went out.
void NoInterpList_Flush();

// ---------------------------------------------------------------------------
// Class lists

// A record of one entity class that keeps a list of its own instances.
// Records link themselves at the head of one chain when they are constructed
// (at load); when the level ends every record, in chain order, empties its
// class's list.
class CBaseEntityClassList
{
public:
	CBaseEntityClassList();
	virtual ~CBaseEntityClassList();
	CBaseEntityClassList(const CBaseEntityClassList &) = delete;
	CBaseEntityClassList &operator=(const CBaseEntityClassList &) = delete;

	// Empties the class's list.
	virtual void LevelShutdown() = 0;

	CBaseEntityClassList *m_pNextClassList;
};

// ---------------------------------------------------------------------------
// Services of the touch, player, scene and AI code that the systems call;
// that code installs them when it starts. An entry that is not installed is
// skipped.
struct EntityListSystemServices
{
	// The untouch check of one entity's touch links.
	void (*m_pfnEndStaleTouches)(CBaseEntity *entity);
	// Calls visit for the other entity of each of the entity's touch links
	// (null for a link without an entity).
	void (*m_pfnForEachTouchLink)(CBaseEntity *entity, void (*visit)(CBaseEntity *other, void *context),
		void *context);
	// Resets the AI node-entity counter before the map is parsed again.
	void (*m_pfnResetNodeEntityCounter)();
};
extern EntityListSystemServices g_EntityListSystemServices;

// The level systems' game system (registered at load).
IGameSystem *EntityListSystem();
// Whether "respawn_entities" asked for the map's entities to be re-created
// at the end of the next frame's thinking.
bool EntityListSystem_RespawnRequested();
