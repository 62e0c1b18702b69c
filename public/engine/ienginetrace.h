// Ray and hull traces against the world and entities (server side), with the
// trace request and result records the engine and the server share.
#pragma once

#include <cstring>

#include "tier0/platform.h"
#include "tier1/plane.h"
#include "tier1/vector.h"

#define ENGINE_TRACE_SERVER_INTERFACE_VERSION "EngineTraceServer003"
#define ENGINE_TRACE_CLIENT_INTERFACE_VERSION "EngineTraceClient003"

class CBaseEntity;
class ICollideable;
class IHandleEntity;

// A trace request: a line, or a box swept from start along delta. Its layout is
// the engine's: 50 bytes of fields, padded to 52.
struct CTraceRay
{
	Vector m_Start;        // start point; for a box, moved to the box centre
	Vector m_Delta;        // end - start
	Vector m_StartOffset;  // the negated box centre (zero for a line)
	Vector m_Extents;      // half-size of the swept box; zero for a line
	uint8 m_IsRay;         // 1 when the extents are (nearly) zero
	uint8 m_IsSwept;       // 1 when delta is not zero
	uint8 m_Pad[2];

	// A line from start to end.
	void InitLine(const Vector &start, const Vector &end);
	// A box (mins, maxs relative to the start point) swept from start to end. A
	// box that is not centred on the start is traced as a centred box whose
	// start is shifted; a box of (nearly) zero size is traced as a line.
	void InitBox(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs);
};
static_assert(sizeof(CTraceRay) == 52, "CTraceRay is the engine's 52-byte record");

// The surface a trace hit.
struct CTraceSurface
{
	const char *m_pszName;     // surface name
	int16 m_nSurfaceProps;     // index into the physics surface properties
	uint16 m_nFlags;           // surface flags: 0x4 sky, 0x80 not drawn, 0x8000 studio hit box
};

// Surface flags the game reads.
#define TRACE_SURF_SKY 0x0004
#define TRACE_SURF_NODRAW 0x0080
#define TRACE_SURF_HINT 0x0100
#define TRACE_SURF_SKIP 0x0200
#define TRACE_SURF_HITBOX 0x8000

// The result of a trace, filled by the engine (or by the game's own geometric
// tests, which callers treat alike).
struct CTraceResult
{
	Vector m_vecStart;               // start position
	Vector m_vecEnd;                 // final position
	Plane m_Plane;                   // surface normal at the impact
	float m_flFraction;              // fraction of the way travelled; 1.0 when nothing was hit
	int32 m_nContents;               // contents on the other side of the surface hit
	uint16 m_nDispFlags;             // displacement flags
	bool m_bAllSolid;                // the whole trace lay in solid
	bool m_bStartSolid;              // the trace started in solid
	float m_flFractionLeftSolid;     // the fraction at which a start-solid trace left the solid
	CTraceSurface m_Surface;
	int32 m_nHitGroup;               // hit group of the hit box hit
	int16 m_nPhysicsBone;            // physics bone hit
	CBaseEntity *m_pEnt;             // the entity hit; the world entity for world geometry
	int32 m_nHitbox;                 // hit box hit, 0 for none

	// Whether the hit entity is the world entity (the entity of edict 0).
	bool HitWorld() const;
	// Whether there is a hit entity and it is not the world entity.
	bool HitNonWorldEntity() const;
	// The hit entity's edict index; -1 when there is no hit entity.
	int HitEntityIndex() const;
};

// Decides which entities a trace may hit. The engine calls it for every
// entity the trace meets.
class ITraceFilter
{
public:
	// Whether the trace may hit this entity under the contents mask.
	virtual bool AcceptsEntity(IHandleEntity *entity, int contentsMask) = 0;
	// What the trace tests: 0 entities and world, 1 world only, 2 entities only.
	virtual int TraceKind() const = 0;

protected:
	~ITraceFilter() = default;
};

#define TRACE_KIND_EVERYTHING 0
#define TRACE_KIND_WORLD_ONLY 1
#define TRACE_KIND_ENTITIES_ONLY 2

