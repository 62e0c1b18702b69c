// Trace filters (see tracefilter.h). Both libraries build the simple filters,
// the standard rules, the flagged-entity collector and the sphere query; the
// per-entity, line-of-sight and list filters, the box and ray collection and
// the sweeps of an entity's hull are the server's.
#include "game_shared/util/tracefilter.h"

#include <cstring>

#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/imodelinfo.h"
#include "engine/istaticpropmgr.h"
#include "engine/ivphysics.h"
#include "game_shared/util/traces.h"
#include "sharedutil.h"

namespace
{
#ifdef GAME_DLL
// A player whose world centre lies this close to a line is clipped against.
const float kPlayerClipDistance = 60.0f;
#endif

// On the server, a missing prop manager makes this false, so the handle goes on to be treated as
// an entity.
bool IsStaticProp(IHandleEntity *handle)
{
#ifdef CLIENT_DLL
	// The client's static props are client objects without an entity:
	// EntityFromHandle answers none for them.
	return false;
#else
	return staticpropmgr && staticpropmgr->IsStaticProp(handle);
#endif
}
} // namespace

CBaseEntity *EntityFromHandle(IHandleEntity *handle)
{
	// The static prop test has to come before the server's cast below, because that cast is
	// unchecked and a prop's handle has no entity behind it. The same null answer covers both
	// cases, so callers can't tell a null handle from a prop.
	if (!handle || IsStaticProp(handle))
		return nullptr;
#ifdef CLIENT_DLL
	// The client's trace meets client objects: a handle without an entity
	// (a client-side model or effect) is none.
	return static_cast<IClientUnknown *>(handle)->GetEntityObject();
#else
	return static_cast<CBaseEntity *>(handle);
#endif
}

bool TraceStandardRulesAccept(IHandleEntity *handle, int contentsMask)
{
	CBaseEntity *entity = EntityFromHandle(handle);
	// Accepting here keeps map props solid for every mask; none of the mask tests below can be
	// applied without an entity to ask.
	if (!entity)
		return true;
	// The three mask tests are independent and the first failure refuses. With mask 0x4002 the
	// character bit is missing, so only a brush model with one of the two solid kinds passes this
	// block; the window and movable bits are both present, so the later tests are skipped and it
	// is accepted.
	if (!(contentsMask & CONTENTS_MONSTER))
	{
#ifdef CLIENT_DLL
		const EngineModel *model = entity->GetModelPointer();
		const bool brushModel =
			model && modelinfoclient && modelinfoclient->GetModelType(model) == MODEL_TYPE_BRUSH;
#else
		// An entity without a model, or a moment when the model interface is not available, counts
		// as not being a brush model and is therefore refused in this branch.
		const EngineModel *model = entity->ModelHandle();
		const bool brushModel = model && modelinfo && modelinfo->GetModelType(model) == MODEL_TYPE_BRUSH;
#endif
		const int solid = entity->CollisionProp()->SolidKind();
		if (!brushModel || (solid != SOLID_BSP && solid != SOLID_VPHYSICS))
			return false;
	}
#ifdef CLIENT_DLL
	// The client asks the renderable whether it is translucent.
	if (!(contentsMask & CONTENTS_WINDOW) && entity->IsTranslucentModel())
		return false;
#else
	if (!(contentsMask & CONTENTS_WINDOW) && entity->m_nRenderMode != 0)
		return false;
#endif
	if (!(contentsMask & CONTENTS_MOVEABLE) && entity->m_MoveType == MOVETYPE_PUSH)
		return false;
	return true;
}

// The relation is symmetric but only one step deep: a projectile is passed over for its owner and
// the owner for its projectile, while two projectiles of the same owner can still hit each other.
bool TraceOwnerRelationAccepts(IHandleEntity *touched, const IHandleEntity *pass)
{
	if (!pass)
		return true;
	// Comparing the handles directly also covers a pass handle that has no entity, which the owner
	// test below can't judge.
	if (touched == pass)
		return false;
	CBaseEntity *touchedEntity = EntityFromHandle(touched);
	// The cast only drops const to fit the helper's parameter; the pass object is read, not
	// changed.
	const CBaseEntity *passEntity = EntityFromHandle(const_cast<IHandleEntity *>(pass));
	if (touchedEntity && passEntity)
	{
		if (touchedEntity->OwnerEntity() == passEntity || passEntity->OwnerEntity() == touchedEntity)
			return false;
	}
	return true;
}

#ifdef GAME_DLL
// The first argument must already be the top of its parent chain, since it is compared with roots
// and its own chain is not climbed. CTraceFilterEntity passes the root it stored at construction.
bool EntitiesShareRootParent(CBaseEntity *root, CBaseEntity *other)
{
	if (!root || !other)
		return false;
	if (other->RootOfParentChain() == root)
		return true;
	// This catches things that are owned but not attached, such as an unparented projectile whose
	// owner rides in the hierarchy. Only the direct owner is looked at, not the owner's owner.
	CBaseEntity *owner = other->OwnerEntity();
	return owner && owner->RootOfParentChain() == root;
}
#endif

