/*
 * Server half of a particle effect: picks which clients get it, lets it ride on another entity,
 * and ends its life through a scheduled think.
 */
#include "server/effects/baseparticleentity.h"

#include "engine/edict.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/serverclass.h"

BEGIN_SEND_TABLE(DT_BaseParticleEntity)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
END_SEND_TABLE(DT_BaseParticleEntity)

IMPLEMENT_SERVER_CLASS_RECORD(CBaseParticleEntity, DT_BaseParticleEntity)

CServerClassRecord *CBaseParticleEntity::GetNetworkClass()
{
	return &g_CBaseParticleEntity_ServerClass;
}

int CBaseParticleEntity::RecomputeTransmitState()
{
	// Tested first, so a hidden effect inside the sky box is still withheld.
	if (m_fEffects & EF_NODRAW)
		return SetEdictTransmitFlags(FL_EDICT_DONTSEND);
	if (GetEngineFlags() & EFL_IN_SKYBOX)
		return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
	return SetEdictTransmitFlags(FL_EDICT_PVSCHECK);
}

void CBaseParticleEntity::AttachAndFollow(CBaseEntity *followed)
{
	CBaseEntity::AttachAndFollow(followed, true);
	AssignLocalOrigin(Vector(0.0f, 0.0f, 0.0f));
}

void CBaseParticleEntity::ScheduleRemoval(float seconds)
{
	// Passed on unchanged: added to a current time of 100, it would become a think due at 99.
	if (seconds == -1.0f)
	{
		ScheduleThink(-1.0f);
		return;
	}
	ScheduleThink((gpGlobals ? gpGlobals->m_flCurTime : 0.0f) + seconds);
}
