// C_BaseEntity: following a parent's bones, the effect entity and the
// alternate-ticks question. Its physics binding is shared with the server
// (game_shared/entity/baseentity_physics.cpp).
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/entity/movekinds.h"
#include "tier1/convar.h"

ConVar sv_alternateticks("sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n");

void C_BaseEntity::FollowParentEntity(C_BaseEntity *parent, bool boneMerge)
{
	if (!parent)
	{
		StopFollowingEntity();
		return;
	}
	AttachToParent(parent, 0);
	m_MoveType = MOVETYPE_NONE;
	if (boneMerge)
		AddEffectFlags(EF_BONEMERGE);
	m_Collision.AddSolidFlags(FSOLID_NOT_SOLID);
	SetLocalPosition(Vector(0.0f, 0.0f, 0.0f));
	SetLocalOrientation(QAngle(0.0f, 0.0f, 0.0f));
}

void C_BaseEntity::AttachEffectEntity(C_BaseEntity *entity)
{
	m_hEffectEntity = entity ? entity->GetRefEHandle() : CBaseHandle();
}

bool C_BaseEntity::UsesAlternateTicks() const
{
	return gpGlobals && gpGlobals->m_nMaxClients == 1 && sv_alternateticks.GetInt() != 0;
}
