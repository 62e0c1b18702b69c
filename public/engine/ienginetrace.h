// Ray and hull traces against the world and entities (server side), with the
// trace request and result records the engine and the server share.
#pragma once

#include "tier0/platform.h"
#include "tier1/plane.h"
#include "tier1/vector.h"

#define ENGINE_TRACE_SERVER_INTERFACE_VERSION "EngineTraceServer003"

class CBaseEntity;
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

class IEngineTrace
{
public:
	// Traces the ray through the world and the entities the filter accepts.
	virtual void TraceRay(const CTraceRay &ray, uint32 contentsMask, ITraceFilter *filter, CTraceResult *trace) = 0;

protected:
	~IEngineTrace() = default;
};
