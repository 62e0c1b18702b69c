// A damage modifier record: a scale on the damage the entity it is attached
// to deals (the default) or receives. The entity keeps pointers to the
// records attached to it, in attachment order, in a linked list
// (CBaseEntity::m_DamageModifiers); the records belong to their creators.
// The entity's outgoing and incoming damage scales multiply the scales of
// the matching records, starting from 1.
#pragma once

#include "server/core/entity/ehandle.h"

class CBaseEntity;

class DamageScaleEntry
{
public:
	DamageScaleEntry() = default;
	DamageScaleEntry(const DamageScaleEntry &) = delete;
	DamageScaleEntry &operator=(const DamageScaleEntry &) = delete;

	void SetScale(float scale) { m_flScale = scale; }
	float GetScale() const { return m_flScale; }
	// True: scales the damage the entity receives; false: the damage it deals.
	void SetIncoming(bool incoming) { m_bIncoming = incoming; }
	bool IsIncoming() const { return m_bIncoming; }
	// The entity attached to; none for a stale or invalid handle.
	CBaseEntity *GetEntity() const { return m_hEntity.Get(); }

	// Detaches first, then joins the end of the entity's list; none only
	// detaches (and leaves the handle invalid).
	void AttachTo(CBaseEntity *entity);
	// Leaves the list of the entity the handle names; nothing when that
	// entity no longer exists (the stale handle stays).
	void Detach();

private:
	float m_flScale = 1.0f;
	CHandle<CBaseEntity> m_hEntity;
	bool m_bIncoming = false;
};
