/*
 * Builds, joins and takes apart routes whose waypoints live in blocks of one shared pool.
 * Waypoints are constructed in place, so one from New or NewCopy must go back through Free, not
 * delete. The list functions keep neighbours' links in step but know nothing of the head: a caller
 * that unlinks or frees the first waypoint must update its own head pointer.
 */
#include "server/ai_nav/ai_waypoint.h"

#include <cstring>
#include <new>

#include "tier1/mempool.h"

namespace
{
CFixedBlockPool &WaypointPool()
{
	static CFixedBlockPool pool(sizeof(AI_Waypoint_t), 512, CFixedBlockPool::GROW_FAST, "AI_Waypoint_t pool");
	return pool;
}
} // namespace

AI_Waypoint_t::AI_Waypoint_t(const Vector &location, float yaw, Navigation_t navType, int flags, int nodeId)
	: vecLocation(location), flYaw(yaw), iNodeID(nodeId), flPathDistGoal(-1.0f),
	  m_fWaypointFlags(static_cast<unsigned int>(flags)), m_iWPType(navType), pNext(nullptr), pPrev(nullptr)
{
}

// The links are not copied because the copy is in no list yet; with the source's pNext, deleting
// from the copy would free the source's followers too.
AI_Waypoint_t::AI_Waypoint_t(const AI_Waypoint_t &from)
	: vecLocation(from.vecLocation), flYaw(from.flYaw), iNodeID(from.iNodeID), flPathDistGoal(-1.0f),
	  hPathCorner(from.hPathCorner), m_hData(from.m_hData), m_fWaypointFlags(from.m_fWaypointFlags),
	  m_iWPType(from.m_iWPType), pNext(nullptr), pPrev(nullptr)
{
}

AI_Waypoint_t *AI_Waypoint_t::New(const Vector &location, float yaw, Navigation_t navType, int flags, int nodeId)
{
	void *block = WaypointPool().AllocOne();
	return block ? new (block) AI_Waypoint_t(location, yaw, navType, flags, nodeId) : nullptr;
}

AI_Waypoint_t *AI_Waypoint_t::NewCopy(const AI_Waypoint_t &from)
{
	void *block = WaypointPool().AllocOne();
	return block ? new (block) AI_Waypoint_t(from) : nullptr;
}

void AI_Waypoint_t::Free(AI_Waypoint_t *waypoint)
{
	if (!waypoint)
		return;
	waypoint->~AI_Waypoint_t();
	WaypointPool().Free(waypoint);
}

int AI_WaypointsInUse()
{
	return WaypointPool().Count();
}

AI_Waypoint_t *LastWaypoint(AI_Waypoint_t *waypoint)
{
	if (!waypoint)
		return nullptr;
	while (waypoint->pNext)
		waypoint = waypoint->pNext;
	return waypoint;
}

void AppendWaypointList(AI_Waypoint_t *list, AI_Waypoint_t *other)
{
	// With no list to extend, the other list is neither joined nor freed and remains the caller's.
	AI_Waypoint_t *last = LastWaypoint(list);
	if (!last)
		return;
	last->ModifyFlags(WPFLAG_GOAL, false);
	AI_Waypoint_t *continuation = other;
	// The other list's first waypoint repeats the last node: the list's
	// record of the node stays. (An empty other list has nothing to read.)
	if (other && last->iNodeID != -1 && other->iNodeID == last->iNodeID)
	{
		// Joining 4, 7 to 7, 9 gives 4, 7, 9. Waypoints without a node all hold -1, which is why
		// -1 never counts as a match. The caller's pointer to the other list's head is dead after
		// this.
		continuation = other->pNext;
		UnlinkAndFreeWaypoint(other);
	}
	LinkWaypointAfter(last, continuation);
	// The walk starts at the old last waypoint, so when nothing was joined that one gets its goal
	// flag back.
	LastWaypoint(last)->ModifyFlags(WPFLAG_GOAL, true);
}

void DeleteWaypointsFrom(AI_Waypoint_t *waypoint)
{
	if (waypoint && waypoint->pPrev)
		waypoint->pPrev->pNext = nullptr;
	while (waypoint)
	{
		// The next pointer must be read before the block returns to the pool.
		AI_Waypoint_t *next = waypoint->pNext;
		waypoint->pPrev = nullptr;
		waypoint->pNext = nullptr;
		if (next)
			next->pPrev = nullptr;
		AI_Waypoint_t::Free(waypoint);
		waypoint = next;
	}
}

void UnlinkWaypoint(AI_Waypoint_t *waypoint)
{
	// In A, B, C, unlinking B leaves its pPrev at A. Clear B's links before passing it to
	// LinkWaypointAfter as the following one, or A's pNext is cleared and C is cut off.
	if (!waypoint)
		return;
	if (waypoint->pNext)
		waypoint->pNext->pPrev = waypoint->pPrev;
	if (waypoint->pPrev)
		waypoint->pPrev->pNext = waypoint->pNext;
}

void UnlinkAndFreeWaypoint(AI_Waypoint_t *waypoint)
{
	UnlinkWaypoint(waypoint);
	AI_Waypoint_t::Free(waypoint);
}

// The old tail is cut off, not freed. To insert X between A and B, keep a pointer to B, link X
// after A, then link B after X.
void LinkWaypointAfter(AI_Waypoint_t *waypoint, AI_Waypoint_t *following)
{
	if (waypoint->pNext)
		waypoint->pNext->pPrev = nullptr;
	waypoint->pNext = following;
	if (following)
	{
		if (following->pPrev)
			following->pPrev->pNext = nullptr;
		following->pPrev = waypoint;
	}
}
