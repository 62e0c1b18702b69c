/*
 * Decides which entities a trace may hit, in layers: a derived filter rejects what it excludes
 * itself, then hands the entity to the simple filter, which rejects its pass entity along with
 * that entity's owner or belongings and lets the entity met judge the collision group. The filters
 * hold plain pointers, so the entities must outlive them. The hull sweep at the end builds its
 * filter on the stack for a single call.
 */
#include "server/core/util/tracefilter.h"

#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"

namespace
{
// Whether the entity is the pass entity, owned by it, or its owner.
bool IsPassedOver(const CBaseEntity *entity, const CBaseEntity *pass)
{
	// No pass entity excludes nothing. Without this test an entity whose owner is null would match
	// the null pass.
	if (!pass)
		return false;
	if (entity == pass)
		return true;
	// Ownership is followed one level each way; the owner of an owner does not match.
	if (entity->OwnerEntity() == pass)
		return true;
	return pass->OwnerEntity() == entity;
}
} // namespace

CTraceFilterSimple::CTraceFilterSimple(const CBaseEntity *passEntity, int collisionGroup)
	: m_pPassEntity(passEntity), m_CollisionGroup(collisionGroup)
{
}

bool CTraceFilterSimple::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	// Tested before the pass check, which calls through the pointer.
	if (!entity)
		return false;
	if (IsPassedOver(entity, m_pPassEntity))
		return false;
	return entity->CollidesWithGroup(m_CollisionGroup, contentsMask);
}

CTraceFilterSkipTwoEntities::CTraceFilterSkipTwoEntities(const CBaseEntity *passEntity,
	const CBaseEntity *passEntity2, int collisionGroup)
	: CTraceFilterSimple(passEntity, collisionGroup), m_pPassEntity2(passEntity2)
{
}

bool CTraceFilterSkipTwoEntities::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	// A null handle falls through to the simple filter, which rejects it.
	if (entity && IsPassedOver(entity, m_pPassEntity2))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

CTraceFilterLOS::CTraceFilterLOS(const CBaseEntity *passEntity, int collisionGroup, const CBaseEntity *passEntity2)
	: CTraceFilterSkipTwoEntities(passEntity, passEntity2, collisionGroup)
{
}

bool CTraceFilterLOS::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	if (entity && (entity->GetEngineFlags() & EFL_DONTBLOCKLOS))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

namespace
{
// Whether the root is the root move parent of the other entity or of its owner.
bool EntitiesShareRootParent(CBaseEntity *root, CBaseEntity *other)
{
	if (!root || !other)
		return false;
	if (other->RootOfParentChain() == root)
		return true;
	CBaseEntity *owner = other->OwnerEntity();
	return owner && owner->RootOfParentChain() == root;
}
} // namespace

// The root is taken once, here: a filter kept across a change of parent would go on testing the
// old root.
CTraceFilterEntity::CTraceFilterEntity(CBaseEntity *entity, int collisionGroup)
	: CTraceFilterSimple(entity, collisionGroup), m_pRootParent(entity ? entity->RootOfParentChain() : nullptr),
	  m_pEntity(entity), m_bCheckCollisionPairs(false)
{
}

bool CTraceFilterEntity::AcceptsEntity(IHandleEntity *handleEntity, int contentsMask)
{
	CBaseEntity *entity = static_cast<CBaseEntity *>(handleEntity);
	if (entity && EntitiesShareRootParent(m_pRootParent, entity))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}

void UTIL_TraceEntityHull(CBaseEntity *entity, const Vector &start, const Vector &end, unsigned int mask,
	CTraceResult *trace)
{
	// The entity is read through at once, so it must not be null.
	CTraceFilterEntity filter(entity, entity->m_CollisionGroup);
	enginetrace->SweepCollideable(entity->CollisionProp(), start, end, entity->CollisionProp()->CollisionAngles(),
		mask, &filter, trace);
}