// ---------------------------------------------------------------------------
// Entity filters.

CTraceFilterSimple::CTraceFilterSimple(const IHandleEntity *passEntity, int collisionGroup)
	: m_pPassEntity(passEntity), m_iCollisionGroup(collisionGroup)
{
}

bool CTraceFilterSimple::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	if (!TraceStandardRulesAccept(handle, contentsMask))
		return false;
	if (m_pPassEntity && !TraceOwnerRelationAccepts(handle, m_pPassEntity))
		return false;
	// A static prop has no entity: the standard rules and the owner test
	// decide alone.
	CBaseEntity *entity = EntityFromHandle(handle);
	if (!entity)
		return true;
	// Both collision tests must agree. The entity's own answer comes first and sees the contents
	// mask; the game rules then compare just the two groups, with the filter's group as the first
	// argument.
	if (!entity->CollidesWithGroup(m_iCollisionGroup, contentsMask))
		return false;
	return !g_pGameRules || g_pGameRules->CollisionGroupsCollide(m_iCollisionGroup, entity->m_CollisionGroup);
}

CTraceFilterSkipTwoEntities::CTraceFilterSkipTwoEntities(const IHandleEntity *passEntity,
	const IHandleEntity *passEntity2, int collisionGroup)
	: CTraceFilterSimple(passEntity, collisionGroup), m_pPassEntity2(passEntity2)
{
}

bool CTraceFilterSkipTwoEntities::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// A null second entity is accepted by this test, so the filter then behaves exactly like the
	// simple one.
	if (!TraceOwnerRelationAccepts(handle, m_pPassEntity2))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handle, contentsMask);
}

CTraceFilterSimpleList::CTraceFilterSimpleList(int collisionGroup) : CTraceFilterSimple(nullptr, collisionGroup)
{
}

bool CTraceFilterSimpleList::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// Find gives -1 when the handle is not in the list. The match is by handle only: the base has
	// no pass entity, so something owned by a listed entity can still be hit unless it is listed
	// too.
	if (m_PassEntities.Find(handle) != -1)
		return false;
	return CTraceFilterSimple::AcceptsEntity(handle, contentsMask);
}

// ---------------------------------------------------------------------------
// Collecting entities from the partition.

CFlaggedEntitiesEnum::CFlaggedEntitiesEnum(CBaseEntity **list, int capacity, int flagMask)
	: m_pList(list), m_nCapacity(capacity), m_nFlagMask(flagMask), m_nCount(0)
{
}

IterationRetval_t CFlaggedEntitiesEnum::EnumerateElement(IHandleEntity *handle)
{
#ifdef CLIENT_DLL
	CBaseEntity *entity = EntityFromHandle(handle);
#else
	// The server resolves the handle through the entity list instead of casting it, so a handle
	// the list has no entity for is skipped below.
	CBaseEntity *entity = handle ? static_cast<CBaseEntity *>(gEntList.LookupEntity(handle->GetEntityHandle())) : nullptr;
#endif
	if (!entity)
		return ITERATION_CONTINUE;
	// One shared bit is enough: mask 0x3 takes an entity with flags 0x2 and skips one with flags
	// 0x4.
	if (m_nFlagMask && !(entity->m_fFlags & m_nFlagMask))
		return ITERATION_CONTINUE;
	// The capacity test follows the flag test, so a full list ends the enumeration only when
	// another matching entity turns up. With capacity 2, the third match stops it and the count
	// stays 2.
	if (m_nCount >= m_nCapacity)
		return ITERATION_STOP;
	m_pList[m_nCount++] = entity;
	return ITERATION_CONTINUE;
}

#ifdef CLIENT_DLL
CEntitiesInSphereQuery::CEntitiesInSphereQuery(const Vector &centre, float radius, int flagMask,
	SpatialPartitionListMask_t partitionMask)
	: m_nCursor(0)
{
	// The enumerator writes straight into this object's array, so only the count has to be taken
	// over before the local enumerator goes away. Without a partition the count is 0 and the walk
	// is empty.
	CFlaggedEntitiesEnum enumerator(m_pList, MAX_SPHERE_QUERY, flagMask);
	if (partition)
		partition->EnumerateElementsInSphere(partitionMask, centre, radius, false, &enumerator);
	m_nCount = enumerator.GetCount();
}
#else
CEntitiesInSphereQuery::CEntitiesInSphereQuery(const Vector &centre, float radius, int flagMask) : m_nCursor(0)
{
	CFlaggedEntitiesEnum enumerator(m_pList, MAX_SPHERE_QUERY, flagMask);
	m_nCount = UTIL_CollectEntitiesInSphere(centre, radius, &enumerator);
}
#endif

