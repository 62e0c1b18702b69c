/*
 * Registers two client-drawn particle entities and describes what each sends. The explosion sends
 * only its base class's data and can be made from code through MakeMovieExplosion. The fire leaves
 * the base table out and sends an origin and a direction of its own, which its SpawnEntity fills
 * from the placement.
 */
#include "server/effects/movieexplosion.h"

#include <cstddef>

#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(env_movieexplosion, MovieExplosion);
REGISTER_ENTITY_FACTORY(env_particlefire, CParticleFire);

BEGIN_SEND_TABLE(DT_MovieExplosion)
	MakeSendPropTable("baseclass", 0, &DT_BaseParticleEntity),
END_SEND_TABLE(DT_MovieExplosion)

IMPLEMENT_SERVER_CLASS_RECORD(MovieExplosion, DT_MovieExplosion)

CServerClassRecord *MovieExplosion::GetNetworkClass()
{
	return &g_MovieExplosion_ServerClass;
}

MovieExplosion *MovieExplosion::MakeMovieExplosion(const Vector &position)
{
	CBaseEntity *made = CreateEntityByName("env_movieexplosion");
	if (!made)
		return nullptr;
	MovieExplosion *explosion = dynamic_cast<MovieExplosion *>(made);
	// Without an edict the explosion could not be sent to clients. The removal goes through the
	// first pointer, as the cast one may be null.
	if (!explosion || !explosion->GetEdict())
	{
		UTIL_RemoveEntity(made);
		return nullptr;
	}
	explosion->AssignLocalOrigin(position);
	explosion->ActivateOnLevelStart();
	return explosion;
}

#define PARTICLEFIRE_OFFSET(field) static_cast<int>(offsetof(CParticleFire, field))

// No base table: the clients place the fire by its own origin.
BEGIN_SEND_TABLE(DT_ParticleFire)
	MakeSendPropVector("m_vOrigin", PARTICLEFIRE_OFFSET(m_vOrigin), 12, -1, SPROP_COORD),
	MakeSendPropVector("m_vDirection", PARTICLEFIRE_OFFSET(m_vDirection), 12, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_ParticleFire)

IMPLEMENT_SERVER_CLASS_RECORD(CParticleFire, DT_ParticleFire)

BEGIN_DATADESC(CParticleFire)
	DEFINE_FIELD(m_vOrigin, FIELD_POSITION_VECTOR),
	DEFINE_FIELD(m_vDirection, FIELD_VECTOR),
END_DATADESC()

CServerClassRecord *CParticleFire::GetNetworkClass()
{
	return &g_CParticleFire_ServerClass;
}

void CParticleFire::SpawnEntity()
{
	// Both values are a snapshot: moving or turning the entity later does not update them. They
	// are written directly, so the closing MarkEdictChanged is what reports them.
	BaseClass::SpawnEntity();
	m_vOrigin = CurrentAbsOrigin();
	AnglesToForward(CurrentAbsAngles(), m_vDirection);
	MarkEdictChanged();
}
