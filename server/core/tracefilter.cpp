/*
 * Decides which entities a trace may hit, from pass entities, ownership, flags and collision
 * group. The derived filters make their own rejections first and finish in CTraceFilterSimple,
 * which leaves the final answer to the entity's CollidesWithGroup.
 */
#include "server/core/tracefilter.h"

#include "server/core/baseentity.h"

namespace
{
// Whether the entity is the pass entity, owned by it, or its owner.
bool IsPassedOver(const CBaseEntity *entity, const CBaseEntity *pass)
{
	// Must come first: an entity without an owner would otherwise match a null pass entity, and
	// the last test would dereference null.
	if (!pass)
		return false;
	if (entity == pass)
		return true;
	if (entity->OwnerEntity() == pass)
		return true;
	// Two entities that merely share an owner are not passed over, so neither is skipped in the
	// other's trace.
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
	// A null entity falls through to the base filter, which rejects it.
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
	// Tested before the collision group, so a flagged entity is rejected whatever its group.
	if (entity && (entity->GetEngineFlags() & EFL_DONTBLOCKLOS))
		return false;
	return CTraceFilterSimple::AcceptsEntity(handleEntity, contentsMask);
}