// Visits the entities an enumeration along a ray meets.
class IEntityEnumerator
{
public:
	// Called once per entity met; false stops the enumeration.
	virtual bool VisitEntity(IHandleEntity *entity) = 0;

protected:
	~IEntityEnumerator() = default;
};

// A result that hit nothing: zeroed, fraction 1, from the ray's start (the
// caller's start point, not the box centre) to its end, surface name "".
inline void EmptyTraceResult(const CTraceRay &ray, CTraceResult *trace)
{
	memset(static_cast<void *>(trace), 0, sizeof(*trace));
	trace->m_vecStart = ray.m_Start + ray.m_StartOffset;
	trace->m_vecEnd = trace->m_vecStart + ray.m_Delta;
	trace->m_flFraction = 1.0f;
	trace->m_Surface.m_pszName = "";
}

// The same for a trace that stays at the point.
inline void EmptyTraceResultAt(const Vector &point, CTraceResult *trace)
{
	memset(static_cast<void *>(trace), 0, sizeof(*trace));
	trace->m_vecStart = point;
	trace->m_vecEnd = point;
	trace->m_flFraction = 1.0f;
	trace->m_Surface.m_pszName = "";
}

// Indices of the trace statistics counters.
#define TRACE_STAT_TRACES 0
#define TRACE_STAT_POINT_CONTENTS 1
#define TRACE_STAT_ENUMERATIONS 2

// The operations after TraceRay answer, by default, as an engine without a
// world or entities (test engines may keep them); the engine host overrides
// every one.
class IEngineTrace
{
public:
	// Traces the ray through the world and the entities the filter accepts.
	virtual void TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) = 0;
	// The contents bits at a point: every world brush that holds it and every
	// brush of a solid brush-model entity that holds it. With entity given, it
	// receives that brush-model entity (null when only the world holds it).
	virtual int GetPointContents(const Vector &point, IHandleEntity **entity = nullptr)
	{
		if (entity)
			*entity = nullptr;
		return 0;
	}
	// The contents bits at a point of one entity's collision model alone, in
	// its placement, whatever its solid type (a volume that collides with
	// nothing still holds the point).
	virtual int GetPointContentsOfCollideable(ICollideable *collideable, const Vector &point) { return 0; }
	// Traces the ray against one entity alone (whatever its solid flags).
	virtual void ClipRayToEntity(const CTraceRay &ray, uint32 contentsMask, IHandleEntity *entity, CTraceResult *trace)
	{
		EmptyTraceResult(ray, trace);
	}
	// Traces the ray against one collision object alone (a static prop's);
	// the body answers as an engine without such objects: nothing hit.
	virtual void ClipRayToCollideable(const CTraceRay &ray, uint32 contentsMask, ICollideable *collideable,
		CTraceResult *trace)
	{
		EmptyTraceResult(ray, trace);
	}
	// Sweeps a collideable's box (turned by the angles) from start to end
	// through the world and the entities the filter accepts.
	virtual void SweepCollideable(ICollideable *collideable, const Vector &start, const Vector &end,
		const QAngle &angles, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
	{
		CTraceRay ray;
		ray.m_Start = start;
		ray.m_Delta = end - start;
		ray.m_StartOffset.Init();
		EmptyTraceResult(ray, trace);
	}
	// Calls the enumerator for each solid entity (or, with triggers, each
	// trigger) whose bounds the ray touches.
	virtual void EnumerateEntities(const CTraceRay &ray, bool triggers, IEntityEnumerator *enumerator) {}
	// A statistics counter (TRACE_STAT_*), optionally cleared after reading.
	virtual int GetStatByIndex(int index, bool clear) { return 0; }
	// Traces the ray through the world and, of the entities, only those of
	// the list (gathered beforehand along a sweep that holds this ray) that
	// the filter accepts; the body traces as TraceRay does.
	virtual void TraceRayAgainstEntityList(const CTraceRay &ray, IHandleEntity *const *entities, int count,
		uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace)
	{
		TraceRay(ray, contentsMask, filter, trace);
	}

protected:
	~IEngineTrace() = default;
};
