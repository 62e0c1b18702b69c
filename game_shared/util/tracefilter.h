// Trace filters: the objects the engine's trace asks, for every entity a
// trace meets, whether the trace may hit it; the enumerator that collects
// entities from the spatial partition by their flags; and the sweeps of an
// entity's own hull.
//
// The shared rules every entity filter applies (TraceStandardRulesAccept): a
// static prop of the map, or a handle without an entity, is accepted; an
// entity is refused when the mask lacks 0x2000000 (characters) unless it is
// a brush model of solid type 1 or 6, when the mask lacks 0x2 (windows) and
// its render mode is not 0, and when the mask lacks 0x4000 (movable brushes)
// and its move type is 7. The owner relation (TraceOwnerRelationAccepts)
// refuses the pass entity itself and, between two entities, the owner of the
// other. The simple filter adds the entity's own collision-group test and
// the game rules' rule between the two groups (without game rules every pair
// collides).
//
// Both libraries build the simple filters, the standard rules, the owner
// relation, the clip against one entity, the flagged-entity collector and
// the sphere query (the client's entities in the client's build); the
// line-of-sight, per-entity, list and character filters, the box and ray
// collection and the hull sweeps are the server's.
//
// Filters are short-lived values built for one trace on the engine's thread.
#pragma once

#include "engine/ienginetrace.h"
#include "engine/ispatialpartition.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"

#ifdef CLIENT_DLL
// The client's compilation names its entity class as the server's does.
class C_BaseEntity;
#define CBaseEntity C_BaseEntity
#else
class CBaseEntity;
#endif

// The entity behind a handle: none for a null handle or a static prop.
CBaseEntity *EntityFromHandle(IHandleEntity *handle);
// The rules above, and the owner relation between a touched handle and the
// pass handle (no pass handle: accepted).
bool TraceStandardRulesAccept(IHandleEntity *handle, int contentsMask);
bool TraceOwnerRelationAccepts(IHandleEntity *touched, const IHandleEntity *pass);
#ifdef GAME_DLL
// Whether the root is not null and is the root move parent of the other
// entity or of the other entity's owner.
bool EntitiesShareRootParent(CBaseEntity *root, CBaseEntity *other);
#endif

// Traces entities and the world.
class CTraceFilter : public ITraceFilter
{
public:
	int TraceKind() const override { return TRACE_KIND_EVERYTHING; }

protected:
	~CTraceFilter() = default;
};

// Passes over one entity (and what it owns or what owns it) and applies a
// collision group.
class CTraceFilterSimple : public CTraceFilter
{
public:
	CTraceFilterSimple(const IHandleEntity *passEntity, int collisionGroup);
	virtual ~CTraceFilterSimple() = default;

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	int TraceKind() const override { return TRACE_KIND_EVERYTHING; }
	virtual const char *GetDeclaredClassName() const { return "CTraceFilterSimple"; }
	virtual void SetPassedEntity(const IHandleEntity *passEntity) { m_pPassEntity = passEntity; }

	const IHandleEntity *m_pPassEntity;
	int m_iCollisionGroup;
};

// The simple filter that also passes over a second entity (and its owner
// relations).
class CTraceFilterSkipTwoEntities : public CTraceFilterSimple
{
public:
	CTraceFilterSkipTwoEntities(const IHandleEntity *passEntity, const IHandleEntity *passEntity2,
		int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	const char *GetDeclaredClassName() const override { return "CTraceFilterSkipTwoEntities"; }

	const IHandleEntity *m_pPassEntity2;
};

// The simple filter (no pass entity) over a list of entities to pass over.
class CTraceFilterSimpleList : public CTraceFilterSimple
{
public:
	explicit CTraceFilterSimpleList(int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	void AddPassedEntity(IHandleEntity *entity) { m_PassEntities.AddToTail(entity); }

	CUtlVector<IHandleEntity *> m_PassEntities;
};

// Collects the entities a partition enumeration meets whose m_fFlags share
// a bit with the mask (0: every entity) into the caller's array; the
// enumeration stops at the first entity that no longer fits. A handle
// without an entity (the client's static props and client-side objects)
// is skipped.
class CFlaggedEntitiesEnum : public IPartitionEnumerator
{
public:
	CFlaggedEntitiesEnum(CBaseEntity **list, int capacity, int flagMask);

	IterationRetval_t EnumerateElement(IHandleEntity *entity) override;
	int GetCount() const { return m_nCount; }

	CBaseEntity **m_pList;
	int m_nCapacity;
	int m_nFlagMask;
	int m_nCount;
};

// The entities of the sphere with a flag of the mask (0: every entity),
// walked with Current and Next. The server's holds up to 512 and searches
// its list of every non-static entity; the client's holds up to 256 and
// searches the partition lists the caller names (its entities are filed
// only in the client lists).
class CEntitiesInSphereQuery
{
public:
#ifdef CLIENT_DLL
	static constexpr int MAX_SPHERE_QUERY = 256;