CBaseEntity *CEntitiesInSphereQuery::Current() const
{
	// Null marks the end of the walk, so callers can loop until Current answers none. The list is
	// filled once at construction; entities that enter the sphere later do not appear.
	return m_nCursor < m_nCount ? m_pList[m_nCursor] : nullptr;
}

#ifdef GAME_DLL
CTraceFilterLOS::CTraceFilterLOS(const IHandleEntity *passEntity, int collisionGroup,
	const IHandleEntity *passEntity2)
	: CTraceFilterSkipTwoEntities(passEntity, passEntity2, collisionGroup)
{
}

bool CTraceFilterLOS::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// The flag is tested before the pass-over rules and applies whatever the mask is. A handle
	// without an entity has no flag and goes on to the base filter.
	CBaseEntity *entity = EntityFromHandle(handle);
	if (entity && (entity->GetEngineFlags() & EFL_DONTBLOCKLOS))
		return false;
	// The second entity (a sight line from a character's eyes starts inside
	// it) is passed over like the first.
	return CTraceFilterSkipTwoEntities::AcceptsEntity(handle, contentsMask);
}

// The root parent and the pair-table membership are read once here. A filter kept while the entity
// is reparented, or gets its first disabled pair, would go on using the old answers. A null entity
// leaves the root null and the pair check off, which reduces the filter to the simple one.
CTraceFilterEntity::CTraceFilterEntity(CBaseEntity *entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup), m_pRootParent(entity ? entity->RootOfParentChain() : nullptr),
	  m_pEntity(entity), m_bCheckCollisionPairs(entity && g_pEntityPairHash && g_pEntityPairHash->IsObjectInHash(entity))
{
}

bool CTraceFilterEntity::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	CBaseEntity *entity = EntityFromHandle(handle);
	if (entity)
	{
		// The moving entity is covered as well, because it shares its own root. Siblings attached
		// to the same root are refused too, which the one-step owner relation in the base filter
		// would not do.
		if (EntitiesShareRootParent(m_pRootParent, entity))
			return false;
		// The stored flag spares the pair lookup for each touched entity when the mover was in no
		// pair at construction.
		if (m_bCheckCollisionPairs && g_pEntityPairHash && g_pEntityPairHash->IsObjectPairInHash(m_pEntity, entity))
			return false;
		// This query runs only for a moving non-player character, and a true answer means the
		// touched entity is passed over.
		if (m_pEntity && m_pEntity->IsNonPlayerCharacter() && NpcMoveProbeQuery(m_pEntity, entity))
			return false;
	}
	return CTraceFilterSimple::AcceptsEntity(handle, contentsMask);
}

CTraceFilterEntityIgnoreOther::CTraceFilterEntityIgnoreOther(CBaseEntity *entity, const IHandleEntity *ignore,
	int collisionGroup)
	: CTraceFilterEntity(entity, collisionGroup), m_pIgnoredEntity(ignore)
{
}

bool CTraceFilterEntityIgnoreOther::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	// Only this exact handle is ignored; entities it owns, or its owner, still go through the
	// normal rules.
	if (handle == m_pIgnoredEntity)
		return false;
	return CTraceFilterEntity::AcceptsEntity(handle, contentsMask);
}

CTraceFilterNoNPCsOrPlayer::CTraceFilterNoNPCsOrPlayer(const IHandleEntity *passEntity, int collisionGroup)
	: CTraceFilterSimple(passEntity, collisionGroup)
{
}

bool CTraceFilterNoNPCsOrPlayer::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	if (!CTraceFilterSimple::AcceptsEntity(handle, contentsMask))
		return false;
	CBaseEntity *entity = EntityFromHandle(handle);
	if (!entity)
		return true;
	// Relationship class 2 is the player's class.
	return entity->GetRelationshipClass() != 2 && !entity->IsNonPlayerCharacter() && !entity->IsPlayerClass();
}

bool CWaterTraceFilter::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	CBaseEntity *entity = EntityFromHandle(handle);
	// The mask plays no part here, and a handle without an entity is refused, unlike in the other
	// filters, so static props never stop this trace.
	return entity && (entity->CollisionProp()->SolidFlagBits() & FSOLID_VOLUME_CONTENTS) != 0;
}

bool CTracePassFilter::AcceptsEntity(IHandleEntity *handle, int contentsMask)
{
	return TraceStandardRulesAccept(handle, contentsMask) && TraceOwnerRelationAccepts(handle, m_pPassEntity);
}

// ---------------------------------------------------------------------------
// The server's collection from its list of every non-static entity.

