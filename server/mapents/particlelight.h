// env_particlelight (CParticleLight): a server-only point that describes a
// light for a particle smoke stack. It does nothing itself: a smoke stack
// whose name equals "PSName" (letter case ignored) reads the light's
// "Intensity", "Color" (0..255 per component) and position at its level
// start, into its directional light when "Directional" is set, else into its
// ambient light.
#pragma once

#include "server/core/entity/pointentity.h"

class CParticleLight : public CServerOnlyPointEntity
{
public:
	typedef CServerOnlyPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CParticleLight"; }

	float m_flIntensity = 5000.0f;
	Vector m_vColor = Vector(1.0f, 0.0f, 0.0f);
	string_t m_PSName = nullptr;
	bool m_bDirectional = false;
};
