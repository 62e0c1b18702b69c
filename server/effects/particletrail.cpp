/*
 * Attaches shared particle trails to entities and retires them when nobody needs them. AttachTrail
 * looks among the target's children for a trail of the same material and adds a user, or builds a
 * new one; DetachTrail walks the same children and releases. A trail also registers with the
 * notify list, so the deletion of its target reaches OnSystemEvent. Either way out unparents the
 * trail, clears the registration and sets a delayed removal. The embedded description reports its
 * changes through the trail that contains it.
 */
#include "server/effects/particletrail.h"

#include <cstddef>

#include "engine/edict.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylistsystems.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "server/effects/networkedfield.h"

REGISTER_ENTITY_FACTORY(env_particle_trail, CEntityParticleTrail);

namespace
{
// The notify list's event for a watched entity being deleted.
constexpr int kSystemEventDeleted = 1;

// Retiring and AddUser must use the same context name, as that is how a pending removal is found
// and cancelled.
const char *const kRetireContext = "RetireContext";

// Attaching and detaching both compare this index, so a description matches a trail by material
// alone, not by sizes or lifetime.
int MaterialIndexOf(const EntityParticleTrailInfo_t &info)
{
	return GetMaterialIndex(info.m_strMaterialName ? info.m_strMaterialName : "");
}

// The notice goes out before the write, and through the virtual call, so the same setter is silent
// in a standalone record and reports inside a trail.
template <class V>
void StoreInfoField(EntityParticleTrailInfo_t &info, float &field, V value)
{
	if (field == value)
		return;
	info.NetworkStateChanged(&field);
	field = value;
}
} // namespace

// ---------------------------------------------------------------------------
// The description record.

BEGIN_SIMPLE_DATADESC(EntityParticleTrailInfo_t)
	DEFINE_KEYFIELD(m_strMaterialName, FIELD_STRING, "ParticleTrailMaterial"),
	DEFINE_KEYFIELD(m_flLifetime, FIELD_FLOAT, "ParticleTrailLifetime"),
	DEFINE_KEYFIELD(m_flStartSize, FIELD_FLOAT, "ParticleTrailStartSize"),
	DEFINE_KEYFIELD(m_flEndSize, FIELD_FLOAT, "ParticleTrailEndSize"),
END_DATADESC()

#define INFO_OFFSET(field) static_cast<int>(offsetof(EntityParticleTrailInfo_t, field))

BEGIN_SEND_TABLE(DT_EntityParticleTrailInfo)
	MakeSendPropFloat("m_flLifetime", INFO_OFFSET(m_flLifetime), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flStartSize", INFO_OFFSET(m_flStartSize), 4, 0, SPROP_NOSCALE),
	MakeSendPropFloat("m_flEndSize", INFO_OFFSET(m_flEndSize), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_EntityParticleTrailInfo)

void EntityParticleTrailInfo_t::SetLifetime(float seconds)
{
	StoreInfoField(*this, m_flLifetime, seconds);
}

void EntityParticleTrailInfo_t::SetStartSize(float size)
{
	StoreInfoField(*this, m_flStartSize, size);
}

void EntityParticleTrailInfo_t::SetEndSize(float size)
{
	StoreInfoField(*this, m_flEndSize, size);
}

namespace
{
// Steps back from the record to the trail around it. This holds only for a record that is the
// m_Info member of a CEntityParticleTrail; for any other instance the address would be
// meaningless.
CEntityParticleTrail *TrailOf(CTrailInfoInEntity *info)
{
	return reinterpret_cast<CEntityParticleTrail *>(reinterpret_cast<char *>(info) -
		offsetof(CEntityParticleTrail, m_Info));
}
} // namespace

void CTrailInfoInEntity::NetworkStateChanged(void *field)
{
	TrailOf(this)->NoteNetworkVarChanged(field);
}

void CTrailInfoInEntity::NetworkStateChanged()
{
	TrailOf(this)->MarkEdictChanged();
}

// ---------------------------------------------------------------------------
// The trail.

#define TRAIL_OFFSET(field) static_cast<int>(offsetof(CEntityParticleTrail, field))

// The material index travels in 10 unsigned bits, so 1023 is the highest that arrives intact.
BEGIN_SEND_TABLE(DT_EntityParticleTrail)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
	MakeSendPropInteger("m_iMaterialName", TRAIL_OFFSET(m_iMaterialName), 4, 10, SPROP_UNSIGNED),
	MakeSendPropTable("m_Info", TRAIL_OFFSET(m_Info), &DT_EntityParticleTrailInfo),
	MakeSendPropEntityHandle("m_hConstraintEntity", TRAIL_OFFSET(m_hConstraintEntity)),
END_SEND_TABLE(DT_EntityParticleTrail)

IMPLEMENT_SERVER_CLASS_RECORD(CEntityParticleTrail, DT_EntityParticleTrail)

BEGIN_DATADESC(CEntityParticleTrail)
	DEFINE_FIELD(m_iMaterialName, FIELD_MATERIALINDEX),
	DEFINE_EMBEDDED(m_Info),
	DEFINE_FIELD(m_hConstraintEntity, FIELD_EHANDLE),
END_DATADESC()

CServerClassRecord *CEntityParticleTrail::GetNetworkClass()
{
	return &g_CEntityParticleTrail_ServerClass;
}

void CEntityParticleTrail::PrepareForRemoval()
{
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	BaseClass::PrepareForRemoval();
}

void CEntityParticleTrail::MarkForTransmit(CCheckTransmitInfo *info, bool always)
{
	// A trail already marked for this client stops here, which saves repeated work and ends the
	// recursion should the constraint's marking lead back to this trail. The range check keeps an
	// entity without a valid index from reading outside the bits.
	const int index = EntityIndex();
	if (index >= 0 && index < MAX_EDICTS && info->m_pTransmitEdict->IsBitSet(index))
		return;
	BaseClass::MarkForTransmit(info, always);
	if (CBaseEntity *constraint = m_hConstraintEntity.Get())
		constraint->MarkForTransmit(info, always);
}

void CEntityParticleTrail::OnSystemEvent(CBaseEntity *watched, int eventType, void *params)
{
	BaseClass::OnSystemEvent(watched, eventType, params);
	if (eventType != kSystemEventDeleted)
		return;
	AttachAndFollow(nullptr);
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	// A count of 0 means no user is left to drop, so a removal already scheduled is not pushed
	// back.
	if (m_nRefCount != 0)
	{
		m_nRefCount = 0;
		SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), Now() + m_Info.m_flLifetime, kRetireContext);
	}
}