	CEntitiesInSphereQuery(const Vector &centre, float radius, int flagMask, SpatialPartitionListMask_t partitionMask);
#else
	static constexpr int MAX_SPHERE_QUERY = 512;

	CEntitiesInSphereQuery(const Vector &centre, float radius, int flagMask);
#endif
	// The entity at the cursor; none past the count.
	CBaseEntity *Current() const;
	void Next() { ++m_nCursor; }

private:
	CBaseEntity *m_pList[MAX_SPHERE_QUERY];
	int m_nCount;
	int m_nCursor;
};

#ifdef GAME_DLL
// Line of sight: entities that do not block it (state flag 0x2000000) are
// not hit; otherwise both entities are passed over as by the two-entity
// filter (a sight line from a character's eyes starts inside it).
class CTraceFilterLOS : public CTraceFilterSkipTwoEntities
{
public:
	CTraceFilterLOS(const IHandleEntity *passEntity, int collisionGroup, const IHandleEntity *passEntity2 = nullptr);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
};

// An entity's own hull sweep: never its own hierarchy (everything under its
// root move parent) or what those entities own, never an entity the
// physics' pair table says it must not collide with; otherwise the simple
// filter.
class CTraceFilterEntity : public CTraceFilterSimple
{
public:
	CTraceFilterEntity(CBaseEntity *entity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	const char *GetDeclaredClassName() const override { return "CTraceFilterEntity"; }

	CBaseEntity *m_pRootParent;
	CBaseEntity *m_pEntity;
	bool m_bCheckCollisionPairs;
};

// CTraceFilterEntity that also passes over one more entity.
class CTraceFilterEntityIgnoreOther : public CTraceFilterEntity
{
public:
	CTraceFilterEntityIgnoreOther(CBaseEntity *entity, const IHandleEntity *ignore, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
	const char *GetDeclaredClassName() const override { return "CTraceFilterEntityIgnoreOther"; }

	const IHandleEntity *m_pIgnoredEntity;
};

// The simple filter that also never hits characters: relationship class 2,
// non-player characters and players.
class CTraceFilterNoNPCsOrPlayer : public CTraceFilterSimple
{
public:
	CTraceFilterNoNPCsOrPlayer(const IHandleEntity *passEntity, int collisionGroup);

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
};

// Water surfaces: only entities with volume contents (solid flag 0x20).
class CWaterTraceFilter : public CTraceFilter
{
public:
	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;
};

// The standard rules and the owner relation with one entity; no collision
// group.
class CTracePassFilter : public CTraceFilter
{
public:
	explicit CTracePassFilter(IHandleEntity *passEntity) : m_pPassEntity(passEntity) {}

	bool AcceptsEntity(IHandleEntity *entity, int contentsMask) override;

	IHandleEntity *m_pPassEntity;
};

// The entities of the partition's list 16 (every non-static entity) whose
// bounds touch the box, the sphere or the ray (exact tests), into the
// enumerator; the enumerator's count.
int UTIL_CollectEntitiesInBox(const Vector &mins, const Vector &maxs, CFlaggedEntitiesEnum *enumerator);
int UTIL_CollectEntitiesInSphere(const Vector &centre, float radius, CFlaggedEntitiesEnum *enumerator);
int UTIL_CollectEntitiesAlongRay(const CTraceRay &ray, CFlaggedEntitiesEnum *enumerator);

// Sweeps the entity's own collision shape (its collideable at its collision
// angles) from start to end through the engine trace: with a
// CTraceFilterEntity in its own collision group, with one that also passes
// over another entity in the given group, or with the caller's filter.
void UTIL_TraceEntityHull(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult *trace);
void UTIL_TraceEntityHullIgnoring(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CBaseEntity *ignore, int collisionGroup, CTraceResult *trace);
void UTIL_TraceEntityHullWithFilter(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	ITraceFilter *filter, CTraceResult *trace);
// A line trace with a CTraceFilterEntity for the entity in the group.
void UTIL_TraceLineForEntity(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	int collisionGroup, CTraceResult *trace);
// Clips the line against every living player (slot order) the filter, when
// given, accepts and whose world centre lies 0 to 60 units from the segment,
// with the mask plus hit boxes; a clip with a smaller fraction than the
// result so far replaces it.
void UTIL_ClipTraceToPlayers(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace);
#endif

// The swept box clipped against that entity alone (every content) when it
// collides with the group; otherwise (or without an entity) an empty result
// of fraction 1.
void UTIL_ClipBoxToEntity(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	CBaseEntity *entity, int collisionGroup, CTraceResult *trace);
