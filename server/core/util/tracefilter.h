// Trace filters the entity core builds for its line traces.
//
// The simple filter passes over one entity and what it owns (or what owns
// it) and asks the entity met whether it collides with the filter's
// collision group; the line-of-sight filter also passes over a second entity
// and over entities that do not block sight. The full solidity rules of the
// trace-filter family come with the trace code.
#pragma once

#include "engine/ienginetrace.h"

class CBaseEntity;

class CTraceFilterSimple : public ITraceFilter
{
public:
	CTraceFilterSimple(const CBaseEntity *passEntity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	int TraceKind() const override { return TRACE_KIND_EVERYTHING; }

	const CBaseEntity *m_pPassEntity;
	int m_CollisionGroup;
};

class CTraceFilterSkipTwoEntities : public CTraceFilterSimple
{
public:
	CTraceFilterSkipTwoEntities(const CBaseEntity *passEntity, const CBaseEntity *passEntity2, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	const CBaseEntity *m_pPassEntity2;
};

// Entities that do not block line of sight (state flag 0x2000000) are not hit.
class CTraceFilterLOS : public CTraceFilterSkipTwoEntities
{
public:
	CTraceFilterLOS(const CBaseEntity *passEntity, int collisionGroup, const CBaseEntity *passEntity2 = nullptr);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
};

// Passes over the entity's whole hierarchy (everything under its root move
// parent) and what those entities own, then applies the simple filter for the
// collision group. Collision-pair and NPC brush exclusions come with the
// physics and AI code.
class CTraceFilterEntity : public CTraceFilterSimple
{
public:
	CTraceFilterEntity(CBaseEntity *entity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	CBaseEntity *m_pRootParent;
	CBaseEntity *m_pEntity;
	bool m_bCheckCollisionPairs;
};

// Sweeps the entity's own collision shape (its collideable at its collision
// angles) from start to end through the engine trace, with a
// CTraceFilterEntity for the entity in its own collision group.
void UTIL_TraceEntityHull(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult *trace);
