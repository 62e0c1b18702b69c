/*
 * Keeps a record's handle and the entity's list in step; attaching detaches first, so a record
 * sits in one list at most.
 */
#include "server/core/entity/damagemodifier.h"

#include "server/core/entity/baseentity.h"

void DamageScaleEntry::AttachTo(CBaseEntity *entity)
{
	Detach();
	if (!entity)
	{
		m_hEntity = nullptr;
		return;
	}
	entity->m_DamageModifiers.AddToTail(this);
	m_hEntity = entity;
}

void DamageScaleEntry::Detach()
{
	CBaseEntity *entity = m_hEntity.Get();
	if (!entity)
		return;
	entity->m_DamageModifiers.FindAndRemove(this);
	m_hEntity = nullptr;
}
