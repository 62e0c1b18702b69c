// Traces through the engine and trace records (see traces.h).
#include "game_shared/util/traces.h"

#include <cmath>
#include <cstring>

#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/tracefilter.h"
#include "sharedutil.h"
#include "tier1/convar.h"
#include "tier1/mathlib.h"

namespace
{
// The engine's trace; without the engine's trace service (a library not
// started) nothing is hit.
void TraceThroughEngine(const CTraceRay &ray, unsigned int mask, ITraceFilter *filter, CTraceResult *trace)
{
	// Clearing the record gives fraction 1 and no entity, which callers read as a miss. The end
	// must then be set to the full length of the ray, since a cleared end would lie at the map's
	// origin.
	if (!enginetrace)
	{
		UTIL_ClearTrace(*trace);
		// The offset takes a box ray back from its centre to the start the caller gave; for a line
		// it is zero.
		trace->m_vecStart = ray.m_Start + ray.m_StartOffset;
		trace->m_vecEnd = trace->m_vecStart + ray.m_Delta;
		return;
	}
	enginetrace->TraceRay(ray, mask, filter, trace);
}

void VisualizeTrace(const CTraceResult *trace, int r, int g, int b)
{
	// Start and end are read from the finished result, so this has to come after the trace has
	// filled it.
	if (r_visualizetraces.GetInt() != 0)
		DebugDrawRaisedLine(trace->m_vecStart, trace->m_vecEnd, r, g, b, true, -1.0f);
}
} // namespace

// ---------------------------------------------------------------------------
// Trace requests and results.

bool CTraceResult::HitWorld() const
{
#ifdef CLIENT_DLL
	// The client's world is the client entity in slot 0.
	return m_pEnt && cl_entitylist && m_pEnt == cl_entitylist->GetEntityAtIndex(0);
#else
	return m_pEnt == EntityFromIndex(0);
#endif
}

bool CTraceResult::HitNonWorldEntity() const
{
	// A trace that hit no entity must answer false here as well, so a false HitWorld is not enough
	// by itself.
	return m_pEnt != nullptr && !HitWorld();
}

int CTraceResult::HitEntityIndex() const
{
	// -1 keeps "no entity" apart from index 0, which is the world.
	return m_pEnt ? m_pEnt->EntityIndex() : -1;
}

// ---------------------------------------------------------------------------
// Traces.

void UTIL_TraceLineIgnore(const Vector &start, const Vector &end, unsigned int mask, CBaseEntity *ignore,
	int collisionGroup, CTraceResult *trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceLineFilter(start, end, mask, &filter, trace);
}

void UTIL_TraceRayIgnore(const CTraceRay &ray, unsigned int mask, CBaseEntity *ignore, int collisionGroup,
	CTraceResult *trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	TraceThroughEngine(ray, mask, &filter, trace);
	VisualizeTrace(trace, 255, 0, 0);
}

void UTIL_TraceLineFilter(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace)
{
	CTraceRay ray;
	ray.InitLine(start, end);
	TraceThroughEngine(ray, mask, filter, trace);
	VisualizeTrace(trace, 255, 0, 0);
}

void UTIL_TraceHullIgnore(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, CBaseEntity *ignore, int collisionGroup, CTraceResult *trace)
{
	CTraceFilterSimple filter(ignore, collisionGroup);
	UTIL_TraceHullFilter(start, end, mins, maxs, mask, &filter, trace);
}

void UTIL_TraceHullFilter(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	unsigned int mask, ITraceFilter *filter, CTraceResult *trace)
{
	CTraceRay ray;
	ray.InitBox(start, end, mins, maxs);
	TraceThroughEngine(ray, mask, filter, trace);
	VisualizeTrace(trace, 255, 255, 0);
}

bool UTIL_IsBoxClear(CBaseEntity *ignore, const Vector &cornerA, const Vector &cornerB)
{
	const Vector centre = (cornerA + cornerB) * 0.5f;
	// The corners may come in any order, so the signs are dropped: (10, 0, 0) and (0, 20, 40) give
	// half (-5, 10, 20), then (5, 10, 20), about the centre (5, 10, 20).
	Vector half = (cornerB - cornerA) * 0.5f;
	for (int i = 0; i < 3; ++i)
		half[i] = fabsf(half[i]);
	CTraceResult trace;
	// Equal start and end make InitBox mark the ray as not swept, and the symmetric box leaves its
	// start offset zero.
	UTIL_TraceHullIgnore(centre, centre, -half, half, MASK_SOLID_BASE, ignore, COLLISION_GROUP_NONE, &trace);
	return trace.m_flFraction == 1.0f && !trace.m_bAllSolid && !trace.m_bStartSolid;
}

void UTIL_ClearTrace(CTraceResult &trace)
{
	// The fraction has to be set after the zeroing: left at 0 it would read as a trace blocked at
	// its very start.
	memset(static_cast<void *>(&trace), 0, sizeof(trace));
	trace.m_flFraction = 1.0f;
	trace.m_Surface.m_pszName = "**empty**";
	trace.m_Surface.m_nSurfaceProps = 0;
}

#ifdef GAME_DLL
// Only the fields assigned below change. The others, m_bAllSolid among them, keep what the record
// held, so the caller passes one that is already cleared.
void UTIL_FillTraceFromRay(CTraceResult &trace, const CTraceRay &ray, ServerEdict *edict, float fraction,
	int hitGroup, int contents, const Vector &planeNormal, float planeDistance)
{
	trace.m_bStartSolid = fraction == 0.0f;
	trace.m_flFraction = fraction;
	trace.m_vecStart = ray.m_Start;
	// With a start x of 0, a delta x of 100 and fraction 0.25 the end lies at x 25.
	trace.m_vecEnd = ray.m_Start + ray.m_Delta * fraction;
	trace.m_Plane.normal = planeNormal;
	trace.m_Plane.dist = planeDistance;
	trace.m_nContents = contents;
	trace.m_nHitGroup = hitGroup;
	trace.m_pEnt = EntityFromEdict(edict);
	trace.m_Surface.m_pszName = "**empty**";
}
#endif
