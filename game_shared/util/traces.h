// Traces through the engine and trace records: the line and box traces the
// whole library uses, the box-clearance test, and clearing and filling trace
// results, in both libraries (the client's build traces the client's
// entities; filling a result from an edict is the server's). With
// "r_visualizetraces" on, each trace draws its result over
// geometry for a moment (lines red, boxes yellow).
// (The trace request's constructors and the trace result's entity queries are
// defined in traces.cpp; their declarations live with the engine records.)
#pragma once

#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif
class ConVar;
class ITraceFilter;
class ServerEdict;
struct CTraceRay;
struct CTraceResult;

// "r_visualizetraces" (the server registers it with the navigation mesh's
// variables, which draw their probes by it too; the client with its debug
// drawing).
extern ConVar r_visualizetraces;

// A line trace through the engine with the simple filter that passes over one
// entity (and what it owns), in a collision group.
void UTIL_TraceLineIgnore(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *ignore,
	int collisionGroup, CTraceResult *trace);
// A ray (line or box) through the engine with the simple filter.
void UTIL_TraceRayIgnore(const CTraceRay &ray, unsigned int mask, CBaseEntity *ignore, int collisionGroup,
	CTraceResult *trace);
// A line trace through the engine with the given filter.
void UTIL_TraceLineFilter(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace);
// A box (mins, maxs around the start) swept from start to end, with the
// simple filter or the given one.
void UTIL_TraceHullIgnore(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, CBaseEntity *ignore, int collisionGroup, CTraceResult *trace);
void UTIL_TraceHullFilter(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, ITraceFilter *filter, CTraceResult *trace);
// Whether the box spanned by the two corners is free: a zero-length hull
// trace at its centre (mask 0x0200400B, passing over the ignored entity)
// that hits nothing and is neither all-solid nor start-solid.
bool UTIL_IsBoxClear(CBaseEntity *ignore, const Vector &cornerA, const Vector &cornerB);
// Zeroes the record, then fraction 1 and the surface "**empty**".
void UTIL_ClearTrace(CTraceResult &trace);
// Fills a trace result from a ray and a hit: start-solid when the fraction is
// 0, start and end along the ray, the plane, contents and hit group, the
// edict's entity (the world's without an edict) and the surface "**empty**".
#ifdef GAME_DLL
void UTIL_FillTraceFromRay(CTraceResult &trace, const CTraceRay &ray, ServerEdict *edict, float fraction,
	int hitGroup, int contents, const Vector &planeNormal, float planeDistance);
#endif
