// Small shared server utilities: entity spawning and removal, the precache
// window, line traces through the engine, the curved path segment of the AI
// vehicle driver, and a zero-filled allocation.
// (The trace request's constructors and the change-offset notice of edicts
// are defined with them; their declarations live with the engine records.)
#pragma once

#include <cstddef>

#include "server/core/save/datadesc.h"
#include "tier1/plane.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

class CBaseEntity;
class CBasePlayer;
class IServerNetworkable;
class ITraceFilter;
struct CTraceResult;

// Queues the entity for removal at the next cleanup of the delete list
// (marking it for removal); nothing for null or an entity already marked.
void UTIL_RemoveEntity(CBaseEntity *entity);

// The player entity of a client slot (1 .. the engine's maximum clients):
// the entity of the slot's edict when the edict is in use; none for a slot
// out of range, a free edict or a slot without an entity. (Answers the entity
// until the player class exists.)
CBaseEntity *UTIL_PlayerAtIndex(int clientIndex);
// The player of client 1 when the server has exactly one client slot, else none.
CBasePlayer *UTIL_SinglePlayerHost();
// The same through the entity's network object: marks it, lets the entity
// prepare for removal, clears its name and queues it.
void UTIL_RemoveNetworkable(IServerNetworkable *networkable);
// Deletes the entity at once (after its removal steps), or queues it while
// immediate deletion is blocked or the delete list is being emptied; nothing
// for null or an entity already marked.
void UTIL_DeleteEntityNow(CBaseEntity *entity);
// Block and unblock immediate deletion (nestable: a count).
void UTIL_DisableImmediateDelete();
void UTIL_EnableImmediateDelete();

// Spawns a created entity inside a model-cache lock and applies the global
// state of its global name. 0 when it is live afterwards (and for no entity),
// -1 when it is gone, marked for removal or removed by its global state.
int RunEntitySpawn(CBaseEntity *entity);

// Whether precaching is allowed now (the level load's precache window).
bool PrecacheAllowedNow();
void SetPrecacheAllowed(bool allowed);

// Sets the entity's model by path: index, pooled name, transmit state and the
// model's render bounds. A model that was not precached is a fatal error.
void UTIL_SetModel(CBaseEntity *entity, const char *modelPath);
// Sets the entity's collision bounds; backwards bounds are a fatal error.
void UTIL_SetEntitySize(CBaseEntity *entity, const Vector &mins, const Vector &maxs);

// Traces through the engine (baseentity_bullets.cpp). With
// "r_visualizetraces" on, each draws its result over geometry for a moment
// (lines red, boxes yellow).
// A line trace through the engine with the simple filter that passes over one
// entity (and what it owns), in a collision group.
void UTIL_TraceLineIgnore(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *ignore,
	int collisionGroup, CTraceResult *trace);
// A line trace through the engine with the given filter.
void UTIL_TraceLineFilter(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace);
// A box (mins, maxs around the start) swept from start to end, with the
// simple filter or the given one.
void UTIL_TraceHullIgnore(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, CBaseEntity *ignore, int collisionGroup, CTraceResult *trace);
void UTIL_TraceHullFilter(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, ITraceFilter *filter, CTraceResult *trace);

// n bytes from the engine allocator, zero-filled.
void *AllocZeroed(size_t size);

// One curved stretch of the AI vehicle driver's path: the Catmull-Rom curve
// through four points (before the start, start, end, after the end).
struct DriverSplineSegment
{
	float m_flLength;          // measured length of the curve
	Vector m_vecPoints[4];     // before the start, start, end, after the end
	Plane m_EndPlane;          // through the end, facing from start to end

	// Builds the end plane and measures the length (ten chords).
	void Prepare();
	// The curve at t (not clamped: outside 0..1 the cubic continues).
	Vector EvaluatePoint(float t) const;
	// The curve's derivative at t (not normalised, not clamped).
	Vector EvaluateTangent(float t) const;
};