void CEntityParticleTrail::AddUser()
{
	// The first user cancels a pending removal by clearing the context's function; otherwise the
	// trail would vanish while in use.
	if (m_nRefCount == 0)
		SetThinkContext(nullptr, Now(), kRetireContext);
	++m_nRefCount;
}

// Each call must pair with one user. From 2 the count falls to 1 and the trail stays; a release
// starting at 0 would give -1 and not retire it.
void CEntityParticleTrail::ReleaseUser()
{
	if (--m_nRefCount == 0)
		Retire();
}

// Following and registration go together: without the notify entry the trail would not hear of its
// target's deletion. A null target only stops the following.
void CEntityParticleTrail::AttachTo(CBaseEntity *target)
{
	AttachAndFollow(target);
	if (g_pNotify && target)
		g_pNotify->AddEntity(this, target);
}

// Once unparented, the trail is no longer among the children that AttachTrail and DetachTrail
// search. It lives on for one particle lifetime, 4 seconds by default, so particles already
// emitted can finish.
void CEntityParticleTrail::Retire()
{
	AttachAndFollow(nullptr);
	if (g_pNotify)
		g_pNotify->ClearEntity(this);
	m_nRefCount = 0;
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), Now() + m_Info.m_flLifetime, kRetireContext);
}

CEntityParticleTrail *CEntityParticleTrail::AttachTrail(CBaseEntity *target, const EntityParticleTrailInfo_t &info,
	CBaseEntity *constraint)
{
	if (!target)
		return nullptr;
	const int material = MaterialIndexOf(info);
	for (CBaseEntity *child = target->FirstMoveChild(); child; child = child->NextMovePeer())
	{
		CEntityParticleTrail *trail = dynamic_cast<CEntityParticleTrail *>(child);
		if (trail && trail->m_iMaterialName == material)
		{
			// The existing trail keeps its own lifetime, sizes and constraint; those passed by the
			// later caller are not applied.
			trail->AddUser();
			return trail;
		}
	}

	CEntityParticleTrail *trail = dynamic_cast<CEntityParticleTrail *>(CreateEntityByName("env_particle_trail"));
	if (!trail)
		return nullptr;
	trail->m_hConstraintEntity = constraint;
	trail->m_iMaterialName = material;
	trail->m_Info.m_strMaterialName = info.m_strMaterialName;
	trail->m_Info.m_flLifetime = info.m_flLifetime;
	trail->m_Info.m_flStartSize = info.m_flStartSize;
	trail->m_Info.m_flEndSize = info.m_flEndSize;
	// The fields above are written directly, so this one notice marks the whole trail as changed.
	trail->m_Info.NetworkStateChanged();
	trail->m_nRefCount = 1;
	trail->AttachTo(target);
	trail->SpawnEntity();
	return trail;
}

void CEntityParticleTrail::DetachTrail(CBaseEntity *target, const EntityParticleTrailInfo_t &info)
{
	if (!target)
		return;
	const int material = MaterialIndexOf(info);
	CBaseEntity *child = target->FirstMoveChild();
	while (child)
	{
		// Retiring unparents the trail, so the next child is taken first.
		CBaseEntity *next = child->NextMovePeer();
		CEntityParticleTrail *trail = dynamic_cast<CEntityParticleTrail *>(child);
		if (trail && trail->m_iMaterialName == material)
			trail->ReleaseUser();
		child = next;
	}
}
