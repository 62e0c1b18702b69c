// Two particle effects whose looks live on the clients: the movie explosion
// ("env_movieexplosion", MovieExplosion, no parameters of its own) and the
// particle fire ("env_particlefire", CParticleFire: an origin and a
// direction, which nothing on the server sets).
#pragma once

#include "server/effects/baseparticleentity.h"

class MovieExplosion : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;

	const char *GetDeclaredClassName() override { return "MovieExplosion"; }
	const char *GetNetworkClassName() override { return "MovieExplosion"; }
	CServerClassRecord *GetNetworkClass() override;

	// A new explosion at the position, activated; none when none can be made.
	static MovieExplosion *MakeMovieExplosion(const Vector &position);
};

class CParticleFire : public CBaseParticleEntity
{
public:
	typedef CBaseParticleEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CParticleFire"; }
	const char *GetNetworkClassName() override { return "CParticleFire"; }
	CServerClassRecord *GetNetworkClass() override;
	// A fire placed in a map burns where the line from its origin along its
	// forward direction meets a surface: both are sent from its placement.
	void SpawnEntity() override;

	Vector m_vOrigin{0.0f, 0.0f, 0.0f};
	Vector m_vDirection{0.0f, 0.0f, 0.0f};
};

DECLARE_SEND_TABLE(DT_MovieExplosion)
DECLARE_SEND_TABLE(DT_ParticleFire)
