// The named effects that throw a spent casing through the local temp-entity
// manager: "ShellEject" (pistol, type 0), "RifleShellEject" (1) and
// "ShotgunShellEject" (2), at the record's origin and angles, turned with
// the drawn angles of the record's entity; nothing for a record without an
// entity.
#include "client/core/cliententitylist.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/itempents.h"
#include "game_shared/util/effectparams.h"

namespace
{
void EjectShell(const CEffectParams &data, int shellType)
{
	C_BaseEntity *entity = data.m_hEntity == -1 || !cl_entitylist
		? nullptr
		: cl_entitylist->GetEntityFromHandle(CBaseHandle(static_cast<uint32>(data.m_hEntity)));
	if (!entity || !g_pTempEntityManager)
		return;
	g_pTempEntityManager->EjectShell(data.m_vOrigin, data.m_vAngles, entity->GetDrawAngles(), shellType);
}

void ShellEjectCallback(const CEffectParams &data)
{
	EjectShell(data, 0);
}

void RifleShellEjectCallback(const CEffectParams &data)
{
	EjectShell(data, 1);
}

void ShotgunShellEjectCallback(const CEffectParams &data)
{
	EjectShell(data, 2);
}

ClientEffectRegistration s_ShellEjectEffect("ShellEject", ShellEjectCallback);
ClientEffectRegistration s_RifleShellEjectEffect("RifleShellEject", RifleShellEjectCallback);
ClientEffectRegistration s_ShotgunShellEjectEffect("ShotgunShellEject", ShotgunShellEjectCallback);
} // namespace
