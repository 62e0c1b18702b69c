// C_BaseEntity: the effect entity and the alternate-ticks question. Its physics binding is shared with the server
// (game_shared/entity/baseentity_physics.cpp).
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "game_shared/entity/movekinds.h"
#include "tier1/convar.h"

ConVar sv_alternateticks("sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n");

void C_BaseEntity::AttachEffectEntity(C_BaseEntity *entity)
{
	m_hEffectEntity = entity ? entity->GetRefEHandle() : CBaseHandle();
}

bool C_BaseEntity::UsesAlternateTicks()
{
	return gpGlobals && gpGlobals->m_nMaxClients == 1 && sv_alternateticks.GetInt() != 0;
}
