// Routes: doubly linked lists of waypoints taken from one library-wide
// fixed-block pool ("AI_Waypoint_t pool"), and the list operations the
// pathfinder and the navigator build and walk them with. A list belongs to
// whoever holds its head; the holder frees it (DeleteWaypointsFrom).
#pragma once

#include <cfloat>

#include "game_shared/save/datadesc.h"
#include "server/ai_nav/ai_navtypes.h"
#include "server/core/entity/ehandle.h"
#include "tier1/vector.h"

class CBaseEntity;

enum WaypointFlags_t
{
	WPFLAG_DETOUR = 0x1,      // inserted to get past an obstruction
	WPFLAG_PATHCORNER = 0x2,  // stands for a path corner (hPathCorner)
	WPFLAG_NODE = 0x4,        // stands for a graph node (node id)
	WPFLAG_GOAL = 0x8,        // the route's last waypoint
	WPFLAG_DOOR = 0x10,       // a door (m_hData) opens on arrival
	WPFLAG_KEEP = 0x20,       // never removed by route simplification
};
// Simplification never skips past a waypoint with any of these.
#define WPFLAGS_NO_SIMPLIFY (WPFLAG_PATHCORNER | WPFLAG_GOAL | WPFLAG_KEEP)

struct AI_Waypoint_t
{
	DECLARE_DATADESC_MAP()

	// An empty ground waypoint nowhere: at the invalid vector (every
	// component the largest float), no node (a saved route is read into
	// these).
	AI_Waypoint_t() : AI_Waypoint_t(Vector(FLT_MAX, FLT_MAX, FLT_MAX), 0.0f, NAVTYPE_GROUND, 0, -1) {}
	AI_Waypoint_t(const Vector &location, float yaw, Navigation_t navType, int flags, int nodeId);
	// Copies every field but the goal distance (-1) and the links (none).
	AI_Waypoint_t(const AI_Waypoint_t &from);
	AI_Waypoint_t &operator=(const AI_Waypoint_t &) = delete;

	// Takes a waypoint from the pool (none when the pool is exhausted);
	// Free returns one to it.
	static AI_Waypoint_t *New(const Vector &location, float yaw, Navigation_t navType, int flags, int nodeId);
	static AI_Waypoint_t *NewCopy(const AI_Waypoint_t &from);
	static void Free(AI_Waypoint_t *waypoint);

	int Flags() const { return static_cast<int>(m_fWaypointFlags); }
	void ModifyFlags(int flags, bool enable)
	{
		if (enable)
			m_fWaypointFlags |= static_cast<unsigned int>(flags);
		else
			m_fWaypointFlags &= ~static_cast<unsigned int>(flags);
	}
	void SetFlags(int flags) { m_fWaypointFlags = static_cast<unsigned int>(flags); }
	Navigation_t NavType() const { return static_cast<Navigation_t>(m_iWPType); }
	int GetNodeId() const { return iNodeID; }
	AI_Waypoint_t *GetNext() const { return pNext; }
	AI_Waypoint_t *GetPrev() const { return pPrev; }

	Vector vecLocation;
	float flYaw;
	int iNodeID;
	float flPathDistGoal;
	CHandle<CBaseEntity> hPathCorner;
	CHandle<CBaseEntity> m_hData;
	unsigned int m_fWaypointFlags;
	int m_iWPType;
	AI_Waypoint_t *pNext;
	AI_Waypoint_t *pPrev;
};

// The last waypoint after this one (itself when it has no next; none for none).
AI_Waypoint_t *LastWaypoint(AI_Waypoint_t *waypoint);
// Joins the other list after the list's last waypoint: a first waypoint of
// the other list that stands for the same node as that last one is dropped
// (the list's record of the node stays); the new last waypoint carries the
// goal flag. An empty other list only gives the list its goal flag back.
void AppendWaypointList(AI_Waypoint_t *list, AI_Waypoint_t *other);
// Returns the waypoint and every one after it to the pool, each unlinked
// from its neighbours first: the waypoint before the first one freed ends
// its list.
void DeleteWaypointsFrom(AI_Waypoint_t *waypoint);
// Joins its neighbours to each other (its own links are left as they were);
// the freeing form also returns it to the pool.
void UnlinkWaypoint(AI_Waypoint_t *waypoint);
void UnlinkAndFreeWaypoint(AI_Waypoint_t *waypoint);
// Makes the following waypoint (or none) the waypoint's next one, cutting
// both old neighbours loose.
void LinkWaypointAfter(AI_Waypoint_t *waypoint, AI_Waypoint_t *following);

// The number of waypoints taken from the pool and not yet returned.
int AI_WaypointsInUse();

// A list's owner that is nothing but its head.
class CAI_WaypointList
{
public:
	CAI_WaypointList() = default;
	explicit CAI_WaypointList(AI_Waypoint_t *first) : m_pFirstWaypoint(first) {}
	CAI_WaypointList(const CAI_WaypointList &) = delete;
	CAI_WaypointList &operator=(const CAI_WaypointList &) = delete;

	bool IsEmpty() const { return m_pFirstWaypoint == nullptr; }
	AI_Waypoint_t *GetFirst() const { return m_pFirstWaypoint; }
	AI_Waypoint_t *GetLast() const { return LastWaypoint(m_pFirstWaypoint); }
	void Set(AI_Waypoint_t *first) { m_pFirstWaypoint = first; }
	// Frees the list; the head becomes none.
	void RemoveAll()
	{
		DeleteWaypointsFrom(m_pFirstWaypoint);
		m_pFirstWaypoint = nullptr;
	}

private:
	AI_Waypoint_t *m_pFirstWaypoint = nullptr;
};