int UTIL_CollectEntitiesInBox(const Vector &mins, const Vector &maxs, CFlaggedEntitiesEnum *enumerator)
{
	if (partition)
		partition->EnumerateElementsInBox(PARTITION_ENGINE_NON_STATIC_EDICTS, mins, maxs, false, enumerator);
	// The count is the enumerator's running total. Passing the same enumerator to a second
	// collection appends to its list and returns the sum of both, and an entity met twice is
	// listed twice.
	return enumerator->GetCount();
}

int UTIL_CollectEntitiesInSphere(const Vector &centre, float radius, CFlaggedEntitiesEnum *enumerator)
{
	if (partition)
		partition->EnumerateElementsInSphere(PARTITION_ENGINE_NON_STATIC_EDICTS, centre, radius, false, enumerator);
	return enumerator->GetCount();
}

int UTIL_CollectEntitiesAlongRay(const CTraceRay &ray, CFlaggedEntitiesEnum *enumerator)
{
	if (partition)
		partition->EnumerateElementsAlongRay(PARTITION_ENGINE_NON_STATIC_EDICTS, ray, false, enumerator);
	return enumerator->GetCount();
}

// ---------------------------------------------------------------------------
// Sweeps and clips.

void UTIL_TraceEntityHull(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult *trace)
{
	// The entity is dereferenced for its group before any test, so it must not be null.
	CTraceFilterEntity filter(entity, entity->m_CollisionGroup);
	UTIL_TraceEntityHullWithFilter(entity, start, end, mask, &filter, trace);
}

void UTIL_TraceEntityHullIgnoring(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CBaseEntity *ignore, int collisionGroup, CTraceResult *trace)
{
	CTraceFilterEntityIgnoreOther filter(entity, ignore, collisionGroup);
	UTIL_TraceEntityHullWithFilter(entity, start, end, mask, &filter, trace);
}

void UTIL_TraceEntityHullWithFilter(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	ITraceFilter *filter, CTraceResult *trace)
{
	CCollisionProperty *collision = entity->CollisionProp();
	// The angles come from the collision property and stay fixed for the whole sweep; only the
	// position moves from start to end.
	enginetrace->SweepCollideable(collision, start, end, collision->CollisionAngles(), mask, filter, trace);
}

void UTIL_TraceLineForEntity(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	int collisionGroup, CTraceResult *trace)
{
	CTraceFilterEntity filter(entity, collisionGroup);
	UTIL_TraceLineFilter(start, end, mask, &filter, trace);
}

void UTIL_ClipTraceToPlayers(const Vector &start, const Vector &end, unsigned int mask, ITraceFilter *filter,
	CTraceResult *trace)
{
	if (!gpGlobals)
		return;
	CTraceRay ray;
	ray.InitLine(start, end);
	// The result must already hold an earlier trace, since its fraction is the one to beat.
	// Starting at 0.5, a player clipped at 0.3 replaces it, and a later one at 0.4 is then
	// ignored.
	float smallest = trace->m_flFraction;
	// Player slots start at 1 and include the maximum; empty slots are skipped below.
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBaseEntity *player = UTIL_PlayerAtIndex(i);
		if (!player || player->m_lifeState != 0)
			continue;
		// The filter sees the caller's mask without the hit box bit, which is added only for the
		// clip itself.
		if (filter && !filter->AcceptsEntity(player, mask))
			continue;
		const float distance = CalcDistanceToSegment(player->GetWorldCentre(), start, end);
		if (distance < 0.0f || distance > kPlayerClipDistance)
			continue;
		CTraceResult clipped;
		enginetrace->ClipRayToEntity(ray, mask | CONTENTS_HITBOX, player, &clipped);
		// The strict comparison keeps the earlier result on a tie, so the lower slot wins between
		// two players at the same fraction.
		if (clipped.m_flFraction < smallest)
		{
			*trace = clipped;
			smallest = clipped.m_flFraction;
		}
	}
}

#endif

void UTIL_ClipBoxToEntity(const Vector &start, const Vector &end, const Vector &mins, const Vector &maxs,
	CBaseEntity *entity, int collisionGroup, CTraceResult *trace)
{
	if (!entity || !entity->CollidesWithGroup(collisionGroup, static_cast<int>(MASK_ALL)))
	{
		memset(static_cast<void *>(trace), 0, sizeof(*trace));
		// The cleared result would have fraction 0, which reads as blocked at the start; 1 means
		// the whole path is free.
		trace->m_flFraction = 1.0f;
		return;
	}
	CTraceRay ray;
	ray.InitBox(start, end, mins, maxs);
	// No filter takes part, so owner relations and the standard rules are not applied; the group
	// test above is the sole condition.
	enginetrace->ClipRayToEntity(ray, MASK_ALL, entity, trace);
}
